// The sound manager: the engine's one entry for sound. It plays effects and music by file name,
// places sounds relative to the local player, applies the volume options, and ties sound to the
// file cache: a sound whose file is missing is requested from the server and plays when the file
// arrives (soundFileUpdated, through the file refresher installPlatform registers).
//
// It keeps the one TSoundPlayer (made on the first request, never deleted) and the table of
// effects, keyed by the lower-case file name, which owns them: every file name has one effect,
// so different sounds play at once while one sound never overlaps itself (a repeated request
// restarts a sound that does not loop and leaves a looping one alone).
//
// Scales: requested pans -1 (left) .. 1 (right), volumes 0..1; level positions in world tiles
// (a level is 64 tiles; the world position adds 64 x the level's column and row).
//
// Names that levels, animations and scripts give playSoundAtPosition are confined to the user
// and data folders: "..", absolute paths, NUL and control bytes are refused with one line. A bare
// name missing from <user folder>/sounds/ is looked up through the file index, so the data
// folder's sounds play too.
//
// Game thread only; nothing here locks.
#pragma once

#include "base/TString.h"
#include "scriptlib/Geometry.h"

class TSoundEffect;
class TSoundPlayer;

// --- playing ---
// The central dispatch; the effect when one now has a channel, else null.
TSoundEffect* playSoundFile(const TString& name, bool withPanVolume, bool looped, double pan, double volume);
// ".wav" added to a name without extension, then the file index's path; a stream as it is.
// Offline a name the index lacks gives ""; connected the name itself, to be requested.
TString resolveSoundFileName(const TString& name);
void playSound(const TString& name);
void playSoundPanned(const TString& name, double pan, double volume);
void playSoundWithPan(const TString& name, double pan);
void playSoundLoopedPanned(const TString& name, double pan, double volume);
void playSound3D(const TString& name, bool looped, const Point3F& position, const Point3F& velocity);
// A sound at a world position (tiles), only inside the local player's view.
void playSoundAtPosition(const TString& name, double x, double y);

// --- effects ---
TSoundEffect* findSoundEffect(const TString& name);
void stopAllSoundEffects(bool keepLooping);
void stopSoundEffect(const TString& name);
bool isSoundEffectPlaying(const TString& name);
float getSoundEffectLength(const TString& name);
void removeSoundEffect(const TString& name);
void unloadAllSoundEffects();
int soundEffectCount();
// A file was written or received: the waiting music or effect plays, a loaded effect is dropped
// so that the next request reads the new file.
void soundFileUpdated(const TString& name);

// --- music and the player ---
// Null until the first request.
TSoundPlayer* soundPlayer();
void initSoundPlayer();
TString currentMusicFileName();
float currentMusicPosition();
float currentMusicLength();
void stopAllMusic();
void stopMidiPlayback();
// Left and right levels 0..1 become the music's volume and pan.
void setMusicVolumeLeftRight(double left, double right);
// What setMusicVolumeLeftRight hands the player: the volume 0..100 (times the option scale 0..100)
// and the pan -100..100.
struct MusicVolumeAndPan {
    int volume = 0;
    int pan = 0;
};
MusicVolumeAndPan musicVolumeAndPanFor(double left, double right, int scale, bool reverseStereo);
void updateMp3Volume();
void updateRadioVolume();
void updateMidiVolume();
// The frame's music step.
void updateSoundPlayer();
void setListenerPosition(const Point3F& position, const Point3F& velocity, const Point3F& forward,
                         const Point3F& up);
// Stops everything, deletes every effect and shuts the player down; the next request starts it
// again.
void shutdownSound();

// --- places relative to the local player ---
// Whether a world position lies in the local player's view (false without one, or for NaN).
bool soundPositionVisible(double x, double y);
// (x - player x) / 20 within -1..1, mirrored with $pref::Audio::reversestereo; 0 without a player.
double soundPanAt(double x);
// 1 - 1.5 % per tile of distance from the player's reference point, at least 0; 1 without one.
double soundVolumeAt(double x, double y);

// Registers the sound script functions and the variables musicpos and musiclen (once).
void registerSoundScriptFunctions();

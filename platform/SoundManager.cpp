/*
 * Takes sound requests by name and brings them to playSoundFile, which sends them to the effect
 * table or to the player's single music slot. A missing file is requested from the server and
 * remembered as a pending effect or as musicFileName, and soundFileUpdated replays it once it
 * arrives. Requests create the player on demand, whereas the stop, query and volume functions do
 * nothing, or answer with a default, while there is none. Effect pointers go stale when
 * removeSoundEffect, soundFileUpdated or unloadAllSoundEffects deletes the effect.
 */
#include "platform/SoundManager.h"

#include <algorithm>
#include <cmath>

#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/THashList.h"
#include "base/hooks.h"
#include "client/SessionState.h"
#include "client/settings/ClientOptions.h"
#include "net/TClient.h"
#include "platform/AudioSession.h"
#include "platform/SoundPlayer.h"
#include "session/SoundListener.h"

namespace {

constexpr const char* kLogCategory = "platform";
// Pan: one full side per 20 tiles. Volume: 1.5 % less per tile of distance.
constexpr double kPanTiles = 20.0;
constexpr double kVolumeLossPerTile = 1.5;
// The player's reference point: the middle of its body.
constexpr double kBodyCentreX = 1.5;
constexpr double kBodyCentreY = 2.0;

// Returned by reference so that ensurePlayer can fill the slot; the other callers test it for
// null.
TSoundPlayer*& playerSlot() {
    static TSoundPlayer* player = nullptr;
    return player;
}

// Allocated once and not deleted, so no destructor runs on the table at exit.
THashList& soundEffects() {
    static THashList& table = *new THashList();
    return table;
}

const TString& extensionWav() {
    static const TString& kWav = *new TString(".wav");
    return kWav;
}

const TString& extensionMidi() {
    static const TString& kMidi = *new TString(".mid");
    return kMidi;
}

bool isStream(const TString& name) {
    return name.indexOf(urlMark()) >= 0;
}

TSoundPlayer& ensurePlayer() {
    TSoundPlayer*& player = playerSlot();
    if (!player) player = new TSoundPlayerOpenAL();
    return *player;
}

// A sound name from a level, an animation or a script stays inside the user and data folders (a
// stream's address is no path).
bool isConfinedSoundName(const TString& name) {
    if (name.isEmpty()) return false;
    // Control bytes are tested before the stream shortcut, so a stream address has to pass this
    // check too.
    for (int i = 0; i < name.length(); ++i) {
        const auto byte = static_cast<unsigned char>(name.charAt(i));
        if (byte < 0x20 || byte == 0x7f) return false;
    }
    if (isStream(name)) return true;
    // The colon test also covers drive letters such as "C:", and comes after the stream test
    // because "://" contains one.
    if (name.charAt(0) == '/' || name.charAt(0) == '\\' || name.indexOf(':') >= 0) return false;
    // ".." as a whole path step.
    int stepStart = 0;
    // Runs one past the end so that the last step is checked as well: in "sounds/.." the step
    // starts at 7 and ends at 9, length 2, and is refused. "a..b" is a single step of length 4 and
    // passes.
    for (int i = 0; i <= name.length(); ++i) {
        if (i == name.length() || name.charAt(i) == '/' || name.charAt(i) == '\\') {
            if (i - stepStart == 2 && name.charAt(stepStart) == '.' && name.charAt(stepStart + 1) == '.')
                return false;
            stepStart = i + 1;
        }
    }
    return true;
}

void refuseSoundName(const TString& name) {
    logFailure("Sound name refused (outside the sound folders): " + name.escapeControls(), kLogCategory);
}

// NaN becomes 0, and the clamp comes before the cast because converting a double outside int's
// range is undefined. The cast drops the fraction, so a pan of 0.29 times 100 gives 28.
int percent(double value) {
    if (!(value == value)) return 0;
    return static_cast<int>(std::clamp(value, -1.0e6, 1.0e6));
}

}  // namespace

// --- places ---

bool soundPositionVisible(double x, double y) {
    // The edges of the view count as inside.
    SoundListener listener;
    if (!soundListener(listener) || std::isnan(x) || std::isnan(y)) return false;
    const RectD& view = listener.view;
    return view.x <= x && x <= view.x + view.width && view.y <= y && y <= view.y + view.height;
}

double soundPanAt(double x) {
    SoundListener listener;
    if (!soundListener(listener) || std::isnan(x)) return 0;
    // With the listener at x = 30, a sound at 40 gives 0.5 and one at 50 or beyond gives 1;
    // reverseStereo turns 0.5 into -0.5.
    double pan = std::clamp((x - listener.x) / kPanTiles, -1.0, 1.0);
    if (clientOptions().reverseStereo) pan = -pan;
    return pan;
}

// Twenty tiles away gives (100 - 30) / 100 = 0.7, and from about 66.7 tiles on the result is 0. A
// NaN position also ends at 0, because the final comparison fails for it.
double soundVolumeAt(double x, double y) {
    SoundListener listener;
    if (!soundListener(listener)) return 1;
    const double dx = x - (listener.x + kBodyCentreX);
    const double dy = y - (listener.y + kBodyCentreY);
    const double distance = std::sqrt(static_cast<double>(static_cast<float>(dx * dx + dy * dy)));
    const double volume = (100.0 - kVolumeLossPerTile * distance) / 100.0;
    return volume > 0 ? volume : 0;
}

// --- playing ---

TString resolveSoundFileName(const TString& name) {
    if (name.isEmpty()) return {};
    if (isStream(name)) return name;
    TString withExtension = name;
    if (getFileExtension(name).isEmpty()) withExtension += extensionWav();
    TString path = getFullFilePath(withExtension, false);
    if (!path.isEmpty()) return path;
    // Offline nobody can deliver the file, so the empty name makes playSoundFile return at once.
    // Connected, "step" goes on as "step.wav", which keeps it in the effect branch and requests
    // the right file.
    if (!currentClient()) return {};
    return withExtension;
}

TSoundEffect* playSoundFile(const TString& name, bool withPanVolume, bool looped, double pan, double volume) {
    // Written as a negated comparison so that a NaN volume is turned away together with zero and
    // negative ones.
    if (name.isEmpty() || !(volume > 0)) return nullptr;
    pan = std::isnan(pan) ? 0 : std::clamp(pan, -1.0, 1.0);
    volume = std::min(volume, 1.0);
    const ClientOptions& options = clientOptions();
    const TString extension = getFileExtension(name);
    const bool stream = isStream(name);
    const bool midi = extension == extensionMidi();

    TSoundPlayer& player = ensurePlayer();
    player.init();
    // Comes before the file requests below, so a muted effect causes no traffic.
    if (extension == extensionWav() && (options.sfxVolume <= 0 || !player.canPlaySoundEffects()))
        return nullptr;

    bool waits = false;
    if (stream) {
        if (!midi && (options.mp3Volume <= 0 || !player.canPlayMusic())) return nullptr;
    } else if (isRegularFile(name)) {
        // The local copy still plays now; the request runs beside it.
        if (TClient* client = currentClient()) client->requestFileUpdate(getFileName(name));
    } else {
        if (TClient* client = currentClient()) client->requestFile(getFileName(name));
        // Without pan and volume nothing is kept for a replay: the file is requested, but its
        // arrival does not start the sound.
        if (!withPanVolume) return nullptr;
        waits = true;
    }

    // A ".wav" stream does not enter here; it is handled as music at the radio volume, though it
    // has already had to pass the effect volume check above.
    if (!stream && extension == extensionWav()) {
        // init() can return without starting the player when initBlocked is set.
        if (options.sfxVolume <= 0 || !player.initialised) return nullptr;
        // The lookup ignores folders, so "a/hit.wav" and "b/hit.wav" share one effect. The new
        // path stored below matters for a later load; an effect that is already loaded keeps its
        // sound.
        TSoundEffect* effect = findSoundEffect(name);
        bool created = false;
        if (!effect) {
            effect = player.createSoundEffect(name);
            if (!effect) return nullptr;
            effect->pending = waits;
            soundEffects().add(effect);
            created = true;
        } else {
            effect->fileName = name;
        }
        // These three fields are what soundFileUpdated passes back in when the file arrives.
        if (waits) {
            effect->pan = pan;
            effect->volume = volume;
            effect->looped = looped;
            return nullptr;
        }
        if (!effect->isLoaded()) {
            // An older effect whose load failed is not retried until its file changes.
            if (created || effect->pending) effect->load();
            if (!effect->isLoaded()) return nullptr;
        }
        effect->pan = pan;
        effect->volume = volume;
        // Cleared only after a successful load, so an effect that was waiting stays eligible for
        // another try if loading fails.
        effect->pending = false;
        // A loop that is already running keeps its current level and position in the engine; the
        // new pan and volume reach just the fields.
        if (!(effect->hasChannel() && effect->looped)) {
            effect->looped = looped;
            if (withPanVolume)
                effect->setVolumeAndPan(percent(volume * options.sfxVolume), percent(pan * 100));
            effect->play();
        }
        return effect->hasChannel() ? effect : nullptr;
    }

    // Music: one track at a time; the one that plays is not restarted.
    if (name == player.musicFileName && player.isMusicPlaying()) return nullptr;
    // The old track stops before the level is checked, so a request at volume 0 still ends the
    // music that was playing.
    player.stopMidi();
    player.stopMusic();
    // MIDI is tested first, so a ".mid" stream takes the MIDI volume, not the radio volume.
    const int level = midi ? options.midiVolume : stream ? options.radioVolume : options.mp3Volume;
    if (level <= 0 || !player.initialised) return nullptr;
    // Stored even while the file is missing, because soundFileUpdated recognises waiting music by
    // this name.
    player.musicFileName = name;
    player.musicLooped = looped;
    if (!waits) player.playMusic(name, looped, level);
    return nullptr;
}

void playSound(const TString& name) {
    playSoundFile(resolveSoundFileName(name), true, false, 0.0, 1.0);
}

void playSoundPanned(const TString& name, double pan, double volume) {
    playSoundFile(resolveSoundFileName(name), true, false, pan, volume);
}

void playSoundWithPan(const TString& name, double pan) {
    playSoundFile(resolveSoundFileName(name), true, false, pan, 1.0);
}

void playSoundLoopedPanned(const TString& name, double pan, double volume) {
    playSoundFile(resolveSoundFileName(name), true, true, pan, volume);
}

// Passes withPanVolume as false, so the pan and volume given here do not reach the engine and a
// missing file is not queued. The position is set after the effect has started, and only if it got
// a channel.
void playSound3D(const TString& name, bool looped, const Point3F& position, const Point3F& velocity) {
    const int sfxVolume = clientOptions().sfxVolume;
    if (sfxVolume <= 0) return;
    TSoundEffect* effect = playSoundFile(resolveSoundFileName(name), false, looped, 0.0, 1.0);
    if (effect) effect->set3DPosition(position, velocity, sfxVolume);
}

void playSoundAtPosition(const TString& name, double x, double y) {
    // Tested before the name, so a bad name outside the view is dropped without a log line.
    if (!soundPositionVisible(x, y)) return;
    if (!isConfinedSoundName(name)) {
        refuseSoundName(name);
        return;
    }
    static const TString& kSoundsFolder = *new TString("sounds/");
    TString path;
    if (isStream(name)) {
        path = name;
    } else if (getFileFolder(name).isEmpty()) {
        // A bare "Boom.wav" is looked for as sounds/boom.wav in the user folder, while a name with
        // a folder keeps its spelling.
        path = getDocumentsFolder() + kSoundsFolder + getLowerFileName(name);
    } else {
        path = getDocumentsFolder() + name;
    }
    if (!isStream(name) && !isRegularFile(path)) {
        // The data folder's and the server's sounds are found through the file index.
        const TString indexed = getFullFilePath(name, false);
        // If the index lacks the file too, path keeps the user folder's location and playSoundFile
        // requests the file by its last part.
        if (!indexed.isEmpty()) path = indexed;
    }
    playSoundFile(path, true, false, soundPanAt(x), soundVolumeAt(x, y));
}

// --- effects ---

TSoundEffect* findSoundEffect(const TString& name) {
    return static_cast<TSoundEffect*>(soundEffects().findNoCase(getLowerFileName(name)));
}

void stopAllSoundEffects(bool keepLooping) {
    soundEffects().forEachObject(
        [keepLooping](THashListObject* object) { static_cast<TSoundEffect*>(object)->stop(keepLooping); });
}

void stopSoundEffect(const TString& name) {
    if (TSoundEffect* effect = findSoundEffect(name)) effect->stop(false);
}

bool isSoundEffectPlaying(const TString& name) {
    TSoundEffect* effect = findSoundEffect(name);
    return effect && effect->isPlaying();
}

float getSoundEffectLength(const TString& name) {
    TSoundEffect* effect = findSoundEffect(name);
    return effect ? effect->getLength() : 0.0f;
}

void removeSoundEffect(const TString& name) {
    TSoundEffect* effect = findSoundEffect(name);
    if (!effect) return;
    // Taken out of the table before the delete, so the table holds no dangling pointer.
    soundEffects().remove(effect);
    delete effect;
}

void unloadAllSoundEffects() {
    soundEffects().clear(true);
}

int soundEffectCount() {
    return soundEffects().count();
}

void soundFileUpdated(const TString& name) {
    TSoundPlayer* player = playerSlot();
    // Music is matched by the exact stored name and handled before effects, which are matched by
    // lower-case file name.
    if (player && name == player->musicFileName) {
        // Resolving again can turn the requested "song.mp3" into its full path. That differs from
        // the stored name, so playSoundFile does not take it for the track already playing.
        playSoundFile(resolveSoundFileName(name), true, player->musicLooped, 0.0, 1.0);
        return;
    }
    TSoundEffect* effect = findSoundEffect(name);
    if (!effect) return;
    // Unloading first forces playSoundFile to read the new file. A pending effect stays in the
    // table, where that call finds it again and loads it because of its flag.
    effect->unload();
    if (!effect->pending) {
        soundEffects().remove(effect);
        delete effect;
        return;
    }
    playSoundFile(resolveSoundFileName(name), true, effect->looped, effect->pan, effect->volume);
}

// --- music and the player ---

TSoundPlayer* soundPlayer() {
    return playerSlot();
}

void initSoundPlayer() {
    ensurePlayer().init();
}

TString currentMusicFileName() {
    return playerSlot() ? playerSlot()->musicFileName : TString();
}

float currentMusicPosition() {
    return playerSlot() ? playerSlot()->getMusicPosition() : -1.0f;
}

float currentMusicLength() {
    return playerSlot() ? playerSlot()->getMusicLength() : -1.0f;
}

void stopAllMusic() {
    if (TSoundPlayer* player = playerSlot()) {
        player->stopMidi();
        player->stopMusic();
    }
}

void stopMidiPlayback() {
    if (TSoundPlayer* player = playerSlot()) player->stopMidi();
}

// The louder side sets the direction of the pan and is the divisor; equal levels, including two
// zeros, skip the division. Left 0.5, right 1 and scale 80 give pan 100 - 50 = 50, volume 0.75 +
// 0.125 = 0.875 and level 70. With reverseStereo the same input gives pan -50.
MusicVolumeAndPan musicVolumeAndPanFor(double left, double right, int scale, bool reverseStereo) {
    if (reverseStereo) std::swap(left, right);
    double pan = 0;
    if (left < right) {
        pan = 100.0 - 100.0 * left / right;
    } else if (left > right) {
        pan = 100.0 * right / left - 100.0;
    }
    const double volume = right * (100.0 + pan) / 200.0 + left * (100.0 - pan) / 200.0;
    const double level = volume * scale;
    MusicVolumeAndPan result;
    result.volume = level > 0 ? std::min(percent(level), 100) : 0;
    result.pan = percent(pan);
    return result;
}

void setMusicVolumeLeftRight(double left, double right) {
    TSoundPlayer* player = playerSlot();
    if (!player) return;
    const ClientOptions& options = clientOptions();
    const TString& music = player->musicFileName;
    const int scale = isStream(music)                              ? options.radioVolume
                      : getFileExtension(music) == extensionMidi() ? options.midiVolume
                                                                   : options.mp3Volume;
    const MusicVolumeAndPan level = musicVolumeAndPanFor(left, right, scale, options.reverseStereo);
    player->setMusicVolumeAndPan(level.volume, level.pan);
}

void updateMp3Volume() {
    TSoundPlayer* player = playerSlot();
    // A stream follows radioVolume instead, so changing one option leaves the other kind of music
    // alone.
    if (player && !isStream(player->musicFileName)) player->setMusicVolume(clientOptions().mp3Volume);
}

void updateRadioVolume() {
    TSoundPlayer* player = playerSlot();
    if (player && isStream(player->musicFileName)) player->setMusicVolume(clientOptions().radioVolume);
}

void updateMidiVolume() {
    if (TSoundPlayer* player = playerSlot()) player->setMidiVolume(clientOptions().midiVolume);
}

void updateSoundPlayer() {
    if (TSoundPlayer* player = playerSlot()) player->updateMusic();
}

void setListenerPosition(const Point3F& position, const Point3F& velocity, const Point3F& forward,
                         const Point3F& up) {
    if (TSoundPlayer* player = playerSlot()) player->set3DPosition(position, velocity, forward, up);
}

void shutdownSound() {
    TSoundPlayer* player = playerSlot();
    // The player object survives with initialised false, which is what lets a later init() start
    // the engine again.
    if (!player || !player->initialised) return;
    player->stopMidi();
    player->stopMusic();
    stopMicrophone();
    // Effects give back their engine ids in their destructors, so they go before
    // player->shutdown() tears the engine down.
    unloadAllSoundEffects();
    player->shutdown();
}

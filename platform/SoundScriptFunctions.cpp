// The sound vocabulary of scripts: playing files centred, at the running NPC, at a place, looped
// or with a 3D position; stopping effects and music; asking what plays; the music volume; and the
// read-only variables musicpos and musiclen. Each is a thin layer over the sound manager.
#include <cmath>
#include <span>

#include "actors/TServerNPC.h"
#include "client/settings/ClientOptions.h"
#include "platform/SoundManager.h"
#include "platform/SoundPlayer.h"
#include "script/ScriptNative.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"
#include "scriptlib/Geometry.h"

namespace {

// Width and height of a level in tiles, used to turn level coordinates into world coordinates.
constexpr double kLevelTiles = 64.0;

// A missing argument reads as empty text. The shared empty string is not deleted, so the returned
// reference stays valid after the call.
const TString& argText(std::span<const TNativeValue> args, size_t i) {
    static const TString& kEmpty = *new TString();
    return i < args.size() ? args[i].asText() : kEmpty;
}

// A missing number reads as 0, which playAtPlace and setmusicvolume take as a real value.
double argNumber(std::span<const TNativeValue> args, size_t i) {
    return i < args.size() ? args[i].asNumber() : 0.0;
}

bool argBool(std::span<const TNativeValue> args, size_t i) {
    return i < args.size() && args[i].asBool();
}

// The defaults describe a centred sound at full volume, used as they are when no NPC is running.
struct Placement {
    bool plays = true;
    double pan = 0;
    double volume = 1;
};

// Where a sound of the running NPC comes from: the middle of the NPC, relative to the local
// player. `viewTest`: outside the player's view (or without a player) nothing plays.
Placement placeAtRunningNpc(bool viewTest) {
    Placement place;
    // The cast gives null both for no current object and for one of another type, and the sound
    // then plays centred.
    auto* npc = dynamic_cast<TServerNPC*>(currentNPC.get());
    if (!npc) return place;
    const Point2F size = npc->getTileSize();
    // An NPC 2 tiles wide at local x 10 in level column 2 gives 10 + 128 + 1 = 139.
    const double x = npc->getlocalx() + kLevelTiles * npc->mapX + size.x / 2.0;
    const double y = npc->getlocaly() + kLevelTiles * npc->mapY + size.y / 2.0;
    if (viewTest && !soundPositionVisible(x, y)) {
        place.plays = false;
        return place;
    }
    place.pan = soundPanAt(x);
    place.volume = soundVolumeAt(x, y);
    return place;
}

// Loops skip the view test, so one started by an NPC out of view still plays, at the volume its
// distance gives. Past about 66.7 tiles that volume is 0 and playSoundFile starts nothing.
void playAtNpc(const TString& file, bool looped) {
    const Placement place = placeAtRunningNpc(!looped);
    if (!place.plays) return;
    playSoundFile(resolveSoundFileName(file), true, looped, place.pan, place.volume);
}

void playAtPlace(std::span<const TNativeValue> args, bool looped) {
    const double x = argNumber(args, 1);
    const double y = argNumber(args, 2);
    // Unlike playAtNpc, this tests the view for loops as well, and without a local player nothing
    // plays.
    if (!soundPositionVisible(x, y)) return;
    double volume = argNumber(args, 3);
    // A volume of 1 or more means "as loud as the distance allows".
    if (!(volume < 1)) volume = soundVolumeAt(x, y);
    playSoundFile(resolveSoundFileName(argText(args, 0)), true, looped, soundPanAt(x), volume);
}

TNativeValue stopsounds(std::span<const TNativeValue> args) {
    // The script's flag is the opposite of keepLooping: true passes false, and a call without an
    // argument passes true.
    stopAllSoundEffects(!argBool(args, 0));
    return {};
}

TNativeValue stopsound(std::span<const TNativeValue> args) {
    stopSoundEffect(argText(args, 0));
    return {};
}

TNativeValue issoundplaying(std::span<const TNativeValue> args) {
    return TNativeValue::ofBool(isSoundEffectPlaying(argText(args, 0)));
}

TNativeValue getMusicFilename(std::span<const TNativeValue>) {
    return TNativeValue::ofText(currentMusicFileName());
}

TNativeValue ismusicplaying(std::span<const TNativeValue>) {
    TSoundPlayer* player = soundPlayer();
    // Asking does not create the player; before the first sound request the answer is false.
    return TNativeValue::ofBool(player && player->isMusicPlaying());
}

TNativeValue stopmusic(std::span<const TNativeValue>) {
    stopAllMusic();
    return {};
}

// Reads -1 while there is no player.
float musicpos(TKelnoVar*) {
    return currentMusicPosition();
}

float musiclen(TKelnoVar*) {
    return currentMusicLength();
}

TNativeValue setmusicvolume(std::span<const TNativeValue> args) {
    // With one argument the right level reads as 0, so setmusicvolume(1) gives pan -100 at the
    // full option volume.
    setMusicVolumeLeftRight(argNumber(args, 0), argNumber(args, 1));
    return {};
}

// This and the two functions after it take no level: they read the client options again, so a
// script has to change the option first.
TNativeValue updateMidiVolumeFunction(std::span<const TNativeValue>) {
    updateMidiVolume();
    return {};
}

TNativeValue updateMp3VolumeFunction(std::span<const TNativeValue>) {
    updateMp3Volume();
    return {};
}

TNativeValue updateRadioVolumeFunction(std::span<const TNativeValue>) {
    updateRadioVolume();
    return {};
}

TNativeValue play(std::span<const TNativeValue> args) {
    playAtNpc(argText(args, 0), false);
    return {};
}

TNativeValue playlooped(std::span<const TNativeValue> args) {
    playAtNpc(argText(args, 0), true);
    return {};
}

TNativeValue play2(std::span<const TNativeValue> args) {
    playAtPlace(args, false);
    return {};
}

TNativeValue playlooped2(std::span<const TNativeValue> args) {
    playAtPlace(args, true);
    return {};
}

TNativeValue play3D(std::span<const TNativeValue> args) {
    Point3F position;
    Point3F velocity;
    // Position and velocity arrive as text in the third and fourth arguments, after the file and
    // the loop flag.
    parsePoint3F(argText(args, 2), position);
    parsePoint3F(argText(args, 3), velocity);
    playSound3D(argText(args, 0), argBool(args, 1), position, velocity);
    return {};
}

TNativeValue updateMicroActivationLevel(std::span<const TNativeValue>) {
    return {};
}

}  // namespace

void registerSoundScriptFunctions() {
    // A second call returns at once, so no name is registered twice.
    static bool registered = false;
    if (registered) return;
    registered = true;
    // The letter after the name is the result: 'v' for handlers that return nothing, 'b' for
    // ofBool, 's' for ofText, 'f' for the float getters. The string lists the arguments in the
    // order the handler reads them: s through argText, b through argBool, d through argNumber.
    // Changing an index in a handler means changing this string too. The pointers are not kept, so
    // nothing here deletes the properties.
    new TScriptProperty(
        "stopsounds", 'v', "b", stopsounds,
        "stops all sound effects, as parameter specify if also looping sounds should be stopped");
    new TScriptProperty("stopsound", 'v', "s", stopsound);
    new TScriptProperty("issoundplaying", 'b', "s", issoundplaying);
    new TScriptProperty("getMusicFilename", 's', "", getMusicFilename, "returns the currently played music");
    new TScriptProperty("ismusicplaying", 'b', "", ismusicplaying);
    new TScriptProperty("stopmusic", 'v', "", stopmusic);
    // Shares the stopmusic handler, so it ends a music file as well as MIDI.
    new TScriptProperty("stopmidi", 'v', "", stopmusic, "same as stopmusic(), kept for compatibility");
    new TScriptProperty("musicpos", 'f', musicpos, nullptr);
    new TScriptProperty("musiclen", 'f', musiclen, nullptr);
    new TScriptProperty("setmusicvolume", 'v', "dd", setmusicvolume);
    new TScriptProperty("Zerazuzev_updateMidiVolume", 'v', "", updateMidiVolumeFunction);
    new TScriptProperty("Zerazuzev_updateMp3Volume", 'v', "", updateMp3VolumeFunction);
    new TScriptProperty("Zerazuzev_updateRadioVolume", 'v', "", updateRadioVolumeFunction);
    new TScriptProperty("play", 'v', "s", play, "plays a sound file at the player position");
    new TScriptProperty("play2", 'v', "sddd", play2, "parameters are sound file, x, y and volume (0..1)");
    new TScriptProperty("playlooped", 'v', "s", playlooped);
    new TScriptProperty("playlooped2", 'v', "sddd", playlooped2);
    new TScriptProperty("play3D", 'v', "sbss", play3D,
                        "filename, looped, position and velocity (of format {x,y,z})");
    new TScriptProperty("Zerazuzev_updateMicroActivationLevel", 'v', "", updateMicroActivationLevel);
}

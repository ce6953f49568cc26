// Respawn: the player back in play after death, at the start of offline play, on a new world and
// on a new server.
#include <algorithm>

#include "anim/StandardAnimations.h"
#include "base/Log.h"
#include "base/hooks.h"
#include "level/TServerLevel.h"
#include "net/TClient.h"
#include "player/PlayerLevelPackets.h"
#include "player/TPlayer.h"
#include "script/hooks.h"

namespace {

// Where offline play starts when the player has no respawn point yet.
const TString& offlineStartLevel() {
    static const TString& name = *new TString("offlinetutorial_b-2.kelno");
    return name;
}
constexpr double kOfflineStartX = 30.5;
constexpr double kOfflineStartY = 40.0;
// Online without a respawn point the server places the player; until then it stands here.
constexpr double kDefaultX = 30.5;
constexpr double kDefaultY = 30.0;

constexpr int32_t kAllStatusElements = 2047;
constexpr int32_t kAllFeatures = 65535;
constexpr int kDirectionDown = 2;

// The status bar shows everything on a game server, except on the games lobby server. Decided by
// the server's name alone: a change of server respawns the players after naming the new server
// but before its connection is made, and a world left without a connection is named "Offline".
bool showsAllStatusElements() {
    if (isOfflineOrLoginServer() != 0) return false;
    return !(currentServerName() == "Games");
}

}  // namespace

void TPlayer::respawn(bool keepPosition) {
    hurtpower = 0;
    hurtdx = 0;
    hurtdy = 0;
    if (actionState != ActionState::normal) {
        setActionState(ActionState::normal);
        markChanged(17);
    }
    actionCounter = 0;
    showstats = showsAllStatusElements() ? kAllStatusElements : 0;
    setEnabledFeatures(kAllFeatures);
    setDefaultMovement(true);
    // The base's frame counters: the action counter above, and the frame counter.
    frameCounter = 0;
    actionCountdown = -1;

    // Hearts by alignment: a low alignment comes back with 3, a middling one with at most 5.
    const int32_t alignment = getAlignment();
    const int32_t fullHearts = getMaxHP();
    if (alignment < 20) {
        setHP(3);
    } else if (alignment < 40) {
        setHP(std::min(fullHearts, 5));
    } else {
        setHP(fullHearts);
    }

    if (carrying) {
        setCarrying(false);
        markChanged(19);
    }
    frozenByServer = false;
    freezetime = -1;
    flashFrames = -1;
    badGroundFrames = 0;
    rideState = RideState::notRiding;
    blinkFrames = -1;
    setWeaponsEnabled(true);
    if (emoticon) {
        TKelnoVar* old = emoticon;
        emoticon = nullptr;
        machineServices().releaseVar(old);
    }
    // So that the next level entry greets the level's NPCs again.
    levelEntryText = TString();
    levelEntryA = 0;
    levelEntryB = 0;

    if (keepPosition) return;

    setAni(standardAniName(standard_ani::idle));
    const bool online = currentClient() != nullptr;
    TString chosenLevel;
    if (respawnLevel.isEmpty()) {
        setdir(kDirectionDown);
        chosenLevel = offlineStartLevel();
        if (!online) {
            loadLevelLocally(chosenLevel, kOfflineStartX, kOfflineStartY);
        } else {
            setlocalx(kDefaultX);
            setlocaly(kDefaultY);
        }
    } else {
        chosenLevel = respawnLevel;
        if (!online) {
            loadLevelLocally(chosenLevel, respawnX, respawnY);
        } else if (TClient* client = currentClient()) {
            // The server decides where the player lands in its current level.
            TString target = levelName;
            warpToLevel(*client, target, getlocalx(), getlocaly());
        }
        setdir(respawnDir);
    }
    keys.fill(false);
    apFrames = 60;
    setRespawnPoint();

    if (!online && !level) {
        TString line("Could not find the level ");
        line += levelFileName(chosenLevel);
        line += " !";
        logMessage(line, 0.5, 0, 0, "levels");
    } else {
        centerView();
    }
}

void TPlayer::setRespawnPoint() {
    respawnLevel = levelName;
    respawnX = getlocalx();
    respawnY = getlocaly();
    respawnDir = getdir();
}

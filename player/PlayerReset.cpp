// Reset for a new world: the game world was cleared (a change of server or a new login) and the
// local player stays, so it drops every pointer into the old world and starts as a fresh player
// that keeps its nickname and the weapons that survive a change of server.
#include "base/TStringList.h"
#include "client/settings/LoginInfo.h"
#include "player/TPlayer.h"

void TPlayer::resetForNewWorld() {
    // The levels and maps go with the world: nothing of them may be reached afterwards.
    setLevel(nullptr);
    currentMap = nullptr;
    candidateMap = nullptr;
    mapLevel = nullptr;

    if (minimapLevels) minimapLevels->clear();
    minimapName = TString();
    minimapListFile = TString();
    minimapImageFile = TString();
    minimapImage = TString();
    respawnLevel = TString();

    levelGrid.fill(nullptr);

    setz(0);

    // An NPC lifted off a level of the old world goes with the hands.
    releaseCarriedNPC();

    // The weapons of a game server go with its world; those given offline or by a login server
    // stay.
    clearWeapons();

    carrySprite = -1;
    setCarrying(false);

    changedFlags.fill(false);

    setDefaultMovement(true);
    showstats = 2047;
    setEnabledFeatures(65535);

    // The old world's script variables go; "client" and "clientr" stay as empty trees that still
    // report (see moveObjectVarsTo), and nothing is sent for the clearing.
    clearScriptVars();

    // Actions waiting for the old server's weapons would reach weapons of the same name there.
    clearClientSideActions();

    letters = "letters.png";
    for (int n = 1; n <= TKaniObject::kAttributeCount; ++n) setParamOrAttr(false, true, n, TString());

    setNick(loginNickname());
    defaultwalkspeed = 0.5;

    zoom = 1;
    rotation = 0;
    stretchx = 1;
    stretchy = 1;
    colorEffect = ColorF{1, 1, 1, 1};
    mode = 1;

    animationLost = true;

    // The next attribute message introduces the player to the new server.
    for (int id : {0, 18, 31, 33, 52, 75, 76}) markChanged(id);
}

void TPlayer::resetStartingHearts() {
    setMaxHP(kStartingHearts);
    setHP(kStartingHearts);
}

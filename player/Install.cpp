#include "player/Install.h"

#include "player/LanguageSetting.h"
#include "player/LocalPlayerPackets.h"
#include "player/PlayerLevelPackets.h"
#include "player/PlayerMaps.h"
#include "player/PlayerNpcPackets.h"
#include "player/PlayerScriptFunctions.h"
#include "player/PlayerWeaponPackets.h"
#include "player/TPlayer.h"
#include "player/ViewFunctions.h"
#include "player/WorldQueryFunctions.h"

void installPlayer() {
    static bool installed = false;
    if (installed) return;
    installed = true;

    // construction, attributes, the script table and the hook entries of the player
    registerPlayers();
    installPlayerHooks();
    // the global script functions that dress and steer the players, their weapons and hits
    registerLookFunctions();
    registerControlFunctions();
    registerWeaponFunctions();
    registerCombatFunctions();
    registerTriggerActionFunction();

    // entering levels, links and warps; the board packets and the server's warps
    installPlayerLevelPackets();
    // the world maps: the levels' map loader and the kmap arrivals
    installPlayerMaps();

    // the minimap: its text file arriving (the maps step of the file refresh)
    TPlayer::installMinimapRefresher();

    // the world view frame
    TPlayer::installFrameHooks();

    // the player, sprites, image parts, the status bar and showstats
    TPlayer::installHudHooks();

    // weapons
    TPlayer::installWeaponHooks();
    // the weapon packets, and the one handler of the script-code packets (weapon and class code)
    installPlayerWeaponPackets();

    // the NPC packets that change the local player
    installPlayerNpcPackets();

    // the local player's packets and datagrams: its attributes, freeze, hits, shots and actions
    installLocalPlayerPackets();
    // the script functions over the world around the running NPC
    registerWorldQueryFunctions();
    // the game keys, the pointer and the focus of the local player's view, the screen size
    registerViewFunctions();
    // the player's language, which scripts may change
    registerLanguageSetting();
}

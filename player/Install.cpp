#include "player/Install.h"

#include "player/TPlayer.h"

void installPlayer() {
    static bool installed = false;
    if (installed) return;
    installed = true;

    // construction, attributes, the script table and the hook entries of the player
    registerPlayers();
    installPlayerHooks();

    // the per-frame timer, frame scripts, respawn, events and the level pass
    TPlayer::installTimerHooks();

    // walking and jumping
    TPlayer::installWalkingHooks();

    // entering levels, links and warps

    // view areas, coordinates and the neighbourhood
    TPlayer::installViewHooks();
}

#include "actors/Install.h"

#include "actors/TServerPlayer.h"

void installActors() {
    static bool installed = false;
    if (installed) return;
    installed = true;

    // the player model and its script table
    registerServerPlayers();
}

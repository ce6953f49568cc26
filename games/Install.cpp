#include "games/Install.h"

#include "games/TBomberComputer.h"

void installGames() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    registerBomberComputer();
}

#include "client/Install.h"

void installClient() {
    static bool installed = false;
    if (installed) return;
    installed = true;
}

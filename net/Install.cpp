#include "net/Install.h"

#include "net/PingConnection.h"

void installNet() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    registerPingFunctions();
}

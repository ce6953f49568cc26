#include "client/settings/Install.h"

void installClientSettings() {
    static bool installed = false;
    if (installed) return;
    installed = true;
}

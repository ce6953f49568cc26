#include "client/settings/Install.h"

#include "client/settings/TControlBinding.h"

void installClientSettings() {
    static bool installed = false;
    if (installed) return;
    installed = true;



    registerControlBindingScripting();
}

#include "gui/Install.h"

void installGuiCore() {
    static bool installed = false;
    if (installed) return;
    installed = true;
}

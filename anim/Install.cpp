#include "anim/Install.h"

void installAnim() {
    static bool installed = false;
    if (installed) return;
    installed = true;
}

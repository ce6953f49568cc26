#include "richtext/Install.h"

void installRichText() {
    static bool installed = false;
    if (installed) return;
    installed = true;
}

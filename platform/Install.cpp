#include "platform/Install.h"

#include "platform/Bridge.h"
#include "platform/InputDrain.h"
#include "platform/Shell.h"

void installPlatform() {
    static bool installed = false;
    if (installed) return;
    installed = true;

    // --- the host hooks and the no-internet alert (Shell.cpp) ---
    installShellHooks();
    // --- the input queue's script functions (InputDrain.cpp) ---
    registerInputScriptFunctions();
    // --- the bridge: keyboard, pickers, URLs, language, screensaver (Bridge.cpp) ---
    installBridge();
}

#include "platform/Shell.h"

int runShell(int, char**, void (*installEngine)()) {
    if (installEngine) installEngine();
    return 0;
}

void installShellHooks() {}

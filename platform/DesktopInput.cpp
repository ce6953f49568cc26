#include "platform/DesktopInput.h"

bool queueDesktopInput(const SDL_Event&, const WindowPlacement&) {
    return false;
}

void resetDesktopInput() {}

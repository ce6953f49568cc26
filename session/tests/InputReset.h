// The input state a world-view input test starts from: the default key bindings, no key or
// action held, no wheel steps, the middle button up and the mouse sensitivity at 1.
#pragma once

#include "client/settings/ClientOptions.h"
#include "client/settings/GameKeys.h"
#include "client/settings/TControlBinding.h"
#include "session/WorldViewInput.h"

namespace session_test {

inline void resetInputStates() {
    removeAllControlBindings();
    initDefaultControlBindings();
    clearKeyAndActionStates();
    mouseWheelDelta = 0;
    middleButtonDown = false;
    clientOptions().mouseSensitivity = 1;
}

}  // namespace session_test

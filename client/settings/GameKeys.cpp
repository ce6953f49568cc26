/*
 * Keeps one byte table of key states and one of action states, and accumulates pointer movement
 * into two global angles. The tables are filled by separate calls: setKeyState changes keys alone
 * and dispatchGameKey changes actions alone, so neither call updates the other's table.
 * dispatchGameKey searches controlBindings() first and tries the fixed keys only for an unbound
 * press. isGameKeyDown then reads the action table, after a focus test if asked.
 */
#include "client/settings/GameKeys.h"

#include <array>

#include "base/TList.h"
#include "client/settings/ClientOptions.h"
#include "client/settings/FloatNarrowing.h"
#include "client/settings/InputEvent.h"
#include "client/settings/KeyNames.h"
#include "client/settings/TControlBinding.h"
#include "client/settings/hooks.h"
#include "graphics/TWindow.h"

float mouseyaw = 0.0f;
float mousepitch = 0.0f;

namespace {

std::array<uint8_t, 256> keyStates{};
std::array<uint8_t, gameActionCount> gameActionStates{};

constexpr int keyF2 = 113;
constexpr int keyF12 = 123;
constexpr int keyAltEnter = 13 + keyAltBit;

bool eitherDown(int left, int right) {
    return keyStates[static_cast<size_t>(left)] != 0 || keyStates[static_cast<size_t>(right)] != 0;
}

void toggleMainWindowFullscreen() {
    // Without a main window the toggle does nothing.
    if (TWindow* window = mainWindow()) window->setFullscreen(!window->getFullscreen());
}

// yaw or pitch + s × value × 0.01, worked in double and stored back saturated.
void turn(float& angle, double sensitivity, float value) {
    // From angle 0, sensitivity 1 and a movement of 50 give 0.5. Saturating keeps the stored angle
    // finite, so later turns still start from a usable number.
    angle = saturateToFloat(static_cast<double>(angle) + sensitivity * static_cast<double>(value) * 0.01);
}

}  // namespace

void setKeyState(int code, bool down) {
    if (code < 0 || code > 255) return;
    keyStates[static_cast<size_t>(code)] = down ? 1 : 0;
    // Recomputed after the store, so releasing 160 while 161 is still held leaves 16 down.
    keyStates[16] = eitherDown(160, 161) ? 1 : 0;
    keyStates[17] = eitherDown(162, 163) ? 1 : 0;
    keyStates[18] = eitherDown(164, 165) ? 1 : 0;
}

bool isKeyDown(int code) {
    // The mask also keeps the index inside the table: 1037 reads key 13, and -1 reads 255.
    return keyStates[static_cast<size_t>(code & 0xFF)] != 0;
}

bool isShiftDown() {
    return eitherDown(160, 161);
}

bool isCtrlDown() {
    return eitherDown(162, 163);
}

bool isAltDown() {
    return eitherDown(164, 165);
}

int getModifiedKeyCode(int code, int flags) {
    // Scripts and key records carry any code: the bits are added modulo 2^32, so that a code near
    // the top of the range wraps instead of overflowing; its low 8 bits stay the key.
    auto result = static_cast<uint32_t>(code);
    // The bits are added, not ORed, so pass a plain code: 65 with Shift gives 321, but passing 321
    // again gives 577, which is 65 plus the Ctrl bit.
    if ((flags & 0x03) != 0 && code != 16 && code != 160 && code != 161) result += keyShiftBit;
    if ((flags & 0x0C) != 0 && code != 17 && code != 162 && code != 163) result += keyCtrlBit;
    if ((flags & 0x30) != 0 && code != 18 && code != 164 && code != 165) result += keyAltBit;
    return static_cast<int>(result);
}

bool dispatchGameKeyEvent(int code, int flags, bool down) {
    return dispatchGameKey(getModifiedKeyCode(code, flags), down);
}

bool dispatchGameKey(int code, bool down) {
    const TList& bindings = controlBindings();
    for (int i = 0; i < bindings.count(); ++i) {
        const auto* binding = static_cast<const TControlBinding*>(bindings.get(i));
        // Modifiers are ignored here, so a key pressed with Shift (321) and released without it
        // (65) still clears its action. The first match ends the search; later bindings of the
        // same key get nothing.
        if (binding->keycode != (code & 0xFF)) continue;
        if (binding->action >= 0 && binding->action < gameActionCount) {
            gameActionStates[static_cast<size_t>(binding->action)] = down ? 1 : 0;
        }
        // A binding whose action is out of range still consumes the key, which hides a fixed
        // meaning such as F2.
        return true;
    }
    if (!down) return false;
    // The whole code is compared, modifiers included: F2 with Shift is 369 and matches no case.
    switch (code) {
        case keyF2:
            settingsWindowRequests().openLogWindow();
            return true;
        case keyF12:
            settingsWindowRequests().openPlayerList();
            return true;
        case keyAltEnter:
            toggleMainWindowFullscreen();
            return false;
        default:
            return false;
    }
}

bool isWorldViewFocused(bool chat) {
    SettingsGui& gui = settingsGui();
    if (GuiControl* view = settingsWorldView().worldView2D()) {
        // A 2D view without the focus does not settle the answer; the 3D view is still tried.
        if (gui.isFirstResponder(view)) return true;
        GuiControl* focused = gui.focusedControlWithin(view);
        if (chat && focused && gui.controlName(focused) == "ChatBar") return true;
    }
    GuiControl* view3D = settingsWorldView().worldView3D();
    if (!view3D) return false;
    if (gui.isFirstResponder(view3D)) return true;
    GuiControl* focused = gui.focusedControlWithin(view3D);
    if (!focused) return false;
    const TString className = gui.controlClassName(focused);
    if (className == "WorldEditor" || className == "TerrainEditor") return true;
    return chat && gui.controlName(focused) == "ChatBar3D";
}

bool isGameKeyDown(int action, bool focus) {
    if (focus && !isWorldViewFocused(action == 8)) return false;
    if (action < 0 || action >= gameActionCount) return false;
    return gameActionStates[static_cast<size_t>(action)] != 0;
}

void pollKeyStates() {}

void clearKeyAndActionStates() {
    keyStates.fill(0);
    gameActionStates.fill(0);
    mouseyaw = 0.0f;
    mousepitch = 0.0f;
}

bool processGameInputEvent(const InputEvent* event) {
    if (!event || event->deviceType != InputEvent::devicePointer || event->action != InputEvent::actionMove) {
        return false;
    }
    // $pref::Input::mouseSensitivity: used while within 0.05 to 2, else 1.
    const double sensitivity = clientOptions().mouseSensitivity;
    // A value outside the range is replaced by 1, not clamped: 5 gives 1, not 2. NaN fails both
    // comparisons and gives 1 too.
    const double s = sensitivity >= 0.05 && sensitivity <= 2.0 ? sensitivity : 1.0;
    switch (event->objectCode) {
        case InputEvent::objectXAxis:
            turn(mouseyaw, s, event->first);
            return true;
        case InputEvent::objectYAxis:
            turn(mousepitch, s, event->first);
            return true;
        case InputEvent::objectBothAxes:
            turn(mouseyaw, s, event->first);
            turn(mousepitch, s, event->second);
            return true;
        default:
            return false;
    }
}

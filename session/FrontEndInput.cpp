#include "session/FrontEndInput.h"

#include "base/Clock.h"
#include "base/TList.h"
#include "client/hooks.h"
#include "client/settings/FloatNarrowing.h"
#include "client/settings/GameKeys.h"
#include "client/settings/InputEvent.h"
#include "graphics/TWindow.h"
#include "gui/GuiCanvas.h"
#include "player/TPlayer.h"
#include "script/TScriptUniverse.h"
#include "session/Session.h"
#include "session/WindowKeys.h"
#include "session/WorldViewInput.h"
#include "view/PlayerView.h"

namespace {

uint16_t objectCodeOfKind(int kind) {
    switch (kind) {
        case 2:
            return InputEvent::objectXAxis;
        case 3:
            return InputEvent::objectYAxis;
        case 4:
            return InputEvent::objectWheel;
        case 5:
            return InputEvent::objectBothAxes;
        default:
            return InputEvent::objectButton;
    }
}

// Button 3 is the right button, 2 one the canvas does not handle.
uint16_t buttonCode(int button) {
    switch (button) {
        case 1:
            return InputEvent::buttonLeft;
        case 2:
            return InputEvent::buttonOther;
        case 3:
            return InputEvent::buttonRight;
        default:
            return 0;
    }
}

void raiseOnMainCanvas(const char* eventName) {
    GuiCanvas* canvas = mainCanvas();
    if (!canvas) return;
    canvas->setCursorVisible(true);
    if (currentUniverse) currentUniverse->triggerEvent(eventName, "");
}

}  // namespace

namespace front_end {

bool dispatchMouseEvent(TWindow* window, int pointerId, int kind, int action, int button, double x, double y,
                        int modifiers) {
    GuiCanvas* canvas = GuiCanvas::getCanvasForWindow(window);
    if (!canvas) return false;
    InputEvent event;
    event.pointerId = pointerId;
    event.deviceType = InputEvent::devicePointer;
    event.objectCode = objectCodeOfKind(kind);
    event.keyCode = buttonCode(button);
    event.action = static_cast<uint8_t>(action);
    event.modifiers = static_cast<uint8_t>(modifiers);
    event.first = saturateToFloat(x);
    event.second = saturateToFloat(y);
    // With the cursor on, the canvas moves its pointer record by the values: an absolute
    // position becomes the move that brings the pointer there. With it off they are mouse look.
    if (canvas->cursorOn) {
        const Point2I at = canvas->getPointerPosition(pointerId);
        switch (event.objectCode) {
            case InputEvent::objectXAxis:
                event.first -= static_cast<float>(at.x);
                break;
            case InputEvent::objectYAxis:
                event.first -= static_cast<float>(at.y);
                break;
            case InputEvent::objectBothAxes:
                event.first -= static_cast<float>(at.x);
                event.second -= static_cast<float>(at.y);
                break;
            default:
                break;
        }
    }
    if (canvas->processInputEvent(&event)) return true;
    return processGameInputEvent(&event);
}

void onWindowResized(TWindow* window, int width, int height) {
    if (window && window != mainWindow()) {
        GuiCanvas* canvas = GuiCanvas::getCanvasForWindow(window);
        if (!canvas) return;
        const Point2I extent = canvas->getExtent();
        if (extent.x == width && extent.y == height) return;
        // Stored directly, as the per-frame step stores the screen size: no events, no repaint.
        canvas->bounds = {0, 0, width, height};
        canvas->clientBounds = {0, 0, width, height};
        canvas->fitToScreen();
        canvas->resizeModalChildren();
        return;
    }
    graphicsResetTime = getAbsoluteTime();
    const TList& players = localPlayers();
    for (int i = 0; i < players.count(); ++i) {
        if (TPlayer* player = asLocalPlayer(static_cast<TKelnoVar*>(players.get(i))))
            PlayerView::of(*player).resizeView();
    }
}

double getWaterHeight() {
    return waterheight;
}

void closeWindowControl(TWindow* window, bool flag) {
    if (GuiCanvas* canvas = GuiCanvas::getCanvasForWindow(window)) canvas->closeFirstWindowControl(flag);
}

}  // namespace front_end

void raiseOpenLogWindow() {
    raiseOnMainCanvas("onOpenLogWindow");
}

void raiseOpenPlayerList() {
    raiseOnMainCanvas("onOpenPlayerList");
}

void resetInputDeltas() {
    mouseWheelDelta = 0;
    mouseyaw = 0.0f;
    mousepitch = 0.0f;
}

namespace {

bool deliverPointerEvent(const WindowPointerEvent& e) {
    return front_end::dispatchMouseEvent(e.window, e.pointer, e.kind, e.action, e.button, e.value1, e.value2,
                                         e.modifiers);
}

// 0 to limit - 1, NaN as 0 (an empty canvas gives 0).
int onCanvas(double value, int limit) {
    if (!(value > 0)) return 0;
    if (value > double(limit) - 1) return limit > 0 ? limit - 1 : 0;
    return static_cast<int>(value);
}

// With the cursor off the canvas turns moves into mouse look and leaves its pointer record where it
// was; the record still follows the real pointer, so that a press and the world position under the
// pointer (mousex, the trigger actions of a click) are where the pointer is.
void keepPointerPlace(const WindowPointerEvent& move) {
    GuiCanvas* canvas = GuiCanvas::getCanvasForWindow(move.window);
    if (!canvas || canvas->cursorOn) return;
    const Point2I extent = canvas->getExtent();
    canvas->setPointerPosition(move.pointer,
                               Point2I{onCanvas(move.gameX, extent.x), onCanvas(move.gameY, extent.y)});
}

}  // namespace

void deliverPointerMove(TWindow* window, int pointer, float x, float y, int modifiers) {
    if (!window) return;
    const WindowPointerEvent move = window->pointerMoveEvent(pointer, x, y, modifiers);
    deliverPointerEvent(move);
    keepPointerPlace(move);
    window->pointerMoved(move);
}

void deliverPointerButton(TWindow* window, int pointer, int button, bool pressed, int modifiers) {
    if (window) deliverPointerEvent(window->pointerButtonEvent(pointer, button, pressed, modifiers));
}

void deliverPointerWheel(TWindow* window, int pointer, double delta, int modifiers) {
    if (window) deliverPointerEvent(window->pointerWheelEvent(pointer, delta, modifiers));
}

void deliverKeyEvent(int kind, int code, const TString& text, int modifiers) {
    dispatchWindowKeyEvent(nullptr, kind, code, modifiers, text, -1);
    // The world view records only what reaches it; a release elsewhere must not leave the key
    // down once the focus comes back.
    if (kind == InputEvent::actionRelease) setKeyState(normalisedKeyCode(code), false);
    if (code != 0)
        dispatchGameKeyEvent(code, modifiers,
                             kind == InputEvent::actionPress || kind == InputEvent::actionRepeat);
}

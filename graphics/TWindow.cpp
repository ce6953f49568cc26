/*
 * Gives windows their software panels, carries size changes through to canvases and settings, and
 * turns pointer positions into game coordinates. Windows enter the shared list on construction and
 * leave it on destruction. createMainWindow records the main window first; initMainWindow then
 * sets size, transform and panels in that order, since each step reads the one before. A rotated
 * software window is drawn upright into its rotation panel, from which presentDirtyRegion copies
 * the changed parts, turned, to the screen panel; the GLES window draws through its render panel
 * and skips that copy.
 */
#include "graphics/TWindow.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

#include "base/Log.h"
#include "base/TList.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "graphics/DrawingStacks.h"
#include "graphics/PanelArithmetic.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TPixelBuffer.h"
#include "graphics/TScreenPanelOpenGL.h"
#include "graphics/hooks.h"
#include "graphics/raster/RasterKernels.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"
#include "script/hooks.h"

namespace {

TWindow* mainWindowPointer = nullptr;

// The window as pointer events and the resize notice name it: null for the main window.
TWindow* eventWindow(TWindow* window) {
    return window == mainWindowPointer ? nullptr : window;
}

// Deletes a panel the window owns, clearing the current-panel pointer first when it is that one.
void deletePanel(TPanelInterface*& panel) {
    if (!panel) return;
    if (currentDrawingPanel() == panel) setCurrentDrawingPanel(nullptr);
    delete panel;
    panel = nullptr;
}

// "320x480": the text of the option "windowmode" and the host's window-size hook.
TString windowModeText(int w, int h) {
    TString mode;
    mode.format(false, "%dx%d", w, h);
    return mode;
}

// Compares pointers without touching the window, so a pointer to a window already deleted can be
// asked about too.
bool isListed(TWindow* window) {
    TList* windows = windowList();
    for (int i = 0; i < windows->count(); ++i) {
        if (windows->get(i) == window) return true;
    }
    return false;
}

TNativeValue getDisplayDeviceListFunction(std::span<const TNativeValue>) {
    return TNativeValue::ofObject(nullptr);
}

TNativeValue getResolutionListFunction(std::span<const TNativeValue>) {
    TWindow* window = mainWindowPointer;
    if (!window) return TNativeValue::ofObject(nullptr);
    window->loadFullscreenResolutions();
    // Used when the window has no list, so that scripts get an empty array here and a null object
    // only without a main window.
    TStringList none;
    return TNativeValue::ofObject(machineServices().newArrayVarFromStringList(
        window->resolutionList ? window->resolutionList : &none, true));
}

}  // namespace

TList* windowList() {
    // Made on first use and not deleted at exit, so a window destroyed late can still take itself
    // out.
    static TList* windows = new TList;
    return windows;
}

TWindow* mainWindow() {
    return mainWindowPointer;
}

void setMainWindow(TWindow* window) {
    mainWindowPointer = window;
}

// --- TWindow ------------------------------------------------------------------------------------

TWindow::TWindow() {
    windowList()->add(this);
}

TWindow::~TWindow() {
    // Taken off the list first so that a search of the list no longer finds it. Canvases are told
    // while the panels still exist; the panels go after that.
    windowList()->remove(this);
    if (mainWindowPointer == this) mainWindowPointer = nullptr;
    windowCanvases().windowDestroyed(this);
    deletePanel(screenPanel);
    deletePanel(rotationPanel);
    deletePanel(renderPanel);
    delete resolutionList;
}

void TWindow::setSizeImpl(bool) {}

void TWindow::createDrawingPanelImpl() {}

Point2I TWindow::getPreferredPosition() {
    return Point2I{};
}

void TWindow::loadFullscreenResolutions() {}

void TWindow::init() {
    // A negative type means not chosen yet. It has to be settled first, because updatePanels makes
    // no software panel without it.
    if (pixelType < 0) pixelType = 2;
    updatePanels();
}

bool TWindow::isNative() const {
    return false;
}

void TWindow::setVisible(bool) {}

void TWindow::setFlags(int newFlags) {
    flags = newFlags;
}

void TWindow::setTitle(const TString&) {}

bool TWindow::getFullscreen() {
    return fullscreen;
}

void TWindow::setFullscreen(bool) {}

bool TWindow::getActive() {
    return true;
}

void TWindow::setClipboard(const TString&) {}

TString TWindow::getClipboard() {
    return TString();
}

bool TWindow::getCursorVisible() {
    return cursorVisible;
}

void TWindow::setCursorVisible(bool) {}

void TWindow::setPointerPosition(int x, int y) {
    lastPointerX = static_cast<float>(x);
    lastPointerY = static_cast<float>(y);
}

void TWindow::applyPendingResize() {
    if (!resizePending) return;
    // Cleared before setSize, which runs canvas and session code: a new request made meanwhile is
    // then kept and not wiped afterwards.
    resizePending = false;
    setSize(pendingWidth, pendingHeight, false);
}

void TWindow::close() {
    // Only asks for the end: the main window requests that the program quit, another one is handed
    // to the session. The window is not deleted here.
    if (this == mainWindowPointer) {
        graphicsClient().requestQuit();
    } else {
        graphicsSession().closeWindowControl(this, false);
    }
}

void TWindow::presentRect(int x, int y, int w, int h) {
    if (!screenTransform.hasRotation() || w <= 0 || h <= 0) return;
    auto* source = dynamic_cast<TDrawingPanelPort*>(rotationPanel);
    auto* target = dynamic_cast<TDrawingPanelPort*>(screenPanel);
    if (!source || !target || source->isClear) return;
    uint8_t* from = source->getPixels();
    uint8_t* to = target->getPixels();
    if (!from || !to) return;
    // The turned rectangle lies inside the device exactly when the source lies inside the game
    // picture, so the source is cut to that and the target follows from it.
    const int gameWidth = getWidth(), gameHeight = getHeight();
    int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = static_cast<int>(std::min<int64_t>(int64_t(x) + w, std::min(gameWidth, source->width)));
    const int y1 = static_cast<int>(std::min<int64_t>(int64_t(y) + h, std::min(gameHeight, source->height)));
    if (x1 <= x0 || y1 <= y0) return;
    // Game point (gx, gy) is device point (width - gy, gx): the source's bottom row becomes the
    // target's left column.
    const int targetX = width - y1, targetY = x0;
    if (targetX < 0 || targetX + (y1 - y0) > target->width || targetY + (x1 - x0) > target->height) return;
    rotateCopyRect(to, target->pixelType, target->getPitch(), targetX, targetY, from, source->pixelType,
                   source->getPitch(), x0, y0, x1 - x0, y1 - y0);
    target->addModification(targetX, targetY, y1 - y0, x1 - x0);
}

void TWindow::presentDirtyRegion() {
    auto* panel = dynamic_cast<TDrawingPanelPort*>(rotationPanel ? rotationPanel : screenPanel);
    if (!panel || !panel->modifications || panel->modifications->isEmpty()) return;
    TRegion& region = *panel->modifications;
    for (int i = 0; i < region.getCount(); ++i) {
        const RectD r = region.getRect(i);
        const int x = static_cast<int>(r.x), y = static_cast<int>(r.y);
        presentRect(x, y, panel_arithmetic::ceilEdge(r.x + r.width) - x,
                    panel_arithmetic::ceilEdge(r.y + r.height) - y);
    }
    // Cleared even if presentRect had nothing to copy, so the region then holds only what is drawn
    // after this call.
    region.clear();
}

TPixelBuffer* TWindow::createPixelBuffer(const TString& name, int w, int h, int type) {
    return new TPixelBuffer(this, name, w, h, type);
}

void TWindow::setSize(int newWidth, int newHeight, bool flag) {
    if ((newWidth == width && newHeight == height) || newWidth <= 0 || newHeight <= 0) return;
    // The order counts: the panels have the new size before the session hears of it and the canvas
    // renders, so the frame fits, and presenting comes last to show that frame.
    width = newWidth;
    height = newHeight;
    setSizeImpl(flag);
    updatePanels();
    graphicsSession().onWindowResized(eventWindow(this), width, height);
    if (GuiCanvas* canvas = windowCanvases().canvasForWindow(this)) {
        windowCanvases().processTimer(canvas);
        windowCanvases().renderFrame(canvas);
    }
    presentDirtyRegion();
    if (this == mainWindowPointer && !getFullscreen()) {
        const TString mode = windowModeText(width, height);
        // Compared first so that the configuration is written only when the text changed.
        if (mode != graphicsSettings().windowMode()) {
            graphicsSettings().setWindowMode(mode);
            graphicsSettings().saveGameConfig();
        }
    }
}

void TWindow::updatePanels() {
    // A native window has no software panels to make or resize; the main one only offers its
    // render panel when no panel is current.
    if (isNative()) {
        if (this == mainWindowPointer && !currentDrawingPanel()) setCurrentDrawingPanel(renderPanel);
        return;
    }
    if (pixelType < 0 || width <= 0 || height <= 0) return;
    // The rotation panel has the window's size turned by the screen transform's angle.
    const double angle = screenTransform.getRotation();
    // For 320 × 480 turned by a quarter the values are about -480 and 320. fabs drops the sign,
    // and the 0.0001 keeps a cosine that is not quite 0 from costing a pixel in the floor.
    const double turnedWidth = width * std::cos(angle) - height * std::sin(angle);
    const double turnedHeight = width * std::sin(angle) + height * std::cos(angle);
    const int rotatedWidth = static_cast<int>(std::floor(std::fabs(turnedWidth) + 0.0001));
    const int rotatedHeight = static_cast<int>(std::floor(std::fabs(turnedHeight) + 0.0001));
    // Panels are made once; later calls resize the same objects, so pointers to them stay valid.
    // With a rotation panel, drawing goes there and not to the screen panel.
    if (!screenPanel) {
        screenPanel = new TDrawingPanelPixelBuffer(this, width, height, pixelType, 0);
        if (screenTransform.hasRotation() && !rotationPanel) {
            rotationPanel = new TDrawingPanelPixelBuffer(this, rotatedWidth, rotatedHeight, pixelType, 0);
        }
        createDrawingPanelImpl();
        if (this == mainWindowPointer && !currentDrawingPanel()) {
            setCurrentDrawingPanel(rotationPanel ? rotationPanel : screenPanel);
        }
        return;
    }
    if (auto* port = dynamic_cast<TDrawingPanelPort*>(screenPanel)) port->setSize(width, height);
    if (auto* port = dynamic_cast<TDrawingPanelPort*>(rotationPanel))
        port->setSize(rotatedWidth, rotatedHeight);
}

void TWindow::updateScreenTransform() {
    // Starts from identity so repeated calls do not add up. Turning about (half, half) sends game
    // point (10, 20) in a window 320 wide to (300, 10). updatePanels takes its angle from this
    // transform, so this must run before it.
    screenTransform.setIdentity();
    if (!landscape) return;
    const int half = width / 2;
    TTransform2D turn;
    turn.setRotationScale(1, 1, std::numbers::pi / 2);
    screenTransform.translate(half, half);
    screenTransform.multiply(turn);
    screenTransform.translate(-half, -half);
}

WindowPointerEvent TWindow::pointerButtonEvent(int pointer, int button, bool pressed, int modifiers) {
    WindowPointerEvent event;
    event.window = eventWindow(this);
    event.pointer = pointer;
    event.kind = 1;
    event.action = pressed ? 1 : 2;
    event.button = button;
    event.value1 = pressed ? 1.0 : 0.0;
    event.modifiers = modifiers;
    return event;
}

WindowPointerEvent TWindow::pointerMoveEvent(int pointer, float x, float y, int modifiers) {
    TTransform2D toGame;
    // Undoes the transforms from the outside in: first the screen's, then the one in use for
    // drawing.
    screenTransform.getInverse(toGame);
    double gx = x, gy = y;
    toGame.transformPoint(gx, gy);
    if (TTransform2D* drawing = getCurrentTransform()) {
        TTransform2D undo;
        drawing->getInverse(undo);
        undo.transformPoint(gx, gy);
    }
    WindowPointerEvent event;
    event.window = eventWindow(this);
    event.pointer = pointer;
    event.kind = 5;
    event.action = 3;
    event.cursorHidden = !getCursorVisible();
    // With a hidden cursor the values are movement since the last position: from 100 to 103 gives
    // 3. pointerMoved stores the new position, so it must run after the event is made, or the
    // movement would be 0.
    event.value1 = event.cursorHidden ? gx - lastPointerX : gx;
    event.value2 = event.cursorHidden ? gy - lastPointerY : gy;
    event.modifiers = modifiers;
    event.gameX = gx;
    event.gameY = gy;
    return event;
}

void TWindow::pointerMoved(const WindowPointerEvent& move) {
    const double gx = move.gameX, gy = move.gameY;
    lastPointerX = static_cast<float>(gx);
    lastPointerY = static_cast<float>(gy);
    // A hidden cursor near an edge is brought back to the middle so that movement never stops.
    if (move.cursorHidden && (gx < 8 || gx > width - 8 || gy < 8 || gy > height - 8)) {
        setPointerPosition(width / 2, height / 2);
    }
}

WindowPointerEvent TWindow::pointerWheelEvent(int pointer, double delta, int modifiers) {
    WindowPointerEvent event;
    event.window = eventWindow(this);
    event.pointer = pointer;
    event.kind = 4;
    event.action = 3;
    event.value1 = delta;
    event.modifiers = modifiers;
    return event;
}

// --- TWindowGLES --------------------------------------------------------------------------------

void TWindowGLES::init() {
    // Another GLES window gets no render panel here. For the main one the panel must exist before
    // TWindow::init, which makes it current if no panel is.
    if (this != mainWindowPointer) return;
    if (!renderPanel) renderPanel = new TScreenPanelOpenGL(this);
    TWindow::init();
}

bool TWindowGLES::isNative() const {
    return true;
}

void TWindowGLES::presentDirtyRegion() {}

TPixelBuffer* TWindowGLES::createPixelBuffer(const TString& name, int w, int h, int type) {
    return new TPixelBufferOpenGL(this, name, w, h, type);
}

// --- the main window and the current drawing window ----------------------------------------------

bool createMainWindow() {
    if (mainWindowPointer) {
        logError("The main window exists already; not made again", "graphics");
        return false;
    }
    auto* window = new TWindowGLES;
    // Set before the set-up, because TWindowGLES::init does nothing for a window that is not the
    // main one.
    mainWindowPointer = window;
    initMainWindow(window);
    return true;
}

void initMainWindow(TWindow* window) {
    if (!window) return;
    // Both cases give a game picture of 480 × 320; in landscape the window itself is upright and
    // the transform turns the picture.
    window->width = window->landscape ? 320 : 480;
    window->height = window->landscape ? 480 : 320;
    window->updateScreenTransform();
    window->init();
    window->setVisible(true);
    window->setTitle("Talvoren");
    const TString mode = windowModeText(window->width, window->height);
    graphicsSettings().setWindowMode(mode);
    hostProgram().setWindowMode(mode);
    windowCanvases().setMainCanvasWindow(window);
}

void applyPendingWindowResizes() {
    TList* windows = windowList();
    for (int i = 0; i < windows->count(); ++i) {
        static_cast<TWindow*>(windows->get(i))->applyPendingResize();
    }
}

void setCurrentDrawingWindow(TWindow* window) {
    // A null or unlisted window falls back to the main one; if there is none either, the target is
    // null and no panel is current.
    if (!window || !isListed(window)) window = mainWindowPointer;
    TPanelInterface* target =
        window ? (window->renderPanel ? window->renderPanel : window->screenPanel) : nullptr;
    TPanelInterface* current = currentDrawingPanel();
    // Before drawing moves to another panel, the software window that owns the old one presents
    // its pending changes. When the target is the same panel, nothing is presented.
    if (target != current && current) {
        TList* windows = windowList();
        for (int i = 0; i < windows->count(); ++i) {
            auto* listed = static_cast<TWindow*>(windows->get(i));
            if (listed->screenPanel != current && listed->renderPanel != current) continue;
            if (!listed->isNative()) listed->presentDirtyRegion();
            break;
        }
    }
    setCurrentDrawingPanel(target);
}

TWindow* createSystemWindow(int, int) {
    return nullptr;
}

void registerWindowFunctions() {
    new TScriptProperty("getDisplayDeviceList", 'o', "", getDisplayDeviceListFunction);
    new TScriptProperty("getResolutionList", 'o', "", getResolutionListFunction);
}

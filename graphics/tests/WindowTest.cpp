// The main window (set-up, screen transform, resizing, the current drawing window, the script
// lists), its pointer events and the software window's rotated present, against recording hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/TList.h"
#include "base/hooks.h"
#include "graphics/DrawingStacks.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TScreenPanelOpenGL.h"
#include "graphics/TWindow.h"
#include "graphics/hooks.h"
#include "script/ScriptNative.h"
#include "script/TKelnoVar.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverseProperties.h"
#include "script/hooks.h"
#include "scriptlib/TTransform2D.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"

namespace {

// Everything the window told its neighbours.
struct Recorded {
    std::vector<std::string> hostModes;
    std::vector<std::string> options;
    int saves = 0;
    int timers = 0;
    int renders = 0;
    std::vector<std::string> resizes;
    TWindow* canvasWindow = nullptr;
    int quits = 0;
    TString option;
};

// The hooks below write through this pointer without checking it, so it must point at a live log
// whenever a window can call them. SetUp and TearDown of the fixture mark that span.
Recorded* recorded = nullptr;
int canvasToken = 0;

std::string str(const TString& text) {
    return std::string(text.text(), size_t(text.length()));
}

// The option "windowmode" and its saves.
struct RecordingSettings final : GraphicsSettings {
    TString windowMode() override { return recorded->option; }
    // The new mode replaces the stored option as well as joining the list, so a later windowMode()
    // reads back what the window last wrote.
    void setWindowMode(const TString& mode) override {
        recorded->option = mode;
        recorded->options.push_back(str(mode));
    }
    void saveGameConfig() override { ++recorded->saves; }
};

// One canvas for every window: a token the window only hands back.
struct RecordingCanvases final : WindowCanvases {
    void setMainCanvasWindow(TWindow* window) override { recorded->canvasWindow = window; }
    // The address of a plain int stands in for the canvas. It may be compared and passed on, but
    // reading through it as a GuiCanvas would be undefined.
    GuiCanvas* canvasForWindow(TWindow*) override { return reinterpret_cast<GuiCanvas*>(&canvasToken); }
    void processTimer(GuiCanvas*) override { ++recorded->timers; }
    void renderFrame(GuiCanvas*) override { ++recorded->renders; }
};

struct RecordingSession final : GraphicsSession {
    // The prefix records whether the window argument was null: a null window is logged as "main",
    // so a test can tell the main window's notice from another window's.
    void onWindowResized(TWindow* window, int w, int h) override {
        recorded->resizes.push_back((window ? "window " : "main ") + std::to_string(w) + "x" +
                                    std::to_string(h));
    }
};

struct RecordingClient final : GraphicsClient {
    void requestQuit() override { ++recorded->quits; }
};

// Each test runs with five recording hooks installed as seams, and all of them write into the
// fixture's one log.
class WindowTest : public ::testing::Test {
protected:
    // The members, and with them the seams, are constructed before this runs, so the hooks are in
    // place before a test makes a window. Dropping the current panel keeps one left by an earlier
    // test from being taken for this test's own.
    void SetUp() override {
        log = Recorded{};
        setCurrentDrawingPanel(nullptr);
        recorded = &log;
    }
    // The window is deleted while recorded still points at the log, so a hook called during its
    // destruction has somewhere to write. Deleting null is harmless, which covers tests that leave
    // no main window. Drawing transforms are cleared because they are global and would otherwise
    // reach the next test.
    void TearDown() override {
        delete mainWindow();
        clearTransforms();
        recorded = nullptr;
    }

    Recorded log;
    ScopedValue<HostState> platform{hostState()};
    struct RecordingHost : HostProgram {
        void setWindowMode(const TString& mode) override { recorded->hostModes.push_back(mode.text()); }
    } host_;
    // Every hook object is declared before its seam. Members are destroyed in reverse order, so a
    // seam ends before the object it refers to; swapping a pair would leave the seam briefly
    // naming a destroyed hook.
    ScopedSeam<HostProgram> host{host_};
    RecordingSettings settings_;
    ScopedSeam<GraphicsSettings> settings{settings_};
    RecordingCanvases canvases_;
    ScopedSeam<WindowCanvases> gui{canvases_};
    RecordingSession session_;
    ScopedSeam<GraphicsSession> session{session_};
    RecordingClient client_;
    ScopedSeam<GraphicsClient> client{client_};
};

TEST_F(WindowTest, MainWindowIsThePortraitDeviceTurnedToLandscape) {
    ASSERT_TRUE(createMainWindow());
    TWindow* window = mainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isNative());
    // The width and height fields hold the portrait device size, while getWidth() and getHeight()
    // give the landscape game size, with the two sides exchanged.
    EXPECT_EQ(window->width, 320);
    EXPECT_EQ(window->height, 480);
    EXPECT_EQ(window->getWidth(), 480);
    EXPECT_EQ(window->getHeight(), 320);
    EXPECT_EQ(window->pixelType, 2);
    EXPECT_EQ(log.options, std::vector<std::string>{"320x480"});
    EXPECT_EQ(log.hostModes, std::vector<std::string>{"320x480"});
    EXPECT_EQ(log.canvasWindow, window);
    EXPECT_EQ(graphicsClient().screenSize().x, 480);
    EXPECT_EQ(graphicsClient().screenSize().y, 320);

    // Game point (gx, gy) belongs at device point (320 - gy, gx). For example (480, 320) gives
    // (320 - 320, 480) = (0, 480). Four corners together tell a quarter turn from a mirrored
    // picture.
    const struct {
        double gx, gy, dx, dy;
    } corners[] = {{0, 0, 320, 0}, {480, 320, 0, 480}, {480, 0, 320, 480}, {0, 320, 0, 0}};
    for (const auto& c : corners) {
        // transformPoint changes its arguments in place, so copies are passed and the table entry
        // stays usable in the failure message.
        double x = c.gx, y = c.gy;
        window->screenTransform.transformPoint(x, y);
        EXPECT_NEAR(x, c.dx, 1e-9) << c.gx << "," << c.gy;
        EXPECT_NEAR(y, c.dy, 1e-9) << c.gx << "," << c.gy;
    }

    // The render panel is the screen panel, current from the start and again for a null window.
    auto* screen = dynamic_cast<TScreenPanelOpenGL*>(window->renderPanel);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(currentDrawingPanel(), screen);
    // Another panel is made current first; otherwise the check after
    // setCurrentDrawingWindow(nullptr) would pass even if that call did nothing.
    TDrawingPanelPixelBuffer other(nullptr, 4, 4, 2, 0);
    setCurrentDrawingPanel(&other);
    setCurrentDrawingWindow(nullptr);
    EXPECT_EQ(currentDrawingPanel(), screen);

    // Made once only.
    EXPECT_FALSE(createMainWindow());
    EXPECT_EQ(mainWindow(), window);
}

TEST_F(WindowTest, ResizingToTheCurrentSizeDoesNothing) {
    ASSERT_TRUE(createMainWindow());
    TWindow* window = mainWindow();
    // Creating the window already recorded "320x480", which has to go before the check that
    // nothing further is written.
    log.options.clear();
    window->setSize(320, 480, false);
    // A zero or negative side is ignored just like an unchanged size, so no notice, render or save
    // follows.
    window->setSize(0, 480, false);
    window->setSize(320, -1, false);
    EXPECT_EQ(log.timers, 0);
    EXPECT_EQ(log.renders, 0);
    EXPECT_EQ(log.saves, 0);
    EXPECT_TRUE(log.resizes.empty());
    EXPECT_TRUE(log.options.empty());

    // A pending size arrives through the per-frame pass: notice, canvas step and render, option.
    window->resizePending = true;
    window->pendingWidth = 300;
    window->pendingHeight = 400;
    applyPendingWindowResizes();
    EXPECT_FALSE(window->resizePending);
    EXPECT_EQ(window->width, 300);
    // The session is given a null window for the main window, hence the "main" prefix.
    EXPECT_EQ(log.resizes, std::vector<std::string>{"main 300x400"});
    EXPECT_EQ(log.timers, 1);
    EXPECT_EQ(log.renders, 1);
    EXPECT_EQ(log.options, std::vector<std::string>{"300x400"});
    EXPECT_EQ(log.saves, 1);
    // The first pass cleared resizePending, so this one finds nothing to apply and the render
    // count stays at 1.
    applyPendingWindowResizes();
    EXPECT_EQ(log.renders, 1);

    window->close();
    EXPECT_EQ(log.quits, 1);
}

TEST_F(WindowTest, ScriptListsOfDisplaysAndResolutions) {
    TScriptProperty* displays = TScriptUniverseProperties::get()->findProperty("getDisplayDeviceList");
    TScriptProperty* resolutions = TScriptUniverseProperties::get()->findProperty("getResolutionList");
    ASSERT_TRUE(displays && displays->function);
    ASSERT_TRUE(resolutions && resolutions->function);
    const std::vector<TNativeValue> none;
    // Without a main window the resolution list is a null object; once the window exists it is a
    // real list with no elements. The display list is null even then.
    EXPECT_EQ(resolutions->function(none).asObject(), nullptr);
    ASSERT_TRUE(createMainWindow());
    EXPECT_EQ(displays->function(none).asObject(), nullptr);
    TKelnoVar* list = resolutions->function(none).asObject();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->elementCount(), 0);
    // The returned list is the caller's to release, so the test gives it back itself.
    machineServices().releaseVar(list);
}

// --- pointer input --------------------------------------------------------------------------------

TEST_F(WindowTest, PointerEventsArriveInGameCoordinates) {
    ASSERT_TRUE(createMainWindow());
    TWindow* window = mainWindow();
    // Device (320, 0) is the corner that shows game (0, 0), the inverse of the turn: game x is
    // device y, and game y is 320 minus device x.
    const WindowPointerEvent move = window->pointerMoveEvent(2, 320, 0, 4);
    EXPECT_EQ(move.window, nullptr);
    EXPECT_EQ(move.pointer, 2);
    EXPECT_EQ(move.kind, 5);
    EXPECT_EQ(move.action, 3);
    EXPECT_EQ(move.button, 0);
    EXPECT_NEAR(move.value1, 0, 1e-9);
    EXPECT_NEAR(move.value2, 0, 1e-9);
    EXPECT_EQ(move.modifiers, 4);

    // A drawing transform (a control drawn shifted) is undone as well: device (300, 100) is game
    // (100, 20), which the shift by (40, 10) puts at (60, 10).
    TTransform2D shift;
    shift.translate(40, 10);
    pushTransform(shift);
    const WindowPointerEvent shifted = window->pointerMoveEvent(0, 300, 100, 0);
    popTransform();
    EXPECT_NEAR(shifted.value1, 60, 1e-9);
    EXPECT_NEAR(shifted.value2, 10, 1e-9);

    // For buttons value1 is 1 when pressed and 0 when released, for the wheel it is the amount
    // turned, and value2 stays 0 in both. Unlike a move, neither carries a position.
    const WindowPointerEvent press = window->pointerButtonEvent(0, 1, true, 0);
    const WindowPointerEvent release = window->pointerButtonEvent(0, 1, false, 0);
    const WindowPointerEvent wheel = window->pointerWheelEvent(0, 1.5, 0);
    EXPECT_EQ(press.window, nullptr);
    EXPECT_EQ(press.kind, 1);
    EXPECT_EQ(press.action, 1);
    EXPECT_EQ(press.button, 1);
    EXPECT_EQ(press.value1, 1.0);
    EXPECT_EQ(press.value2, 0.0);
    EXPECT_EQ(release.action, 2);
    EXPECT_EQ(release.value1, 0.0);
    EXPECT_EQ(wheel.kind, 4);
    EXPECT_EQ(wheel.action, 3);
    EXPECT_EQ(wheel.value1, 1.5);
    EXPECT_EQ(wheel.value2, 0.0);

    // Another window names itself.
    TWindow other;
    EXPECT_EQ(other.pointerButtonEvent(0, 1, true, 0).window, &other);
    EXPECT_EQ(other.pointerWheelEvent(0, 1, 0).window, &other);
}

TEST_F(WindowTest, HiddenCursorReportsMovementAndIsRecentredNearAnEdge) {
    ASSERT_TRUE(createMainWindow());
    TWindow* window = mainWindow();
    window->cursorVisible = false;
    // With the cursor hidden, a move event reports the distance from the last pointer position, so
    // the test needs a known starting point.
    window->setPointerPosition(100, 100);
    // Device (200, 150) is game (150, 120): moved by (50, 20).
    const WindowPointerEvent first = window->pointerMoveEvent(0, 200, 150, 0);
    window->pointerMoved(first);
    EXPECT_NEAR(first.value1, 50, 1e-9);
    EXPECT_NEAR(first.value2, 20, 1e-9);
    EXPECT_NEAR(window->lastPointerX, 150, 1e-4);
    // Device (200, 5) is game (5, 120): within 8 pixels of the left edge.
    const WindowPointerEvent second = window->pointerMoveEvent(0, 200, 5, 0);
    window->pointerMoved(second);
    // The event still carries the full movement, 5 - 150 = -145; only afterwards is the stored
    // position put at (160, 240), half of the 320 and 480 in width and height.
    EXPECT_NEAR(second.value1, -145, 1e-4);
    EXPECT_EQ(window->lastPointerX, 160);
    EXPECT_EQ(window->lastPointerY, 240);
}

// --- the software window ---------------------------------------------------------------------------

// A base window set up like the main one, without GL.
struct SoftwareWindow {
    SoftwareWindow() {
        setMainWindow(&window);
        initMainWindow(&window);
    }
    // The window is a member, not a heap object. Unregistering it here, before the fixture's
    // TearDown runs, keeps TearDown from deleting it.
    ~SoftwareWindow() {
        if (mainWindow() == &window) setMainWindow(nullptr);
    }
    TWindow window;
};

// Valid only for panels with four bytes per pixel; the pitch is the length of a row in bytes. In
// the checks below byte 0 is red and byte 1 is green.
uint8_t* devicePixel(TDrawingPanelPort& screen, int x, int y) {
    return screen.getPixels() + y * screen.getPitch() + x * 4;
}

TEST_F(WindowTest, SoftwareWindowPresentsItsDrawingTurned) {
    SoftwareWindow software;
    TWindow& window = software.window;
    auto* screen = dynamic_cast<TDrawingPanelPort*>(window.screenPanel);
    auto* rotation = dynamic_cast<TDrawingPanelPort*>(window.rotationPanel);
    ASSERT_TRUE(screen && rotation);
    EXPECT_EQ(screen->width, 320);
    EXPECT_EQ(screen->height, 480);
    EXPECT_EQ(rotation->width, 480);
    EXPECT_EQ(rotation->height, 320);
    EXPECT_EQ(currentDrawingPanel(), rotation);

    // Nothing drawn yet: a present of the whole picture copies nothing.
    window.presentRect(0, 0, 480, 320);
    EXPECT_TRUE(screen->isClear);

    pushColorEffect(ColorF{1, 0, 0, 1}, 1);
    rotation->drawRectangle(0, 0, 1, 1, false);
    popColorTransform();
    pushColorEffect(ColorF{0, 1, 0, 1}, 1);
    // Covers game x 100 to 119 and y 30 to 39, whose corner pixels are checked after the present.
    rotation->drawRectangle(100, 30, 20, 10, false);
    popColorTransform();
    // Copies what the rotation panel has noted as modified to the screen panel, turned, and then
    // empties that note so the same area is not presented again.
    window.presentDirtyRegion();
    EXPECT_TRUE(rotation->modifications->isEmpty());
    EXPECT_EQ(devicePixel(*screen, 319, 0)[0], 255);  // game (0, 0)
    EXPECT_EQ(devicePixel(*screen, 319, 1)[0], 0);
    // Game pixel (gx, gy) lands on device pixel (319 - gy, gx), so (119, 39) is found at (280,
    // 119). It is 319 rather than 320 because pixels are counted from 0.
    for (const auto& [gx, gy] : {std::pair{100, 30}, {119, 30}, {100, 39}, {119, 39}}) {
        EXPECT_EQ(devicePixel(*screen, 319 - gy, gx)[1], 255) << gx << "," << gy;
    }
    // Game (100, 40) and (120, 30) lie just below and just right of the rectangle, so they catch a
    // copy that is one pixel too large or shifted.
    EXPECT_EQ(devicePixel(*screen, 319 - 40, 100)[1], 0);
    EXPECT_EQ(devicePixel(*screen, 319 - 30, 120)[1], 0);
    EXPECT_FALSE(screen->modifications->isEmpty());

    // A source rectangle reaching past the picture is cut, never copied from outside.
    window.presentRect(470, 310, 100, 100);
    window.presentRect(-50, -50, 60, 60);
}

TEST_F(WindowTest, LeavingASoftwareWindowPresentsItAndTheWindowListForgetsDestroyedWindows) {
    auto* window = new TWindow;
    window->width = 320;
    window->height = 480;
    // The size is set first, since the transform is worked out from it, and init() follows once
    // both are ready.
    window->updateScreenTransform();
    window->init();
    auto* rotation = dynamic_cast<TDrawingPanelPort*>(window->rotationPanel);
    ASSERT_NE(rotation, nullptr);
    // Making this window's screen panel current is what lets the switch below count as leaving the
    // window, and the rectangle gives it something to present.
    setCurrentDrawingPanel(window->screenPanel);
    rotation->drawRectangle(0, 0, 4, 4, false);
    // The main window (none here) becomes current; the software window's screen panel was.
    setCurrentDrawingWindow(nullptr);
    EXPECT_EQ(currentDrawingPanel(), nullptr);
    EXPECT_TRUE(rotation->modifications->isEmpty());
    setCurrentDrawingWindow(window);
    EXPECT_EQ(currentDrawingPanel(), window->screenPanel);
    // The count is compared with its earlier value, so other windows in the list do not matter.
    const int before = windowList()->count();
    delete window;
    EXPECT_EQ(windowList()->count(), before - 1);
    // The current panel belonged to the deleted window, so it must be reset to null rather than
    // left pointing at freed memory.
    EXPECT_EQ(currentDrawingPanel(), nullptr);
}

}  // namespace

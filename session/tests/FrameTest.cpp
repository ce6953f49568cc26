#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/hooks.h"
#include "client/Host.h"
#include "client/hooks.h"
#include "graphics/DrawOperations.h"
#include "graphics/TFont.h"
#include "graphics/TPanelInterface.h"
#include "graphics/TWindow.h"
#include "graphics/hooks.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControl.h"
#include "gui/controls/GuiKelnoCtrl.h"
#include "net/TStreamSocket.h"
#include "script/TScriptUniverse.h"
#include "session/Frame.h"
#include "session/Game.h"
#include "session/Session.h"
#include "session/tests/ClientTestSupport.h"
#include "testing/ScopedSeam.h"
#include "testing/graphics/GlesFixture.h"

// Everything below is local to this file (the tests build in unity batches).
namespace frame_test {

namespace {

using client_test::calls;
using client_test::callsStartingWith;
using client_test::ClientFixture;

// The platform's frame function, as the shell runs it: scripts and timers every frame, the rest
// only when the main canvas has something to redraw (its dirty region: the flag, which then
// covers the whole canvas).
void shellFrame() {
    engineUpdate();
    runCanvasTimers();
    GuiCanvas* canvas = mainCanvas();
    if (!canvas || client_test::dirtyRegionEmpty) return;
    canvas->addUpdateRect({0, 0, double(canvas->bounds.width), double(canvas->bounds.height)});
    RenderGUI();
    endFrame(50);
}

class Frames : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        machineServices().initScripting();
        ASSERT_NE(currentUniverse, nullptr);
    }
    // The universe's tick shows up as the host's script-tick hook.
    struct TickingHost : client_test::RecordingHost {
        void beforeScriptTick() override { client_test::record("tick"); }
    } tickingHost_;
    ScopedSeam<HostProgram> tickingHostSeam_{tickingHost_};
    int ticks() { return static_cast<int>(callsStartingWith({"tick"}).size()); }
};

TEST_F(Frames, AnAwakeWorldViewLeavesTheScriptsToThePlayerTimerOutsideHostedMode) {
    struct Case {
        const char* name;
        bool view2D, view3D, hosted;
        int ticks;
    };
    const Case cases[] = {
        {"nothing awake", false, false, false, 1},
        {"2D view awake", true, false, false, 0},
        {"3D view awake", false, true, false, 0},
        {"hosted mode runs them anyway", true, false, true, 1},
    };
    std::unique_ptr<GuiKelnoCtrl> view;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls().clear();
        view.reset();
        if (c.view2D) view = std::make_unique<GuiKelnoCtrl>();
        if (c.view3D) view = std::make_unique<GuiKelno3DCtrl>();
        if (view) view->awake = true;
        hostState().hostedMode = c.hosted;
        engineUpdate();
        EXPECT_EQ(ticks(), c.ticks);
    }
    // The frame after the view went to sleep runs them again.
    calls().clear();
    hostState().hostedMode = false;
    view->awake = false;
    engineUpdate();
    EXPECT_EQ(ticks(), 1);
}

TEST_F(Frames, FreeingEveryResourceEmptiesImagesFontsThenSounds) {
    graphicsResources().freeAllResources();
    EXPECT_EQ(calls(), (std::vector<std::string>{"clearSoundCache"}));
    EXPECT_NE(Seam<GraphicsResources>::installed(), nullptr);
}

// The whole start on temporary folders, then 200 frames of the shell on the headless main window:
// every fourth frame has nothing to redraw; the others draw the world view's statistics line
// into the GL screen panel.
TEST_F(Frames, TwoHundredFramesOnTheHeadlessMainWindow) {
    ASSERT_TRUE(testing_support::GlesContext::shared().ok())
        << testing_support::GlesContext::shared().failure();
    const SystemFontLookup savedLookup = systemFontLookup;
    systemFontLookup = [](const TString&, const TString&) {
        return TString("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
    };
    ASSERT_TRUE(clientStart("/opt/kelno/kelno"));
    ASSERT_TRUE(createMainWindow());
    EXPECT_EQ(getScreenWidth(), 480);
    EXPECT_EQ(getScreenHeight(), 320);
    // The session made its local player; a recording one takes its place, so that its frames and
    // views show.
    ASSERT_EQ(localPlayers().count(), 1);
    delete static_cast<TKelnoVar*>(localPlayers().get(0));
    localPlayers().clear();
    addLocalPlayer();

    // The main canvas, on the canvas list the frame walks, with the world view in it: the canvas's
    // step runs the game's frame, its drawing the world view's.
    ASSERT_EQ(mainCanvas(), nullptr) << "a canvas left over from another test";
    GuiCanvas canvas(nullptr);
    auto* view = new GuiKelnoCtrl;
    canvas.addObject(view);
    ASSERT_TRUE(view->awake);
    createGame();
    showBandwidth = true;
    calls().clear();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    for (int frame = 0; frame < 200; ++frame) {
        client_test::dirtyRegionEmpty = frame % 4 == 3;
        exchangeBytesReceived(getBytesReceived() + 60);
        exchangeBytesSent(getBytesSent() + 15);
        clock.advance(0.05);
        shellFrame();
    }
    EXPECT_EQ(endFrameCounter, 150);
    EXPECT_EQ(callsStartingWith({"frameTimer player1"}).size(), 200u);
    EXPECT_EQ(callsStartingWith({"drawView player1"}).size(), 150u);
    // The world view is awake: the player's timer runs the scripts, not the frame.
    EXPECT_EQ(ticks(), 0);
    EXPECT_EQ(currentFrameTime, clock.absoluteTime());
    // 20 frames a second, 60 bytes in and 15 out each.
    EXPECT_EQ(framesPerSecond, 15);
    EXPECT_EQ(bytesReceivedPerSecond, 1200);
    EXPECT_EQ(bytesSentPerSecond, 300);

    // The line reached the screen: lit pixels where the game's (330, 260) lies on the device.
    glFinish();
    const std::vector<uint16_t> device = testing_support::readFramebuffer565();
    int lit = 0;
    for (int gy = 260; gy < 290; ++gy) {
        for (int gx = 330; gx < 470; ++gx) {
            if (device[static_cast<size_t>(gx * 320 + (319 - gy))] != 0) ++lit;
        }
    }
    EXPECT_GT(lit, 50);

    delete mainWindow();
    systemFontLookup = savedLookup;
    clearFonts();
}

}  // namespace

}  // namespace frame_test

// What the online demo's tests share: the built demo set, the program's frame without drawing,
// and the start of the client on the online demo's start data.
#pragma once

#include <gtest/gtest.h>

#include <GLES/gl.h>

#include <chrono>
#include <string>
#include <thread>

#include "base/hooks.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "client/settings/LoginInfo.h"
#include "graphics/ImageCache.h"
#include "graphics/TWindow.h"
#include "gui/GuiCanvas.h"
#include "gui/shell/GuiWindowCtrl.h"
#include "net/TClient.h"
#include "net/tests/DemoPeers.h"
#include "richtext/GuiPMCtrl.h"
#include "script/TScriptUniverse.h"
#include "session/Connection.h"
#include "session/FirstGui.h"
#include "session/Frame.h"
#include "session/Game.h"
#include "session/ServerChange.h"
#include "session/Session.h"
#include "startup/Startup.h"
#include "testing/TempDir.h"
#include "testing/headless/HeadlessGles.h"

namespace online_demo {

inline const std::string dataFolder = std::string(KELNO_BUILD_DATA_DIR) + "/";
inline const char* const demoLevel = "offlinetutorial_b-2.kelno";
// What kdemo gives the level as its time (tools/kdemo/DemoSources.h).
inline constexpr int32_t demoLevelTime = 1765000000;

// One frame of the program without drawing: the script universes (engineUpdate runs them while
// no world-view control is awake), then the game's timer, which dispatches what the network
// thread received and then runs the local player's timer, whose script step runs the universes.
inline void runFrame() {
    engineUpdate();
    Game_Timer(currentGame);
}

// One frame as the program's frame function runs it, drawn (a GLES context current): scripts,
// the canvases' steps with the game's timer, the render, the frame's upkeep.
inline void runDrawnFrame() {
    engineUpdate();
    runCanvasTimers();
    RenderGUI();
    endFrame(50);
    glFinish();
}

// Frames (runFrame, or another frame function) until done() holds, `pauseMs` apart; false after
// 20 s.
template <typename Done, typename Frame = void (*)()>
bool runFramesUntil(Done done, Frame frame = runFrame, int pauseMs = 1) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        frame();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    return false;
}

// Drawn frames until done() holds, 2 ms apart; false after 20 s.
template <typename Done>
bool runDrawnFramesUntil(Done done) {
    return runFramesUntil(done, runDrawnFrame, 2);
}

// The whole engine installed and the client started on the online demo's start data, with the
// user's files in user.
inline ::testing::AssertionResult startOnlineDemoClient(const testing_support::TempDir& user) {
    installEngine();
    setupDataDirectories(TString(dataFolder.c_str()), TString(user.path().c_str()));
    if (!clientStart(TString((dataFolder + "kdemo-online").c_str())))
        return ::testing::AssertionFailure()
               << "the client did not start on " << dataFolder << "kdemo-online";
    return ::testing::AssertionSuccess();
}

// The script variable of that name in the running universe as a Control, or null.
template <class Control = TKelnoVar>
Control* named(const char* name) {
    TScriptUniverse* universe = currentUniverse;
    return universe ? dynamic_cast<Control*>(universe->findVar(TString(name))) : nullptr;
}

inline std::string textOf(const GuiMLTextCtrl* control) {
    return control ? std::string(control->getBuffer(), size_t(control->getBufferLength())) : "<none>";
}

// The demo's private-message window shown with a message in its view.
inline bool messageWindowShows() {
    const GuiWindowCtrl* window = named<GuiWindowCtrl>("PMWindow");
    return window && window->visible && textOf(named<GuiPMCtrl>("PMWindow_View")) != "";
}

// The client started online and drawn as the program starts it: the headless GLES context
// current, the demo peers listening on loopback, the client on the online start data logging in to
// them, its main window and first GUI made. When it goes, also after a failed assertion, the
// client goes before the peers it talks to, then the main window, and the login settings are as
// the start found them, so that the next test of the program starts the same way.
class DrawnOnlineDemo {
public:
    testing_support::TempDir user;
    demo_peers::DemoPeers peers;

    DrawnOnlineDemo() = default;
    DrawnOnlineDemo(const DrawnOnlineDemo&) = delete;
    DrawnOnlineDemo& operator=(const DrawnOnlineDemo&) = delete;

    ::testing::AssertionResult start() {
        const headless_gles::Context& context = headless_gles::makeCurrent();
        if (!context.ok) return ::testing::AssertionFailure() << context.failure;
        glDisable(GL_DITHER);
        std::string error;
        if (!demo_peers::startDemoPeers(peers, error)) return ::testing::AssertionFailure() << error;
        // The start reads the login servers the platform stored.
        setLoginServers(TString("127.0.0.1"), TString(), TString(), peers.login->port());
        if (::testing::AssertionResult started = startOnlineDemoClient(user); !started) return started;
        if (!createMainWindow()) return ::testing::AssertionFailure() << "no main window";
        initFirstGui(true);
        return ::testing::AssertionSuccess();
    }

    ~DrawnOnlineDemo() {
        // As a drop leaves the online game: the client, then what the server's world made (its
        // weapons and their windows).
        if (TClient* client = currentClient()) {
            delete client;
            server_change::clearGameWorld(true);
        }
        // The canvases, each with the window it draws in: one left over would take the next
        // test's main window with it when the frame drops it.
        TList& canvases = canvasList();
        while (canvases.count() > 0) delete static_cast<GuiCanvas*>(canvases.get(canvases.count() - 1));
        delete mainWindow();
        // Textures of the window's context.
        clearImageCache();
        // The scripts' world with its first GUI: the next start makes a new one.
        delete currentUniverse;
        for (TString& host : loginHosts) host = "";
        loginPort = 14900;
        resetPacedRelogin();
        resetLoginInfo();
    }
};

}  // namespace online_demo

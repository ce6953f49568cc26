// What the online demo's tests share: the built demo set, the program's frame without drawing,
// and the start of the client on the online demo's start data.
#pragma once

#include <gtest/gtest.h>

#include <GLES/gl.h>

#include <chrono>
#include <string>
#include <thread>

#include "base/hooks.h"
#include "session/Connection.h"
#include "session/Frame.h"
#include "session/Game.h"
#include "session/Session.h"
#include "startup/Startup.h"
#include "testing/TempDir.h"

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

}  // namespace online_demo

// The shell as a program of its own over a fake engine, for the tests that watch how the process
// ends. Every start and end call of the engine prints one line "engine: NAME"; the game view is
// the real one. The argument says how the run ends, at the third frame:
//   host_quit  the engine's quit hook        close   the window's close button
//   alert      the no-internet alert         signal  SIGTERM to the process
#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "base/hooks.h"
#include "client/hooks.h"
#include "platform/ShellEngine.h"
#include "platform/ShellRun.h"

namespace {

const char* ending = "";
int frames = 0;
void (*realDrawView)() = nullptr;

void say(const char* call) {
    std::printf("engine: %s\n", call);
    std::fflush(stdout);
}

void endTheRun() {
    if (std::strcmp(ending, "host_quit") == 0) {
        host_quit();
    } else if (std::strcmp(ending, "close") == 0) {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_WINDOWEVENT;
        event.window.event = SDL_WINDOWEVENT_CLOSE;
        SDL_PushEvent(&event);
    } else if (std::strcmp(ending, "alert") == 0) {
        showNoInternetAlert();
    } else if (std::strcmp(ending, "signal") == 0) {
        std::raise(SIGTERM);
    }
}

void fakeEngine() {
    ShellEngine& e = shellEngine();
    e.setupDataDirectories = [](const TString&, const TString&) { say("setupDataDirectories"); };
    e.setLoginServers = [](const TString&, const TString&, const TString&, int) { say("setLoginServers"); };
    e.deleteConsoleLog = [] { say("deleteConsoleLog"); };
    e.clientStart = [](const TString&) {
        say("clientStart");
        return true;
    };
    e.createMainWindow = [] {
        say("createMainWindow");
        return true;
    };
    e.hasMainWindow = [] { return false; };
    e.handleUrlScheme = [](const TString&) { say("handleUrlScheme"); };
    e.initFirstGui = [](bool) { say("initFirstGui"); };
    e.startOfflineGame = [] {
        say("startOfflineGame");
        return true;
    };
    e.shutdownGame = [] { say("shutdownGame"); };
    e.pointerMove = [](int, float, float, int) {};
    e.pointerButton = [](int, int, bool, int) {};
    e.pointerWheel = [](int, double, int) {};
    e.deliverKey = [](int, int, const TString&, int) {};
    e.notifyFileUpdated = [](const TString&, bool) {};
    e.offerFileForUpload = [](const TString&) {};
    e.raiseUniverseText = [](const char*, const TString&) {};
    e.raiseAccelerator = [](double, double, double) {};
    e.engineUpdate = [] {};
    e.runCanvasTimers = [] {};
    e.mainCanvasDirty = [] { return false; };
    e.renderGUI = [] {};
    e.presentMainWindowDirtyRegion = [] {};
    e.endFrame = [](int) {};
    e.drawImage = [](const TString&, int, int, int, int) {};

    realDrawView = shellViewSteps().drawView;
    shellViewSteps().drawView = [] {
        realDrawView();
        if (++frames == 3) endTheRun();
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) ending = argv[1];
    fakeEngine();
    // The ending stands where the program's name would: the arguments after it reach the shell.
    return runShell(
        argc > 1 ? argc - 1 : argc, argc > 1 ? argv + 1 : argv,
        [] {
            say("installEngine");
            installShellHooks();
        },
        KELNO_BUILD_DATA_DIR);
}

// The shell as a program of its own over a fake engine, for the tests that watch how the process
// ends. Every start and end call of the engine prints one line "engine: NAME"; the game view is
// the real one. The argument says how the run ends, at the third frame:
//   host_quit  the engine's quit hook        close   the window's close button
//   alert      the no-internet alert         signal  SIGTERM to the process
// Any other word leaves the end to the test: SIGUSR1 then closes the window at the next frame.
//
// Variables the tests set:
//   SHELL_CHILD_NO_SCRIPTS=1   the offline start finds no offline scripts
//   SHELL_CHILD_CHOOSER=1      the online/offline chooser is up at the start
//   SHELL_CHILD_BOX_ANSWER=N   a message box is answered with the button N at once
// Without SHELL_CHILD_BOX_ANSWER a message box stays up: the box's process prints
// "box: up PID CHILD" and waits, with a child of its own standing for SDL's drawing child.
// Every box prints "box: TITLE | MESSAGE" first.
#include <SDL.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/hooks.h"
#include "client/hooks.h"
#include "platform/Install.h"
#include "platform/MessageBoxProcess.h"
#include "platform/ShellEngine.h"
#include "platform/ShellRun.h"
#include "platform/ShellState.h"

namespace {

const char* ending = "";
int frames = 0;
// Set by SIGUSR1's handler, which runs on whichever thread the kernel picks, and taken by the
// game thread's frame: an atomic that needs no lock, so the handler may touch it at any moment.
std::atomic<bool> closeAsked{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

void askToClose(int) {
    // The interrupted code finds errno as it left it.
    const int savedErrno = errno;
    closeAsked.store(true);
    errno = savedErrno;
}

bool variableSet(const char* name) {
    const char* value = std::getenv(name);
    return value && std::strcmp(value, "1") == 0;
}

void pushWindowClose() {
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&event);
}

// The box as its own process shows it, in the box's process.
int childBox(const SDL_MessageBoxData* data, int* buttonId) {
    std::printf("box: %s | %s\n", data->title, data->message);
    std::fflush(stdout);
    if (const char* answer = std::getenv("SHELL_CHILD_BOX_ANSWER")) {
        *buttonId = std::atoi(answer);
        return 0;
    }
    const pid_t drawing = fork();
    if (drawing == 0) {
        while (true) pause();
    }
    std::printf("box: up %d %d\n", static_cast<int>(getpid()), static_cast<int>(drawing));
    std::fflush(stdout);
    while (true) pause();
}

void say(const char* call) {
    std::printf("engine: %s\n", call);
    std::fflush(stdout);
}

void endTheRun() {
    if (std::strcmp(ending, "host_quit") == 0) {
        hostProgram().quit();
    } else if (std::strcmp(ending, "close") == 0) {
        pushWindowClose();
    } else if (std::strcmp(ending, "alert") == 0) {
        platformShell().showNoInternetAlert();
    } else if (std::strcmp(ending, "signal") == 0) {
        std::raise(SIGTERM);
    }
}

// Says the start and end calls; every other call does nothing, as no engine is installed here.
class ChildEngine final : public ShellEngine {
public:
    void setupDataDirectories(const TString&, const TString&) override { say("setupDataDirectories"); }
    void setLoginServers(const TString&, const TString&, const TString&, int) override {
        say("setLoginServers");
    }
    void deleteConsoleLog() override { say("deleteConsoleLog"); }
    bool clientStart(const TString&) override {
        say("clientStart");
        return true;
    }
    bool createMainWindow() override {
        say("createMainWindow");
        return true;
    }
    bool hasMainWindow() override { return false; }
    void handleUrlScheme(const TString&) override { say("handleUrlScheme"); }
    void initFirstGui(bool) override { say("initFirstGui"); }
    bool startOfflineGame() override {
        say("startOfflineGame");
        return !variableSet("SHELL_CHILD_NO_SCRIPTS");
    }
    TString noOfflineScriptsMessage() override {
        return TString("No offline scripts were found in /nowhere/.");
    }
    void shutdownGame() override { say("shutdownGame"); }
    void pointerMove(int, float, float, int) override {}
    void pointerButton(int, int, bool, int) override {}
    void pointerWheel(int, double, int) override {}
    void deliverKey(int, int, const TString&, int) override {}
    void notifyFileUpdated(const TString&, bool) override {}
    void offerFileForUpload(const TString&) override {}
    void raiseUniverseText(const char*, const TString&) override {}
    void raiseAccelerator(double, double, double) override {}
    void engineUpdate() override {}
    void runCanvasTimers() override {}
    bool mainCanvasDirty() override { return false; }
    void renderGUI() override {}
    void presentMainWindowDirtyRegion() override {}
    void endFrame(int) override {}
    void drawImage(const TString&, int, int, int, int) override {}
};

void fakeEngine() {
    static ChildEngine engine;
    Seam<ShellEngine>::install(&engine);

    // The real view, ending the run at the third frame.
    class EndingView final : public ShellViewSteps {
    public:
        void drawView() override {
            ShellViewSteps::drawView();
            if (++frames == 3) endTheRun();
            if (closeAsked.exchange(false)) pushWindowClose();
        }
    };
    static EndingView view;
    Seam<ShellViewSteps>::install(&view);
}

}  // namespace

int main(int argc, char** argv) {
    if (isMessageBoxProcess(argc, argv)) {
        setShellMessageBox(childBox);
        return runShell(argc, argv, nullptr, KELNO_BUILD_DATA_DIR);
    }
    if (argc > 1) ending = argv[1];
    std::signal(SIGUSR1, askToClose);
    if (variableSet("SHELL_CHILD_CHOOSER")) shell::setUIMode(ShellUIMode::OnlineChooser);
    fakeEngine();
    // The ending stands where the program's name would: the arguments after it reach the shell.
    return runShell(
        argc > 1 ? argc - 1 : argc, argc > 1 ? argv + 1 : argv,
        [] {
            say("installEngine");
            installPlatform();
        },
        KELNO_BUILD_DATA_DIR);
}

#include "platform/Shell.h"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/hooks.h"
#include "client/Host.h"
#include "client/hooks.h"
#include "platform/Bridge.h"
#include "platform/GameView.h"
#include "platform/MessageBoxProcess.h"
#include "platform/Reachability.h"
#include "platform/ShellEngine.h"
#include "platform/ShellRun.h"
#include "platform/ShellState.h"

namespace {

// The game thread waits here while the chooser is up; the chooser's answer and a quit request
// wake it.
std::mutex chooserLock;
std::condition_variable chooserAnswered;

std::atomic<bool> gameShutDown{false};

void wakeChooserWaiters() {
    // The state was stored before the lock is taken, so a waiter either sees it when it tests
    // its condition or is already waiting and gets the notification.
    std::lock_guard<std::mutex> hold(chooserLock);
    chooserAnswered.notify_all();
}

void waitForChooser() {
    std::unique_lock<std::mutex> hold(chooserLock);
    chooserAnswered.wait(
        hold, [] { return shell::uiMode() != ShellUIMode::OnlineChooser || shell::quitRequested(); });
}

// A text from outside (an argument) as a log line may show it: control bytes as '?', cut at 80.
TString quotedForLog(const char* text) {
    TString quoted = "\"";
    int count = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (++count > 80) {
            quoted += "...";
            break;
        }
        quoted += (*p < 0x20 || *p == 0x7f) ? '?' : static_cast<char>(*p);
    }
    quoted += "\"";
    return quoted;
}

// UTF-8 to ISO Latin-1; false when a character lies above U+00FF or the bytes are not UTF-8.
bool latin1FromUtf8(const char* text, std::string& latin1) {
    latin1.clear();
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p < 0x80) {
            latin1 += static_cast<char>(*p);
        } else if ((*p == 0xc2 || *p == 0xc3) && (p[1] & 0xc0) == 0x80) {
            latin1 += static_cast<char>(((*p & 0x03) << 6) | (p[1] & 0x3f));
            ++p;
        } else {
            return false;
        }
    }
    return true;
}

bool isUrlScheme(const char* text) {
    return std::strncmp(text, "kelno://", 8) == 0 || std::strncmp(text, "kelno3://", 9) == 0;
}

// The engine's URL handler keeps the text in a 256-byte buffer on the handheld.
constexpr std::size_t maxUrlCharacters = 255;

GameView& gameView() {
    static GameView view;
    return view;
}

double shellClockSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Frames are at most 0.2 s apart; a later deadline is a clock fault, and a long sleep would only
// delay the end.
constexpr double longestFrameSleep = 0.5;

void sleepUntilShellClock(double deadline) {
    if (!std::isfinite(deadline)) return;
    const double now = shellClockSeconds();
    if (deadline <= now) return;
    deadline = std::min(deadline, now + longestFrameSleep);
    timespec until{};
    until.tv_sec = static_cast<time_t>(deadline);
    until.tv_nsec = static_cast<long>((deadline - static_cast<double>(until.tv_sec)) * 1e9);
    if (until.tv_nsec >= 1000000000L) until.tv_nsec = 999999999L;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

// Mesa's GL driver, loaded with the first context, is unloaded again when SDL lets go of EGL at
// the end; what the driver still holds in its own globals then looks lost to leak checkers. The
// driver stays mapped until the process ends.
void keepGlDriverLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name;
            if (name && std::strstr(name, "_dri.so")) dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

int noDisplay(const TString& what) {
    logError(TString("No display: ") + what + "; set KELNO_HEADLESS=1 to run without one", "platform");
    return 1;
}

int noDisplay(const char* what, const char* why) {
    return noDisplay(TString(what) + " (" + why + ")");
}

// SDL falls back to drivers that show nothing when no display can be opened; a player would get
// an invisible program running until it is killed.
bool showsNothing(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

}  // namespace

// --- the start -------------------------------------------------------------------------------

void applyStartSetting(PlatformSettings::Start start) {
    switch (start) {
        case PlatformSettings::Start::Online:
            break;
        case PlatformSettings::Start::Offline:
            shell::chooseOffline();
            break;
        case PlatformSettings::Start::LaunchCheck:
            checkNetworkReachability();
            break;
    }
}

bool commandLineUrl(int argc, char** argv, TString& url) {
    bool taken = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (!argument) continue;
        if (taken || !isUrlScheme(argument)) {
            logError(
                TString("Ignored the argument ") + quotedForLog(argument) +
                    (taken ? ": only the first URL is taken" : ": only a kelno:// or kelno3:// URL is taken"),
                "platform");
            continue;
        }
        std::string latin1;
        if (!latin1FromUtf8(argument, latin1)) {
            logError(
                TString("Refused the URL ") + quotedForLog(argument) + ": not representable in ISO Latin-1",
                "platform");
            continue;
        }
        if (latin1.size() > maxUrlCharacters) {
            logError(TString("Refused the URL ") + quotedForLog(argument) + ": longer than 255 characters",
                     "platform");
            continue;
        }
        url = TString(latin1.data(), static_cast<int>(latin1.size()));
        taken = true;
    }
    return taken;
}

bool engineInit(const PlatformSettings& settings, const TString& path) {
    ShellEngine& engine = shellEngine();
    engine.setupDataDirectories(TString(settings.dataFolder.c_str()), TString(settings.userFolder.c_str()));
    TString hosts[3];
    const std::size_t count = std::min<std::size_t>(settings.loginHosts.size(), 3);
    for (std::size_t i = 0; i < count; ++i) hosts[i] = TString(settings.loginHosts[i].c_str());
    engine.setLoginServers(hosts[0], hosts[1], hosts[2], settings.loginPort);
    engine.installEngine();
    engine.deleteConsoleLog();
    if (!engine.clientStart(path)) {
        logError("The client did not start; the frames run without it", "platform");
        return false;
    }
    if (!engine.createMainWindow()) {
        logError("The main window was not made; the frames draw nothing", "platform");
        return false;
    }
    return true;
}

// --- the game thread -------------------------------------------------------------------------

bool ShellViewSteps::create(SDL_Window* window) {
    return gameView().create(window);
}

void ShellViewSteps::drawSplash() {
    gameView().drawSplash();
}

void ShellViewSteps::drawView() {
    gameView().drawView();
}

double ShellViewSteps::nextFrameTime() {
    return gameView().nextFrameTime();
}

void ShellViewSteps::destroy() {
    gameView().destroy();
}

void ShellViewSteps::sleepUntil(double deadline) {
    sleepUntilShellClock(deadline);
}

void runGameThread(const GameThreadStart& start) {
    SDL_Window* window = start.window;
    if (window && SDL_GL_MakeCurrent(window, start.context) != 0) {
        logError(TString("The game thread cannot use the window's GL context: ") + SDL_GetError(),
                 "platform");
    }
    engineInit(start.settings, start.programPath);
    // Engine start and the user's choice overlap; the splash follows the choice.
    waitForChooser();

    ShellViewSteps& view = shellViewSteps();
    const bool viewMade = !shell::quitRequested();
    if (viewMade) {
        view.create(window);
        view.drawSplash();
        // Applied here rather than on the UI thread: the handler writes the engine's globals.
        if (!start.url.isEmpty()) shellEngine().handleUrlScheme(start.url);
        if (shell::offlineChosen()) {
            if (!shellEngine().startOfflineGame())
                showNoOfflineScriptsAlertOnUiThread(shellEngine().noOfflineScriptsMessage());
        } else {
            shellEngine().initFirstGui(true);
        }
        while (!shell::quitRequested()) {
            // A picture dropped on the window becomes its record before the frame's drain takes
            // the input (one atomic read when nothing waits).
            handleDroppedImage();
            // Files dropped on the window in the normal mode go to the GUI the same way.
            handleDroppedFiles();
            view.drawView();
            view.sleepUntil(view.nextFrameTime());
        }
    }
    shutdownGameOnce();
    if (viewMade) view.destroy();
    if (window) SDL_GL_MakeCurrent(window, nullptr);
    // SDL keeps the current context in thread-local data it frees by itself only for its own
    // threads.
    SDL_TLSCleanup();
}

void shutdownGameOnce() {
    if (gameShutDown.exchange(true)) return;
    shellEngine().shutdownGame();
    logProgress("The game ended", "platform");
}

void requestShellQuit() {
    shell::requestQuit();
    wakeChooserWaiters();
}

void answerChooser(bool offline) {
    if (offline) {
        shell::chooseOffline();
    } else {
        shell::setUIMode(ShellUIMode::Running);
    }
    wakeChooserWaiters();
}

void resetShellRun() {
    gameShutDown.store(false);
    setShellHeadless(false);
    setShellMessageBox(nullptr);
    setAccelerometerReader(nullptr);
}

// --- the hooks -------------------------------------------------------------------------------

namespace {

class ShellHost final : public HostProgram {
public:
    // The desktop's own pointer is shown; the canvas paints no cursor of its own.
    int hidesCursor(const void*, const void*) override { return 1; }
    // File names stay as the engine gives them.
    void mapFileName(const TString&) override {}
    void openURL(const TString& url, bool) override { openExternalURL(url); }
    void openURLInWindow(const TString& url, int, int) override { openExternalURL(url); }
    // The engine's quit ends the program at the next frame boundary, never from inside the frame
    // that asked: the frame finishes and shutdownGame runs once on the game thread.
    void quit() override {
        quitFlag = true;
        requestShellQuit();
    }
};

}  // namespace

void installHostHooks() {
    static ShellHost host;
    Seam<HostProgram>::install(&host);
}

// --- the program -----------------------------------------------------------------------------

int runShell(int argc, char** argv, void (*installEngine)()) {
    TString folder = getFileFolder(executablePath());
    while (folder.length() > 1 && folder.endsWith("/")) folder = folder.subString(0, folder.length() - 1);
    return runShell(argc, argv, installEngine, folder.text());
}

int runShell(int argc, char** argv, void (*installEngine)(), const char* builtInDataFolder) {
    // The program started again to show a message box (MessageBoxProcess.h): that and nothing else.
    if (isMessageBoxProcess(argc, argv)) return runMessageBoxProcess(argc, argv, shellMessageBox());
    if (installEngine) shellEngine().setInstaller(installEngine);
    GameThreadStart start;
    start.settings = readPlatformSettingsFromEnvironment(builtInDataFolder ? builtInDataFolder : "");
    // Without a display SDL would pick a driver that shows nothing; a named driver is the user's
    // choice.
    const bool needsDisplay = !start.settings.headless && !start.settings.videoDriverNamed;
    if (needsDisplay && !start.settings.displayNamed) {
        return noDisplay("neither DISPLAY nor WAYLAND_DISPLAY is set");
    }
    start.programPath = executablePath();
    commandLineUrl(argc, argv, start.url);
    setShellHeadless(start.settings.headless);
    applyStartSetting(start.settings.start);

    // A variable SDL_VIDEODRIVER still wins over the hint.
    if (start.settings.headless) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // Closing the window is the shell's to handle (a waiting picker is cancelled first).
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return noDisplay("no video", SDL_GetError());
    if (needsDisplay && showsNothing(SDL_GetCurrentVideoDriver())) {
        SDL_Quit();
        return noDisplay("the display that DISPLAY or WAYLAND_DISPLAY names cannot be opened");
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Landscape, twice the handheld's picture.
    SDL_Window* window = SDL_CreateWindow("Talvoren", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960,
                                          640, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (!window) {
        const int status = noDisplay("no window", SDL_GetError());
        SDL_Quit();
        return status;
    }
    SDL_SetWindowMinimumSize(window, 480, 320);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        const int status = noDisplay("no OpenGL ES 1.1 context", SDL_GetError());
        SDL_DestroyWindow(window);
        SDL_Quit();
        return status;
    }
    keepGlDriverLoaded();
    // Made here, used on the game thread only.
    SDL_GL_MakeCurrent(window, nullptr);
    setAutoSuspendEnabled(false);

    start.window = window;
    start.context = context;
    const int status = runUiLoop(start);

    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return status;
}

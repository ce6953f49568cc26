// The program's start, its two threads and its end, on a scripted host: a recording fake engine
// (ShellEngine) and recording game-view steps; then the whole shell on an offscreen window, and
// as a process of its own.
#include <SDL.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/hooks.h"
#include "client/Host.h"
#include "client/hooks.h"
#include "platform/Bridge.h"
#include "platform/InputDrain.h"
#include "platform/Reachability.h"
#include "platform/ShellEngine.h"
#include "platform/ShellRun.h"
#include "platform/ShellState.h"
#include "platform/UiThread.h"
#include "testing/LogCapture.h"
#include "testing/ScopedHooks.h"

extern char** environ;

namespace shell_test {
namespace {

// --- the recording host ------------------------------------------------------------------------

std::mutex callsLock;
std::condition_variable callsChanged;
std::vector<std::string> calls;

void record(const std::string& call) {
    std::lock_guard<std::mutex> hold(callsLock);
    calls.push_back(call);
    callsChanged.notify_all();
}

std::vector<std::string> recorded() {
    std::lock_guard<std::mutex> hold(callsLock);
    return calls;
}

// Waits for a call; bounded, so a shell that never gets there fails instead of hanging.
bool waitFor(const std::string& call) {
    std::unique_lock<std::mutex> hold(callsLock);
    return callsChanged.wait_for(hold, std::chrono::seconds(20), [&call] {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    });
}

int countOf(const std::vector<std::string>& list, const std::string& call) {
    return static_cast<int>(std::count(list.begin(), list.end(), call));
}

// Position of a call in the list, -1 when absent.
int indexOf(const std::vector<std::string>& list, const std::string& call) {
    const auto found = std::find(list.begin(), list.end(), call);
    return found == list.end() ? -1 : static_cast<int>(found - list.begin());
}

std::string text(const TString& value) {
    return value.text();
}

std::atomic<bool> clientStarts{true};
std::atomic<bool> windowIsMade{true};
std::atomic<bool> offlineScriptsFound{true};
// The frame at which the fake view asks the engine's quit hook to end the run.
std::atomic<int> quitAtFrame{2};
std::atomic<int> frames{0};
std::mutex threadsLock;
std::thread::id urlThread;
std::thread::id frameThread;

void installFakeEngine() {
    ShellEngine& e = shellEngine();
    e.installEngine = [] {
        record("installEngine");
        installShellHooks();
    };
    e.setupDataDirectories = [](const TString& data, const TString& user) {
        record("setupDataDirectories " + text(data) + " " + text(user));
    };
    e.setLoginServers = [](const TString& a, const TString& b, const TString& c, int port) {
        record("setLoginServers " + text(a) + "," + text(b) + "," + text(c) + "," + std::to_string(port));
    };
    e.deleteConsoleLog = [] { record("deleteConsoleLog"); };
    e.clientStart = [](const TString& path) {
        record("clientStart " + text(path));
        return clientStarts.load();
    };
    e.createMainWindow = [] {
        record("createMainWindow");
        return windowIsMade.load();
    };
    e.handleUrlScheme = [](const TString& url) {
        {
            std::lock_guard<std::mutex> hold(threadsLock);
            urlThread = std::this_thread::get_id();
        }
        record("handleUrlScheme " + text(url));
    };
    e.initFirstGui = [](bool online) { record(online ? "initFirstGui online" : "initFirstGui offline"); };
    e.startOfflineGame = [] {
        record("startOfflineGame");
        return offlineScriptsFound.load();
    };
    e.shutdownGame = [] { record("shutdownGame"); };
    e.pointerMove = [](int pointer, float x, float y, int) {
        record("pointerMove " + std::to_string(pointer) + " " + std::to_string(int(x)) + "," + std::to_string(int(y)));
    };
    e.pointerButton = [](int pointer, int button, bool pressed, int) {
        record("pointerButton " + std::to_string(pointer) + " " + std::to_string(button) + (pressed ? " down" : " up"));
    };
    e.pointerWheel = [](int pointer, double delta, int) {
        record("pointerWheel " + std::to_string(pointer) + " " + std::to_string(int(delta)));
    };
    e.deliverKey = [](int kind, int code, const TString&, int) {
        record("deliverKey " + std::to_string(kind) + " " + std::to_string(code));
    };
}

void installFakeView() {
    ShellViewSteps& v = shellViewSteps();
    v.create = [](SDL_Window*) {
        record("view.create");
        return true;
    };
    v.drawSplash = [] { record("drawSplash"); };
    v.drawView = [] {
        {
            std::lock_guard<std::mutex> hold(threadsLock);
            frameThread = std::this_thread::get_id();
        }
        record("drawView");
        if (++frames == quitAtFrame.load()) host_quit();
    };
    v.nextFrameTime = [] { return static_cast<double>(frames.load()); };
    v.sleepUntil = [](double deadline) {
        record("sleepUntil " + std::to_string(static_cast<int>(deadline)));
    };
    v.destroy = [] { record("view.destroy"); };
}

PlatformSettings testSettings() {
    PlatformSettings settings;
    settings.dataFolder = "/data/";
    settings.userFolder = "/user/";
    settings.loginHosts = {"login.example", "10.0.0.2"};
    settings.loginPort = 15000;
    return settings;
}

GameThreadStart testStart() {
    GameThreadStart start;
    start.settings = testSettings();
    start.programPath = "/opt/kelno/kelno";
    return start;
}

const std::vector<std::string> kEngineStart = {
    "setupDataDirectories /data/ /user/",
    "setLoginServers login.example,10.0.0.2,,15000",
    "installEngine",
    "deleteConsoleLog",
    "clientStart /opt/kelno/kelno",
    "createMainWindow",
};

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        shell::resetShellState();
        resetShellRun();
        {
            std::lock_guard<std::mutex> hold(callsLock);
            calls.clear();
        }
        clientStarts = true;
        windowIsMade = true;
        offlineScriptsFound = true;
        quitAtFrame = 2;
        frames = 0;
        quitFlag = false;
        installFakeEngine();
        installFakeView();
    }
    void TearDown() override {
        shell::resetShellState();
        resetShellRun();
        setReachabilityFlagsReader(nullptr);
        quitFlag = false;
    }

    // The game thread's body on a thread of its own, to its end.
    void runGame(const GameThreadStart& start) {
        std::thread game([&start] { runGameThread(start); });
        game.join();
    }

    ScopedHooks<ShellEngine> engine_{shellEngine()};
    ScopedHooks<ShellViewSteps> view_{shellViewSteps()};
    ScopedHooks<PlatformHooks> platform_{platformHooks()};
    ScopedHooks<ShellHooks> shellHooks_{shellHooks()};
    testing_support::LogCapture log_;
};

// --- the engine's start ------------------------------------------------------------------------

TEST_F(ShellTest, EngineInitRunsTheStartInOrderAndStopsAtTheFirstFailure) {
    struct Case {
        const char* name;
        bool clientStarts;
        bool windowIsMade;
        bool result;
        int steps;  // of kEngineStart
    };
    const Case cases[] = {
        {"everything starts", true, true, true, 6},
        {"the client does not start", false, true, false, 5},
        {"no main window", true, false, false, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        log_.clear();
        clientStarts = c.clientStarts;
        windowIsMade = c.windowIsMade;
        EXPECT_EQ(engineInit(testSettings(), "/opt/kelno/kelno"), c.result);
        EXPECT_EQ(recorded(), std::vector<std::string>(kEngineStart.begin(), kEngineStart.begin() + c.steps));
        EXPECT_EQ(log_.texts("platform").size(), c.result ? 0u : 1u);
    }
}

TEST_F(ShellTest, OneLoginHostIsPaddedToThreeWithEmptyHosts) {
    PlatformSettings settings = testSettings();
    settings.loginHosts = {"127.0.0.1"};
    settings.loginPort = 14900;
    engineInit(settings, "/p");
    EXPECT_EQ(recorded().at(1), "setLoginServers 127.0.0.1,,,14900");
}

// --- the launch --------------------------------------------------------------------------------

unsigned fakeFlags = 0;
bool readFakeFlags(unsigned& flags) {
    flags = fakeFlags;
    return true;
}

TEST_F(ShellTest, StartSettingAndLaunchCheckChooseTheMode) {
    using Start = PlatformSettings::Start;
    struct Case {
        const char* name;
        Start start;
        unsigned flags;
        ShellUIMode mode;
        bool offline;
    };
    const Case cases[] = {
        {"KELNO_START=online", Start::Online, 0, ShellUIMode::Running, false},
        {"KELNO_START=offline", Start::Offline, 2, ShellUIMode::Running, true},
        {"launch check on WiFi", Start::LaunchCheck, 2, ShellUIMode::Running, false},
        {"launch check, connection required", Start::LaunchCheck, 2 | 4, ShellUIMode::OnlineChooser, false},
        {"launch check, carrier", Start::LaunchCheck, 2 | 4 | 0x40000 | 1, ShellUIMode::OnlineChooser, false},
        {"launch check, no network", Start::LaunchCheck, 0, ShellUIMode::OnlineChooser, false},
    };
    setReachabilityFlagsReader(readFakeFlags);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell::resetShellState();
        fakeFlags = c.flags;
        applyStartSetting(c.start);
        EXPECT_EQ(shell::uiMode(), c.mode);
        EXPECT_EQ(shell::offlineChosen(), c.offline);
    }
}

TEST_F(ShellTest, OnLaunchWithoutChooserTheFirstGuiStartsOnlineAfterTheSplashAndTheRunEndsAtAFrame) {
    runGame(testStart());
    const std::vector<std::string> expected = concat(kEngineStart, {
                                                                       "view.create",
                                                                       "drawSplash",
                                                                       "initFirstGui online",
                                                                       "drawView",
                                                                       "sleepUntil 1",
                                                                       "drawView",
                                                                       "sleepUntil 2",
                                                                       "shutdownGame",
                                                                       "view.destroy",
                                                                   });
    EXPECT_EQ(recorded(), expected);
    // The engine's quit set its flag and ended the run; this process goes on.
    EXPECT_TRUE(quitFlag);
    EXPECT_TRUE(shell::quitRequested());
}

TEST_F(ShellTest, WhileTheChooserIsUpTheEngineStartsAndTheSplashWaitsForTheChoice) {
    for (const bool offline : {true, false}) {
        SCOPED_TRACE(offline ? "Offline" : "Online");
        SetUp();
        shell::setUIMode(ShellUIMode::OnlineChooser);
        const GameThreadStart start = testStart();
        std::thread game([&start] { runGameThread(start); });
        ASSERT_TRUE(waitFor("createMainWindow"));
        // A game thread that did not wait would be at its splash by now.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(countOf(recorded(), "drawSplash"), 0);
        record("the user chose");
        answerChooser(offline);
        game.join();

        const std::vector<std::string> after = recorded();
        EXPECT_LT(indexOf(after, "the user chose"), indexOf(after, "drawSplash"));
        EXPECT_EQ(countOf(after, "startOfflineGame"), offline ? 1 : 0);
        EXPECT_EQ(countOf(after, "initFirstGui online"), offline ? 0 : 1);
        EXPECT_EQ(countOf(after, "initFirstGui offline"), 0);
        EXPECT_EQ(shell::uiMode(), ShellUIMode::Running);
        EXPECT_EQ(shell::offlineChosen(), offline);
        EXPECT_EQ(countOf(after, "shutdownGame"), 1);
        TearDown();
    }
}

TEST_F(ShellTest, AQuitWhileTheChooserIsUpEndsTheRunBeforeTheSplash) {
    shell::setUIMode(ShellUIMode::OnlineChooser);
    const GameThreadStart start = testStart();
    std::thread game([&start] { runGameThread(start); });
    ASSERT_TRUE(waitFor("createMainWindow"));
    requestShellQuit();
    game.join();
    EXPECT_EQ(recorded(), concat(kEngineStart, {"shutdownGame"}));
}

TEST_F(ShellTest, AFailedEngineStartIsLoggedAndTheFramesStillRun) {
    clientStarts = false;
    runGame(testStart());
    const std::vector<std::string> after = recorded();
    EXPECT_EQ(countOf(after, "createMainWindow"), 0);
    EXPECT_EQ(countOf(after, "drawView"), 2);
    EXPECT_EQ(log_.texts("platform").size(), 2u);  // the failure and the end
}

TEST_F(ShellTest, AnOfflineStartWithoutOfflineScriptsEndsThroughTheAlertsDismissal) {
    shell::chooseOffline();
    offlineScriptsFound = false;
    setShellHeadless(true);
    runGame(testStart());
    const std::vector<std::string> after = recorded();
    EXPECT_EQ(countOf(after, "startOfflineGame"), 1);
    EXPECT_EQ(countOf(after, "drawView"), 0);
    EXPECT_EQ(countOf(after, "shutdownGame"), 1);
    const std::vector<std::string> lines = log_.texts("platform");
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("(dismissed)") != std::string::npos;
    }));
}

TEST_F(ShellTest, APictureDroppedWhileThePickerWaitsIsTakenUpByTheFrameLoop) {
    shell::setUIMode(ShellUIMode::ImagePicker);
    bridgeFileDropped("/nonexistent/picture.png");
    runGame(testStart());
    // Unreadable: one line, no record, and the picker is over.
    EXPECT_EQ(shell::uiMode(), ShellUIMode::Running);
    const std::vector<std::string> lines = log_.texts();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("/nonexistent/picture.png") != std::string::npos;
    }));
    resetBridge();
}

TEST_F(ShellTest, TheOrderlyEndRunsOnceWhoeverAsks) {
    shutdownGameOnce();
    shutdownGameOnce();
    EXPECT_EQ(recorded(), (std::vector<std::string>{"shutdownGame"}));
}

// --- the command-line URL ----------------------------------------------------------------------

TEST_F(ShellTest, TheCommandLineUrlReachesTheEngineOnTheGameThreadBeforeTheFirstGui) {
    GameThreadStart start = testStart();
    start.url = "kelno://server one/params";
    shell::chooseOffline();
    runGame(start);
    const std::vector<std::string> after = recorded();
    const int url = indexOf(after, "handleUrlScheme kelno://server one/params");
    ASSERT_GE(url, 0);
    EXPECT_LT(indexOf(after, "drawSplash"), url);
    EXPECT_LT(url, indexOf(after, "startOfflineGame"));
    std::lock_guard<std::mutex> hold(threadsLock);
    EXPECT_EQ(urlThread, frameThread);
    EXPECT_NE(urlThread, std::this_thread::get_id());
}

TEST_F(ShellTest, OnlyAKelnoUrlOfAtMost255Latin1CharactersIsTaken) {
    const std::string longest = "kelno://" + std::string(247, 's');
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        bool taken;
        std::string url;  // as Latin-1 bytes
        size_t lines;
    };
    const std::vector<Case> cases = {
        {"none", {}, false, "", 0},
        {"kelno://", {"kelno://server/params"}, true, "kelno://server/params", 0},
        {"kelno3://", {"kelno3://server"}, true, "kelno3://server", 0},
        {"255 characters", {longest}, true, longest, 0},
        {"256 characters", {longest + "s"}, false, "", 1},
        {"Latin-1 from UTF-8", {"kelno://caf\xc3\xa9"}, true, "kelno://caf\xe9", 0},
        {"two bytes, one character, still fits",
         {longest.substr(0, 254) + "\xc3\xa9"},
         true,
         longest.substr(0, 254) + "\xe9",
         0},
        {"beyond Latin-1", {"kelno://\xe2\x82\xac"}, false, "", 1},
        {"not UTF-8", {"kelno://\xff"}, false, "", 1},
        {"another scheme", {"http://example.org/"}, false, "", 1},
        {"only the first URL", {"kelno://a", "kelno://b"}, true, "kelno://a", 1},
        {"a refused one does not hide the next", {"kelno://\xff", "kelno3://b"}, true, "kelno3://b", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.clear();
        std::vector<std::string> storage = c.arguments;
        storage.insert(storage.begin(), "kelno");
        std::vector<char*> argv;
        for (std::string& argument : storage) argv.push_back(argument.data());
        argv.push_back(nullptr);
        TString url;
        EXPECT_EQ(commandLineUrl(static_cast<int>(storage.size()), argv.data(), url), c.taken);
        EXPECT_EQ(std::string(url.text(), url.length()), c.url);
        EXPECT_EQ(log_.texts("platform").size(), c.lines);
    }
}

// --- the host hooks ----------------------------------------------------------------------------

bool recordSpawn(const char* file, char* const argv[]) {
    std::string call = std::string("spawn ") + file;
    for (int i = 0; argv[i]; ++i) call += std::string(" ") + argv[i];
    record(call);
    return true;
}

TEST_F(ShellTest, BothUrlHooksOpenTheUrlInTheBrowserIgnoringTheirOtherArguments) {
    ScopedHooks<BridgePlatform> bridge(bridgePlatform());
    bridge->spawn = recordSpawn;
    installShellHooks();
    host_openURL("http://example.org/a", true);
    host_openURLInWindow("https://example.org/b", 640, 480);
    host_openURL("file:///etc/passwd", false);
    EXPECT_EQ(recorded(), (std::vector<std::string>{"spawn xdg-open xdg-open http://example.org/a",
                                                    "spawn xdg-open xdg-open https://example.org/b"}));
}

TEST_F(ShellTest, TheHostHooksDrawNoCursorAndTheQuitOnlyAsksForTheEnd) {
    installShellHooks();
    EXPECT_EQ(host_hidesCursor(nullptr, nullptr), 1);
    EXPECT_NE(platformHooks().openURL, nullptr);
    EXPECT_NE(platformHooks().openURLInWindow, nullptr);
    EXPECT_NE(platformHooks().mapFileName, nullptr);
    EXPECT_EQ(shellHooks().showNoInternetAlert, &showNoInternetAlertOnUiThread);
    host_quit();  // the process goes on
    EXPECT_TRUE(quitFlag);
    EXPECT_TRUE(shell::quitRequested());
}

// --- the chooser and the alert -----------------------------------------------------------------

struct ShownBox {
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
};
std::vector<ShownBox> shownBoxes;
int boxAnswer = 0;
int boxResult = 0;

int fakeMessageBox(const SDL_MessageBoxData* data, int* buttonId) {
    ShownBox box{data->title, data->message, {}};
    for (int i = 0; i < data->numbuttons; ++i) box.buttons.push_back(data->buttons[i].text);
    shownBoxes.push_back(box);
    *buttonId = boxAnswer;
    return boxResult;
}

TEST_F(ShellTest, TheChooserOffersOnlineAndOfflineAndTakesOfflineWhenClosedOrUnshown) {
    struct Case {
        const char* name;
        bool headless;
        int answer;
        int result;
        bool offline;
        size_t boxes;
        size_t lines;
    };
    const Case cases[] = {
        {"Online", false, 0, 0, false, 1, 0},
        {"Offline", false, 1, 0, true, 1, 0},
        {"closed without a button", false, -1, 0, true, 1, 0},
        {"the box cannot be shown", false, 0, -1, true, 1, 1},
        {"headless", true, 0, 0, true, 0, 1},
    };
    setShellMessageBox(fakeMessageBox);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell::resetShellState();
        shell::setUIMode(ShellUIMode::OnlineChooser);
        shownBoxes.clear();
        log_.clear();
        setShellHeadless(c.headless);
        boxAnswer = c.answer;
        boxResult = c.result;
        showOnlineChooser();
        EXPECT_EQ(shell::uiMode(), ShellUIMode::Running);
        EXPECT_EQ(shell::offlineChosen(), c.offline);
        ASSERT_EQ(shownBoxes.size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(shownBoxes[0].buttons, (std::vector<std::string>{"Online", "Offline"}));
        }
        EXPECT_EQ(log_.texts("platform").size(), c.lines);
    }
}

TEST_F(ShellTest, TheAlertHasOneButtonAndItsDismissalEndsTheRun) {
    setShellMessageBox(fakeMessageBox);
    shownBoxes.clear();
    showNoInternetMessage();
    ASSERT_EQ(shownBoxes.size(), 1u);
    EXPECT_EQ(shownBoxes[0].buttons.size(), 1u);
    EXPECT_TRUE(shell::quitRequested());

    shell::resetShellState();
    shownBoxes.clear();
    setShellHeadless(true);
    showNoInternetMessage();
    EXPECT_TRUE(shownBoxes.empty());
    EXPECT_TRUE(shell::quitRequested());
}

TEST(ShellTexts, OnlyExactlyFrAndDeSelectTheirTexts) {
    struct Case {
        const char* language;
        const char* chooser;
        const char* title;
        const char* button;
    };
    const char* english =
        "Do you want to play online with other players or play offline against the computer?";
    const Case cases[] = {
        {"fr", "Voulez-vous jouer Online avec d'autres joueurs ou jouer Offline contre l'ordinateur?",
         "Erreur de connexion", "Fermer"},
        {"de", "Willst du online gegen andere Spieler oder offline gegen den Computer spielen?",
         "Verbindungsfehler",
         "Schlie\xc3\x9f"
         "en"},
        {"fr_CA", english, "Connection Error", "Close"},
        {"FR", english, "Connection Error", "Close"},
        {"en", english, "Connection Error", "Close"},
        {"", english, "Connection Error", "Close"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        EXPECT_STREQ(chooserMessage(c.language), c.chooser);
        EXPECT_STREQ(noInternetAlertTexts(c.language).title, c.title);
        EXPECT_STREQ(noInternetAlertTexts(c.language).button, c.button);
    }
    EXPECT_STREQ(noInternetAlertTexts("fr").message,
                 "Le serveur de jeu ne peut \xc3\xaatre joint, v\xc3\xa9rifier que la connexion Internet est "
                 "utilisable.");
}

TEST(ShellWindow, ThePictureTakesTheLargestWholeScaleThatFitsCentred) {
    struct Case {
        int width, height;
        float scale;
        int x, y;
    };
    const Case cases[] = {
        {960, 640, 2, 0, 0},    {480, 320, 1, 0, 0},     {1000, 700, 2, 20, 30},
        {1500, 640, 2, 270, 0}, {959, 640, 1, 240, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const WindowPlacement placement = placementForWindow(c.width, c.height);
        EXPECT_EQ(placement.scale, c.scale);
        EXPECT_EQ(placement.offsetX, c.x);
        EXPECT_EQ(placement.offsetY, c.y);
        EXPECT_EQ(placement.windowWidth, c.width);
        EXPECT_EQ(placement.windowHeight, c.height);
    }
}

// --- the whole shell on an offscreen window ----------------------------------------------------

std::thread::id handOverThread;
std::atomic<bool> readingArrived{false};

bool fakeAccelerometer(float& x, float& y, float& z) {
    x = 0.5f;
    y = -1;
    z = 0.25f;
    return true;
}

double monotonic() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

TEST_F(ShellTest, OnAnOffscreenWindowTheUiThreadTakesHandOversAndReadingsAndItsCloseEndsTheRun) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("KELNO_HEADLESS", "1", 1);
    setenv("KELNO_START", "offline", 1);
    readingArrived = false;
    setAccelerometerReader(fakeAccelerometer);
    ShellViewSteps& v = shellViewSteps();
    v.drawView = [] {
        const int frame = ++frames;
        {
            std::lock_guard<std::mutex> hold(threadsLock);
            frameThread = std::this_thread::get_id();
        }
        if (frame == 1) runOnUiThreadAndWait([] { handOverThread = std::this_thread::get_id(); });
        shell::AcceleratorReading reading;
        if (shell::takeAcceleratorReading(reading) && reading.x == 0.5f && reading.y == -1 &&
            reading.z == 0.25f) {
            readingArrived = true;
        }
        // Input pushed to SDL's queue reaches the engine through the UI thread and the drain: a
        // click in the middle of the 960 x 640 window, a wheel step, the left arrow.
        if (frame == 1) {
            SDL_Event event;
            SDL_zero(event);
            event.type = SDL_MOUSEBUTTONDOWN;
            event.button.button = SDL_BUTTON_LEFT;
            event.button.x = 480;
            event.button.y = 320;
            SDL_PushEvent(&event);
            event.type = SDL_MOUSEBUTTONUP;
            SDL_PushEvent(&event);
            SDL_zero(event);
            event.type = SDL_MOUSEWHEEL;
            event.wheel.y = 1;
            SDL_PushEvent(&event);
            SDL_zero(event);
            event.type = SDL_KEYDOWN;
            event.key.keysym.sym = SDLK_LEFT;
            event.key.keysym.scancode = SDL_SCANCODE_LEFT;
            SDL_PushEvent(&event);
        }
        handleInputEvents();
        const bool inputArrived = countOf(recorded(), "deliverKey 1 37") > 0;
        // The window's close button, once a reading and the input came (or after enough frames
        // to give up).
        if ((readingArrived && inputArrived && frame >= 2) || frame == 400) {
            SDL_Event event;
            SDL_zero(event);
            event.type = SDL_WINDOWEVENT;
            event.window.event = SDL_WINDOWEVENT_CLOSE;
            SDL_PushEvent(&event);
        }
    };
    v.nextFrameTime = [] { return monotonic() + 0.01; };
    v.sleepUntil = [](double deadline) {
        std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, deadline - monotonic())));
    };
    char name[] = "kelno";
    char* argv[] = {name, nullptr};
    const int status = runShell(
        1, argv, [] { record("installEngine"); }, KELNO_BUILD_DATA_DIR);
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("KELNO_HEADLESS");
    unsetenv("KELNO_START");

    EXPECT_EQ(status, 0);
    const std::vector<std::string> after = recorded();
    EXPECT_EQ(countOf(after, "installEngine"), 1);
    EXPECT_EQ(countOf(after, "startOfflineGame"), 1);
    EXPECT_EQ(countOf(after, "shutdownGame"), 1);
    EXPECT_TRUE(readingArrived);
    EXPECT_EQ(countOf(after, "pointerMove 0 160,240"), 2) << "the middle of the picture, before press and release";
    EXPECT_EQ(countOf(after, "pointerButton 0 1 down"), 1);
    EXPECT_EQ(countOf(after, "pointerButton 0 1 up"), 1);
    EXPECT_EQ(countOf(after, "pointerWheel 0 1"), 1);
    EXPECT_EQ(countOf(after, "deliverKey 1 37"), 1);
    EXPECT_TRUE(shell::quitRequested());
    std::lock_guard<std::mutex> hold(threadsLock);
    EXPECT_EQ(handOverThread, std::this_thread::get_id());
    EXPECT_NE(frameThread, std::this_thread::get_id());
}

// --- the shell as a process --------------------------------------------------------------------

struct ChildRun {
    int status = -1;
    std::string output;
};

ChildRun runChild(const std::vector<std::string>& arguments, const std::vector<std::string>& variables) {
    std::vector<std::string> args = {KELNO_SHELL_CHILD};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (name != "SDL_VIDEODRIVER" && name.rfind("KELNO_", 0) != 0) environment.push_back(entry);
    }
    environment.insert(environment.end(), variables.begin(), variables.end());
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    int pipeEnds[2];
    ChildRun run;
    if (pipe(pipeEnds) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        return run;
    }
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) run.output.append(buffer, n);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(ShellProcess, EveryWayToEndStopsAtAFrameWithStatusZeroAndOneOrderlyEnd) {
    const std::vector<std::string> offscreen = {"SDL_VIDEODRIVER=offscreen", "KELNO_HEADLESS=1",
                                                "KELNO_START=offline"};
    for (const char* ending : {"host_quit", "close", "alert", "signal"}) {
        SCOPED_TRACE(ending);
        const ChildRun run = runChild({ending}, offscreen);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(occurrences(run.output, "engine: startOfflineGame"), 1) << run.output;
        EXPECT_EQ(occurrences(run.output, "engine: shutdownGame"), 1) << run.output;
    }
}

TEST(ShellProcess, WithoutADisplayOneLineNamesKelnoHeadlessAndTheStatusIsOne) {
    const ChildRun run = runChild({"host_quit"}, {"SDL_VIDEODRIVER=no-such-driver", "KELNO_START=offline"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(occurrences(run.output, "KELNO_HEADLESS=1"), 1) << run.output;
    EXPECT_EQ(occurrences(run.output, "engine:"), 0) << run.output;
}

}  // namespace
}  // namespace shell_test

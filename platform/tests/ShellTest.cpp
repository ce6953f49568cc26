// The program's start, its two threads and its end, on a scripted host: a recording fake engine
// (ShellEngine) and recording game-view steps; then the whole shell on an offscreen window, and
// as a process of its own.
#include <SDL.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/hooks.h"
#include "client/Host.h"
#include "client/hooks.h"
#include "platform/Bridge.h"
#include "platform/InputDrain.h"
#include "platform/Install.h"
#include "platform/Reachability.h"
#include "platform/ShellEngine.h"
#include "platform/ShellRun.h"
#include "platform/ShellState.h"
#include "platform/UiThread.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"

// The fakes append each call they get as a string to one shared list, and the tests compare that
// list, so it also shows the order of calls between the test's thread and the game thread. The
// fixture puts the fakes behind seams and resets the process-wide state, and tests with several
// cases often call SetUp() again per case. A later test runs runShell() with this thread as the UI
// thread. The last tests start a child program with a chosen environment and judge it by its exit
// status and its output read from a pipe.
extern char** environ;

namespace shell_test {
namespace {

// --- the recording host ------------------------------------------------------------------------

std::mutex callsLock;
// Notified after each append; waitFor() sleeps on it instead of polling the list.
std::condition_variable callsChanged;
// Written by the test's thread and the game thread alike, so each access holds callsLock.
std::vector<std::string> calls;

// The lock is held until after the notify, so a waiter that wakes finds the new entry already in
// the list.
void record(const std::string& call) {
    std::lock_guard<std::mutex> hold(callsLock);
    calls.push_back(call);
    callsChanged.notify_all();
}

// Hands out a copy made under the lock, so a test can search it while the game thread goes on
// appending.
std::vector<std::string> recorded() {
    std::lock_guard<std::mutex> hold(callsLock);
    return calls;
}

// Waits for a call; bounded, so a shell that never gets there fails instead of hanging.
bool waitFor(const std::string& call) {
    std::unique_lock<std::mutex> hold(callsLock);
    // The condition is tested before the first sleep, so a call recorded before waitFor() was
    // entered is found at once. It searches the whole list, so a repeated case needs the list
    // cleared first, or an old entry would end the wait.
    return callsChanged.wait_for(hold, std::chrono::seconds(20), [&call] {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    });
}

// Compares whole strings, arguments included: "initFirstGui online" does not count "initFirstGui
// offline".
int countOf(const std::vector<std::string>& list, const std::string& call) {
    return static_cast<int>(std::count(list.begin(), list.end(), call));
}

// Position of a call in the list, -1 when absent.
int indexOf(const std::vector<std::string>& list, const std::string& call) {
    // Finds the first occurrence only. Since -1 is below every real position, an absent call on
    // the right of EXPECT_LT fails the check, while one on the left does not.
    const auto found = std::find(list.begin(), list.end(), call);
    return found == list.end() ? -1 : static_cast<int>(found - list.begin());
}

std::string text(const TString& value) {
    return value.text();
}

// These switches script the answers of the fake engine. The test's thread sets them and the game
// thread reads them, hence atomics; SetUp() puts them back to true.
std::atomic<bool> clientStarts{true};
std::atomic<bool> windowIsMade{true};
std::atomic<bool> offlineScriptsFound{true};
// The frame at which the fake view asks the engine's quit hook to end the run.
std::atomic<int> quitAtFrame{2};
// Counts drawn frames and doubles as the fake clock, because FakeView::nextFrameTime() returns it.
std::atomic<int> frames{0};
// Guards the two thread ids below, which are written on the game thread and read by the test. No
// code here holds it together with callsLock: the writers leave its block before they call
// record().
std::mutex threadsLock;
std::thread::id urlThread;
std::thread::id frameThread;

// The fake engine: every call the shell makes records itself.
class FakeEngine : public ShellEngine {
public:
    // The installer records itself and then installs the host hooks, since FakeView ends a run
    // through hostProgram().quit(), and it is the installed hook that sets quitFlag and asks for
    // the end. Its entry is the third of kEngineStart.
    FakeEngine() {
        setInstaller([] {
            record("installEngine");
            installHostHooks();
        });
    }
    void setupDataDirectories(const TString& data, const TString& user) override {
        record("setupDataDirectories " + text(data) + " " + text(user));
    }
    void setLoginServers(const TString& a, const TString& b, const TString& c, int port) override {
        record("setLoginServers " + text(a) + "," + text(b) + "," + text(c) + "," + std::to_string(port));
    }
    void deleteConsoleLog() override { record("deleteConsoleLog"); }
    // Records before it answers, so a start that fails here still shows up as the last entry of
    // the list.
    bool clientStart(const TString& path) override {
        record("clientStart " + text(path));
        return clientStarts.load();
    }
    bool createMainWindow() override {
        record("createMainWindow");
        return windowIsMade.load();
    }
    // Keeps the calling thread as well, so a test can show that the URL arrives on the thread that
    // draws the frames.
    void handleUrlScheme(const TString& url) override {
        {
            std::lock_guard<std::mutex> hold(threadsLock);
            urlThread = std::this_thread::get_id();
        }
        record("handleUrlScheme " + text(url));
    }
    void initFirstGui(bool online) override {
        record(online ? "initFirstGui online" : "initFirstGui offline");
    }
    // False plays the case without offline scripts; the shell then shows the text of
    // noOfflineScriptsMessage() and ends the run.
    bool startOfflineGame() override {
        record("startOfflineGame");
        return offlineScriptsFound.load();
    }
    TString noOfflineScriptsMessage() override {
        return TString("No offline scripts were found in /user/offlinecache/.");
    }
    void shutdownGame() override { record("shutdownGame"); }
    // The casts drop the fraction, so the recorded text does not depend on how a float is printed.
    // The last argument is left out of the record, as in the other input calls.
    void pointerMove(int pointer, float x, float y, int) override {
        record("pointerMove " + std::to_string(pointer) + " " + std::to_string(int(x)) + "," +
               std::to_string(int(y)));
    }
    void pointerButton(int pointer, int button, bool pressed, int) override {
        record("pointerButton " + std::to_string(pointer) + " " + std::to_string(button) +
               (pressed ? " down" : " up"));
    }
    void pointerWheel(int pointer, double delta, int) override {
        record("pointerWheel " + std::to_string(pointer) + " " + std::to_string(int(delta)));
    }
    // Only the kind and the code are recorded; the text and the last argument are ignored.
    void deliverKey(int kind, int code, const TString&, int) override {
        record("deliverKey " + std::to_string(kind) + " " + std::to_string(code));
    }
};

// The game view's steps, each recorded; the quit comes at frame quitAtFrame.
class FakeView : public ShellViewSteps {
public:
    bool create(SDL_Window*) override {
        record("view.create");
        return true;
    }
    void drawSplash() override { record("drawSplash"); }
    void drawView() override {
        {
            std::lock_guard<std::mutex> hold(threadsLock);
            frameThread = std::this_thread::get_id();
        }
        record("drawView");
        // The test for equality makes the quit come exactly once, at the chosen frame. The call
        // only asks for the end, so with quitAtFrame 2 the shell still does "sleepUntil 2" before
        // it stops.
        if (++frames == quitAtFrame.load()) hostProgram().quit();
    }
    // The frame count stands for the time, so the deadlines are 1, 2 and so on, and the recorded
    // "sleepUntil" texts are the same on each run.
    double nextFrameTime() override { return static_cast<double>(frames.load()); }
    void sleepUntil(double deadline) override {
        record("sleepUntil " + std::to_string(static_cast<int>(deadline)));
    }
    void destroy() override { record("view.destroy"); }
};

// Names two login hosts on purpose: the engine takes three, so the padding shows up in
// kEngineStart.
PlatformSettings testSettings() {
    PlatformSettings settings;
    settings.dataFolder = "/data/";
    settings.userFolder = "/user/";
    settings.loginHosts = {"login.example", "10.0.0.2"};
    settings.loginPort = 15000;
    return settings;
}

// The URL is left unset, so a plain run has no "handleUrlScheme" entry.
GameThreadStart testStart() {
    GameThreadStart start;
    start.settings = testSettings();
    start.programPath = "/opt/kelno/kelno";
    return start;
}

// The calls of a full engine start, in order. The strings repeat the values of testSettings() and
// testStart() and must change with them; tests also use a prefix of the list for a start that
// stops early.
const std::vector<std::string> kEngineStart = {
    "setupDataDirectories /data/ /user/",
    "setLoginServers login.example,10.0.0.2,,15000",
    "installEngine",
    "deleteConsoleLog",
    "clientStart /opt/kelno/kelno",
    "createMainWindow",
};

// Takes the first list by value and extends that copy, so kEngineStart can be passed without being
// changed.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class ShellTest : public ::testing::Test {
protected:
    // Tests that loop over cases call this again per case, so it must work any number of times
    // within one test. It does not empty log_ or shownBoxes; the loops that count log lines or
    // boxes clear those themselves.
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
        // The quit hook sets this global. Left over from an earlier run, it would let a later
        // check of the flag pass without the hook having done anything.
        quitFlag = false;
    }
    // One test also calls this at the end of each round, and the framework runs it once more after
    // the body, so running it twice in a row must do no harm.
    void TearDown() override {
        shell::resetShellState();
        resetShellRun();
        setReachabilityFlagsReader(nullptr);
        quitFlag = false;
    }

    // The game thread's body on a thread of its own, to its end.
    void runGame(const GameThreadStart& start) {
        // The thread may hold start by reference because join() comes before the return. The join
        // also means that checks after runGame() see the finished list.
        std::thread game([&start] { runGameThread(start); });
        game.join();
    }

    // Each fake stands before the seam that refers to it: members are built in this order and
    // destroyed in reverse, so a fake outlives its seam.
    FakeEngine fakeEngine_;
    ScopedSeam<ShellEngine> engine_{fakeEngine_};
    FakeView fakeView_;
    ScopedSeam<ShellViewSteps> view_{fakeView_};
    ScopedValue<HostState> platform_{hostState()};
    ScopedSeam<HostProgram> host_{hostProgram()};
    ScopedSeam<PlatformShell> shell_;
    // Tests count the shell's own messages with texts("platform"); a loop calls clear() so that
    // each case counts from zero.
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
    // A failing call is itself recorded. When the client does not start, the list ends at its
    // entry, the fifth, and the window is not tried; when the window fails, its entry is the
    // sixth, so all six are there.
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
        // Comparing the whole list with the prefix checks the order and also that nothing was
        // called after the failing step.
        EXPECT_EQ(recorded(), std::vector<std::string>(kEngineStart.begin(), kEngineStart.begin() + c.steps));
        // A failure costs exactly one log line, a success none.
        EXPECT_EQ(log_.texts("platform").size(), c.result ? 0u : 1u);
    }
}

TEST_F(ShellTest, OneLoginHostIsPaddedToThreeWithEmptyHosts) {
    PlatformSettings settings = testSettings();
    settings.loginHosts = {"127.0.0.1"};
    settings.loginPort = 14900;
    engineInit(settings, "/p");
    // Entry 0 is setupDataDirectories, so the login servers are entry 1. One host is followed by
    // two empty ones, which gives three commas before the port.
    EXPECT_EQ(recorded().at(1), "setLoginServers 127.0.0.1,,,14900");
}

// --- the launch --------------------------------------------------------------------------------

unsigned fakeFlags = 0;
// Answers with the flags of the current case; the true result says that flags could be read.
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
    // An explicit start setting decides by itself: Online gives Running even with flags 0. For the
    // launch check the flags decide: 2 alone goes straight to Running, while 2 with 4 added, with
    // or without the further bits, and 0 both bring up the chooser.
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
    // The quit comes inside the second drawView, yet "sleepUntil 2" still follows, so the frame is
    // completed before the loop ends. The game is shut down before the view it drew on is
    // destroyed.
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
        // Set before the thread starts, so the game thread finds the chooser already up when it
        // gets there.
        shell::setUIMode(ShellUIMode::OnlineChooser);
        const GameThreadStart start = testStart();
        std::thread game([&start] { runGameThread(start); });
        // This is the last call of the engine's start, so seeing it while nobody has chosen yet
        // shows that the start does not wait for the answer.
        ASSERT_TRUE(waitFor("createMainWindow"));
        // A game thread that did not wait would be at its splash by now.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(countOf(recorded(), "drawSplash"), 0);
        // A marker from the test in the same list; its position separates what happened before the
        // answer from what came after.
        record("the user chose");
        // Called on the test's thread while the game thread waits; it sets the mode to Running and
        // lets that thread go on.
        answerChooser(offline);
        game.join();

        const std::vector<std::string> after = recorded();
        // The marker is sure to be in the list, so a missing splash, position -1, fails here as
        // well.
        EXPECT_LT(indexOf(after, "the user chose"), indexOf(after, "drawSplash"));
        EXPECT_EQ(countOf(after, "startOfflineGame"), offline ? 1 : 0);
        EXPECT_EQ(countOf(after, "initFirstGui online"), offline ? 0 : 1);
        // Offline play starts through startOfflineGame() alone and not through
        // initFirstGui(false), so this entry must be missing for both answers.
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
    // The exact list also shows that no view was made: neither "view.create" nor "view.destroy"
    // appears, but the game is still shut down once.
    EXPECT_EQ(recorded(), concat(kEngineStart, {"shutdownGame"}));
}

TEST_F(ShellTest, AFailedEngineStartIsLoggedAndTheFramesStillRun) {
    // The engine's start stops at clientStart, so no main window is asked for, but the game thread
    // does not take that as the end: it draws until the quit at frame 2.
    clientStarts = false;
    runGame(testStart());
    const std::vector<std::string> after = recorded();
    EXPECT_EQ(countOf(after, "createMainWindow"), 0);
    EXPECT_EQ(countOf(after, "drawView"), 2);
    EXPECT_EQ(log_.texts("platform").size(), 2u);  // the failure and the end
}

TEST_F(ShellTest, APictureDroppedWhileThePickerWaitsIsTakenUpByTheFrameLoop) {
    shell::setUIMode(ShellUIMode::ImagePicker);
    // Dropped before the game thread exists, so the path has to be kept until a frame asks for it.
    // The run's two frames are enough to take it up.
    bridgeFileDropped("/nonexistent/picture.png");
    runGame(testStart());
    // Unreadable: one line, no record, and the picker is over.
    EXPECT_EQ(shell::uiMode(), ShellUIMode::Running);
    const std::vector<std::string> lines = log_.texts();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("/nonexistent/picture.png") != std::string::npos;
    }));
    // The dropped file is kept by the bridge, which the fixture does not reset, so the test clears
    // it itself.
    resetBridge();
}

// Several paths can ask for the orderly end. The once is counted per run: the fixture's resets
// allow the next test its own shutdownGame.
TEST_F(ShellTest, TheOrderlyEndRunsOnceWhoeverAsks) {
    shutdownGameOnce();
    shutdownGameOnce();
    EXPECT_EQ(recorded(), (std::vector<std::string>{"shutdownGame"}));
}

// --- the command-line URL ----------------------------------------------------------------------

TEST_F(ShellTest, TheCommandLineUrlReachesTheEngineOnTheGameThreadBeforeTheFirstGui) {
    GameThreadStart start = testStart();
    // The blank is deliberate: the URL must arrive as one unchanged string and not be split at it.
    start.url = "kelno://server one/params";
    // Makes the first GUI the offline start, whose entry is then the point the URL must come
    // before.
    shell::chooseOffline();
    runGame(start);
    const std::vector<std::string> after = recorded();
    const int url = indexOf(after, "handleUrlScheme kelno://server one/params");
    // A missing URL would have position -1 and pass the check against startOfflineGame, so its
    // presence is settled first.
    ASSERT_GE(url, 0);
    EXPECT_LT(indexOf(after, "drawSplash"), url);
    EXPECT_LT(url, indexOf(after, "startOfflineGame"));
    std::lock_guard<std::mutex> hold(threadsLock);
    // The URL is handled on the thread that draws the frames, not on the one that started the run.
    EXPECT_EQ(urlThread, frameThread);
    EXPECT_NE(urlThread, std::this_thread::get_id());
}

TEST_F(ShellTest, OnlyAKelnoUrlOfAtMost255Latin1CharactersIsTaken) {
    // The prefix has 8 characters, so 247 more make exactly 255, the longest URL that is taken.
    const std::string longest = "kelno://" + std::string(247, 's');
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        bool taken;
        std::string url;  // as Latin-1 bytes
        size_t lines;
    };
    // The limit counts characters, not UTF-8 bytes: 254 characters plus the two bytes c3 a9 are
    // 256 bytes but 255 characters, and the last becomes the single byte e9. The bytes e2 82 ac
    // are U+20AC, above the Latin-1 end of U+00FF. A refused argument costs one log line and the
    // search goes on; after a taken URL, a further one is only logged.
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
        // The argument vector needs writable strings, which the constant case cannot give. The
        // program name goes in before any pointer is taken, because an insertion can move the
        // strings and leave earlier pointers dangling.
        std::vector<std::string> storage = c.arguments;
        storage.insert(storage.begin(), "kelno");
        std::vector<char*> argv;
        for (std::string& argument : storage) argv.push_back(argument.data());
        // Ends the array with a null pointer as for main(); the count passed below leaves it out.
        argv.push_back(nullptr);
        TString url;
        EXPECT_EQ(commandLineUrl(static_cast<int>(storage.size()), argv.data(), url), c.taken);
        // Built from pointer and length, so the comparison covers every byte of the result.
        EXPECT_EQ(std::string(url.text(), url.length()), c.url);
        EXPECT_EQ(log_.texts("platform").size(), c.lines);
    }
}

// --- the host hooks ----------------------------------------------------------------------------

bool recordSpawn(const char* file, char* const argv[]) {
    // The text holds the file and then the whole argument vector, whose first entry is again the
    // program name; that is why the expected lines say xdg-open twice.
    std::string call = std::string("spawn ") + file;
    for (int i = 0; argv[i]; ++i) call += std::string(" ") + argv[i];
    record(call);
    return true;
}

TEST_F(ShellTest, BothUrlHooksOpenTheUrlInTheBrowserIgnoringTheirOtherArguments) {
    // Replaces only the spawn of the bridge, so the test sees what would be started without
    // opening a browser.
    struct RecordingSpawn : BridgePlatform {
        bool spawn(const char* file, char* const argv[]) override { return recordSpawn(file, argv); }
    } spawns;
    ScopedSeam<BridgePlatform> bridge(spawns);
    installHostHooks();
    hostProgram().openURL("http://example.org/a", true);
    hostProgram().openURLInWindow("https://example.org/b", 640, 480);
    // Only web addresses get through here: the file URL leaves no entry in the list below.
    hostProgram().openURL("file:///etc/passwd", false);
    EXPECT_EQ(recorded(), (std::vector<std::string>{"spawn xdg-open xdg-open http://example.org/a",
                                                    "spawn xdg-open xdg-open https://example.org/b"}));
}

TEST_F(ShellTest, TheHostHooksDrawNoCursorAndTheQuitOnlyAsksForTheEnd) {
    installHostHooks();
    // Neither argument is needed for the answer, so null pointers do.
    EXPECT_EQ(hostProgram().hidesCursor(nullptr, nullptr), 1);
    EXPECT_NE(Seam<HostProgram>::installed(), nullptr);
    hostProgram().quit();  // the process goes on
    EXPECT_TRUE(quitFlag);
    EXPECT_TRUE(shell::quitRequested());
}

// --- the chooser and the alert -----------------------------------------------------------------

struct ShownBox {
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
};
// Has no lock of its own. The tests read it on the thread that showed the box or after joining the
// game thread, so reads and writes do not overlap.
std::vector<ShownBox> shownBoxes;
// The button id the fake box reports, and below it the box function's result; as in SDL, a
// negative result means failure and the id -1 means closed without a button.
int boxAnswer = 0;
int boxResult = 0;

// Has the signature of SDL_ShowMessageBox, so it can take its place. The texts are copied, since
// the data belongs to the caller and may be gone when the test looks. The button id is written
// even when the result reports a failure.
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
    // In the failure row the reported button is 0, which otherwise means Online; expecting offline
    // there shows that the result is checked before the answer. A failed box and headless mode
    // each leave one log line, and headless shows no box at all.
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
        // Stops the case when the count is wrong, so that shownBoxes[0] below is not read from an
        // empty list.
        ASSERT_EQ(shownBoxes.size(), c.boxes);
        if (c.boxes) {
            // The order matters as well: Online is button 0 and Offline button 1, the ids used in
            // the cases above.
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
    // Without a box nobody can press the button, so headless counts as dismissed at once and still
    // ends the run.
    setShellHeadless(true);
    showNoInternetMessage();
    EXPECT_TRUE(shownBoxes.empty());
    EXPECT_TRUE(shell::quitRequested());

    // The engine asks for it through its shell, which installPlatform() puts behind the seam.
    shell::resetShellState();
    setShellHeadless(false);
    installPlatform();
    platformShell().showNoInternetAlert();
    // The headless part added no box, so a count of one must come from this call.
    ASSERT_EQ(shownBoxes.size(), 1u);
    EXPECT_EQ(shownBoxes[0].buttons.size(), 1u);
    EXPECT_TRUE(shell::quitRequested());
}

TEST_F(ShellTest, AnOfflineStartWithoutOfflineScriptsSaysWhatIsMissingAndWhereAndEndsTheRun) {
    const std::string message = "No offline scripts were found in /user/offlinecache/.";
    for (const bool headless : {false, true}) {
        SCOPED_TRACE(headless ? "headless" : "shown");
        SetUp();
        log_.clear();
        shell::chooseOffline();
        offlineScriptsFound = false;
        setShellHeadless(headless);
        setShellMessageBox(fakeMessageBox);
        shownBoxes.clear();
        // The box is asked for during the run on the game thread; the join inside runGame() lets
        // the test read shownBoxes without a lock.
        runGame(testStart());
        const std::vector<std::string> after = recorded();
        EXPECT_EQ(countOf(after, "startOfflineGame"), 1);
        // The run is over before its first frame, yet it still ends in order with one
        // shutdownGame.
        EXPECT_EQ(countOf(after, "drawView"), 0);
        EXPECT_EQ(countOf(after, "shutdownGame"), 1);
        const std::vector<std::string> lines = log_.texts("platform");
        // The suffix tells the headless line from other messages. It must be missing when a real
        // box carried the text, which is why the result is compared with headless below.
        const bool logged = std::any_of(lines.begin(), lines.end(), [&message](const std::string& line) {
            return line.find(message + " (dismissed)") != std::string::npos;
        });
        EXPECT_EQ(logged, headless);
        if (headless) {
            EXPECT_TRUE(shownBoxes.empty());
            continue;
        }
        ASSERT_EQ(shownBoxes.size(), 1u);
        EXPECT_EQ(shownBoxes[0].message, message) << "not the no-internet alert";
        EXPECT_EQ(shownBoxes[0].buttons, std::vector<std::string>{"Close"});
    }
}

// Needs no fixture: the texts depend only on the language passed in.
TEST(ShellTexts, OnlyExactlyFrAndDeSelectTheirTexts) {
    struct Case {
        const char* language;
        const char* chooser;
        const char* title;
        const char* button;
    };
    const char* english =
        "Do you want to play online with other players or play offline against the computer?";
    // The match is exact: "fr_CA" and "FR" fall back to English like any unlisted language. The
    // German button text is split into two literals because a hex escape takes in all hex digits
    // that follow, and the "e" after 9f is one.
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
    // The picture is 480 x 320 at scale 1. For 1000 x 700 the quotients are 2.08 and 2.18, so the
    // scale is 2 and the rest, 40 x 60, is halved to 20 and 30. One pixel less than 960 drops the
    // scale to 1: 959 - 480 leaves 479, whose half 239.5 becomes 240.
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
// Set on the game thread when the values of the fake accelerometer come through.
std::atomic<bool> readingArrived{false};

// The three values have exact binary forms and differ from each other, so the view can compare
// them with == and would notice swapped axes.
bool fakeAccelerometer(float& x, float& y, float& z) {
    x = 0.5f;
    y = -1;
    z = 0.25f;
    return true;
}

// Seconds on the steady clock, so a change of the system time cannot stretch or cut a frame.
// nextFrameTime() and sleepUntil() below must use the same clock.
double monotonic() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

TEST_F(ShellTest, OnAnOffscreenWindowTheUiThreadTakesHandOversAndReadingsAndItsCloseEndsTheRun) {
    // runShell() works from the environment, so these are set before it and removed right after,
    // or later tests in this process would inherit them.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("KELNO_HEADLESS", "1", 1);
    setenv("KELNO_START", "offline", 1);
    readingArrived = false;
    setAccelerometerReader(fakeAccelerometer);
    // Keeps the recorded create, splash and destroy of FakeView, but draws and waits for real.
    // quitAtFrame plays no part here: only the window's close ends this run.
    struct OffscreenView : FakeView {
        void drawView() override {
            const int frame = ++frames;
            {
                std::lock_guard<std::mutex> hold(threadsLock);
                frameThread = std::this_thread::get_id();
            }
            // Blocks the game thread until the UI thread has run the function, so the frame
            // completes only if the UI thread is serving hand-overs while the game draws.
            if (frame == 1) runOnUiThreadAndWait([] { handOverThread = std::this_thread::get_id(); });
            shell::AcceleratorReading reading;
            // Readings come from the UI thread at their own pace, so each frame looks again until
            // the expected one has been seen.
            if (shell::takeAcceleratorReading(reading) && reading.x == 0.5f && reading.y == -1 &&
                reading.z == 0.25f) {
                readingArrived = true;
            }
            // Input pushed to SDL's queue reaches the engine through the UI thread and the drain: a
            // click in the middle of the 960 x 640 window, a wheel step, the left arrow.
            if (frame == 1) {
                SDL_Event event;
                // SDL_PushEvent copies the event into the queue, so one variable can serve for all
                // of them. It is cleared between kinds because the event is a union, and leftovers
                // of the click would otherwise show up as wheel or key fields.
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
            // Hands the queued input to the engine on the game thread. FakeView does not do this,
            // so without the call nothing pushed above would be recorded.
            handleInputEvents();
            // The key was pushed last, so its arrival is the sign that the click and the wheel
            // step have been through as well.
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
        }
        double nextFrameTime() override { return monotonic() + 0.01; }
        void sleepUntil(double deadline) override {
            // A deadline already past gives a wait of zero instead of a negative one.
            std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, deadline - monotonic())));
        }
    } view;
    ScopedSeam<ShellViewSteps> viewSeam(view);
    // An array and not a literal, since argv holds pointers to writable characters.
    char name[] = "kelno";
    char* argv[] = {name, nullptr};
    // Returns only when the run is over; until then this thread is the UI thread. The installer
    // passed in only records itself, as this run ends through the window and needs no quit hook.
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
    // The window point 480,320 at scale 2 is 240,160 in the picture; the engine receives it as
    // 160,240, with the long side as y. The press and the release each send a move first, hence
    // two.
    EXPECT_EQ(countOf(after, "pointerMove 0 160,240"), 2)
        << "the middle of the picture, before press and release";
    EXPECT_EQ(countOf(after, "pointerButton 0 1 down"), 1);
    EXPECT_EQ(countOf(after, "pointerButton 0 1 up"), 1);
    EXPECT_EQ(countOf(after, "pointerWheel 0 1"), 1);
    EXPECT_EQ(countOf(after, "deliverKey 1 37"), 1);
    EXPECT_TRUE(shell::quitRequested());
    std::lock_guard<std::mutex> hold(threadsLock);
    // runShell() keeps the UI on its caller's thread and draws on another, so the handed-over
    // function must have run here and the frames elsewhere.
    EXPECT_EQ(handOverThread, std::this_thread::get_id());
    EXPECT_NE(frameThread, std::this_thread::get_id());
}

// --- the shell as a process --------------------------------------------------------------------

// The shell child (tests/child/ShellChild.cpp) with its output on a pipe. Its environment is the
// test's without the variables the shell reads about displays and itself, plus `variables`.
class ChildProcess {
public:
    // The pointer arrays refer into args and environment, so they are filled only once those lists
    // are complete; growing a list could move its strings. When the pipe or the start fails, pid_
    // and output_ stay or become -1, and finish() then returns -1.
    ChildProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& variables) {
        std::vector<std::string> args = {KELNO_SHELL_CHILD};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            // Inherited values must go before the case's own are added, or a display of the
            // machine running the tests would decide the result. The rfind at position 0 tests for
            // a prefix.
            const bool dropped = name == "SDL_VIDEODRIVER" || name == "DISPLAY" ||
                                 name == "WAYLAND_DISPLAY" || name == "XDG_RUNTIME_DIR" ||
                                 name.rfind("KELNO_", 0) == 0 || name.rfind("SHELL_CHILD_", 0) == 0;
            if (!dropped) environment.push_back(entry);
        }
        environment.insert(environment.end(), variables.begin(), variables.end());
        std::vector<char*> envp;
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);

        int pipeEnds[2];
        // Close-on-exec keeps the original pipe ends out of the child; only the copies on 1 and 2,
        // which do not inherit the flag, survive the exec. A stray write end in some process would
        // hold back the end of the output.
        if (pipe2(pipeEnds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
        // Takes argv[0] as a path without searching PATH, and reports failure through its return
        // value, not through errno.
        const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its own write end, or the read end would never report the end of
        // the output.
        close(pipeEnds[1]);
        if (spawned != 0) {
            // After a failed start the value left in pid_ cannot be relied on, so it is set back
            // to mean no child.
            pid_ = -1;
            close(pipeEnds[0]);
            return;
        }
        output_ = pipeEnds[0];
    }
    ~ChildProcess() {
        // The check matters: kill() with -1 signals every process the user may signal. The wait
        // after the kill removes the zombie.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0) close(output_);
    }

    pid_t pid() const { return pid_; }
    // Standard output and standard error together, as far as waitForOutput() and finish() have
    // read them.
    const std::string& output() const { return text_; }

    // Reads until the output holds `part`; false when the output ended first or after 30 s (a
    // bound for a shell that never gets there, not a measurement).
    bool waitForOutput(const std::string& part) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Searches everything read so far, so text from an earlier call counts, and so does a part
        // that arrived split over two reads.
        while (text_.find(part) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // Passes on only the time that is left, so the 30 s bound the whole wait and not each
            // read.
            if (left.count() <= 0 || !readSome(static_cast<int>(left.count()))) return false;
        }
        return true;
    }

    // Reads the output to its end (the program and every process holding it ended) and waits
    // for the program: its exit status, or 128 + the signal that ended it. A program still
    // running after 30 s is killed (status 137).
    int finish() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (true) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                if (pid_ > 0) kill(pid_, SIGKILL);
                break;
            }
            // A false result alone can just mean that the time ran out; only output_ at -1 marks
            // the end of the output. Otherwise the loop goes round and the check of the deadline
            // decides.
            if (!readSome(static_cast<int>(left.count())) && output_ < 0) break;
        }
        int status = 0;
        if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return -1;
        // The child has been reaped and its number may be given out again, so the destructor must
        // not signal it.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    // False when nothing came within the time or the output ended (then output_ is -1).
    bool readSome(int timeoutMs) {
        if (output_ < 0) return false;
        pollfd ready{output_, POLLIN, 0};
        // A hang-up wakes poll() even though only POLLIN is asked for, so the end of the output
        // gets through to read(), which then returns 0.
        if (poll(&ready, 1, timeoutMs) <= 0) return false;
        char buffer[4096];
        const ssize_t count = read(output_, buffer, sizeof buffer);
        if (count <= 0) {
            close(output_);
            output_ = -1;
            return false;
        }
        text_.append(buffer, static_cast<size_t>(count));
        return true;
    }

    // Above 0 while there is a child still to be waited for, -1 otherwise.
    pid_t pid_ = -1;
    int output_ = -1;
    std::string text_;
};

struct ChildRun {
    // The same value finish() gives for a program that could not be started.
    int status = -1;
    std::string output;
};

ChildRun runChild(const std::vector<std::string>& arguments, const std::vector<std::string>& variables) {
    ChildProcess child(arguments, variables);
    ChildRun run;
    // Must come before the output is copied, since finish() is what reads it to its end.
    run.status = child.finish();
    run.output = child.output();
    return run;
}

// Counts substrings, not lines, so "engine: initFirstGui" matches with either ending. The search
// goes on one character after each hit, so overlapping hits count too.
int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// While it lives, the test process takes in the orphans of the processes it starts, so that it
// sees every process that outlived the program and can wait for them.
class OrphansComeHere {
public:
    // Linux hands the orphans of a descendant to the nearest ancestor with this attribute instead
    // of to init. It holds for the whole process, so the destructor takes it back.
    OrphansComeHere() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~OrphansComeHere() { prctl(PR_SET_CHILD_SUBREAPER, 0); }

    // True once no child process is left (each ended one is reaped); false when some still run
    // after 20 s, which are then killed so that they do not outlive the test as well.
    static bool allEnded() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            // Waits for any child, so it would also take the exit status of a ChildProcess still
            // in use; call it only after those are gone. A positive result means one was reaped
            // and the loop asks again at once, 0 means some still run, and ECHILD means none are
            // left.
            const pid_t ended = waitpid(-1, nullptr, WNOHANG);
            if (ended < 0 && errno == ECHILD) return true;
            if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        killChildren();
        return false;
    }

private:
    // In rounds: the children of a killed child come here only after it died.
    static void killChildren() {
        // At most 100 rounds of 10 ms, so about one second is spent even if a process cannot be
        // ended.
        for (int round = 0; round < 100; ++round) {
            // The kernel lists children per thread, under the thread that owns them, so each
            // thread's directory has to be read.
            if (DIR* tasks = opendir("/proc/self/task")) {
                while (const dirent* task = readdir(tasks)) {
                    if (task->d_name[0] == '.') continue;
                    std::ifstream children(std::string("/proc/self/task/") + task->d_name + "/children");
                    for (pid_t child; children >> child;) kill(child, SIGKILL);
                }
                closedir(tasks);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            while (waitpid(-1, nullptr, WNOHANG) > 0) {
            }
            // Leaves as soon as no child remains. If the last kills freed further orphans, they
            // are children of this process by now and the next round finds them.
            if (waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD) return;
        }
    }
};

TEST(ShellProcess, EveryWayToEndStopsAtAFrameWithStatusZeroAndOneOrderlyEnd) {
    const std::vector<std::string> offscreen = {"SDL_VIDEODRIVER=offscreen", "KELNO_HEADLESS=1",
                                                "KELNO_START=offline"};
    // The word goes to the child as its argument and picks the way it ends. Each way has to give
    // the same result, so the checks do not depend on it.
    for (const char* ending : {"host_quit", "close", "alert", "signal"}) {
        SCOPED_TRACE(ending);
        const ChildRun run = runChild({ending}, offscreen);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(occurrences(run.output, "engine: startOfflineGame"), 1) << run.output;
        EXPECT_EQ(occurrences(run.output, "engine: shutdownGame"), 1) << run.output;
    }
}

TEST(ShellProcess, WithoutADisplayOneLineNamesKelnoHeadlessAndTheStatusIsOne) {
    struct Case {
        const char* name;
        std::vector<std::string> variables;
        int status;
    };
    // ChildProcess drops inherited display variables, so an empty list really means that none is
    // set. The value 0 does not count as headless. The last row shows that the start works when
    // headless is asked for.
    const Case cases[] = {
        {"no variable names a display", {}, 1},
        {"KELNO_HEADLESS=0 and no display", {"KELNO_HEADLESS=0"}, 1},
        // SDL would take its offscreen driver in place of the X server that is not there.
        {"DISPLAY names no X server", {"DISPLAY=:4095"}, 1},
        {"SDL_VIDEODRIVER names a driver that is not there", {"SDL_VIDEODRIVER=no-such-driver"}, 1},
        {"headless needs no display", {"KELNO_HEADLESS=1"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> variables = c.variables;
        variables.push_back("KELNO_START=offline");
        const ChildRun run = runChild({"host_quit"}, variables);
        EXPECT_EQ(run.status, c.status) << run.output;
        // The message must name the way out exactly once, and only when the start is refused.
        EXPECT_EQ(occurrences(run.output, "KELNO_HEADLESS=1"), c.status == 1 ? 1 : 0) << run.output;
        if (c.status == 1) {
            // The refusal comes before any engine call, so there is nothing to shut down either.
            EXPECT_EQ(occurrences(run.output, "engine:"), 0) << run.output;
        } else {
            EXPECT_EQ(occurrences(run.output, "engine: shutdownGame"), 1) << run.output;
        }
    }
}

// A box on screen, without KELNO_HEADLESS: the child's boxes are shown by their own processes,
// whose stand-in box waits with a child of its own, as SDL's drawing child would.
const std::vector<std::string> kBoxOnScreen = {"SDL_VIDEODRIVER=offscreen", "KELNO_START=offline",
                                               "SHELL_CHILD_NO_SCRIPTS=1"};

TEST(ShellProcess, WhileABoxIsUpSigtermAndTheWindowsCloseEndTheProgramAndNoProcessOutlivesIt) {
    struct Case {
        const char* name;
        int signal;
        int status;
    };
    // SIGTERM gives status 0 and not 128 + 15, because the shell turns it into an orderly end.
    // SIGKILL leaves the program no chance to act, so its row expects no shutdownGame, but the
    // box's processes must still go away.
    const Case cases[] = {
        {"SIGTERM", SIGTERM, 0},
        // The child closes its window when it gets SIGUSR1.
        {"the window's close", SIGUSR1, 0},
        {"SIGKILL", SIGKILL, 128 + SIGKILL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created before the child, so processes orphaned at any moment come here, and it outlives
        // the inner block so that allEnded() can still collect them.
        OrphansComeHere orphans;
        {
            ChildProcess child({"stay"}, kBoxOnScreen);
            // The signal must arrive while the box is showing, not during the start, so the test
            // waits for the box's own line first.
            ASSERT_TRUE(child.waitForOutput("box: up ")) << child.output();
            EXPECT_EQ(
                occurrences(child.output(), "box: Talvoren | No offline scripts were found in /nowhere/.\n"),
                1)
                << child.output();
            kill(child.pid(), c.signal);
            // Reads to the end of the output, which comes only when every process holding the pipe
            // has let go of it, the box's included.
            EXPECT_EQ(child.finish(), c.status) << child.output();
            if (c.signal != SIGKILL) {
                EXPECT_EQ(occurrences(child.output(), "engine: shutdownGame"), 1) << child.output();
            }
        }
        // Runs after the block has destroyed the ChildProcess, so the wait for any child cannot
        // take a status that finish() still needs.
        EXPECT_TRUE(OrphansComeHere::allEnded());
    }
}

TEST(ShellProcess, TheAnswerOfABoxInItsOwnProcessReachesTheShell) {
    struct Case {
        const char* name;
        const char* ending;
        std::vector<std::string> variables;
        const char* taken;
        const char* notTaken;
    };
    // The answer is the index of the button: 0 is the alert's only button or the chooser's Online,
    // 1 is Offline. The chooser rows all set KELNO_START=online, so the Offline row shows that the
    // user's choice wins over the start setting.
    const Case cases[] = {
        {"the alert's button ends the run",
         "stay",
         {"KELNO_START=offline", "SHELL_CHILD_NO_SCRIPTS=1", "SHELL_CHILD_BOX_ANSWER=0"},
         "engine: startOfflineGame",
         "engine: initFirstGui"},
        {"the chooser's Online",
         "host_quit",
         {"KELNO_START=online", "SHELL_CHILD_CHOOSER=1", "SHELL_CHILD_BOX_ANSWER=0"},
         "engine: initFirstGui",
         "engine: startOfflineGame"},
        {"the chooser's Offline",
         "host_quit",
         {"KELNO_START=online", "SHELL_CHILD_CHOOSER=1", "SHELL_CHILD_BOX_ANSWER=1"},
         "engine: startOfflineGame",
         "engine: initFirstGui"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> variables = c.variables;
        variables.push_back("SDL_VIDEODRIVER=offscreen");
        const ChildRun run = runChild({c.ending}, variables);
        EXPECT_EQ(run.status, 0) << run.output;
        // Exactly one box per run: the answer is taken the first time and the box does not come
        // back.
        EXPECT_EQ(occurrences(run.output, "box: "), 1) << run.output;
        EXPECT_EQ(occurrences(run.output, c.taken), 1) << run.output;
        // Rules out that the shell starts one mode and then the other as well.
        EXPECT_EQ(occurrences(run.output, c.notTaken), 0) << run.output;
        EXPECT_EQ(occurrences(run.output, "engine: shutdownGame"), 1) << run.output;
    }
}

}  // namespace
}  // namespace shell_test

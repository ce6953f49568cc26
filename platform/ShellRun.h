// The steps of the program (Shell.h) one by one: the start, the game thread's body, the UI
// thread's loop with the chooser, the alert and the accelerometer, and the seams the tests use
// (the game-view steps, the message box, the accelerometer's reader).
#pragma once

#include <SDL.h>

#include "base/Seam.h"
#include "base/TString.h"
#include "platform/DesktopInput.h"
#include "platform/PlatformSettings.h"
#include "platform/Shell.h"

// --- the start, in the order runShell takes its steps ---------------------------------------

// KELNO_START: "online" leaves the mode alone, "offline" chooses offline play as the chooser
// would, unset runs the launch check (which asks for the chooser off WiFi). UI thread.
void applyStartSetting(PlatformSettings::Start start);

// The first "kelno://" or "kelno3://" argument; false when there is none or it was refused: more
// than 255 characters, or not representable in ISO Latin-1 (each refusal logs one line, as does
// every other argument, which is ignored). The URL comes back as Latin-1 text.
bool commandLineUrl(int argc, char** argv, TString& url);

// The engine's start on the game thread: the data folders, the login servers, the start-up list
// (whose last install sets the shell's hooks), the console log deleted, the client started with
// the program's path, the main window made. False, with one log line, when the client did not
// start or the main window was not made.
bool engineInit(const PlatformSettings& settings, const TString& programPath);

// --- the game thread -------------------------------------------------------------------------

// What the game thread asks of the game view (GameView.h), a seam (base/Seam.h); the bodies
// drive one GameView. Tests put recording steps in its place (testing/ScopedSeam.h).
class ShellViewSteps {
public:
    virtual ~ShellViewSteps() = default;
    virtual bool create(SDL_Window* window);
    virtual void drawSplash();
    virtual void drawView();
    // The monotonic time (seconds) at which the next frame is due.
    virtual double nextFrameTime();
    virtual void destroy();
    // Sleeps until the monotonic time given (at once when it has passed).
    virtual void sleepUntil(double deadline);
};
inline ShellViewSteps& shellViewSteps() {
    return Seam<ShellViewSteps>::get();
}

struct GameThreadStart {
    PlatformSettings settings;
    TString programPath;
    // The command-line URL, handed to the engine before the first GUI; empty for none.
    TString url;
    // The window and its context, made current on the game thread; null in tests.
    SDL_Window* window = nullptr;
    void* context = nullptr;
};

// The game thread's body: the engine's start, the wait for the chooser, the splash, the URL, the
// first GUI (online) or the offline start, then paced frames until a quit is requested, then the
// end (shutdownGame once, the view destroyed, the context released).
void runGameThread(const GameThreadStart& start);

// The orderly end of the game: shutdownGame through the shell's engine table, at most once per
// run, whoever asks.
void shutdownGameOnce();

// Asks the program to end at the next frame boundary and wakes a game thread that waits for the
// chooser (the shell's quit hook, the window's close, the alert's dismissal).
void requestShellQuit();

// --- the chooser and the alert (UI thread) ---------------------------------------------------

// The chooser's text for the preferred language: only exactly "fr" and "de" have their own.
const char* chooserMessage(const TString& language);

struct NoInternetAlertTexts {
    const char* title;
    const char* message;
    const char* button;
};
NoInternetAlertTexts noInternetAlertTexts(const TString& language);

// The dialogs are message boxes. While the UI loop runs, each is shown by a process of its own
// (MessageBoxProcess.h) and answered later in the loop, so the loop still ends the program on
// SIGTERM or the window's close while a box is up, and the box goes with it; outside the loop, or
// when a test set its own box, the box is shown and answered at once.

// The user's answer: offline play or online; wakes the game thread waiting for it.
void answerChooser(bool offline);
// Shows the online/offline chooser and answers it. Headless, or when no message box can be
// shown, one line is logged and the answer is the default, "Offline"; closing the box without a
// button also takes the default.
void showOnlineChooser();
// Shows the no-internet alert; its dismissal ends the program like a quit. Headless, or when the
// box cannot be shown, the texts are logged and the alert counts as dismissed.
void showNoInternetMessage();
// The engine's side (PlatformShell::showNoInternetAlert): the alert on the UI thread, waited for
// until it is up, not until it is answered.
void showNoInternetAlertOnUiThread();
// The alert of an offline start that found no offline scripts: `message` says what is missing
// and where it was looked for. It ends the program like the no-internet alert.
void showNoOfflineScriptsMessage(const TString& message);
// The same from the game thread: on the UI thread, waited for until it is up.
void showNoOfflineScriptsAlertOnUiThread(const TString& message);

// Whether the dialogs take their default answers without showing anything (KELNO_HEADLESS).
void setShellHeadless(bool headless);
bool shellHeadless();
// How a message box is put on screen: SDL_ShowMessageBox unless a test set another (null
// restores it). A box's own process shows it this way; so does the shell at once when a test set
// one.
using ShellMessageBox = int (*)(const SDL_MessageBoxData* data, int* buttonId);
void setShellMessageBox(ShellMessageBox show);
ShellMessageBox shellMessageBox();

// --- the UI thread's loop ---------------------------------------------------------------------

// Where the 480 x 320 picture lies in a window of the given size (window coordinates), as the
// game view draws it (fitPicture: the largest whole scale that fits, centred), with the window's
// size for the fingers.
WindowPlacement placementForWindow(int width, int height);

// Reads the accelerometer: a game controller's acceleration in g, or what a test injected.
using AccelerometerReader = bool (*)(float& x, float& y, float& z);
// Null puts back the game controller's sensor.
void setAccelerometerReader(AccelerometerReader reader);
// One reading handed to the shell state when one is available (UI thread, 30 times a second).
void pollAccelerometer();

// Runs the UI loop with the game thread until the game thread has ended: starts it, shows the
// chooser when the mode asks for it, handles SDL's events, the game thread's hand-overs and the
// boxes' answers, polls the accelerometer, then ends the boxes still up and joins the game
// thread. Returns the status (0).
int runUiLoop(const GameThreadStart& start);

// Back to the start state of a run (tests): the run-once end, the dialogs, the accelerometer.
void resetShellRun();

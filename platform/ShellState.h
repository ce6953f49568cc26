// The state the UI thread and the game thread share: which platform UI is over the game, the
// offline choice, the layout flag and the request to end (the last accelerometer reading is kept
// in client/Accelerometer.h).
// Every member is safe to use from either thread.
#pragma once

#include <atomic>

// The last accelerometer reading lives in client/, where the games read it too.
#include "client/Accelerometer.h"

// Which platform UI is over the game; selects the frame step and which input records the engine
// takes.
enum class ShellUIMode : int {
    Running = 0,
    Keyboard = 1,
    ImagePicker = 2,
    ContactPicker = 3,
    OnlineChooser = 4,
};

namespace shell {

ShellUIMode uiMode();
void setUIMode(ShellUIMode mode);
// The chooser's "Offline": the flag is stored before the mode leaves OnlineChooser, so a thread
// that saw the mode change sees the flag.
void chooseOffline();
bool offlineChosen();

// Set by the UI thread when the window was laid out again; taken by the game thread.
void setLayoutChanged();
bool takeLayoutChanged();

// The program is to end at the next frame boundary (window closed, HostProgram::quit, the message box's
// quit, the no-internet alert dismissed).
void requestQuit();
bool quitRequested();

// Back to the start state (tests).
void resetShellState();

}  // namespace shell

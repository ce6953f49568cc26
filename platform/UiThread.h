// The hand-over from the game thread to the UI thread: the game thread asks for platform UI (the
// chooser, an alert, a picker, the text input) by running a function on the UI thread and waiting
// until it has run, not until the user has answered; the answer comes back on the input queue.
#pragma once

#include <functional>

// Runs the function on the UI thread and waits for it. While no UI loop is registered (tests,
// before the window exists, after it is gone) the function runs at once on the calling thread.
void runOnUiThreadAndWait(const std::function<void()>& function);

// The UI loop's way of taking such functions: the poster is called on the requesting thread and
// returns once the UI thread has run the function. Null: run directly.
using UiThreadPoster = void (*)(const std::function<void()>& function);
void setUiThreadPoster(UiThreadPoster poster);

// A message box in a process of its own, so that the UI thread's loop goes on while the box is
// up and SIGTERM or the window's close still end the program at the next frame. SDL's box blocks
// the thread that shows it until it is answered, and on X11 it draws the box in a child process
// it forks (a dialog program on Wayland), which nothing ends when the program dies. Here the
// program runs itself again as the box's process ("--message-box" and the box's texts as
// arguments), in a process group of its own; that process shows the box through SDL and writes
// the answer back through a pipe.
//
// Ending. A box still up when the program ends goes with its whole process group (SDL's drawing
// child or dialog program included). When the program dies without ending it (SIGKILL), the
// kernel sends the box's process SIGTERM (the parent-death signal), and it ends its group itself.
// So no process of the program outlives it.
//
// Threads: starting, taking the answers and closing on the UI thread; one watcher thread per box
// waits for its process and then wakes the UI thread.
#pragma once

#include <SDL.h>

#include <functional>
#include <string>

struct MessageBoxAnswer {
    // False when the box could not be shown (no display, no process); `error` says why.
    bool shown = false;
    // The button's id; -1 when the box was closed without a button.
    int button = -1;
    std::string error;
};
using MessageBoxAnswered = std::function<void(const MessageBoxAnswer& answer)>;

// Starts the box's process (the texts, flags and buttons of `data`; its window and colours stay
// behind). `answered` runs later on the UI thread, from takeMessageBoxAnswers, after `wake` (on
// the watcher thread) said the process has ended. When no process can be started, `answered`
// runs at once with the reason.
void startMessageBoxProcess(const SDL_MessageBoxData& data, MessageBoxAnswered answered, void (*wake)());
// Runs the answers of the boxes whose processes have ended (UI thread, in its loop).
void takeMessageBoxAnswers();
// Ends every box still up, each with its process group, and waits for their processes; their
// answers are dropped (the end of the UI loop).
void closeMessageBoxes();

// The box's process: whether the arguments ask for it (runShell's first question).
bool isMessageBoxProcess(int argc, char** argv);
// Its whole run: shows the box with `show` (SDL_ShowMessageBox in the program) and writes the
// answer back; returns the process status (2, with one line on standard error, for arguments
// that are not a box's).
int runMessageBoxProcess(int argc, char** argv, int (*show)(const SDL_MessageBoxData* data, int* buttonId));

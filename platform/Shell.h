// The program: the launch check, the window and its UI thread, the game thread with the engine's
// start and its paced frames, and the end at a frame boundary.
//
// Threads. The main thread reads the settings, makes the window and its GLES 1.1 context (then
// lets go of the context) and becomes the UI thread: it runs SDL's event loop, turns input into
// records of the input queue, shows the chooser and the alert and runs what the game thread hands
// it (UiThread.h). The game thread makes the context current, does every engine call from the
// engine's start to its end and paces the frames. The program ends only at a frame boundary: a
// quit request (window closed, HostProgram::quit, the alert dismissed, SIGINT/SIGTERM) lets the game
// thread finish its frame, run shutdownGame once and release the context; the UI thread then
// joins it and the process returns status 0.
//
// The steps of the start and the two threads' parts, for tests: ShellRun.h.
#pragma once

// Runs the client; returns the process status. `installEngine` is the start-up list. The data
// folder compiled into the program is the program's own folder. Without a display, unless
// headless or SDL_VIDEODRIVER names a driver, one line says so and the status is 1. Started with
// "--message-box" as its first argument, the program only shows that box (MessageBoxProcess.h).
int runShell(int argc, char** argv, void (*installEngine)());
// The same with the data folder compiled into the program (used when KELNO_DATA_DIR is unset).
int runShell(int argc, char** argv, void (*installEngine)(), const char* builtInDataFolder);

// Sets the five host hooks (cursor, file names, the two URL hooks, quit) (installPlatform).
void installHostHooks();

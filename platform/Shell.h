// The program: the launch check, the window and its UI thread, the game thread with the engine's
// start and its paced frames, and the end at a frame boundary.
#pragma once

// Runs the client; returns the process status. `installEngine` is the start-up list.
int runShell(int argc, char** argv, void (*installEngine)());

// Sets the five host hooks (cursor, file names, the two URL hooks, quit) and the no-internet
// alert of ShellHooks (installPlatform).
void installShellHooks();

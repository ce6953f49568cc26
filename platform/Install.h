// What the platform layer adds to the engine at start-up: the five host hooks, the shell's entries
// of the client's ShellHooks and the shell's script functions. Called last by installEngine().
// Idempotent; game thread.
#pragma once

void installPlatform();

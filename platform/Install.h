// What the platform layer adds to the engine at start-up: the five host hooks, the desktop's
// answers to the client's PlatformShell seam and the shell's script functions. Called last by
// installEngine(). Idempotent; game thread.
#pragma once

void installPlatform();

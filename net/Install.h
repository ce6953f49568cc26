// What the network client adds to the engine at start-up: its script functions (the ping
// connection's two). Idempotent; game thread. Fills no hook table yet: the game-server client
// installs the network hooks of base/hooks.h when it lands.
#pragma once

void installNet();

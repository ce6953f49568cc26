// What the game session adds to the engine at start-up: the routes from the window layer, the
// GUI and the world-view controls into the game, the session steps the connection handling, the
// game GUI and shutdown provide, and the chat bar's script function. Idempotent; game thread.
#pragma once

void installSession();

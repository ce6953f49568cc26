// The input routing's part of installClient(): the window layer's pointer, resize, water-level
// and close entries, the per-tick reset of the input deltas, the two window requests of the game
// keys and the session step that sets up the default key bindings.
#pragma once

void installInputRouting();

// What the GUI controls add to the engine at start-up: their script classes and creators, and
// the world-view entries of the client's seams. Idempotent; game thread.
#pragma once

void installGuiControls();

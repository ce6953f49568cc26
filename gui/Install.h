// What the GUI core adds to the engine at start-up: its script classes, creators and functions,
// and the GUI slots of the client's seams. Idempotent; game thread.
#pragma once

void installGuiCore();

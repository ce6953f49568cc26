// What the client controller adds to the engine at start-up: its seams' providers, its
// script functions and its file-refresh steps. Idempotent; game thread.
#pragma once

void installClient();

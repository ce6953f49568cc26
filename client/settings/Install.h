// What the client's settings add to the engine at start-up: key bindings, options and the login
// store. Idempotent; game thread.
#pragma once

void installClientSettings();

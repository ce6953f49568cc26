// What the network client adds to the engine at start-up: the server name ("Offline"), the
// network hooks of base/hooks.h, the client's connection, server-change and account hooks
// (client/hooks.h, client/settings/hooks.h), the player lookups of script/hooks.h, and its script
// names (the ping connection's functions, the server name, start-connect texts and server warp).
// Idempotent; game thread.
#pragma once

void installNet();

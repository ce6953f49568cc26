// Switches the players, NPCs and weapons on: registers their script tables and fills the hook
// entries they answer. Idempotent.
#pragma once

void installActors();

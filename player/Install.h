// Switches the local player on: registers its script table and fills the hook entries it
// answers (the local player, its timer, view, neighbourhood and levels). Idempotent.
#pragma once

void installPlayer();

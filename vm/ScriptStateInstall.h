// Installs the working per-object script state into the object model's hooks: from then on every
// object that needs a script state gets a TScriptStateImpl. Called by the engine's script
// start-up and by tests; calling it again changes nothing.
#pragma once

void installScriptStates();

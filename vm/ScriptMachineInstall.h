// Installs the script machine into the object model's hooks: from then on the universe's machine
// pool makes TScriptMachineImpl machines. Called by the engine's script start-up and by tests;
// calling it again changes nothing.
#pragma once

void installScriptMachine();

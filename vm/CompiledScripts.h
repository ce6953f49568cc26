// Installs the compiled-code side of the script machine into the object model's hooks: from
// then on newScript makes TCompiledScript objects (class scripts and objects' own scripts).
// Called by the engine's script start-up and by tests; calling it again changes nothing.
#pragma once

void installCompiledScripts();

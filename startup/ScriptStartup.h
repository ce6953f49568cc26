// The script engine's start-up list: base, the script object model, the machine and the built-in
// library, bottom-up, and nothing above them (the prefix of startup/EngineList.h's list through
// scriptlib). A headless script run (tools/krun) calls it once before anything else and links
// kelno_startup_script, so it loads none of the drawing, sound or network libraries. Calling it
// again changes nothing. Game thread only.
#pragma once

void installScriptEngine();

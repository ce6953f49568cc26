// One call that wires the whole script engine into the hooks of the layers below it: compiled
// scripts, the machine, the engine set-up, per-object script states, the offline script cache,
// the built-in library's random numbers and regions, and the object model's file, log and
// translation events. The program calls it once at start-up, before initScripting(); tools and
// tests that run scripts do the same. Game thread only.
#pragma once

void installScriptEngine();

// Process-wide switches of the script engine.
#pragma once

// Behind the global script variable "scriptlogwritetoreadonly": writes to read-only
// properties are reported while it is on. Off at start.
extern bool scriptlogwritetoreadonly;
// The function-profiling switch (off at start) and the start of its period in absolute-time
// seconds.
extern bool functionProfilingEnabled;
extern double functionProfilingStart;

// Registers the global script variable over scriptlogwritetoreadonly (installScript does).
void registerScriptSwitches();

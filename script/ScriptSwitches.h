// Process-wide switches of the script engine.
#pragma once

// Behind the global script variable "scriptlogwritetoreadonly": writes to read-only
// properties are reported while it is on. Off at start.
extern bool scriptlogwritetoreadonly;
// The function-profiling switch (off at start; read it freely, set it with setFunctionProfiling)
// and the start of its period in absolute-time seconds.
extern bool functionProfilingEnabled;
extern double functionProfilingStart;
// Sets the function-profiling switch and calls functionProfilingSwitched, which lets the script
// machines keep their own note of it (their returns ask one note for everything they may have to
// do besides giving back the frame).
void setFunctionProfiling(bool on);
// Called after every setFunctionProfiling; null while nothing listens (the script machines set it).
extern void (*functionProfilingSwitched)();

// Registers the global script variable over scriptlogwritetoreadonly (installScript does).
void registerScriptSwitches();

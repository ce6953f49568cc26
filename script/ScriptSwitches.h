// Process-wide switches of the script engine.
#pragma once

// Behind the global script variable "scriptlogwritetoreadonly": writes to read-only
// properties are reported while it is on. Off at start.
extern bool scriptlogwritetoreadonly;
// The function-profiling switch (off at start; read it freely, set it with setFunctionProfiling)
// and the start of its period in absolute-time seconds.
extern bool functionProfilingEnabled;
extern double functionProfilingStart;
// Sets the function-profiling switch and tells the script machine (MachineServices::
// functionProfilingSwitched, script/hooks.h), whose machines keep their own note of it (their
// returns ask one note for everything they may have to do besides giving back the frame).
void setFunctionProfiling(bool on);

// Registers the global script variable over scriptlogwritetoreadonly (installScript does).
void registerScriptSwitches();

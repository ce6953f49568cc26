// What the script objects need of the script machine and its compiled code, reached through
// one table of hooks.
//
// The object model is built before the interpreter, so every service here has a working or
// empty default: script states and machines are the inert bases, arrays are plain arrays that
// the caller owns, diagnostics are discarded. The interpreter installs its hooks when it
// starts; tests install a recording double and call resetScriptMachineHooks() afterwards.
// Game thread only.
#pragma once

#include "base/TString.h"

class TKelnoVar;
class TScript;
class TScriptMachine;
class TScriptState;
class TStringList;

struct ScriptMachineHooks {
    // Makes the script state of an object. Default: the inert TScriptState.
    TScriptState* (*newScriptState)(TKelnoVar* owner) = nullptr;
    // Makes a script machine. Default: the inert TScriptMachine.
    TScriptMachine* (*newScriptMachine)() = nullptr;
    // Makes a compiled script: a class's under its name, an object's own with an empty name.
    // Default: the inert TScript.
    TScript* (*newScript)(const TString& name) = nullptr;
    TKelnoVar* (*newArrayVar)(bool temporary) = nullptr;
    TKelnoVar* (*newArrayVarFromString)(const TString& text) = nullptr;
    TKelnoVar* (*newArrayVarFromStringList)(TStringList* list, bool temporary) = nullptr;
    void (*releaseVar)(TKelnoVar* obj) = nullptr;
    void (*initScripting)() = nullptr;
    void (*scriptDebugMessage)(TScriptState* state, const TString& text) = nullptr;
};

// The process-wide table; the interpreter and tests set its fields directly.
ScriptMachineHooks& scriptMachineHooks();
// Back to every default (tests).
void resetScriptMachineHooks();

// The calls the object model makes; each uses its hook when one is set.
TScriptState* newScriptState(TKelnoVar* owner);
TScriptMachine* newScriptMachine();
TScript* newScript(const TString& name);
// A new unnamed empty array. A temporary one belongs to the running call frame; without a
// running interpreter (the default) every array belongs to the caller.
TKelnoVar* newArrayVar(bool temporary);
// A new array whose elements are the comma-separated parts of text; a text that is no token
// list becomes one element.
TKelnoVar* newArrayVarFromString(const TString& text);
// A new array with one text element per list entry, in order; a null list gives an empty array.
TKelnoVar* newArrayVarFromStringList(TStringList* list, bool temporary);
// Nothing for null; an object in the active list is only destroyed (the universe tick deletes
// it later); any other object is deleted.
void releaseVar(TKelnoVar* obj);
// Script start-up, once before any script: creates the universe when there is none and merges
// every registered class table with its parents. Repeating it creates and merges nothing new.
void initScripting();
// The sink of script diagnostics; the default discards the text.
void scriptDebugMessage(TScriptState* state, const TString& text);

// Behind the global script variable "scriptlogwritetoreadonly": writes to read-only
// properties are reported while it is on. Off at start.
extern bool scriptlogwritetoreadonly;
// The function-profiling switch (off at start) and the start of its period in absolute-time
// seconds.
extern bool functionProfilingEnabled;
extern double functionProfilingStart;

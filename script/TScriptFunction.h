// TScriptFunction: a script-visible function object. It knows the compiled script that holds
// its code, the position of its first command and its access level. A compiled script's
// function table holds one under each function's name; a script that stores one in a variable
// of an object replaces the object's function of that name, when the function's script has the
// rights for it.
//
// Each function keeps the idle call frames of its calls (framePool), so that calling it again
// does not allocate a frame; the script machine takes frames from the pool and gives them back
// (vm/TCallStackEntry.h). The pool only grows, to the deepest nesting of calls, and its frames
// die with the function.
#pragma once

#include <cstdint>

#include "base/TList.h"
#include "base/TString.h"
#include "script/TKelnoVar.h"

class TScript;

class TScriptFunction : public TKelnoVar {
public:
    // Access levels.
    static constexpr uint8_t accessProtected = 0;
    static constexpr uint8_t accessPublic = 1;
    static constexpr uint8_t accessPublicSoap = 2;

    // A native object named like the function that reads as its name: value kind object, the
    // "TScriptFunction" class table when one is registered, an empty frame pool.
    TScriptFunction(const TString& name, TScript* script, uint8_t accessLevel, int32_t instruction = 0);
    // Deletes the pooled frames.
    ~TScriptFunction() override;

    // The compiled script holding the code; not owned; may be null.
    TScript* script;
    uint8_t accessLevel;
    // Position of the function's first command in the script's code.
    int32_t instruction;
    // Set only on the main body of a compiled script.
    uint8_t isMain = 0;
    // Idle call frames (TKelnoVar* of the frame class), reused last in, first out; owned.
    TList framePool;
};

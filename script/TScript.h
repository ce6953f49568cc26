// TScript: a compiled script, serving as an object's own script and as a class script. It is a
// script object itself, so its "joinedclasses" variable can be read by scripts.
//
// The compiled-code units fill and run it; this base holds the fields that the object model
// reads and answers every call with nothing (no code, no functions).
#pragma once

#include <cstdint>

#include "base/THashList.h"
#include "base/TList.h"
#include "base/TString.h"
#include "script/TKelnoVar.h"

class TScriptFunction;
class TStringList;

class TScript : public TKelnoVar {
public:
    // An empty class script of that name.
    explicit TScript(const TString& name);
    ~TScript() override;

    // A function of the script's table, then of its joined classes; null when none.
    virtual TScriptFunction* findFunction(const TString& name);
    // Parses compiled code into the script.
    virtual void loadCode(const TString& code);
    // Loads the class's cached code, or requests the class when there is none.
    virtual void loadClassFile();
    // Loads the class from its cache file when the copy is valid for the encoding mode, the
    // 8-byte key (or null) and the CRC-32 of its body; else requests the class once. Nothing
    // here; compiled scripts override it.
    virtual void loadClassFile(int mode, const uint8_t* key, uint32_t crc) {}
    // The server announced the class with that mode, key and CRC (0: the class has no code).
    // Nothing here; compiled scripts override it.
    virtual void receiveClass(int mode, const uint8_t* key, uint32_t crc) {}
    // The per-function time shares of script (and its joined classes) while function profiling
    // is on, each line starting with indent; nothing while it is off.
    static void getProfileLines(TScript* script, TStringList* list, const TString& indent);
    // The lines of this script for getProfileLines; compiled scripts override it.
    virtual void appendProfileLines(TStringList* list, const TString& indent) {}

    // True when the instruction list holds at least one command.
    bool hasCode() const { return commands && commands->count() > 0; }

    // The compiled commands in order; owned by the compiled-code units.
    TList* commands = nullptr;
    // Function entries by name, each with its access level.
    THashList* functions = nullptr;
    // The rights the code runs with. Changed through setRightsFrom, or before the code is loaded
    // or the class is listed (both take a stamp): a call site that found its record holding
    // skips the rights check while no stamp moves.
    int32_t rightsLevel = 0;
    // The class scripts (TScript*) joined to this one, in join order; not owned.
    TList* joinedClasses = nullptr;
    // Objects using this script.
    int32_t userCount = 0;
    // 1 while the class code is awaited; cleared when code arrives.
    uint8_t pending = 0;
    // Cleared when code is loaded; set when a call frame runs past the script's last command.
    uint8_t finished = 0;
    // Set by the compiled-code units on the scripts they make: the machine asks at every call
    // and return whether a script holds compiled code, and a flag answers that without a cast.
    uint8_t compiledCode = 0;
};

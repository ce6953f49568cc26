// TScriptMachine: the interpreter context of the current universe, as the object model sees
// it. The interpreter derives from it; this base runs nothing and forgets nothing.
//
// The four current-object pointers are process-wide: running code addresses those objects,
// and a destroyed object is cleared from each pointer that holds it.
#pragma once

#include "base/THashList.h"
#include "base/TString.h"

class TKelnoVar;

class TScriptMachine {
public:
    TScriptMachine() = default;
    TScriptMachine(const TScriptMachine&) = delete;
    TScriptMachine& operator=(const TScriptMachine&) = delete;
    virtual ~TScriptMachine();

    // Removes every reference to a destroyed object from the machine (registers, call frames,
    // value stack).
    virtual void forgetObject(TKelnoVar* object);
    // A native object of a registered script type, named name, added to the current universe;
    // null (after a message) for an unknown type.
    virtual TKelnoVar* createObjectByType(const TString& typeName, const TString& name);

    // The object whose script is executing; null when no script runs. Its protectionLevel
    // decides rights and its script state receives diagnostics.
    TKelnoVar* currentObject = nullptr;
};

// The objects that running code currently addresses. currentNPC is the NPC whose script is
// running (null for other objects). The current player and NPC decide the level that bare names
// are looked up in: each change of them takes a stamp (base/THashList.h: Stamped).
extern Stamped<TKelnoVar*> currentPlayer;
extern TKelnoVar* basePlayer;
extern Stamped<TKelnoVar*> currentNPC;
extern TKelnoVar* baseNPC;

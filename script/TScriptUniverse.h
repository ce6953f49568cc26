// TScriptUniverse: the root of a script world, itself a script object whose dynamic variables
// are the world's named objects.
//
// This header holds the part of the universe that script objects rely on: the process-wide
// current universe, the named objects, the table of links whose targets died, the active list
// and the running script machine. Every use of a universe goes through currentUniverse; with
// none, those steps do nothing.
#pragma once

#include <cstdint>

#include "base/THashList.h"
#include "base/TList.h"
#include "script/TKelnoVar.h"

class TScriptMachine;

class TScriptUniverse : public TKelnoVar {
public:
    // Unnamed, native, value kind object; empty link table and active list; no machine.
    // Becomes the current universe when there is none.
    TScriptUniverse();
    // Frees the link records still waiting in its table and its lists; the script machine is
    // deleted with it.
    ~TScriptUniverse() override;

    // Takes obj out of the named objects without deleting it.
    virtual void removeObject(TKelnoVar* obj);

    // Links of destroyed objects by the dead object's name, waiting for a new object of that
    // name or for their last reference; owned.
    THashList* orphanedLinks = nullptr;
    // TKelnoVar* whose processEvents runs each tick; not owned.
    TList* activeList = nullptr;
    // 1 while the tick walks the active list.
    uint8_t running = 0;
    // The script machine running now; null when none; owned.
    TScriptMachine* machine = nullptr;
};

// The universe whose scripts run; null when there is none.
extern TScriptUniverse* currentUniverse;

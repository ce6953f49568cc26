// TStaticVar: the base of every native object that scripts create by type name (sockets,
// requests, physics tables, TActionScriptVar). It registers itself with the current universe,
// whose collector frees it once scripts no longer reach it.
//
// Engine code that keeps such an object by pointer pins it (TKelnoVar::pin): a pinned object is
// a root of the collection, and neither the tick nor a script's destroy deletes it.
#pragma once

#include <cstdint>

#include "script/TKelnoVar.h"

class TProperties;
class TScriptUniverse;

class TStaticVar : public TKelnoVar {
public:
    // Native, value kind object, text = name, the "TStaticVar" class table; appended to the
    // current universe's native objects when there is one.
    explicit TStaticVar(const TString& name);
    // Leaves the native objects of the universe it was registered with.
    ~TStaticVar() override;

    // When marked as garbage: clears the mark and keeps what the object holds.
    void markAsNonGarbage() override;

    // The collector's mark: set at the start of a collection, cleared when reached.
    uint8_t garbage = 0;
    // The universe whose native-object list holds this object; null when none.
    TScriptUniverse* universe = nullptr;
    // Where it sits in that list, so that leaving it costs no search.
    int32_t nativeIndex = -1;
};

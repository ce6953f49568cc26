// TKelnoListArrayVar: a read-only native array whose elements are a list that someone else
// keeps (the universe's player and NPC lists). The list is shown live, not copied; the array
// never deletes the list or its objects.
#pragma once

#include "base/TList.h"
#include "script/TKelnoVar.h"

class TKelnoListArrayVar : public TKelnoVar {
public:
    // Native, value kind object, an array whose text is its name, elements = list (shared).
    TKelnoListArrayVar(const TString& name, TList* list);
    // Lets go of the list before the object is torn down.
    ~TKelnoListArrayVar() override;
};

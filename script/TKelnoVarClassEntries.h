// A walk over the class-table entries of an object and of the objects joined to it, for the
// listings that the object model writes.
#pragma once

#include "base/THashList.h"
#include "base/TList.h"
#include "script/TKelnoVar.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"

// Calls visit(owner, entry) for every entry of the class table of `object` and then of each
// object joined to it (one level), in table order; nothing when `object` has no class table.
template <typename Visit>
void forEachClassEntry(TKelnoVar* object, Visit visit) {
    if (!object->classTable) return;
    TList objects;
    object->collectJoined(&objects);
    for (int i = 0; i < objects.count(); ++i) {
        auto* owner = static_cast<TKelnoVar*>(objects.get(i));
        if (!owner || !owner->classTable) continue;
        THashListIterator it(owner->classTable);
        while (THashListObject* item = it.next()) visit(owner, static_cast<TScriptProperty*>(item));
    }
}

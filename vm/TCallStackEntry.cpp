#include "vm/TCallStackEntry.h"

#include "base/Clock.h"
#include "script/TScriptFunction.h"
#include "vm/TCallStackEntryProperties.h"
#include "vm/TScriptStackCell.h"

TCallStackEntry::TCallStackEntry(const TString& functionName) : TKelnoVar(functionName) {
    text = functionName;
    textValid = 1;
    valueKind = valueObject;
    classTable = TCallStackEntryProperties::get();
    startTime = getAbsoluteTime();
}

TCallStackEntry::~TCallStackEntry() {
    for (int i = 0; i < localCells.count(); ++i) delete static_cast<TScriptStackCell*>(localCells.get(i));
    localCells.clear();
}

TScriptFunction* TCallStackEntry::function() {
    return dynamic_cast<TScriptFunction*>(functionReference.readObject());
}

TScriptStackCell* TCallStackEntry::localSlot(int n) {
    if (n < 0 || n >= maxLocalSlots) return nullptr;
    while (localCells.count() <= n) localCells.add(new TScriptStackCell);
    return static_cast<TScriptStackCell*>(localCells.get(n));
}

void TCallStackEntry::resetForReuse() {
    for (int i = 0; i < localCells.count(); ++i) {
        auto* cell = static_cast<TScriptStackCell*>(localCells.get(i));
        if (cell->kind != TScriptStackCell::kindNumber || cell->number != 0) vm::clearCell(cell);
    }
    if (variables) {
        THashListIterator it(variables);
        while (THashListObject* object = it.next()) {
            auto* var = static_cast<TKelnoVar*>(object);
            if (var->valueKind != valueNumber || var->number != 0 || var->reference) {
                var->writeFloat(0);
                var->valueKind = valueNone;
            }
            // What the previous call left below a variable goes too.
            if (var->variables && var->variables->count() > 0) var->clearVars();
        }
    }
    startTime = getAbsoluteTime();
    accumulatedTime = 0;
}

TCallStackEntry* vm::acquireFrame(TScriptFunction* function) {
    if (!function) return nullptr;
    TList& pool = function->framePool;
    if (pool.count() == 0) {
        auto* frame = new TCallStackEntry(function->name);
        frame->functionReference.setReference(function);
        return frame;
    }
    const int last = pool.count() - 1;
    auto* frame = static_cast<TCallStackEntry*>(static_cast<TKelnoVar*>(pool.get(last)));
    pool.removeAt(last);
    frame->resetForReuse();
    return frame;
}

void vm::releaseFrame(TScriptFunction* function, TCallStackEntry* frame) {
    if (!function || !frame) return;
    frame->machine = nullptr;
    TKelnoVar* asVar = frame;
    if (function->framePool.indexOf(asVar) < 0) function->framePool.add(asVar);
}

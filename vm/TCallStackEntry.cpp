#include "vm/TCallStackEntry.h"

#include "base/Clock.h"
#include "script/ScriptSwitches.h"
#include "script/TScriptFunction.h"
#include "vm/TCallStackEntryProperties.h"
#include "vm/TScriptStackCell.h"

TCallStackEntry::TCallStackEntry(const TString& functionName) : TKelnoVar(functionName), TPooledFrame(this) {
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

void TCallStackEntry::setFunction(TScriptFunction* owner) {
    functionReference.setReference(owner);
    typedFunction_ = owner;
}

namespace {

// The function a reference reaches, through the pointer it was set to while that is what it
// reaches: a link never changes its target, so a live one still reaches the same function.
TScriptFunction* typedTarget(TKelnoVar& reference, TScriptFunction* typed) {
    TKelnoVar* target = reference.readObject();
    if (!target) return nullptr;
    if (typed && target == static_cast<TKelnoVar*>(typed)) return typed;
    return dynamic_cast<TScriptFunction*>(target);
}

}  // namespace

TScriptFunction* TCallStackEntry::functionSlow() {
    return typedTarget(functionReference, typedFunction_);
}

void TCallStackEntry::setCallerSlow(TScriptFunction* caller) {
    callerReference.setReference(caller);
    typedCaller_ = caller;
}

TScriptFunction* TCallStackEntry::callerSlow() {
    return typedTarget(callerReference, typedCaller_);
}

void TCallStackEntry::recordParameter(int position, const TString& name, TKelnoVar* variable) {
    bindingClean = false;
    boundOneNumberAt = 0;
    // The positions from here on are recorded anew: the entry's stay only below.
    if (entryParameters > position) entryParameters = position;
    if (position == 0) recordedParameterCount = 0;
    if (position != recordedParameterCount || position >= recordedParameterLimit || !variables) return;
    if (variables->find(name) != variable) return;
    if (!parameterNames[position].sharesBufferWith(name)) parameterNames[position] = name;
    parameterVars[position] = variable;
    parameterPlain[position] = variable->isPlainClass();
    recordedParameterCount = position + 1;
    parametersStamp = variables->stamp();
}

void TCallStackEntry::noteBindingClean(int count) {
    bindingClean = false;
    boundOneNumberAt = 0;
    // The entry's names are the record when it recorded them all (within the limit).
    const bool recorded =
        variables && variables->stamp() == parametersStamp && count > 0 && count <= recordedParameterCount;
    entryParameters = recorded ? count : 0;
    if (localCells.count() != 0 || !variables || variables->count() != recordedParameterCount ||
        variables->stamp() != parametersStamp || count != recordedParameterCount)
        return;
    for (int i = 0; i < recordedParameterCount; ++i) {
        if (!parameterPlain[i]) return;
    }
    bindingClean = true;
}

TScriptStackCell* TCallStackEntry::localSlot(int n) {
    if (n < 0 || n >= maxLocalSlots) return nullptr;
    if (localCells.count() <= n) {
        bindingClean = false;
        boundOneNumberAt = 0;
    }
    while (localCells.count() <= n) localCells.add(new TScriptStackCell);
    return static_cast<TScriptStackCell*>(localCells.get(n));
}

void TCallStackEntry::resetVariablesSlow() {
    for (int i = 0; i < localCells.count(); ++i) {
        auto* cell = static_cast<TScriptStackCell*>(localCells.get(i));
        if (cell->kind != TScriptStackCell::kindNumber || cell->number != 0) vm::clearCell(cell);
    }
    THashList* table = ownVariablesIfMade();
    if (!table) return;
    // Only the entry's parameters stay: a variable the last call bound or made later is not this
    // call's, and must not hide the name's global from a read that comes before its bind.
    // (A variable made since the record moved the table's stamp, not the entry's variables.)
    int kept = entryParameters <= recordedParameterCount ? entryParameters : 0;
    for (int i = 0; i < kept; ++i) {
        if (table->find(parameterNames[i]) != parameterVars[i]) kept = 0;
    }
    if (table->count() != kept) {
        for (int i = 0; i < kept; ++i) table->remove(parameterVars[i]);
        clearVars();
        // Back in the order the entry made them, as a new frame's table would have them.
        for (int i = 0; i < kept; ++i) table->add(parameterVars[i]);
        recordedParameterCount = kept;
        parametersStamp = table->stamp();
        entryParameters = kept;
        bindingClean = false;
        boundOneNumberAt = 0;
    }
    for (int i = 0; i < kept; ++i) vm::resetFrameVariable(parameterVars[i], parameterPlain[i]);
}

TCallStackEntry* vm::newFrame(TScriptFunction* function) {
    auto* frame = new TCallStackEntry(function->name);
    frame->setFunction(function);
    return frame;
}

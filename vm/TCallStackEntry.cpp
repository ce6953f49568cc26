#include "vm/TCallStackEntry.h"

#include "base/Clock.h"
#include "script/ScriptSwitches.h"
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
    if (position == 0) recordedParameterCount = 0;
    if (position != recordedParameterCount || position >= recordedParameterLimit || !variables) return;
    if (variables->find(name) != variable) return;
    if (!parameterNames[position].sharesBufferWith(name)) parameterNames[position] = name;
    parameterVars[position] = variable;
    parameterPlain[position] = typeid(*variable) == typeid(TKelnoVar);
    recordedParameterCount = position + 1;
    parametersStamp = variables->stamp();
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
        // Resetting a variable adds or removes nothing of the frame's own table.
        const auto reset = [](TKelnoVar* var, bool plainClass) {
            if (var->valueKind != valueNumber || var->number != 0 || var->reference) {
                if (!vm::writePlainNumber(var, 0, plainClass)) var->writeFloat(0);
                var->valueKind = valueNone;
            }
            // What the previous call left below a variable goes too.
            if (var->variables && var->variables->count() > 0) var->clearVars();
        };
        if (recordedParameterCount > 0 && variables->stamp() == parametersStamp &&
            variables->count() == recordedParameterCount) {
            // The table holds just the recorded parameters (each recorded as the table finds its
            // name, and as many as it has): no walk over the buckets.
            for (int i = 0; i < recordedParameterCount; ++i) reset(parameterVars[i], parameterPlain[i]);
        } else {
            variables->forEachObject(
                [&reset](THashListObject* object) { reset(static_cast<TKelnoVar*>(object), false); });
        }
    }
    // The timers are read only by the profiler; the clock costs as much as a short call.
    if (functionProfilingEnabled) startTime = getAbsoluteTime();
    accumulatedTime = 0;
}

TCallStackEntry* vm::acquireFrame(TScriptFunction* function) {
    if (!function) return nullptr;
    TList& pool = function->framePool;
    if (pool.count() == 0) {
        auto* frame = new TCallStackEntry(function->name);
        frame->setFunction(function);
        return frame;
    }
    const int last = pool.count() - 1;
    auto* frame = static_cast<TCallStackEntry*>(static_cast<TKelnoVar*>(pool.get(last)));
    pool.removeAt(last);
    frame->pooled = false;
    frame->resetForReuse();
    return frame;
}

#include "vm/TCallStackEntry.h"

#include "base/Clock.h"
#include "script/ScriptSwitches.h"
#include "script/TKelnoVarProperties.h"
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
    // Plain variables with nothing below them: deleted at once.
    for (TKelnoVar* variable : unboundVariables) delete variable;
    unboundVariables.clear();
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

int TCallStackEntry::recordEntryNames(const THashList* table, const TScriptCom* names, int count) {
    if (!names) return 0;
    const int recordable = count < recordedParameterLimit ? count : recordedParameterLimit;
    int position = 0;
    for (; position < recordable; ++position) {
        const TString& name = names[count - 1 - position].text;
        auto* variable = static_cast<TKelnoVar*>(table->find(name));
        if (!variable || !variable->isPlainClass()) break;
        bool twice = false;
        for (int i = 0; i < position; ++i) twice = twice || parameterVars[i] == variable;
        if (twice) break;
        if (!parameterNames[position].sharesBufferWith(name)) parameterNames[position] = name;
        parameterVars[position] = variable;
        parameterPlain[position] = true;
    }
    recordedParameterCount = position;
    entryParameters = position;
    parametersStamp = table->stamp();
    bindingClean = false;
    boundOneNumberAt = 0;
    return position;
}

void TCallStackEntry::resetVariablesSlow(const TScriptCom* names, int count) {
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
    // A bind after the entry's took the record: the entry's names find its variables.
    if (kept == 0 && count > 0) kept = recordEntryNames(table, names, count);
    if (table->count() != kept) {
        for (int i = 0; i < kept; ++i) table->remove(parameterVars[i]);
        unbindVariables(table);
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

namespace {

// True for a variable that can wait out of its frame's table and come back as a new one: of the
// plain class as a bind makes it, no array, no variables, nothing that refers to it or that it
// refers to, no state or flag of its own.
bool waitsUnbound(const TKelnoVar* variable) {
    return variable->isPlainClass() && variable->objectKind == TKelnoVar::objectPlain &&
           variable->valueKind != TKelnoVar::valueObject && !variable->reference && !variable->extras &&
           !variable->scriptState && !variable->parent && !variable->hasElementList() &&
           !variable->hasOwnVariables() && variable->classTable.get() == TKelnoVarProperties::get() &&
           !variable->eventVariables && variable->protectionLevel == 0 && !variable->paused &&
           !variable->destroyed && !variable->inActiveList && !variable->transient;
}

}  // namespace

void TCallStackEntry::unbindVariables(THashList* table) {
    const size_t before = unboundVariables.size();
    table->forEachObject([this](THashListObject* object) {
        auto* variable = static_cast<TKelnoVar*>(object);
        if (unboundVariables.size() < maxUnboundVariables && waitsUnbound(variable))
            unboundVariables.push_back(variable);
    });
    for (size_t i = before; i < unboundVariables.size(); ++i) {
        TKelnoVar* variable = unboundVariables[i];
        table->remove(variable);
        variable->clear();
    }
}

TKelnoVar* TCallStackEntry::takeVariable(const TString& name) {
    THashList* table = ownVariables();
    if (!table) return nullptr;
    for (size_t i = unboundVariables.size(); i-- > 0;) {
        TKelnoVar* variable = unboundVariables[i];
        if (!variable->name.sharesBufferWith(name) && variable->name != name) continue;
        unboundVariables[i] = unboundVariables.back();
        unboundVariables.pop_back();
        // As a new variable: no text (clear left an empty one, read as valid) and its own serial.
        variable->textValid = 0;
        variable->creationSerial = TKelnoVar::nextCreationSerial();
        table->add(variable);
        return variable;
    }
    return createVar(name);
}

TCallStackEntry* vm::newFrame(TScriptFunction* function) {
    auto* frame = new TCallStackEntry(function->name);
    frame->setFunction(function);
    return frame;
}

#include "vm/EngineSetup.h"

#include "base/Log.h"
#include "base/TList.h"
#include "base/TStringList.h"
#include "script/TKelnoVar.h"
#include "script/TProperties.h"
#include "script/TScriptUniverse.h"
#include "vm/Install.h"
#include "vm/Interpreter.h"
#include "vm/TScriptMachineImpl.h"

TKelnoVar* trueObject = nullptr;

namespace {

// The machine running in the current universe, which owns the temporaries made meanwhile; null
// when no script runs.
TScriptMachineImpl* runningMachine() {
    return currentUniverse ? TScriptMachineImpl::from(currentUniverse->machine) : nullptr;
}

// A new variable becomes temporary, and the running machine's, when one was asked for and a
// machine runs; otherwise it stays plain and the caller's.
TKelnoVar* adopt(TKelnoVar* var, bool temporary) {
    if (!temporary) return var;
    if (TScriptMachineImpl* machine = runningMachine()) {
        var->objectKind = TKelnoVar::objectTemporary;
        machine->addTemporary(var);
    }
    return var;
}

TKelnoVar* makeArray(bool temporary) {
    auto* array = new TKelnoVar;
    array->valueKind = TKelnoVar::valueObject;
    array->arrayMarker = TKelnoVar::arrayMarkerArray;
    array->ensureElementList();
    return adopt(array, temporary);
}

}  // namespace

TKelnoVar* VmMachineServices::newArrayVar(bool temporary) {
    return makeArray(temporary);
}

TKelnoVar* VmMachineServices::newArrayVarFromString(const TString& text) {
    return ::newArrayVarFromString(text, false);
}

TKelnoVar* VmMachineServices::newArrayVarFromStringList(TStringList* list, bool temporary) {
    TKelnoVar* array = makeArray(temporary);
    if (list) {
        for (int i = 0; i < list->count(); ++i) array->insertArrayCellString(-1, list->at(i));
    }
    return array;
}

// The running machine's element budget takes the copy's elements; one that refuses them notes
// it, and the native call that asked ends the run. Nothing counts while no script runs, nor for
// no source.
bool VmMachineServices::spendCopyElements(const TKelnoVar* source) {
    TScriptMachineImpl* machine = runningMachine();
    if (!machine || !source) return true;
    if (machine->takeElementsOfCopy(source)) return true;
    machine->nativeOverBudget = true;
    return false;
}

// What the running machine's text budget has left; no limit while no script runs.
int64_t VmMachineServices::textBytesLeft() {
    TScriptMachineImpl* machine = runningMachine();
    return machine ? machine->textLeft : INT64_MAX;
}

// The running machine's text budget takes the bytes; one that refuses them reports the running
// command once and marks the machine, whose run ends after it.
bool VmMachineServices::spendTextBytes(int64_t bytes) {
    TScriptMachineImpl* machine = runningMachine();
    if (!machine) return true;
    if (bytes <= machine->textLeft) {
        machine->textLeft -= bytes;
        return true;
    }
    if (!machine->budgetRefused) {
        machine->budgetRefused = true;
        vm::reportBudget(*machine, vm::ScriptError::textBudgetExceeded, machine->runningCommandName(),
                         machine->instructionIndex - 1);
    }
    return false;
}

// The running machine's element budget takes the elements (and its text budget their fixed
// bytes); one that refuses them reports the running command once and marks the machine, whose run
// ends after it.
bool VmMachineServices::spendElements(int64_t count) {
    TScriptMachineImpl* machine = runningMachine();
    if (!machine) return true;
    if (machine->takeElements(count)) return true;
    if (!machine->budgetRefused) {
        machine->budgetRefused = true;
        vm::reportBudget(*machine, vm::ScriptError::elementBudgetExceeded, machine->runningCommandName(),
                         machine->instructionIndex - 1);
    }
    return false;
}

void VmMachineServices::releaseVar(TKelnoVar* var) {
    if (!var) return;
    // A temporary belongs to the machine (or suspended run) that made it, which deletes it with
    // its other temporaries; deleting it here would free it twice.
    if (var->objectKind == TKelnoVar::objectTemporary) {
        logMessage("releaseVar: a temporary script variable is left to the script run that owns it", 1, 0.5,
                   0, "scripterrors");
        return;
    }
    // The universe tick deletes a listed object once it sees it destroyed.
    if (var->inActiveList) {
        var->destroy();
    } else {
        delete var;
    }
}

void VmMachineServices::initScripting() {
    if (!currentUniverse) new TScriptUniverse;
    if (!trueObject) {
        trueObject = new TKelnoVar("true");
        trueObject->writeFloat(1.0);
        trueObject->objectKind = TKelnoVar::objectNative;
    }
    TProperties::resolveAllParents();
}

void shutdownScripting() {
    delete trueObject;
    trueObject = nullptr;
    // The universe's destructor makes the current universe null.
    delete currentUniverse;
}

TKelnoVar* newArrayVarFromString(const TString& text, bool temporary) {
    TKelnoVar* array = makeArray(temporary);
    // A text that is no token list becomes exactly one element.
    array->writeString(text.isTokenList() ? text : text.quoteToken() + ",");
    return array;
}

TKelnoVar* newArrayVarFromList(TList* list, bool temporary) {
    TKelnoVar* array = makeArray(temporary);
    if (list) {
        for (int i = 0; i < list->count(); ++i) {
            array->insertArrayCellObject(-1, static_cast<TKelnoVar*>(list->get(i)));
        }
    }
    return array;
}

TStringList* arrayVarToStringList(TKelnoVar* array) {
    auto* list = new TStringList;
    if (!array) return list;
    const int size = array->getArraySize();
    for (int i = 0; i < size; ++i) list->add(array->getArrayCellString(i));
    return list;
}

TKelnoVar* newTempVar() {
    return adopt(new TKelnoVar, true);
}

TKelnoVar* newReferenceVar(TKelnoVar* target, bool temporary) {
    if (!target) return nullptr;
    auto* var = new TKelnoVar(target->name);
    var->setReference(target);
    return adopt(var, temporary);
}

// Calls inside one machine: finding the called function, entering it and binding parameters.
#include "vm/FunctionCalls.h"

#include <algorithm>
#include <vector>

#include "base/TList.h"
#include "script/ScriptMachineServices.h"
#include "script/TKelnoVar.h"
#include "script/TScriptFunction.h"
#include "script/TScriptState.h"
#include "vm/Interpreter.h"
#include "vm/ScriptValues.h"
#include "vm/TCallStackEntry.h"
#include "vm/TCompiledScript.h"
#include "vm/TScriptMachineImpl.h"

namespace vm {

namespace {

// Joins nest at most this deep (as the compiled scripts' own walks).
constexpr int maxJoinDepth = 64;

void collectJoinTree(TCompiledScript* script, int depth, std::vector<TCompiledScript*>& tree) {
    if (!script || depth >= maxJoinDepth) return;
    if (std::find(tree.begin(), tree.end(), script) != tree.end()) return;
    tree.push_back(script);
    if (!script->joinedClasses) return;
    for (int i = 0; i < script->joinedClasses->count(); ++i) {
        collectJoinTree(asCompiledScript(static_cast<TScript*>(script->joinedClasses->get(i))), depth + 1,
                        tree);
    }
}

TScriptFunction* callerOf(TCallStackEntry* frame) {
    return dynamic_cast<TScriptFunction*>(frame->callerReference.readObject());
}

// True when the machine's running function or the caller of one of its frames runs script's code.
bool runsCodeOf(TScriptMachineImpl& machine, TScript* script) {
    if (machine.function && machine.function->script == script) return true;
    for (int i = 0; i < machine.frameCount(); ++i) {
        TScriptFunction* caller = callerOf(machine.frameAt(i));
        if (caller && caller->script == script) return true;
    }
    return false;
}

// The marker becomes the call's result 0 and everything above it goes.
void endCallWithZero(TScriptMachineImpl& machine, int markerIndex) {
    cutStackTo(machine, markerIndex);
    TScriptStackCell* marker = machine.topCell;
    if (!marker) return;
    marker->kind = TScriptStackCell::kindNumber;
    marker->number = 0;
}

int findMarkerBelow(const TScriptMachineImpl& machine, int index) {
    for (int i = index - 1; i >= 0; --i) {
        if (machine.cellAt(i)->kind == TScriptStackCell::kindMarker) return i;
    }
    return -1;
}

// The object and function name the function cell designates.
void readCallTarget(TScriptMachineImpl& machine, TScriptStackCell* cell, TKelnoVar*& target, TString& name) {
    target = machine.thiso();
    switch (cell->kind) {
        case TScriptStackCell::kindNamedMember:
            if (TKelnoVar* scope = cell->object()) target = scope->readObject();
            name = cell->text;
            break;
        case TScriptStackCell::kindText:
            name = cell->text;
            break;
        case TScriptStackCell::kindResolvedMember:
            if (!cell->property && cell->object()) name = cell->object()->name;
            break;
        default:
            break;
    }
}

}  // namespace

void resetLoopCountersKeepingRunning(TScriptMachineImpl& machine, TCompiledScript* script) {
    std::vector<TCompiledScript*> tree;
    collectJoinTree(script, 0, tree);
    for (TCompiledScript* member : tree) {
        if (member->loopCounterPositions.empty() || !runsCodeOf(machine, member)) continue;
        TScriptMachineImpl::SavedLoopCounters saved;
        saved.frameDepth = machine.frameCount();
        saved.script = member;
        saved.values.reserve(member->loopCounterPositions.size());
        for (int32_t position : member->loopCounterPositions) {
            const bool inside = position >= 0 && position < static_cast<int32_t>(member->code.size());
            saved.values.push_back(inside ? member->code[position].number : 0);
        }
        machine.savedLoopCounters.push_back(std::move(saved));
    }
    script->resetLoopCounters();
}

}  // namespace vm

bool TScriptMachineImpl::callFunction(TString& errorText) {
    if (topIndex < 0) return false;
    const int markerIndex = vm::findMarkerBelow(*this, topIndex);
    if (markerIndex < 0) {
        vm::cutStackTo(*this, -1);
        return false;
    }
    TKelnoVar* target = nullptr;
    TString name;
    vm::readCallTarget(*this, topCell, target, name);
    if (!target) {
        vm::endCallWithZero(*this, markerIndex);
        return false;
    }
    TKelnoVar* owner = thiso();
    TScriptFunction* found = name.isEmpty() ? nullptr : target->findFunction(name);
    const bool allowed = found && (target == owner || found->accessLevel == TScriptFunction::accessPublic ||
                                   found->accessLevel == TScriptFunction::accessPublicSoap);
    if (allowed) {
        if (target == owner || target == currentFrame) {
            enterFunction(found, markerIndex);
            return false;
        }
        // Calls into other objects' functions run on the other object's state; until that
        // exists they give 0 like a call that found nothing, without a message.
        vm::endCallWithZero(*this, markerIndex);
        return false;
    }
    if (errorText.isEmpty() && !name.isEmpty() && owner && owner->getLogMissingFunctions()) {
        errorText = "Function ";
        if (target != owner) errorText += target->getLogName() + ".";
        errorText += name;
        errorText += found ? " not accessible" : " not found";
    }
    vm::endCallWithZero(*this, markerIndex);
    return false;
}

void TScriptMachineImpl::enterFunction(TScriptFunction* called, int markerIndex) {
    if (!called) return;
    if (frameCount() >= maxFrames) {
        TKelnoVar* owner = thiso();
        if (owner && owner->scriptState) {
            scriptDebugMessage(owner->scriptState, TString("Callstack overrun") + getPositionText());
        }
        vm::endCallWithZero(*this, markerIndex);
        return;
    }
    TCallStackEntry* frame = acquireFrame(called);
    if (!frame) return;
    frame->callerReference.setReference(function);
    frame->returnIndex = instructionIndex;
    // A reused frame keeps the base of its last call; this call's base lies below its marker.
    frame->savedStackHeight = markerIndex - 1;
    pushFrame(frame);
    TCompiledScript* calledScript = asCompiledScript(called->script);
    if (calledScript) {
        if (!function || function->script != called->script) {
            vm::resetLoopCountersKeepingRunning(*this, calledScript);
        }
        calledScript->countersClean = 0;
    }
    function = called;
    instructionIndex = called->instruction;
    pop();
}

void TScriptMachineImpl::bindParameters() {
    const int upper = vm::findMarkerBelow(*this, topIndex + 1);
    const int lower = upper > 0 ? vm::findMarkerBelow(*this, upper) : -1;
    if (upper < 0 || lower < 0) {
        vm::cutStackTo(*this, -1);
        return;
    }
    TCallStackEntry* frame = currentFrame;
    if (frame) frame->bindingParameters = 1;
    int argument = upper - 1;
    TScriptStackCell value;
    while (topIndex > upper) {
        TScriptStackCell* nameCell = topCell;
        const bool names = nameCell->kind == TScriptStackCell::kindText ||
                           nameCell->kind == TScriptStackCell::kindNamedMember;
        TKelnoVar* variable = nullptr;
        if (names && frame) {
            variable = frame->findVar(nameCell->text);
            if (!variable) variable = frame->createVar(nameCell->text);
            if (variable && variable->objectKind == TKelnoVar::objectNative) variable = nullptr;
        }
        if (variable) {
            if (argument > lower) {
                copyCell(&value, cellAt(argument--));
                resolve(&value, this);
            } else {
                clearCell(&value);
            }
            switch (value.kind) {
                case TScriptStackCell::kindText:
                    variable->writeString(value.text);
                    break;
                case TScriptStackCell::kindObject: {
                    TKelnoVar* object = value.object();
                    if (!object || object->objectKind == TKelnoVar::objectTemporary) {
                        variable->writeObject(object);
                    } else {
                        variable->clear();
                        variable->setReference(object);
                    }
                    break;
                }
                default:
                    variable->writeFloat(value.kind == TScriptStackCell::kindNumber ? value.number : 0);
                    break;
            }
        }
        pop();
    }
    vm::cutStackTo(*this, lower - 1);
    if (frame) frame->bindingParameters = 0;
}

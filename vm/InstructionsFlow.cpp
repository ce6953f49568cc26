// Opcodes that jump, call and return, sleep and wait, count loops, and enter and leave object
// scopes.
#include "script/ScriptConversions.h"
#include "script/ScriptSwitches.h"
#include "script/TKelnoVar.h"
#include "script/TScriptFunction.h"
#include "script/TScriptMachine.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "vm/Interpreter.h"
#include "vm/Opcodes.h"
#include "vm/ScriptValues.h"
#include "vm/TCallStackEntry.h"
#include "vm/TScriptCom.h"
#include "vm/TScriptMachineImpl.h"
#include "vm/TScriptStateImpl.h"
#include "vm/TSuspendedCall.h"
#include "vm/hooks.h"

namespace vm {

namespace {

using M = TScriptMachineImpl;
using C = TScriptCom;

// The message goes to thiso's diagnostics when thiso has a script state.
void tellScript(M& m, const TString& text) {
    TKelnoVar* owner = m.thiso();
    if (owner && owner->scriptState) machineServices().scriptDebugMessage(owner->scriptState, text);
}

// --- control flow -------------------------------------------------------------------------------

RunStatus loopLimitExceeded(M& m) {
    return stopRun(m, ScriptError::loopLimitExceeded);
}

}  // namespace

// A jump to its own position or before it (the index has moved past the command) counts on
// the command, so that no code repeats without bound; each command counts alone, so nested
// loops that stay within the limit each pass.
RunStatus jumpTo(M& m, C& c) {
    // The number operand as a command index, converted when the operand was set.
    const int32_t target = c.jumpTarget;
    if (target < 0) return failRun(m);
    if (target<m.instructionIndex&& static_cast<int64_t>(++c.jumpCount)> m.loopLimit)
        return loopLimitExceeded(m);
    m.instructionIndex = target;
    return keepRunning;
}

namespace {

RunStatus runJmp(M& m, C& c) {
    return jumpTo(m, c);
}

// Pops the condition unless keep is set and the jump is taken.
RunStatus conditionalJump(M& m, C& c, bool onTrue, bool keepWhenJumping) {
    const bool jump = (m.topCell->number != 0) == onTrue;
    if (!(jump && keepWhenJumping)) m.pop();
    return jump ? jumpTo(m, c) : keepRunning;
}

RunStatus runJt(M& m, C& c) {
    return conditionalJump(m, c, true, false);
}
RunStatus runJtk(M& m, C& c) {
    return conditionalJump(m, c, true, true);
}
RunStatus runJf(M& m, C& c) {
    return conditionalJump(m, c, false, false);
}
RunStatus runJfk(M& m, C& c) {
    return conditionalJump(m, c, false, true);
}

RunStatus runCall(M& m, C& c) {
    TString error;
    // The name command before it is the pair "name X; call", whose step has tried the call's
    // cache already (unless a jump landed here, when the full way only costs a little more).
    // The operation runs with the index just past its command.
    const bool cacheTried = m.instructionIndex >= 2 && (&c - 1)->alsoRuns == opCall;
    const bool suspended = m.callFunction(error, &c, cacheTried);
    if (!error.isEmpty()) {
        error += m.getPositionText();
        tellScript(m, error);
    }
    if (!suspended) return keepRunning;
    // A native whose copy or text passed a budget was reported, as was an argument's copy that
    // passed one, the calls refused at the depth cap passed their limit, or the call budget is
    // spent; the run ends.
    return m.nativeOverBudget || m.budgetRefused || m.callsRefusedPastLimit || m.callsOverBudget
               ? failRun(m)
               : runSuspended;
}

// A returned object that the frame holds would die with the frame: a temporary clone goes back.
void detachFromFrame(M& m, TCallStackEntry* frame) {
    TScriptStackCell* top = m.topCell;
    if (top->kind != TScriptStackCell::kindObject) return;
    TKelnoVar* object = top->object();
    if (!object || (object != frame && !frame->containsObject(object))) return;
    TKelnoVar* copy = object->clone();
    copy->objectKind = TKelnoVar::objectTemporary;
    m.addTemporary(copy);
    top->setObject(copy);
}

RunStatus runRet(M& m, C&) {
    TCallStackEntry* frame = m.currentFrame;
    if (!frame) {
        m.finishRun();
        return runReturned;
    }
    TScriptFunction* returning = m.function;
    TScriptFunction* caller = frame->caller();
    const int32_t returnIndex = frame->returnIndex;
    if (m.topIndex < 0 && !has(m, 0)) return failRun(m);
    if (m.topIndex < 0) {
        if (!m.pushCell()) return failRun(m);
        m.topCell->kind = TScriptStackCell::kindNumber;
        m.topCell->number = 0;
    } else if (m.topCell->kind != TScriptStackCell::kindNumber) {
        resolve(m.topCell, &m);
    }
    detachFromFrame(m, frame);
    // The value lands just above the frame's base, which must lie inside the stack.
    const int32_t resultIndex = frame->savedStackHeight + 1;
    if (resultIndex < 0 || resultIndex > m.topIndex) return failRun(m);
    if (resultIndex != m.topIndex) {
        copyCell(m.cellAt(resultIndex), m.topCell);
        cutStackTo(m, resultIndex);
        m.noteIfMarker(m.topCell, resultIndex);
    }
    if (functionProfilingEnabled) m.profileCall(returning ? returning->script : nullptr);
    if (m.hasSavedLoopCounters()) m.restoreLoopCounters(m.frameCount());
    m.popFrame();
    if (TScriptFunction* owner = frame->function()) {
        releaseFrame(owner, frame);
    } else {
        delete frame;
    }
    // popFrame above moved the scope generation.
    m.function = caller;
    m.instructionIndex = returnIndex;
    if (caller && returnIndex >= 0) return keepRunning;
    m.finishRun();
    return runReturned;
}

RunStatus runSleep(M& m, C&) {
    const double seconds = m.topCell->number;
    m.pop();
    TKelnoVar* owner = m.thiso();
    if (seconds > 0) {
        // Without a state to keep it the run ends here and its caller resets the machine.
        if (owner) owner->setTimeout(seconds);
        if (auto* state = owner ? dynamic_cast<TScriptStateImpl*>(owner->scriptState) : nullptr) {
            // One shared text: no allocation per sleep.
            static const TString& timeoutEvent = *new TString("timeout");
            TSuspendedCall* record = m.suspend();
            record->eventName = timeoutEvent;
            state->addSuspendedCall(record);
        }
        return runSuspended;
    }
    if (owner) owner->setTimeoutFlag(0);
    return keepRunning;
}

RunStatus runLoop(M& m, C& c) {
    c.number += 1.0;
    if (c.number <= m.loopLimit) return keepRunning;
    return loopLimitExceeded(m);
}

RunStatus runBase(M& m, C&) {
    if (m.currentFrame) m.currentFrame->savedStackHeight = m.topIndex;
    return keepRunning;
}

RunStatus runWait(M& m, C&) {
    TScriptStackCell* timeout = m.topCell;
    const double seconds = timeout->number;
    const bool timed = timeout->kind == TScriptStackCell::kindNumber && seconds > 0;
    const TString eventName = toString(timeout->down, &m, false);
    const TString objectName = toString(timeout->down->down, &m, false);
    m.pop();
    m.pop();
    m.pop();
    TKelnoVar* owner = m.thiso();
    auto* state = owner ? dynamic_cast<TScriptStateImpl*>(owner->scriptState) : nullptr;
    if (!timed || eventName.isEmpty() || !state) {
        m.pushNumber(0);
        return keepRunning;
    }
    state->catchEvent(objectName, eventName, TString());
    TString key = eventName.toLower();
    if (key.startsWith("on")) key = key.subString(2);
    TSuspendedCall* record = m.suspend();
    record->objectName = objectName;
    record->eventName = key;
    if (currentUniverse) record->deadline = currentUniverse->scriptTime + seconds;
    record->resumeValueReady = true;
    TScriptStackCell* value = record->resumeCell();
    value->kind = TScriptStackCell::kindNumber;
    value->number = 1;
    state->addSuspendedCall(record);
    return runSuspended;
}

// --- scopes and loops ---------------------------------------------------------------------------

RunStatus runWith(M& m, C& c) {
    TScriptStackCell* top = m.topCell;
    TKelnoVar* object = top->kind >= TScriptStackCell::kindObject ? top->object() : nullptr;
    m.pop();
    if (!object) return jumpTo(m, c);
    m.appendToChain(object);
    if (scriptActors().isServerPlayer(object)) {
        currentPlayer = object;
    } else {
        m.setThis(object);
        if (scriptActors().isServerNPC(object)) currentNPC = object;
    }
    return keepRunning;
}

RunStatus runEndwith(M& m, C&) {
    if (m.chainCount() == 0) return keepRunning;
    TKelnoVar* left = m.chainAt(m.chainCount() - 1);
    m.removeNewestFromChain();
    if (scriptActors().isServerPlayer(left)) {
        m.findCurrentPlayer();
    } else if (scriptActors().isServerNPC(left)) {
        m.findCurrentNPC();
    }
    m.findThis();
    return keepRunning;
}

// The loop variable takes element i: objects and arrays by reference, other values by copy.
bool takeElement(M& m, TScriptStackCell* variableCell, TKelnoVar* array, int index) {
    TScriptStackCell* probe = m.pushCell();
    if (!probe) return false;
    copyCell(probe, variableCell);
    makeReference(probe, &m, true);
    m.noteIfMarker(probe, m.topIndex);
    TKelnoVar* variable = probe->property ? nullptr : probe->object();
    m.pop();
    if (!variable || variable->objectKind == TKelnoVar::objectNative) return true;
    TKelnoVar* element = array->getArrayCellObject(index);
    if (!element) return true;
    if (element->valueKind == TKelnoVar::valueObject || element->arrayMarker == 3) {
        variable->clear();
        variable->setReference(element);
    } else {
        variable->writeObject(element);
    }
    return true;
}

RunStatus runForeach(M& m, C& c) {
    TScriptStackCell* indexCell = m.topCell;
    TScriptStackCell* arrayCell = indexCell->down;
    TKelnoVar* array = arrayCell->kind >= TScriptStackCell::kindObject ? arrayCell->object() : nullptr;
    const int32_t index = scriptNumberToInt(indexCell->number);
    if (!array || array->arrayMarker != 3 || index < 0 || index >= array->getArraySize()) return jumpTo(m, c);
    if (!m.reserve(2)) return failRun(m);
    if (!takeElement(m, arrayCell->down, array, index)) return failRun(m);
    return keepRunning;
}

}  // namespace

void addFlowOperations(OpcodeOperation* table) {
    VM_FLOW_OPCODES(VM_SET_OPERATION)
}

}  // namespace vm

// Opcodes that move values, name variables, assign, jump, call and return, sleep and wait, and
// enter and leave object scopes.
#include <numbers>

#include "script/TKelnoVar.h"
#include "script/TScriptFunction.h"
#include "script/TScriptMachine.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "vm/Interpreter.h"
#include "vm/NameResolution.h"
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
    if (owner && owner->scriptState) scriptDebugMessage(owner->scriptState, text);
}

// --- control flow -------------------------------------------------------------------------------

int jumpTo(M& m, const C& c) {
    const int32_t target = operandIndex(c.number);
    if (target < 0) return failRun(m);
    m.instructionIndex = target;
    return keepRunning;
}

int runJmp(M& m, C& c) {
    return jumpTo(m, c);
}

// Pops the condition unless keep is set and the jump is taken.
int conditionalJump(M& m, const C& c, bool onTrue, bool keepWhenJumping) {
    if (!has(m, 1)) return failRun(m);
    const bool jump = (m.topCell->number != 0) == onTrue;
    if (!(jump && keepWhenJumping)) m.pop();
    return jump ? jumpTo(m, c) : keepRunning;
}

int runJt(M& m, C& c) {
    return conditionalJump(m, c, true, false);
}
int runJtk(M& m, C& c) {
    return conditionalJump(m, c, true, true);
}
int runJf(M& m, C& c) {
    return conditionalJump(m, c, false, false);
}
int runJfk(M& m, C& c) {
    return conditionalJump(m, c, false, true);
}

int runCall(M& m, C&) {
    TString error;
    const bool suspended = m.callFunction(error);
    if (!error.isEmpty()) {
        error += m.getPositionText();
        tellScript(m, error);
    }
    return suspended ? runSuspended : keepRunning;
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

int runRet(M& m, C&) {
    TCallStackEntry* frame = m.currentFrame;
    if (!frame) {
        m.finishRun();
        return runReturned;
    }
    TScriptFunction* returning = m.function;
    TScriptFunction* caller = dynamic_cast<TScriptFunction*>(frame->callerReference.readObject());
    const int32_t returnIndex = frame->returnIndex;
    if (m.topIndex < 0 && !has(m, 0)) return failRun(m);
    if (m.topIndex < 0) {
        if (!m.pushCell()) return failRun(m);
        m.topCell->kind = TScriptStackCell::kindNumber;
        m.topCell->number = 0;
    } else {
        resolve(m.topCell, &m);
    }
    detachFromFrame(m, frame);
    // The value lands just above the frame's base, which must lie inside the stack.
    const int32_t resultIndex = frame->savedStackHeight + 1;
    if (resultIndex < 0 || resultIndex > m.topIndex) return failRun(m);
    if (resultIndex != m.topIndex) {
        copyCell(m.cellAt(resultIndex), m.topCell);
        cutStackTo(m, resultIndex);
    }
    m.profileCall(returning ? returning->script : nullptr);
    m.restoreLoopCounters(m.frameCount());
    m.popFrame();
    if (TScriptFunction* owner = frame->function()) {
        releaseFrame(owner, frame);
    } else {
        delete frame;
    }
    m.function = caller;
    m.instructionIndex = returnIndex;
    if (caller && returnIndex >= 0) return keepRunning;
    m.finishRun();
    return runReturned;
}

int runSleep(M& m, C&) {
    if (!has(m, 1)) return failRun(m);
    const double seconds = m.topCell->number;
    m.pop();
    TKelnoVar* owner = m.thiso();
    if (seconds > 0) {
        // Without a state to keep it the run ends here and its caller resets the machine.
        if (owner) owner->setTimeout(seconds);
        if (auto* state = owner ? dynamic_cast<TScriptStateImpl*>(owner->scriptState) : nullptr) {
            // One shared text: no allocation per sleep.
            static const TString timeoutEvent("timeout");
            TSuspendedCall* record = m.suspend();
            record->eventName = timeoutEvent;
            state->addSuspendedCall(record);
        }
        return runSuspended;
    }
    if (owner) owner->setTimeoutFlag(0);
    return keepRunning;
}

int runLoop(M& m, C& c) {
    c.number += 1.0;
    if (c.number <= m.loopLimit) return keepRunning;
    tellScript(m, TString("Loop limit exceeded") + m.getPositionText());
    return failRun(m);
}

int runBase(M& m, C&) {
    if (m.currentFrame) m.currentFrame->savedStackHeight = m.topIndex;
    return keepRunning;
}

int runWait(M& m, C&) {
    if (!has(m, 3)) return failRun(m);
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

// --- pushing values -----------------------------------------------------------------------------

TScriptStackCell* pushKind(M& m, int kind) {
    TScriptStackCell* cell = m.pushCell();
    if (cell) cell->kind = kind;
    return cell;
}

int pushNumber(M& m, double value) {
    TScriptStackCell* cell = pushKind(m, TScriptStackCell::kindNumber);
    if (!cell) return failRun(m);
    cell->number = value;
    return keepRunning;
}

int pushObject(M& m, TKelnoVar* object) {
    TScriptStackCell* cell = pushKind(m, TScriptStackCell::kindObject);
    if (!cell) return failRun(m);
    cell->setObject(object);
    return keepRunning;
}

TKelnoVar* readAsObject(TKelnoVar* object) {
    return object ? object->readObject() : nullptr;
}

int runPushn(M& m, C& c) {
    return pushNumber(m, c.number);
}
int runOne(M& m, C&) {
    return pushNumber(m, 1);
}
int runZero(M& m, C&) {
    return pushNumber(m, 0);
}
int runPi(M& m, C&) {
    return pushNumber(m, std::numbers::pi);
}
int runNull(M& m, C&) {
    return pushObject(m, nullptr);
}

int runPushs(M& m, C& c) {
    TScriptStackCell* cell = pushKind(m, TScriptStackCell::kindText);
    if (!cell) return failRun(m);
    cell->text = c.text;
    return keepRunning;
}

int runName(M& m, C& c) {
    TScriptStackCell* cell = pushKind(m, TScriptStackCell::kindNamedMember);
    if (!cell) return failRun(m);
    cell->text = c.text;
    cell->setObject(nullptr);
    return keepRunning;
}

int runMark(M& m, C&) {
    return pushKind(m, TScriptStackCell::kindMarker) ? keepRunning : failRun(m);
}
int runThis(M& m, C&) {
    return pushObject(m, readAsObject(m.thisObject()));
}
int runThiso(M& m, C&) {
    return pushObject(m, readAsObject(m.thiso()));
}
int runPlayer(M& m, C&) {
    return pushObject(m, readAsObject(currentPlayer));
}
int runPlayero(M& m, C&) {
    return pushObject(m, readAsObject(basePlayer));
}

TKelnoVar* currentLevel() {
    if (TKelnoVar* level = levelOf(currentPlayer); currentPlayer && level) return level;
    if (!currentNPC) return nullptr;
    if (isServerWeapon(currentNPC)) {
        if (TKelnoVar* level = levelOf(localPlayerObject())) return level;
    }
    return levelOf(currentNPC);
}

int runLevel(M& m, C&) {
    return pushObject(m, currentLevel());
}

int runTemp(M& m, C&) {
    if (m.currentFrame) return pushObject(m, m.currentFrame);
    return pushObject(m, currentUniverse);
}

int runParams(M& m, C&) {
    return pushObject(m, m.params);
}

// --- stack handling and conversions -------------------------------------------------------------

int runDup(M& m, C&) {
    if (!has(m, 1)) return failRun(m);
    TScriptStackCell* source = m.topCell;
    TScriptStackCell* copy = m.pushCell();
    if (!copy) return failRun(m);
    copyCell(copy, source);
    return keepRunning;
}

int runSwap(M& m, C&) {
    if (!has(m, 2)) return failRun(m);
    TScriptStackCell* top = m.topCell;
    TScriptStackCell* below = top->down;
    std::swap(top->kind, below->kind);
    std::swap(top->number, below->number);
    std::swap(top->text, below->text);
    std::swap(top->property, below->property);
    TKelnoVar* topObject = top->object();
    top->setObject(below->object());
    below->setObject(topObject);
    return keepRunning;
}

int runPop(M& m, C&) {
    if (!has(m, 1)) return failRun(m);
    m.pop();
    return keepRunning;
}

int runNum(M& m, C&) {
    if (!has(m, 1)) return failRun(m);
    toNumber(m.topCell, &m, false);
    return keepRunning;
}

int runStr(M& m, C&) {
    if (!has(m, 1)) return failRun(m);
    toString(m.topCell, &m, false);
    return keepRunning;
}

int runObj(M& m, C&) {
    if (!has(m, 1)) return failRun(m);
    toObject(m.topCell, &m, true);
    return keepRunning;
}

int runNameify(M& m, C&) {
    if (!has(m, 1)) return failRun(m);
    if (m.topCell->kind == TScriptStackCell::kindText) {
        m.topCell->kind = TScriptStackCell::kindNamedMember;
        m.topCell->setObject(nullptr);
    }
    return keepRunning;
}

int runBool(M& m, C&) {
    if (!has(m, 1)) return failRun(m);
    if (m.topCell->number != 0) m.topCell->number = 1;
    return keepRunning;
}

int runRef(M& m, C&) {
    if (!has(m, 1)) return failRun(m);
    makeReference(m.topCell, &m, true);
    return keepRunning;
}

// --- variables ----------------------------------------------------------------------------------

// The cell becomes a named member of object (of nothing, with an empty name, without one).
void nameMemberOf(TScriptStackCell* cell, TKelnoVar* object, const TString& name) {
    cell->kind = TScriptStackCell::kindNamedMember;
    cell->setObject(object);
    cell->text = object ? name : TString();
}

int runMember(M& m, C&) {
    if (!has(m, 2)) return failRun(m);
    // The name is the top cell's own text: a name pushed by opcode 22 is a named member whose text
    // is the name itself and must not be looked up as a variable.
    const int nameKind = m.topCell->kind;
    const TString name =
        nameKind == TScriptStackCell::kindNamedMember || nameKind == TScriptStackCell::kindText
            ? m.topCell->text
            : toString(m.topCell, &m, false);
    m.pop();
    TScriptStackCell* holder = m.topCell;
    TKelnoVar* object = holder->kind >= TScriptStackCell::kindObject ? holder->object() : nullptr;
    nameMemberOf(holder, object, name);
    return keepRunning;
}

int runPath(M& m, C&) {
    if (!has(m, 1)) return failRun(m);
    resolveTopName(&m);
    return keepRunning;
}

int runNew(M& m, C&) {
    if (!has(m, 2)) return failRun(m);
    m.newObject();
    return keepRunning;
}

int runMakevar(M& m, C&) {
    if (!has(m, 1)) return failRun(m);
    TKelnoVar* variable = makevar(toString(m.topCell, &m, false));
    m.topCell->kind = TScriptStackCell::kindObject;
    m.topCell->setObject(variable);
    return keepRunning;
}

// Local slot n of the current frame; null (the run must stop) without a frame or for a slot
// number outside the frame's range.
TScriptStackCell* localSlot(M& m, const C& c) {
    if (!m.currentFrame) return nullptr;
    const int32_t slot = operandIndex(c.number);
    if (slot < 0 || slot >= TCallStackEntry::maxLocalSlots) return nullptr;
    return m.currentFrame->localSlot(slot);
}

int runStl(M& m, C& c) {
    if (!has(m, 1)) return failRun(m);
    TScriptStackCell* slot = localSlot(m, c);
    if (!slot) return failRun(m);
    copyCell(slot, m.topCell);
    return keepRunning;
}

int runLdl(M& m, C& c) {
    TScriptStackCell* slot = localSlot(m, c);
    if (!slot) return failRun(m);
    makeReference(slot, &m, true);
    TScriptStackCell* copy = m.pushCell();
    if (!copy) return failRun(m);
    copyCell(copy, slot);
    return keepRunning;
}

int runAssign(M& m, C&) {
    if (!has(m, 2)) return failRun(m);
    m.assignTop();
    return keepRunning;
}

int runBind(M& m, C&) {
    if (!has(m, 2)) return failRun(m);
    m.bindParameters();
    return keepRunning;
}

int runInc(M& m, C&) {
    if (!has(m, 1)) return failRun(m);
    increment(m.topCell, &m);
    return keepRunning;
}

int runDec(M& m, C&) {
    if (!has(m, 1)) return failRun(m);
    decrement(m.topCell, &m);
    return keepRunning;
}

int runSetmember(M& m, C&) {
    if (!has(m, 3)) return failRun(m);
    TScriptStackCell* value = m.topCell;
    TScriptStackCell* nameCell = value->down;
    TScriptStackCell* holder = nameCell->down;
    TKelnoVar* object = toObject(holder, &m, true);
    nameMemberOf(holder, object, toString(nameCell, &m, false));
    copyCell(nameCell, value);
    m.pop();
    m.assignTop();
    return keepRunning;
}

// --- scopes and loops ---------------------------------------------------------------------------

int runWith(M& m, C& c) {
    if (!has(m, 1)) return failRun(m);
    TScriptStackCell* top = m.topCell;
    TKelnoVar* object = top->kind >= TScriptStackCell::kindObject ? top->object() : nullptr;
    m.pop();
    if (!object) return jumpTo(m, c);
    m.appendToChain(object);
    if (isServerPlayer(object)) {
        currentPlayer = object;
    } else {
        m.setThis(object);
        if (isServerNPC(object)) currentNPC = object;
    }
    return keepRunning;
}

int runEndwith(M& m, C&) {
    if (m.chainCount() == 0) return keepRunning;
    TKelnoVar* left = m.chainAt(m.chainCount() - 1);
    m.removeNewestFromChain();
    if (isServerPlayer(left)) {
        m.findCurrentPlayer();
    } else if (isServerNPC(left)) {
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

int runForeach(M& m, C& c) {
    if (!has(m, 3)) return failRun(m);
    TScriptStackCell* indexCell = m.topCell;
    TScriptStackCell* arrayCell = indexCell->down;
    TKelnoVar* array = arrayCell->kind >= TScriptStackCell::kindObject ? arrayCell->object() : nullptr;
    const int32_t index = wholeNumber(indexCell->number);
    if (!array || array->arrayMarker != 3 || index < 0 || index >= array->getArraySize()) return jumpTo(m, c);
    if (!m.reserve(2)) return failRun(m);
    if (!takeElement(m, arrayCell->down, array, index)) return failRun(m);
    return keepRunning;
}

}  // namespace

void addFlowOperations(OpcodeOperation* table) {
    table[opJmp] = &runJmp;
    table[opJt] = &runJt;
    table[opJtk] = &runJtk;
    table[opJf] = &runJf;
    table[opJfk] = &runJfk;
    table[opCall] = &runCall;
    table[opRet] = &runRet;
    table[opSleep] = &runSleep;
    table[opLoop] = &runLoop;
    table[opBase] = &runBase;
    table[opWait] = &runWait;
    table[opPushn] = &runPushn;
    table[opPushs] = &runPushs;
    table[opName] = &runName;
    table[opMark] = &runMark;
    table[opOne] = &runOne;
    table[opZero] = &runZero;
    table[opNull] = &runNull;
    table[opPi] = &runPi;
    table[opDup] = &runDup;
    table[opSwap] = &runSwap;
    table[opPop] = &runPop;
    table[opNum] = &runNum;
    table[opStr] = &runStr;
    table[opMember] = &runMember;
    table[opObj] = &runObj;
    table[opNameify] = &runNameify;
    table[opPath] = &runPath;
    table[opNew] = &runNew;
    table[opMakevar] = &runMakevar;
    table[opBool] = &runBool;
    table[opStl] = &runStl;
    table[opLdl] = &runLdl;
    table[opRef] = &runRef;
    table[opAssign] = &runAssign;
    table[opBind] = &runBind;
    table[opInc] = &runInc;
    table[opDec] = &runDec;
    table[opSetmember] = &runSetmember;
    table[opWith] = &runWith;
    table[opEndwith] = &runEndwith;
    table[opForeach] = &runForeach;
    table[opThis] = &runThis;
    table[opThiso] = &runThiso;
    table[opPlayer] = &runPlayer;
    table[opPlayero] = &runPlayero;
    table[opLevel] = &runLevel;
    table[opTemp] = &runTemp;
    table[opParams] = &runParams;
}

}  // namespace vm

// Opcodes that push values, handle the stack, convert the top cell, name variables and assign.
#include <functional>
#include <numbers>
#include <utility>

#include "script/TKelnoVar.h"
#include "script/TScriptFunction.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "vm/Interpreter.h"
#include "vm/NameResolution.h"
#include "vm/Opcodes.h"
#include "vm/ScriptValues.h"
#include "vm/Stamps.h"
#include "vm/TCallStackEntry.h"
#include "vm/TCompiledScript.h"
#include "vm/TScriptCom.h"
#include "vm/TScriptMachineImpl.h"
#include "vm/hooks.h"

namespace vm {

namespace {

using M = TScriptMachineImpl;
using C = TScriptCom;

// --- pushing values -----------------------------------------------------------------------------

TScriptStackCell* pushKind(M& m, int kind) {
    TScriptStackCell* cell = m.pushCell();
    if (cell) cell->kind = kind;
    return cell;
}

RunStatus pushNumber(M& m, double value) {
    TScriptStackCell* cell = pushKind(m, TScriptStackCell::kindNumber);
    if (!cell) return failRun(m);
    cell->number = value;
    return keepRunning;
}

RunStatus pushObject(M& m, TKelnoVar* object) {
    TScriptStackCell* cell = pushKind(m, TScriptStackCell::kindObject);
    if (!cell) return failRun(m);
    cell->setObject(object);
    return keepRunning;
}

TKelnoVar* readAsObject(TKelnoVar* object) {
    return object ? object->readObject() : nullptr;
}

RunStatus runPushn(M& m, C& c) {
    return pushNumber(m, c.number);
}
RunStatus runOne(M& m, C&) {
    return pushNumber(m, 1);
}
RunStatus runZero(M& m, C&) {
    return pushNumber(m, 0);
}
RunStatus runPi(M& m, C&) {
    return pushNumber(m, std::numbers::pi);
}
RunStatus runNull(M& m, C&) {
    return pushObject(m, nullptr);
}

RunStatus runPushs(M& m, C& c) {
    TScriptStackCell* cell = pushKind(m, TScriptStackCell::kindText);
    if (!cell) return failRun(m);
    cell->text = c.text;
    return keepRunning;
}

// A name read at once as a number or a text (the next command is num or str): looked up with the
// command's hash into locals, the value pushed, the next command skipped. The cell never holds
// the name or what it found.
RunStatus runNameRead(M& m, C& c) {
    TScriptStackCell* cell = m.pushCell();
    if (!cell) return failRun(m);
    TScriptProperty* property = nullptr;
    TKelnoVar* object = nullptr;
    resolveCommandNameQuick(&m, c, nullptr, false, property, object);
    if (c.alsoRuns == opNum) {
        cell->kind = TScriptStackCell::kindNumber;
        cell->number = numberOfMember(property, object);
    } else {
        cell->kind = TScriptStackCell::kindText;
        cell->text = textOfMember(property, object);
    }
    ++m.instructionIndex;
    return keepRunning;
}

// Whether the running code holds the n commands from c on (c included).
bool codeHolds(const M& m, const C& c, size_t n) {
    TCompiledScript* script = m.function ? asCompiledScript(m.function->script) : nullptr;
    if (!script || script->code.empty()) return false;
    const TScriptCom* first = script->code.data();
    const TScriptCom* end = first + script->code.size();
    const std::less<const TScriptCom*> before;
    return !before(&c, first) && before(&c, end) && static_cast<size_t>(end - &c) >= n;
}

// "name X; name X; str; pushs T; cat; assign" (X = X .. T): the commands after c, checked when c
// runs (a jump onto one of them runs the rest alone, as always).
bool isSelfAppend(const M& m, const C& c) {
    if (!codeHolds(m, c, 6)) return false;
    const C* next = &c + 1;
    return next[0].opcode == opName && next[0].alsoRuns == opStr && next[0].textHash == c.textHash &&
           next[0].text == c.text && next[2].opcode == opPushs && next[3].opcode == opCat &&
           next[4].opcode == opAssign;
}

// What X = X .. T takes from the run's text budget: what its cat would write, the whole text
// unless X's text is held by nothing else and grows in place, then only T; reported as that cat
// (catName, its opcode's name).
bool spendSelfAppend(M& m, const char* catName, const TString& head, const TString& tail) {
    const int64_t length = static_cast<int64_t>(head.length()) + tail.length();
    const int64_t bytes = head.holdsOnlyReference() ? tail.length() : length;
    if (bytes <= m.textLeft && length <= TString::maxLength) {
        m.textLeft -= bytes;
        return true;
    }
    reportBudget(m, ScriptError::textBudgetExceeded, catName, m.instructionIndex - 1 + 4);
    return false;
}
bool spendSelfAppend(M& m, const C& c, const TString& head, const TString& tail) {
    return spendSelfAppend(m, opcodeFacts((&c)[4].storedOpcode()).name, head, tail);
}

// spendSelfAppend for the variable the cache gave, whose text as the commands would read it is
// its own text when it holds one: the usual step, a plain text growing in place by T within the
// budget, takes T's bytes here; every other case goes the full way.
KELNO_CALL_OUTLINE bool spendSelfAppendFully(M& m, const C& c, TKelnoVar* object, const TString& tail) {
    if (object->valueKind == TKelnoVar::valueText) return spendSelfAppend(m, c, object->text, tail);
    return spendSelfAppend(m, c, object->readString(), tail);
}
inline bool spendSelfAppendTo(M& m, const C& c, TKelnoVar* object, const TString& tail) {
    const TString& head = object->text;
    const int64_t bytes = tail.length();
    if (object->valueKind == TKelnoVar::valueText && head.holdsOnlyReference() && bytes <= m.textLeft &&
        head.length() <= TString::maxLength - bytes) {
        m.textLeft -= bytes;
        return true;
    }
    return spendSelfAppendFully(m, c, object, tail);
}

// X = X .. T in one step: the text read, the constant appended and the result assigned as the
// six commands would, with the variable's own text growing in place when it is a plain text whose
// buffer nobody else holds (TKelnoVar::appendString), instead of a copy per step.
RunStatus runNameAppend(M& m, C& c) {
    // The three cells the commands would push must fit, as they would have to.
    if (m.topIndex + 3 >= m.cellCount() && !m.reserve(3)) return failRun(m);
    TScriptProperty* property = nullptr;
    TKelnoVar* object = nullptr;
    const bool cached = resolveCommandNameQuick(&m, c, nullptr, false, property, object);
    if (!property && object && cached) {
        // A variable the cache gave: found where it lives, so the write's lookup with creation
        // finds it too (appendString reads and writes it as the commands would).
        const TString& tail = (&c)[3].text;
        if (!spendSelfAppendTo(m, c, object, tail)) return failRun(m);
        object->appendString(tail);
        m.instructionIndex += 5;
        return keepRunning;
    }
    // Copied first: a property read below must not find the commands gone.
    const TString name = c.text;
    const uint32_t hash = c.textHash;
    const TString tail = (&c)[3].text;
    const char* const catName = opcodeFacts((&c)[4].storedOpcode()).name;
    TString head = textOfMember(property, object);
    TKelnoVar* source = property ? nullptr : object;
    resolveNameHashed(&m, nullptr, name, hash, true, property, object);
    if (object && !property && object == source && object->text.sharesBufferWith(head)) {
        // The text read is the variable's own: let go of this hold on its buffer.
        head = TString();
        if (!spendSelfAppend(m, catName, object->text, tail)) return failRun(m);
        object->appendString(tail);
    } else if (object) {
        if (!spendSelfAppend(m, catName, head, tail)) return failRun(m);
        head += tail;
        if (property) {
            property->writeString(object, head);
        } else {
            object->writeString(head);
        }
    }
    m.instructionIndex += 5;
    return keepRunning;
}

RunStatus runName(M& m, C& c) {
    if (c.alsoRuns == opNum || c.alsoRuns == opStr) return runNameRead(m, c);
    // A name paired with its call pushes the name as usual when the call takes the full way.
    // X = X op D (opAssign) is the interpreter's alone; here its name runs as the command.
    if (c.alsoRuns && c.alsoRuns != opCall && c.alsoRuns != opAssign) return runNameUpdate(m, c);
    // Found out once for the commands a load read (TScriptCom::startsSelfAppend).
    bool selfAppend = false;
    if (c.nameFlags) {
        if (!(c.nameFlags & C::selfAppendKnown))
            c.nameFlags |= C::selfAppendKnown | (isSelfAppend(m, c) ? C::startsSelfAppend : 0);
        selfAppend = (c.nameFlags & C::startsSelfAppend) != 0;
    } else {
        selfAppend = isSelfAppend(m, c);
    }
    if (selfAppend) return runNameAppend(m, c);
    TScriptStackCell* cell = pushKind(m, TScriptStackCell::kindNamedMember);
    if (!cell) return failRun(m);
    if (!cell->text.sharesBufferWith(c.text)) cell->text = c.text;
    if (cell->objectHandle.isSet()) cell->objectHandle.reset();
    cell->command = c.nameFlags ? &c : nullptr;
    cell->codeStamp = lastStamp();
    return keepRunning;
}

RunStatus runMark(M& m, C&) {
    if (!pushKind(m, TScriptStackCell::kindMarker)) return failRun(m);
    m.noteMarkerAt(m.topIndex);
    return keepRunning;
}
RunStatus runThis(M& m, C&) {
    return pushObject(m, readAsObject(m.thisObject()));
}
RunStatus runThiso(M& m, C&) {
    return pushObject(m, readAsObject(m.thiso()));
}
RunStatus runPlayer(M& m, C&) {
    return pushObject(m, readAsObject(currentPlayer));
}
RunStatus runPlayero(M& m, C&) {
    return pushObject(m, readAsObject(basePlayer));
}

RunStatus runLevel(M& m, C&) {
    return pushObject(m, currentLevel());
}

RunStatus runTemp(M& m, C&) {
    if (m.currentFrame) return pushObject(m, m.currentFrame);
    return pushObject(m, currentUniverse);
}

RunStatus runParams(M& m, C&) {
    return pushObject(m, m.params);
}

// --- stack handling and conversions -------------------------------------------------------------

RunStatus runDup(M& m, C&) {
    TScriptStackCell* source = m.topCell;
    TScriptStackCell* copy = m.pushCell();
    if (!copy) return failRun(m);
    copyCell(copy, source);
    m.noteIfMarker(copy, m.topIndex);
    return keepRunning;
}

RunStatus runSwap(M& m, C&) {
    TScriptStackCell* top = m.topCell;
    TScriptStackCell* below = top->down;
    std::swap(top->kind, below->kind);
    std::swap(top->number, below->number);
    std::swap(top->text, below->text);
    std::swap(top->property, below->property);
    std::swap(top->objectHandle, below->objectHandle);
    std::swap(top->command, below->command);
    std::swap(top->codeStamp, below->codeStamp);
    m.noteIfMarker(below, m.topIndex - 1);
    m.noteIfMarker(top, m.topIndex);
    return keepRunning;
}

RunStatus runPop(M& m, C&) {
    TScriptStackCell* popped = m.topCell;
    m.pop();
    // A temporary array dropped in a loop would otherwise pile up until the run ends.
    if (popped->kind >= TScriptStackCell::kindObject) m.releasePopped(popped);
    return keepRunning;
}

RunStatus runNum(M& m, C&) {
    toNumber(m.topCell, &m, false);
    return keepRunning;
}

RunStatus runStr(M& m, C&) {
    toString(m.topCell, &m, false);
    return keepRunning;
}

RunStatus runObj(M& m, C&) {
    toObject(m.topCell, &m, true);
    return keepRunning;
}

RunStatus runNameify(M& m, C&) {
    if (m.topCell->kind == TScriptStackCell::kindText) {
        m.topCell->kind = TScriptStackCell::kindNamedMember;
        m.topCell->setObject(nullptr);
    }
    return keepRunning;
}

RunStatus runBool(M& m, C&) {
    if (m.topCell->number != 0) m.topCell->number = 1;
    return keepRunning;
}

RunStatus runRef(M& m, C&) {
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

RunStatus runMember(M& m, C&) {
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

RunStatus runPath(M& m, C&) {
    resolveTopName(&m);
    return keepRunning;
}

RunStatus runNew(M& m, C&) {
    m.newObject();
    return keepRunning;
}

RunStatus runMakevar(M& m, C&) {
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

RunStatus runStl(M& m, C& c) {
    TScriptStackCell* slot = localSlot(m, c);
    if (!slot) return failRun(m);
    copyCell(slot, m.topCell);
    return keepRunning;
}

RunStatus runLdl(M& m, C& c) {
    TScriptStackCell* slot = localSlot(m, c);
    if (!slot) return failRun(m);
    makeReference(slot, &m, true);
    TScriptStackCell* copy = m.pushCell();
    if (!copy) return failRun(m);
    copyCell(copy, slot);
    m.noteIfMarker(copy, m.topIndex);
    return keepRunning;
}

RunStatus runAssign(M& m, C& c) {
    return m.assignTop(&c) ? keepRunning : failRun(m);
}

RunStatus runBind(M& m, C&) {
    m.bindParameters();
    return keepRunning;
}

RunStatus runInc(M& m, C&) {
    increment(m.topCell, &m);
    return keepRunning;
}

RunStatus runDec(M& m, C&) {
    decrement(m.topCell, &m);
    return keepRunning;
}

RunStatus runSetmember(M& m, C& c) {
    TScriptStackCell* value = m.topCell;
    TScriptStackCell* nameCell = value->down;
    TScriptStackCell* holder = nameCell->down;
    TKelnoVar* object = toObject(holder, &m, true);
    nameMemberOf(holder, object, toString(nameCell, &m, false));
    copyCell(nameCell, value);
    m.noteIfMarker(nameCell, m.topIndex - 1);
    m.pop();
    return m.assignTop(&c) ? keepRunning : failRun(m);
}

}  // namespace

void addStackOperations(OpcodeOperation* table) {
    VM_STACK_OPCODES(VM_SET_OPERATION)
}

}  // namespace vm

// Fused opcodes: one step that does the work of a frequent sequence of two or three commands.
//
// The loader puts the fused opcode on the first command of the sequence and leaves the others in
// place, so each operation here adds the absorbed commands to the instruction index after doing
// their work; a jump onto an absorbed command still runs that command alone.
#include <cmath>

#include "script/ScriptConversions.h"
#include "script/TKelnoVar.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "vm/Interpreter.h"
#include "vm/NameResolution.h"
#include "vm/Opcodes.h"
#include "vm/PowerX.h"
#include "vm/ScriptValues.h"
#include "vm/Stamps.h"
#include "vm/TCallStackEntry.h"
#include "vm/TScriptCom.h"
#include "vm/TScriptMachineImpl.h"
#include "vm/TVarHandle.h"

namespace vm {

namespace {

using M = TScriptMachineImpl;
using C = TScriptCom;
using Cell = TScriptStackCell;

// Moves past the commands the fused one absorbed and goes on.
RunStatus skipping(M& m, int skip) {
    m.instructionIndex += skip;
    return keepRunning;
}

// --- arithmetic ---------------------------------------------------------------------------------

// The arithmetic and logic of opcodes 60 to 67, by the offset from 60.
template <int offset>
double arithmetic(double b, double a) {
    if constexpr (offset == 0) return b + a;
    if constexpr (offset == 1) return b - a;
    if constexpr (offset == 2) return b * a;
    if constexpr (offset == 3) return a == 0 ? 0 : b / a;
    if constexpr (offset == 4) return modulo(b, a);
    if constexpr (offset == 5) return PowerX(b, a);
    if constexpr (offset == 6) return b != 0 && a != 0 ? 1.0 : 0.0;
    if constexpr (offset == 7) return b != 0 || a != 0 ? 1.0 : 0.0;
}

// 200-207: the top number becomes top op c (the cell's kind stays, as with the plain opcodes).
template <int offset>
RunStatus runWithConstant(M& m, C& c) {
    m.topCell->number = arithmetic<offset>(m.topCell->number, c.number);
    return skipping(m, 1);
}

// 208-215: target, b, a -> nothing; b op a is written into the target.
template <int offset>
RunStatus runAndAssign(M& m, C&) {
    const double a = m.topCell->number;
    m.pop();
    const double result = arithmetic<offset>(m.topCell->number, a);
    m.pop();
    m.assignNumberToTop(result);
    return skipping(m, 1);
}

// 216-223: target, b -> nothing; b op c is written into the target.
template <int offset>
RunStatus runWithConstantAndAssign(M& m, C& c) {
    const double result = arithmetic<offset>(m.topCell->number, c.number);
    m.pop();
    m.assignNumberToTop(result);
    return skipping(m, 2);
}

// 224-227: the top value compared with c becomes 1 or 0.
template <typename Test>
RunStatus compareWithConstant(M& m, const C& c, Test test) {
    const int order = m.compareTopWithNumber(c.number);
    m.topCell->kind = Cell::kindNumber;
    m.topCell->number = test(order) ? 1 : 0;
    return skipping(m, 1);
}

RunStatus runLtConst(M& m, C& c) {
    return compareWithConstant(m, c, [](int order) { return order < 0; });
}
RunStatus runGtConst(M& m, C& c) {
    return compareWithConstant(m, c, [](int order) { return order > 0; });
}
RunStatus runLeConst(M& m, C& c) {
    return compareWithConstant(m, c, [](int order) { return order <= 0; });
}
RunStatus runGeConst(M& m, C& c) {
    return compareWithConstant(m, c, [](int order) { return order >= 0; });
}

// --- local slots --------------------------------------------------------------------------------

// Local slot n of the current frame made a resolved member (created when missing); null (the run
// must stop) without a frame or for a slot number outside the frame's range.
Cell* resolvedSlot(M& m, const C& c) {
    if (!m.currentFrame) return nullptr;
    const int32_t n = operandIndex(c.number);
    if (n < 0 || n >= TCallStackEntry::maxLocalSlots) return nullptr;
    Cell* slot = m.currentFrame->localSlot(n);
    if (slot) makeReference(slot, &m, true);
    return slot;
}

// Pushes a copy of the resolved slot; null when the run must stop.
Cell* pushSlot(M& m, const C& c) {
    Cell* slot = resolvedSlot(m, c);
    if (!slot) return nullptr;
    Cell* copy = m.pushCell();
    if (copy) {
        copyCell(copy, slot);
        m.noteIfMarker(copy, m.topIndex);
    }
    return copy;
}

// Element at a constant index: the push of the index and the element read, without the push.
RunStatus runElemConst(M& m, C& c) {
    if (!m.reserve(1)) return failRun(m);
    TKelnoVar* array = m.topCell->object();
    if (c.alsoRuns == opNum) {
        // Read at once as a number (vm::markPairs): no element object is made.
        m.topCell->kind = Cell::kindNumber;
        m.topCell->number = array ? elementNumber(array, scriptNumberToInt(c.number)) : 0;
        return skipping(m, 2);
    }
    if (array) {
        readElement(m.topCell, array, scriptNumberToInt(c.number));
    } else {
        m.topCell->kind = Cell::kindNumber;
        m.topCell->number = 0;
    }
    return skipping(m, 1);
}

RunStatus runLdlNum(M& m, C& c) {
    Cell* cell = pushSlot(m, c);
    if (!cell) return failRun(m);
    toNumber(cell, &m, false);
    return skipping(m, 1);
}

RunStatus runLdlStr(M& m, C& c) {
    Cell* cell = pushSlot(m, c);
    if (!cell) return failRun(m);
    toString(cell, &m, false);
    return skipping(m, 1);
}

RunStatus runLdlObj(M& m, C& c) {
    Cell* cell = pushSlot(m, c);
    if (!cell) return failRun(m);
    toObject(cell, &m, true);
    return skipping(m, 1);
}

// The slot is a resolved member already, so changing it changes the same variable a pushed copy
// would, and nothing needs a stack cell.
RunStatus runLdlInc(M& m, C& c) {
    Cell* slot = resolvedSlot(m, c);
    if (!slot) return failRun(m);
    increment(slot, &m);
    return skipping(m, 2);
}

RunStatus runLdlDec(M& m, C& c) {
    Cell* slot = resolvedSlot(m, c);
    if (!slot) return failRun(m);
    decrement(slot, &m);
    return skipping(m, 2);
}

RunStatus runLdlDup(M& m, C& c) {
    Cell* first = pushSlot(m, c);
    if (!first) return failRun(m);
    Cell* second = m.pushCell();
    if (!second) return failRun(m);
    copyCell(second, first);
    m.noteIfMarker(second, m.topIndex);
    return skipping(m, 1);
}

// The top cell goes into the slot as it is: a name is looked up (and its variable created) only
// when the slot is pushed, so storing a name that is then popped creates nothing.
RunStatus runRefStl(M& m, C& c) {
    if (!m.currentFrame) return failRun(m);
    const int32_t n = operandIndex(c.number);
    if (n < 0 || n >= TCallStackEntry::maxLocalSlots) return failRun(m);
    Cell* slot = m.currentFrame->localSlot(n);
    if (!slot) return failRun(m);
    copyCell(slot, m.topCell);
    return skipping(m, 1);
}

// --- names --------------------------------------------------------------------------------------

// The top cell becomes the named member name of its object; of nothing, with an empty name,
// without one.
void nameTopMember(M& m, const C& c) {
    Cell* holder = m.topCell;
    TKelnoVar* object = holder->kind >= Cell::kindObject ? holder->object() : nullptr;
    holder->kind = Cell::kindNamedMember;
    holder->setObject(object);
    holder->text = object ? c.text : TString();
    holder->command = c.nameFlags ? &c : nullptr;
    holder->codeStamp = lastStamp();
}

// objectOfMember of a variable (no property), with TKelnoVar::readObject's first two steps
// inline (no class overrides it): a variable that holds no reference is the object, and one that
// refers to an object holding none is that object.
inline TKelnoVar* objectOfVariable(TKelnoVar* var) {
    if (!var) return nullptr;
    if (var->valueKind != TKelnoVar::valueObject || !var->reference) return var;
    TKelnoVar* target = var->reference->target;
    if (target && (target->valueKind != TKelnoVar::valueObject || !target->reference)) return target;
    return var->readObject();
}

RunStatus runNameMember(M& m, C& c) {
    nameTopMember(m, c);
    return skipping(m, 1);
}

// The name's object pushed (runNameObj without the update it may also run).
[[gnu::noinline]] RunStatus pushNamedObject(M& m, C& c) {
    Cell* cell = m.pushCell();
    if (!cell) return failRun(m);
    TScriptProperty* property = nullptr;
    TKelnoVar* object = nullptr;
    resolveCommandNameQuick(&m, c, nullptr, true, property, object);
    TKelnoVar* result = property ? objectOfMember(property, object) : objectOfVariable(object);
    cell->kind = Cell::kindObject;
    cell->property = nullptr;
    cell->setObject(result);
    return skipping(m, 1);
}

// Two calls in the tail: neither path pays for the other's registers.
RunStatus runNameObj(M& m, C& c) {
    // Only A.B = A.B op K is done here in one step; any other mark (A[I] = V, which the
    // interpreter loop does itself) leaves the command as name and obj.
    const bool updatesMember = c.alsoRuns >= opAddConstAssign && c.alsoRuns <= opLorConstAssign;
    return updatesMember ? runNameMemberUpdate(m, c) : pushNamedObject(m, c);
}

// The member named by the command of the object in the top cell, into locals: nothing when the
// top cell holds no live object. The cell is then overwritten by the value read.
void findTopMember(M& m, const C& c, bool create, TScriptProperty*& property, TKelnoVar*& object) {
    property = nullptr;
    object = nullptr;
    Cell* holder = m.topCell;
    TKelnoVar* scope = holder->kind >= Cell::kindObject ? holder->object() : nullptr;
    if (scope) resolveCommandNameQuick(&m, c, scope, create, property, object);
}

RunStatus runNameMemberNum(M& m, C& c) {
    TScriptProperty* property = nullptr;
    TKelnoVar* object = nullptr;
    findTopMember(m, c, false, property, object);
    Cell* cell = m.topCell;
    cell->kind = Cell::kindNumber;
    cell->number = numberOfMember(property, object);
    if (cell->objectHandle.get()) cell->objectHandle.reset();
    return skipping(m, 2);
}

RunStatus runNameMemberStr(M& m, C& c) {
    TScriptProperty* property = nullptr;
    TKelnoVar* object = nullptr;
    findTopMember(m, c, false, property, object);
    Cell* cell = m.topCell;
    cell->kind = Cell::kindText;
    cell->text = textOfMember(property, object);
    if (cell->objectHandle.get()) cell->objectHandle.reset();
    return skipping(m, 2);
}

RunStatus runNameMemberObj(M& m, C& c) {
    TScriptProperty* property = nullptr;
    TKelnoVar* object = nullptr;
    findTopMember(m, c, true, property, object);
    TKelnoVar* result = objectOfMember(property, object);
    Cell* cell = m.topCell;
    cell->kind = Cell::kindObject;
    cell->property = nullptr;
    cell->setObject(result);
    return skipping(m, 2);
}

RunStatus runNameMemberRef(M& m, C& c) {
    nameTopMember(m, c);
    makeReference(m.topCell, &m, true);
    return skipping(m, 2);
}

double arithmeticAt(int offset, double b, double a) {
    switch (offset) {
        case 0:
            return arithmetic<0>(b, a);
        case 1:
            return arithmetic<1>(b, a);
        case 2:
            return arithmetic<2>(b, a);
        case 3:
            return arithmetic<3>(b, a);
        case 4:
            return arithmetic<4>(b, a);
        case 5:
            return arithmetic<5>(b, a);
        case 6:
            return arithmetic<6>(b, a);
        default:
            return arithmetic<7>(b, a);
    }
}

// The operations of 200-223, by the plain operation's offset from 60.
constexpr OpcodeOperation runAddConst = &runWithConstant<0>;
constexpr OpcodeOperation runSubConst = &runWithConstant<1>;
constexpr OpcodeOperation runMulConst = &runWithConstant<2>;
constexpr OpcodeOperation runDivConst = &runWithConstant<3>;
constexpr OpcodeOperation runModConst = &runWithConstant<4>;
constexpr OpcodeOperation runPowConst = &runWithConstant<5>;
constexpr OpcodeOperation runLandConst = &runWithConstant<6>;
constexpr OpcodeOperation runLorConst = &runWithConstant<7>;
constexpr OpcodeOperation runAddAssign = &runAndAssign<0>;
constexpr OpcodeOperation runSubAssign = &runAndAssign<1>;
constexpr OpcodeOperation runMulAssign = &runAndAssign<2>;
constexpr OpcodeOperation runDivAssign = &runAndAssign<3>;
constexpr OpcodeOperation runModAssign = &runAndAssign<4>;
constexpr OpcodeOperation runPowAssign = &runAndAssign<5>;
constexpr OpcodeOperation runLandAssign = &runAndAssign<6>;
constexpr OpcodeOperation runLorAssign = &runAndAssign<7>;
constexpr OpcodeOperation runAddConstAssign = &runWithConstantAndAssign<0>;
constexpr OpcodeOperation runSubConstAssign = &runWithConstantAndAssign<1>;
constexpr OpcodeOperation runMulConstAssign = &runWithConstantAndAssign<2>;
constexpr OpcodeOperation runDivConstAssign = &runWithConstantAndAssign<3>;
constexpr OpcodeOperation runModConstAssign = &runWithConstantAndAssign<4>;
constexpr OpcodeOperation runPowConstAssign = &runWithConstantAndAssign<5>;
constexpr OpcodeOperation runLandConstAssign = &runWithConstantAndAssign<6>;
constexpr OpcodeOperation runLorConstAssign = &runWithConstantAndAssign<7>;

}  // namespace

namespace {

// What the name command does alone when the commands it is marked to run with (vm::markPairs)
// cannot run as one step here: the name pushed as a named member, as opcode 22 pushes it.
RunStatus runNameAlone(M& m, C& c) {
    Cell* cell = m.pushCell();
    if (!cell) return failRun(m);
    cell->kind = Cell::kindNamedMember;
    if (!cell->text.sharesBufferWith(c.text)) cell->text = c.text;
    if (cell->objectHandle.isSet()) cell->objectHandle.reset();
    cell->command = c.nameFlags ? &c : nullptr;
    cell->codeStamp = lastStamp();
    return keepRunning;
}

// The choice between one step and the commands one by one below depends on what the names stand
// for, never on whether a cache answered: the interpreter takes the step at once when the caches
// give variables, and both ways must leave the same cells (arithmetic reads a cell's number
// whatever it holds).

// "name X; num; pushn K; compare; jf" (the mark is the compare's fused opcode): a property is read
// as the commands would, through its cell; a variable or nothing is compared without one.
RunStatus runNameCompare(M& m, C& c) {
    if (!m.pushesFit(1)) {
        m.stackFull = true;
        return failRun(m);
    }
    TScriptProperty* property = nullptr;
    TKelnoVar* object = nullptr;
    resolveCommandNameQuick(&m, c, nullptr, false, property, object);
    if (property) {
        Cell* cell = m.pushCell();
        cell->kind = Cell::kindNumber;
        cell->number = numberOfMember(property, object);
        return skipping(m, 1);
    }
    const uint64_t stamp = lastStamp();
    const double value = object ? object->readFloat() : 0;
    if (lastStamp() != stamp) [[unlikely]] {
        // The read ran code that changed code, perhaps this very code: the number stays where name
        // and num leave it, and the commands after them run one by one, from the code as it is.
        Cell* cell = m.pushCell();
        cell->kind = Cell::kindNumber;
        cell->number = value;
        return skipping(m, 1);
    }
    const int order = compareScriptNumbers(value, (&c)[2].number);
    bool holds = order >= 0;
    if (c.alsoRuns == opLtConst) holds = order < 0;
    if (c.alsoRuns == opGtConst) holds = order > 0;
    if (c.alsoRuns == opLeConst) holds = order <= 0;
    // The jf four places on, with the index after it.
    m.instructionIndex += 4;
    return holds ? keepRunning : jumpTo(m, (&c)[4]);
}

// X = X op A[I] ("name X; name X; num; name A; obj; name I; num; elem; num; op; assign", the mark
// is the operation's fused opcode): when no name is a property the statement runs in one step,
// each name looked up as its command would look it up (A made when missing, X written through
// the assignment's lookup with creation); with a property the commands run one by one.
RunStatus runNameElemUpdate(M& m, C& c) {
    if (!m.pushesFit(4)) return runNameAlone(m, c);
    TScriptProperty* property = nullptr;
    TKelnoVar* target = nullptr;
    resolveCommandNameQuick(&m, c, nullptr, false, property, target);
    if (property) return runNameAlone(m, c);
    TKelnoVar* holder = nullptr;
    resolveCommandNameQuick(&m, (&c)[3], nullptr, true, property, holder);
    if (property) return runNameAlone(m, c);
    TKelnoVar* indexVariable = nullptr;
    resolveCommandNameQuick(&m, (&c)[5], nullptr, false, property, indexVariable);
    if (property) return runNameAlone(m, c);
    // Copied first: the reads below may run code that takes the commands away.
    const int offset = c.alsoRuns - opAddAssign;
    const TString name = c.text;
    const uint32_t hash = c.textHash;
    const uint64_t stamp = lastStamp();
    const double value = target ? target->readFloat() : 0;
    TKelnoVar* array = objectOfMember(nullptr, holder);
    const int32_t index = scriptNumberToInt(indexVariable ? indexVariable->readFloat() : 0);
    const double element = array ? elementNumber(array, index) : 0;
    const double result = arithmeticAt(offset, value, element);
    if (lastStamp() == stamp) {
        resolveCommandNameQuick(&m, c, nullptr, true, property, target);
    } else [[unlikely]] {
        resolveNameHashed(&m, nullptr, name, hash, true, property, target);
    }
    if (target) {
        if (property) {
            property->writeFloat(target, result);
        } else if (!writePlainNumber(target, result)) {
            target->writeFloat(result);
        }
    }
    return skipping(m, 10);
}

}  // namespace

RunStatus runNameUpdate(M& m, C& c) {
    // "name X; num; pushn K; compare; jf" and X = X op A[I] (vm::markPairs), which the
    // interpreter runs here when the caches do not answer.
    if (c.alsoRuns >= opLtConst && c.alsoRuns <= opGeConst) return runNameCompare(m, c);
    if (c.alsoRuns >= opAddAssign && c.alsoRuns <= opMulAssign) return runNameElemUpdate(m, c);
    // The two cells the commands would push must fit, as they would have to.
    if (m.topIndex + 2 >= m.cellCount() && !m.reserve(2)) return failRun(m);
    TScriptProperty* property = nullptr;
    TKelnoVar* object = nullptr;
    // The loader saw the constant's command three places on (vm::markPairs).
    const double constant = (&c)[3].number;
    const int offset = c.alsoRuns - opAddConstAssign;
    if (resolveCommandNameQuick(&m, c, nullptr, false, property, object) && !property) {
        // A variable the cache gave: found where it lives, so the write's lookup with creation
        // finds it too, and reading it runs no script code.
        object->writeFloat(arithmeticAt(offset, object->readFloat(), constant));
        return skipping(m, 5);
    }
    // Copied first: a property read below must not find the commands gone.
    const TString name = c.text;
    const uint32_t hash = c.textHash;
    const double result = arithmeticAt(offset, numberOfMember(property, object), constant);
    resolveNameHashed(&m, nullptr, name, hash, true, property, object);
    if (object) {
        if (property) {
            property->writeFloat(object, result);
        } else {
            object->writeFloat(result);
        }
    }
    return skipping(m, 5);
}

namespace {

// B of holder made (when missing) and written, as the assignment's member write does.
void writeMemberNumber(M& m, TKelnoVar* holder, const TString& memberName, uint32_t memberHash,
                       double result) {
    if (!holder) return;
    TScriptProperty* memberProperty = nullptr;
    TKelnoVar* memberObject = nullptr;
    resolveNameHashed(&m, holder, memberName, memberHash, true, memberProperty, memberObject);
    if (!memberObject) return;
    if (memberProperty) {
        memberProperty->writeFloat(memberObject, result);
    } else {
        memberObject->writeFloat(result);
    }
}

}  // namespace

namespace {

// After "name A; obj" read A's object through code that changed code, perhaps this very code:
// the object stays where the two commands leave it, and the commands after them run one by one,
// from the code as it is (the stack has room: the callers reserved it).
[[gnu::noinline]] RunStatus stopAfterObject(M& m, TKelnoVar* holder) {
    Cell* cell = m.pushCell();
    if (!cell) return failRun(m);
    cell->kind = Cell::kindObject;
    cell->property = nullptr;
    cell->setObject(holder);
    return skipping(m, 1);
}

// runNameMemberUpdate in full, for everything but A and B both cache hits of variables with B a
// plain number.
[[gnu::noinline]] RunStatus updateMemberInFull(M& m, C& c) {
    // The loader saw B's commands two and six places on and the constant's nine (vm::markPairs).
    const C& memberCommand = (&c)[2];
    const double constant = (&c)[9].number;
    const int offset = c.alsoRuns - opAddConstAssign;
    TScriptProperty* property = nullptr;
    TKelnoVar* object = nullptr;
    resolveCommandNameQuick(&m, c, nullptr, true, property, object);
    if (!property) {
        // A is a variable: reading it runs no script code, so the value's lookup of A (the same
        // name, with creation too) would find the same variable, and source and target are one
        // object that nothing can delete before B is written.
        const uint64_t stamp = lastStamp();
        TKelnoVar* holder = objectOfVariable(object);
        if (lastStamp() != stamp) [[unlikely]]
            return stopAfterObject(m, holder);
        if (!holder) return skipping(m, 11);
        TScriptProperty* memberProperty = nullptr;
        TKelnoVar* memberObject = nullptr;
        resolveCommandNameQuick(&m, memberCommand, holder, false, memberProperty, memberObject);
        if (!memberProperty && memberObject && (holder != currentUniverse || !basePlayer)) {
            // B is a variable found in the holder's own tables (not playero's stand-in for a
            // universe name): the write's lookup with creation would find this same variable, and
            // reading it runs no script code either.
            memberObject->writeFloat(arithmeticAt(offset, memberObject->readFloat(), constant));
            return skipping(m, 11);
        }
        // Copied first: a property read below must not find the commands gone.
        const TString memberName = memberCommand.text;
        const uint32_t memberHash = memberCommand.textHash;
        // Held as the target's cell would hold it: a property read may delete the object.
        const TVarHandle target(holder);
        const double result = arithmeticAt(offset, numberOfMember(memberProperty, memberObject), constant);
        writeMemberNumber(m, target.get(), memberName, memberHash, result);
        return skipping(m, 11);
    }
    const TString memberName = memberCommand.text;
    const uint32_t memberHash = memberCommand.textHash;
    const TString name = c.text;
    const uint32_t hash = c.textHash;
    // Held as the target's cell would hold it: an object that dies before the write gets none.
    const TVarHandle target(objectOfMember(property, object));
    resolveNameHashed(&m, nullptr, name, hash, true, property, object);
    TKelnoVar* source = objectOfMember(property, object);
    TScriptProperty* memberProperty = nullptr;
    TKelnoVar* memberObject = nullptr;
    if (source) resolveNameHashed(&m, source, memberName, memberHash, false, memberProperty, memberObject);
    const double result = arithmeticAt(offset, numberOfMember(memberProperty, memberObject), constant);
    writeMemberNumber(m, target.get(), memberName, memberHash, result);
    return skipping(m, 11);
}

}  // namespace

RunStatus runNameMemberUpdate(M& m, C& c) {
    if (m.topIndex + 2 >= m.cellCount() && !m.reserve(2)) return failRun(m);
    // The common case first, in few instructions: A a variable the cache gives, holding (or
    // referring to) an object whose B the cache gives as a variable that writePlainNumber writes
    // (a number or nothing, no reference, no class of its own). Then, as below, the value's
    // lookups of A and B would find the same variables, reading B is reading its number, and B is
    // written in place. The interpreter loop does the same for add, sub and mul.
    TScriptProperty* property = nullptr;
    TKelnoVar* variable = bareVariableHit(&m, c);
    if (!variable && (!takeCommandNameQuick(&m, c, nullptr, property, variable) || property))
        variable = nullptr;
    if (variable) {
        const uint64_t stamp = lastStamp();
        TKelnoVar* holder = objectOfVariable(variable);
        if (lastStamp() != stamp) [[unlikely]]
            return stopAfterObject(m, holder);
        if (holder) {
            if (TKelnoVar* member = memberVariableHit((&c)[2], holder)) {
                // The loader saw the constant's command nine places on (vm::markPairs).
                const double result =
                    arithmeticAt(c.alsoRuns - opAddConstAssign, member->number, (&c)[9].number);
                if (writePlainNumber(member, result, true)) return skipping(m, 11);
            }
        }
    }
    return updateMemberInFull(m, c);
}

void addFusedOperations(OpcodeOperation* table) {
    VM_FUSED_OPCODES(VM_SET_OPERATION)
}

}  // namespace vm

// The interpreter loop: fetch, advance, dispatch through one table, until the code ends, the
// outermost function returns, the run suspends or an operation stops it.
#include "vm/Interpreter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <new>
#include <utility>

#include "base/THashList.h"
#include "base/TList.h"
#include "script/ScriptConversions.h"
#include "script/TKelnoVar.h"
#include "script/TScriptFunction.h"
#include "script/TScriptState.h"
#include "script/hooks.h"
#include "vm/FunctionCalls.h"
#include "vm/MemberCache.h"
#include "vm/NameResolution.h"
#include "vm/Opcodes.h"
#include "vm/RunningCode.h"
#include "vm/ScriptValues.h"
#include "vm/Stamps.h"
#include "vm/TCallStackEntry.h"
#include "vm/TCompiledScript.h"
#include "vm/TScriptCom.h"
#include "vm/TScriptMachineImpl.h"
#include "vm/TScriptStateImpl.h"

namespace vm {

namespace {

using DispatchTable = std::array<OpcodeOperation, 256>;

RunStatus doNothing(TScriptMachineImpl&, TScriptCom&) {
    return keepRunning;
}

// The groups' operations by opcode; filled before the dispatch table that leads to them.
DispatchTable operations{};

// The dispatch table's entry of an opcode that needs cells on the stack: the one check of the
// cells a command needs (the opcode table's stackDepth), which the operations rely on, then the
// operation. An opcode that needs none goes straight to its operation.
template <size_t opcode>
RunStatus checkedOperation(TScriptMachineImpl& machine, TScriptCom& command) {
    constexpr int cells = opcodeFacts(static_cast<uint8_t>(opcode)).stackDepth;
    if (machine.topIndex + 1 < cells) return failRun(machine);
    return operations[opcode](machine, command);
}

template <size_t... opcodes>
constexpr DispatchTable checkedOperations(std::index_sequence<opcodes...>) {
    return {&checkedOperation<opcodes>...};
}

DispatchTable makeDispatchTable() {
    operations.fill(&doNothing);
    addFlowOperations(operations.data());
    addStackOperations(operations.data());
    addMathOperations(operations.data());
    addTextOperations(operations.data());
    addFusedOperations(operations.data());
    static constexpr DispatchTable checked = checkedOperations(std::make_index_sequence<256>());
    DispatchTable table;
    for (size_t opcode = 0; opcode < 256; ++opcode) {
        table[opcode] =
            opcodeFacts(static_cast<uint8_t>(opcode)).stackDepth > 0 ? checked[opcode] : operations[opcode];
    }
    return table;
}

const DispatchTable& dispatchTable() {
    static const DispatchTable table = makeDispatchTable();
    return table;
}

bool isTemporary(TKelnoVar* object) {
    return object && object->objectKind == TKelnoVar::objectTemporary;
}

}  // namespace

namespace {

// Notes on thiso's script state which limit ended the run, for its host; the command is the
// running one unless given.
void noteLimitStop(TScriptMachineImpl& machine, TScriptState::RunLimit limit, int64_t allowed,
                   int32_t command) {
    TKelnoVar* owner = machine.thiso();
    if (!owner || !owner->scriptState) return;
    owner->scriptState->lastLimitStop = {limit, allowed, command};
    // Only the limit that stopped the run counts: a refused push before it did not end it.
    machine.stackFull = false;
}

}  // namespace

RunStatus failRun(TScriptMachineImpl& machine) {
    if (machine.callsRefusedPastLimit) {
        noteLimitStop(machine, TScriptState::RunLimit::callDepth, TScriptMachineImpl::maxFrames,
                      machine.instructionIndex - 1);
    } else if (machine.stackFull) {
        noteLimitStop(machine, TScriptState::RunLimit::callDepth, machine.frameCount(),
                      machine.instructionIndex - 1);
    }
    machine.finishRun();
    return runFailed;
}

void cutStackTo(TScriptMachineImpl& machine, int index) {
    machine.topIndex = index;
    machine.topCell = machine.cellAt(index);
}

TString scriptErrorText(ScriptError error, const ScriptErrorDetail& detail) {
    TString text;
    switch (error) {
        case ScriptError::loopLimitExceeded:
            text = "Loop limit exceeded";
            break;
        case ScriptError::outOfMemory:
            text = "Out of memory";
            break;
        case ScriptError::elementBudgetExceeded:
            text = "Element budget exceeded by ";
            text += detail.name;
            text += " at command ";
            text += detail.first;
            break;
        case ScriptError::textBudgetExceeded:
            text = "Text budget exceeded by ";
            text += detail.name;
            text += " at command ";
            text += detail.first;
            break;
        case ScriptError::callBudgetExceeded:
            text = "Call budget exceeded by ";
            text += detail.name;
            text += " at command ";
            text += detail.first;
            break;
        case ScriptError::notEnoughParameters:
            text = "Not enough parameters for ";
            text += detail.name;
            text += " (";
            text += detail.first;
            text += " needed, ";
            text += detail.second;
            text += " given)";
            break;
        case ScriptError::callstackOverrun:
            text = "Callstack overrun";
            break;
        case ScriptError::functionNotFound:
        case ScriptError::functionNotAccessible:
            text = "Function ";
            text += detail.name;
            text += error == ScriptError::functionNotFound ? " not found" : " not accessible";
            break;
        case ScriptError::objectTypeMissing:
            text = "Couldn't create object: type ";
            text += detail.name;
            text += " is not existing";
            break;
    }
    return text;
}

RunStatus stopRun(TScriptMachineImpl& machine, ScriptError error) {
    TKelnoVar* owner = machine.thiso();
    if (owner && owner->scriptState) {
        machineServices().scriptDebugMessage(owner->scriptState,
                                             scriptErrorText(error) + machine.getPositionText());
    }
    if (error == ScriptError::loopLimitExceeded) {
        noteLimitStop(machine, TScriptState::RunLimit::loopLimit, machine.loopLimit,
                      machine.instructionIndex - 1);
    } else if (error == ScriptError::outOfMemory) {
        noteLimitStop(machine, TScriptState::RunLimit::outOfMemory, 0, machine.instructionIndex - 1);
    }
    return failRun(machine);
}

void reportBudget(TScriptMachineImpl& machine, ScriptError error, const char* name, int32_t command) {
    const TString message = scriptErrorText(error, {TString(name ? name : "command"), command});
    TKelnoVar* owner = machine.thiso();
    TScriptState* state = owner ? owner->scriptState : nullptr;
    if (!state) return;
    machineServices().scriptDebugMessage(state, message + machine.getPositionText());
    if (error == ScriptError::textBudgetExceeded) {
        noteLimitStop(machine, TScriptState::RunLimit::textBudget, std::max(state->textBudget, 0), command);
    } else if (error == ScriptError::callBudgetExceeded) {
        noteLimitStop(machine, TScriptState::RunLimit::callBudget, callBudgetOfNest, command);
    } else {
        noteLimitStop(machine, TScriptState::RunLimit::elementBudget, std::max(state->elementBudget, 0),
                      command);
    }
}

void reportElementBudget(TScriptMachineImpl& machine, const TScriptCom& command) {
    reportBudget(machine, ScriptError::elementBudgetExceeded, opcodeFacts(command.storedOpcode()).name,
                 machine.instructionIndex - 1);
}

void reportTextBudget(TScriptMachineImpl& machine, const TScriptCom& command) {
    reportBudget(machine, ScriptError::textBudgetExceeded, opcodeFacts(command.storedOpcode()).name,
                 machine.instructionIndex - 1);
}

}  // namespace vm

// Dispatch: on GCC and Clang each command jumps straight to the code of the next one through a
// table of label addresses (one indirect jump per command, which the branch predictor learns per
// opcode); elsewhere a switch does the same work. Defining KELNO_VM_COMPUTED_GOTO as 0 builds the
// switch on GCC and Clang too, so that its tests can run there.
#ifndef KELNO_VM_COMPUTED_GOTO
#if defined(__GNUC__) || defined(__clang__)
#define KELNO_VM_COMPUTED_GOTO 1
#else
#define KELNO_VM_COMPUTED_GOTO 0
#endif
#endif

namespace vm {

namespace {

// The last chain number given to a chain of carrying steps (TScriptCom::chainNumber).
uint64_t lastChainNumber = 0;

// Notes the plain-class variable found for a naming command in the running chain (number chain;
// 0: none yet, one is taken). True, for use in a lookup's condition.
inline bool keepForChain(const TScriptCom& command, TKelnoVar* variable, uint64_t& chain) {
    if (!variable->isPlainClass()) return true;
    if (chain == 0) chain = ++lastChainNumber;
    command.chainNumber = chain;
    command.chainVariable = variable;
    return true;
}

// takeJump for a loop that keeps the instruction index in a local.
inline bool takeLocalJump(int32_t& index, TScriptCom& command, int32_t loopLimit) {
    // The target as the loader converted it (operandIndex's rules).
    const int32_t target = command.jumpTarget;
    if (target < 0) return false;
    if (target < index) {
        if (static_cast<int64_t>(command.jumpCount) >= loopLimit) return false;
        ++command.jumpCount;
    }
    index = target;
    return true;
}

// takeLocalJump for a jmp marked as a loop's jump back (alsoRuns opName, markLoopJumps): its
// target lies within the code, so only the count is left.
inline bool takeMarkedLoopJump(int32_t& index, TScriptCom& command, int32_t loopLimit) {
    const int32_t target = command.jumpTarget;
    if (target < index) {
        if (static_cast<int64_t>(command.jumpCount) >= loopLimit) return false;
        ++command.jumpCount;
    }
    index = target;
    return true;
}

// Whether the command's read may be a recorded parameter of the newest frame: the loader marked
// it as bound (TScriptCom::boundPosition), or its cache last found its bare name among the newest
// frame's recorded parameters (plainFrameParameter then decides whether it still stands for one).
inline bool mayBeFrameParameter(const TScriptCom& command) {
    if (command.boundPosition) return true;
    const NameCache* entry = command.nameCache;
    return entry && entry->bare == NameCache::Bare::frameParameter;
}

// knownFrameParameter past the frame's kept read: the caches asked, then the frame's record. Out
// of line, so that the interpreter's loop holds only the kept read's test.
KELNO_CALL_OUTLINE TKelnoVar* recordedFrameParameter(const TCallStackEntry* frame,
                                                     const TScriptCom& command) {
    if (!resolutionCachesOnFlag) return nullptr;
    const NameCache* entry = command.nameCache;
    return frame->recordedPlainParameterChecked(entry->parameterPosition, command.text);
}

// The variable that a bare name found among the newest frame's recorded parameters (its
// command's cache says so) still stands for, when it is of the plain variable class: the caches
// on, no object chain, not the running event's name, the newest frame (the current one) not
// binding, and the frame's record as takeCommandNameQuick and a full search take it (or the
// frame's last read of the name while no table has changed). Null otherwise; the usual lookup
// decides then.
// The machine's part is asked once, and holds until the scope moves other than by the
// interpreter's own calls and returns (TScriptMachineImpl::parameterReadsHold); where the running
// code names the event, every read then compares its name with the event's at once
// (parameterReadsHoldForName). For a command whose cache is known to have found a frame parameter
// (mayBeFrameParameter). Inlined: a call reads its parameters through it twice, and the compiler
// would keep it out of line.
// Whether the running event's name is the text of a read the running code's loader marked as
// bound; true when the code is not known.
KELNO_CALL_OUTLINE bool eventNameBound(const TScriptMachineImpl& machine) {
    const TCompiledScript* code = machine.function ? asCompiledScript(machine.function->script) : nullptr;
    if (!code) return true;
    for (const TString& name : code->boundNames) {
        if (sameAsEventName(machine.eventName, name)) return true;
    }
    return false;
}

// knownFrameParameter's guards: true when the machine's part holds for the command's name.
KELNO_CALL_INLINE bool parameterReadsHoldFor(TScriptMachineImpl& machine, const TScriptCom& command) {
    if (!machine.parameterReadsHold) {
        const TCallStackEntry* frame = machine.currentFrame;
        if (!frame || frame->bindingParameters || machine.chainCount() != 0 ||
            isEventName(&machine, command.text))
            return false;
        // The event's name reads as the event's flag for the whole run: decided once for the
        // code (whether it names the event at all), its commands of that name are the only ones
        // left to the full lookup; the flag goes whenever another code takes over.
        machine.eventNamedInCode = !machine.eventName.isEmpty() && !machine.runningCodeLacksEventName();
        machine.eventBoundInCode = machine.eventNamedInCode && eventNameBound(machine);
        machine.parameterReadsHold = true;
        ++machine.parameterReadsDecided;
        return true;
    }
    return parameterReadsHoldForCommand(&machine, command);
}
// The frame's record of the position the loader found for a read marked as bound before it
// (TScriptCom::boundPosition): the variable a search of the newest frame finds first for the name
// while the frame's table is as the bind left it, when it is of the plain class (kept for
// keptPlainParameter). The caches on; the machine's part asked already. Out of line, so that the
// interpreter's loop holds only the kept read's test.
KELNO_CALL_OUTLINE TKelnoVar* boundRecord(TScriptMachineImpl& machine, const TCallStackEntry* frame,
                                          const TScriptCom& command) {
    if (!resolutionCachesOnFlag) return nullptr;
    TKelnoVar* variable = frame->recordedPlainParameterChecked(command.boundPosition - 1, command.text);
    if (variable) ++machine.boundReads;
    return variable;
}
// The variable of a read marked as bound: when the parameter reads hold for its name (no object
// chain, not the running event's name, a current frame not binding), the frame's kept read of the
// name or its record (boundRecord). The frame comes before every scope but those: that is the
// variable the full lookup finds. Null otherwise: the usual lookup decides.
KELNO_CALL_INLINE TKelnoVar* boundRead(TScriptMachineImpl& machine, const TScriptCom& command) {
    if (!parameterReadsHoldFor(machine, command)) return nullptr;
    const TCallStackEntry* frame = machine.currentFrame;
    if (TKelnoVar* kept = frame->keptPlainParameter(command.text)) return kept;
    return boundRecord(machine, frame, command);
}

KELNO_CALL_INLINE TKelnoVar* knownFrameParameter(TScriptMachineImpl& machine, const TScriptCom& command) {
    if (!parameterReadsHoldFor(machine, command)) return nullptr;
    const TCallStackEntry* frame = machine.currentFrame;
    // A kept read was made with the caches on and says they still are (keptPlainParameter).
    if (TKelnoVar* kept = frame->keptPlainParameter(command.text)) return kept;
    return command.boundPosition ? boundRecord(machine, frame, command)
                                 : recordedFrameParameter(frame, command);
}
// knownFrameParameter for any naming command: the frame's kept read answers for every command of
// the same name text (it was made for a name that a bare search finds among the frame's
// parameters, and the text alone decides that while no table changed); only past it does the
// command's cache have to say it found a parameter.
KELNO_CALL_INLINE TKelnoVar* plainFrameParameter(TScriptMachineImpl& machine, const TScriptCom& command) {
    if (!parameterReadsHoldFor(machine, command)) return nullptr;
    const TCallStackEntry* frame = machine.currentFrame;
    if (TKelnoVar* kept = frame->keptPlainParameter(command.text)) return kept;
    if (command.boundPosition) return boundRecord(machine, frame, command);
    return mayBeFrameParameter(command) ? recordedFrameParameter(frame, command) : nullptr;
}

// TKelnoVar::readObject of a variable: the variable itself unless it refers to another object (no
// class overrides readObject).
inline TKelnoVar* objectOfVariable(TKelnoVar* variable) {
    if (variable->valueKind != TKelnoVar::valueObject || !variable->reference) return variable;
    return variable->readObject();
}

// TKelnoVar::readFloat without the call for an object of the plain class: its number, unless it
// refers to another object. plain: variable->isPlainClass(), which a step asks once per variable.
inline double readNumber(TKelnoVar* variable, bool plain) {
    if (plain && (variable->valueKind != TKelnoVar::valueObject || !variable->reference))
        return variable->number;
    return variable->readFloat();
}
inline double readNumber(TKelnoVar* variable) {
    return readNumber(variable, variable->isPlainClass());
}

// Whether a variable is of the plain class and refers to no other object: reading its number or
// its object runs no other class's code (readNumber, objectOfVariable).
inline bool holdsInPlace(const TKelnoVar* variable) {
    return variable->isPlainClass() &&
           (variable->valueKind != TKelnoVar::valueObject || !variable->reference);
}

// TKelnoVar::writeFloat, without the call for a plain number variable (plain as for readNumber).
inline void writeNumber(TKelnoVar* variable, double value, bool plain) {
    if (!(plain && writePlainNumber(variable, value, true))) variable->writeFloat(value);
}
inline void writeNumber(TKelnoVar* variable, double value) {
    writeNumber(variable, value, variable->isPlainClass());
}

// scriptNumberToInt without its calls for the usual index, a number from 0 up: truncating the
// shifted value is its floor there.
inline int32_t indexNumber(double value) {
    const double shifted = value + 0.0001;
    // 0 <= shifted < 2147483647 in one unsigned test of the bits: those of the numbers from +0 up
    // are ordered as the numbers are; a negative number (-0 too) or NaN reads as larger.
    if (std::bit_cast<uint64_t>(shifted) < std::bit_cast<uint64_t>(2147483647.0))
        return static_cast<int32_t>(shifted);
    return scriptNumberToInt(value);
}

// b op a for the operations of opcodes 60 to 62 by their offset from 60 (add, sub, mul).
inline double plainArithmetic(int offset, double b, double a) {
    if (offset == 0) return b + a;
    if (offset == 1) return b - a;
    return b * a;
}

// The outcome of a comparison opcode (lt, gt, le, ge, plain or with a constant) for an order.
inline bool comparisonHolds(uint8_t opcode, int order) {
    switch (opcode) {
        case opLt:
        case opLtConst:
            return order < 0;
        case opGt:
        case opGtConst:
            return order > 0;
        case opLe:
        case opLeConst:
            return order <= 0;
        default:
            return order >= 0;
    }
}

// comparisonHolds(opcode, compareScriptNumbers(left, right)) in one test: the two tolerance tests
// of the order can never both hold, so each outcome is one of them.
inline bool numbersHold(uint8_t opcode, double left, double right) {
    switch (opcode) {
        case opLt:
        case opLtConst:
            return right > left + numberTolerance;
        case opGt:
        case opGtConst:
            return left > right + numberTolerance;
        case opLe:
        case opLeConst:
            return !(left > right + numberTolerance);
        default:
            return !(right > left + numberTolerance);
    }
}

// A bare name's variable from the command's cache (as VM_TAKE_NAME finds it, without a variable
// handed on); null when the cache does not give a variable.
inline TKelnoVar* cachedVariable(TScriptMachineImpl& machine, const TScriptCom& command) {
    if (command.boundPosition) {
        if (TKelnoVar* variable = boundRead(machine, command)) return variable;
    }
    if (TKelnoVar* variable = bareVariableHit(&machine, command)) return variable;
    if (TKelnoVar* variable = bareVariableAfterCall(&machine, command, THashList::lastStamp()))
        return variable;
    TScriptProperty* property = nullptr;
    TKelnoVar* variable = nullptr;
    return takeCommandNameQuick(&machine, command, nullptr, property, variable) && !property ? variable
                                                                                             : nullptr;
}

// Where the member command of the A[I].B spelled from command stands, or 0 when the commands are
// not that spelling: 5 for "name A; obj; name I; num; elem; name B; member" (the name+obj command
// without a mark), 6 with the object push after the element ("elem; obj; name B; member"). The
// push leaves an element that the steps below read in place as it is: such an element is an
// object already (vm::elementObjectInPlace gives the object it refers to, as obj reads it).
// left: the commands after command.
inline int elementMemberAt(const TScriptCom* command, int32_t left) {
    if (left < 5 || command->opcode != opNameObj || command->alsoRuns != 0 || command[2].opcode != opName ||
        command[2].alsoRuns != opNum || command[4].opcode != opElem || command[4].alsoRuns != 0)
        return 0;
    if (command[5].opcode != opObj) return 5;
    return left >= 6 && command[5].alsoRuns == 0 ? 6 : 0;
}

// The variables A and I name ("name A; obj; name I; num; elem" from command) from the commands'
// caches, remembered in the machine's element memo for the next access of the same names (see
// TScriptMachineImpl::ElementMemo). Out of line: a loop pass asks it once.
KELNO_CALL_OUTLINE bool findElementNames(TScriptMachineImpl& machine, const TScriptCom* command,
                                         TKelnoVar*& arrayHolder, TKelnoVar*& index) {
    arrayHolder = cachedVariable(machine, *command);
    index = arrayHolder ? cachedVariable(machine, command[2]) : nullptr;
    if (!index) return false;
    TScriptMachineImpl::ElementMemo& memo = machine.elementMemo;
    // thiso holding a reference: a name found after the frame is followed anew at each lookup.
    if (*machine.thisoReference) {
        memo.generation = 0;
        return true;
    }
    memo.generation = machine.scopeGeneration;
    memo.tableStamp = THashList::lastStamp();
    if (!memo.arrayName.sharesBufferWith(command->text)) memo.arrayName = command->text;
    if (!memo.indexName.sharesBufferWith(command[2].text)) memo.indexName = command[2].text;
    memo.arrayHolder = arrayHolder;
    memo.index = index;
    return true;
}

// The element the steps of one elementMemberStep read last (holder), from the names of command's
// A and I, I being the variable index at indexNumber, with THashList::lastStamp() at stamp. The
// steps of one entry run nothing in between but reads and in-place number writes (which refuse
// a variable holding an object, a reference or elements): while no stamp moved, the same names
// find the same variables, A's array and its list stand, and only I's number may have changed
// (when the element's member written is I itself), so the same names at the same number read the
// same element. Kept on the caller's stack for the one entry, never beyond it.
struct ChainElement {
    const TScriptCom* names = nullptr;
    TKelnoVar* index = nullptr;
    TKelnoVar* holder = nullptr;
    double indexNumber = 0;
    uint64_t stamp = 0;
};

// The element object that "name A; obj; name I; num; elem" from command reads, when A and I come
// from the commands' caches as variables whose reads run no other class's code (I plain and
// holding no reference) and the array holds the element as an object already; null otherwise.
// A and I come from the element memo while the scope generation and the tables' stamp they were
// found at stand and thiso holds no reference (what the commands' own caches ask of a hit), once
// A's command has a cache of its own (the first pass through the commands looks its names up one
// by one, as with the caches off, whatever the memo holds); the element is read from the array as
// it is now, so no change to the list can leave a stale one. Before all that, the element the
// entry's last step read (seen) while it still stands.
[[gnu::always_inline]] inline TKelnoVar* elementInPlace(TScriptMachineImpl& machine,
                                                        const TScriptCom* command, ChainElement& seen) {
    if (seen.names && seen.stamp == THashList::lastStamp() &&
        command->text.sharesBufferWith(seen.names->text) &&
        command[2].text.sharesBufferWith(seen.names[2].text) && seen.index->number == seen.indexNumber &&
        command->nameCache)
        return seen.holder;
    const TScriptMachineImpl::ElementMemo& memo = machine.elementMemo;
    TKelnoVar* arrayHolder = memo.arrayHolder;
    TKelnoVar* index = memo.index;
    if (memo.generation != machine.scopeGeneration || memo.tableStamp != THashList::lastStamp() ||
        *machine.thisoReference || !command->text.sharesBufferWith(memo.arrayName) ||
        !command[2].text.sharesBufferWith(memo.indexName) || !command->nameCache) {
        if (!findElementNames(machine, command, arrayHolder, index)) return nullptr;
    }
    if (!holdsInPlace(index)) return nullptr;
    TKelnoVar* array = objectOfVariable(arrayHolder);
    TKelnoVar* holder = array ? elementObjectInPlace(array, indexNumber(index->number)) : nullptr;
    if (holder) seen = {command, index, holder, index->number, THashList::lastStamp()};
    return holder;
}

// The member variable B of holder, the element A[I] reads, for the element-member steps
// (vm::memberVariableInPlace).
[[gnu::always_inline]] inline TKelnoVar* elementMember(TScriptMachineImpl& machine, const TScriptCom& member,
                                                       TKelnoVar* holder) {
    return memberVariableInPlace(&machine, member, holder, THashList::lastStamp());
}

// The member variable that A[I].B read as a number ("name A; obj; name I; num; elem; [obj;] name
// B; member; num") from command reads, when the interpreter's elementMember step would read it at
// once (A and I from the caches, I plain and holding no reference, the element an object the
// array holds, B a plain variable holding no reference): reading it runs no other class's code.
// Null for anything else. at: elementMemberAt(command, ...), not 0.
// With a target given (the commands of A[I].B that found holder and in it the variable written,
// its member command at targetAt), a read that names the same A and I reads from the same holder,
// and the same B is that variable: the same names looked up again with nothing run in between
// find the same.
TKelnoVar* elementMemberRead(TScriptMachineImpl& machine, ChainElement& seen, const TScriptCom* command,
                             int at, const TScriptCom* target = nullptr, int targetAt = 0,
                             TKelnoVar* holder = nullptr, TKelnoVar* written = nullptr) {
    if (command[at].opcode != opNameMemberNum) return nullptr;
    if (target && command->text.sharesBufferWith(target->text) &&
        command[2].text.sharesBufferWith(target[2].text)) {
        if (command[at].text.sharesBufferWith(target[targetAt].text)) return written;
        return elementMember(machine, command[at], holder);
    }
    holder = elementInPlace(machine, command, seen);
    return holder ? elementMember(machine, command[at], holder) : nullptr;
}

// A[I].B from command (vm::elementMemberAt: with or without the object push after the element),
// when A and I come from the commands' caches as variables whose reads run no other class's code
// (I plain and holding no reference) and the element is an object the array holds already
// (vm::elementObjectInPlace):
// - with num after the member (name+member+num) and B a plain variable holding no reference
//   (vm::memberVariableInPlace), B's number is pushed;
// - as the target of "A[I].C; A[I].D; add|sub|mul; assign" whose reads are such reads and with B
//   a plain variable that takes the number in place, the whole assignment runs: nothing of it runs
//   other code, so B found before the reads is the variable the assignment would find after them;
// - else as the target of any assignment, the member's named cell is pushed (as nameTopMember
//   leaves it) holding the element, found at once (vm::memberOfSameClass) for the assignment and
//   the reads of the same member meanwhile.
// The array and the element are used where they are, with nothing run in between: no cell and no
// counted link is made for them. The stack keeps room for every cell the commands would push.
// Gives the number of commands run after command (0: none ran, nothing changed, and the commands
// run one by one). left: the commands after command.
// "A[I].B = A[I].C op A[I].D" from command, marked so by the loader (TScriptCom::updateForm): the
// whole assignment when elementMemberStep would run it (the same conditions, asked once: A and I
// read once serve the three, as the same names looked up with nothing run in between find the
// same). The commands run after command (24, or 27 with the object push after each element), or 0
// when it does not apply (nothing changed).
// at: where the target's member stands, 5, or 6 with the object push after each element.
template <int at>
int elementUpdateAt(TScriptMachineImpl& machine, const TScriptCom* command, ChainElement& seen) {
    if (!machine.pushesFit(4)) return 0;
    TKelnoVar* holder = elementInPlace(machine, command, seen);
    if (!holder) return 0;
    const uint8_t form = command->updateForm;
    // The members' places (vm::markElementUpdates): each part one command longer with the object
    // push after the element.
    constexpr int first = 2 * at + 2;
    constexpr int second = 3 * at + 5;
    constexpr int operation = 3 * at + 8;
    TKelnoVar* written = elementMember(machine, command[at], holder);
    if (!written) return 0;
    TKelnoVar* firstRead =
        form & TScriptCom::updateFirstReadsTarget ? written : elementMember(machine, command[first], holder);
    if (!firstRead) return 0;
    TKelnoVar* secondRead = form & TScriptCom::updateSecondReadsTarget
                                ? written
                                : elementMember(machine, command[second], holder);
    if (!secondRead) return 0;
    return writePlainNumber(written,
                            plainArithmetic(command[operation].opcode - opAddAssign, firstRead->number,
                                            secondRead->number),
                            true)
               ? operation + 1
               : 0;
}

int elementUpdateStep(TScriptMachineImpl& machine, const TScriptCom* command, ChainElement& seen) {
    return command->updateForm & TScriptCom::updateAfterObject ? elementUpdateAt<6>(machine, command, seen)
                                                               : elementUpdateAt<5>(machine, command, seen);
}

// "A[I].B num; pushn K; compare; jf L" from the member read at (TScriptCom::elementTest: the
// compare fused with its constant, the jf counting no loop), L forward within the code: the
// commands run after command with the test decided on number, as the compare and the jf would
// decide it, or 0 when the jump is another (the commands then run one by one). ip: the index
// after command, left: the commands after it. With elementTestKeeps the jump is a jtk (a logical
// or's first test): it goes on when the test fails (its 0 popped), and jumps keeping the 1 when
// it holds.
inline int memberTestRun(TScriptMachineImpl& machine, const TScriptCom* command, uint8_t form, int at,
                         int32_t ip, int32_t left, double number) {
    const int jump = at + 5;
    const bool keeps = form & TScriptCom::elementTestKeeps;
    if (numbersHold(command[at + 3].opcode, number, command[at + 3].number) != keeps) return jump;
    // A forward jump counts against no loop limit; one back, or out of the code, is the jump's own.
    const int32_t target = command[jump].jumpTarget;
    if (target <= ip + jump - 1 || target > ip + left) return 0;
    if (keeps) {
        TScriptStackCell* cell = machine.pushCell();
        if (!cell) return 0;
        cell->kind = TScriptStackCell::kindNumber;
        cell->number = 1;
    }
    return target - ip;
}

// The whole assignment from command marked by the loader (TScriptCom::assignForm: A[I].B named,
// then a constant, a negated read, a read and a constant or a constant and a read of the same A
// and I, then the assign), when elementMemberStep would run its parts: B a plain variable that
// takes the number in place, the read a plain variable holding no reference. Nothing of it runs
// other code, so B found before the read is the variable the assignment would find after it.
// The commands run after command, or 0 when it does not apply (nothing changed).
inline int elementAssignRun(TScriptMachineImpl& machine, const TScriptCom* command, ChainElement& seen) {
    if (!machine.pushesFit(3)) return 0;
    const uint8_t assign = command->assignForm;
    TKelnoVar* holder = elementInPlace(machine, command, seen);
    if (!holder) return 0;
    const int at = command->elementForm & TScriptCom::elementAfterObject ? 6 : 5;
    TKelnoVar* written = elementMember(machine, command[at], holder);
    if (!written) return 0;
    // The value's first command, after the target's member and the member command it absorbed;
    // a read's member command readAt on from the read's first.
    const int value = at + 2;
    const int readAt = assign & TScriptCom::assignReadAfterObject ? 6 : 5;
    const auto read = [&](int from) -> TKelnoVar* {
        const TScriptCom& member = command[from + readAt];
        return member.text.sharesBufferWith(command[at].text) ? written
                                                              : elementMember(machine, member, holder);
    };
    double result = 0;
    int last = 0;
    switch (assign & TScriptCom::assignKinds) {
        case TScriptCom::assignConstant:
            result = command[value].number;
            last = value + 1;
            break;
        case TScriptCom::assignNegated: {
            TKelnoVar* operand = read(value);
            if (!operand) return 0;
            result = -operand->number;
            last = value + readAt + 4;
            break;
        }
        case TScriptCom::assignReadConst: {
            TKelnoVar* operand = read(value);
            if (!operand) return 0;
            const TScriptCom& operation = command[value + readAt + 3];
            result = plainArithmetic(operation.opcode - opAddConstAssign, operand->number, operation.number);
            last = value + readAt + 5;
            break;
        }
        case TScriptCom::assignConstRead: {
            TKelnoVar* operand = read(value + 1);
            if (!operand) return 0;
            const TScriptCom& operation = command[value + 1 + readAt + 3];
            result = plainArithmetic(operation.opcode - opAddAssign, command[value].number, operand->number);
            last = value + readAt + 5;
            break;
        }
        default:
            return 0;
    }
    return writePlainNumber(written, result, true) ? last : 0;
}

[[gnu::always_inline]] inline int elementMemberRun(TScriptMachineImpl& machine, const TScriptCom* command,
                                                   int32_t ip, int32_t left, ChainElement& seen) {
    if (!resolutionCachesOnFlag) return 0;
    if (command->updateForm) {
        if (const int ran = elementUpdateStep(machine, command, seen)) return ran;
    }
    // The commands' shape as the loader found it (TScriptCom::elementForm).
    const uint8_t form = command->elementForm;
    if (form == 0 || !machine.pushesFit(2)) return 0;
    const int at = form & TScriptCom::elementAfterObject ? 6 : 5;
    const TScriptCom& member = command[at];
    if (form & TScriptCom::elementRead) {
        TKelnoVar* holder = elementInPlace(machine, command, seen);
        TKelnoVar* read = holder ? elementMember(machine, member, holder) : nullptr;
        if (!read) return 0;
        // A test on the member decides its jump here, with no cell pushed and popped.
        if (form & TScriptCom::elementTest) {
            if (const int ran = memberTestRun(machine, command, form, at, ip, left, read->number)) return ran;
        }
        TScriptStackCell* cell = machine.pushCell();
        if (!cell) return 0;
        cell->kind = TScriptStackCell::kindNumber;
        cell->number = read->number;
        // The member, its name+member+num's two absorbed commands.
        return at + 2;
    }
    if (command->assignForm) {
        if (const int ran = elementAssignRun(machine, command, seen)) return ran;
    }
    TKelnoVar* holder = elementInPlace(machine, command, seen);
    if (!holder) return 0;
    // The whole update: the two reads after the target's member and its absorbed member command,
    // each ending two commands past its own member, then the operation fused with the assign.
    const int firstFrom = at + 2;
    const int firstAt = firstFrom < left ? elementMemberAt(command + firstFrom, left - firstFrom) : 0;
    const int secondFrom = firstFrom + firstAt + 3;
    const int secondAt =
        firstAt && secondFrom < left ? elementMemberAt(command + secondFrom, left - secondFrom) : 0;
    const int operation = secondFrom + secondAt + 3;
    if (secondAt && operation < left && machine.pushesFit(4) &&
        static_cast<uint8_t>(command[operation].opcode - opAddAssign) <= opMulAssign - opAddAssign) {
        TKelnoVar* written = elementMember(machine, member, holder);
        TKelnoVar* first = written ? elementMemberRead(machine, seen, command + firstFrom, firstAt, command,
                                                       at, holder, written)
                                   : nullptr;
        TKelnoVar* second = first ? elementMemberRead(machine, seen, command + secondFrom, secondAt, command,
                                                      at, holder, written)
                                  : nullptr;
        if (second && writePlainNumber(written,
                                       plainArithmetic(command[operation].opcode - opAddAssign, first->number,
                                                       second->number),
                                       true)) {
            // Through the assign the operation absorbed.
            return operation + 1;
        }
    }
    TScriptStackCell* cell = machine.pushCell();
    if (!cell) return 0;
    cell->kind = TScriptStackCell::kindNamedMember;
    cell->setObject(holder);
    cell->text = member.text;
    cell->command = member.nameFlags ? &member : nullptr;
    cell->codeStamp = lastStamp();
    if (NameCache* entry = member.nameCache) memberOfSameClass(*entry, member, holder);
    // Through the member command name+member absorbed.
    return at + 1;
}

// elementMemberRun, counted when it ran commands (TScriptMachineImpl::elementMemberSteps).
// When the command run() would take next is another unmarked name+obj (where it would call this
// step again with nothing run in between), that step runs here at once, and so on: an NPC's
// accesses one after another cost one entry. The commands run after command in all, 0 when the
// first step did not run. ip: the index after command; left: the commands after it.
[[gnu::noinline]] int elementMemberStep(TScriptMachineImpl& machine, const TScriptCom* command, int32_t ip,
                                        int32_t left) {
    const int32_t first = ip;
    ChainElement seen;
    for (;;) {
        const int ran = elementMemberRun(machine, command, ip, left, seen);
        // The command before ip is left to run().
        if (ran == 0) return ip == first ? 0 : ip - 1 - first;
        ++machine.elementMemberSteps;
        // run() would take the command at ip + ran next, when there is one.
        if (ran >= left) return ip + ran - first;
        command += ran + 1;
        if (command->opcode != opNameObj || command->alsoRuns != 0 ||
            (command->elementForm | command->updateForm) == 0)
            return ip + ran - first;
        ip += ran + 1;
        left -= ran + 1;
    }
}

}  // namespace

}  // namespace vm

// The hot commands (pushes, marks, number arithmetic and compares, jumps, loop counts) run here
// on the code, index and top kept in locals; a compare followed by jf takes the jump at once.
// Every other command, and every case a hot command does not cover (a non-number operand, a full
// stack, a jump that would end the run), goes to the table's operation, which does the full
// work; the locals are read again afterwards, since an operation may call, return, reload code
// or suspend.
const char* TScriptMachineImpl::runningCommandName() const {
    TCompiledScript* script = function ? vm::asCompiledScript(function->script) : nullptr;
    if (!script || instructionIndex < 1 || instructionIndex > static_cast<int32_t>(script->code.size()))
        return nullptr;
    return vm::opcodeFacts(script->code[static_cast<size_t>(instructionIndex - 1)].storedOpcode()).name;
}

int TScriptMachineImpl::run() {
    if (!function) return vm::statusCode(vm::runFailed);
    TCompiledScript* script = vm::asCompiledScript(function->script);
    if (!script) return vm::statusCode(vm::runFailed);
    TKelnoVar* owner = thiso();
    loopLimit = owner && owner->scriptState ? owner->scriptState->loopLimit : TScriptState::defaultLoopLimit;
    const int64_t elementBudget = owner && owner->scriptState ? std::max(owner->scriptState->elementBudget, 0)
                                                              : TScriptState::defaultElementBudget;
    const int64_t textBudget = owner && owner->scriptState ? std::max(owner->scriptState->textBudget, 0)
                                                           : TScriptState::defaultTextBudget;
    if (enclosing) {
        narrowBudgets(elementBudget, textBudget);
    } else {
        elementsLeft = elementBudget;
        textLeft = textBudget;
    }
    stackFull = false;
    nativeOverBudget = false;
    callsRefusedPastLimit = false;
    callsOverBudget = false;
    budgetRefused = false;
    if (TScriptStateImpl::nestedRuns() <= 1) {
        vm::resetRefusedCalls();
        vm::startCallBudget(owner && owner->scriptState ? owner->scriptState->callBudget
                                                        : TScriptState::defaultCallBudget);
    }

    const vm::DispatchTable& table = vm::dispatchTable();
    // Native code run by an operation may load, clear or delete code, the running function's own
    // among it (vm/RunningCode.h): the run looks again when a function died (the commands are read
    // again after every operation anyway), and a step that goes on with its commands after such
    // code ran looks when the code stamp moved.
    bottomMain.set(script->mainFunction);
    uint64_t deathsSeen = TScriptFunction::deaths;
    uint64_t codeStamp = vm::lastStamp();
    TScriptFunction* codeFunction = function;
    std::vector<TScriptCom>* code = &script->code;
    // The compiled script whose code runs.
    TCompiledScript* running = script;
    TScriptCom* base = nullptr;
    TScriptCom* command = nullptr;
    int32_t size = 0;
    int32_t ip = 0;
    vm::RunStatus status = vm::keepRunning;
    int order = 0;
    bool holds = false;
    // The loop limit as the loop counts compare with it; read again after every operation (a
    // nested run of this machine sets the limit anew).
    double loopCeiling = loopLimit;
    // A step that finds a plain variable for a name hands it on when the command it goes to next
    // is a step that names things too (VM_NEXT_CARRYING): taken is the name command it was found
    // for, carriedVariable the variable. Between the two steps nothing ran but in-place number
    // writes, loop counts and a jump, which move no name, so the lookup of a name with the same
    // text finds the same variable. A step entered any other way starts with taken null.
    const TScriptCom* taken = nullptr;
    TKelnoVar* carriedVariable = nullptr;
    // A variable that a constant step of the same chain of carrying steps wrote in place
    // (writePlainNumber): of the plain class, holding a number, with no reference, parent,
    // elements or text. The steps of a chain write variables only in place or through writeFloat
    // (which clears it when it was this one), so it stays so until a step is entered the usual way
    // (which clears it): its number is read and written without those tests.
    TKelnoVar* provenNumber = nullptr;
    // The constant step that made provenNumber so, with its lookup then (cleared with
    // provenNumber): its name still finds provenNumber (nothing moved a name since) and the stack
    // still has the room it had, so the step runs again from provenNumber alone.
    const TScriptCom* provenStep = nullptr;
    // The running chain's number (TScriptCom::chainNumber), taken at its first note; 0 before
    // and outside a chain (cleared where taken is).
    uint64_t chain = 0;
    // What the last run of an array step in this chain proved, so that its next run in the same
    // chain needs none of its lookups and checks. Within a chain its names find the same
    // variables, the stack stays as it was (its steps push nothing), and no element list changes:
    // its steps store only into number buffers and write variables only in place, and a write that
    // is not in place (writeFloat, which could drop an array) or a read that may run a native
    // class's code clears these, as a step entered the usual way does (cleared where taken is).
    // "X = X op A[I]" (elementStep): X written in place (elementTotal, a number written and read
    // in place from then on), A's array of the engine's own kind with its numbers in
    // elementCells, I the variable elementIndex; it runs from these while I is provenNumber.
    const TScriptCom* elementStep = nullptr;
    TKelnoVar* elementTotal = nullptr;
    TNumberCells* elementCells = nullptr;
    TKelnoVar* elementIndex = nullptr;
    // "A[I] = V" (storeStep): A's array of the engine's own kind without a parent, its text marked
    // stale already, its numbers in storeCells; I the variable storeIndex; V the plain variable
    // storeValue with no reference, whose number is its value. It runs from these while I is
    // provenNumber.
    const TScriptCom* storeStep = nullptr;
    TNumberCells* storeCells = nullptr;
    TKelnoVar* storeIndex = nullptr;
    TKelnoVar* storeValue = nullptr;
    TScriptProperty* property = nullptr;
    TKelnoVar* found = nullptr;
    // A loop test's number and whether its variable is of the plain class (loopTest).
    double testValue = 0;
    bool carriedPlain = false;
    const TScriptCom* testCommand = nullptr;
    // The loop test's variable: a local of its own, which no lookup takes the address of (found
    // is, which keeps that one in memory).
    TKelnoVar* testVariable = nullptr;
    // A parameter compared with a constant (parameterCompared): its variable and its number.
    TKelnoVar* comparedParameter = nullptr;
    double comparedNumber = 0;
    TScriptStackCell* comparedCell = nullptr;
    // The parameter read into a call's argument (markedCallOfParameter); not found, whose address
    // the lookups take.
    TKelnoVar* callArgument = nullptr;
#if KELNO_VM_COMPUTED_GOTO
    static void* labels[256];
    // The name command's steps by what it also runs (TScriptCom::alsoRuns).
    static void* nameLabels[256];
    // The dispatch after a step that hands a variable on (VM_NEXT_CARRYING): the naming steps'
    // taking entries by alsoRuns for opcodes 22 and 235, the usual labels for everything else.
    static void* takingLabels[256];
    static void* takingNameLabels[256];
    static bool labelsFilled = false;
    if (!labelsFilled) {
        for (void*& label : labels) label = &&generic;
        for (void*& label : nameLabels) label = &&generic;
#define VM_FILL_LABELS(Name, byte, text, operand, cells, step, nameStep, ...) \
    labels[vm::op##Name] = &&step;                                            \
    nameLabels[vm::op##Name] = &&nameStep;
        VM_OPCODES(VM_FILL_LABELS, VM_FILL_LABELS)
#undef VM_FILL_LABELS
        // A name command that runs no other command with it.
        nameLabels[0] = &&nameAlone;
        // The steps with an entry of their own that takes the variable handed on.
        for (size_t i = 0; i < 256; ++i) {
            void* const step = labels[i];
            takingLabels[i] = step == &&name ? &&nameTaking : step == &&nameObj ? &&nameObjTaking : step;
            void* const nameStep = nameLabels[i];
            takingNameLabels[i] = nameStep == &&nameConstStep     ? &&nameConstStepTaking
                                  : nameStep == &&nameCompare     ? &&nameCompareTaking
                                  : nameStep == &&nameElementStep ? &&nameElementStepTaking
                                                                  : nameStep;
        }
        labelsFilled = true;
    }
#define VM_JUMP() goto* labels[command->opcode]
#else
#define VM_JUMP() goto dispatch
#endif
// A step's lookup of a name command (cmd) into out: the carried variable when the step is the one
// it was handed to and the texts are the same (an interned name shares its buffer), else the
// command's cache, which must give a variable. property is left as it was on a hit: every read
// of it follows a lookup that sets it.
#define VM_TAKE_NAME(cmd, out)                                                                     \
    ((taken && (cmd).text.sharesBufferWith(taken->text))                                           \
         ? ((out) = carriedVariable, true)                                                         \
         : (((cmd).boundPosition && ((out) = vm::boundRead(*this, (cmd))) != nullptr) ||           \
            ((out) = vm::bareVariableHit(this, (cmd))) != nullptr ||                               \
            ((out) = vm::bareVariableAfterCall(this, (cmd), THashList::lastStamp())) != nullptr || \
            (vm::takeCommandNameQuick(this, (cmd), nullptr, property, (out)) && !property)))
// VM_TAKE_NAME for a name that the chain's steps look up again at each round of a loop (an array,
// a sum): first what the command noted in the running chain (keepForChain), which the lookup
// then notes.
#define VM_TAKE_KEPT(cmd, out)                  \
    ((chain != 0 && (cmd).chainNumber == chain) \
         ? ((out) = (cmd).chainVariable, true)  \
         : (VM_TAKE_NAME(cmd, out) && vm::keepForChain((cmd), (out), chain)))
// Ends what the running chain noted (after a read or write that may run a native class's code).
#define VM_END_NOTES()          \
    do {                        \
        provenNumber = nullptr; \
        provenStep = nullptr;   \
        chain = 0;              \
        elementStep = nullptr;  \
        storeStep = nullptr;    \
    } while (0)
// The next command, unless the index left the code (then the checks at "next" decide).
#define VM_NEXT()                                                                \
    do {                                                                         \
        if (static_cast<uint32_t>(ip) >= static_cast<uint32_t>(size)) goto next; \
        command = base + ip++;                                                   \
        VM_JUMP();                                                               \
    } while (0)
// VM_NEXT from a step that found the variable `variable` for the name command `nameCommand`: when
// the variable is of the plain class (plain: isPlainClass), a next command that is a naming step
// itself starts at its taking entry with it.
#if KELNO_VM_COMPUTED_GOTO
// Every label but the naming steps' ignores taken; those clear it at their usual entry and keep
// it at their taking entry (takingLabels leads there).
// A variable of another class hands nothing on: the next command starts at its usual entry.
#define VM_NEXT_CARRYING(nameCommand, variable, plain)                           \
    do {                                                                         \
        if (!(plain)) [[unlikely]]                                               \
            VM_NEXT();                                                           \
        taken = (nameCommand);                                                   \
        carriedVariable = (variable);                                            \
        if (static_cast<uint32_t>(ip) >= static_cast<uint32_t>(size)) goto next; \
        command = base + ip++;                                                   \
        goto* takingLabels[command->opcode];                                     \
    } while (0)
#else
#define VM_NEXT_CARRYING(nameCommand, variable, plain) VM_NEXT()
#endif
// VM_NEXT_CARRYING with a plain variable from a step that ran from its chain's notes: a next
// command that is the chain's constant step (provenStep) runs from its own notes at once, as its
// taking entry would run it, without the dispatch.
#define VM_NEXT_PROVEN(nameCommand, variable)          \
    do {                                               \
        if (base + ip == provenStep) {                 \
            command = base + ip++;                     \
            goto provenConstStep;                      \
        }                                              \
        VM_NEXT_CARRYING(nameCommand, variable, true); \
    } while (0)

    // Our code throws nothing, but the standard containers and operator new that the commands
    // use report exhausted memory by std::bad_alloc. This is the one place it can leave a run:
    // the run ends like one that hits a limit, and the client goes on with the next event.
    try {
    reload:
        if (TScriptFunction::deaths != deathsSeen) [[unlikely]] {
            // A function died since the last look, perhaps the running one with its code: nothing
            // of it, its script or its commands is read before the answer.
            deathsSeen = TScriptFunction::deaths;
            if (function == codeFunction)
                function = vm::functionAfterCodeChange(*this, codeFunction, running);
        }
        if (function != codeFunction) {
            // A call or return switched functions: the code is that function's script's.
            codeFunction = function;
            TCompiledScript* current = function ? vm::asCompiledScript(function->script) : nullptr;
            if (!current) return vm::statusCode(vm::failRun(*this));
            if (function->isMain) bottomMain.set(function);
            // The parameter reads were seen to hold for the code that ran, which was checked for
            // the event's name (parameterReadsHoldFor); another code is checked again.
            if (current != running) parameterReadsHold = false;
            code = &current->code;
            running = current;
        }
        base = code->data();
        size = static_cast<int32_t>(code->size());
        ip = instructionIndex;
        loopCeiling = loopLimit;
    next:
        if (ip < 0) {
            instructionIndex = ip;
            return vm::statusCode(vm::failRun(*this));
        }
        if (ip >= size) {
            instructionIndex = ip;
            if (continueWithJoinedCode()) goto reload;
            finishRun();
            return vm::statusCode(vm::runEnded);
        }
        command = base + ip++;
#if KELNO_VM_COMPUTED_GOTO
        VM_JUMP();
#else
    dispatch:
        switch (command->opcode) {
#define VM_STEP_CASE(Name, byte, text, operand, cells, step, ...) \
    case vm::op##Name:                                            \
        goto step;
            VM_OPCODES(VM_STEP_CASE, VM_STEP_CASE)
#undef VM_STEP_CASE
            default:
                goto generic;
        }
#endif

    pushn:
        if (TScriptStackCell* cell = pushCell()) {
            cell->kind = TScriptStackCell::kindNumber;
            cell->number = command->number;
            // "pushn K; ret" (vm::markPairs): the ret follows without a dispatch of its own, the
            // top known to be a number.
            if (command->alsoRuns == vm::opRet) {
                command = base + ip++;
                goto returnTop;
            }
            VM_NEXT();
        }
        goto generic;
    mark:
        if (command->alsoRuns == vm::opBind) goto entry;
        if (TScriptStackCell* cell = pushCell()) {
            cell->kind = TScriptStackCell::kindMarker;
            noteMarkerAt(topIndex);
            if (command->alsoRuns == vm::opCall) goto markedCall;
            if (command->alsoRuns == vm::opThiso) goto markedMethodCall;
            VM_NEXT();
        }
        goto generic;
    markedMethodCall:
        // "mark; pushn K; thiso; name X; member; call" (vm::markPairs), the marker pushed: when
        // thiso reads as itself (a plain object, no reference, so reading it runs no code) the
        // method is a call of thiso's X with the argument K, as "thiso; name X; member; call"
        // enters it (thisoMethodCall), and the call-with-argument step's entry takes it with K
        // written where its push would leave it. Otherwise the commands run from the pushn on.
        if (TCompiledScript::CallSiteCache* site = running->madeCallSiteAt(ip + 4)) {
            if (TKelnoVar* owner = thiso();
                owner && vm::holdsInPlace(owner) &&
                enterMarkedCall(base[ip + 2], *site, ip + 4, running, base[ip].number, owner) >= 0) {
                // The running code's own function: the locals stay.
                codeFunction = function;
                ip = instructionIndex;
                VM_NEXT();
            }
        }
        VM_NEXT();
    markedCall:
        // "mark; name X; num; pushn K; add|sub; name F; call" (vm::markPairs), the marker pushed:
        // with X a parameter of the newest frame, the argument is pushed as the three commands
        // would leave it and the call by name follows at once; otherwise the commands run from
        // the name on.
        // The call knows its marker: the one just pushed, below the argument.
        callArgument = vm::plainFrameParameter(*this, base[ip]);
        if (!callArgument || (callArgument->valueKind == TKelnoVar::valueObject && callArgument->reference))
            VM_NEXT();
    markedCallOfParameter:
        // The same with X's variable in callArgument (a parameter comparison found it just before).
        {
            // The constant step as the call site keeps it, or as the command reads.
            TCompiledScript::CallSiteCache* site = running->madeCallSiteAt(ip + 5);
            const TScriptCom& step = base[ip + 2];
            const double argument = site ? callArgument->number + site->argumentStep
                                    : step.opcode == vm::opAddConst ? callArgument->number + step.number
                                                                    : callArgument->number - step.number;
            // The caller's marker, on top: the entry cuts the stack just below it.
            TScriptStackCell* const marker = topCell;
            if (site && enterMarkedCall(base[ip + 4], *site, ip + 5, running, argument, thiso()) >= 0) {
                // The running code's own function: the locals stay.
                codeFunction = function;
                ip = instructionIndex;
                // Its body beginning with its parameter compared with a constant and the jf (the
                // recursion's test): nothing ran since the bind, so with parameter reads holding
                // (no object chain, not the event's name) the name finds the frame's variable holding the
                // argument, as its lookup would. Else as the name command's step would lead there.
                // The name's push goes into the cell the caller's marker held, just above the top
                // (the entry made sure of it, and that cell was pushed before).
                if (site->bodyComparesEntryParameter && vm::parameterReadsHoldForCommand(this, base[ip])) {
                    command = base + ip++;
                    comparedParameter = currentFrame->firstParameter();
                    comparedNumber = argument;
                    comparedCell = marker;
                    goto parameterComparedInCell;
                }
                if (site->bodyBeginsWithNameCompare && vm::mayBeFrameParameter(base[ip])) {
                    command = base + ip++;
                    // The name read as a number first ("name X; num; pushn K; compare; jf"): its
                    // step tries the parameter, and takes the usual way when that fails.
                    if (command->alsoRuns != 0) goto nameCompare;
                    goto parameterComparisonBeforeJf;
                }
                VM_NEXT();
            }
            if (TScriptStackCell* cell = pushCell()) {
                cell->kind = TScriptStackCell::kindNumber;
                cell->number = argument;
                command = base + ip + 4;
                ip += 5;
                if (site && site->function &&
                    enterCachedCall(*command, *site, ip, running, topIndex - 1) >= 0)
                    goto enteredCall;
                goto generic;
            }
        }
        // The argument's push refused: the commands run from the name on (it fails the same way).
        VM_NEXT();
    name:
        // What the command also runs (vm::markPairs) leads to its step.
#if KELNO_VM_COMPUTED_GOTO
        goto* nameLabels[command->alsoRuns];
#else
        switch (command->alsoRuns) {
            case 0:
                goto nameAlone;
#define VM_NAME_STEP_CASE(Name, byte, text, operand, cells, step, nameStep, ...) \
    case vm::op##Name:                                                           \
        goto nameStep;
                VM_OPCODES(VM_NAME_STEP_CASE, VM_NAME_STEP_CASE)
#undef VM_NAME_STEP_CASE
            default:
                goto generic;
        }
#endif
#if KELNO_VM_COMPUTED_GOTO
    nameTaking:
        goto* takingNameLabels[command->alsoRuns];
#endif
    nameNum:
        // A name read at once as a number when the command's cache gives a variable: reading a
        // variable runs no script code, so nothing else can happen in between (the table's
        // operations do the same through the full lookup). A plain variable's hit first, any
        // other (a class of its own) through the full guard. A parameter of the newest frame: see
        // parameterNumber.
        if (vm::mayBeFrameParameter(*command)) goto parameterNumber;
    nameNumberByLookup:
        if ((found = vm::bareVariableHit(this, *command)) ||
            (vm::takeCommandNameQuick(this, *command, nullptr, property, found) && !property)) {
            if (TScriptStackCell* cell = pushCell()) {
                cell->kind = TScriptStackCell::kindNumber;
                cell->number = vm::readNumber(found);
                ++ip;
                VM_NEXT();
            }
        }
        goto generic;
    nameConstStep:
        // X = X + K or X = X - K, the same way.
        taken = nullptr;
        provenNumber = nullptr;
        provenStep = nullptr;
        chain = 0;
        elementStep = nullptr;
        storeStep = nullptr;
    nameConstStepTaking:
        if (command == provenStep) {
        provenConstStep:
            // X - K is X + (-K) exactly (the negation is exact), so both steps add.
            const double result =
                provenNumber->number +
                (command->alsoRuns == vm::opAddConstAssign ? command[3].number : -command[3].number);
            provenNumber->number = result;
            ip += 5;
            if (ip < size && command[6].opcode == vm::opJmp) {
                command += 6;
                ++ip;
                if (command->alsoRuns == vm::opName) {
                    // Back to the loop's test of the same variable, as below.
                    if (vm::takeMarkedLoopJump(ip, *command, loopLimit)) {
                        command = base + ip++;
                        testValue = result;
                        carriedPlain = true;
                        testVariable = provenNumber;
                        goto loopTest;
                    }
                } else if (vm::takeLocalJump(ip, *command, loopLimit)) {
                    VM_NEXT_CARRYING(command - 6, provenNumber, true);
                }
                goto generic;
            }
            VM_NEXT_CARRYING(command, provenNumber, true);
        }
        if (pushesFit(2)) {
            // The step's own variable, in a local that no lookup takes the address of (found is
            // one, which keeps it in memory).
            TKelnoVar* variable = nullptr;
            if (VM_TAKE_NAME(*command, variable)) {
                // X - K is X + (-K) exactly (the negation is exact), so both steps add.
                const double constant =
                    command->alsoRuns == vm::opAddConstAssign ? command[3].number : -command[3].number;
                bool plain = true;
                bool inPlace = true;
                double result = 0;
                if (variable == provenNumber) {
                    result = variable->number + constant;
                    variable->number = result;
                } else {
                    // A read or write that may run a native class's code, which may change the
                    // running code itself, runs as the operation, followed by the usual look.
                    if (!vm::holdsInPlace(variable)) [[unlikely]] {
                        VM_END_NOTES();
                        goto generic;
                    }
                    plain = variable->isPlainClass();
                    const double value = vm::readNumber(variable, plain);
                    result = value + constant;
                    // Written in place: the variable now holds exactly result, with no reference.
                    inPlace = plain && vm::writePlainNumber(variable, result, true);
                    if (inPlace) {
                        provenNumber = variable;
                        provenStep = command;
                    } else [[unlikely]] {
                        // A read or write through a reference may run a native class's code: the
                        // chain's notes end here. Any other write may drop an array.
                        if (!vm::holdsInPlace(variable)) VM_END_NOTES();
                        elementStep = nullptr;
                        storeStep = nullptr;
                        variable->writeFloat(result);
                    }
                }
                ip += 5;
                // The step at the end of a loop body: its jump back taken at once.
                const TScriptCom* stepName = command;
                if (ip < size && command[6].opcode == vm::opJmp) {
                    command += 6;
                    ++ip;
                    if (vm::takeLocalJump(ip, *command, loopLimit)) {
                        // Back to the loop's test of the same variable ("name X; num; pushn K;
                        // compare; jf", vm::markPairs): run at once on the number just written, as
                        // its taking entry would take it (the stack has room: pushesFit(2) above).
                        if (inPlace && command->alsoRuns == vm::opName) {
                            command = base + ip++;
                            testValue = result;
                            carriedPlain = true;
                            testVariable = variable;
                            goto loopTest;
                        }
                        VM_NEXT_CARRYING(stepName, variable, plain);
                    }
                    goto generic;
                }
                VM_NEXT_CARRYING(stepName, variable, plain);
            }
        }
        goto generic;
    nameCompare:
        // "name X; num; pushn K; compare; jf": X read, compared with K and the jump taken on it, as
        // the five commands would, without the cell the read would push and the jump pop.
        // The jf as compareJump takes it, X handed on to the command that runs next.
        // A parameter of the newest frame holding a number or nothing, where the loader saw the jf
        // lead on to a return of it or to a call with it (testLeadsTo): as parameterCompared takes
        // it, the num making no difference to such a value.
        if ((command->testLeadsTo & ~TScriptCom::testReadsNumber) != 0 && vm::mayBeFrameParameter(*command)) {
            if (TKelnoVar* parameter = vm::knownFrameParameter(*this, *command);
                parameter && (parameter->valueKind == TKelnoVar::valueNumber ||
                              parameter->valueKind == TKelnoVar::valueNone)) {
                comparedParameter = parameter;
                comparedNumber = parameter->valueKind == TKelnoVar::valueNumber ? parameter->number : 0;
                goto parameterCompared;
            }
        }
        taken = nullptr;
        provenNumber = nullptr;
        provenStep = nullptr;
        chain = 0;
        elementStep = nullptr;
        storeStep = nullptr;
    nameCompareTaking:
        if (pushesFit(1) && VM_TAKE_NAME(*command, testVariable)) {
            carriedPlain = testVariable->isPlainClass();
            if (!vm::holdsInPlace(testVariable)) [[unlikely]] {
                // The read may run a native class's code: the chain's notes end here, and the
                // operation runs it (that code may change the running code itself).
                VM_END_NOTES();
                goto generic;
            }
            testValue = vm::readNumber(testVariable, carriedPlain);
        loopTest:
            // X's number in testValue, carriedPlain its class's test.
            holds = vm::numbersHold(command->alsoRuns, testValue, command[2].number);
            ip += 4;
            testCommand = command;
            command += 4;
            if (holds) {
                if (command->alsoRuns == vm::opLoop && command[1].number + 1.0 <= loopCeiling) {
                    command[1].number += 1.0;
                    ++ip;
                }
                VM_NEXT_CARRYING(testCommand, testVariable, carriedPlain);
            }
            if (vm::takeLocalJump(ip, *command, loopLimit))
                VM_NEXT_CARRYING(testCommand, testVariable, carriedPlain);
            goto compareJump;
        }
        goto generic;
        // X = X op A[I] ("name X; name X; num; name A; obj; name I; num; elem; num; op; assign")
        // when the commands' caches give three variables: X read as a number, A's object and I's
        // number read as the object and number commands would read them (with no script code
        // run in between), the element read as elem and num would, and X written as the
        // assignment's lookup of the first command would find it.
    nameElementStep:
        taken = nullptr;
        provenNumber = nullptr;
        provenStep = nullptr;
        chain = 0;
        elementStep = nullptr;
        storeStep = nullptr;
    nameElementStepTaking : {
        if (command == elementStep && elementIndex == provenNumber) {
            // The step's last run in this chain proved its variables and array (elementStep).
            const int32_t index = vm::indexNumber(elementIndex->number);
            if (static_cast<uint32_t>(index) < static_cast<uint32_t>(elementCells->count)) {
                elementTotal->number = vm::plainArithmetic(
                    command->alsoRuns - vm::opAddAssign, elementTotal->number, elementCells->values()[index]);
                ip += 10;
                VM_NEXT_PROVEN(command + 5, elementIndex);
            }
        }
        TKelnoVar* holder = nullptr;
        TKelnoVar* indexVariable = nullptr;
        if (pushesFit(4) && VM_TAKE_KEPT(*command, found) && VM_TAKE_KEPT(command[3], holder) &&
            VM_TAKE_NAME(command[5], indexVariable)) {
            const bool plain = found->isPlainClass();
            const bool plainIndex = indexVariable == provenNumber || indexVariable->isPlainClass();
            const bool holderInPlace = vm::holdsInPlace(holder);
            if (!holderInPlace) [[unlikely]] {
                // The array's read through the holder may run a native class's code: the chain's
                // notes end here.
                VM_END_NOTES();
            }
            if (indexVariable != provenNumber && !vm::holdsInPlace(indexVariable)) [[unlikely]] {
                // The index's own read may run a native class's code: the chain's notes end here.
                provenNumber = nullptr;
                provenStep = nullptr;
                chain = 0;
                elementStep = nullptr;
                storeStep = nullptr;
            }
            if (!holderInPlace || !vm::holdsInPlace(found) ||
                (indexVariable != provenNumber && !vm::holdsInPlace(indexVariable))) [[unlikely]] {
                // That native code may change the running code itself: the operation runs it.
                VM_END_NOTES();
                goto generic;
            }
            const double value = vm::readNumber(found, plain);
            TKelnoVar* array = vm::objectOfVariable(holder);
            double element = 0;
            const int32_t index = array ? vm::indexNumber(indexVariable == provenNumber
                                                              ? indexVariable->number
                                                              : vm::readNumber(indexVariable, plainIndex))
                                        : 0;
            const int offset = command->alsoRuns - vm::opAddAssign;
            ip += 10;
            if (!array || array->numberCellAt(index, element)) {
                const double result = vm::plainArithmetic(offset, value, element);
                if (plain && vm::writePlainNumber(found, result, true)) {
                    if (array && holderInPlace && indexVariable == provenNumber && chain != 0 &&
                        array->objectKind != TKelnoVar::objectNative) {
                        elementStep = command;
                        elementTotal = found;
                        elementCells = array->numberBuffer();
                        elementIndex = indexVariable;
                    }
                } else [[unlikely]] {
                    // X read through a reference may have run a native class's code: the chain's
                    // notes end here. Any other write may drop an array.
                    if (found == provenNumber || !vm::holdsInPlace(found)) VM_END_NOTES();
                    elementStep = nullptr;
                    storeStep = nullptr;
                    found->writeFloat(result);
                }
                if (plain) VM_NEXT_CARRYING(command + 5, indexVariable, plainIndex);
                VM_NEXT();
            }
            // Any other element may be read through a native class's code: followed as an
            // operation's.
            instructionIndex = ip;
            element = vm::elementNumber(array, index);
            vm::writeNumber(found, vm::plainArithmetic(offset, value, element));
            goto reload;
        }
        goto generic;
    }
    nameAlone:
        // A name compared with a constant at once: a variable holding a number (or nothing) is
        // read straight into a number cell, as the compare's own lookup would read it; any other
        // value takes the usual way, looked up again there.
        if (ip < size && base[ip].opcode >= vm::opLtConst && base[ip].opcode <= vm::opGeConst) {
            // A parameter of the newest frame: see parameterComparison.
            if (vm::mayBeFrameParameter(*command)) goto parameterComparison;
        nameComparisonByLookup:
            // A class of its own may read its number through native code: the usual way.
            if (vm::takeCommandNameQuick(this, *command, nullptr, property, found) && !property &&
                (found->valueKind == TKelnoVar::valueNumber || found->valueKind == TKelnoVar::valueNone) &&
                found->isPlainClass()) {
                if (TScriptStackCell* cell = pushCell()) {
                    cell->kind = TScriptStackCell::kindNumber;
                    cell->number = found->valueKind == TKelnoVar::valueNumber ? found->readFloat() : 0;
                    if (cell->objectHandle.isSet()) cell->objectHandle.reset();
                    command = base + ip++;
                    goto compareConst;
                }
            }
            instructionIndex = ip;
            vm::resolveCommandNameQuick(this, *command, nullptr, false, property, found);
            if (function == codeFunction && code->data() == base && !property &&
                (!found ||
                 ((found->valueKind == TKelnoVar::valueNumber || found->valueKind == TKelnoVar::valueNone) &&
                  found->isPlainClass()))) {
                const double value =
                    found && found->valueKind == TKelnoVar::valueNumber ? found->readFloat() : 0;
                if (TScriptStackCell* cell = pushCell()) {
                    cell->kind = TScriptStackCell::kindNumber;
                    cell->number = value;
                    cell->objectHandle.reset();
                    command = base + ip++;
                    goto compareConst;
                }
            }
            goto generic;
        }
        goto generic;
    nameUpdate:
        // "name X; name X; num; name D; num; op+assign" (X = X op D, op add, sub or mul), the
        // reads marked to run with their names (vm::markPairs): a method's update of its object's
        // variable by a parameter, as "x = x + d" compiles.
        // X = X op D at once when both names give plain variables that hold their values in place
        // (X a number or nothing, D no reference): reading them runs no code, so the assignment
        // finds the X just read (its lookup with creation finds a name that exists where it is)
        // and writes the number in place, as the commands would one by one. The pushes must fit
        // as the commands' three would. Anything else runs the commands.
        // With D an element's member read as a number ("name A; obj; name I; num; elem; [obj;]
        // name B; member; num", vm::markElementUpdates), the member as the element-member step
        // reads it, the same way.
        if (pushesFit(3)) {
            TKelnoVar* const target = vm::cachedVariable(*this, *command);
            if (target && target->isPlainClass() && vm::holdsPlainNumberValue(target)) {
                const TScriptCom& operand = base[ip + 2];
                if (operand.opcode == vm::opNameObj) {
                    const int at = operand.elementForm & TScriptCom::elementAfterObject ? 6 : 5;
                    vm::ChainElement seen;
                    TKelnoVar* holder = vm::resolutionCachesOnFlag && pushesFit(4)
                                            ? vm::elementInPlace(*this, &operand, seen)
                                            : nullptr;
                    TKelnoVar* by = holder ? vm::elementMember(*this, (&operand)[at], holder) : nullptr;
                    if (!by) goto generic;
                    const double result = vm::plainArithmetic(base[ip + at + 5].opcode - vm::opAddAssign,
                                                              target->number, by->number);
                    target->valueKind = TKelnoVar::valueNumber;
                    target->number = result;
                    target->textValid = 1;
                    target->arrayMarker = 0;
                    ++elementMemberSteps;
                    // Past the assign that the fused operation skips.
                    ip += at + 7;
                    VM_NEXT();
                }
                TKelnoVar* by = vm::plainFrameParameter(*this, operand);
                if (!by) by = vm::cachedVariable(*this, operand);
                if (by && vm::holdsInPlace(by)) {
                    const double result = vm::plainArithmetic(base[ip + 4].opcode - vm::opAddAssign,
                                                              target->number, by->number);
                    // X held its number in place (holdsPlainNumberValue) and reading D ran no
                    // code: writePlainNumber's tests would pass, and only its writes are left.
                    target->valueKind = TKelnoVar::valueNumber;
                    target->number = result;
                    target->textValid = 1;
                    target->arrayMarker = 0;
                    // Past the assign that the fused operation skips.
                    ip += 6;
                    VM_NEXT();
                }
            }
        }
        goto generic;
    pop:
        // A number popped, as a call's unused result is: nothing to let go of (the operation
        // releases what an object cell held).
        if (topIndex >= 0 && topCell->kind == TScriptStackCell::kindNumber) {
            pop();
            VM_NEXT();
        }
        goto generic;
    dup:
        // "dup; pushn K; compare; jf" on a number: the top compared with K where it stands, the
        // jump taken on it, and no copy pushed and popped.
        // A top cell (topIndex from 0) with room for the copy: topIndex below maxCells - 1.
        if (command->alsoRuns != 0 && static_cast<uint32_t>(topIndex) < static_cast<uint32_t>(maxCells - 1) &&
            topCell->kind == TScriptStackCell::kindNumber) {
            holds = vm::numbersHold(command->alsoRuns, topCell->number, command[1].number);
            ip += 3;
            command += 3;
            goto compareJump;
        }
        if (topIndex >= 0 && topCell->kind == TScriptStackCell::kindNumber) {
            const double value = topCell->number;
            if (TScriptStackCell* cell = pushCell()) {
                cell->kind = TScriptStackCell::kindNumber;
                cell->number = value;
                VM_NEXT();
            }
        }
        goto generic;
    // Number arithmetic keeps the left cell's kind, as the table's operations do.
    add:
        if (topIndex >= 1) {
            const double right = topCell->number;
            pop();
            topCell->number += right;
            // "add; ret" (vm::markPairs): the ret follows without a dispatch of its own, past
            // its test of the top, a cell there being known.
            if (command->alsoRuns == vm::opRet) {
                command = base + ip++;
                if (topCell->kind == TScriptStackCell::kindNumber) goto returnTop;
                goto generic;
            }
            VM_NEXT();
        }
        goto generic;
    sub:
        if (topIndex >= 1) {
            const double right = topCell->number;
            pop();
            topCell->number -= right;
            VM_NEXT();
        }
        goto generic;
    mul:
        if (topIndex >= 1) {
            const double right = topCell->number;
            pop();
            topCell->number *= right;
            VM_NEXT();
        }
        goto generic;
    // A fused command skips the command it absorbed.
    // "pushn K; add; jmp" (or sub) takes the jump at once; a jump its checks refuse runs as the
    // jmp command itself.
    addConst:
        if (topIndex >= 0) {
            topCell->number += command->number;
            ++ip;
            if (command->alsoRuns == vm::opJmp) {
                command += 2;
                ++ip;
                goto constJump;
            }
            VM_NEXT();
        }
        goto generic;
    subConst:
        if (topIndex >= 0) {
            topCell->number -= command->number;
            ++ip;
            if (command->alsoRuns == vm::opJmp) {
                command += 2;
                ++ip;
                goto constJump;
            }
            VM_NEXT();
        }
        goto generic;
    constJump:
        // The jmp (command) after a constant step; ip past it.
        if (vm::takeLocalJump(ip, *command, loopLimit)) VM_NEXT();
        goto generic;
    mulConst:
        if (topIndex >= 0) {
            topCell->number *= command->number;
            ++ip;
            VM_NEXT();
        }
        goto generic;
    compareConst:
        if (topIndex < 0) goto generic;
        if (topCell->kind == TScriptStackCell::kindNumber) {
            order = vm::compareScriptNumbers(topCell->number, command->number);
        } else {
            // A name or member is looked up first, which may read a property through native code.
            instructionIndex = ip;
            // Read first: the command may be gone after the read.
            const uint8_t opcode = command->opcode;
            order = compareTopWithNumber(command->number);
            if (vm::lastStamp() != codeStamp || function != codeFunction || code->data() != base ||
                instructionIndex != ip) {
                codeStamp = vm::lastStamp();
                topCell->kind = TScriptStackCell::kindNumber;
                topCell->number = vm::comparisonHolds(opcode, order) ? 1 : 0;
                instructionIndex += 1;
                goto reload;
            }
        }
        ++ip;
        goto compared;
    compare:
        if (topIndex < 1) goto generic;
        if (topCell->kind == TScriptStackCell::kindNumber &&
            topCell->down->kind == TScriptStackCell::kindNumber) {
            order = vm::compareScriptNumbers(topCell->down->number, topCell->number);
            pop();
        } else {
            instructionIndex = ip;
            // Read first: the command may be gone after the read.
            const uint8_t opcode = command->opcode;
            order = compareTop();
            if (vm::lastStamp() != codeStamp || function != codeFunction || code->data() != base ||
                instructionIndex != ip) {
                codeStamp = vm::lastStamp();
                topCell->kind = TScriptStackCell::kindNumber;
                topCell->number = vm::comparisonHolds(opcode, order) ? 1 : 0;
                goto reload;
            }
        }
        goto compared;
    compared:
        // The result is a number cell; a jf right after it pops it and jumps on it at once, as the
        // jf command itself would.
        holds = vm::comparisonHolds(command->opcode, order);
        topCell->kind = TScriptStackCell::kindNumber;
        topCell->number = holds ? 1 : 0;
        if (ip < size && base[ip].opcode == vm::opJf) {
            command = base + ip++;
            pop();
            goto compareJump;
        }
        VM_NEXT();
    compareJump:
        // A test's jf (command; ip after it) on the outcome in holds, with no condition cell left.
        // When the test holds and a loop count follows (the jf is marked so), as it does at the top
        // of a loop body, the count runs here too.
        if (holds) {
            // The loop count is the command after the jf (ip names it).
            if (command->alsoRuns == vm::opLoop && command[1].number + 1.0 <= loopCeiling) {
                command[1].number += 1.0;
                ++ip;
            }
            VM_NEXT();
        }
        if (vm::takeLocalJump(ip, *command, loopLimit)) VM_NEXT();
        // The jump's own checks end the run.
        instructionIndex = ip;
        status = vm::jumpTo(*this, *command);
        if (status != vm::keepRunning) return vm::statusCode(status);
        goto reload;
    loop:
        if (command->number + 1.0 <= loopCeiling) {
            command->number += 1.0;
            VM_NEXT();
        }
        goto generic;
    jmp:
        if (vm::takeLocalJump(ip, *command, loopLimit)) VM_NEXT();
        goto generic;
    jf:
        if (topIndex >= 0) {
            const bool jump = topCell->number == 0;
            pop();
            if (!jump || vm::takeLocalJump(ip, *command, loopLimit)) VM_NEXT();
            // The condition is popped already: the jump's own checks end the run.
            instructionIndex = ip;
            status = vm::jumpTo(*this, *command);
            if (status != vm::keepRunning) return vm::statusCode(status);
            goto reload;
        }
        goto generic;
    nameObj:
        taken = nullptr;
        provenNumber = nullptr;
        provenStep = nullptr;
        chain = 0;
        elementStep = nullptr;
        storeStep = nullptr;
    nameObjTaking:
        if (command == storeStep && storeIndex == provenNumber) {
            // A[I] = V below, whose last run in this chain proved its variables and array
            // (storeStep).
            const int32_t index = vm::indexNumber(storeIndex->number);
            if (static_cast<uint32_t>(index) < static_cast<uint32_t>(storeCells->count)) {
                storeCells->values()[index] = storeValue->number;
                ip += 6;
                VM_NEXT_PROVEN(command + 4, storeValue);
            }
        }
        // A.B = A.B op K with op add, sub or mul (any other op takes the table's operation).
        if (static_cast<uint8_t>(command->alsoRuns - vm::opAddConstAssign) <=
            vm::opMulConstAssign - vm::opAddConstAssign) {
            goto memberUpdate;
        }
        // Unmarked: perhaps an element's member (elementMember).
        if (command->alsoRuns == 0) goto elementMember;
        // A[I] = V ("name A; obj; name I; num; name V; num; setelem") when the commands' caches
        // give three variables: read as the object and number commands would read them, then
        // stored as setelem stores a number (which spends no elements).
        if (command->alsoRuns != vm::opSetelem) goto generic;
        {
            // The step's variables, in locals that no lookup takes the address of (those below are,
            // which keeps them in memory).
            TKelnoVar* arrayHolder = nullptr;
            TKelnoVar* indexOf = nullptr;
            TKelnoVar* stored = nullptr;
            // A value named like the index (a[i] = i) is the variable the index's lookup found: the
            // same name looked up again with nothing run in between finds the same.
            if (pushesFit(3) && VM_TAKE_KEPT(*command, arrayHolder) && VM_TAKE_NAME(command[2], indexOf) &&
                (command[4].text.sharesBufferWith(command[2].text) ? (stored = indexOf, true)
                                                                   : VM_TAKE_KEPT(command[4], stored))) {
                const bool holderInPlace = vm::holdsInPlace(arrayHolder);
                const bool plain = stored == provenNumber || stored->isPlainClass();
                const bool valueInPlace = stored == provenNumber || vm::holdsInPlace(stored);
                if (!holderInPlace || !valueInPlace ||
                    (indexOf != provenNumber && !vm::holdsInPlace(indexOf))) [[unlikely]] {
                    // Reading the array through the holder, the index or the value may run a native
                    // class's code, which may change the running code itself: the chain's notes end
                    // here, and the reads run as below, followed by the usual look.
                    VM_END_NOTES();
                    goto storeByLookup;
                }
                TKelnoVar* array = vm::objectOfVariable(arrayHolder);
                ip += 6;
                if (!array) VM_NEXT_CARRYING(command + 4, stored, plain);
                if (indexOf != provenNumber && !vm::holdsInPlace(indexOf)) [[unlikely]] {
                    // The index's own read may run a native class's code: the chain's notes end here.
                    provenNumber = nullptr;
                    provenStep = nullptr;
                    chain = 0;
                    elementStep = nullptr;
                    storeStep = nullptr;
                }
                const int32_t index =
                    vm::indexNumber(indexOf == provenNumber ? indexOf->number : vm::readNumber(indexOf));
                const double value = stored == provenNumber ? stored->number : vm::readNumber(stored, plain);
                if (array->setNumberCellAt(index, value)) {
                    if (holderInPlace && valueInPlace && indexOf == provenNumber && chain != 0 &&
                        !array->parent) {
                        storeStep = command;
                        storeCells = array->numberBuffer();
                        storeIndex = indexOf;
                        storeValue = stored;
                    }
                    VM_NEXT_CARRYING(command + 4, stored, plain);
                }
                // Any other store may run a native class's code: followed as an operation's.
                instructionIndex = ip;
                array->setArrayCellFloat(index, value);
                goto reload;
            }
        storeByLookup:
            TKelnoVar* holder = nullptr;
            TKelnoVar* indexVariable = nullptr;
            // Otherwise each name is looked up as its command would look it up, A first and with
            // creation; what they stand for (never whether a cache answered) chooses between the
            // step and the commands one by one, so both ways leave the same cells.
            instructionIndex = ip;
            if (pushesFit(3)) {
                vm::resolveCommandName(this, *command, nullptr, true, property, holder);
                TScriptProperty* indexProperty = nullptr;
                TScriptProperty* valueProperty = nullptr;
                if (!property) {
                    vm::resolveCommandName(this, command[2], nullptr, false, indexProperty, indexVariable);
                    vm::resolveCommandName(this, command[4], nullptr, false, valueProperty, found);
                }
                if (!property && !indexProperty && !valueProperty) {
                    TKelnoVar* array = holder ? vm::objectOfVariable(holder) : nullptr;
                    const int32_t index = vm::indexNumber(indexVariable ? indexVariable->readFloat() : 0);
                    const double value = found ? found->readFloat() : 0;
                    if (array && !array->setNumberCellAt(index, value))
                        array->setArrayCellFloat(index, value);
                    instructionIndex = ip + 6;
                    goto reload;
                }
            } else {
                // The commands one by one meet the end of the stack on the way.
                if (!pushesFit(1)) {
                    instructionIndex = ip;
                    stackFull = true;
                    return vm::statusCode(vm::failRun(*this));
                }
                vm::resolveCommandName(this, *command, nullptr, true, property, holder);
            }
            // As name and obj (reading a property may run native code); the other commands follow
            // one by one.
            TScriptStackCell* cell = pushCell();
            TKelnoVar* result = vm::objectOfMember(property, holder);
            cell->kind = TScriptStackCell::kindObject;
            cell->property = nullptr;
            cell->setObject(result);
            instructionIndex += 1;
            goto reload;
        }
        goto generic;
    elementMember:
        // A[I].B read at once, or named for an assignment, or a whole A[I].B = A[I].C op A[I].D
        // (vm::elementMemberStep, out of line: the loop's other steps keep their registers).
        if (const int ran = vm::elementMemberStep(*this, command, ip, size - ip)) {
            ip += ran;
            VM_NEXT();
        }
        goto generic;
    memberUpdate:
        // A.B = A.B op K ("name A; obj; name B; member; name A; obj; name B; member; num; pushn K; op;
        // assign", vm::markPairs) with op add, sub or mul, when A's cache gives a variable holding
        // (or referring to) an object and B's cache gives a variable of that object, one that
        // writePlainNumber writes: the value's lookups of A and B would find the same variables,
        // reading B is reading its number (no reference, no class of its own), and the
        // assignment's write is that same plain write. Anything else takes the table's operation
        // (runNameMemberUpdate), which chooses by what the names stand for in the same way.
        // A variable handed to this step (taken) is handed on: B written in place moves no name.
        if (pushesFit(2)) {
            const uint64_t stamp = THashList::lastStamp();
            if (TKelnoVar* variable = vm::bareVariableHit(this, *command, stamp)) {
                // Reading A runs no other class's code when A holds its object in place or refers
                // to a plain object that does.
                const bool readInPlace =
                    vm::holdsInPlace(variable) || (variable->isPlainClass() && variable->reference->target &&
                                                   vm::holdsInPlace(variable->reference->target));
                TKelnoVar* holder = vm::objectOfVariable(variable);
                if (!readInPlace && vm::lastStamp() != codeStamp) [[unlikely]] {
                    // Reading A ran code that changed code: A's object stays where "name A; obj"
                    // leave it, and the commands after them run one by one, from the code as it is
                    // now (the stack has room: pushesFit above).
                    codeStamp = vm::lastStamp();
                    TScriptStackCell* cell = pushCell();
                    cell->kind = TScriptStackCell::kindObject;
                    cell->property = nullptr;
                    cell->setObject(holder);
                    instructionIndex = ip + 1;
                    goto reload;
                }
                if (holder) {
                    if (TKelnoVar* member = vm::memberVariableHit(command[2], holder, stamp)) {
                        const double result = vm::plainArithmetic(command->alsoRuns - vm::opAddConstAssign,
                                                                  member->number, command[9].number);
                        if (vm::writePlainNumber(member, result, true)) {
                            ip += 11;
#if KELNO_VM_COMPUTED_GOTO
                            if (static_cast<uint32_t>(ip) >= static_cast<uint32_t>(size)) goto next;
                            command = base + ip++;
                            goto* takingLabels[command->opcode];
#else
                            VM_NEXT();
#endif
                        }
                    }
                }
            }
        }
        goto generic;
    ret:
        // A number returned from a frame to the function that called it, with nothing for the
        // profiler or saved loop counters to do: the value takes the caller's marker, the frame
        // goes back to its pool, and the caller's code goes on (the table's operation does the
        // same, and everything else).
        if (topIndex < 0 || topCell->kind != TScriptStackCell::kindNumber) goto generic;
    returnTop:
        // The same with the top known to be a number.
        if (TCallStackEntry* frame = currentFrame; plainReturn()) {
            // A frame entered by the cached call knows its links live (and set: both functions
            // ran or were called) while no function died, and is in no pool (the cached call took
            // it from there; only its return, or a release of every frame, which leaves no
            // current frame, gives it back). Any other needs a return position to go on from,
            // both functions still there, and to be no pooled frame.
            TScriptFunction* caller;
            TScriptFunction* owner;
            if (frame->linksLive()) {
                caller = frame->liveCaller();
                owner = frame->liveFunction();
            } else if (frame->returnIndex < 0 || !(caller = frame->caller()) ||
                       !(owner = frame->function()) || frame->pooled) {
                goto generic;
            }
            const int32_t resultIndex = frame->savedStackHeight + 1;
            if (static_cast<uint32_t>(resultIndex) <= static_cast<uint32_t>(topIndex)) {
                if (resultIndex != topIndex) {
                    TScriptStackCell* result = cells[static_cast<size_t>(resultIndex)];
                    result->kind = TScriptStackCell::kindNumber;
                    result->number = topCell->number;
                    topIndex = resultIndex;
                    topCell = result;
                }
                frames.pop_back();
                // A frame below, as a call within a run leaves it, is the common case.
                if (!frames.empty()) [[likely]] {
                    currentFrame = frames.back();
                    moveScopeKeepingParameterReads();
                } else {
                    currentFrame = nullptr;
                    returnWork.noFrame = 1;
                    moveScopeLeavingNoFrame();
                }
                vm::poolFrame(owner, frame);
                function = caller;
                // Read from the pooled frame, which stays as it is until it is taken again.
                const int32_t returnIndex = frame->returnIndex;
                if (caller == codeFunction) {
                    // Back into the function whose code runs (a recursion): the locals stay, and
                    // the index lives in ip until a step hands it on.
                    ip = returnIndex;
                    VM_NEXT();
                }
                instructionIndex = returnIndex;
                if (caller->script == codeFunction->script) {
                    // The same code: the locals stay.
                    codeFunction = caller;
                    ip = instructionIndex;
                    // The number popped at once when the caller drops it (a method's unused
                    // result), as the pop step would.
                    if (static_cast<uint32_t>(ip) < static_cast<uint32_t>(size) &&
                        base[ip].opcode == vm::opPop) {
                        ++ip;
                        pop();
                    }
                    VM_NEXT();
                }
                goto reload;
            }
        }
        goto generic;
    namedCall:
        // "name X; call" (vm::markPairs): a call that its command's cache decides enters the
        // function at once; any other runs the two commands.
        if (const TCompiledScript::CallSiteCache* site = running->madeCallSiteAt(ip)) {
            if (site->function) {
                if (enterCachedCall(*command, *site, ip, running) >= 0) goto enteredCall;
            } else if (const int32_t native = callCachedNative(*command, *site, ip); native >= 0) {
                // As the call command ends: the run ends when the native passed a budget or made
                // something that did; else it goes on past the call (the native may have run
                // scripts that changed code: reload looks).
                if (native > 0 || budgetRefused) [[unlikely]]
                    return vm::statusCode(vm::failRun(*this));
                goto reload;
            }
        }
        goto generic;
    thisoMethodCall:
        // "thiso; name X; member; call", a method of thiso (the name and the member may run as one
        // fused command): when thiso reads as itself and the call command's cache holds a script
        // function of it, the function is entered as "name X; call" enters it, nothing pushed;
        // any other case runs the commands.
        if (ip + 2 < size && base[ip + 1].opcode == vm::opMember && base[ip + 2].opcode == vm::opCall &&
            (base[ip].opcode == vm::opNameMember || base[ip].opcode == vm::opName)) {
            const TCompiledScript::CallSiteCache* site = running->madeCallSiteAt(ip + 2);
            if (TKelnoVar* owner = site && site->function ? thiso() : nullptr) {
                // Read as thiso reads: a class of its own may run native code for it.
                const bool inPlace = vm::holdsInPlace(owner);
                TKelnoVar* read = inPlace ? owner : owner->readObject();
                if (!inPlace && vm::lastStamp() != codeStamp) [[unlikely]] {
                    // That code changed code: thiso's object stays where its command leaves it, and
                    // the commands after it run one by one, from the code as it is now.
                    codeStamp = vm::lastStamp();
                    instructionIndex = ip;
                    TScriptStackCell* cell = pushCell();
                    if (!cell) return vm::statusCode(vm::failRun(*this));
                    cell->kind = TScriptStackCell::kindObject;
                    cell->property = nullptr;
                    cell->setObject(read);
                    goto reload;
                }
                if (read == owner && enterCachedCall(base[ip], *site, ip + 2, running) >= 0) goto enteredCall;
            }
        }
        goto generic;
    enteredCall:
        // The cached call entered its function, instructionIndex where it goes on; a parameter's
        // copy that a budget refused (reported) ends the run there.
        if (budgetRefused) [[unlikely]]
            return vm::statusCode(vm::failRun(*this));
        if (function->script != codeFunction->script) goto reload;
        // The same code: the locals stay.
        codeFunction = function;
        ip = instructionIndex;
        VM_NEXT();
    entry:
        // A function's entry "mark; name p1 ... name pn; bind; base" (vm::markPairs) binds in one
        // step while its frame shows where the caller's marker lies; else the commands run.
        {
            int32_t names = 0;
            while (ip + names < size && base[ip + names].opcode == vm::opName) ++names;
            // As the bind command runs (which reports a copy that a budget refuses).
            instructionIndex = ip + names + 1;
            if (bindEntry(base + ip, names)) {
                if (budgetRefused) [[unlikely]]
                    return vm::statusCode(vm::failRun(*this));
                ip += names + 2;
                VM_NEXT();
            }
        }
        goto generic;
    parameterNumber:
        // "name X; num" for a parameter of the newest frame (its command's cache found it there):
        // its plain variable's number is what readFloat would give; one that refers to an object
        // takes the usual way.
        if (TKelnoVar* parameter = vm::knownFrameParameter(*this, *command);
            parameter && (parameter->valueKind != TKelnoVar::valueObject || !parameter->reference)) {
            if (TScriptStackCell* cell = pushCell()) {
                cell->kind = TScriptStackCell::kindNumber;
                cell->number = parameter->number;
                ++ip;
                // "name X; num; ret" (the num marked, vm::markPairs): the ret runs at once.
                if (base[ip - 1].alsoRuns == vm::opRet) {
                    command = base + ip++;
                    goto returnTop;
                }
                VM_NEXT();
            }
            goto generic;
        }
        goto nameNumberByLookup;
    parameterComparison:
        // "name X; pushn K; compare; jf" (the constant fused into the compare) for a parameter of
        // the newest frame holding a number or nothing, read as the compare's own lookup reads it:
        // compared and the jump taken on it. The cell above the top is left as the name's push,
        // the compare and the jf's pop leave it (a later push may read what a cell held), or as the
        // push of the step that follows at once leaves it. Anything else takes the usual way.
        // The commands are read from the name's (command, base[ip - 1]): the compare after it and
        // the steps after the jf lie at fixed distances.
        if (ip + 2 >= size || command[3].opcode != vm::opJf) goto nameComparisonByLookup;
    parameterComparisonBeforeJf:
        // The same with the jf known to be there.
        if (TKelnoVar* parameter = vm::knownFrameParameter(*this, *command);
            parameter && (parameter->valueKind == TKelnoVar::valueNumber ||
                          parameter->valueKind == TKelnoVar::valueNone)) {
            comparedParameter = parameter;
            comparedNumber = parameter->valueKind == TKelnoVar::valueNumber ? parameter->number : 0;
            goto parameterCompared;
        }
        goto nameComparisonByLookup;
    parameterCompared:
        // The same with the parameter's variable in comparedParameter, holding a number or
        // nothing, and the number it reads as in comparedNumber.
        {
            // The cell the name would push, written in place: the top stays where it is.
            const int32_t above = topIndex + 1;
            if (static_cast<uint32_t>(above) >= static_cast<uint32_t>(cellsMade)) goto generic;
            comparedCell = cells[static_cast<size_t>(above)];
            if (above >= usedCells) usedCells = above + 1;
        }
    parameterComparedInCell:
        // The same with that cell (above the top, made, below usedCells) in comparedCell.
        {
            TKelnoVar* const parameter = comparedParameter;
            TScriptStackCell* const cell = comparedCell;
            const int32_t above = topIndex + 1;
            TScriptCom* const compared = command;
            // "name X; num; pushn K; compare; jf" reads X as a number first: the same number for a
            // variable holding a number or nothing, the commands after it one further on.
            const int shift = compared->testLeadsTo & TScriptCom::testReadsNumber ? 1 : 0;
            const TScriptCom& test = compared[1 + shift];
            holds = vm::numbersHold(test.opcode, comparedNumber, test.number);
            if (cell->objectHandle.isSet()) cell->objectHandle.reset();
            command = compared + 3 + shift;
            ip += 3 + shift;
            // The steps below go on with a name of the same text: nothing ran in between, so its
            // lookup finds the variable just read (an interned name shares its buffer).
            if (holds) {
                // The jf goes on to "name X; num; ret" of the same name, as a recursion's "if X < K
                // then return X" has it. Its push takes the cell the compare's result held, and
                // the number goes back at once. (The loader saw the commands, testLeadsTo.)
                if (compared->testLeadsTo & TScriptCom::testFallsIntoReturn) {
                    cell->kind = TScriptStackCell::kindNumber;
                    cell->number = comparedNumber;
                    topIndex = above;
                    topCell = cell;
                    command = compared + 6 + shift;
                    ip += 3;
                    goto returnTop;
                }
            } else if (compared->testLeadsTo & TScriptCom::testJumpsIntoCall) {
                // A jump forward taken onto the call-with-argument mark of the same name, as a
                // recursion's "X < K or else f(X - 1)" has it: the jump as compareJump takes it and
                // the mark's push (into the cell the compare's result held), then the call with the
                // variable just read.
                const int32_t target = command->jumpTarget;
                cell->kind = TScriptStackCell::kindMarker;
                cell->number = 0;
                topIndex = above;
                noteMarkerAt(above);
                topCell = cell;
                command = base + target;
                ip = target + 1;
                callArgument = parameter;
                goto markedCallOfParameter;
            }
            cell->kind = TScriptStackCell::kindNumber;
            cell->number = holds ? 1 : 0;
            goto compareJump;
        }
    generic:
        instructionIndex = ip;
        status = table[command->opcode](*this, *command);
        if (status != vm::keepRunning) return vm::statusCode(status);
        // Text or elements made outside the commands passed a budget (reported as refused).
        if (budgetRefused) return vm::statusCode(vm::failRun(*this));
        goto reload;
    } catch (const std::bad_alloc&) {
        return stopAfterAllocationFailure();
    }
#undef VM_NEXT
#undef VM_JUMP
#undef VM_NEXT_CARRYING
#undef VM_NEXT_PROVEN
#undef VM_TAKE_NAME
#undef VM_TAKE_KEPT
#undef VM_END_NOTES
}

int TScriptMachineImpl::stopAfterAllocationFailure() {
    // The failed request was large as a rule, so the message and the cleaning can still
    // allocate; should they fail too, the caller's reset frees what is left.
    try {
        return vm::statusCode(vm::stopRun(*this, vm::ScriptError::outOfMemory));
    } catch (const std::bad_alloc&) {
        return vm::statusCode(vm::runFailed);
    }
}

void TScriptMachineImpl::finishRun() {
    releaseFrames();
    dropSavedLoopCounters();
    objectChain.clear();
    moveScope();
    freeUnusedTemporaries();
}

void TScriptMachineImpl::freeUnusedTemporaries() {
    if (temporaries.empty()) return;
    std::vector<TKelnoVar*> inUse;
    for (int i = 0; i <= topIndex && i < cellCount(); ++i) {
        const TScriptStackCell* cell = cells[i];
        if (cell->kind < TScriptStackCell::kindObject) continue;
        if (TKelnoVar* object = cell->object(); vm::isTemporary(object)) inUse.push_back(object);
    }
    for (const TVarHandle& entry : objectChain) {
        if (TKelnoVar* object = entry.get(); vm::isTemporary(object)) inUse.push_back(object);
    }
    // A temporary's destructor may release others: walk by index and check it each time.
    for (size_t i = temporaries.size(); i-- > 0;) {
        if (i >= temporaries.size()) continue;
        TKelnoVar* object = temporaries[i];
        if (std::find(inUse.begin(), inUse.end(), object) != inUse.end()) continue;
        temporaries.erase(temporaries.begin() + static_cast<std::ptrdiff_t>(i));
        delete object;
    }
}

namespace vm {

namespace {

// True when nothing but the array's own cells refers to the array or anything below it, so
// that deleting it changes nothing a script can see. Anything other than a plain array tree
// (variables, a script state, pins, a link that someone holds) says no.
bool nothingRefersTo(TKelnoVar* array) {
    std::vector<TKelnoVar*> pending{array};
    while (!pending.empty()) {
        TKelnoVar* object = pending.back();
        pending.pop_back();
        if (object->ownLink() && object->ownLink()->referenceCount > 0) return false;
        if (object->pinCount() > 0 || object->scriptState) return false;
        if (object->variables && object->variables->count() > 0) return false;
        // Number cells hold nothing that could be referred to.
        const TList* elements = object->elementObjects();
        if (!elements) continue;
        for (int i = 0; i < elements->count(); ++i) {
            if (auto* element = static_cast<TKelnoVar*>(elements->get(i))) pending.push_back(element);
        }
    }
    return true;
}

}  // namespace

}  // namespace vm

void TScriptMachineImpl::releasePopped(TScriptStackCell* popped) {
    if (popped->kind < TScriptStackCell::kindObject) return;
    TKelnoVar* object = popped->object();
    if (!vm::isTemporary(object) || object->arrayMarker != TKelnoVar::arrayMarkerArray) return;
    // The popped cell's own count goes first; the cell is above the top and read no more.
    popped->objectHandle.reset();
    if (!vm::nothingRefersTo(object)) return;
    for (size_t i = temporaries.size(); i-- > 0;) {
        if (temporaries[i] != object) continue;
        temporaries.erase(temporaries.begin() + static_cast<std::ptrdiff_t>(i));
        delete object;
        return;
    }
}

bool TScriptMachineImpl::continueWithJoinedCode() {
    TScript* current = function ? function->script : nullptr;
    if (current) current->finished = 1;
    TKelnoVar* owner = thiso();
    TScriptState* state = owner ? owner->scriptState : nullptr;
    TScript* classScript = state ? state->compiledScript : nullptr;
    if (!classScript || !classScript->joinedClasses) return false;
    const TList& joined = *classScript->joinedClasses;
    int position = 0;
    if (current != classScript) {
        position = -1;
        for (int i = 0; i < joined.count(); ++i) {
            if (joined.get(i) == current) {
                position = i + 1;
                break;
            }
        }
        if (position < 0) return false;
    }
    for (int i = position; i < joined.count(); ++i) {
        TCompiledScript* next = vm::asCompiledScript(static_cast<TScript*>(joined.get(i)));
        if (!next || next->code.empty() || !next->mainFunction) continue;
        function = next->mainFunction;
        moveScope();
        instructionIndex = 0;
        next->countersClean = 0;
        return true;
    }
    return false;
}

TCallStackEntry* TScriptMachineImpl::popFrame() {
    if (frames.empty()) return nullptr;
    TCallStackEntry* frame = frames.back();
    frames.pop_back();
    currentFrame = frames.empty() ? nullptr : frames.back();
    returnWork.noFrame = currentFrame == nullptr;
    moveScope();
    return frame;
}

void TScriptMachineImpl::restoreLoopCounters(int frameDepth) {
    while (!savedLoopCounters.empty() && savedLoopCounters.back().frameDepth >= frameDepth) {
        SavedLoopCounters& saved = savedLoopCounters.back();
        TCompiledScript* script = vm::asCompiledScript(saved.script);
        // Code loaded since then has counters of its own.
        if (script && saved.values.size() == script->loopCounterPositions.size()) {
            for (size_t i = 0; i < saved.values.size(); ++i)
                script->setLoopCounter(script->loopCounterPositions[i], saved.values[i]);
            script->countersClean = 0;
        }
        savedLoopCounters.pop_back();
    }
    noteReturnWork();
}

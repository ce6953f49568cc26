// The interpreter loop: fetch, advance, dispatch through one table, until the code ends, the
// outermost function returns, the run suspends or an operation stops it.
#include "vm/Interpreter.h"

#include <algorithm>
#include <array>
#include <new>

#include "base/THashList.h"
#include "base/TList.h"
#include "script/hooks.h"
#include "script/TKelnoVar.h"
#include "script/TScriptFunction.h"
#include "script/TScriptState.h"
#include "vm/Opcodes.h"
#include "vm/TCallStackEntry.h"
#include "vm/TCompiledScript.h"
#include "vm/TScriptCom.h"
#include "vm/TScriptMachineImpl.h"

namespace vm {

namespace {

using DispatchTable = std::array<OpcodeOperation, 256>;

int doNothing(TScriptMachineImpl&, TScriptCom&) {
    return keepRunning;
}

// A fused command whose combined operation is not there yet runs as the command it was read
// as; the commands it absorbed follow in place.
int runAsRead(TScriptMachineImpl& machine, TScriptCom& command);

DispatchTable makeDispatchTable() {
    DispatchTable table;
    table.fill(&doNothing);
    addFlowOperations(table.data());
    addStackOperations(table.data());
    addMathOperations(table.data());
    addTextOperations(table.data());
    addFusedOperations(table.data());
    // Whatever a group left unset does nothing; a fused opcode without its own operation runs
    // as the command it was read as.
    for (int opcode = 0; opcode < 256; ++opcode) {
        OpcodeOperation& operation = table[static_cast<size_t>(opcode)];
        if (!operation) operation = &doNothing;
        if (operation == &doNothing && opcodeFacts(static_cast<uint8_t>(opcode)).isFused()) {
            operation = &runAsRead;
        }
    }
    return table;
}

const DispatchTable& dispatchTable() {
    static const DispatchTable table = makeDispatchTable();
    return table;
}

int runAsRead(TScriptMachineImpl& machine, TScriptCom& command) {
    if (command.fusedFrom == 0 || opcodeFacts(command.fusedFrom).isFused()) return keepRunning;
    return dispatchTable()[command.fusedFrom](machine, command);
}

// Takes the command's jump when vm::jumpTo would take it, counting it as vm::jumpTo does; false
// (nothing changed) when vm::jumpTo would end the run instead.
bool takeJump(TScriptMachineImpl& machine, TScriptCom& command) {
    const int32_t target = operandIndex(command.number);
    if (target < 0) return false;
    if (target < machine.instructionIndex) {
        if (static_cast<int64_t>(command.jumpCount) + 1 > machine.loopLimit) return false;
        ++command.jumpCount;
    }
    machine.instructionIndex = target;
    return true;
}

bool isTemporary(TKelnoVar* object) {
    return object && object->objectKind == TKelnoVar::objectTemporary;
}

}  // namespace

int failRun(TScriptMachineImpl& machine) {
    machine.finishRun();
    return runFailed;
}

void cutStackTo(TScriptMachineImpl& machine, int index) {
    machine.topIndex = index;
    machine.topCell = machine.cellAt(index);
}

int stopRun(TScriptMachineImpl& machine, const TString& message) {
    TKelnoVar* owner = machine.thiso();
    if (owner && owner->scriptState) scriptDebugMessage(owner->scriptState, message + machine.getPositionText());
    return failRun(machine);
}

void reportElementBudget(TScriptMachineImpl& machine, const TScriptCom& command) {
    const char* name = opcodeFacts(command.storedOpcode()).name;
    TString message("Element budget exceeded by ");
    message += name ? name : "command";
    message += " at command ";
    message += machine.instructionIndex - 1;
    TKelnoVar* owner = machine.thiso();
    if (owner && owner->scriptState) scriptDebugMessage(owner->scriptState, message + machine.getPositionText());
}

}  // namespace vm

int TScriptMachineImpl::run() {
    if (!function) return vm::runFailed;
    TCompiledScript* script = vm::asCompiledScript(function->script);
    if (!script) return vm::runFailed;
    TKelnoVar* owner = thiso();
    loopLimit = owner && owner->scriptState ? owner->scriptState->loopLimit : TScriptState::defaultLoopLimit;
    elementsLeft = owner && owner->scriptState ? std::max(owner->scriptState->elementBudget, 0)
                                               : TScriptState::defaultElementBudget;

    const vm::DispatchTable& table = vm::dispatchTable();
    TScriptFunction* codeFunction = function;
    std::vector<TScriptCom>* code = &script->code;
    // Our code throws nothing, but the standard containers and operator new that the commands
    // use report exhausted memory by std::bad_alloc. This is the one place it can leave a run:
    // the run ends like one that hits a limit, and the client goes on with the next event.
    try {
        for (;;) {
            if (function != codeFunction) {
                // A call or return switched functions: the code is that function's script's.
                codeFunction = function;
                TCompiledScript* current = function ? vm::asCompiledScript(function->script) : nullptr;
                if (!current) return vm::failRun(*this);
                code = &current->code;
            }
            if (instructionIndex < 0) return vm::failRun(*this);
            if (instructionIndex >= static_cast<int32_t>(code->size())) {
                if (continueWithJoinedCode()) continue;
                finishRun();
                return vm::runEnded;
            }
            TScriptCom& command = (*code)[instructionIndex++];
            // The commands of a tight loop run here, without the call through the table; any
            // case they do not cover goes to the table's operation, which does the same work.
            switch (command.opcode) {
                case vm::opPushn:
                    if (TScriptStackCell* cell = pushCell()) {
                        cell->kind = TScriptStackCell::kindNumber;
                        cell->number = command.number;
                        continue;
                    }
                    break;
                case vm::opAddConst:
                    if (topIndex >= 0) {
                        topCell->number += command.number;
                        ++instructionIndex;
                        continue;
                    }
                    break;
                case vm::opLoop:
                    if (command.number + 1.0 <= loopLimit) {
                        command.number += 1.0;
                        continue;
                    }
                    break;
                case vm::opJmp:
                    if (vm::takeJump(*this, command)) continue;
                    break;
                case vm::opJf:
                    if (topIndex >= 0) {
                        const bool jump = topCell->number == 0;
                        pop();
                        if (!jump || vm::takeJump(*this, command)) continue;
                        // The condition is popped already: the jump's own checks end the run.
                        const int status = vm::jumpTo(*this, command);
                        if (status != vm::keepRunning) return status;
                        continue;
                    }
                    break;
                default:
                    break;
            }
            const int status = table[command.opcode](*this, command);
            if (status != vm::keepRunning) return status;
        }
    } catch (const std::bad_alloc&) {
        return stopAfterAllocationFailure();
    }
}

int TScriptMachineImpl::stopAfterAllocationFailure() {
    // The failed request was large as a rule, so the message and the cleaning can still
    // allocate; should they fail too, the caller's reset frees what is left.
    try {
        return vm::stopRun(*this, "Out of memory");
    } catch (const std::bad_alloc&) {
        return vm::runFailed;
    }
}

void TScriptMachineImpl::finishRun() {
    releaseFrames();
    savedLoopCounters.clear();
    objectChain.clear();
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
        if (object->ownLink && object->ownLink->referenceCount > 0) return false;
        if (object->pinCount > 0 || object->scriptState) return false;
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
}

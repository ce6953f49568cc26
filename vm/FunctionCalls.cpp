// Calls inside one machine: finding the called function, entering it and binding parameters.
#include "vm/FunctionCalls.h"

#include <algorithm>
#include <vector>

#include "base/Profiler.h"
#include "base/THashList.h"
#include "base/TList.h"
#include "script/TKelnoVar.h"
#include "script/TKelnoVarLink.h"
#include "script/TScriptFunction.h"
#include "script/TScriptProperty.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "script/TScriptUniverseProperties.h"
#include "script/hooks.h"
#include "vm/Interpreter.h"
#include "vm/NameResolution.h"
#include "vm/NativeCalls.h"
#include "vm/Opcodes.h"
#include "vm/ScriptValues.h"
#include "vm/Stamps.h"
#include "vm/TCallStackEntry.h"
#include "vm/TCompiledScript.h"
#include "vm/TScriptMachineImpl.h"
#include "vm/TScriptStateImpl.h"
#include "vm/TSuspendedCall.h"

namespace vm {

bool noteRefusedCall() {
    if (refusedCalls <= maxRefusedCalls) ++refusedCalls;
    return refusedCalls > maxRefusedCalls;
}

void resetRefusedCalls() {
    refusedCalls = 0;
}

bool spendCall(TScriptMachineImpl& machine) {
    if (callsLeft > 0) {
        --callsLeft;
        return true;
    }
    if (!machine.callsOverBudget) {
        machine.callsOverBudget = true;
        reportBudget(machine, ScriptError::callBudgetExceeded, "call", machine.instructionIndex - 1);
    }
    return false;
}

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
    return frame->caller();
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

int findMarkerBelow(TScriptMachineImpl& machine, int index) {
    // A search longer than this leaves what it saw for the next (markerSearchFound).
    constexpr int longSearch = 16;
    int i = index - 1;
    if (!machine.cellAt(i)) return -1;
    const int knownFrom = machine.markerSearchFrom;
    const int known = machine.markerSearchFound;
    int found = -1;
    int steps = 0;
    for (; i >= 0; --i, ++steps) {
        // The cells down to the marker an earlier search found hold none.
        if (i < knownFrom && i > known) {
            i = known;
            if (i < 0) break;
        }
        if (machine.cellAt(i)->kind == TScriptStackCell::kindMarker) {
            found = i;
            break;
        }
    }
    machine.markerSearchSteps += static_cast<uint64_t>(steps);
    if (steps > longSearch) {
        machine.markerSearchFound = found;
        machine.markerSearchFrom = index;
    }
    return found;
}

// The object and function name the function cell designates.
void readCallTarget(TScriptMachineImpl& machine, TScriptStackCell* cell, TKelnoVar*& target, TString& name) {
    target = machine.thiso();
    switch (cell->kind) {
        case TScriptStackCell::kindNamedMember:
            // A member of an object that has died names no function of the running object.
            if (TScriptMachineImpl::heldObjectDied(cell->objectHandle)) target = nullptr;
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

// A member cell without an object stands for thiso; one held names a function of thiso when the
// object it holds reads as thiso, as readCallTarget finds the call's target.
bool namesMemberOfThiso(TScriptMachineImpl& machine, const TScriptStackCell* cell) {
    if (!cell->objectHandle.isSet()) return true;
    TKelnoVar* held = cell->object();
    return held && held->readObject() == machine.thiso();
}

// The name command of a method call "name X; member; call" whose call command is site, the
// command the machine runs (the instruction index just past it); null for any other shape.
const TScriptCom* methodNameOf(const TScriptMachineImpl& machine, const TScriptCom* site) {
    if (!machine.function || machine.instructionIndex < 3) return nullptr;
    const TCompiledScript* code = asCompiledScript(machine.function->script);
    const auto position = static_cast<size_t>(machine.instructionIndex - 1);
    if (!code || position >= code->code.size() || &code->code[position] != site) return nullptr;
    const TScriptCom* member = site - 1;
    const TScriptCom* name = site - 2;
    // The fusion pass runs "name X; member" as one command (opNameMember) on the name's place.
    const bool names = name->opcode == opName || name->opcode == opNameMember;
    return member->opcode == opMember && names ? name : nullptr;
}

// Its name cache may then stand for resolving text.
const TScriptCom* plainNameOf(const TScriptMachineImpl& machine, const TScriptCom* site,
                              const TString& text) {
    if (!machine.function || machine.instructionIndex < 2) return nullptr;
    const TCompiledScript* code = asCompiledScript(machine.function->script);
    const auto position = static_cast<size_t>(machine.instructionIndex - 1);
    if (!code || position >= code->code.size() || &code->code[position] != site) return nullptr;
    const TScriptCom* name = site - 1;
    return name->opcode == opName && name->text == text ? name : nullptr;
}

namespace {

void reportOverrun(TScriptMachineImpl& machine) {
    TKelnoVar* owner = machine.thiso();
    if (owner && owner->scriptState) {
        machineServices().scriptDebugMessage(
            owner->scriptState, scriptErrorText(ScriptError::callstackOverrun) + machine.getPositionText());
    }
    if (noteRefusedCall()) machine.callsRefusedPastLimit = true;
}

// A value read from an argument cell, appended to the parameter array as a new plain element.
// The copies it makes come out of the run's budgets before they are made: a plain array's elements
// (its deep copy) and a text that reads as an array (split as it is written, see
// TKelnoVar::writeString). False, with the run's refusal reported, when a budget refused one.
bool appendArgument(TScriptMachineImpl& machine, TKelnoVar* array, const TScriptStackCell* argument,
                    TScriptStackCell& value) {
    copyCell(&value, argument);
    resolve(&value, &machine);
    const int end = array->getArraySize();
    switch (value.kind) {
        case TScriptStackCell::kindText:
            array->insertArrayCellString(end, value.text);
            break;
        case TScriptStackCell::kindObject: {
            const TKelnoVar* source = value.object();
            if (source && source->objectKind == TKelnoVar::objectPlain && source->hasElementList() &&
                !machine.takeElementsOfCopy(source)) {
                machine.budgetRefused = true;
                reportBudget(machine, ScriptError::elementBudgetExceeded, machine.runningCommandName(),
                             machine.instructionIndex - 1);
                return false;
            }
            array->insertArrayCellObject(end, value.object());
            break;
        }
        default:
            array->insertArrayCellFloat(end, value.kind == TScriptStackCell::kindNumber ? value.number : 0);
            break;
    }
    return !machine.budgetRefused;
}

// The loop counters of a script and its joined classes, taken before a nested run that may
// start the same code from 0, and put back after it, so that a loop of an enclosing run that
// calls into another object of its own class keeps counting towards the loop limit.
class LoopCounterSnapshot {
public:
    explicit LoopCounterSnapshot(TScript* script) {
        std::vector<TCompiledScript*> tree;
        collectJoinTree(asCompiledScript(script), 0, tree);
        for (TCompiledScript* member : tree) {
            if (member->loopCounterPositions.empty()) continue;
            Saved saved{TVarHandle(member), {}};
            saved.values.reserve(member->loopCounterPositions.size());
            for (int32_t position : member->loopCounterPositions)
                saved.values.push_back(member->loopCounter(position));
            saved_.push_back(std::move(saved));
        }
    }
    void restore() {
        for (Saved& saved : saved_) {
            TCompiledScript* script = asCompiledScript(dynamic_cast<TScript*>(saved.script.get()));
            // Gone, or reloaded with counters of its own.
            if (!script || saved.values.size() != script->loopCounterPositions.size()) continue;
            for (size_t i = 0; i < saved.values.size(); ++i)
                script->setLoopCounter(script->loopCounterPositions[i], saved.values[i]);
            script->countersClean = 0;
        }
    }

private:
    struct Saved {
        TVarHandle script;
        std::vector<double> values;
    };
    std::vector<Saved> saved_;
};

// The profiler section of a call, left early when the call starts a nested run (whose time is
// not the call's own).
class CallSection {
public:
    CallSection() {
        if (globalProfiler) {
            static ProfilerRootData section("Scripts_CallFunction");
            globalProfiler->enterSection(&section);
            entered_ = true;
        }
    }
    ~CallSection() { leave(); }
    CallSection(const CallSection&) = delete;
    CallSection& operator=(const CallSection&) = delete;
    void leave() {
        if (entered_ && globalProfiler) globalProfiler->leaveSection();
        entered_ = false;
    }

private:
    bool entered_ = false;
};

// --- called functions -----------------------------------------------------------------------------
//
// A call by name looks the name up twice (a function object stored in a variable of that name
// replaces the function; then the class code's own table). Each call command keeps what it found
// last time (TCompiledScript::CallSiteCache), so a call made again and again (a recursion, a call
// in a loop) skips both lookups while the guards the entry stored still hold.

bool hasClassSeparator(const TString& name) {
    return name.indexOf(':') >= 0;
}

// The parameter names of the function entry that the command at position of the code begins
// (vm::markPairs marks it on its mark); -1 when no entry begins there.
int32_t entryParametersOf(const TCompiledScript& script, int32_t position) {
    const auto size = static_cast<int32_t>(script.code.size());
    if (position < 0 || position >= size || script.code[static_cast<size_t>(position)].alsoRuns != opBind)
        return -1;
    int32_t count = 0;
    while (position + 1 + count < size &&
           script.code[static_cast<size_t>(position + 1 + count)].opcode == opName)
        ++count;
    return count;
}

// Whether the body after a function entry of count names at position begins with a name command
// of no pair of its own followed by a compare with a constant, and the jf that the interpreter's
// parameter comparison reads two commands on.
// Or "name X; num; pushn K; compare; jf", the name marked to run the four after it, whose step
// tries the parameter first.
bool bodyBeginsWithNameCompare(const TScriptCom* code, int32_t size, int32_t position, int32_t count) {
    if (count < 0) return false;
    const int32_t body = position + count + 3;
    if (body < 0 || body + 3 >= size || code[body].opcode != opName) return false;
    if (code[body].alsoRuns != 0)
        return code[body].alsoRuns >= opLtConst && code[body].alsoRuns <= opGeConst &&
               code[body + 1].opcode == opNum;
    return code[body + 1].opcode >= opLtConst && code[body + 1].opcode <= opGeConst &&
           code[body + 3].opcode == opJf;
}

// Whether variable, the target's variable of the called name, is what every load makes of a
// function (publishFunctionsOf): of the plain class, referring to own, the function of the name
// in the target code's own table, which reads as itself; and TKelnoVar::findFunction would take
// it without a word (the script has the object's protection level). It then calls exactly what
// the table gives.
bool publishesOwnFunction(TKelnoVar* variable, TScriptFunction* own, const TKelnoVar* target,
                          const TCompiledScript* script) {
    if (!own || own->script != script || !variable->isPlainClass()) return false;
    if (variable->valueKind != TKelnoVar::valueObject || !variable->reference) return false;
    if (variable->reference->target != own || own->readObject() != own) return false;
    return script->rightsLevel >= target->protectionLevel;
}

// The function a call of name on target runs; site (may be null) is the call command's cache.
// A call of a name that no script function has (a native's, as a rule) is kept too, while the
// target's code joins no class, whose functions the guards do not cover: missing is then set on
// a hit, and the code waits for no class either.
TScriptFunction* findCalledFunction(TKelnoVar* target, const TString& name,
                                    TCompiledScript::CallSiteCache* site, bool& missing) {
    missing = false;
    TCompiledScript* script = codeOf(target);
    if (!script || !site || !resolutionCaches()) return target->findFunction(name);
    const bool joinsNothing = !script->joinedClasses || script->joinedClasses->count() == 0;
    if (cachedCallHolds(*site, name, target, script) &&
        (site->function || (joinsNothing && !script->pending))) {
        missing = !site->function;
        return site->function;
    }
    // The name the code gives this call: its hash and its "::" test were worked out once.
    const bool known = site->calledName.sharesBufferWith(name);
    const bool withClass = known ? site->calledWithClass : hasClassSeparator(name);
    const uint32_t hash = known ? site->calledHash : getNameHash(name);
    const THashList* variables = target->variables;
    // A variable of that name may replace the function (TKelnoVar::findFunction decides how),
    // unless it is the function's own published variable.
    auto* variable = variables ? static_cast<TKelnoVar*>(variables->findNoCaseHashed(hash, name)) : nullptr;
    TScriptFunction* own = withClass ? nullptr : script->findFunctionHashed(name, hash);
    const bool published = variable && publishesOwnFunction(variable, own, target, script);
    const bool shadowed = variable && !published;
    TScriptFunction* found = shadowed || withClass ? target->findFunction(name) : own;
    if (found ? found->script != script || withClass : !joinsNothing) return found;
    if (shadowed) return found;
    if (published) {
        // Trusted from now until either object's value is written (TKelnoVar::clearReference).
        variable->trustedByCallSite = 1;
        found->trustedByCallSite = 1;
    }
    if (!site->name.sharesBufferWith(name)) site->name = name;
    site->script = script;
    site->variables = variables;
    site->variablesStamp = variables ? variables->stamp() : 0;
    site->loadStamp = script->loadStamp;
    site->functionsStamp = script->functionsStamp();
    site->function = found;
    site->trustedWrites = TKelnoVar::lastTrustedWrite;
    site->throughVariable = published;
    site->entryParameters = found ? entryParametersOf(*script, found->instruction) : -1;
    site->entryFirstName = site->entryParameters > 0
                               ? script->code[static_cast<size_t>(found->instruction) + 1].text
                               : TString();
    site->bodyBeginsWithNameCompare =
        found && bodyBeginsWithNameCompare(script->code.data(), static_cast<int32_t>(script->code.size()),
                                           found->instruction, site->entryParameters);
    if (site->bodyBeginsWithNameCompare && site->entryParameters == 1) {
        const TScriptCom& body = script->code[static_cast<size_t>(found->instruction) + 4];
        site->bodyComparesEntryParameter =
            body.text.sharesBufferWith(site->entryFirstName) && isCacheableBareName(body.text, body.textHash);
    } else {
        site->bodyComparesEntryParameter = false;
    }
    // Stored anew: the call-with-argument step checks every guard again before it trusts it.
    site->heldAtStamp = 0;
    return found;
}

// The cache of the call command site of the running function's code; null when there is none.
// The operation runs with the instruction index just past its command.
TCompiledScript::CallSiteCache* callSiteOf(TScriptMachineImpl& machine, const TScriptCom* site) {
    if (!site || !machine.function) return nullptr;
    TCompiledScript* code = asCompiledScript(machine.function->script);
    if (!code) return nullptr;
    const int32_t position = machine.instructionIndex - 1;
    TCompiledScript::CallSiteCache* entry = code->callSiteAt(position);
    return entry && &code->code[static_cast<size_t>(position)] == site ? entry : nullptr;
}

// See argumentsHandedOver. The scripts run on the game thread only.
TKelnoVar* handedOver = nullptr;

}  // namespace

TKelnoVar* argumentsHandedOver() {
    return handedOver;
}

void resetLoopCountersKeepingRunning(TScriptMachineImpl& machine, TCompiledScript* script) {
    std::vector<TCompiledScript*> tree;
    collectJoinTree(script, 0, tree);
    for (TCompiledScript* member : tree) {
        if (member->loopCounterPositions.empty() || !runsCodeOf(machine, member)) continue;
        TScriptMachineImpl::SavedLoopCounters saved;
        saved.frameDepth = machine.frameCount();
        saved.script = member;
        saved.values.reserve(member->loopCounterPositions.size());
        for (int32_t position : member->loopCounterPositions)
            saved.values.push_back(member->loopCounter(position));
        machine.saveLoopCounters(std::move(saved));
    }
    script->resetLoopCounters();
}

// A call into an object whose class code is still downloading: the caller catches the target's
// "onClassesDownloaded" and waits for it (60 s at most), then makes the call again. False when
// the target is complete or the catch could not be made.
bool waitForClassesOf(TScriptMachineImpl& machine, TKelnoVar* target, TKelnoVar* owner) {
    auto* targetState = dynamic_cast<TScriptStateImpl*>(target->scriptState);
    if (!targetState || targetState->filterActive || !targetState->compiledScript) return false;
    TCompiledScript* script = asCompiledScript(targetState->compiledScript);
    if (!script || !script->hasPendingClasses()) return false;
    auto* ownState = dynamic_cast<TScriptStateImpl*>(owner->createScriptState());
    if (!ownState || !ownState->catchEventOf(target, "onClassesDownloaded", TString())) return false;
    targetState->waitingForClasses = true;
    TSuspendedCall* record = machine.suspend();
    --record->instructionIndex;
    record->objectName = target->name;
    record->eventName = "classesdownloaded";
    if (currentUniverse) record->deadline = currentUniverse->scriptTime + classWaitSeconds;
    ownState->addSuspendedCall(record);
    return true;
}

}  // namespace vm

bool TScriptMachineImpl::callFunction(TString& errorText, const TScriptCom* site, bool cacheTried) {
    if (topIndex < 0) return false;
    // Past the refusals' limit every run of the nest ends at its next call (runCall).
    if (vm::refusedCallsPastLimit()) {
        callsRefusedPastLimit = true;
        return true;
    }
    vm::CallSection section;
    // The common call: a plain name on thiso, or a method of thiso ("thiso; name X; member"),
    // that this call command found before.
    const TScriptStackCell* top = topCell;
    if (site && !cacheTried && !top->text.isEmpty() &&
        (top->kind == TScriptStackCell::kindText ||
         (top->kind == TScriptStackCell::kindNamedMember && vm::namesMemberOfThiso(*this, top)))) {
        TKelnoVar* owner = thiso();
        TCompiledScript* script = owner ? vm::codeOf(owner) : nullptr;
        TCompiledScript::CallSiteCache* entry = script ? vm::callSiteOf(*this, site) : nullptr;
        if (entry && entry->function && vm::resolutionCaches() &&
            vm::cachedCallHolds(*entry, top->text, owner, script)) {
            const int markerIndex = vm::findMarkerBelow(*this, topIndex);
            if (markerIndex >= 0) {
                // A method of thiso, "thiso; name X; member; call": the member cell goes and the
                // function is entered and bound as the pair "name X; call" enters it.
                const TScriptCom* nameCommand =
                    top->objectHandle.isSet() ? vm::methodNameOf(*this, site) : nullptr;
                if (nameCommand && frameCount() < maxFrames && vm::profilerLeavesCallsAlone()) {
                    pop();
                    const TCompiledScript* running = vm::asCompiledScript(function->script);
                    if (enterCachedCall(*nameCommand, *entry, instructionIndex - 1, running, markerIndex) < 0)
                        enterFrame(entry->function, markerIndex);
                    return callsRefusedPastLimit || callsOverBudget || budgetRefused;
                }
                enterFunction(entry->function, markerIndex);
                return callsRefusedPastLimit || callsOverBudget;
            }
        }
    }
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
    bool missing = false;
    TScriptFunction* found =
        name.isEmpty() ? nullptr : vm::findCalledFunction(target, name, vm::callSiteOf(*this, site), missing);
    const bool allowed = found && (target == owner || found->accessLevel == TScriptFunction::accessPublic ||
                                   found->accessLevel == TScriptFunction::accessPublicSoap);
    if (allowed) {
        if (target == owner || target == currentFrame) {
            enterFunction(found, markerIndex);
            return callsRefusedPastLimit || callsOverBudget;
        }
        section.leave();
        return callObjectFunction(target, found, markerIndex) || callsRefusedPastLimit || callsOverBudget;
    }
    if (owner && !missing && vm::waitForClassesOf(*this, target, owner)) return true;
    TScriptProperty* entry = nullptr;
    TKelnoVar* entryObject = nullptr;
    // The callee as resolveCell without creation would find it, the cell left as it is: it is
    // popped next, and holding the owner (often the universe) would cost a link record per call.
    // A plain name is resolved through its name command's cache when the call has one: a native
    // called from a script (a query in a loop) would otherwise look through every scope each time.
    const TScriptCom* nameCommand = site && topCell->kind == TScriptStackCell::kindText
                                        ? vm::plainNameOf(*this, site, topCell->text)
                                        : nullptr;
    if (nameCommand) {
        vm::resolveCommandNameQuick(this, *nameCommand, nullptr, false, entry, entryObject);
    } else {
        vm::targetOf(topCell, this, false, entry, entryObject);
    }
    // A method needs its object: one that is gone (it died, or was never there) calls nothing;
    // only global functions go without.
    const bool callable =
        entry && entry->function && (entryObject || entry->owner == TScriptUniverseProperties::existing());
    if (callable) {
        pop();
        const vm::NativeCallOutcome outcome =
            vm::callNativeEntry(*this, entry, entryObject, markerIndex, errorText);
        if (outcome == vm::NativeCallOutcome::called) return false;
        // The run ends (runCall sees nativeOverBudget).
        if (outcome == vm::NativeCallOutcome::overBudget) return true;
    }
    if (errorText.isEmpty() && !name.isEmpty() && owner && owner->getLogMissingFunctions()) {
        vm::ScriptErrorDetail detail;
        if (target != owner) detail.name = target->getLogName() + ".";
        detail.name += name;
        errorText = vm::scriptErrorText(
            found ? vm::ScriptError::functionNotAccessible : vm::ScriptError::functionNotFound, detail);
    }
    vm::endCallWithZero(*this, markerIndex);
    return false;
}

bool TScriptMachineImpl::callObjectFunction(TKelnoVar* target, TScriptFunction* called, int markerIndex) {
    if (frameCount() >= maxFrames || TScriptStateImpl::nestedRuns() >= TScriptStateImpl::maxNestedRuns) {
        vm::reportOverrun(*this);
        vm::endCallWithZero(*this, markerIndex);
        return false;
    }
    // The nested run takes its calls from the same budget; this one ends here without any.
    if (!vm::spendCall(*this)) return true;
    pop();
    TKelnoVar* arguments = machineServices().newArrayVar(false);
    // Made for this call only: the called run's parameters take its elements over.
    arguments->objectKind = TKelnoVar::objectTemporary;
    TScriptStackCell value;
    bool copied = true;
    for (int i = topIndex; i > markerIndex && copied; --i)
        copied = vm::appendArgument(*this, arguments, cellAt(i), value);
    vm::cutStackTo(*this, markerIndex);
    vm::clearCell(&value);
    if (!copied) {
        // An argument's copy passed a budget (reported): no call, and the run ends.
        delete arguments;
        return true;
    }

    // The running function may die during the nested run (its code reloaded): held weakly. A
    // live link still reaches the very function it was given.
    TScriptFunction* const runningFunction = function;
    TVarHandle running(function);
    TScriptState* state = target->createScriptState();
    TKelnoVar* result = nullptr;
    const uint64_t callStamp = vm::lastStamp();
    if (state) {
        vm::LoopCounterSnapshot counters(called->script);
        vm::handedOver = arguments;
        result = state->callFunction(called, arguments, true, this);
        vm::handedOver = nullptr;
        counters.restore();
    }
    delete arguments;

    function = running.get() ? runningFunction : nullptr;
    moveScope();
    vm::cutStackTo(*this, markerIndex);
    TScriptStackCell* marker = topCell;
    if (result) {
        result->objectKind = TKelnoVar::objectTemporary;
        addTemporary(result);
        if (marker) {
            marker->property = nullptr;
            vm::loadCellFromVar(marker, result);
        }
        return false;
    }
    // The called run stopped: this one waits for it, with its result taking the marker's place.
    auto* targetState = dynamic_cast<TScriptStateImpl*>(state);
    TKelnoVar* owner = thiso();
    TSuspendedCall* calleeRecord =
        targetState && owner ? targetState->lastSuspendedCallSince(callStamp) : nullptr;
    auto* ownState = calleeRecord ? dynamic_cast<TScriptStateImpl*>(owner->createScriptState()) : nullptr;
    if (ownState) {
        vm::cutStackTo(*this, markerIndex - 1);
        const TString waitName = TSuspendedCall::nextCascadeName();
        calleeRecord->callerLink.set(owner);
        calleeRecord->callerEventName = waitName;
        TSuspendedCall* record = suspend();
        record->eventName = waitName;
        ownState->addSuspendedCall(record);
        return true;
    }
    if (marker) {
        marker->kind = TScriptStackCell::kindNumber;
        marker->number = 0;
    }
    return false;
}

void TScriptMachineImpl::enterFunction(TScriptFunction* called, int markerIndex) {
    if (!called) return;
    if (frameCount() >= maxFrames) {
        vm::reportOverrun(*this);
        vm::endCallWithZero(*this, markerIndex);
        return;
    }
    if (!enterFrame(called, markerIndex)) return;
    pop();
}

bool TScriptMachineImpl::enterFrame(TScriptFunction* called, int markerIndex) {
    if (!vm::spendCall(*this)) return false;
    TCallStackEntry* frame = vm::acquireFrame(called);
    if (!frame) return false;
    frame->setCaller(function);
    frame->returnIndex = instructionIndex;
    // A reused frame keeps the base of its last call; this call's base lies below its marker.
    frame->savedStackHeight = markerIndex - 1;
    frame->machine = this;
    appendFrame(frame);
    TCompiledScript* calledScript = vm::asCompiledScript(called->script);
    if (calledScript) {
        if (!function || function->script != called->script) {
            vm::resetLoopCountersKeepingRunning(*this, calledScript);
        }
        calledScript->countersClean = 0;
    }
    // appendFrame above moved the scope generation.
    function = called;
    instructionIndex = called->instruction;
    return true;
}

int32_t TScriptMachineImpl::enterCachedCall(const TScriptCom& name,
                                            const TCompiledScript::CallSiteCache& site, int32_t callPosition,
                                            const TCompiledScript* runningCode, int markerIndex) {
    // The cache holds for a name only while the name shares the text it was stored with (never
    // empty). What the name command would push must fit: the top from 0 to the cells made less 2.
    TScriptFunction* const called = site.function;
    // Past the refusals' limit the call command ends the run (callFunction).
    if (!vm::resolutionCachesOnFlag || !called || !function ||
        static_cast<uint32_t>(topIndex) >= static_cast<uint32_t>(cellsMade - 1) ||
        vm::refusedCallsPastLimit() || vm::callsLeft <= 0)
        return -1;
    TKelnoVar* owner = thiso();
    TCompiledScript* script = owner ? vm::codeOf(owner) : nullptr;
    if (!script || !vm::cachedCallHolds(site, name.text, owner, script)) return -1;
    // The marker the call would find below its name cell: where the caller pushed it, or found
    // as the call finds it.
    if (markerIndex < 0) {
        markerIndex = vm::findMarkerBelow(*this, topIndex + 1);
        if (markerIndex < 0) return -1;
    }
    const TScriptStackCell* marker = cells[static_cast<size_t>(markerIndex)];
    if (frames.size() >= static_cast<size_t>(maxFrames)) return -1;
    // While the profiler would see the call's section, the call command's own way enters it.
    if (!vm::profilerLeavesCallsAlone()) return -1;
    const int32_t returnIndex = callPosition + 1;
    // enterFrame, with the reset of a pooled frame left for the binding below: nothing reads the
    // frame's variables or slots in between.
    TCallStackEntry* frame = vm::takePooledFrame(called);
    const bool reused = frame != nullptr;
    if (!reused) frame = vm::newFrame(called);
    --vm::callsLeft;
    // The caller runs and the called function is the cache's: both live.
    frame->setLiveCaller(function);
    frame->returnIndex = returnIndex;
    frame->machine = this;
    // appendFrame, kept inline; the scope generation moves once below, when the frame is bound
    // (no command runs in between).
    frames.push_back(frame);
    currentFrame = frame;
    returnWork.noFrame = 0;
    // The cached function is one of script's own (the cache's guards hold): a compiled script's,
    // whose loop counters the call resets unless the caller runs the same code.
    if (script != runningCode) {
        instructionIndex = returnIndex;
        frame->savedStackHeight = markerIndex - 1;
        vm::resetLoopCountersKeepingRunning(*this, script);
    }
    script->countersClean = 0;
    function = called;
    // A cached function is one of script's own, whose code holds while the cache does: its entry,
    // when it begins with one, runs at once, the caller's marker being the one just found.
    const int32_t start = called->instruction;
    const int32_t count = site.entryParameters;
    if (count >= 0 && topIndex + 1 + count < cellsMade) {
        const TScriptCom* names = &script->code[static_cast<size_t>(start) + 1];
        if (reused && frame->resetBindingNumbers(names, count, cells.data(), topIndex, markerIndex)) {
            // As bindNames leaves it.
            frame->bindingParameters = 0;
            moveScopeKeepingParameterReads();
            topIndex = markerIndex - 1;
            topCell = marker->down;
            frame->savedStackHeight = topIndex;
        } else {
            // A copy that the binding refuses is reported at the entry's bind, as the entry's own
            // step reports it.
            instructionIndex = start + count + 2;
            frame->savedStackHeight = markerIndex - 1;
            if (reused) frame->resetForEntry(names, count);
            bindNames(frame, names, count, markerIndex);
        }
        instructionIndex = start + count + 3;
        return instructionIndex;
    }
    // The mark and the names of an entry must fit, as they would have to.
    frame->savedStackHeight = markerIndex - 1;
    moveScope();
    if (reused) frame->resetForReuse();
    instructionIndex = start;
    return start;
}

int32_t TScriptMachineImpl::callCachedNative(const TScriptCom& name,
                                             const TCompiledScript::CallSiteCache& site,
                                             int32_t callPosition) {
    // The name's push must fit, a named command's cache must resolve it (as the call command
    // resolves a name cell that knows its command), and the call must not end the run or enter
    // the profiler's section.
    if (!vm::resolutionCachesOnFlag || site.function || !name.nameFlags || topIndex < 0 ||
        topIndex >= cellsMade - 1 || vm::refusedCallsPastLimit() || !vm::profilerLeavesCallsAlone())
        return -1;
    // The call command's own answer for thiso: no script function of that name, while its code
    // joins no class and waits for none (findCalledFunction keeps such a miss).
    TKelnoVar* owner = thiso();
    TCompiledScript* script = owner ? vm::codeOf(owner) : nullptr;
    if (!script || script->pending || (script->joinedClasses && script->joinedClasses->count() > 0) ||
        !vm::cachedCallHolds(site, name.text, owner, script))
        return -1;
    // The marker below the arguments, as the call finds it below its name.
    const int markerIndex = vm::findMarkerBelow(*this, topIndex + 1);
    if (markerIndex < 0) return -1;
    TScriptProperty* entry = nullptr;
    TKelnoVar* entryObject = nullptr;
    vm::resolveCommandNameQuick(this, name, nullptr, false, entry, entryObject);
    // What the call command would run (a method needs its object), with enough arguments and
    // the rights to it; anything else (an error to report, a variable) takes the commands.
    if (!entry || !entry->function ||
        !(entryObject || entry->owner == TScriptUniverseProperties::existing()) ||
        topIndex - markerIndex < vm::requiredArgumentCount(entry->signature) || vm::isProtectedNative(*entry))
        return -1;
    // The index as the call command runs with it: just past it.
    instructionIndex = callPosition + 1;
    return vm::runNativeEntry(*this, *entry, entryObject, markerIndex) == vm::NativeCallOutcome::called ? 0
                                                                                                        : 1;
}

namespace vm {

namespace {

// The frame's variable that the parameter name at position binds: the one recorded there, else
// the frame's variable of that name (made when missing), recorded for the next call. Null for a
// native object, which takes no argument.
TKelnoVar* parameterVariable(TCallStackEntry* frame, int position, const TString& name, bool& plainClass) {
    // A reused frame has the variables of its last call: found by position.
    TKelnoVar* variable = frame->recordedParameter(position, name);
    plainClass = variable && frame->recordedPlain(position);
    if (!variable) {
        variable = frame->findVar(name);
        if (!variable) variable = frame->takeVariable(name);
        if (variable) frame->recordParameter(position, name, variable);
    }
    return variable && variable->objectKind == TKelnoVar::objectNative ? nullptr : variable;
}

// Writes the argument at position argument (none at lower or below: the number 0) into the
// variable, and moves argument down past it.
void bindArgument(TScriptMachineImpl& machine, TKelnoVar* variable, bool plainClass, int& argument, int lower,
                  TScriptStackCell& value) {
    const TScriptStackCell* argumentCell = argument > lower ? machine.cellAt(argument) : nullptr;
    if (argumentCell && argumentCell->kind == TScriptStackCell::kindNumber) {
        // A number argument needs no resolving: written straight into the variable.
        --argument;
        if (!writePlainNumber(variable, argumentCell->number, plainClass))
            variable->writeFloat(argumentCell->number);
        return;
    }
    if (argumentCell) {
        copyCell(&value, argumentCell);
        --argument;
        resolve(&value, &machine);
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

}  // namespace

}  // namespace vm

void TScriptMachineImpl::bindParameters() {
    const int upper = vm::findMarkerBelow(*this, topIndex + 1);
    const int lower = upper > 0 ? vm::findMarkerBelow(*this, upper) : -1;
    if (upper < 0 || lower < 0) {
        vm::cutStackTo(*this, -1);
        return;
    }
    TCallStackEntry* frame = currentFrame;
    if (frame) frame->bindingParameters = 1;
    moveScope();
    int argument = upper - 1;
    int position = 0;
    TScriptStackCell value;
    while (topIndex > upper) {
        TScriptStackCell* nameCell = topCell;
        const bool names = nameCell->kind == TScriptStackCell::kindText ||
                           nameCell->kind == TScriptStackCell::kindNamedMember;
        // After a copy that a budget refused (reported) the run ends: nothing more is bound.
        if (names && frame && !budgetRefused) {
            bool plainClass = false;
            TKelnoVar* variable = vm::parameterVariable(frame, position++, nameCell->text, plainClass);
            if (variable) vm::bindArgument(*this, variable, plainClass, argument, lower, value);
        }
        pop();
    }
    vm::cutStackTo(*this, lower - 1);
    // No command runs while the frame binds, so none found its cache good at the generation
    // moved to above: leaving the binding needs no new one.
    if (frame) frame->bindingParameters = 0;
}

bool TScriptMachineImpl::bindEntry(const TScriptCom* names, int count) {
    TCallStackEntry* frame = currentFrame;
    // The mark and the names must fit, as they would have to.
    if (!frame || topIndex < 0 || topIndex + 1 + count >= cellCount()) return false;
    // The caller's marker: where the call put it, and the nearest one below the arguments.
    const int lower = frame->savedStackHeight + 1;
    if (lower < 0 || lower > topIndex) return false;
    const TScriptStackCell* cell = topCell;
    for (int i = topIndex; i > lower; --i, cell = cell->down) {
        if (cell->kind == TScriptStackCell::kindMarker) return false;
    }
    if (cell->kind != TScriptStackCell::kindMarker) return false;
    bindNames(frame, names, count, lower);
    return true;
}

void TScriptMachineImpl::bindNames(TCallStackEntry* frame, const TScriptCom* names, int count, int lower) {
    frame->bindingParameters = 1;
    moveScope();
    int argument = topIndex;
    // The names go on the stack last first, so the first on top takes position 0. A recorded
    // parameter taking a number is written here; anything else goes the full way.
    int position = 0;
    for (; position < count; ++position) {
        const TString& parameter = names[count - 1 - position].text;
        TKelnoVar* variable = frame->recordedParameter(position, parameter);
        if (!variable || variable->objectKind == TKelnoVar::objectNative || argument <= lower) break;
        const TScriptStackCell* argumentCell = cells[static_cast<size_t>(argument)];
        if (argumentCell->kind != TScriptStackCell::kindNumber) break;
        --argument;
        if (!vm::writePlainNumber(variable, argumentCell->number, frame->recordedPlain(position)))
            variable->writeFloat(argumentCell->number);
    }
    if (position < count) bindNamesFrom(frame, names, count, position, argument, lower);
    topIndex = lower - 1;
    topCell = cellAt(topIndex);
    frame->bindingParameters = 0;
    // base
    frame->savedStackHeight = topIndex;
    frame->noteBindingClean(count);
}

void TScriptMachineImpl::bindNamesFrom(TCallStackEntry* frame, const TScriptCom* names, int count,
                                       int position, int argument, int lower) {
    TScriptStackCell value;
    // After a copy that a budget refused (reported) the run ends: nothing more is bound.
    for (; position < count && !budgetRefused; ++position) {
        bool plainClass = false;
        TKelnoVar* variable =
            vm::parameterVariable(frame, position, names[count - 1 - position].text, plainClass);
        if (variable) vm::bindArgument(*this, variable, plainClass, argument, lower, value);
    }
}

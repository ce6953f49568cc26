/*
 * Keeps the state of one script run: it sets a machine up, empties it, and moves a run out into a
 * record and back. Each run begins from reset, which gives up cells' objects, frames and
 * temporaries before new ones arrive. Values travel through pushCell, and frames, chain and
 * current objects change through small methods that end in moveScope, so name lookups cached
 * elsewhere stop matching. The machines are also linked in one process-wide list, through which a
 * dying object or a profiling switch reaches them all.
 */
#include "vm/TScriptMachineImpl.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "base/Clock.h"
#include "base/TList.h"
#include "script/ScriptSwitches.h"
#include "script/TKelnoVar.h"
#include "script/TKelnoVarLink.h"
#include "script/TScript.h"
#include "script/TScriptFunction.h"
#include "script/TScriptState.h"
#include "script/hooks.h"
#include "vm/TCallStackEntry.h"
#include "vm/TCompiledScript.h"
#include "vm/TSuspendedCall.h"
#include "vm/hooks.h"

namespace {

// True when the handle holds object, or holds an object that has died.
bool holdsForgotten(const TVarHandle& handle, TKelnoVar* object) {
    // A handle that was never set gives false, since get() is null and isSet() is false too. A
    // null get() on a set handle means its object died, so such handles are cleared whichever
    // object is being forgotten.
    if (TKelnoVar* held = handle.get()) return held == object;
    return handle.isSet();
}

}  // namespace

void vm::FrameStack::grow() {
    // The storage is resized, not reserved, because pushes write through data_ by index and the
    // slots must exist. Sizes go 16, 32, 64 and so on.
    storage_.resize(storage_.empty() ? 16 : storage_.size() * 2);
    data_ = storage_.data();
    // Also recomputes room_. With a limit of 10000, growing from 8192 to 16384 slots leaves room_
    // at 10000, so hasRoom still stops at the limit.
    setCapacity(storage_.size());
}

bool TScriptMachineImpl::heldObjectDied(const TVarHandle& handle) {
    return handle.expired();
}

TScriptMachineImpl::TScriptMachineImpl() {
    cells.reserve(cellBlock);
    addCells(cellBlock);
    bottomCell = cells.front();
    params = new TKelnoVar("params");
    // These three steps turn the plain variable into an empty array, so it has an element list
    // before the first run gives it parameters.
    params->valueKind = TKelnoVar::valueObject;
    params->arrayMarker = TKelnoVar::arrayMarkerArray;
    params->ensureElementList();
    nextLive = firstLive;
    if (firstLive) firstLive->previousLive = this;
    firstLive = this;
    // Profiling may already be on when this machine is made, and noteFunctionProfiling reached
    // just the machines that were live at the switch.
    noteReturnWork();
}

void TScriptMachineImpl::noteFunctionProfiling() {
    for (TScriptMachineImpl* machine = firstLive; machine; machine = machine->nextLive)
        machine->noteReturnWork();
}

TScriptMachineImpl::~TScriptMachineImpl() {
    // Must come before the cells are freed, because reset walks them to let their objects go.
    reset();
    thisoHandle.reset();
    thisoReference = &noThisoReference;
    thisHandle.reset();
    for (TScriptStackCell* cell : cells) delete cell;
    cells.clear();
    cellsMade = 0;
    bottomCell = nullptr;
    delete params;
    params = nullptr;
    // The machine leaves the live list last, so forgetObject's walk still covers it while its
    // temporaries and params are being deleted.
    if (previousLive) previousLive->nextLive = nextLive;
    if (nextLive) nextLive->previousLive = previousLive;
    if (firstLive == this) firstLive = nextLive;
}

TScriptMachineImpl* TScriptMachineImpl::from(TScriptMachine* machine) {
    return dynamic_cast<TScriptMachineImpl*>(machine);
}

// --- the dying object ------------------------------------------------------------------------------

void TScriptMachineImpl::forgetObject(TKelnoVar* object) {
    if (holdsForgotten(thisoHandle, object)) thisoHandle.reset();
    if (holdsForgotten(thisHandle, object)) thisHandle.reset();
    moveScope();
    // The clamp keeps the walk inside the cells made; an empty or broken stack gives a negative
    // top and no pass at all.
    const int top = std::min(topIndex, cellCount() - 1);
    for (int i = 0; i <= top; ++i) {
        TScriptStackCell* cell = cells[i];
        // Relies on the order of the kind values: those from kindObject to kindResolvedMember
        // stand for an object. Other cells may still carry a handle from an earlier use, because a
        // push does not clear it, and their value must stay as it is.
        if (cell->kind < TScriptStackCell::kindObject || cell->kind > TScriptStackCell::kindResolvedMember)
            continue;
        if (!holdsForgotten(cell->objectHandle, object)) continue;
        cell->kind = TScriptStackCell::kindNumber;
        cell->number = 0;
        cell->objectHandle.reset();
    }
    for (TVarHandle& entry : objectChain) {
        // The entry is cleared but not erased, because removeNewestFromChain takes off one entry
        // per call; with one missing, a later removal would take an entry that belongs to an outer
        // scope.
        if (holdsForgotten(entry, object)) entry.reset();
    }
    // currentObject is the object model's plain pointer; no machine may keep a dead one, the
    // outer machines of nested runs included.
    for (TScriptMachineImpl* machine = firstLive; machine; machine = machine->nextLive) {
        if (machine->currentObject == object) machine->currentObject = nullptr;
        // The outer machines of nested runs too: their quick hits read thiso's reference through
        // thisoReference while their scope generation stands.
        if (object && machine->thisoReference == &object->reference) {
            // The pointer leads into the dying object itself, so it has to move before that memory
            // goes. This covers the running machine as well, since resetting thisoHandle above
            // leaves thisoReference alone.
            machine->thisoReference = &noThisoReference;
            machine->moveScope();
        }
    }
}

// --- value stack -----------------------------------------------------------------------------------

void TScriptMachineImpl::addCells(int count) {
    // Starting from the last existing cell links the new block to the old one. Each cell is its
    // own allocation, so growing the list never moves a cell, and topCell and the up and down
    // links stay valid.
    TScriptStackCell* below = cells.empty() ? nullptr : cells.back();
    for (int i = 0; i < count; ++i) {
        auto* cell = new TScriptStackCell;
        cell->down = below;
        if (below) below->up = cell;
        cells.push_back(cell);
        below = cell;
    }
    cellsMade = static_cast<int32_t>(cells.size());
}

bool TScriptMachineImpl::reserve(int n) {
    // A broken stack is refused without setting stackFull, which stands for the size limit alone.
    if (topIndex < -1) return false;
    // The highest stack position the n cells need.
    const int64_t needed = static_cast<int64_t>(topIndex) + n;
    // Positions count from 0: with 100 cells and the top at 98, one more needs position 99 and
    // fits, while from 99 it needs position 100 and a new block.
    if (needed < cellCount()) return true;
    // Position 9999 is the last one allowed, so a push with the top at 9999 needs 10000 and is
    // refused. The sum is 64 bits wide so that a large n cannot overflow it.
    if (needed >= maxCells) {
        stackFull = true;
        return false;
    }
    // Blocks are added until the n cells fit, so a request for more than one block at once
    // succeeds whenever the limit allows it.
    while (needed >= cellCount()) addCells(cellBlock);
    return true;
}

// Reached from pushCell when the made cells are used up or the top index is below -1. It must
// leave the cell in the same state as the fast path does, number 0 and text empty, or results
// would depend on which path ran.
TScriptStackCell* TScriptMachineImpl::pushCellSlow() {
    if (!reserve(1)) return nullptr;
    topCell = cells[++topIndex];
    topCell->number = 0;
    if (!topCell->text.isEmpty()) topCell->text.clear();
    // The high-water mark tells reset how far up cells may hold objects; a position left out would
    // keep its object referenced while the machine is idle.
    usedCells = std::max(usedCells, topIndex + 1);
    return topCell;
}

void TScriptMachineImpl::pushMarker() {
    if (TScriptStackCell* cell = pushCell()) {
        cell->kind = TScriptStackCell::kindMarker;
        // Keeps the remembered marker search true: if it had seen no marker between 10 and 200 and
        // one is pushed at 50, the claim shrinks to the cells between 10 and 50.
        noteMarkerAt(topIndex);
    }
}

void TScriptMachineImpl::pushNumber(double value) {
    if (TScriptStackCell* cell = pushCell()) {
        cell->kind = TScriptStackCell::kindNumber;
        cell->number = value;
    }
}

void TScriptMachineImpl::pushText(const TString& value) {
    if (TScriptStackCell* cell = pushCell()) {
        cell->kind = TScriptStackCell::kindText;
        cell->text = value;
    }
}

void TScriptMachineImpl::pushObject(TKelnoVar* object) {
    if (TScriptStackCell* cell = pushCell()) {
        cell->kind = TScriptStackCell::kindObject;
        cell->setObject(object);
    }
}

void TScriptMachineImpl::pushArrayElements(TKelnoVar* array) {
    if (!array) return;
    // Walking backwards puts the first element on top: the array 1, 2, 3 is pushed as 3, 2, 1.
    // When the stack fills up midway, the elements already pushed stay, and these are the array's
    // last ones.
    for (int i = array->getArraySize() - 1; i >= 0; --i) {
        TKelnoVar* element = array->getArrayCellObject(i);
        TScriptStackCell* cell = pushCell();
        if (!cell) return;
        // A slot without an element still takes a cell, so the number of cells matches the array
        // size.
        if (!element) {
            cell->kind = TScriptStackCell::kindNumber;
            cell->number = 0;
            continue;
        }
        switch (element->valueKind) {
            case TKelnoVar::valueNumber:
                cell->kind = TScriptStackCell::kindNumber;
                cell->number = element->readFloat();
                break;
            case TKelnoVar::valueText:
                cell->kind = TScriptStackCell::kindText;
                cell->text = element->readString();
                break;
            case TKelnoVar::valueNone:
                cell->kind = TScriptStackCell::kindNumber;
                cell->number = 0;
                break;
            default:
                cell->kind = TScriptStackCell::kindObject;
                cell->setObject(element->readObject());
                break;
        }
    }
}

// --- runs ------------------------------------------------------------------------------------------

bool TScriptMachineImpl::findEventNameAbsent() {
    TCompiledScript* code = function ? vm::asCompiledScript(function->script) : nullptr;
    // Without compiled code the answer is false, the cautious one, and nothing is remembered, so
    // the next call asks again.
    if (!code) return false;
    eventNameAbsent = code->lacksCommandText(eventName);
    eventNameCheckedIn = code;
    // The load stamp is kept beside the pointer because code can be reloaded in place: the pointer
    // would still match while the answer was found for the old commands.
    eventNameCheckedLoad = code->loadStamp;
    return eventNameAbsent;
}

void TScriptMachineImpl::forgetParameterReadsOfEveryMachine() {
    for (TScriptMachineImpl* machine = firstLive; machine; machine = machine->nextLive)
        machine->parameterReadsHold = false;
}

void TScriptMachineImpl::setCurrentObjects(TKelnoVar* object, const TString& runEventName,
                                           TScriptMachine* caller) {
    setThiso(object);
    setThis(object);
    eventName = runEventName;
    // The kept answer was found for the previous event name and would be wrong for the new one.
    eventNameCheckedIn = nullptr;
    callingMachine = caller;
    // setThiso and setThis moved the scope before the event name changed; this last move covers
    // the name too.
    moveScope();
}

void TScriptMachineImpl::startFunction(TScriptFunction* startedFunction) {
    // Comes before the function is stored, since reset clears it. With a null function the machine
    // therefore just stays idle.
    reset();
    function = startedFunction;
    if (!startedFunction) return;
    instructionIndex = startedFunction->instruction;
    if (TCompiledScript* script = vm::asCompiledScript(startedFunction->script)) {
        script->resetLoopCounters();
        script->countersClean = 0;
    }
    if (startedFunction->isMain) return;
    // The marker lies below whatever the function pushes and is there before its frame is entered.
    // The return index -1 marks this frame as the outermost, with no command to go back to.
    pushMarker();
    TCallStackEntry* frame = vm::acquireFrame(startedFunction);
    frame->returnIndex = -1;
    pushFrame(frame);
}

void TScriptMachineImpl::reset() {
    // Popped cells keep their contents, but their objects would stay counted as referenced
    // (the collector keeps such objects) while the machine waits in its pool: let them go.
    const int used = std::min(std::max(usedCells, topIndex + 1), cellCount());
    // Just the object handles are let go; numbers and texts stay, and pushCell clears them when
    // the cell is used again.
    for (int i = 0; i < used; ++i) cells[i]->objectHandle.reset();
    usedCells = 0;
    topIndex = -1;
    topCell = nullptr;
    // The remembered search described the old stack contents, so nothing is known from here on.
    markerSearchFrom = -1;
    releaseFrames();
    objectChain.clear();
    // A temporary's destructor may make or release others; walk by index.
    for (size_t i = 0; i < temporaries.size(); ++i) delete std::exchange(temporaries[i], nullptr);
    temporaries.clear();
    function = nullptr;
    instructionIndex = 0;
    // Counters saved for frames that are gone would be put back, into scripts that may be gone,
    // by the next run's returns.
    dropSavedLoopCounters();
    // Nothing counts until the next run starts: a text split or a copy made while a pooled
    // machine is being set up (its parameters given) must not meet what its last run left. A
    // nested run being set up already spends what its nest has left.
    if (!enclosing) {
        elementsLeft = INT64_MAX;
        textLeft = INT64_MAX;
    }
    moveScope();
}

void TScriptMachineImpl::shareBudgetsOfNest(TScriptMachineImpl* outer) {
    enclosing = outer;
    if (!outer) return;
    // Both values start equal, so the difference between handed over and left is what this run has
    // spent.
    elementsLeft = elementsHandedOver = outer->elementsLeft;
    textLeft = textHandedOver = outer->textLeft;
}

void TScriptMachineImpl::narrowBudgets(int64_t elementBudget, int64_t textBudget) {
    if (elementBudget < elementsLeft) {
        // The handed-over amount shrinks by the same cut, so the cut does not count as spending.
        // With 1000 handed over and an own budget of 300, both become 300; after 50 are spent, 250
        // are left and returnSpending charges the outer run 50.
        elementsHandedOver -= elementsLeft - elementBudget;
        elementsLeft = elementBudget;
    }
    if (textBudget < textLeft) {
        textHandedOver -= textLeft - textBudget;
        textLeft = textBudget;
    }
}

void TScriptMachineImpl::returnSpending() {
    if (!enclosing) return;
    // The clamp means a nested run can neither raise the enclosing budget nor take more than it
    // has left.
    enclosing->elementsLeft -=
        std::clamp<int64_t>(elementsHandedOver - elementsLeft, 0, enclosing->elementsLeft);
    enclosing->textLeft -= std::clamp<int64_t>(textHandedOver - textLeft, 0, enclosing->textLeft);
    // Ends the link, so a second call charges nothing and the next reset lifts the limits again.
    enclosing = nullptr;
}

void TScriptMachineImpl::releaseFrames() {
    for (TCallStackEntry* frame : frames) {
        // The frame's function is asked for first because its pool is where the frame belongs;
        // when it reads null there is no pool left to take it.
        if (TScriptFunction* owner = frame->function()) {
            vm::releaseFrame(owner, frame);
        } else {
            delete frame;
        }
    }
    frames.clear();
    currentFrame = nullptr;
    returnWork.noFrame = 1;
    moveScope();
}

void TScriptMachineImpl::pushFrame(TCallStackEntry* frame) {
    if (!frame) return;
    frame->machine = this;
    appendFrame(frame);
}

// --- object chain ----------------------------------------------------------------------------------

void TScriptMachineImpl::appendToChain(TKelnoVar* object) {
    // A null object gets an entry as well, so appends and removals stay paired.
    objectChain.emplace_back(object);
    moveScope();
}

void TScriptMachineImpl::removeNewestFromChain() {
    if (!objectChain.empty()) objectChain.pop_back();
    moveScope();
}

// --- temporaries -----------------------------------------------------------------------------------

void TScriptMachineImpl::addTemporary(TKelnoVar* object) {
    // Give an object just once: duplicates are not looked for, and reset deletes every entry.
    if (object) temporaries.push_back(object);
}

// --- current objects -------------------------------------------------------------------------------

void TScriptMachineImpl::setThiso(TKelnoVar* object) {
    thisoHandle.set(object);
    currentObject = object;
    // Holds the address of the object's reference field, not its value, so a link stored there
    // later is seen through it.
    thisoReference = object ? &object->reference : &noThisoReference;
    moveScope();
}

TKelnoVar* TScriptMachineImpl::findCurrentPlayer() {
    currentPlayer = basePlayer;
    // Goes from newest to oldest, so the innermost matching object wins; entries whose object died
    // read null and are passed over.
    for (auto entry = objectChain.rbegin(); entry != objectChain.rend(); ++entry) {
        TKelnoVar* object = entry->get();
        if (object && scriptActors().isServerPlayer(object)) {
            currentPlayer = object;
            break;
        }
    }
    return currentPlayer;
}

TKelnoVar* TScriptMachineImpl::findCurrentNPC() {
    currentNPC = baseNPC;
    for (auto entry = objectChain.rbegin(); entry != objectChain.rend(); ++entry) {
        TKelnoVar* object = entry->get();
        if (object && scriptActors().isServerNPC(object)) {
            currentNPC = object;
            break;
        }
    }
    return currentNPC;
}

void TScriptMachineImpl::findThis() {
    // Sets the fallback first. With a chain of an NPC and then a player, the player is skipped and
    // this becomes the NPC; with players alone it stays thiso.
    setThis(thiso());
    for (auto entry = objectChain.rbegin(); entry != objectChain.rend(); ++entry) {
        TKelnoVar* object = entry->get();
        if (object && !scriptActors().isServerPlayer(object)) {
            setThis(object);
            break;
        }
    }
}

// --- messages and profiling ------------------------------------------------------------------------

TString TScriptMachineImpl::getPositionText() {
    TString text;
    if (!function) return text;
    TScript* script = function->script;
    TKelnoVar* running = thiso();
    // The class of thiso is the one a reader assumes, so the message names a class just when the
    // running code comes from a different, named script.
    TScript* runningScript = running && running->scriptState ? running->scriptState->compiledScript : nullptr;
    const bool otherClass = script && script != runningScript && !script->name.isEmpty();
    TCompiledScript* compiled = vm::asCompiledScript(script);
    // instructionIndex already points at the next command, so the running one is one less. Before
    // the first command this is -1, and the text falls back to the function name.
    const int lineIndex = instructionIndex - 1;
    if (compiled && compiled->lineNumbers && lineIndex >= 0 && lineIndex < compiled->lineNumbers->count()) {
        // The line table keeps each command's source line as an integer item.
        text += " at line ";
        text += static_cast<int>(reinterpret_cast<intptr_t>(compiled->lineNumbers->get(lineIndex)));
        if (otherClass) {
            text += " of ";
            text += script->name;
        }
        return text;
    }
    if (function->name.isEmpty()) return text;
    text += " in function ";
    text += function->name;
    if (otherClass) {
        text += " of ";
        text += script->name;
    }
    return text;
}

void TScriptMachineImpl::pauseFrameTimers() {
    if (!functionProfilingEnabled) return;
    const double now = getAbsoluteTime();
    const int timed = std::min(frameCount(), timedFrames);
    // The start time is not moved here, so the timers must be restarted before time is added
    // again, or the same span would count twice; resume does so.
    for (int i = 0; i < timed; ++i) frames[i]->accumulatedTime += now - frames[i]->startTime;
}

void TScriptMachineImpl::restartFrameTimers() {
    const double now = getAbsoluteTime();
    const int timed = std::min(frameCount(), timedFrames);
    for (int i = 0; i < timed; ++i) frames[i]->startTime = now;
}

void TScriptMachineImpl::profileCall(TScript* target) {
    // Beyond timedFrames frames the current one is not among those timed, so it has no usable
    // start time.
    if (!functionProfilingEnabled || !target || !currentFrame || frameCount() > timedFrames) return;
    TCompiledScript* profiled = vm::asCompiledScript(target);
    if (!profiled) return;
    currentFrame->accumulatedTime += getAbsoluteTime() - currentFrame->startTime;
    TString path;
    // Frames named A and B, oldest first, give the path "A=>B", so the same function reached by
    // different callers is recorded apart.
    for (size_t i = 0; i < frames.size(); ++i) {
        if (i > 0) path += "=>";
        path += frames[i]->name;
    }
    profiled->recordProfileSample(path, currentFrame->accumulatedTime, currentFrame->startTime);
}

// --- suspending and resuming -----------------------------------------------------------------------

TSuspendedCall* TScriptMachineImpl::suspend() {
    pauseFrameTimers();
    // Has to run while the stack and chain are still in place, because they decide which
    // temporaries are in use.
    freeUnusedTemporaries();
    auto* record = new TSuspendedCall;
    record->setFunction(function);
    record->instructionIndex = instructionIndex;
    function = nullptr;
    instructionIndex = 0;
    // The copies keep their objects through weak handles, natives included: whatever dies
    // meanwhile reads as null on resumption.
    const int top = std::min(topIndex, cellCount() - 1);
    // An empty stack has top -1 and saves no cells; the lower bound of 0 covers a broken stack,
    // whose top is below that.
    record->savedCells.resize(static_cast<size_t>(std::max(top + 1, 0)));
    for (int i = 0; i <= top; ++i) vm::copyCell(&record->savedCells[static_cast<size_t>(i)], cells[i]);
    // usedCells is left as it was, so the next reset still releases the objects in the cells that
    // were just copied.
    topIndex = -1;
    topCell = nullptr;
    // The frames belong to no machine while they wait; resume gives them the machine that takes up
    // the run, which may be a different one.
    for (TCallStackEntry* frame : frames) frame->machine = nullptr;
    record->savedFrames = frames.release();
    currentFrame = nullptr;
    returnWork.noFrame = 1;
    record->savedTemporaries = std::move(temporaries);
    temporaries.clear();
    record->savedChain = std::move(objectChain);
    objectChain.clear();
    moveScope();
    // Counter values kept for enclosing frames name scripts that may be gone when the run
    // continues; the run continues with the counters as they are then.
    dropSavedLoopCounters();
    return record;
}

void TScriptMachineImpl::resume(TSuspendedCall* record) {
    if (!record) return;
    // Must come first: it clears the function and instruction index, and deletes the temporaries
    // this machine owned before the record's own take their place.
    reset();
    function = record->function();
    instructionIndex = record->instructionIndex;
    for (const TScriptStackCell& saved : record->savedCells) {
        TScriptStackCell* cell = pushCell();
        // A stack that cannot take every cell keeps those that fit.
        if (!cell) break;
        vm::copyCell(cell, &saved);
        noteIfMarker(cell, topIndex);
    }
    // The adopted list has no spare slots, so hasRoom is false until an ordinary push grows the
    // storage.
    frames.adopt(record->savedFrames);
    for (TCallStackEntry* frame : frames) frame->machine = this;
    currentFrame = frames.empty() ? nullptr : frames.back();
    returnWork.noFrame = currentFrame == nullptr;
    objectChain = std::move(record->savedChain);
    record->savedChain.clear();
    // These three read the object chain, so it has to be back first. thiso is not restored from
    // the record: findThis falls back to the one the machine has now, which reset leaves alone.
    findCurrentPlayer();
    findCurrentNPC();
    findThis();
    temporaries = std::move(record->savedTemporaries);
    record->savedTemporaries.clear();
    moveScope();
    if (functionProfilingEnabled) restartFrameTimers();
    // Pushed last so that it lies on top, where the continued code finds the result. A ready value
    // without a cell counts as the number 0.
    if (record->resumeValueReady) {
        if (TScriptStackCell* cell = pushCell()) {
            if (record->resumeValue) {
                vm::copyCell(cell, record->resumeValue);
                noteIfMarker(cell, topIndex);
            } else {
                cell->kind = TScriptStackCell::kindNumber;
                cell->number = 0;
            }
        }
    }
    // Deleted only now, since its resume value is read just above.
    delete record;
}

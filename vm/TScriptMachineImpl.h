// TScriptMachineImpl: the script machine that runs compiled code, the working form of the object
// model's TScriptMachine. The universe makes it through the newScriptMachine hook that
// installVm() sets (vm/Install.h) and keeps it in its pool.
//
// A machine holds the running function and its instruction index, a value stack of typed cells,
// the call frames, the chain of objects that scope blocks entered, the temporaries made during a
// run, the "this" and "thiso" objects and the "params" array.
//
// Value stack: a chain of cells linked by up/down, also listed in stack order (cell i is stack
// position i). Cells are made in blocks of 100 and never freed while the machine lives; a popped
// cell keeps its contents and a push reuses it. The stack never holds more than 10000 cells.
//
// Objects are held weakly: cells, chain entries, this and thiso hold their objects through
// counted link records, so an object that dies while this machine is not the running one (in a
// nested run) reads as null here, never as freed memory. forgetObject, which the dying object
// calls on the running machine, also turns its cells into the number 0.
//
// Game thread only.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "base/TString.h"
#include "script/ScriptNative.h"
#include "script/ScriptSwitches.h"
#include "script/TKelnoVar.h"
#include "script/TScriptFunction.h"
#include "script/TScriptMachine.h"
#include "script/TScriptState.h"
#include "vm/TCompiledScript.h"
#include "vm/TScriptStackCell.h"
#include "vm/TVarHandle.h"

class TCallStackEntry;
class TScript;
class TScriptFunction;
class TScriptProperty;
class TSuspendedCall;
struct TScriptCom;

namespace vm {

// The machine's call frames, oldest first: a stack whose push and pop, done once per call and
// return, are a few instructions. Its storage only grows (doubling), and can be handed to a
// suspended run and taken back without copying.
class FrameStack {
public:
    // limit: the most frames a push that asks hasRoom takes the stack to.
    explicit FrameStack(size_t limit) : limit_(limit) {}
    size_t size() const { return size_; }
    // True when one more frame stays within the limit and fits the storage as it is: one test
    // for the cached call, which pushes with pushInRoom then (any other push grows the storage).
    bool hasRoom() const { return size_ < room_; }
    void pushInRoom(TCallStackEntry* frame) { data_[size_++] = frame; }
    bool empty() const { return size_ == 0; }
    TCallStackEntry* back() const { return data_[size_ - 1]; }
    TCallStackEntry* operator[](size_t index) const { return data_[index]; }
    TCallStackEntry* const* begin() const { return data_; }
    TCallStackEntry* const* end() const { return data_ + size_; }
#if defined(__GNUC__) || defined(__clang__)
    [[gnu::always_inline]]
#endif
    void
    push_back(TCallStackEntry* frame) {
        if (size_ == capacity_) grow();
        data_[size_++] = frame;
    }
    void pop_back() {
        --size_;
    }
    void clear() {
        size_ = 0;
    }
    // The frames handed over as a list; the stack is left empty.
    std::vector<TCallStackEntry*> release() {
        storage_.resize(size_);
        std::vector<TCallStackEntry*> frames = std::move(storage_);
        storage_.clear();
        data_ = storage_.data();
        size_ = 0;
        setCapacity(storage_.size());
        return frames;
    }
    // The frames of the list (emptied) become the stack.
    void adopt(std::vector<TCallStackEntry*>& frames) {
        storage_ = std::move(frames);
        frames.clear();
        data_ = storage_.data();
        size_ = storage_.size();
        setCapacity(size_);
    }

private:
    void grow();
    void setCapacity(size_t capacity) {
        capacity_ = capacity;
        room_ = capacity < limit_ ? capacity : limit_;
    }

    std::vector<TCallStackEntry*> storage_;
    TCallStackEntry** data_ = nullptr;
    size_t size_ = 0;
    // storage_.size(), kept beside it for the pushes.
    size_t capacity_ = 0;
    size_t limit_;
    // The smaller of capacity_ and limit_ (hasRoom).
    size_t room_ = 0;
};

}  // namespace vm

class TScriptMachineImpl : public TScriptMachine {
public:
    // Cells are added in blocks of this many.
    static constexpr int cellBlock = 100;
    // The stack never holds more cells than this.
    static constexpr int maxCells = 10000;
    // Calls nest at most this deep (checked by the call operations).
    static constexpr int maxFrames = 10000;
    // Only the oldest frames up to this count are timed for the profiler.
    static constexpr int timedFrames = 10;

    // 100 cells, an empty stack, no frames, an empty chain, no temporaries, a fresh "params".
    TScriptMachineImpl();
    // Resets (frames back to their pools, temporaries deleted) and frees cells and params.
    ~TScriptMachineImpl() override;

    // The machine as a TScriptMachineImpl; null for null or for another kind of machine.
    static TScriptMachineImpl* from(TScriptMachine* machine);
    // True when the handle was given an object that has died since (it reads null, like a
    // handle that never held one, but a named member with a dead scope object stands for
    // nothing rather than for a name of the running scopes).
    static bool heldObjectDied(const TVarHandle& handle);

    // --- the dying object -----------------------------------------------------------------------
    // Called by a dying object on the running machine: thiso and this let it go, every stack cell
    // (positions 0 to the top) that stands for an object that died becomes the number 0, and
    // chain entries of dead objects become null but stay in the chain. Every machine also stops
    // naming the object as its currentObject, and one whose thiso it was moves its scope
    // generation (see thisoReference).
    void forgetObject(TKelnoVar* object) override;

    // --- value stack ----------------------------------------------------------------------------
    // Makes room for n more cells above the top: false when the stack is broken (top index below
    // -1) or more than maxCells cells would be needed.
    bool reserve(int n);
    // Moves the top one cell up and gives that cell for the caller to fill; null (nothing
    // pushed) when reserve(1) fails. The cell keeps what an earlier use left in it, but for its
    // number and text, which read 0 and empty until the caller sets them: an operation that reads
    // the number or the text of a cell of another kind (an index given as a name, a marker) then
    // reads the same whatever the cell held before, and so the same whether the steps that skip
    // pushes ran or not.
    TScriptStackCell* pushCell() {
        // One compare for both ends: the top index from -1 up to the cells made less one.
        if (static_cast<uint32_t>(topIndex + 1) < static_cast<uint32_t>(cellsMade)) {
            topCell = cells[++topIndex];
            topCell->number = 0;
            if (!topCell->text.isEmpty()) topCell->text.clear();
            if (topIndex >= usedCells) usedCells = topIndex + 1;
            return topCell;
        }
        return pushCellSlow();
    }
    // Whether n pushes would succeed now, as reserve(n) decides (the cells may still have to be
    // made): for the interpreter's steps that do the work of pushing commands without the pushes.
    bool pushesFit(int n) const {
        return static_cast<uint32_t>(topIndex + 1) < static_cast<uint32_t>(maxCells - n + 1);
    }
    // Pushes a marker (only the kind is set).
    void pushMarker();
    void pushNumber(double value);
    void pushText(const TString& value);
    void pushObject(TKelnoVar* object);
    // The top cell becomes its down neighbour (null below the bottom) and the top index shrinks
    // by one; the popped cell is not cleared.
    void pop() {
        topCell = topCell ? topCell->down : nullptr;
        --topIndex;
    }
    // Pushes the array's elements, last element first, so the first element ends on top: a
    // number element as a number, a text as a text, an element without value as the number 0,
    // any other as the object it stands for. Stops at the first push that is refused; nothing
    // for null.
    void pushArrayElements(TKelnoVar* array);
    // The number of cells made so far (100, 200, ... up to maxCells).
    int cellCount() const { return cellsMade; }
    // The cell at stack position index; null outside the cells made.
    TScriptStackCell* cellAt(int index) const {
        return static_cast<uint32_t>(index) < static_cast<uint32_t>(cellsMade) ? cells[index] : nullptr;
    }

    // --- runs -----------------------------------------------------------------------------------
    // thiso and this become the object (and currentObject with them); the event name and the
    // calling machine are stored.
    void setCurrentObjects(TKelnoVar* object, const TString& runEventName, TScriptMachine* caller);
    // Resets, then runs from the function's first command. Its script's loop counters are reset.
    // A main body runs without marker and frame; any other function gets a marker and a frame
    // from its pool with return index -1.
    void startFunction(TScriptFunction* startedFunction);
    // Empties the stack, gives the frames back, clears the object chain, deletes the
    // temporaries; no function, instruction index 0.
    void reset();
    // Every frame goes back to its function's pool, or is deleted when its function is gone; no
    // frames and no current frame afterwards.
    void releaseFrames();
    // Appends a frame and makes it the current frame (the call operations use it).
    void pushFrame(TCallStackEntry* frame);
    // The list part of pushFrame, inline for the calls: the caller has set the frame's machine.
    void appendFrame(TCallStackEntry* frame) {
        frames.push_back(frame);
        currentFrame = frame;
        returnWork.noFrame = frame == nullptr;
        moveScope();
    }
    int frameCount() const { return static_cast<int>(frames.size()); }
    TCallStackEntry* frameAt(int index) const {
        return index >= 0 && index < static_cast<int>(frames.size()) ? frames[index] : nullptr;
    }

    // --- object chain ---------------------------------------------------------------------------
    // Oldest first; an entry whose object died reads as null and stays in the chain.
    int chainCount() const { return static_cast<int>(objectChain.size()); }
    TKelnoVar* chainAt(int index) const {
        return index >= 0 && index < static_cast<int>(objectChain.size()) ? objectChain[index].get()
                                                                          : nullptr;
    }
    void appendToChain(TKelnoVar* object);
    // Removes the newest entry; nothing when the chain is empty.
    void removeNewestFromChain();

    // --- temporaries ----------------------------------------------------------------------------
    // The machine owns the object from now on and deletes it when it is reset; nothing for null.
    void addTemporary(TKelnoVar* object);
    int temporaryCount() const { return static_cast<int>(temporaries.size()); }
    TKelnoVar* temporaryAt(int index) const {
        return index >= 0 && index < static_cast<int>(temporaries.size()) ? temporaries[index] : nullptr;
    }

    // --- current objects ------------------------------------------------------------------------
    // The object whose script runs (script name "thiso") and the current object ("this"); null
    // when not set or dead.
    TKelnoVar* thiso() const { return thisoHandle.get(); }
    TKelnoVar* thisObject() const { return thisHandle.get(); }
    // thiso also becomes currentObject.
    void setThiso(TKelnoVar* object);
    void setThis(TKelnoVar* object) {
        thisHandle.set(object);
        moveScope();
    }
    // currentPlayer becomes basePlayer, then the newest player in the chain; returns it.
    TKelnoVar* findCurrentPlayer();
    // currentNPC becomes baseNPC, then the newest NPC in the chain; returns it.
    TKelnoVar* findCurrentNPC();
    // this becomes thiso, then the newest live chain entry that is not a player.
    void findThis();

    // --- messages and profiling -----------------------------------------------------------------
    // " at line N" (with " of Class" when the running object is of another class) for a script
    // with line numbers, else " in function F" (with " of Class" likewise); empty when idle.
    TString getPositionText();
    // While function profiling is on, adds the time since each timed frame's start to its
    // accumulated time (a run is suspended).
    void pauseFrameTimers();
    // Restarts the timer of each timed frame (a run is resumed).
    void restartFrameTimers();
    // While function profiling is on, with a target, a current frame and at most timedFrames
    // frames: adds the current frame's time and records it under the call path (the frames'
    // names joined by "=>", oldest first) in the target's profile.
    void profileCall(TScript* target);

    // --- values (vm/ScriptValues.cpp) -----------------------------------------------------------
    // Compares the two top values (left below, right on top) after popping the right one:
    // texts ignoring case (the raw comparison result), objects by identity, numbers within
    // 0.0001, mixed pairs as numbers. 0 with fewer than two values.
    int compareTop();
    // Compares the top value (not popped) with a number: -1, 0 or 1; 0 with an empty stack.
    int compareTopWithNumber(double value);
    // Assigns the top value to the variable the cell below stands for and pops both. A plain
    // array copied into a variable takes its elements from the run's element budget; false when
    // the budget refused them (reported for the command, "assign" without one): nothing was
    // assigned and the run must end.
    bool assignTop(const TScriptCom* command = nullptr);
    // Writes a number into the variable the top cell stands for and pops it.
    void assignNumberToTop(double value);
    // Converts the native-call arguments above baseIndex (the first on top) by the signature's
    // letters, moving the top index down over each; the cells stay in place.
    void prepareArguments(const TString& signature, int baseIndex);

    // --- name resolution (defined with the name resolution, not here) ---------------------------
    // The property and the object that name stands for, in scope or in the machine's scopes;
    // created when missing and create is set. Both null when nothing is found.
    void resolveName(TKelnoVar* scope, const TString& name, bool create, TScriptProperty*& property,
                     TKelnoVar*& object);
    // Turns a text, named-member or object cell into a resolved member (kind 5); markers and
    // numbers become a resolved member of nothing.
    void resolveCell(TScriptStackCell* cell, bool create);

    // --- the interpreter (vm/Interpreter.cpp) ---------------------------------------------------
    // Runs from the current function and instruction index: 0 the code ended, 1 an error stopped
    // the run, 2 suspended, 3 the outermost function returned (its value is on top).
    int run();
    // Frames released, the object chain emptied, unused temporaries deleted; the stack stays.
    void finishRun();
    // Status 1 with an "Out of memory" message, for a run whose allocation failed.
    int stopAfterAllocationFailure();
    // Deletes the temporaries that no stack cell up to the top and no chain entry holds.
    void freeUnusedTemporaries();
    // The popped cell's object, when it is a temporary array that nothing refers to any more
    // (no cell, chain entry, variable or handle holds it or any element below it), is deleted
    // now rather than at the end of the run; anything else waits for the end of the run.
    void releasePopped(TScriptStackCell* popped);
    // At the end of the current code: the main code of the next joined class of thiso's class
    // script becomes current; false when there is none.
    bool continueWithJoinedCode();
    // Takes the newest frame off the frame list (the previous one becomes current); null when
    // there is none. The caller gives it back to its function.
    TCallStackEntry* popFrame();
    // Puts back the loop counters saved when the frame at that depth was entered.
    void restoreLoopCounters(int frameDepth);

    // --- calls inside the machine (vm/FunctionCalls.cpp) -----------------------------------------
    // The call whose group is on the stack; true when the machine was suspended, or when a native
    // it called passed a budget of the run (nativeOverBudget is then set and the run ends). errorText is
    // set when a message is due. site is the call command of the running code (null: none),
    // which remembers the function it called. cacheTried: the name before the call is paired
    // with it (vm::markPairs), whose step tries the remembered function first
    // (enterCachedCall); the call then takes the full way at once, which finds the same.
    bool callFunction(TString& errorText, const TScriptCom* site = nullptr, bool cacheTried = false);
    // A new frame for a script function of this machine's object; the marker and the arguments
    // stay for bindParameters.
    void enterFunction(TScriptFunction* called, int markerIndex);
    // The frame part of enterFunction: a frame from the function's pool entered, its return
    // index the instruction index, its base below the marker; the stack is left as it is. False
    // when no frame could be had.
    bool enterFrame(TScriptFunction* called, int markerIndex);
    // "name X; call" as one step (vm::markPairs), for the name command before the call command
    // at code position callPosition of the running code (runningCode), whose cache is site: when
    // the cache holds a script function of thiso for X and the call would enter it, it is entered
    // as the two commands would enter it (no name cell is pushed), its entry bound at once when
    // it starts with one (see bindEntry), and the instruction index to go on at is returned; -1
    // with nothing done for every other case, which runs the two commands. markerIndex: the
    // position of the call's marker when the caller knows it (the call-with-argument mark pushed
    // it), else -1 and the call finds it below the top as the call command would.
    int32_t enterCachedCall(const TScriptCom& name, const TCompiledScript::CallSiteCache& site,
                            int32_t callPosition, const TCompiledScript* runningCode, int markerIndex = -1);
    // enterCachedCall for the call-with-argument mark (vm::markPairs), its marker on top and its
    // one number argument not pushed yet, when the called function is one of the running code's
    // own whose entry names one parameter and whose newest pooled frame takes the number as
    // resetBindingNumbers would: the argument's cell written as its push would leave it, the
    // frame entered and bound in one pass. -1 with nothing done otherwise; the caller then pushes
    // the argument and asks enterCachedCall. owner: thiso() as the caller just read it.
    int32_t enterMarkedCall(const TScriptCom& name, TCompiledScript::CallSiteCache& site,
                            int32_t callPosition, TCompiledScript* runningCode, double argument,
                            TKelnoVar* owner);
    // "name X; call" as one step (vm::markPairs) when X names no script function of thiso (the
    // call command's cache found none, as a rule for a native's name) and the name command's cache
    // gives a global function or method that the call would run: the native is called as the two
    // commands would call it (no name cell is pushed), its result left in the call's marker. 0
    // when called, 1 when what the native made passed a budget (reported; the run ends), -1 with
    // nothing done for every other case, which runs the two commands.
    int32_t callCachedNative(const TScriptCom& name, const TCompiledScript::CallSiteCache& site,
                             int32_t callPosition);
    // The arguments become variables of the current frame named by the parameter names.
    void bindParameters();
    // "mark; name p1 ... name pn; bind; base" as one step (vm::markPairs): names are the count
    // name commands, the last one's name binding first as it would lie on top. When the current
    // frame's base still shows the caller's marker as the nearest one below the arguments, the
    // arguments are bound straight from the commands' texts and the frame's base set, as the
    // commands would do; false with nothing done otherwise.
    bool bindEntry(const TScriptCom* names, int count);
    // The binding of bindEntry and its base, the caller's marker at position lower.
    void bindNames(TCallStackEntry* frame, const TScriptCom* names, int count, int lower);
    // The rest of bindNames from position on, argument being the next argument's position.
    void bindNamesFrom(TCallStackEntry* frame, const TScriptCom* names, int count, int position, int argument,
                       int lower);
    // A public function of another object, run at once on that object's state with the
    // arguments above the marker as its parameters; the marker receives the result. True when
    // the machine was suspended.
    bool callObjectFunction(TKelnoVar* target, TScriptFunction* called, int markerIndex);

    // --- suspending and resuming ----------------------------------------------------------------
    // Moves the run (function, instruction index, stack, frames, object chain, temporaries) into
    // a new record; the machine is left empty. Temporaries that nothing uses are deleted first.
    TSuspendedCall* suspend();
    // Puts the record's run back (the machine is emptied first) and deletes the record; the
    // resume value is pushed when it is ready. Saved cells beyond the stack's limit are dropped.
    // Nothing for null.
    void resume(TSuspendedCall* record);

    // --- native calls (vm/NativeCalls.cpp) ------------------------------------------------------
    // Calls the native with slots filled by the signature's letters from the prepared argument
    // cells (the first at position top) and writes its result, by the result letter, into the
    // top cell (the call's marker). A method gets its object first; the universe is no object.
    // False when a budget of the run refused what the native made (withinBudgets); the marker
    // then holds 0 and the caller ends the run.
    bool callNative(TKelnoVar* object, TNativeFunction native, char resultLetter, const TString& signature,
                    int top);
    // Whether what a native made stays within the run's budgets, which take it: a copy the
    // spendCopyElements hook refused (nativeOverBudget) does not; a text result that nothing else
    // holds (the native built it) takes its bytes from the text budget, an array made during the
    // call (a temporary newer than temporariesBefore) its elements from the element budget, which
    // sets nativeOverBudget when it refuses them.
    bool withinBudgets(const TNativeValue& result, char resultLetter, size_t temporariesBefore);

    // --- object creation (vm/NewObject.cpp) ----------------------------------------------------
    // The type name on top, the object name below: the name cell becomes the made (or existing)
    // object, null when nothing was made.
    void newObject();

    // The loop limit of the running run (thiso's "maxlooplimit" when the run started).
    int32_t loopLimit = TScriptState::defaultLoopLimit;
    // The array elements the running run may still make (thiso's element budget when run()
    // started, so a resumed run starts afresh); see vm::spendElements.
    int64_t elementsLeft = TScriptState::defaultElementBudget;
    // What one element holds in memory whatever its value: the element object in its heap block,
    // its slot in the array's list and the smallest text buffer. Every element made takes these
    // bytes from the text budget too, which so bounds the memory of a run's texts and elements
    // together: a million one-byte texts would otherwise hold some 170 MB within both budgets.
    static constexpr int64_t elementBytes = 168;
    // The elements the run may still make: what both budgets leave room for.
    int64_t elementsWithinBudgets() const { return std::min(elementsLeft, textLeft / elementBytes); }
    // Takes count elements from elementsLeft and their fixed bytes from textLeft; false, taking
    // nothing, when either refuses them. The caller reports the refusal as the element budget's.
    bool takeElements(int64_t count) {
        if (count > elementsWithinBudgets()) return false;
        elementsLeft -= count;
        textLeft -= count * elementBytes;
        return true;
    }
    // Takes the elements a copy of source makes (nested arrays included) as takeElements does.
    bool takeElementsOfCopy(const TKelnoVar* source) {
        return takeElements(source->elementsOfCopy(elementsWithinBudgets()));
    }
    // Counter values of a script whose code an enclosing frame still runs, saved when a call
    // into another script reset them; put back when the frame at frameDepth returns.
    struct SavedLoopCounters {
        int frameDepth = 0;
        TScript* script = nullptr;
        std::vector<double> values;
    };
    // Keeps the values for the return of the frame at their depth (restoreLoopCounters).
    void saveLoopCounters(SavedLoopCounters saved) {
        savedLoopCounters.push_back(std::move(saved));
        noteReturnWork();
    }
    bool hasSavedLoopCounters() const { return !savedLoopCounters.empty(); }
    // Drops every saved value: the frames they were kept for are gone, or go on without them.
    void dropSavedLoopCounters() {
        savedLoopCounters.clear();
        noteReturnWork();
    }
    // What the interpreter's return asks before it gives a value back and its frame to the pool,
    // two bytes read as one (plainReturn). hooks: nonzero while the return has more to do, function
    // profiling being on or loop counters saved for a frame; kept current by the changes of either
    // (setFunctionProfiling tells every live machine). noFrame: nonzero while there is no current
    // frame; every change of currentFrame that may leave none sets it, and the pushes clear it (a
    // push that does not, as the call-with-argument step's, which pushes onto a frame, leaves it
    // as it was).
    struct ReturnWork {
        uint8_t hooks = 0;
        uint8_t noFrame = 1;
    };
    ReturnWork returnWork;
    // A current frame, and nothing for the return to do besides.
    bool plainReturn() const {
        uint16_t both;
        static_assert(sizeof both == sizeof returnWork);
        std::memcpy(&both, &returnWork, sizeof both);
        return both == 0;
    }

    // --- fields ---------------------------------------------------------------------------------
    // The function whose code runs; null when idle.
    TScriptFunction* function = nullptr;
    // The main body at the bottom of the run (frames stand above it), held weakly: a main body
    // dies only with its compiled script, so after native code ran the run learns from it whether
    // that code, and the scripts it joins, still stand (vm/RunningCode.h). Kept between runs, so
    // that running the same code again makes no link.
    TVarHandle bottomMain;
    // Index of the next command of the function's script.
    int32_t instructionIndex = 0;
    // The newest frame; null when none.
    TCallStackEntry* currentFrame = nullptr;
    // Format argument bounds of the script format function; -1 when none.
    int32_t formatBaseIndex = -1;
    int32_t formatFirstIndex = -1;
    // Stack position 0, and the top cell (null when the stack is empty).
    TScriptStackCell* bottomCell = nullptr;
    TScriptStackCell* topCell = nullptr;
    // Stack position of the top cell; -1 when empty, below -1 when the stack is broken.
    int32_t topIndex = -1;
    // The event being run; empty for a direct call. Whoever changes it calls moveScope().
    TString eventName;
    // --- scope generation -----------------------------------------------------------------------
    // Moves whenever something that a bare name's search depends on changes for this machine: a
    // frame pushed, popped or binding its parameters, the object chain entered or left, thiso or
    // this set or gone, the event name set, the running function switched (a call or return
    // through its frame's push or pop). The values come from
    // one process-wide counter and are never reused, so a value names one state of one machine:
    // a command's name cache that saw this value together with THashList::lastStamp() may skip
    // the machine's part of its guard while both stand (vm/NameResolution.h).
    uint64_t scopeGeneration = ++scopeCounter;
    // The scope generation as the interpreter's own call steps leave it: moved with it by
    // everything but those steps' frame pushed or popped (moveScopeKeepingParameterReads), so a
    // value names one state of this machine's chain, event name, thiso and this, whatever frame is
    // newest. A name found after the frame depends on the newest frame only through its table,
    // which did not have the name: an entry of such a name found good at this generation stands
    // while the newest frame has that table and is not binding (vm::scopeStands).
    uint64_t outerScopeGeneration = scopeGeneration;
    void moveScope() {
        scopeGeneration = ++scopeCounter;
        outerScopeGeneration = scopeGeneration;
        parameterReadsHold = false;
    }
    // Where thiso keeps its reference (TKelnoVar::reference), or a null link's place while there is
    // no thiso: the name caches' quick hits (vm::bareVariableHit) read it in one load instead of
    // following thisoHandle. Setting thiso moves it together with the scope generation, and so
    // does thiso's death (forgetObject, for every machine that has it as thiso), so while the
    // generation an entry saw stands, it points into the live thiso.
    TKelnoVarLink* const* thisoReference = &noThisoReference;
    // True once the machine was seen to let a bare name read a recorded parameter of its newest
    // frame straight from the frame (vm/Interpreter.cpp): a current frame not binding, no object
    // chain, and a name that is not the running event's. Every change to the frame, the chain or
    // the event name moves the scope generation through moveScope, which takes the fact back, and
    // so does the interpreter's switch to another code, so it holds while it is set.
    bool parameterReadsHold = false;
    // Beside parameterReadsHold, decided with it: the running code names the running event
    // somewhere (a script's guard "name EVENT; num; jf"). The event's name reads as the event's
    // flag for the whole run, before any variable, so the reads then hold for every name but that
    // one (vm::parameterReadsHoldForName); with the event named nowhere no name needs the test.
    bool eventNamedInCode = false;
    // Decided with it: the running event's name is the text of a read that the running code's
    // loader marked as bound (TCompiledScript::boundNames). Only such reads then compare their
    // name with the event's (vm::parameterReadsHoldForCommand).
    bool eventBoundInCode = false;
    // The code that runningCodeLacksEventName last asked about, its load then and the answer; null
    // when none (setCurrentObjects forgets it with the event's name).
    const TCompiledScript* eventNameCheckedIn = nullptr;
    uint64_t eventNameCheckedLoad = 0;
    bool eventNameAbsent = false;
    // moveScope for a call's frame pushed or a return's popped by the interpreter's own call
    // steps: the new current frame (not null, not binding) takes the reads as the old one did,
    // the chain and the event name being as they were, so parameterReadsHold stays, and so does
    // outerScopeGeneration.
    void moveScopeKeepingParameterReads() { scopeGeneration = ++scopeCounter; }
    // Whether the code of the running function names the running event nowhere (see
    // TCompiledScript::lacksCommandText): its parameter reads then hold for every command. Asked
    // again after every method call (which moves the scope), so the last code asked about is kept
    // with its answer, either way.
    bool runningCodeLacksEventName() {
        const TCompiledScript* code = function ? vm::asCompiledScript(function->script) : nullptr;
        if (code && code == eventNameCheckedIn && code->loadStamp == eventNameCheckedLoad)
            return eventNameAbsent;
        return findEventNameAbsent();
    }
    // Code rewritten in place (a reload of a compiled script): no machine's parameter reads stand
    // on what that code named before.
    static void forgetParameterReadsOfEveryMachine();
    // runningCodeLacksEventName's full answer, kept for the code asked about.
    bool findEventNameAbsent();
    // moveScope for the return of the interpreter's own call step that leaves no frame (back into
    // a main function's run): with no current frame the parameter reads go, while the chain, the
    // event name, thiso and this stay as they were, and so does outerScopeGeneration.
    void moveScopeLeavingNoFrame() {
        scopeGeneration = ++scopeCounter;
        parameterReadsHold = false;
    }
    // How many times the interpreter's element-member step (A[I].B read, named or updated at once,
    // vm/Interpreter.cpp) ran its commands; read by tests and benches to show the spellings that
    // take it.
    uint64_t elementMemberSteps = 0;
    // How many times the interpreter decided whether parameter reads hold (parameterReadsHold set
    // anew); read by tests to show a recursion keeps the decision over its calls.
    uint64_t parameterReadsDecided = 0;
    // How many reads of a name the loader marked as bound before them (TScriptCom::boundPosition)
    // took the variable straight from the frame's record; read by tests and benches to show the
    // spellings that take it.
    uint64_t boundReads = 0;
    // The array that receives the parameters of every run (script name "params"); owned.
    TKelnoVar* params = nullptr;
    // The machine whose call into another object's function started this run; null otherwise.
    TScriptMachine* callingMachine = nullptr;

    // noteReturnWork for every live machine (setFunctionProfiling calls it through
    // MachineServices::functionProfilingSwitched).
    static void noteFunctionProfiling();

private:
    void noteReturnWork() { returnWork.hooks = functionProfilingEnabled || !savedLoopCounters.empty(); }
    TScriptStackCell* pushCellSlow();
    // Appends count new cells (number 0) linked above the last one.
    void addCells(int count);

    // Every cell in stack order; owned.
    std::vector<TScriptStackCell*> cells;
    // cells.size(), kept beside it for the pushes.
    int32_t cellsMade = 0;
    // Cells pushed since the last reset (one above the highest position reached). No cell at or
    // above it holds an object, which is all reset relies on: a cell written above the top
    // without taking an object need not move it.
    int usedCells = 0;
    // The call frames, oldest first (pooled by their functions, not owned here).
    vm::FrameStack frames{static_cast<size_t>(maxFrames)};
    // Objects entered by scope blocks, oldest first.
    std::vector<TVarHandle> objectChain;
    // Objects made during the run; owned.
    std::vector<TKelnoVar*> temporaries;
    // See SavedLoopCounters; oldest first.
    std::vector<SavedLoopCounters> savedLoopCounters;
    TVarHandle thisoHandle;
    TVarHandle thisHandle;
    // Every live machine, so that a dying object leaves every machine's currentObject.
    TScriptMachineImpl* previousLive = nullptr;
    TScriptMachineImpl* nextLive = nullptr;
    static inline TScriptMachineImpl* firstLive = nullptr;
    // The last scope generation given to any machine.
    static inline uint64_t scopeCounter = 0;
    // thisoReference without a thiso.
    static inline TKelnoVarLink* const noThisoReference = nullptr;

public:
    // --- run budgets ----------------------------------------------------------------------------
    // Kept after every other field, so that the fields the interpreter's loop and calls read stay
    // where they were tuned to lie.

    // The bytes of text the running run may still build (thiso's text budget when run() started,
    // so a resumed run starts afresh); see vm::spendText.
    int64_t textLeft = TScriptState::defaultTextBudget;
    // The machine whose run called into this one's (a function of another object, an event run
    // at once); null for an outermost run. A nested run spends from what the enclosing run has
    // left and hands its spending back when it ends (shareBudgetsOfNest, returnSpending), so a
    // chain of calls into other objects cannot build a fresh budget's worth at every level.
    TScriptMachineImpl* enclosing = nullptr;
    // elementsLeft and textLeft as the nest handed them over, less what run() took away to meet
    // the own object's smaller budget: what was spent is these less what is left.
    int64_t elementsHandedOver = 0;
    int64_t textHandedOver = 0;
    // Begins a nested run from the enclosing machine's remaining budgets (before its parameters
    // are given, which may split texts); nothing counts without one, as before run().
    void shareBudgetsOfNest(TScriptMachineImpl* outer);
    // run(): the own object's budgets when they are smaller than what the nest handed over.
    void narrowBudgets(int64_t elementBudget, int64_t textBudget);
    // Gives the enclosing machine's budgets what this run spent of them.
    void returnSpending();
    // Set by reserve when the value stack's limit refused cells during the run: a run that fails
    // then ended at the call depth limit (vm::failRun), which a recursion meets this way, since
    // each pending call keeps its marker on the stack. Cleared when run() starts.
    bool stackFull = false;
    // Set when a native's copy was refused by the element budget (the spendCopyElements hook of
    // script/hooks.h): the native call then reports it under the native's name and the run ends.
    // Cleared when run() starts.
    bool nativeOverBudget = false;
    // Set when this machine's call was refused past vm::maxRefusedCalls, or met a call after
    // the refusals passed it (vm/FunctionCalls.h): runCall then ends the run at the call depth
    // limit. Cleared when run() starts.
    bool callsRefusedPastLimit = false;
    // Set when a call found the run's call budget spent (vm::spendCall, which reported it):
    // runCall then ends the run. Cleared when run() starts.
    bool callsOverBudget = false;
    // Set when text or elements made outside the commands (an array's joined text, a text split
    // into an array as it is written, a parameter's copy) were refused by a budget (the
    // spendTextBytes and spendElements hooks of script/hooks.h, or the binding, which reported
    // it): the run ends after the command, and a call binding its parameters stops there.
    // Cleared when run() starts.
    bool budgetRefused = false;
    // The opcode name of the command that runs (instructionIndex - 1); null when none.
    const char* runningCommandName() const;

    // What the interpreter's element-member steps (vm/Interpreter.cpp) found last for A[I].B, so
    // that the accesses of one loop pass (mobs[i].x, mobs[i].dx, mobs[i].y ...) find A, I and the
    // members once. Every field is trusted only under the stamps it was found with; nothing here
    // keeps anything alive.
    struct ElementMemo {
        // The variables the names of A and I (these texts) found at this scope generation with
        // THashList::lastStamp() at tableStamp: while both stand, a name of the same text finds
        // the same variable, as the commands' own caches hold (vm::bareVariableHit). Generation 0:
        // nothing remembered (a machine's generations start at 1).
        uint64_t generation = 0;
        uint64_t tableStamp = 0;
        TString arrayName;
        TString indexName;
        TKelnoVar* arrayHolder = nullptr;
        TKelnoVar* index = nullptr;
    };
    ElementMemo elementMemo;

    // --- the marker search (vm::findMarkerBelow) ------------------------------------------------
    // A search that went down many cells leaves what it saw: no cell strictly between positions
    // markerSearchFound and markerSearchFrom was a marker, and markerSearchFound was one (-1: none
    // below). Code that calls without pushing markers of its own keeps searching through the same
    // cells, which would cost the square of the stack's depth; the next search skips them. A cell
    // becomes a marker only where noteMarkerAt is told, which keeps the claim true by moving
    // markerSearchFrom down to the new marker (-1: nothing is known).
    int32_t markerSearchFound = -1;
    int32_t markerSearchFrom = -1;
    void noteMarkerAt(int32_t position) {
        if (position < markerSearchFrom) markerSearchFrom = position;
    }
    // noteMarkerAt for a cell at position that may have become a marker by a copy.
    void noteIfMarker(const TScriptStackCell* cell, int32_t position) {
        if (cell->kind == TScriptStackCell::kindMarker) noteMarkerAt(position);
    }
    // The cells the marker searches of this machine looked at, counted for the tests.
    uint64_t markerSearchSteps = 0;
};

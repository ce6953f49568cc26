// TCallStackEntry: one call frame of the script machine. It is a script object itself: its
// dynamic variables are the running function's "temp" variables, and scripts that reach a frame
// see its "scriptcallobject".
//
// Frames are pooled per function (TScriptFunction::framePool, a list linked through the frames):
// acquireFrame takes the newest idle frame of the function, reset for reuse, or makes one;
// releaseFrame gives it back. A frame refers to its function through a counted link, so a frame
// whose function died reads its function as null and is deleted instead of pooled.
//
// Calls are the interpreter's hottest path, so a frame keeps its function's typed pointer
// beside the link (the link only says whether it is still alive), knows whether it is pooled
// instead of searching the pool, and reads the clock on reuse only while profiling is on.
#pragma once

#include <cstdint>
#include <vector>

#include "base/Clock.h"
#include "base/THashList.h"
#include "base/TList.h"
#include "base/TString.h"
#include "script/ScriptSwitches.h"
#include "script/TKelnoVar.h"
#include "script/TKelnoVarLink.h"
#include "script/TScriptFunction.h"
#include "vm/TScriptCom.h"
#include "vm/TScriptStackCell.h"

class TScriptMachine;

// The call path's small steps are inlined into the one place that runs them per call, however
// large the compiler finds them.
#if defined(__GNUC__) || defined(__clang__)
#define KELNO_CALL_INLINE [[gnu::always_inline]] inline
#define KELNO_CALL_OUTLINE [[gnu::noinline]]
#else
#define KELNO_CALL_INLINE inline
#define KELNO_CALL_OUTLINE
#endif

class TCallStackEntry : public TKelnoVar, public TPooledFrame {
public:
    // Local slot numbers run from 0 to this - 1.
    static constexpr int maxLocalSlots = 1024;

    // A frame named like the function, reading as that name, with the "TCallStackEntry" class
    // table, no machine and no local slots; start time now.
    explicit TCallStackEntry(const TString& functionName);
    // Deletes the local slots and the variables kept unbound.
    ~TCallStackEntry() override;

    // Ready for another call of the same function: every local slot back to the number 0, the
    // table as a new frame's would be for the function's entry, the timers restarted (the start
    // time only while function profiling is on). Only the variables the entry binds stay (back
    // to nothing), since the entry binds them again before anything reads them; every other
    // variable leaves the table, so that a name the next call reads before binding it finds what
    // it would find without this frame. A variable of the plain class that nothing refers to
    // waits out of the table, unbound, for the next bind of its name (takeVariable); any other is
    // deleted. A frame without slots whose table holds just its entry's parameters (the frame of
    // a plain function, called again) resets those inline.
    inline void resetForReuse() { resetForEntry(nullptr, 0); }
    // resetForReuse for a call whose entry binds count names at once (the first on top at
    // names[count - 1]; none when names is null): when a later bind of the last call took the
    // record, the variables of those names are the ones that stay.
    inline void resetForEntry(const TScriptCom* names, int count);
    // The variable a bind makes for name in this frame: one that a last call bound under that
    // very name, kept unbound since, back in the table as a new variable would be (nothing, with
    // a new creation serial); else a new variable (createVar).
    TKelnoVar* takeVariable(const TString& name);
    // resetForReuse followed by the binding of a function entry whose count names (the first
    // on top at names[count - 1]) each take a number: the argument for position i lies at
    // cells[top - i], above the caller's marker at lower. Done only when the frame has no slots,
    // its table holds just its recorded parameters, each of the plain variable class (the frame
    // is bound clean, see bindingClean), the names are recorded at their positions and each
    // variable holds a number or nothing and nothing below it: each then takes its number as the
    // reset and the binding would leave it. False with nothing done otherwise.
    KELNO_CALL_INLINE bool resetBindingNumbers(const TScriptCom* names, int count,
                                               TScriptStackCell* const* cells, int top, int lower);
    // Whether resetBindingNumbers would bind an entry of the one name, given a number: asked
    // before the frame is taken from its pool. bindOneNumber then does it. stamp:
    // THashList::lastStamp() now.
    KELNO_CALL_INLINE bool bindsOneNumber(const TString& name, uint64_t stamp) const;
    KELNO_CALL_INLINE void bindOneNumber(double value, uint64_t stamp);
    // The function the frame belongs to; null once that function died.
    TScriptFunction* function() {
        return liveTyped(functionReference, typedFunction_) ? typedFunction_ : functionSlow();
    }
    // --- links known live -----------------------------------------------------------------------
    // A frame entered by the cached call (TScriptMachineImpl::enterCachedCall) takes
    // TScriptFunction::deaths when its caller and function are known to live: while no function
    // has died since, both links still reach them, and its return reads them without asking.
    // Every other entry leaves noDeathsStamp, which matches no count.
    static constexpr uint64_t noDeathsStamp = ~uint64_t{0};
    uint64_t linksLiveAtDeaths = noDeathsStamp;
    bool linksLive() const { return linksLiveAtDeaths == TScriptFunction::deaths; }
    // The function and the caller as set, for a frame whose links are live (linksLive): neither
    // is null then (the cached call takes the frame from its function's pool and sets the running
    // function as its caller), which the interpreter's return relies on.
    TScriptFunction* liveFunction() const { return typedFunction_; }
    TScriptFunction* liveCaller() const { return typedCaller_; }
    // setCaller for the cached call, whose caller (the running function) lives: the link is kept
    // when the frame's last entry saw it live and no function died since. The frame's links are
    // then known live (its function is the cached one, alive while the cache holds).
    KELNO_CALL_INLINE void setLiveCaller(TScriptFunction* caller) {
        const uint64_t deaths = TScriptFunction::deaths;
        // Nothing to write while both hold (the common case of a recursion).
        if (caller == typedCaller_ && linksLiveAtDeaths == deaths) return;
        setCaller(caller);
        linksLiveAtDeaths = deaths;
    }
    // Local slot n (0 to maxLocalSlots - 1), made up to n as the number 0 when missing; null for
    // a slot number outside that range.
    TScriptStackCell* localSlot(int n);
    int localSlotCount() const { return localCells.count(); }

    // Refers to the TScriptFunction the frame belongs to (set it with setFunction).
    TKelnoVar functionReference;
    // Makes the frame belong to the function (not null).
    void setFunction(TScriptFunction* owner);
    // The machine running the frame; null while the frame is pooled.
    TScriptMachine* machine = nullptr;
    // Refers to the function that was running when the frame was entered (set it with setCaller).
    TKelnoVar callerReference;
    // Makes caller (null: none) the function to return to. A pooled frame is mostly entered
    // again from the same function: its link stays.
    void setCaller(TScriptFunction* caller) {
        if (caller && caller == typedCaller_ && liveTyped(callerReference, caller)) return;
        setCallerSlow(caller);
    }
    // The function to return to; null when none or once it died.
    TScriptFunction* caller() {
        return liveTyped(callerReference, typedCaller_) ? typedCaller_ : callerSlow();
    }
    // Instruction index to continue at in the caller; -1 for the first frame of a run.
    int32_t returnIndex = -1;
    // 1 while the call's parameters are being bound.
    uint8_t bindingParameters = 0;
    // The stack's top index at function entry; -1 until set.
    int32_t savedStackHeight = -1;
    // TScriptStackCell* by slot number; owned.
    TList localCells;
    // getAbsoluteTime when the frame was made or its timer last restarted.
    double startTime = 0;
    // Seconds of execution summed while profiling.
    double accumulatedTime = 0;
    // True while the frame waits in its function's pool.
    bool pooled = false;

    // --- parameters by position ---------------------------------------------------------------
    // A bind records the variables it wrote with their names; since a reused frame keeps its
    // table (reset leaves its entries in place), the next call's bind writes them without a
    // lookup, and reads of those names find them the same way. A record holds while the frame's
    // table keeps the stamp it had when the record was made: an added or removed variable moves
    // it. Names match by their text buffer, which the record keeps alive.
    static constexpr int recordedParameterLimit = 4;
    // The variable recorded at position for a name sharing the text's buffer; null when none, or
    // when the table has changed since.
    TKelnoVar* recordedParameter(int position, const TString& name) const {
        if (position >= recordedParameterCount || !variables || variables->stamp() != parametersStamp)
            return nullptr;
        return parameterNames[position].sharesBufferWith(name) ? parameterVars[position] : nullptr;
    }
    // The variable recorded at position 0 (null when none): the one bindOneNumber writes.
    TKelnoVar* firstParameter() const { return parameterVars[0]; }
    // True when the variable recorded at position is of the plain variable class itself.
    bool recordedPlain(int position) const {
        return position < recordedParameterCount && parameterPlain[position];
    }
    // The variable recorded at position for that name when a bare name's search of this frame
    // takes it there (no lower position recorded for the same name); null otherwise (the same
    // conditions as recordedParameter besides).
    TKelnoVar* firstRecordedParameter(int position, const TString& name) const {
        if (position >= recordedParameterCount || !parameterNames[position].sharesBufferWith(name) ||
            !variables || variables->stamp() != parametersStamp)
            return nullptr;
        for (int i = 0; i < position; ++i) {
            if (parameterNames[i].sharesBufferWith(name)) return nullptr;
        }
        return parameterVars[position];
    }
    // The variable recordedPlainParameterChecked last gave, when it gave it for that name and no
    // table has changed since; null otherwise. Only reads made with the resolution caches on are
    // kept, and switching them takes a stamp, so a kept read also says the caches are still on.
    KELNO_CALL_INLINE TKelnoVar* keptPlainParameter(const TString& name) const {
        return readStamp == THashList::lastStamp() && readName.sharesBufferWith(name) ? readVariable
                                                                                      : nullptr;
    }
    // firstRecordedParameter for a variable of the plain variable class, whose value reads
    // without a call; null for any other. The answer is kept for keptPlainParameter, which gives
    // it again at once for the same name while no table anywhere has changed since (see
    // readStamp). Out of line, so that the interpreter's loop holds only that test.
    KELNO_CALL_OUTLINE TKelnoVar* recordedPlainParameterChecked(int position, const TString& name) const {
        if (static_cast<unsigned>(position) >= static_cast<unsigned>(recordedParameterCount) ||
            !parameterPlain[position] || !parameterNames[position].sharesBufferWith(name) || !variables ||
            variables->stamp() != parametersStamp)
            return nullptr;
        for (int i = 0; i < position; ++i) {
            if (parameterNames[i].sharesBufferWith(name)) return nullptr;
        }
        readStamp = THashList::lastStamp();
        readName = name;
        readVariable = parameterVars[position];
        return readVariable;
    }
    // recordedPlainParameterChecked inline, without keeping the read: for a read the loader marked
    // as bound at that position (TScriptCom::boundPosition), which asks at every read.
    KELNO_CALL_INLINE TKelnoVar* boundPlainParameter(int position, const TString& name) const {
        if (static_cast<unsigned>(position) >= static_cast<unsigned>(recordedParameterCount) ||
            !parameterPlain[position] || !parameterNames[position].sharesBufferWith(name) || !variables ||
            variables->stamp() != parametersStamp)
            return nullptr;
        for (int i = 0; i < position; ++i) {
            if (parameterNames[i].sharesBufferWith(name)) return nullptr;
        }
        return parameterVars[position];
    }
    // The recorded variable of any position for that name (the same conditions).
    TKelnoVar* recordedParameter(const TString& name) const {
        if (recordedParameterCount == 0 || !variables || variables->stamp() != parametersStamp)
            return nullptr;
        for (int i = 0; i < recordedParameterCount; ++i) {
            if (parameterNames[i].sharesBufferWith(name)) return parameterVars[i];
        }
        return nullptr;
    }
    // Records the frame's variable of that name (exactly as its table finds it) at position;
    // positions past the limit are not recorded. Position 0 starts a new record.
    void recordParameter(int position, const TString& name, TKelnoVar* variable);
    // Called when the function's entry has bound its count names: notes how many of the recorded
    // parameters are the entry's (see entryParameters), and whether the frame is bound clean, that
    // is it has no local slots and its table holds just the entry's parameters, each of the plain
    // variable class. The note holds while the table keeps the record's stamp (an added or removed
    // variable moves it); a slot made or a new record takes it back.
    void noteBindingClean(int count);
    bool boundClean() const { return bindingClean; }

private:
    // resetForEntry for a frame with slots, or with variables besides its recorded parameters.
    void resetVariablesSlow(const TScriptCom* names, int count);
    // Records, from position 0, the variables of the table that the entry's names (as
    // resetForEntry takes them) find, up to the first name that finds none of the plain class or
    // one already recorded (at most recordedParameterLimit); gives how many.
    int recordEntryNames(const THashList* table, const TScriptCom* names, int count);
    // True when the reference's link still reaches the function it was set to: a link never
    // changes its target, so this is the common case of every return, read without a cast.
    static bool liveTyped(const TKelnoVar& reference, const TScriptFunction* typed) {
        return typed && reference.valueKind == valueObject && reference.reference &&
               reference.reference->target == static_cast<const TKelnoVar*>(typed);
    }
    TScriptFunction* functionSlow();
    TScriptFunction* callerSlow();
    void setCallerSlow(TScriptFunction* caller);

    // Moves the variables of the table that can wait unbound (see resetForReuse) out of it.
    void unbindVariables(THashList* table);

    // See noteBindingClean.
    bool bindingClean = false;
    // Variables of past calls out of the table, each back to nothing, for takeVariable; owned.
    // At most maxUnboundVariables: a call that makes more has the rest deleted.
    static constexpr size_t maxUnboundVariables = 16;
    std::vector<TKelnoVar*> unboundVariables;
    // How many recorded positions, from 0, the function's entry bound last (a record made again
    // from a lower position cuts it there): the variables a reuse keeps. 0 when none are known.
    int entryParameters = 0;
    // THashList::lastStamp() when bindOneNumber last bound the frame (bindsOneNumber had found it
    // bound clean, a first parameter recorded for the entry's name, the table as the record left
    // it, and nothing below that parameter's variable); 0 before. A new record, a local slot made
    // and a new note of the binding set it back to 0, so while the counter still shows it all of
    // those still hold: the record and the note are the ones then, the table is the same one
    // (replacing it takes a stamp) with the same entries and stamp, the recorded variable is still
    // in it and has no variables below it (adding one, or a table, takes a stamp), and the entry's
    // name is the same (a call site's entry holds only while its code was not loaded anew, which
    // takes a stamp). Only the variable's value may have changed: its writes take none.
    uint64_t boundOneNumberAt = 0;
    TString parameterNames[recordedParameterLimit];
    TKelnoVar* parameterVars[recordedParameterLimit] = {};
    bool parameterPlain[recordedParameterLimit] = {};
    int recordedParameterCount = 0;
    uint64_t parametersStamp = 0;
    // The variable recordedPlainParameterChecked last gave (readVariable), for the name whose buffer
    // readName holds, and THashList::lastStamp() then. While that counter stands no table has
    // changed, the frame's table included (its variables pointer is stamped too), so the name
    // still finds that variable in it, whatever the frame recorded since, and the variable is still
    // of the plain class (a class never changes). Kept across reuses of the frame; noReadStamp,
    // which no counter value matches, until the first read.
    static constexpr uint64_t noReadStamp = ~uint64_t{0};
    mutable uint64_t readStamp = noReadStamp;
    mutable TString readName;
    mutable TKelnoVar* readVariable = nullptr;

    // The function functionReference was set to; read only while the link still reaches it.
    TScriptFunction* typedFunction_ = nullptr;
    // The same for callerReference.
    TScriptFunction* typedCaller_ = nullptr;
};

namespace vm {

// TKelnoVar::writeFloat for a variable of the plain variable class that holds a number or
// nothing and has no text, reference, elements or parent: then only the value changes, which is
// all that a call's reset and bind need for their number parameters. False (nothing written)
// for any other variable, which takes the full write.
// plainClass: the caller knows the variable's class to be TKelnoVar itself.
inline bool writePlainNumber(TKelnoVar* var, double value, bool plainClass = false) {
    if ((var->valueKind != TKelnoVar::valueNumber && var->valueKind != TKelnoVar::valueNone) ||
        var->reference || var->parent || var->objectKind == TKelnoVar::objectNative ||
        var->hasElementList() || !var->text.isEmpty() || (!plainClass && !var->isPlainClass())) {
        return false;
    }
    var->valueKind = TKelnoVar::valueNumber;
    var->number = value;
    var->textValid = 1;
    var->arrayMarker = 0;
    return true;
}

// holdsPlainNumberOrNothing without the variables below the variable: what a write of its value
// may change. The pointers are tested together (one branch for all), the two value kinds in one
// compare.
static_assert(TKelnoVar::valueNone == 0 && TKelnoVar::valueNumber == 1,
              "the value kinds a number write leaves");
KELNO_CALL_INLINE bool holdsPlainNumberValue(const TKelnoVar* var) {
    // No element list in either form (elementStoreWord: one word for both).
    const uintptr_t links = reinterpret_cast<uintptr_t>(var->reference) |
                            reinterpret_cast<uintptr_t>(var->parent) | var->elementStoreWord();
    return var->valueKind <= TKelnoVar::valueNumber && links == 0 &&
           var->objectKind != TKelnoVar::objectNative && var->text.isEmpty();
}

// True when a variable of the plain variable class holds a number or nothing and has no text,
// reference, elements, parent or variables below it: then a number written into it changes only
// its value (see writePlainNumber), and a reset changes nothing else.
KELNO_CALL_INLINE bool holdsPlainNumberOrNothing(const TKelnoVar* var) {
    return holdsPlainNumberValue(var) && (!var->variables || var->variables->count() == 0);
}

// A variable of a frame back to nothing: what the frame's reset does to each of its variables,
// of which it adds or removes none. plainClass: the variable is known to be of the plain
// variable class.
inline void resetFrameVariable(TKelnoVar* var, bool plainClass) {
    if (var->valueKind != TKelnoVar::valueNumber || var->number != 0 || var->reference) {
        if (!writePlainNumber(var, 0, plainClass)) var->writeFloat(0);
        var->valueKind = TKelnoVar::valueNone;
    }
    // What the previous call left below a variable goes too.
    if (var->variables && var->variables->count() > 0) var->clearVars();
}

// A new frame referring to the function, for an empty pool.
TCallStackEntry* newFrame(TScriptFunction* function);

// The newest idle frame of the function, not reset, taken out of its pool; null when the pool is
// empty.
KELNO_CALL_INLINE TCallStackEntry* takePooledFrame(TScriptFunction* function) {
    TPooledFrame* pooled = function->framePool.take();
    if (!pooled) return nullptr;
    auto* frame = static_cast<TCallStackEntry*>(pooled);
    frame->pooled = false;
    return frame;
}

// The newest idle frame of the function, reset for reuse, or a new frame referring to the
// function; null for a null function.
inline TCallStackEntry* acquireFrame(TScriptFunction* function) {
    if (!function) return nullptr;
    TCallStackEntry* frame = takePooledFrame(function);
    if (!frame) return newFrame(function);
    frame->linksLiveAtDeaths = TCallStackEntry::noDeathsStamp;
    frame->resetForReuse();
    return frame;
}
// releaseFrame for a frame known to be in no pool, of a function known to live: a return's frame
// whose links are live (TCallStackEntry::linksLive), which the cached call took from its pool and
// which only its return or a release of every frame gives back. No tests.
KELNO_CALL_INLINE void poolFrame(TScriptFunction* function, TCallStackEntry* frame) {
    frame->machine = nullptr;
    frame->pooled = true;
    function->framePool.push(frame);
}
// Back into the function's pool (once: a frame already pooled is not added again); the frame
// no longer has a machine. Nothing for a null function or frame.
inline void releaseFrame(TScriptFunction* function, TCallStackEntry* frame) {
    if (!function || !frame) return;
    if (frame->pooled) {
        frame->machine = nullptr;
        return;
    }
    poolFrame(function, frame);
}

}  // namespace vm

void TCallStackEntry::resetForEntry(const TScriptCom* names, int count) {
    if (localCells.count() == 0 && variables && entryParameters == variables->count() &&
        recordedParameterCount == entryParameters && entryParameters > 0 &&
        variables->stamp() == parametersStamp) {
        // The table holds just the entry's parameters (each recorded as the table finds its
        // name, and as many as it has): no walk over the buckets.
        for (int i = 0; i < recordedParameterCount; ++i)
            vm::resetFrameVariable(parameterVars[i], parameterPlain[i]);
    } else {
        resetVariablesSlow(names, count);
    }
    // The timers are read only by the profiler; the clock costs as much as a short call.
    if (functionProfilingEnabled) startTime = getAbsoluteTime();
    accumulatedTime = 0;
}

bool TCallStackEntry::resetBindingNumbers(const TScriptCom* names, int count, TScriptStackCell* const* cells,
                                          int top, int lower) {
    // Bound clean, and the table as the record left it: no slots, and the table holds just the
    // recorded parameters, each of the plain class.
    const THashList* table = variables;
    const int recorded = recordedParameterCount;
    // Every recorded name is one this entry binds: nothing the last call bound is left over.
    if (!bindingClean || count != recorded || top - count < lower || !table ||
        table->stamp() != parametersStamp) {
        return false;
    }
    // The names from the first on top down, the arguments from the top down.
    const TScriptCom* name = names + count;
    TScriptStackCell* const* argument = cells + top;
    for (int i = 0; i < count; ++i) {
        --name;
        if (!parameterNames[i].sharesBufferWith(name->text) ||
            argument[-i]->kind != TScriptStackCell::kindNumber ||
            !vm::holdsPlainNumberOrNothing(parameterVars[i])) {
            return false;
        }
    }
    for (int i = 0; i < count; ++i) {
        TKelnoVar* var = parameterVars[i];
        var->valueKind = valueNumber;
        var->number = argument[-i]->number;
        var->textValid = 1;
        var->arrayMarker = 0;
    }
    if (functionProfilingEnabled) startTime = getAbsoluteTime();
    accumulatedTime = 0;
    return true;
}

bool TCallStackEntry::bindsOneNumber(const TString& name, uint64_t stamp) const {
    // No stamp since this frame's last bindOneNumber: only the value is left to ask (see
    // boundOneNumberAt).
    if (boundOneNumberAt == stamp) return vm::holdsPlainNumberValue(parameterVars[0]);
    const THashList* table = variables;
    return bindingClean && recordedParameterCount == 1 && table && table->stamp() == parametersStamp &&
           parameterNames[0].sharesBufferWith(name) && vm::holdsPlainNumberOrNothing(parameterVars[0]);
}

void TCallStackEntry::bindOneNumber(double value, uint64_t stamp) {
    // A stamp taken by the reset below only leaves the note behind the counter.
    boundOneNumberAt = stamp;
    TKelnoVar* var = parameterVars[0];
    var->valueKind = valueNumber;
    var->number = value;
    var->textValid = 1;
    var->arrayMarker = 0;
    if (functionProfilingEnabled) startTime = getAbsoluteTime();
    accumulatedTime = 0;
}

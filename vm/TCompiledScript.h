// TCompiledScript: one compiled script in memory, the code of one object or a named class that
// objects join. It holds the commands read from ".code" bytes, the named functions, the event
// functions that catch events of other objects, the two words of handled built-in events, the
// joined classes, the rights level, the positions of the loop counters and the profiler's
// samples of its functions.
//
// It is the object model's TScript; the universe and the script states make them through the
// newScript hook that installVm() sets. Reading the bytes is CodeReader's work,
// writing them CodeWriter's, the fusion pass fuseCommands'.
//
// The function table keeps its functions in the order they were added (the writer lists them
// in that order) beside the lookup by name, which ignores case and gives the first function of
// a name. Joins never form a cycle: a class that already reaches this script through its own
// joins is refused, so every walk over joined classes ends.
//
// Game thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/THashList.h"
#include "base/TList.h"
#include "base/TString.h"
#include "script/TScript.h"
#include "vm/TScriptCom.h"

class TEventFunction;
class TKelnoVar;
class TScriptFunction;
class TStringList;

class TCompiledScript : public TScript {
public:
    // An empty script of that name (a class's; an object's own script has no name) reading as
    // its name, with its main body, empty tables, the "joinedclasses" variable, loadTime now.
    explicit TCompiledScript(const TString& name);
    // Leaves the current universe's class table, leaves every joined class and is left by every
    // script that joined it, and frees the code, the functions and the profiles.
    ~TCompiledScript() override;

    // "Class " + name.
    TString getLogName() override;

    // --- code -----------------------------------------------------------------------------------
    // Replaces the commands, functions, event functions and event words with those of the
    // bytes, then records the loop counters, decides noMainCode and fuses. Never fails: what
    // could be read stays.
    void loadCode(const TString& bytes) override;
    // The script as ".code" bytes; empty for an empty script.
    TString saveCode() const;
    // Removes the commands, the functions, the event functions and the loop-counter positions;
    // the main body, the joined classes, the event words and the flags stay.
    void clearCode();

    // --- class cache (defined with the cache, vm/ClassCache.cpp) ---------------------------------
    // The universe's load of a class it makes: the cache never validates without mode and key,
    // so the class is requested (once, and only while connected).
    void loadClassFile() override;
    // Loads the cached copy when valid, else requests the class once (see vm/ClassCache.h).
    void loadClassFile(int mode, const uint8_t* key, uint32_t crc) override;
    // A server announcement of the class (see vm/ClassCache.h).
    void receiveClass(int mode, const uint8_t* key, uint32_t crc) override;

    // --- functions ------------------------------------------------------------------------------
    // A function-table entry: "object.event" becomes an event function; any other name a
    // function, which may set a bit of nameEvents and catch a universe event.
    void addFunction(const TString& functionName, int32_t instruction, uint8_t access);
    // Nothing when an event function of the same object and event (ignoring case) and the same
    // instruction exists.
    void addEventFunction(const TString& objectName, const TString& eventName, int32_t instruction);
    // The function of that name ignoring case (the first of equal names), else of the joined
    // classes in join order, depth first. "Class::function" searches only the directly joined
    // class of exactly that name (and its own joins). Null when none.
    TScriptFunction* findFunction(const TString& functionName) override;
    // findFunction for a name without "::" whose getNameHash is known.
    TScriptFunction* findFunctionHashed(const TString& functionName, uint32_t hash);
    // The function "on" + eventName of this script, else of the joined classes; null when none.
    TScriptFunction* findEventHandler(const TString& eventName);
    // Appends every function "on" + eventName of this script (in table order), then of each
    // joined class; nothing for a null list.
    void collectEventHandlers(TList* list, const TString& eventName);
    // The named functions in the order they were added.
    int functionCount() const { return static_cast<int>(functionOrder.size()); }
    TScriptFunction* functionAt(int index) const;
    // The event functions (TEventFunction*), in order.
    int eventFunctionCount() const { return eventFunctions.count(); }
    TEventFunction* eventFunctionAt(int index) const;
    // Every function and event function in the order they were made (the writer's order).
    const std::vector<TScriptFunction*>& tableOrder() const { return creationOrder; }

    // What a call command of this code found the last time it called a function by name: the
    // function and everything its lookup depended on. It holds while the called name has the
    // same text buffer (the entry keeps it alive, so no other name takes its address), the
    // target object keeps the variable table and stamp it had (a variable of that name would
    // replace the function), and the target's code is the same script, load and function
    // table. Only functions of the target code's own table are kept: joined classes and
    // replacements go the full way; a published function's variable (referring to the very
    // function of the table) is trusted instead (trustedWrites). A name no function has is kept
    // as a null function, valid while the target's code joins no class and waits for no code.
    // Nothing here keeps the function or the script alive; a reload or clear drops every entry.
    struct CallSiteCache {
        // The name the command calls when a name command just before it (or before its member
        // command) gives it, with that name's hash and whether it holds "::", worked out once so
        // that a lookup of that very text needs neither; empty when the code names none.
        TString calledName;
        uint32_t calledHash = 0;
        bool calledWithClass = false;

        TString name;
        const THashList* variables = nullptr;
        uint64_t variablesStamp = 0;
        const TCompiledScript* script = nullptr;
        uint64_t loadStamp = 0;
        uint64_t functionsStamp = 0;
        TScriptFunction* function = nullptr;
        // TKelnoVar::lastTrustedWrite when the entry was stored. The target may hold a variable of
        // the called name (every load publishes each function as one): the entry is kept when
        // that variable is of the plain class and refers to the very function of the code's own
        // table, which it marks as trusted (TKelnoVar::trustedByCallSite). A write of a trusted
        // variable moves lastTrustedWrite, so every entry stored before it goes the full way.
        uint64_t trustedWrites = 0;
        // Stored through such a variable: the entry holds only while the function's script keeps
        // at least the object's protection level, else TKelnoVar::findFunction would report the
        // replacement.
        bool throughVariable = false;
        // The parameter names of the function's entry "mark; name ...; bind; base" when its code
        // begins with one (vm::markPairs), worked out when the function was stored: the code
        // stays as it was while the entry holds; -1 for none.
        int32_t entryParameters = -1;
        // The first parameter name of that entry (empty for none), worked out with it.
        TString entryFirstName;
        // The function's body after an entry of one name begins with a name command of no pair
        // of its own followed by a compare with a constant and a jf (a recursion's test), worked
        // out with entryParameters.
        bool bodyBeginsWithNameCompare = false;
        // That body's name is the entry's one parameter (the same text buffer), and a bare name
        // that searches the newest frame before anything but the object chain and the running
        // event's name (not empty, no scope keyword, no "::"): right after the call-with-argument
        // step enters the function, it reads the variable just bound to the argument.
        bool bodyComparesEntryParameter = false;
        // For a call whose command three before adds or subtracts a constant (as the argument of
        // the call-with-argument mark has it, vm::markPairs): the number added, the constant
        // negated for a subtraction (x - K and x + -K are the same number); 0 otherwise. Worked
        // out from the code when the entries are made.
        double argumentStep = 0;
        // THashList::lastStamp() when the call-with-argument step last found the entry holding for
        // the name command just before the call (TScriptMachineImpl::enterMarkedCall); 0 while it
        // did not since the entry was stored. Every guard above moves that counter when it
        // changes (a table's change, a load clears the function table, switching the caches takes
        // a stamp, so do new rights of the code or a new protection level of an object), and
        // storing the entry sets this back to 0: while the counter still shows it, the target
        // being the same object is all that is left to check. Only that step records it, and only
        // for the code owning the entry as the target's script.
        uint64_t heldAtStamp = 0;
        // The target that record was made for. Compared by address only while the counter stands:
        // making an object takes a stamp, so no new object at a deleted one's address passes.
        const TKelnoVar* heldOwner = nullptr;
    };
    // The cache of the call command at that position of code; null for a position that holds
    // no call command. The entries are made on first use.
    CallSiteCache* callSiteAt(int32_t position) {
        if (callSitePositions != code.size()) makeCallSites();
        return madeCallSiteAt(position);
    }
    // callSiteAt without making the entries: null while they are not made (a load makes them).
    CallSiteCache* madeCallSiteAt(int32_t position) const {
        return static_cast<size_t>(position) < callSitePositions
                   ? callSiteByPosition[static_cast<size_t>(position)]
                   : nullptr;
    }

    // --- joined classes -------------------------------------------------------------------------
    // Appends cls when it is not joined yet, raises its join count and resets its loop counters.
    // Refused (false, one log line) for a class that is this script or already joins it.
    bool addJoinedClass(TScript* cls);
    void removeJoinedClass(TScript* cls);
    // True when the greater of the object's protection level and the server level reaches
    // rightsLevel; false for no object.
    bool canBeJoinedBy(TKelnoVar* object) const;
    void setRightsFrom(TKelnoVar* object);
    // This script or a joined class (at any depth) waits for its code.
    bool hasPendingClasses();
    // This script and every joined class (at any depth) have no main code.
    bool allWithoutMainCode();
    // How many scripts have joined this class.
    int32_t joinCount() const { return userCount; }

    // --- run state ------------------------------------------------------------------------------
    // Zeroes the loop counters unless they are clean, then does the same for the joined classes.
    void resetLoopCounters();
    // The counter of the command at a loop-counter position: a jump counts in its jumpCount,
    // opcode 9 in its number. 0 for a position outside the code, where setting does nothing.
    double loopCounter(int32_t position) const;
    void setLoopCounter(int32_t position, double value);

    // --- event catching -------------------------------------------------------------------------
    // Makes the owner catch the events of its event functions and those of the directly joined
    // classes, then registerNameCatchers.
    void registerCatchers(TKelnoVar* owner);
    // Makes the owner catch its own events named like its "on" functions (and the joined
    // classes').
    void registerNameCatchers(TKelnoVar* owner);

    // --- profiling ------------------------------------------------------------------------------
    // Adds seconds to the function's sample while function profiling is on; samples of an
    // earlier profiling run are dropped first.
    void recordProfileSample(const TString& functionName, double seconds, double now);
    // Appends "indent name: share %" lines (share of the time since profiling started), sorted,
    // then the lines of each directly joined class under "indent Class name:".
    void getProfileLines(TStringList* lines, const TString& indent);
    void appendProfileLines(TStringList* list, const TString& indent) override {
        getProfileLines(list, indent);
    }

    // --- fields ---------------------------------------------------------------------------------
    // Profile samples by function name (TFunctionProfile); owned; null before the first sample.
    THashList* profiles = nullptr;
    // Time of the last profile sample.
    double profileTime = 0;
    // The commands, addressed by position from 0.
    std::vector<TScriptCom> code;
    // Source line of each command (int), for position texts; loading never fills it; owned.
    TList* lineNumbers = nullptr;
    // The main body: no name, first instruction 0; owned.
    TScriptFunction* mainFunction = nullptr;
    // Handled built-in events from the code's header segment, and from "on" function names.
    uint32_t headerEvents = 0;
    uint32_t nameEvents = 0;
    // TEventFunction*, owned.
    TList eventFunctions;
    // Positions of the commands that count towards the loop limit: opcode 9 (in the order read),
    // then the jumps to their own position or before it.
    std::vector<int32_t> loopCounterPositions;
    // The texts of the commands the loader marked as reads of a bound name
    // (TScriptCom::boundPosition), each once: whether the running event's name is one of them is
    // decided once a run (TScriptMachineImpl::eventBoundInCode) instead of at each such read.
    std::vector<TString> boundNames;
    // 1 while the loop counters are zeroed for the coming run.
    uint8_t countersClean = 1;
    // No main body: no commands, or the first command jumps over all of them.
    uint8_t noMainCode = 0;
    // getAbsoluteTime at construction and at every load.
    double loadTime = 0;
    // The process-wide stamp (vm::nextStamp) of the construction or the latest
    // load: what decides whether code was replaced, since two loads can share a clock reading
    // and the clock can step back.
    uint64_t loadStamp = 0;
    // The stamp of the table of own functions by name: it moves whenever a function is added or
    // the functions are deleted.
    uint64_t functionsStamp() const { return firstFunctions.stamp(); }
    // Whether no command of the code carries this text (a name, a member, a call, a constant): then
    // no name the code reads is the text. The machine asks it of the running event's name, so that
    // its parameter reads need not compare every name with it. Remembered for the last few texts
    // (a script's events take turns) until the code is loaded again.
    bool lacksCommandText(const TString& text);

private:
    // Walks below this depth of joins; a deeper chain is not followed.
    static constexpr int maxJoinDepth = 64;

    TScriptFunction* findOwnFunction(const TString& functionName) const;
    TScriptFunction* findFunctionAt(const TString& functionName, int depth);
    TScriptFunction* findFunctionHashedAt(const TString& functionName, uint32_t hash, int depth);
    TScriptFunction* findEventHandlerAt(const TString& handlerName, int depth);
    void collectEventHandlersAt(TList* list, const TString& handlerName, int depth);
    bool hasPendingClassesAt(int depth);
    bool allWithoutMainCodeAt(int depth);
    void resetLoopCountersAt(int depth);
    void registerNameCatchersAt(TKelnoVar* owner, int depth);
    // True when this script joins target, directly or through its joined classes.
    bool reaches(const TScript* target, int depth) const;
    // The "joinedclasses" variable's text after a change of the joined classes.
    void refreshJoinedClassesText();
    // Fills the object model's command list from code.
    void publishCommands();
    void deleteFunctions();
    // One cache per call command, and each position's slot (-1 for other commands).
    void makeCallSites();
    void dropCallSites();
    // The profile lines of this script's own samples, sorted, appended to lines.
    void appendOwnProfileLines(TStringList* lines, const TString& indent, double elapsed);

    // The named functions in the order they were added; owned.
    std::vector<TScriptFunction*> functionOrder;
    // Functions and event functions in the order they were made; not owned.
    std::vector<TScriptFunction*> creationOrder;
    // The first function of each name, for the lookups; not owned.
    THashList firstFunctions;
    // Scripts that have joined this one; not owned.
    TList joinedBy;
    // The call commands' caches (see callSiteAt) and each position's entry among them (null for
    // other commands); the entries stay where they are until the next makeCallSites or
    // dropCallSites.
    std::vector<CallSiteCache> callSites;
    std::unique_ptr<CallSiteCache*[]> callSiteByPosition;
    size_t callSitePositions = 0;
    // lacksCommandText's answers: the text asked, the load they were found for, the answer.
    struct TextAbsence {
        TString text;
        uint64_t loadStamp = 0;
        bool absent = false;
    };
    static constexpr int textAbsenceSlots = 4;
    TextAbsence textAbsence[textAbsenceSlots];
    int nextTextAbsenceSlot = 0;
    // The event functions by the case-folding hash of their name, to find an equal one fast.
    std::unordered_multimap<uint32_t, TEventFunction*> eventFunctionIndex;
};

namespace vm {

// A joined class as a compiled script; null for another kind of TScript.
inline TCompiledScript* asCompiledScript(TScript* script) {
    // Only TCompiledScript sets the flag (nothing derives from it).
    return script && script->compiledCode ? static_cast<TCompiledScript*>(script) : nullptr;
}

}  // namespace vm

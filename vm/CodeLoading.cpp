// The per-object state's code: loading, relinking the function variables, leaving classes, and the
// frame pass that counts the timers down and runs the queued events.
#include "base/Clock.h"
#include "base/TStringList.h"
#include "script/ScriptSwitches.h"
#include "script/TKelnoVar.h"
#include "script/TScriptExecutionStats.h"
#include "script/TScriptFunction.h"
#include "script/TScriptMachine.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "vm/Stamps.h"
#include "vm/TCompiledScript.h"
#include "vm/TQueuedEvent.h"
#include "vm/TScriptStateImpl.h"
#include "vm/TSuspendedCall.h"
#include "vm/TVarHandle.h"
#include "vm/hooks.h"

namespace {

// Joins never form a cycle, but a walk still stops at this depth.
constexpr int maxJoinDepth = 64;

// The execution statistics hold at most this many entries.
constexpr int maxExecutionStats = 10000;

// Gives null for a missing script or a script without a class list, so callers can go on without
// testing either. The index is passed on as it is and must lie below joinedCount.
TScript* joinedAt(TScript* script, int index) {
    return script && script->joinedClasses ? static_cast<TScript*>(script->joinedClasses->get(index))
                                           : nullptr;
}

// Counts zero for a null script or one without a class list; the loops over joined classes in this
// file rely on that to do nothing in those cases.
int joinedCount(TScript* script) {
    return script && script->joinedClasses ? script->joinedClasses->count() : 0;
}

// Adds the event bits of a script and, recursively, of its joined classes to low and high. It only
// sets bits, so the caller must start from zero. A class reached by two paths is visited twice,
// which changes nothing in an OR.
void orEventWords(TScript* script, uint32_t& low, uint32_t& high, int depth) {
    if (!script || depth >= maxJoinDepth) return;
    if (TCompiledScript* compiled = vm::asCompiledScript(script)) {
        low |= compiled->headerEvents;
        high |= compiled->nameEvents;
    }
    for (int i = 0; i < joinedCount(script); ++i) orEventWords(joinedAt(script, i), low, high, depth + 1);
}

// An existing variable of the function's name is taken over rather than a second one made, so when
// several scripts define the same name, the one published last wins.
void publishFunctionsOf(TScript* script, TKelnoVar* owner) {
    TCompiledScript* compiled = vm::asCompiledScript(script);
    if (!compiled) return;
    for (int i = 0; i < compiled->functionCount(); ++i) {
        TScriptFunction* function = compiled->functionAt(i);
        if (!function) continue;
        TKelnoVar* var = owner->findVar(function->name);
        if (!var) var = owner->createVar(function->name);
        if (var) var->setReference(function);
    }
}

// The owner's entry of the current statistics period; made while there is room. An entry left by
// a dead object at the same address is replaced, so every entry belongs to a live object.
TScriptExecutionStats* statsEntryOf(TScriptUniverse* universe, TKelnoVar* owner) {
    THashList* table = universe->executionStats;
    if (!table) return nullptr;
    const TString key = TScriptExecutionStats::keyOf(owner);
    auto* entry = static_cast<TScriptExecutionStats*>(table->find(key));
    if (entry && entry->object->readObject() != owner) {
        table->remove(entry);
        delete entry;
        entry = nullptr;
    }
    // A stale entry is removed before this count, so its replacement finds room even in a full
    // table: 10000 entries become 9999, and the new one fits. An object without an entry gets null
    // when the table is full, and its pass goes unrecorded.
    if (!entry && table->count() < maxExecutionStats) {
        entry = new TScriptExecutionStats(owner);
        table->add(entry);
    }
    return entry;
}

}  // namespace

TCompiledScript* TScriptStateImpl::compiled() const {
    return vm::asCompiledScript(compiledScript);
}

// --- code ------------------------------------------------------------------------------------------

void TScriptStateImpl::loadCode(const TString& code) {
    if (!compiledScript) compiledScript = machineServices().newScript(TString());
    if (!compiledScript) return;
    TCompiledScript* script = compiled();
    // The rights are set before the code is loaded and the catchers registered after it; relink
    // then publishes the functions the load produced.
    if (script && owner) script->setRightsFrom(owner);
    compiledScript->loadCode(code);
    if (script && owner) script->registerCatchers(owner);
    relink();
    // A script with neither code nor joined classes has nothing to create, so the filter goes off
    // and no created event is queued. Otherwise the filter is left alone here; runQueue turns it
    // on when the created event comes up.
    if (!compiledScript->hasCode() && joinedCount(compiledScript) == 0) {
        filterActive = false;
    } else {
        queueCreatedEvent();
    }
}

// Takes ownership of the script and deletes the one held before. Null is ignored and leaves the
// present script in place.
void TScriptStateImpl::setCompiledScript(TScript* script) {
    if (!script) return;
    deleteSuspendedCalls();
    // Handing in the script already held must not delete it, since it is used again right below.
    if (script != compiledScript) {
        delete compiledScript;
        compiledScript = script;
    }
    // Names still waiting to be left were meant for the previous set of classes and must not be
    // applied to this one.
    deleteLeaveList();
    TCompiledScript* loaded = compiled();
    if (loaded && owner) {
        loaded->setRightsFrom(owner);
        loaded->registerCatchers(owner);
    }
    relink();
    if (!compiledScript->hasCode() && joinedCount(compiledScript) == 0) {
        filterActive = false;
    } else {
        queueCreatedEvent();
    }
}

void TScriptStateImpl::clearScript() {
    // The suspended runs first: they hold frames of the script's functions.
    deleteSuspendedCalls();
    delete compiledScript;
    compiledScript = nullptr;
    deleteLeaveList();
}

void TScriptStateImpl::rebuildEventMask() {
    uint32_t low = 0;
    uint32_t high = 0;
    // Collected in locals starting at zero and then assigned, so the bits of a class that has been
    // left disappear from the mask.
    orEventWords(compiledScript, low, high, 0);
    eventMaskLow = low;
    eventMaskHigh = high;
}

void TScriptStateImpl::publishFunctions() {
    if (!compiledScript || !owner) return;
    // From last to first, with the script itself after all classes, because the last one published
    // wins. If the script and its classes A and B, joined in that order, all define f, then B's f
    // is written, then A's, and the script's own f stays.
    for (int i = joinedCount(compiledScript) - 1; i >= 0; --i)
        publishFunctionsOf(joinedAt(compiledScript, i), owner);
    publishFunctionsOf(compiledScript, owner);
}

// Has to follow every change to the code or to the set of joined classes: it brings the event mask
// and the owner's function variables up to date, and takes the stamp that reattachReloadedClasses
// compares classes against.
void TScriptStateImpl::relink() {
    loadTime = getAbsoluteTime();
    loadStamp = vm::nextStamp();
    rebuildEventMask();
    publishFunctions();
}

void TScriptStateImpl::reattachReloadedClasses() {
    bool reattached = false;
    for (int i = 0; i < joinedCount(compiledScript); ++i) {
        TCompiledScript* cls = vm::asCompiledScript(joinedAt(compiledScript, i));
        // Stamps, not clock readings: a class loaded within the same clock reading as the relink,
        // or after the clock stepped back, was still loaded later.
        if (!cls || cls->loadStamp <= loadStamp) continue;
        if (owner) cls->registerCatchers(owner);
        reattached = true;
    }
    // Once, after the loop, because relink moves loadStamp forward. With loadStamp 10 and classes
    // stamped 12 and 14, relinking after the first would make the second look old and skip its
    // catchers.
    if (reattached) relink();
}

// --- joining and leaving classes -------------------------------------------------------------------

void TScriptStateImpl::joinClass(const TString& className, bool deferred) {
    TScriptUniverse* universe = currentUniverse;
    // A class without a name would be asked for from the server like any other.
    if (!owner || !universe || className.isEmpty()) return;
    // A deferred join leaves creating the script, registering catchers and relinking to the
    // caller, so that setJoinedClasses does them once for the whole list.
    if (!deferred) {
        if (!compiledScript) loadCode(TString());
        // Cancels a leave still pending for this class; otherwise the next processLeaveList would
        // take out the class just joined.
        removeFromLeaveList(className);
    }
    TCompiledScript* script = compiled();
    if (!script) return;
    TScript* cls = universe->getClass(className, true);
    TCompiledScript* joining = vm::asCompiledScript(cls);
    if (!joining || !script->joinedClasses || script->joinedClasses->indexOf(cls) >= 0) return;
    // Refused quietly: scripts learn it from isinclass.
    if (!joining->canBeJoinedBy(owner)) return;
    if (!script->addJoinedClass(cls)) return;
    if (!deferred) {
        joining->registerCatchers(owner);
        relink();
    }
}

void TScriptStateImpl::setJoinedClasses(const TString& list) {
    // Backwards, since leaveClass takes the class out of the list being walked and would shift the
    // later ones.
    for (int i = joinedCount(compiledScript) - 1; i >= 0; --i) leaveClass(joinedAt(compiledScript, i));
    if (!compiledScript) loadCode(TString());
    const TStringList names(list);
    for (int i = 0; i < names.count(); ++i) joinClass(names.get(i), true);
    if (TCompiledScript* script = compiled(); script && owner) script->registerCatchers(owner);
    relink();
}

void TScriptStateImpl::removeFromLeaveList(const TString& className) {
    if (!leaveList) return;
    for (int i = leaveList->count() - 1; i >= 0; --i) {
        auto* name = static_cast<TString*>(leaveList->get(i));
        if (!(*name == className)) continue;
        leaveList->removeAt(i);
        delete name;
    }
}

// Only notes the name; the class stays joined until processLeaveList runs. The list owns its
// copies of the names and holds each name once.
void TScriptStateImpl::addClassToLeave(const TString& className) {
    if (!leaveList) leaveList = new TList;
    for (int i = 0; i < leaveList->count(); ++i) {
        if (*static_cast<TString*>(leaveList->get(i)) == className) return;
    }
    leaveList->add(new TString(className));
}

bool TScriptStateImpl::isInClass(const TString& className) {
    if (!currentUniverse || !compiledScript || !compiledScript->joinedClasses) return false;
    TScript* cls = currentUniverse->findClass(className);
    return cls && compiledScript->joinedClasses->indexOf(cls) >= 0;
}

// Blanks the variables of the class's functions by name, including one that currently holds a
// function of the script or another class with the same name. The caller must relink afterwards to
// publish those again; it is not done here, so that several classes can be left with one relink.
void TScriptStateImpl::leaveClass(TScript* cls) {
    if (!cls || !compiledScript || !compiledScript->joinedClasses) return;
    if (compiledScript->joinedClasses->indexOf(cls) < 0) return;
    TCompiledScript* leaving = vm::asCompiledScript(cls);
    if (owner && leaving) {
        for (int i = 0; i < leaving->functionCount(); ++i) {
            TScriptFunction* function = leaving->functionAt(i);
            if (!function) continue;
            if (TKelnoVar* var = owner->findVar(function->name)) var->writeString(TString());
        }
    }
    if (TCompiledScript* script = compiled()) {
        script->removeJoinedClass(cls);
    } else {
        compiledScript->joinedClasses->remove(cls);
    }
}

void TScriptStateImpl::processLeaveList() {
    if (!leaveList) return;
    if (!compiledScript) {
        deleteLeaveList();
        return;
    }
    // The list is taken first: a class's functions are not run while it is left.
    TList* names = leaveList;
    // With the member reset, a name added while the classes are being left goes into a fresh list
    // and waits for the next call.
    leaveList = nullptr;
    bool left = false;
    for (int i = 0; i < names->count(); ++i) {
        auto* name = static_cast<TString*>(names->get(i));
        for (int j = 0; j < joinedCount(compiledScript); ++j) {
            TScript* cls = joinedAt(compiledScript, j);
            if (cls && cls->name == *name) {
                leaveClass(cls);
                left = true;
                // leaveClass has just changed the list this loop walks, so the walk ends here.
                break;
            }
        }
        delete name;
    }
    delete names;
    if (left) relink();
}

// --- the frame pass --------------------------------------------------------------------------------

void TScriptStateImpl::processEvents() {
    // For a paused or destroyed owner the whole pass is skipped: timers are not updated and queued
    // events stay queued.
    if ((owner && (owner->isPaused() || owner->destroyed)) || ownerGone || !currentUniverse) return;
    // Done before the queue runs, so that the events of this pass already find the functions of
    // reloaded classes.
    reattachReloadedClasses();
    updateTimers();

    if (eventQueue.count() > 0) {
        TCompiledScript* script = compiled();
        if (script && script->hasPendingClasses()) {
            // Held until every joined class has its code.
            waitingForClasses = true;
        } else {
            if (waitingForClasses) {
                // Cleared before the event is triggered, so onClassesDownloaded is sent once per
                // wait, ahead of running the held queue.
                waitingForClasses = false;
                if (owner) {
                    if (script) script->registerCatchers(owner);
                    owner->triggerEventParams("onClassesDownloaded", nullptr);
                }
            }
            runQueue();
        }
    }

    if (currentUniverse) timerReference = currentUniverse->scriptTime;
}

void TScriptStateImpl::runQueue() {
    // The current objects of the pass; kept weakly, since a handler may destroy them.
    const TVarHandle savedPlayer(currentPlayer);
    const TVarHandle savedBasePlayer(basePlayer);
    const TVarHandle savedNpc(currentNPC);
    const TVarHandle savedBaseNpc(baseNPC);
    currentPlayer = basePlayer = scriptLocalPlayers().localPlayer();
    // Any owner that is not a server NPC leaves both NPC objects null for the pass.
    currentNPC = baseNPC = owner && scriptActors().isServerNPC(owner) ? owner : nullptr;

    const bool profiling = functionProfilingEnabled;
    const double started = profiling ? getAbsoluteTime() : 0;
    // Taken before the loop, so events queued by handlers run and add to the time but not to the
    // count: with three waiting and one of them queueing two more, five run and the entry's count
    // grows by three.
    const int eventCount = eventQueue.count();

    // A handler can lead back into this function. Only the outermost pass resets the flag and
    // frees the retired events, since an outer runEvent may still be working on one of them.
    const bool outerPass = !runningQueue;
    runningQueue = true;
    bool createdRan = false;
    // Events queued meanwhile at the end run in the same pass.
    for (int i = 0; i < eventQueue.count() && !(owner && owner->destroyed); ++i) {
        TQueuedEvent* event = queuedAt(i);
        if (event->createdFlag) {
            filterActive = true;
            createdRan = true;
        }
        runEvent(event);
    }
    if (outerPass) runningQueue = false;
    // Also drops the events left over when the loop stopped early because a handler destroyed the
    // owner.
    clearEventQueue();
    if (outerPass) {
        for (int i = 0; i < retiredEvents.count(); ++i)
            delete static_cast<TQueuedEvent*>(retiredEvents.get(i));
        retiredEvents.clear();
    }

    if (owner) {
        if (profiling && compiledScript && currentUniverse) {
            if (TScriptExecutionStats* entry = statsEntryOf(currentUniverse, owner)) {
                entry->time += getAbsoluteTime() - started;
                entry->count += eventCount;
            }
        }
        if (!owner->destroyed) owner->afterScriptActions(createdRan);
    }

    currentPlayer = savedPlayer.get();
    basePlayer = savedBasePlayer.get();
    currentNPC = savedNpc.get();
    baseNPC = savedBaseNpc.get();
}

void TScriptStateImpl::onObjectDestroyed() {
    // From here on processEvents returns at once. The compiled script itself is not freed here.
    ownerGone = true;
    deleteScheduledEvents();
    releaseCatchers();
}

// --- named objects ---------------------------------------------------------------------------------

TKelnoVar* findScriptObject(const TString& name) {
    return currentUniverse ? currentUniverse->findVar(name) : nullptr;
}

void setScriptObjectMember(const TString& objectName, const TString& memberName, const TString& value) {
    // An unknown object name, or no current universe, makes this do nothing.
    if (TKelnoVar* object = findScriptObject(objectName)) object->setMemberString(memberName, value);
}

#include "script/TScriptUniverse.h"

#include <algorithm>

#include "base/Clock.h"
#include "base/Profiler.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "script/TEventObject.h"
#include "script/TKelnoListArrayVar.h"
#include "script/TKelnoPlayersArrayVar.h"
#include "script/TKelnoVarLink.h"
#include "script/TScript.h"
#include "script/TScriptExecutionStats.h"
#include "script/TScriptMachine.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverseProperties.h"
#include "script/TStaticVar.h"
#include "script/hooks.h"

Stamped<TScriptUniverse*> currentUniverse;

namespace {

// How far the script clock moves per tick, whatever the real time.
constexpr double tickLength = 0.05;
// A tick follows the growth of its active list this many times; objects added later run from
// the next tick on.
constexpr int maxListGrowthsPerTick = 31;

const TString& unknownObjectName() {
    static const TString& name = *new TString("unknown_object");
    return name;
}

// Deletes every object a table still owns, then the table.
void deleteTable(THashList*& table) {
    if (!table) return;
    table->clear(true);
    delete table;
    table = nullptr;
}

}  // namespace

TStringList& requestedClasses() {
    // Never destroyed: class scripts may consult it while other statics are torn down.
    static TStringList* const list = new TStringList;
    return *list;
}

TList& TScriptUniverse::universes() {
    static TList* const list = new TList;
    return *list;
}

// --- construction and destruction ---------------------------------------------------------

TScriptUniverse::TScriptUniverse() {
    objectKind = objectNative;
    valueKind = valueObject;
    classTable = TScriptUniverseProperties::get();
    universes().add(this);
    if (!currentUniverse) currentUniverse = this;

    orphanedLinks = new THashList;
    nativeObjects = new TList;
    classes = new THashList;
    activeList = new TList;
    machinePool = new TList;
    keptEventObjects = new THashList;
    executionStats = new THashList;
    players = new TList;
    npcs = new TList;
    allPlayers = new TList;

    TKelnoVar* arrays[] = {new TKelnoPlayersArrayVar("players", players),
                           new TKelnoListArrayVar("npcs", npcs),
                           new TKelnoListArrayVar("allplayers", allPlayers)};
    for (TKelnoVar* array : arrays) {
        array->setProtectedObject(2);
        addObject(array);
    }
}

TScriptUniverse::~TScriptUniverse() {
    // This universe is current while its contents go: their destruction files links into its
    // orphan table, takes objects out of its lists and reaches its machine.
    TScriptUniverse* previous = currentUniverse;
    currentUniverse = this;

    // Named objects: a pinned one belongs to its holder and is only let go.
    if (variables) {
        THashListIterator it(variables);
        while (THashListObject* object = it.next()) {
            auto* obj = static_cast<TKelnoVar*>(object);
            ownVariablesIfMade()->remove(obj);
            if (obj->pinCount() > 0) {
                obj->destroy();
            } else {
                delete obj;
            }
        }
    }

    // Native objects that no name held: nothing else frees them once the collector is gone.
    if (nativeObjects) {
        for (int i = nativeObjects->count() - 1; i >= 0; i = std::min(i - 1, nativeObjects->count() - 1)) {
            auto* native = static_cast<TStaticVar*>(nativeObjects->get(i));
            if (!native) continue;
            if (native->pinCount() > 0) {
                nativeObjects->set(i, nullptr);
                native->universe = nullptr;
                native->nativeIndex = -1;
            } else {
                delete native;
            }
        }
        delete nativeObjects;
        nativeObjects = nullptr;
    }

    if (classes) {
        THashListIterator it(classes);
        while (THashListObject* object = it.next()) {
            classes->remove(object);
            delete object;
        }
        delete classes;
        classes = nullptr;
    }

    // A listed object that was destroyed without being deleted (a control whose parent went, a
    // script's destroy) waits for a tick to delete it, and none comes now: it goes here as a tick
    // would, a pinned one staying with its holder. A deletion may destroy more listed objects
    // (its children) at any place of the list, so the walk repeats until it finds none.
    if (activeList) {
        for (bool deletedOne = true; deletedOne;) {
            deletedOne = false;
            for (int i = activeList->count() - 1; i >= 0; i = std::min(i - 1, activeList->count() - 1)) {
                auto* obj = static_cast<TKelnoVar*>(activeList->get(i));
                if (!obj || !obj->destroyed || obj->pinCount() > 0) continue;
                removeStepped(obj, i);
                deletedOne = true;
            }
        }
    }
    // The live objects still listed belong to others: only the list goes.
    delete activeList;
    activeList = nullptr;

    deleteTable(keptEventObjects);
    deleteTable(executionStats);
    deleteTable(previousExecutionStats);

    // The rest of this object (value, empty variable table) goes before the link table.
    clear();

    // A link still counted by a value outside this universe stays with that value, whose last
    // reference deletes it; the others are freed here.
    if (orphanedLinks) {
        THashListIterator it(orphanedLinks);
        while (THashListObject* object = it.next()) {
            auto* link = static_cast<TKelnoVarLink*>(object);
            link->orphanTable = nullptr;
            if (link->referenceCount <= 0) delete link;
        }
        orphanedLinks->clear(false);
        delete orphanedLinks;
        orphanedLinks = nullptr;
    }

    deleteMachines();
    delete machinePool;
    machinePool = nullptr;

    delete players;
    players = nullptr;
    delete npcs;
    npcs = nullptr;
    delete allPlayers;
    allPlayers = nullptr;

    universes().remove(this);
    currentUniverse = previous == this ? nullptr : previous;
}

// --- value ------------------------------------------------------------------------------------

void TScriptUniverse::clearVars() {
    if (variables) removeObjectsBelowRights(1);
}

double TScriptUniverse::readFloat() {
    return number;
}

TString TScriptUniverse::readString() {
    return text;
}

void TScriptUniverse::writeFloat(double value) {
    valueKind = valueNumber;
    number = value;
    text.clear();
    textValid = 1;
    clearReference();
}

void TScriptUniverse::writeString(const TString& value) {
    valueKind = valueText;
    text = value;
    number = value.toDouble();
    clearReference();
}

// --- tick ---------------------------------------------------------------------------------------

void TScriptUniverse::runAll() {
    PROFILE_SECTION("Scripts");
    TList& list = universes();
    for (int i = 0; i < list.count(); ++i) {
        if (auto* universe = static_cast<TScriptUniverse*>(list.get(i))) universe->tick();
    }
}

bool TScriptUniverse::removeStepped(TKelnoVar* obj, int index) {
    // The step may have moved the object: take it out by identity, never whatever now sits at
    // its old index.
    if (activeList->get(index) == obj) {
        activeList->removeAt(index);
    } else {
        const int at = activeList->indexOf(obj);
        // Taken out during its step: whoever did that keeps it.
        if (at < 0) return false;
        activeList->removeAt(at);
    }
    obj->inActiveList = 0;
    // A pinned object belongs to its holder; once let go, the collector frees it.
    if (obj->destroyed && obj->pinCount() == 0) {
        // A named object that is not native stays in the named objects when it is destroyed;
        // deleted here, it must not stay behind there.
        if (THashList* own = ownVariablesIfMade()) own->remove(obj);
        delete obj;
    }
    return true;
}

void TScriptUniverse::tick() {
    TScriptUniverse* previous = currentUniverse;
    currentUniverse = this;

    if (hostedMode() || scriptTime == 0) {
        scriptTime = getAbsoluteTime();
    } else {
        scriptTime += tickLength;
    }
    ++tickCount;
    running = 1;

    // The list itself and the stamp stay the same during the walk (steps change the list's
    // contents, never the list).
    TList& list = *activeList;
    const int32_t stamp = tickCount;
    int bound = list.count();
    int growths = 0;
    for (int i = 0; i < bound; ++i) {
        auto* obj = static_cast<TKelnoVar*>(list.get(i));
        if (!obj) continue;
        // A destroyed object never runs again; it is deleted even while paused.
        if (!obj->destroyed) {
            if (obj->tickStamp() == stamp || obj->isPaused()) continue;
            obj->setTickStamp(stamp);
            obj->processEvents();
        }

        int expected = bound;
        if ((obj->destroyed || (obj->inActiveList && !obj->hasPendingWork())) && removeStepped(obj, i)) {
            --i;
            --expected;
        }
        const int count = list.count();
        if (count <= expected) {
            bound = count;
        } else {
            ++growths;
            bound = growths <= maxListGrowthsPerTick ? count : expected;
        }
    }

    running = 0;
    inputDeltas().resetInputDeltas();
    hostProgram().beforeScriptTick();
    collectIfDue();

    currentUniverse = previous;
}

void TScriptUniverse::collectIfDue() {
    const double now = getAbsoluteTime();
    if (lastCollection == 0) {
        lastCollection = now;
    } else if (now >= lastCollection + 10) {
        collectGarbage();
    }
}

// --- named objects --------------------------------------------------------------------------------

void TScriptUniverse::addObject(TKelnoVar* obj) {
    if (!obj || !variables) return;
    if (obj->name != unknownObjectName()) {
        if (TKelnoVar* existing = findVar(obj->name)) ownVariables()->remove(existing);
        obj->reattachByName();
    }
    ownVariables()->add(obj);
}

void TScriptUniverse::removeObject(TKelnoVar* obj) {
    if (THashList* own = obj ? ownVariablesIfMade() : nullptr) own->remove(obj);
}

void TScriptUniverse::removeObjectsBelowRights(int level) {
    if (!variables) return;
    // The iterator follows removals, also those made by the destructors it sets off.
    THashListIterator it(variables);
    while (THashListObject* object = it.next()) {
        auto* obj = static_cast<TKelnoVar*>(object);
        if (obj->protectionLevel >= level) continue;
        ownVariablesIfMade()->remove(obj);
        // A pinned object belongs to its holder: it only dies for the scripts.
        if (obj->pinCount() > 0) {
            obj->destroy();
        } else {
            delete obj;
        }
    }
}

void TKelnoVar::reattachByName() {
    TScriptUniverse* universe = currentUniverse;
    if (!universe || name.isEmpty()) return;
    if (universe->orphanedLinks) {
        auto* link = static_cast<TKelnoVarLink*>(universe->orphanedLinks->find(name));
        // An object that is already referred to keeps its own link: every link whose target is
        // alive must be its target's ownLink, or destroying the target would leave it pointing
        // at freed memory. The dead object's references then stay dead.
        if (link && !ownLink()) {
            universe->orphanedLinks->remove(link);
            link->orphanTable = nullptr;
            link->target = this;
            setOwnLink(link);
        }
    }
    if (universe->keptEventObjects) {
        auto* kept = static_cast<TEventObject*>(universe->keptEventObjects->find(name));
        TScriptState* state = kept ? createScriptState() : nullptr;
        if (state && state->eventObject != kept) {
            // The state owns its catcher table, so the kept one leaves the universe's table (one
            // owner only) and goes back there when this object dies. Catchers the object already
            // had move into it.
            universe->keptEventObjects->remove(kept);
            if (TEventObject* own = state->eventObject) {
                kept->takeCatchersOf(*own);
                delete own;
            }
            kept->fromKeptTables = true;
            state->eventObject = kept;
        }
    }
}

// --- classes ----------------------------------------------------------------------------------------

int32_t TScriptUniverse::rightsForNewClass(const TString& name) {
    static const TString& serverSideClassPrefix = *new TString("kani::");
    if (name.startsWith(serverSideClassPrefix)) return 0;
    return isOfflineOrLoginServer();
}

TScript* TScriptUniverse::findClass(const TString& name) {
    return classes ? static_cast<TScript*>(classes->find(name)) : nullptr;
}

TScript* TScriptUniverse::getClass(const TString& name, bool loadCode) {
    if (TScript* existing = findClass(name)) return existing;
    if (!classes) return nullptr;
    auto* script = machineServices().newScript(name);
    script->rightsLevel = rightsForNewClass(name);
    classes->add(script);
    if (loadCode && requestedClasses().indexOf(name) < 0) script->loadClassFile();
    return script;
}

void TScriptUniverse::deleteUnusedClasses() {
    if (!classes) return;
    THashListIterator it(classes);
    while (THashListObject* object = it.next()) {
        auto* script = static_cast<TScript*>(object);
        if (script->userCount > 0 || (script->rightsLevel != 0 && script->hasCode())) continue;
        requestedClasses().removeAll(script->name);
        classes->remove(script);
        delete script;
    }
}

// --- machines ------------------------------------------------------------------------------------------

TScriptMachine* TScriptUniverse::allocMachine() {
    if (machinePool && machinePool->count() > 0) {
        const int last = machinePool->count() - 1;
        auto* pooled = static_cast<TScriptMachine*>(machinePool->get(last));
        machinePool->removeAt(last);
        return pooled;
    }
    return machineServices().newScriptMachine();
}

void TScriptUniverse::releaseMachine(TScriptMachine* scriptMachine) {
    if (!scriptMachine || !machinePool) return;
    if (machinePool->indexOf(scriptMachine) < 0) machinePool->add(scriptMachine);
}

void TScriptUniverse::deleteMachines() {
    TScriptMachine* running = std::exchange(machine, nullptr);
    if (machinePool) {
        for (int i = 0; i < machinePool->count(); ++i) {
            auto* pooled = static_cast<TScriptMachine*>(machinePool->get(i));
            // The running machine may have been given back already: delete it once.
            if (pooled == running) running = nullptr;
            delete pooled;
        }
        machinePool->clear();
    }
    delete running;
}

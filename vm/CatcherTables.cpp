// The per-object state's catchers: registering the owner on catcher tables (its own, the
// universe's, another object's, or one kept by the universe for a name no live object has),
// removing it again, and what becomes of the owner's registrations and own table when it dies.
//
// Registrations are remembered by table name, never by pointer: a table may move between an
// object and the universe's kept tables, or be deleted, while its catchers live on.
#include <algorithm>

#include "script/TEventObject.h"
#include "script/TKelnoVar.h"
#include "script/TScriptUniverse.h"
#include "vm/TScriptStateImpl.h"

namespace {

const TString& universeName() {
    static const TString& name = *new TString("universe");
    return name;
}

const TString& unknownObjectName() {
    static const TString& name = *new TString("unknown_object");
    return name;
}

// The catcher table of a live object; with create, its state and table are made when missing,
// a new table taking tableName.
TEventObject* tableOfObject(TKelnoVar* object, const TString& tableName, bool create) {
    TScriptState* state = create ? object->createScriptState() : object->scriptState;
    if (!state) return nullptr;
    if (!state->eventObject && create) state->eventObject = TEventObject::newTable(tableName);
    return state->eventObject;
}

// The table a name stands for (see TScriptStateImpl.h); with create, whatever is missing is
// made. Null when there is none to be had.
TEventObject* resolveTable(TScriptStateImpl& state, const TString& objectName, bool create) {
    if (objectName.isEmpty()) {
        if (!state.owner) return nullptr;
        if (!state.eventObject && create) state.eventObject = TEventObject::newTable(state.owner->name);
        return state.eventObject;
    }
    TScriptUniverse* universe = currentUniverse;
    if (!universe) return nullptr;
    TKelnoVar* object = objectName == universeName() ? universe : universe->findVar(objectName);
    if (object && !object->destroyed) return tableOfObject(object, objectName, create);

    THashList* kept = universe->keptEventObjects;
    if (!kept) return nullptr;
    auto* table = static_cast<TEventObject*>(kept->find(objectName));
    if (table || !create || kept->count() >= TScriptUniverse::maxKeptEventObjects) return table;
    table = TEventObject::newTable(objectName);
    kept->add(table);
    return table;
}

void noteCaughtObject(TScriptStateImpl& state, const TString& name) {
    if (std::find(state.caughtObjects.begin(), state.caughtObjects.end(), name) == state.caughtObjects.end())
        state.caughtObjects.push_back(name);
}

// The table is going away for good: its catchers no longer need to unregister from it.
void forgetTableInCatchers(const TEventObject& table) {
    table.forEachCatcher([&table](TKelnoVar* catcher) {
        auto* state = dynamic_cast<TScriptStateImpl*>(catcher->scriptState);
        if (state) std::erase(state->caughtObjects, table.name);
    });
}

}  // namespace

// --- registering and removing ----------------------------------------------------------------------

bool TScriptStateImpl::catchEvent(const TString& objectName, const TString& eventName,
                                  const TString& functionName) {
    TEventObject* table = resolveTable(*this, objectName, true);
    if (!table) return false;
    table->addCatcher(eventName, owner, functionName);
    // Remembered under the name it was asked by, so that the same lookup finds it again.
    if (table != eventObject) noteCaughtObject(*this, objectName);
    return true;
}

bool TScriptStateImpl::catchEventOf(TKelnoVar* object, const TString& eventName,
                                    const TString& functionName) {
    if (!object || object->destroyed) return false;
    TEventObject* table = nullptr;
    if (object == owner) {
        table = resolveTable(*this, TString(), true);
    } else {
        table = tableOfObject(object, object == currentUniverse ? universeName() : object->name, true);
    }
    if (!table) return false;
    table->addCatcher(eventName, owner, functionName);
    if (table != eventObject) {
        const TString& name = object == currentUniverse ? universeName() : object->name;
        if (!name.isEmpty() && name != unknownObjectName()) noteCaughtObject(*this, name);
    }
    return true;
}

void TScriptStateImpl::ignoreEvent(const TString& objectName, const TString& eventName) {
    if (!owner || eventName.isEmpty()) return;
    if (TEventObject* table = resolveTable(*this, objectName, false)) table->removeCatcher(owner, eventName);
}

void TScriptStateImpl::ignoreEvents(const TString& objectName) {
    if (!owner) return;
    if (TEventObject* table = resolveTable(*this, objectName, false)) table->removeCatcher(owner);
}

TEventObject* TScriptStateImpl::findEventObject(const TString& objectName) {
    return resolveTable(*this, objectName, false);
}

TString TScriptStateImpl::getCatcherFunctionName(const TString& objectName, const TString& eventName) {
    TEventObject* table = findEventObject(objectName);
    TEventCatcherList* list = table ? table->findList(eventName) : nullptr;
    return list ? list->getFunctionName(owner) : TString();
}

// --- death -----------------------------------------------------------------------------------------

void TScriptStateImpl::removeOwnCatches() {
    // Taken first: nothing below adds to it, but the walk must not see it change.
    std::vector<TString> names;
    names.swap(caughtObjects);
    if (!owner) return;
    for (const TString& name : names) {
        if (TEventObject* table = resolveTable(*this, name, false)) table->removeCatcher(owner);
    }
}

void TScriptStateImpl::releaseCatchers() {
    removeOwnCatches();
    TEventObject* table = eventObject;
    if (!table) return;
    eventObject = nullptr;
    // It may have caught its own events.
    if (owner) table->removeCatcher(owner);

    TScriptUniverse* universe = currentUniverse;
    THashList* kept = universe ? universe->keptEventObjects : nullptr;
    if (kept && table->fromKeptTables) {
        // Back to where it came from. Should a table of its name have been made meanwhile, the
        // catchers come together in that one.
        if (auto* same = static_cast<TEventObject*>(kept->find(table->name))) {
            same->takeCatchersOf(*table);
            delete table;
        } else {
            kept->add(table);
        }
        return;
    }
    const bool transient = owner && owner->transient;
    if (kept && table->hasLists() && !transient && kept->count() < TScriptUniverse::maxKeptEventObjects &&
        !table->name.isEmpty() && table->name != unknownObjectName() && !kept->find(table->name)) {
        kept->add(table);
        return;
    }
    if (transient) forgetTableInCatchers(*table);
    delete table;
}

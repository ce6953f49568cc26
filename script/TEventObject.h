// TEventObject: the catcher table of one object: one TEventCatcherList per event name, found
// ignoring letter case. Triggering an event on the object hands it to every live catcher of that
// event as a queued named event carrying the table's name.
//
// A table belongs to its object's script state. When the object dies, the universe may keep the
// table under its name (keptEventObjects), so that catchers registered on it, or on a name no
// object had yet, reach the next object registered under that name; that object's state then
// takes the table over, and gives it back to the kept tables when it dies in turn. Who keeps
// which table is the per-object state's and the universe's business; this class only holds the
// lists.
//
// Game thread only.
#pragma once

#include "base/THashList.h"
#include "base/THashListObject.h"
#include "base/TString.h"
#include "script/TEventCatcherList.h"

class TKelnoVar;

class TEventObject : public THashListObject {
public:
    // A table that keeps no catchers of its own: a base for tables that keep them their own way
    // (see hasCatchersFor). The catcher code makes its tables with newTable.
    explicit TEventObject(const TString& name = TString()) : THashListObject(name) {}
    // An empty table of that name that keeps its catchers in its lists.
    static TEventObject* newTable(const TString& name);
    TEventObject(const TEventObject&) = delete;
    TEventObject& operator=(const TEventObject&) = delete;
    // Deletes every list with its entries.
    ~TEventObject() override;

    // Hands the event to every live catcher registered for eventName (a dead catcher's entry is
    // dropped); each catcher's state queues its own copy of params, which stay the caller's.
    virtual void dispatchEvent(const TString& eventName, TKelnoVar* params);

    // Registers the catcher for the event (see TEventCatcherList::addCatcher); a new list is
    // named with the lower-cased event name. Nothing for a null catcher or an empty event name.
    void addCatcher(const TString& eventName, TKelnoVar* catcher, const TString& functionName);
    // Removes the object's entry from every list / from the list of one event. A list left
    // empty is deleted (kept, empty, while a delivery runs).
    void removeCatcher(TKelnoVar* object);
    void removeCatcher(TKelnoVar* object, const TString& eventName);
    // The list of the event, ignoring case; null when none.
    TEventCatcherList* findList(const TString& eventName) const;
    // Whether anyone catches the event: for a table made by newTable, whether it has the event's
    // list; any other table may have catchers for every event and answers true.
    virtual bool hasCatchersFor(const TString& eventName) const;
    bool hasLists() const { return lists.count() > 0; }
    // Calls visit(catcher) for every live catcher of every list (once per entry).
    template <typename Visit>
    void forEachCatcher(Visit visit) const;
    // Registers every live catcher of other here, under the same event and function names
    // (entries already here keep their places); other is left as it was.
    void takeCatchersOf(const TEventObject& other);

    // Set while the table was taken from the universe's kept tables by an object of its name:
    // it goes back there when that object dies.
    bool fromKeptTables = false;

private:
    void removeFrom(TEventCatcherList* list, TKelnoVar* object);

    // TEventCatcherList by lower-cased event name; owned.
    THashList lists;
    // Deliveries running on this table; emptied lists are not deleted meanwhile.
    int delivering = 0;
    // Set by newTable.
    bool keepsCatchers = false;
};

template <typename Visit>
void TEventObject::forEachCatcher(Visit visit) const {
    lists.forEachObject([&visit](THashListObject* object) {
        auto* list = static_cast<TEventCatcherList*>(object);
        for (int i = 0; i < list->count(); ++i) {
            if (TKelnoVar* catcher = list->catcherAt(i)) visit(catcher);
        }
    });
}

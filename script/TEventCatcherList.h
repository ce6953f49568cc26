// TEventCatcherList: the objects that catch one event of one object, in the order they asked.
//
// It lives in the catcher table (TEventObject) of the object whose event it is, under the
// lower-cased event name, and carries that table's name as the source name of every delivery.
// Each entry holds its catcher through a counted reference, so a catcher that dies reads as
// null: delivery drops such an entry instead of reaching freed memory. The function name given
// at registration stays with the entry; the catcher's state asks for it when the event runs.
//
// Game thread only.
#pragma once

#include <vector>

#include "base/THashListObject.h"
#include "base/TString.h"

class TKelnoVar;

class TEventCatcherList : public THashListObject {
public:
    // The list of eventName (stored lower-cased) in the table named objectName.
    TEventCatcherList(const TString& eventName, const TString& objectName);
    TEventCatcherList(const TEventCatcherList&) = delete;
    TEventCatcherList& operator=(const TEventCatcherList&) = delete;
    ~TEventCatcherList() override;

    // An entry that already refers to the catcher takes the new function name and keeps its
    // place; otherwise a new entry is appended. Nothing for a null catcher.
    void addCatcher(TKelnoVar* catcher, const TString& functionName);
    // Removes the first entry that refers to the object; false when there is none.
    bool removeCatcher(TKelnoVar* object);
    // Queues the event (the list's name, from the list's object name) on every live catcher in
    // entry order; entries of dead catchers are removed on the way. The catchers' states copy
    // params, which stay the caller's.
    void deliver(TKelnoVar* params);
    // The function name of the first entry that refers to the catcher; empty when none.
    TString getFunctionName(TKelnoVar* catcher) const;

    int count() const { return static_cast<int>(entries.size()); }
    bool isEmpty() const { return entries.empty(); }
    // The catcher of an entry; null once it has died (or out of range).
    TKelnoVar* catcherAt(int index) const;
    TString functionNameAt(int index) const;

    // The name of the table the list was made in: the source name of every delivery.
    const TString objectName;

private:
    struct Entry {
        // An unnamed object whose value refers to the catcher; owned.
        TKelnoVar* holder;
        TString functionName;
    };
    static TKelnoVar* catcherOf(const Entry& entry);
    int indexOf(TKelnoVar* object) const;
    void eraseAt(int index);

    std::vector<Entry> entries;
};

/*
 * Keeps an ordered list of event catchers, each held through a small heap object whose value
 * refers to the catcher. Adding, removing and looking up a name share one linear search by object
 * identity, so a catcher has at most one entry. Delivery walks the same entries, passes the event
 * on and prunes those whose reference has gone null.
 */
#include "script/TEventCatcherList.h"

#include "script/TKelnoVar.h"
#include "script/TKelnoVarLink.h"

TEventCatcherList::TEventCatcherList(const TString& eventName, const TString& objectName)
    : THashListObject(eventName.toLower()), objectName(objectName) {}

TEventCatcherList::~TEventCatcherList() {
    for (Entry& entry : entries) delete entry.holder;
}

// The referenced object itself, not what it may refer to in turn: entries stand for the
// objects that registered, whatever their values hold.
TKelnoVar* TEventCatcherList::catcherOf(const Entry& entry) {
    TKelnoVarLink* link = entry.holder->reference;
    return link ? link->target : nullptr;
}

// A null argument would match a dead entry, so callers turn null away first.
int TEventCatcherList::indexOf(TKelnoVar* object) const {
    for (int i = 0; i < count(); ++i) {
        if (catcherOf(entries[i]) == object) return i;
    }
    return -1;
}

void TEventCatcherList::eraseAt(int index) {
    TKelnoVar* holder = entries[index].holder;
    // The entry leaves the vector before its holder is deleted, so nothing run by the deletion can
    // meet a dangling holder.
    entries.erase(entries.begin() + index);
    delete holder;
}

void TEventCatcherList::addCatcher(TKelnoVar* catcher, const TString& functionName) {
    if (!catcher) return;
    const int at = indexOf(catcher);
    if (at >= 0) {
        entries[at].functionName = functionName;
        return;
    }
    auto* holder = new TKelnoVar(TString());
    holder->setReference(catcher);
    entries.push_back(Entry{holder, functionName});
}

bool TEventCatcherList::removeCatcher(TKelnoVar* object) {
    if (!object) return false;
    const int at = indexOf(object);
    if (at < 0) return false;
    eraseAt(at);
    return true;
}

void TEventCatcherList::deliver(TKelnoVar* params) {
    // By index, re-reading the count: a catcher's receiving may change the list.
    for (int i = 0; i < count();) {
        TKelnoVar* catcher = catcherOf(entries[i]);
        if (!catcher) {
            eraseAt(i);
            // The next entry has moved into slot i, so i stays: with A, a dead entry and C, index
            // 1 is read twice and C still gets the event.
            continue;
        }
        catcher->receiveEvent(objectName, name, params);
        ++i;
    }
}

TString TEventCatcherList::getFunctionName(TKelnoVar* catcher) const {
    if (!catcher) return TString();
    const int at = indexOf(catcher);
    return at >= 0 ? entries[at].functionName : TString();
}

TKelnoVar* TEventCatcherList::catcherAt(int index) const {
    return index >= 0 && index < count() ? catcherOf(entries[index]) : nullptr;
}

TString TEventCatcherList::functionNameAt(int index) const {
    return index >= 0 && index < count() ? entries[index].functionName : TString();
}

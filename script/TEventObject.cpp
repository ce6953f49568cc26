/*
 * Maps event names to catcher lists and passes registration, removal and dispatch on to the list
 * concerned. A list is made when the first catcher registers for its event. The count of running
 * deliveries, raised by dispatch and tested by removal, keeps a list alive while a delivery loop
 * may still be using it.
 */
#include "script/TEventObject.h"

#include <vector>

#include "script/TEventCatcherList.h"

TEventObject* TEventObject::newTable(const TString& name) {
    auto* table = new TEventObject(name);
    table->keepsCatchers = true;
    return table;
}

TEventObject::~TEventObject() {
    lists.clear(true);
}

bool TEventObject::hasCatchersFor(const TString& eventName) const {
    return !keepsCatchers || findList(eventName) != nullptr;
}

TEventCatcherList* TEventObject::findList(const TString& eventName) const {
    return static_cast<TEventCatcherList*>(lists.findNoCase(eventName));
}

void TEventObject::dispatchEvent(const TString& eventName, TKelnoVar* params) {
    TEventCatcherList* list = findList(eventName);
    if (!list) return;
    // A counter rather than a flag, so that when a nested delivery ends the outer one still
    // protects its list.
    ++delivering;
    list->deliver(params);
    --delivering;
}

void TEventObject::addCatcher(const TString& eventName, TKelnoVar* catcher, const TString& functionName) {
    if (!catcher || eventName.isEmpty()) return;
    TEventCatcherList* list = findList(eventName);
    if (!list) {
        list = new TEventCatcherList(eventName, name);
        lists.add(list);
    }
    list->addCatcher(catcher, functionName);
}

void TEventObject::removeFrom(TEventCatcherList* list, TKelnoVar* object) {
    if (!list->removeCatcher(object) || !list->isEmpty() || delivering > 0) return;
    // Taken out of the table before it is deleted, so no lookup can find a freed list.
    lists.remove(list);
    delete list;
}

void TEventObject::removeCatcher(TKelnoVar* object) {
    if (!object) return;
    // Collected first: removing deletes emptied lists.
    std::vector<TEventCatcherList*> all;
    lists.forEachObject(
        [&all](THashListObject* list) { all.push_back(static_cast<TEventCatcherList*>(list)); });
    for (TEventCatcherList* list : all) removeFrom(list, object);
}

void TEventObject::removeCatcher(TKelnoVar* object, const TString& eventName) {
    if (!object) return;
    if (TEventCatcherList* list = findList(eventName)) removeFrom(list, object);
}

void TEventObject::takeCatchersOf(const TEventObject& other) {
    // Taking from itself would add nothing, and would register into the lists being walked.
    if (&other == this) return;
    other.lists.forEachObject([this](THashListObject* object) {
        auto* list = static_cast<TEventCatcherList*>(object);
        for (int i = 0; i < list->count(); ++i) {
            // A dead catcher reads as null and is left out, so a list holding only dead ones
            // creates no list here.
            if (TKelnoVar* catcher = list->catcherAt(i))
                addCatcher(list->name, catcher, list->functionNameAt(i));
        }
    });
}

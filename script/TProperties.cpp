#include "script/TProperties.h"

#include "base/TStringList.h"
#include "script/TScriptProperty.h"

namespace {

// Every class table by class name. Made on first use, so that tables built by static
// initialisers of any unit find it whatever the order of those units; never destroyed, because
// the tables it lists live until the process ends.
THashList& classTableRegistry() {
    static THashList* registry = new THashList;
    return *registry;
}

}  // namespace

TProperties::TProperties(const TString& className, const TString& parentName)
    : THashListObject(className), parentName(parentName) {
    classTableRegistry().add(this);
}

TProperties::~TProperties() {
    THashList& registry = classTableRegistry();
    if (registry.contains(this)) registry.remove(this);
    delete hiddenNames;
    hiddenNames = nullptr;
    // After a merge the table also holds entries owned by its parents: those are not ours. Ours
    // may in turn be inherited by other tables, which must not keep them once they are gone.
    TList* own = TProperties::getOwnProperties();
    THashList::clear(false);
    THashListIterator it(&registry);
    while (THashListObject* object = it.next()) {
        auto* other = static_cast<TProperties*>(object);
        for (int i = 0; i < own->count(); ++i) {
            auto* entry = static_cast<TScriptProperty*>(own->get(i));
            while (other->contains(entry)) other->remove(entry);
        }
    }
    for (int i = 0; i < own->count(); ++i) delete static_cast<TScriptProperty*>(own->get(i));
    delete own;
}

TProperties* TProperties::find(const TString& className) {
    return static_cast<TProperties*>(classTableRegistry().find(className));
}

void TProperties::resolveAllParents() {
    // Merging never adds or removes registry entries, so one walk reaches every table.
    THashListIterator it(&classTableRegistry());
    while (it.isValid()) static_cast<TProperties*>(it.next())->resolveParent();
}

void TProperties::resolveParent() {
    if (merged) return;
    // Set before the parent is merged: a cycle of parent names ends here.
    merged = 1;

    TList* own = toList();
    THashList::clear(false);

    TProperties* parent = find(parentName);
    if (parent && parent != this) {
        parent->resolveParent();
        assignFrom(*parent, false);
    }

    for (int i = 0; i < own->count(); ++i) {
        auto* entry = static_cast<TScriptProperty*>(own->get(i));
        // Own entries override inherited ones; an inherited entry stays its parent's.
        auto* inherited = static_cast<TScriptProperty*>(findNoCase(entry->name));
        if (inherited && inherited->owner != this) remove(inherited);
        add(entry);
    }
    delete own;

    if (hiddenNames) {
        for (int i = 0; i < hiddenNames->count(); ++i) {
            auto* entry = static_cast<TScriptProperty*>(findNoCase(hiddenNames->at(i)));
            if (!entry) continue;
            remove(entry);
            if (entry->owner == this) delete entry;
        }
        delete hiddenNames;
        hiddenNames = nullptr;
    }
}

TList* TProperties::getOwnProperties() {
    auto* list = new TList;
    THashListIterator it(this);
    while (it.isValid()) {
        auto* entry = static_cast<TScriptProperty*>(it.next());
        if (entry->owner == this) list->add(entry);
    }
    return list;
}

TScriptProperty* TProperties::replaceEntry(TScriptProperty* entry, char typeLetter, TPropertyGetter getter,
                                           TPropertySetter setter) {
    if (auto* old = static_cast<TScriptProperty*>(findNoCase(entry->name))) {
        remove(old);
        // An inherited entry (a builder adding after the merge) belongs to the parent.
        if (old->owner == this) delete old;
    }
    add(entry);
    entry->owner = this;
    entry->setAccessors(typeLetter, getter, setter);
    entry->listed = 1;
    entry->editable = setter ? 1 : 0;
    return entry;
}

TScriptProperty* TProperties::addProperty(const TString& name, char typeLetter, TPropertyGetter getter,
                                          TPropertySetter setter) {
    return replaceEntry(new TScriptProperty(name), typeLetter, getter, setter);
}

TScriptProperty* TProperties::addAcceptStringProperty(const TString& name, char typeLetter,
                                                      TPropertyGetter getter, TPropertySetter setter) {
    return replaceEntry(new TAcceptStringProperty(name), typeLetter, getter, setter);
}

TScriptProperty* TProperties::addMethod(const TString& name, char resultLetter, const TString& signature,
                                        TNativeFunction function) {
    auto* entry = static_cast<TScriptProperty*>(findNoCase(name));
    // An inherited entry is the parent's: this table gets its own instead of changing it.
    if (entry && entry->owner != this) {
        remove(entry);
        entry = nullptr;
    }
    if (!entry) {
        entry = new TScriptProperty(name);
        add(entry);
    }
    entry->resultLetter = resultLetter;
    entry->signature = signature;
    entry->function = function;
    entry->owner = this;
    return entry;
}

void TProperties::hideProperty(const TString& name) {
    if (!hiddenNames) hiddenNames = new TStringList;
    hiddenNames->add(name);
}

TScriptProperty* TProperties::findProperty(const TString& name) const {
    return static_cast<TScriptProperty*>(findNoCase(name));
}

TScriptProperty* TProperties::findPropertyHashed(uint32_t hash, const TString& name) const {
    return static_cast<TScriptProperty*>(findNoCaseHashed(hash, name));
}

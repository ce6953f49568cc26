// TProperties: the class table of one script class: a named dictionary of TScriptProperty
// entries through which scripts see a native class's properties and methods.
//
// Each table names its parent class. Before scripts run, every table is merged once with its
// parent's (resolveParent / resolveAllParents), so that a table holds its own entries and every
// inherited one; a lookup never walks the parent chain afterwards. Inherited entries are shared
// with the parent table and owned by it; a table owns the entries whose owner is itself.
//
// Tables register themselves by class name in a process-wide registry when they are made. They
// are built by static initialisers and normally live until the process ends; a table that is
// destroyed leaves the registry, takes its entries out of the tables that inherited them and
// deletes only the entries it owns.
//
// Registry lookups compare class names exactly; entry lookups ignore ASCII letter case.
#pragma once

#include <cstdint>

#include "base/THashList.h"
#include "base/THashListObject.h"
#include "base/TList.h"
#include "base/TString.h"
#include "script/ScriptNative.h"

class TScriptProperty;
class TStringList;

class TProperties : public THashListObject, public THashList {
public:
    TProperties(const TString& className, const TString& parentName);
    ~TProperties() override;

    // The registered table of exactly that class name; null when there is none. (This hides
    // THashList::find: entries are looked up with findProperty.)
    static TProperties* find(const TString& className);
    // Merges every registered table with its parent; tables already merged stay as they are.
    // Script start-up runs it once after all static initialisers.
    static void resolveAllParents();

    // Merges the table with its parent once; later calls do nothing.
    void resolveParent();

    // New list (the caller deletes it, not the entries) of the entries this table declared, in
    // iteration order.
    virtual TList* getOwnProperties();

    // Replaces an entry of that name declared by this table with a new property entry; listed,
    // editable when it has a setter.
    TScriptProperty* addProperty(const TString& name, char typeLetter, TPropertyGetter getter,
                                 TPropertySetter setter);
    // The same with a TAcceptStringProperty entry (object properties that scripts set by name).
    TScriptProperty* addAcceptStringProperty(const TString& name, char typeLetter, TPropertyGetter getter,
                                             TPropertySetter setter);
    // Reuses an entry of that name declared by this table, or makes one, and gives it the
    // method side.
    TScriptProperty* addMethod(const TString& name, char resultLetter, const TString& signature,
                               TNativeFunction function);
    // Removes the inherited entry of that name from this table at the merge.
    void hideProperty(const TString& name);

    // Entry lookups, ignoring ASCII letter case; null when absent. The hashed form takes the
    // name's getNameHash, which callers may keep.
    TScriptProperty* findProperty(const TString& name) const;
    TScriptProperty* findPropertyHashed(uint32_t hash, const TString& name) const;

    uint8_t merged = 0;                  // 1 once merged with the parent (or when it must never be)
    TString parentName;                  // class name of the parent table; may name no table
    uint8_t writesAllowed = 0;           // native objects of this class accept value writes
    TStringList* hiddenNames = nullptr;  // inherited names to remove at the merge; null when none

private:
    // Puts a fresh entry under the name, deleting an entry of that name that this table owns.
    TScriptProperty* replaceEntry(TScriptProperty* entry, char typeLetter, TPropertyGetter getter,
                                  TPropertySetter setter);
};

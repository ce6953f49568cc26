#include "script/TScriptUniverseProperties.h"

#include "script/TScriptUniverse.h"

namespace {

// Made by the first global entry of whichever unit's static initialiser comes first.
TScriptUniverseProperties*& globalTable() {
    static TScriptUniverseProperties* table = nullptr;
    return table;
}

}  // namespace

TScriptUniverseProperties::TScriptUniverseProperties() : TProperties("TScriptUniverse", "TKelnoVar") {
    // Global variables and functions take nothing from the script object's table.
    merged = 1;
}

TScriptUniverseProperties* TScriptUniverseProperties::get() {
    TScriptUniverseProperties*& table = globalTable();
    if (!table) {
        table = new TScriptUniverseProperties;
        if (currentUniverse) currentUniverse->classTable = table;
    }
    return table;
}

TScriptUniverseProperties* TScriptUniverseProperties::existing() {
    return globalTable();
}

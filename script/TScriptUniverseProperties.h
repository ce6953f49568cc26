// TScriptUniverseProperties: the global table. It holds every global variable and global
// function and is the class table of the script universe. It is named "TScriptUniverse" with
// parent "TKelnoVar" but is marked merged when made, so it never takes a parent's entries.
//
// The table is made by the first global entry (or the first call of get()); when a current
// universe exists at that moment, the universe takes it as its class table.
#pragma once

#include "script/TProperties.h"

class TScriptUniverseProperties : public TProperties {
public:
    // The global table, made on first use.
    static TScriptUniverseProperties* get();
    // The global table when it has been made; null before.
    static TScriptUniverseProperties* existing();

private:
    TScriptUniverseProperties();
};

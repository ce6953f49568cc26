// MRandomGeneratorProperties: the class table "MRandomGenerator" (parent "TKelnoVar") with what
// scripts do with a generator: the property "seed" (u, read and write) and the methods destroy,
// randFloat and randInt. The tables "MRandomLCG" and "MRandomR250" inherit it and add nothing.
#pragma once

#include "script/TProperties.h"

class MRandomGeneratorProperties : public TProperties {
public:
    // The tables, made by installScriptLib() (so that the script start-up merges them) and kept for the
    // life of the process.
    static MRandomGeneratorProperties* get();
    static TProperties* lcgTable();
    static TProperties* r250Table();

private:
    MRandomGeneratorProperties();
};

// What the levels give the folders below them through their hook tables, and the map lookup
// those entries share.
#pragma once

#include "base/TString.h"

class TServerLevel;

// At most this many maps are made empty by findMap (maps read from files do not count).
constexpr int kMaxEmptyMaps = 1000;

// The loaded map of that name; with create an empty map (one empty level name) is made and
// listed when none is loaded.
TServerLevel* findMap(const TString& name, bool create);

// Fills the levels' entries of vm/, client/ and net/ hook tables.
void installLevelHooks();

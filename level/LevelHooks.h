// What the levels give the folders below them through their seams, and the map lookup
// those entries share.
#pragma once

#include "base/TString.h"
#include "net/hooks.h"

class TKelnoVar;
class TServerLevel;

// The level a player or NPC (a level object) is in; null for anything else.
TServerLevel* levelOfObject(TKelnoVar* object);

// At most this many maps are made empty by findMap (maps read from files do not count).
constexpr int kMaxEmptyMaps = 1000;

// The loaded map of that name; with create an empty map (one empty level name) is made and
// listed when none is loaded.
TServerLevel* findMap(const TString& name, bool create);

// What the network client looks up in levels (net/hooks.h NetLevels): the players, name,
// player-killing flag and modification time of a level, and the shoot parameters. A null level
// gets the defaults. Declared here so that a test can record one method and keep the rest.
class LevelsForNet : public NetLevels {
public:
    TList* levelPlayers(TServerLevel* level) override;
    TString levelName(TServerLevel* level) override;
    bool noPlayerKilling(TServerLevel* level) override;
    uint32_t levelModificationTime(TServerLevel* level) override;
    TString shootParams() override;
};

// Installs the levels' providers of the vm/, client/ and net/ seams.
void installLevelHooks();

// What the script machine, and the folders built on it, need of subsystems built later: one
// table per providing subsystem (the tables whose entries neither base/ nor script/ call).
//
// Every call goes through the forwarding function below its table, which gives the safe answer
// while the provider has not landed. Only the provider's install<Folder>() writes its table;
// tests swap tables with testing/ScopedHooks.h. Game thread only.
#pragma once

#include <cstdint>

#include "base/THashList.h"
#include "base/TString.h"

class TKelnoVar;
class TStringList;

// --- levels and the world map ---------------------------------------------------------------
// Until they land nothing has a level, no player is on a world map, and level names are found
// in a list by the plain comparison below.

struct LevelHooks {
    // The level object (a script object: what the script name "level" stands for) that a player
    // or NPC is in, read through its level field, or null. Default: null. Setting it (or putting
    // back a table with another) takes a stamp, as levelsChanged does.
    Stamped<TKelnoVar* (*)(TKelnoVar* playerOrNpc)> levelOf;
    // The index of a level in a list of level names, compared by file name without the path;
    // -1 when the name is empty, the list is missing or the name is absent. Default: that
    // comparison, byte for byte, of the parts after the last '/' or '\'.
    int (*indexOfLevelName)(const TString& levelName, const TStringList* levelNames) = nullptr;
    // The level names of the world map the player is on, in map order; null when the player is
    // on no world map. Default: null.
    const TStringList* (*worldMapLevelNames)(TKelnoVar* player) = nullptr;
    // The width in levels of the world map the player is on. Default: 0.
    int32_t (*worldMapWidth)(TKelnoVar* player) = nullptr;
    // The player's tile buffers redraw the tiles drawn with the image (its lower-case file name
    // or URL): an animated image moved to its next frame. Default: nothing.
    void (*redrawTilesUsingImage)(TKelnoVar* player, const TString& lowerImageName) = nullptr;
};

LevelHooks& levelHooks();

// The provider of levelOf calls it whenever a player's or an NPC's level changes, after the
// change: the name caches of the script machine remember the level they searched while no stamp
// moves (base/THashList.h).
void levelsChanged();

// Each gives the default answer for a null object or when its hook is not set.
TKelnoVar* levelOf(TKelnoVar* playerOrNpc);
int indexOfLevelName(const TString& levelName, const TStringList* levelNames);
const TStringList* worldMapLevelNames(TKelnoVar* player);
int32_t worldMapWidth(TKelnoVar* player);
// Nothing without a player.
void redrawTilesUsingImage(TKelnoVar* player, const TString& lowerImageName);

// What the script machine, and the folders built on it, need of subsystems built later: one seam
// (base/Seam.h) per providing subsystem (the seams whose methods neither base/ nor script/ call).
// VmLevels is provided by installLevel(). Game thread only.
#pragma once

#include <cstdint>

#include "base/Seam.h"
#include "base/TString.h"

class TKelnoVar;
class TStringList;

// --- levels and the world map ---------------------------------------------------------------
// Until they land nothing has a level, no player is on a world map, and level names are found
// in a list by the plain comparison below. Players and NPCs come as the script objects their
// callers hold (the current player or NPC, the local player object).

class VmLevels {
public:
    // Which level an object is in decides where bare names resolve: installing another provider
    // takes a stamp (base/Seam.h), as levelsChanged does.
    static constexpr bool kInstallTakesStamp = true;

    virtual ~VmLevels() = default;
    // The level object (a script object: what the script name "level" stands for) that a player
    // or NPC (may be null) is in, read through its level field, or null. Default: null.
    virtual TKelnoVar* levelOf(TKelnoVar* playerOrNpc) { return nullptr; }
    // The index of a level in a list of level names, compared by file name without the path;
    // -1 when the name is empty, the list is missing or the name is absent. Default: that
    // comparison, byte for byte, of the parts after the last '/' or '\'.
    virtual int indexOfLevelName(const TString& levelName, const TStringList* levelNames);
    // The level names of the world map the player (may be null) is on, in map order; null when
    // the player is on no world map. Default: null.
    virtual const TStringList* worldMapLevelNames(TKelnoVar* player) { return nullptr; }
    // The width in levels of the world map the player (may be null) is on. Default: 0.
    virtual int32_t worldMapWidth(TKelnoVar* player) { return 0; }
    // The player's (not null) tile buffers redraw the tiles drawn with the image (its lower-case
    // file name or URL): an animated image moved to its next frame. Default: nothing.
    virtual void redrawTilesUsingImage(TKelnoVar* player, const TString& lowerImageName) {}
};
inline VmLevels& vmLevels() {
    return Seam<VmLevels>::get();
}

// The provider of levelOf calls it whenever a player's or an NPC's level changes, after the
// change: the name caches of the script machine remember the level they searched while no stamp
// moves (base/THashList.h).
void levelsChanged();

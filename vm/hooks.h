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
// Until they land nothing has a level, the local player is on no world map, and level names are
// found in a list by the plain comparison below. The world map and tile entries are only ever
// asked about the local player (ScriptLocalPlayers, script/hooks.h): the provider takes it there.

class VmLevels {
public:
    // Which level an object is in decides where bare names resolve: installing another provider
    // takes a stamp (base/Seam.h), as levelsChanged does.
    static constexpr bool kInstallTakesStamp = true;

    virtual ~VmLevels() = default;
    // The level object that a player or NPC is in, read through its level field, or null. Both
    // are script values: the object is whatever the machine holds as the current player or NPC
    // (may be null; anything without a level answers null), and the level is what the script
    // name "level" stands for. Default: null.
    virtual TKelnoVar* levelOf(TKelnoVar* playerOrNpc) { return nullptr; }
    // The index of a level in a list of level names, compared by file name without the path;
    // -1 when the name is empty, the list is missing or the name is absent. Default: that
    // comparison, byte for byte, of the parts after the last '/' or '\'.
    virtual int indexOfLevelName(const TString& levelName, const TStringList* levelNames);
    // The level names of the world map the local player is on, in map order; null without a
    // local player or when it is on no world map. Default: null.
    virtual const TStringList* worldMapLevelNames() { return nullptr; }
    // The width in levels of the world map the local player is on; 0 without one. Default: 0.
    virtual int32_t worldMapWidth() { return 0; }
    // The local player's tile buffers (none without a local player) redraw the tiles drawn with
    // the image (its lower-case file name or URL): an animated image moved to its next frame.
    // Default: nothing.
    virtual void redrawTilesUsingImage(const TString& lowerImageName) {}
};
inline VmLevels& vmLevels() {
    return Seam<VmLevels>::get();
}

// The provider of levelOf calls it whenever a player's or an NPC's level changes, after the
// change: the name caches of the script machine remember the level they searched while no stamp
// moves (base/THashList.h).
void levelsChanged();

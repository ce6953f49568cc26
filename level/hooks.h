// What the levels need of folders built after them: seams (base/Seam.h), one per providing
// folder. Each method's body is the safe answer while the provider has not landed. Game thread
// only.
//
//   LevelPlayer   player/ (installPlayer)
#pragma once

#include "base/Seam.h"

class TServerLevel;
class TString;

// --- the local player: the world maps it loads (installPlayer) --------------------------------
class LevelPlayer {
public:
    virtual ~LevelPlayer() = default;
    // The kmap of that name loaded (or, with reload, read again) for the local player: the map,
    // or null (already loaded without reload, or the file is not here yet). Default: null.
    virtual TServerLevel* loadMap(const TString& name, bool reload) { return nullptr; }
};
inline LevelPlayer& levelPlayer() {
    return Seam<LevelPlayer>::get();
}

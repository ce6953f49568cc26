// What the levels need of folders built after them: seams (base/Seam.h), one per providing
// folder. Each method's body is the safe answer while the provider has not landed. Game thread
// only.
//
//   LevelPlayer   player/ (installPlayer)
//   LevelViews    view/ (installView)
#pragma once

#include <cstdint>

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

// --- the view of the user's own player: its tile buffers (installView) ------------------------
// Tiles a script or the tile definitions change are painted anew in the view of the user's own
// player. Without views nothing is painted.
class LevelViews {
public:
    virtual ~LevelViews() = default;
    // Repaints a rectangle of a layer's tiles (map tiles) and, online, sends the area's tiles of
    // every level it touches to the server. Default: nothing.
    virtual void updateBoard(int32_t layer, int32_t x, int32_t y, int32_t width, int32_t height) {}
    // Every tile is painted anew before the view next shows it (the tileset changed).
    // Default: nothing.
    virtual void invalidateTileBuffers() {}
};
inline LevelViews& levelViews() {
    return Seam<LevelViews>::get();
}

// Measures the NPC and player drawing and hit tests share, in tiles.
#pragma once

#include "anim/TLevelObject.h"

inline constexpr double kLevelTiles = TLevelObject::kLevelSize;
inline constexpr double kPixelsPerTile = 16.0;
// Cell and tile-number lookups forgive this much rounding error.
inline constexpr double kTolerance = 0.0001;
// Past this the image zoom no longer grows the area.
inline constexpr double kMaxAreaZoom = 5.0;

// Tile definitions: rules, kept per server in a text file, that say which image is the main
// tileset of the levels whose name begins with a prefix, and which images cover parts of it
// (overlays); the choice for the local player's level; the ground-height thresholds
// ("groundheights") and the terrain tile of four corner heights.
//
// The level's own functions live in namespace tiledefs: the hook forwarders of client/hooks.h
// and vm/hooks.h already own the plain names (updateTileset, resetGroundHeights, ...).
//
// Game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"

// (Placeholder: the tile definitions' owner declares the unit here.)

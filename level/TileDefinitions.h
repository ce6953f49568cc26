// Tile definitions: rules, kept per server in a text file, that say which image is the main
// tileset of the levels whose name begins with a prefix, and which images cover parts of it
// (overlays); the choice for the local player's level; the ground-height thresholds
// ("groundheights") and the terrain tile of four corner heights.
//
// The level's own functions live in namespace tiledefs: the hook forwarders of client/hooks.h
// already own the plain names (resetGroundHeights, ...).
//
// Tileset positions are pixel positions in the tileset image: tile code c stands at
// x = ((c mod 16) + (c div 512) * 16) * 16, y = ((c div 16) mod 32) * 16, blocks of 16 x 32 tiles
// of 16 x 16 pixels laid out one after the other to the right.
//
// Who calls what: the tile buffers ask getTileDefImage and getHeightTerrainTile for every tile
// they draw (no allocation there); updateTileset runs when the local player changes level, after
// every change of the rules and when an image file arrives; loadTileDefinitions runs on every
// connect; reloadTileDefinitionsIfMarked (a reload the definition file's arrival marked, then the
// save of changed rules) runs in every Game_Timer frame.
//
// Game thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "base/TString.h"
#include "scriptlib/Geometry.h"

class TKelnoVar;
class TStringList;

namespace tiledefs {

// One rule.
struct TTileDefinition {
    // The lower-case file part of the image's path; a URL is kept whole.
    TString image;
    // Kept exactly as given; matches the levels whose lower-case file name begins with it (case
    // sensitive, so capitals match nothing); empty matches every level.
    TString levelPrefix;
    // 0, 1, 2, 5: the image is a main tileset of that kind; 4: an overlay at (x, y); any other
    // kind is kept, written and compared, and otherwise ignored.
    int32_t kind = 0;
    int32_t x = 0;
    int32_t y = 0;

    bool operator==(const TTileDefinition& other) const = default;
};

// An overlay in force for the local player's level: the image covers the tileset from (x, y) over
// its own size, which stays 0 x 0 (covering nothing) until the image is known.
struct TTileOverlay {
    TString image;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The kind of an overlay rule.
constexpr int32_t kOverlayKind = 4;
// The main tileset without a rule that chooses another.
const TString& defaultTileset();

// --- state ---------------------------------------------------------------------------------
// The rules in the order added.
extern std::vector<TTileDefinition> tileDefinitions;
// The overlays of the local player's level.
extern std::vector<TTileOverlay> tileOverlays;
// The chosen main tileset; empty before the first updateTileset. Its kind is the global
// tilesetType (level/TileTypes.h).
extern TString mainTileset;
// Set by every add and remove; cleared when the rules are written.
extern bool tileDefinitionsChanged;
// The terrain thresholds, lowest first; the script array "groundheights" shows them.
constexpr int kGroundHeightCount = 7;
extern double groundHeights[kGroundHeightCount];

// --- rules and the tileset -----------------------------------------------------------------
// A rule equal to an existing one changes nothing. Otherwise a main-tileset rule (kind not 4)
// replaces every rule of exactly its prefix, overlays included; an overlay replaces only the
// prefix's overlay at its position. Then the rules count as changed and the tileset is chosen
// again.
void addTileDefinition(const TString& image, const TString& levelPrefix, int32_t kind, int32_t x, int32_t y);
// Removes every rule whose prefix begins with levelPrefix (all of them for ""), marks the rules
// changed and chooses the tileset again.
void removeTileDefinitions(const TString& levelPrefix);
// Chooses the main tileset (the matching rule with the longest prefix, the first among equals)
// and the overlays of the local player's level; asks the local player's tile buffers for a full
// redraw when something changed. True when something changed.
bool updateTileset();
// The overlay part of updateTileset: true when an overlay came, went or changed size.
bool updateTileOverlays(const TString& levelName);
// The image to draw the 16 x 16 tile at tileset position (x, y) from, with (x, y) made relative
// to it: the first overlay holding the whole tile (a later one only when it is both narrower and
// lower), else the main tileset with the position unchanged. The reference stays valid until the
// overlays or the main tileset change.
const TString& getTileDefImage(int32_t& x, int32_t& y);
// Whether some rule's image is the file's lower-case name (or URL).
bool isTileDefinitionImage(const TString& fileName);
// The tileset position of a tile code.
Point2I tilesetPosition(int32_t tile);
// Redraws, in every level of the player's 3 x 3 neighbourhood, the layer-0 tiles drawn from the
// overlays of that image (one net/hooks.h redrawTilesArea per tile). The overlays' sizes are
// taken anew first: the image may have arrived since the tileset was chosen. Nothing without a
// level, for an empty name, or on a map with a height map.
void redrawTilesUsingImage(TKelnoVar* player, const TString& image);

// --- the definition file -------------------------------------------------------------------
// "tiledefs" + the escaped current server name + ".txt".
TString tileDefinitionFileName();
// Where the file is read and written: the indexed file of that name, else the user folder +
// "levels/tiledefs/" + the name. With requestIfMissing a name the index does not know is asked
// of the server.
TString tileDefinitionFilePath(bool requestIfMissing);
// Appends the rules of the file's lines (one rule a line: image, prefix, kind, x, y as a token
// list; lines of fewer than three tokens skipped; x and y 0 unless given). No replacement.
void readTileDefinitionLines(const TStringList& lines, std::vector<TTileDefinition>& rules);
// The file's text: one line per rule, the five fields joined by ",". A text field that the
// reader would split or take for a quoted token is quoted.
TString tileDefinitionText(const std::vector<TTileDefinition>& rules);
// Logs the server it loads for, replaces the rules with the file's (none when it is missing)
// and chooses the tileset again.
void loadTileDefinitions();
// Writes the rules (a replacing write; no rules delete the file). A failed write is logged and
// leaves tileDefinitionsChanged set, so the next frame tries again. True when written.
bool saveTileDefinitions();
void saveTileDefinitionsIfChanged();
// The definition file arrived or changed: the next reloadTileDefinitionsIfMarked loads it.
void markTileDefinitionsReload();
bool tileDefinitionsReloadMarked();
// The per-frame step: a marked reload, then the save of changed rules.
void reloadTileDefinitionsIfMarked();

// --- ground heights and terrain tiles ------------------------------------------------------
// Makes the script array "groundheights" in the current universe when it has none, and puts
// the thresholds back to 0, 3, 4, 5, 25, 55, 65 (also when the array existed).
void resetGroundHeights();
// The tileset position of the terrain tile for four corner heights (top-left, top-right,
// bottom-left, bottom-right); px and py (the tile's position modulo 4) pick the fallback
// variant of a full tile.
Point2I getHeightTerrainTile(float topLeft, float topRight, float bottomLeft, float bottomRight, int32_t px,
                             int32_t py);

// Registers the global script functions getTileSet and getTileSetType, fills the tile
// definitions' entries of the client's and the network client's seams, and adds the file
// refreshers of the tiles, tileset and tile-definition steps.
void installTileDefinitions();

}  // namespace tiledefs

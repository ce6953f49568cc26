// What the tile definitions add at start-up: the global script functions getTileSet and
// getTileSetType, their entries in the seams of the client and the network client, and the
// three file refresh steps (tiles, tileset, tile definitions).
#include <span>

#include "base/FileUpdates.h"
#include "level/TileDefinitions.h"
#include "level/TileTypes.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"
#include "script/hooks.h"

namespace tiledefs {

namespace {

TNativeValue getTileSetFunction(std::span<const TNativeValue>) {
    return TNativeValue::ofText(mainTileset);
}

TNativeValue getTileSetTypeFunction(std::span<const TNativeValue>) {
    return TNativeValue::ofInt(tilesetType);
}

// Every file reaches the local player's tiles: an overlay image redraws what it covers.
bool refreshTiles(const FileRefresh& file) {
    tiledefs::redrawTilesUsingImage(scriptLocalPlayers().localPlayer(), file.lower);
    return false;
}

// The main tileset's own file is taken anew; a file some rule names may change the choice.
bool refreshTileset(const FileRefresh& file) {
    if (file.lower == mainTileset) {
        mainTileset = TString();
        tiledefs::updateTileset();
    } else if (isTileDefinitionImage(file.lower)) {
        tiledefs::updateTileset();
    }
    return false;
}

// The server's definition file: read again in the next frame.
bool refreshTileDefinitions(const FileRefresh& file) {
    if (file.lower == tileDefinitionFileName().toLower()) markTileDefinitionsReload();
    return false;
}

}  // namespace

void installTileDefinitions() {
    new TScriptProperty("getTileSet", 's', "", getTileSetFunction,
                        "returns the current main tileset (pics1.png, picso.png etc.)");
    new TScriptProperty("getTileSetType", 'i', "", getTileSetTypeFunction,
                        "returns the current tileset type (pics1.png:0, picso.png:5 etc.)");

    addFileRefresher(FileRefreshStep::tiles, refreshTiles);
    addFileRefresher(FileRefreshStep::tileset, refreshTileset);
    addFileRefresher(FileRefreshStep::tileDefinitions, refreshTileDefinitions);
}

}  // namespace tiledefs

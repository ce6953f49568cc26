// What the tile definitions add at start-up: the global script functions getTileSet,
// getTileSetType, addtiledef, addtiledef2 and removetiledefs, their entries in the seams of the client and
// the network client, and the three file refresh steps (tiles, tileset, tile definitions).
#include <span>

#include "base/FileUpdates.h"
#include "client/SessionState.h"
#include "level/TileDefinitions.h"
#include "level/TileTypes.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"

namespace tiledefs {

namespace {

TNativeValue getTileSetFunction(std::span<const TNativeValue>) {
    return TNativeValue::ofText(mainTileset);
}

TNativeValue getTileSetTypeFunction(std::span<const TNativeValue>) {
    return TNativeValue::ofInt(tilesetType);
}

// Rules only name images: the image is looked for through the file index when it is drawn, and
// nothing is written here.
TNativeValue addTileDefFunction(std::span<const TNativeValue> args) {
    if (args.size() < 3) return {};
    addTileDefinition(args[0].asText(), args[1].asText(), args[2].asInt(), 0, 0);
    return {};
}

TNativeValue addTileDef2Function(std::span<const TNativeValue> args) {
    if (args.size() < 4) return {};
    addTileDefinition(args[0].asText(), args[1].asText(), kOverlayKind, args[2].asInt(), args[3].asInt());
    return {};
}

TNativeValue removeTileDefsFunction(std::span<const TNativeValue> args) {
    removeTileDefinitions(args.empty() ? TString() : args[0].asText());
    return {};
}

// Every file reaches the local player's tiles: an overlay image redraws what it covers.
bool refreshTiles(const FileRefresh& file) {
    tiledefs::redrawTilesUsingImage(localPlayer(), file.lower);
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

    new TScriptProperty("addtiledef", 'v', "ssi", addTileDefFunction);
    new TScriptProperty("addtiledef2", 'v', "ssii", addTileDef2Function);
    new TScriptProperty("removetiledefs", 'v', "s", removeTileDefsFunction);

    addFileRefresher(FileRefreshStep::tiles, refreshTiles);
    addFileRefresher(FileRefreshStep::tileset, refreshTileset);
    addFileRefresher(FileRefreshStep::tileDefinitions, refreshTileDefinitions);
}

}  // namespace tiledefs

#include "level/TServerLevel.h"

#include <algorithm>
#include <cmath>

#include "anim/TBSPTree.h"
#include "anim/TKaniObject.h"
#include "anim/TLevelObject.h"
#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/MathUtil.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "client/hooks.h"
#include "client/settings/ClientOptions.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TPanelInterface.h"
#include "graphics/images/TBitmap.h"
#include "level/LocalView.h"
#include "level/TServerLevelLink.h"
#include "level/TTilesLayer.h"
#include "net/ReceivedFilePaths.h"
#include "net/TClient.h"
#include "script/TKelnoListArrayVar.h"
#include "script/TKelnoVarProperties.h"
#include "script/TNumberArrayVar.h"
#include "script/TProperties.h"
#include "scriptlib/TColorTransform.h"

// --- construction -----------------------------------------------------------------------------

TServerLevel::TServerLevel(const TString& name) : TKelnoVar(getLowerFileName(name)) {
    objectKind = objectNative;
    valueKind = valueObject;
    classTable = table();
    text = this->name;
    textValid = 1;
    fileName = name;
    levelName = this->name;

    tileLayers.add(new TTilesLayer(this, 0));
    if (variables) {
        ownVariables()->add(new TKelnoListArrayVar("tilelayers", &tileLayers));
        ownVariables()->add(new TNumberArrayVar<short>("board", layerAt(0)->tiles, kTileCount));
        if (TKelnoVar* tiles = newLevelTilesVar(this)) ownVariables()->add(tiles);
        ownVariables()->add(new TKelnoListArrayVar("links", &links));
        ownVariables()->add(new TKelnoListArrayVar("projectiles", &projectiles));
    }

    levelNames = new TStringList();
    levelHeightRecords = new TList();
    drawTree = new TBSPTree(nullptr, 0, 0, kSize, kSize, true);
    shapeTree = new TBSPTree(nullptr, 0, 0, kSize, kSize, true);
    attachToMap();
}

TServerLevel::~TServerLevel() {
    {
        // Its objects must not ask the ground or the local player's neighbourhood where they
        // stood: those levels may be gone already (levels are destroyed one after another).
        TLevelObject::ClosingLevel closing(this);
        clearObjects();
    }
    npcsById.clear(false);
    delete nearbyNPCs;
    delete movingNPCs;
    delete[] heights;
    delete heightRecord;
    delete[] rowHeights;
    delete[] columnHeights;
    delete[] levelSeeds;
    delete levelNames;
    delete levelHeightRecords;
    releaseMapParts();
    delete drawTree;
    delete shapeTree;
    // The variables borrow the lists: they go first, then the layers.
    clearVars();
    for (int i = tileLayers.count() - 1; i >= 0; --i) delete static_cast<TTilesLayer*>(tileLayers.get(i));
    tileLayers.clear();
}

// --- layers -----------------------------------------------------------------------------------

TTilesLayer* TServerLevel::layerAt(int32_t index) const {
    return static_cast<TTilesLayer*>(tileLayers.get(index));
}

void TServerLevel::setLayerCount(int32_t count) {
    count = std::clamp(count, 1, kMaxLayers);
    while (tileLayers.count() > count) {
        int last = tileLayers.count() - 1;
        delete layerAt(last);
        tileLayers.removeAt(last);
    }
    while (tileLayers.count() < count) tileLayers.add(new TTilesLayer(this, tileLayers.count()));
    if (map && map != this && map->getLayerCount() < count) map->setLayerCount(count);
}

namespace {

// Writes a tile into a layer of the level at a cell (0..4095), growing the layers first when
// asked; a negative or missing layer takes nothing.
void writeLayerTile(TServerLevel* level, int32_t layer, int32_t cell, int16_t tile, bool grow) {
    if (layer < 0) return;
    if (grow && layer < TServerLevel::kMaxLayers && level->getLayerCount() < layer + 1) {
        level->setLayerCount(layer + 1);
    }
    if (TTilesLayer* target = level->layerAt(layer)) target->tiles[cell] = tile;
}

}  // namespace

void TServerLevel::setTileAt(int32_t layer, double x, double y, int16_t tile, bool grow) {
    const int64_t column = saturateToInt32(std::floor(x));
    const int64_t row = saturateToInt32(std::floor(y));
    LocalView view;
    if (localView(view)) {
        if (TServerLevel* target = neighbourhoodLevelAt(view, column - 64 * int64_t{view.gridColumn},
                                                        row - 64 * int64_t{view.gridRow})) {
            writeLayerTile(target, layer, static_cast<int32_t>((column & 63) + 64 * (row & 63)), tile, grow);
            return;
        }
    }
    if (!ownerObject && x >= 0 && x < kSize && y >= 0 && y < kSize) {
        writeLayerTile(this, layer, static_cast<int32_t>(column + 64 * row), tile, grow);
    }
}

// --- NPCs -------------------------------------------------------------------------------------

TList* TServerLevel::getActiveNPCs() {
    return nearbyNPCs ? nearbyNPCs : &npcs;
}

void TServerLevel::deleteAllNPCs() {
    // Each NPC takes itself out of the level's lists as it goes. The id table and the nearby and
    // moving lists only borrow the NPCs and are emptied first, so that there is nothing to look
    // for there (NPCs of one id, as all of a binary level file's are, share one chain of the
    // table); npcs loses each NPC before its delete, and npcLeaving tells the NPC so, so that it
    // does not walk the whole list for itself: a level of n NPCs goes in time linear in n. An
    // NPC whose delete deletes others of the level still takes those out of npcs, so none is
    // deleted twice.
    npcsById.clear(false);
    if (nearbyNPCs) nearbyNPCs->clear();
    nearbyListed.clear();
    if (movingNPCs) movingNPCs->clear();
    while (!npcs.isEmpty()) {
        const int last = npcs.count() - 1;
        void* npc = npcs.get(last);
        npcs.removeAt(last);
        npcLeaving = npc;
        delete static_cast<TKelnoVar*>(npc);
    }
    npcLeaving = nullptr;
}

// --- cleanup ----------------------------------------------------------------------------------

void TServerLevel::deleteLinks() {
    for (int i = links.count() - 1; i >= 0; --i) delete static_cast<TServerLevelLink*>(links.get(i));
    links.clear();
}

void TServerLevel::clearObjects() {
    deleteLinks();
    deleteAllNPCs();
    deleteProjectilesAndEffects();
    if (levelNames) levelNames->clear();
    if (levelHeightRecords) {
        for (int i = 0; i < levelHeightRecords->count(); ++i) {
            delete static_cast<LevelHeightRecord*>(levelHeightRecords->get(i));
        }
        levelHeightRecords->clear();
    }
    levelList().remove(this);
}

void TServerLevel::releaseMapParts() {
    if (mapParts) {
        for (int i = 0; i < mapParts->count(); ++i) delete static_cast<MapPartRecord*>(mapParts->get(i));
        delete mapParts;
        mapParts = nullptr;
    }
    mapPartsEnabled = false;
}

// --- the lists --------------------------------------------------------------------------------

TList& levelList() {
    static auto* list = new TList();
    return *list;
}

TList& mapList() {
    static auto* list = new TList();
    return *list;
}

TString levelFileName(const TString& name) {
    return getLowerFileName(name);
}

TServerLevel* findLevel(const TString& name) {
    if (name.isEmpty()) return nullptr;
    const TString wanted = levelFileName(name);
    TList& levels = levelList();
    for (int i = 0; i < levels.count(); ++i) {
        auto* level = static_cast<TServerLevel*>(levels.get(i));
        if (levelFileName(level->fileName) == wanted) return level;
    }
    return nullptr;
}

TServerLevel* findLoadedMap(const TString& name) {
    if (name.isEmpty()) return nullptr;
    const TString wanted = levelFileName(name);
    TList& maps = mapList();
    for (int i = 0; i < maps.count(); ++i) {
        auto* map = static_cast<TServerLevel*>(maps.get(i));
        if (levelFileName(map->fileName) == wanted) return map;
    }
    return nullptr;
}

int32_t indexOfLevelFileName(const TString& name, const TStringList* names) {
    if (name.isEmpty() || !names) return -1;
    return names->indexOf(levelFileName(name));
}

void clearLevelLists() {
    TList& levels = levelList();
    while (!levels.isEmpty()) {
        auto* level = static_cast<TServerLevel*>(levels.get(levels.count() - 1));
        levels.removeAt(levels.count() - 1);
        delete level;
    }
    TList& maps = mapList();
    while (!maps.isEmpty()) {
        auto* map = static_cast<TServerLevel*>(maps.get(maps.count() - 1));
        maps.removeAt(maps.count() - 1);
        delete map;
    }
}

// --- maps -------------------------------------------------------------------------------------

void TServerLevel::attachToMap() {
    if (isMap || map || fileName.isEmpty()) return;
    TList& maps = mapList();
    for (int i = 0; i < maps.count(); ++i) {
        auto* candidate = static_cast<TServerLevel*>(maps.get(i));
        if (!candidate || candidate == this || !candidate->levelNames || candidate->mapWidth <= 0) continue;
        const int32_t index = indexOfLevelFileName(fileName, candidate->levelNames);
        if (index < 0) continue;
        map = candidate;
        mapX = index % candidate->mapWidth;
        mapY = index / candidate->mapWidth;
        break;
    }
    if (!map) {
        mapX = mapY = 0;
        return;
    }
    const int64_t slot = int64_t{map->mapWidth} * mapY + mapX;
    if (map->levelHeightRecords && slot < map->levelHeightRecords->count()) {
        if (auto* record =
                static_cast<LevelHeightRecord*>(map->levelHeightRecords->get(static_cast<int>(slot)))) {
            delete heightRecord;
            heightRecord = record;
            map->levelHeightRecords->set(static_cast<int>(slot), nullptr);
        }
    }
    if (map->hasHeightMap && !heightsGenerated) generateHeights();
    // The map holds the NPCs of all its member levels.
    for (int i = npcs.count() - 1; i >= 0; --i) {
        auto* npc = static_cast<TKaniObject*>(npcs.get(i));
        if (npc) {
            npc->mapX = mapX;
            npc->mapY = mapY;
        }
        clientActors().setNpcLevel(npc, map);
    }
}

void TServerLevel::updateNearbyNPCs(TKelnoVar* viewingPlayer) {
    if (!nearbyNPCs) nearbyNPCs = new TList();
    if (!movingNPCs) movingNPCs = new TList();
    nearbyNPCs->clear();
    nearbyListed.clear();
    movingNPCs->clear();
    auto* viewer = dynamic_cast<TLevelObject*>(viewingPlayer);
    if (mapWidth <= 0 || !viewer || mapHeight == 0) return;
    for (int i = 0; i < npcs.count(); ++i) {
        auto* npc = static_cast<TKaniObject*>(npcs.get(i));
        if (npc) {
            const int64_t columns = int64_t{npc->mapX} - viewer->mapX;
            const int64_t rows = int64_t{npc->mapY} - viewer->mapY;
            if (columns > -2 && columns < 2 && rows > -2 && rows < 2 && nearbyListed.insert(npc).second)
                nearbyNPCs->add(npc);
        }
        if (clientActors().npcHasMoves(npc)) movingNPCs->add(npc);
    }
}

void TServerLevel::addNearbyNPC(void* npc) {
    if (!nearbyNPCs) nearbyNPCs = new TList();
    if (nearbyListed.size() != static_cast<size_t>(nearbyNPCs->count())) {
        nearbyListed.clear();
        for (int i = 0; i < nearbyNPCs->count(); ++i) nearbyListed.insert(nearbyNPCs->get(i));
    }
    if (nearbyListed.insert(npc).second) nearbyNPCs->add(npc);
}

void TServerLevel::removeNearbyNPC(const void* npc) {
    if (nearbyNPCs) nearbyNPCs->remove(npc);
    nearbyListed.erase(npc);
}

void TServerLevel::clearMapLevels() {
    // The map owns its links as any level does: nothing else would free them.
    for (int i = links.count() - 1; i >= 0; --i) delete static_cast<TServerLevelLink*>(links.get(i));
    links.clear();
    if (levelNames) levelNames->clear();
    if (levelHeightRecords) {
        for (int i = 0; i < levelHeightRecords->count(); ++i) {
            delete static_cast<LevelHeightRecord*>(levelHeightRecords->get(i));
        }
        levelHeightRecords->clear();
    }
}

int32_t TServerLevel::scriptWidth() const {
    const TServerLevel* sized = map ? map : this;
    return saturateInt64ToInt32(int64_t{kSize} * (sized->isMap ? sized->mapWidth : 1));
}

int32_t TServerLevel::scriptHeight() const {
    const TServerLevel* sized = map ? map : this;
    return saturateInt64ToInt32(int64_t{kSize} * (sized->isMap ? sized->mapHeight : 1));
}

// --- map-part images -----------------------------------------------------------------------------

namespace {

constexpr int kMapPartSide = 56;

// A new black 56 x 56 panel of 24 bits, or null without a drawing panel to make it from.
TPanelInterface* newBlackMapPart() {
    TPanelInterface* panel = createDrawingPanel(kMapPartSide, kMapPartSide, 24, 0);
    if (!panel) return nullptr;
    TColorTransform black;
    black.setColorEffect(ColorF{0, 0, 0, 1}, 1);
    if (pushColorTransform(black)) {
        panel->drawRectangle(0, 0, kMapPartSide, kMapPartSide, true);
        popColorTransform();
    }
    return panel;
}

}  // namespace

TPanelInterface* TServerLevel::getMapPartImage(int32_t column, int32_t row, bool noPlaceholder) {
    if (!mapParts) return nullptr;
    const int64_t index = int64_t{mapWidth} * row + column;
    if (index < 0 || index >= mapParts->count()) return nullptr;
    auto* record = static_cast<MapPartRecord*>(mapParts->get(static_cast<int>(index)));
    if (!record) return nullptr;
    if (!noPlaceholder && !record->panel) record->panel = newBlackMapPart();
    if (!record->tried) {
        if (isRegularFile(record->fileName)) {
            if (!record->panel) record->panel = newBlackMapPart();
            if (record->panel) {
                const Point2I size = getImageSize(record->fileName);
                record->panel->drawImage(record->fileName, 0, 0, kMapPartSide, kMapPartSide, 0, 0, size.x,
                                         size.y);
            }
        }
        // A missing part is never looked for again.
        record->tried = true;
    }
    return record->panel;
}

void TServerLevel::saveMapPartImage(int32_t column, int32_t row) {
    if (!clientOptions().automapping || !mapPartsEnabled || !mapParts) return;
    if (column < 0 || row < 0 || column >= mapWidth || row >= mapHeight) return;
    const int64_t index = int64_t{mapWidth} * row + column;
    if (index >= mapParts->count()) return;
    auto* record = static_cast<MapPartRecord*>(mapParts->get(static_cast<int>(index)));
    auto* panel = record ? dynamic_cast<TDrawingPanelPort*>(record->panel) : nullptr;
    if (!panel) return;
    // The names come from the kmap, which is outside data: a part is written only into the
    // user folder's maps/parts/.
    static const TString& kPartsFolder = *new TString("maps/parts/");
    if (!liesBelow(record->fileName, getUserFolder() + kPartsFolder)) {
        logError("A map part named outside the map parts folder is not saved.", "files");
        return;
    }
    // Parts are made as 24-bit panels (three bytes a pixel); a part drawn from an image may be
    // any panel the drawing family gives, so four-byte panels are saved as well.
    const int bytes = panel->bytesPerPixel;
    const uint8_t* pixels = panel->getPixels();
    if ((bytes != 3 && bytes != 4) || !pixels || panel->width <= 0 || panel->height <= 0) return;
    TBitmap picture(panel->width, panel->height, false, 2);
    if (!picture.data) return;
    const int pitch = panel->getPitch();
    for (int y = 0; y < panel->height; ++y) {
        const uint8_t* in = pixels + static_cast<ptrdiff_t>(y) * pitch;
        uint8_t* out = picture.data + static_cast<ptrdiff_t>(y) * panel->width * 3;
        for (int x = 0; x < panel->width; ++x) {
            out[3 * x] = in[bytes * x];
            out[3 * x + 1] = in[bytes * x + 1];
            out[3 * x + 2] = in[bytes * x + 2];
        }
    }
    // The picture is written to a temporary file and renamed over the old one.
    picture.save(record->fileName);
}

// --- the local player's neighbourhood and events --------------------------------------------------

void TServerLevel::getViewGridPosition(int32_t& column, int32_t& row) {
    column = row = -1;
    LocalView view;
    if (!localView(view)) return;
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            if (neighbourhoodLevelAt(view, (c - 1) * int64_t{kSize}, (r - 1) * int64_t{kSize}) == this) {
                column = c;
                row = r;
                return;
            }
        }
    }
}

void TServerLevel::receiveEvent(const TString& function, script_event event, TKelnoVar* params) {
    if (currentClient()) {
        LocalView view;
        if (!localView(view)) return;
        TServerLevel* currentMap = localPlayerMap(view);
        if (currentMap && currentMap != this) return;
    }
    // A receiver may leave the list while it handles the event: walk a copy.
    TList receivers;
    receivers.addAll(getActiveNPCs());
    // Then the scripts of the projectiles' animations.
    for (int i = 0; i < projectiles.count(); ++i) {
        auto* projectile = dynamic_cast<TKaniObject*>(static_cast<TKelnoVar*>(projectiles.get(i)));
        if (projectile && projectile->scriptNPC) receivers.add(projectile->scriptNPC);
    }
    for (int i = 0; i < receivers.count(); ++i) {
        if (auto* npc = static_cast<TKelnoVar*>(receivers.get(i))) npc->receiveEvent(function, event, params);
    }
}

// The levels' answers to the seams and seams of the folders below: the level of a player or NPC
// (vm/), the map cells and heights the level objects and the input read (client/), and what the
// network client looks up in levels (net/: the level list, names, NPC ids, players, the
// player-killing flag and the modification time).
#include "level/LevelHooks.h"

#include "level/hooks.h"

#include "anim/TLevelObject.h"
#include "base/CachedDowncast.h"
#include "base/TStringList.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "level/LevelQueries.h"
#include "level/LocalView.h"
#include "level/TProjectile.h"
#include "level/TServerLevel.h"
#include "level/TileDefinitions.h"
#include "net/hooks.h"
#include "vm/hooks.h"

namespace {

// The world map the local player stands on: its level's map, or its level when that is a map.
// The local player comes as the script layer holds it, so its level is read through a type test.
TServerLevel* localWorldMap() {
    TServerLevel* level = levelOfObject(localPlayer());
    if (!level) return nullptr;
    return level->isMap ? level : level->map;
}

// What the script machine asks of levels; the tile definitions redraw what an image covers.
class LevelsForVm final : public VmLevels {
public:
    TKelnoVar* levelOf(TKelnoVar* object) override { return levelOfObject(object); }
    int indexOfLevelName(const TString& name, const TStringList* names) override {
        return indexOfLevelFileName(name, names);
    }
    const TStringList* worldMapLevelNames() override {
        TServerLevel* map = localWorldMap();
        return map ? map->levelNames : nullptr;
    }
    int32_t worldMapWidth() override {
        TServerLevel* map = localWorldMap();
        return map ? map->mapWidth : 0;
    }
    void redrawTilesUsingImage(const TString& lowerImageName) override {
        tiledefs::redrawTilesUsingImage(localPlayer(), lowerImageName);
    }
};

// Where the level objects stand on maps and in the levels' trees, and the main tileset.
class LevelsForClient final : public ClientLevels {
public:
    void tileCornerHeights(int worldX, int worldY, float heights[4]) override {
        getTileCornerHeights(worldX, worldY, heights);
    }
    Point2I mapCell(TServerLevel* level) override {
        return level ? Point2I{level->mapX, level->mapY} : Point2I{};
    }
    bool isWorldMap(TServerLevel* level) override { return level && level->isMap; }
    TKelnoVar* levelObject(TServerLevel* level) override { return level; }
    TBSPTree* visibleTree(TServerLevel* level) override { return level ? level->drawTree : nullptr; }
    TBSPTree* shapeTree(TServerLevel* level) override { return level ? level->shapeTree : nullptr; }
    bool addFadingShowImg(TServerLevel* level, TKelnoVar* showImg) override {
        if (!level || !showImg) return false;
        if (level->fadingShowImgs.indexOf(showImg) < 0) level->fadingShowImgs.add(showImg);
        return true;
    }
    TString mainTilesetImage() override { return tiledefs::mainTileset; }
};

}  // namespace

// Every ground height of a level object asks this for the local player: the cast the local view
// keeps for it answers first, else the type test kept per dynamic type (a cast down the class
// chain costs more than the height lookup).
TServerLevel* levelOfObject(TKelnoVar* object) {
    if (!object) return nullptr;
    auto* levelObject = local_view_detail::keptCastOf(object) ? local_view_detail::kept.object
                                                              : cachedDowncast<TLevelObject>(object);
    return levelObject ? levelObject->level : nullptr;
}

// --- the network client's seam -----------------------------------------------------------------

TList* LevelsForNet::levelPlayers(TServerLevel* level) {
    return level ? &level->players : nullptr;
}

TString LevelsForNet::levelName(TServerLevel* level) {
    return level ? level->fileName : TString();
}

bool LevelsForNet::noPlayerKilling(TServerLevel* level) {
    return level && level->noPKZone;
}

uint32_t LevelsForNet::levelModificationTime(TServerLevel* level) {
    return level ? static_cast<uint32_t>(level->modTime) : 0;
}

// The text of the script function setshootparams.
TString LevelsForNet::shootParams() {
    return shootParamsText();
}

TServerLevel* findMap(const TString& name, bool create) {
    if (TServerLevel* map = findLoadedMap(name)) return map;
    // A kmap the local player can read (or has to ask the server for) comes before an empty map.
    if (!name.isEmpty()) {
        if (TServerLevel* map = levelPlayer().loadMap(levelFileName(name), false)) return map;
    }
    if (!create || name.isEmpty() || mapList().count() >= kMaxEmptyMaps) return nullptr;
    auto* map = new TServerLevel(levelFileName(name));
    map->isMap = true;
    map->levelNames->add(TString());
    mapList().add(map);
    return map;
}

void installLevelHooks() {
    static LevelsForVm vmLevels;
    Seam<VmLevels>::install(&vmLevels);
    static LevelsForClient clientLevels;
    Seam<ClientLevels>::install(&clientLevels);
    static LevelsForNet netLevels;
    Seam<NetLevels>::install(&netLevels);
}

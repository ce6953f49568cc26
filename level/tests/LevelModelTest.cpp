// The level model: names and the level list, layer counts, joining a map, tile writes through
// the local player's neighbourhood, nearby NPCs, events, map-part images and the hook entries
// the levels fill for the folders below.
#include <gtest/gtest.h>

#include <vector>

#include "anim/TBSPTree.h"
#include "anim/TKaniObject.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "client/hooks.h"
#include "client/tests/ForwardingPlayerWorld.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TPanelInterface.h"
#include "level/LevelHooks.h"
#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"
#include "net/hooks.h"
#include "net/tests/OnlineSwitch.h"
#include "script/hooks.h"
#include "testing/PlayerTokens.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/client/ScopedLocalPlayers.h"
#include "vm/hooks.h"

// Everything below is local to this file (the tests build in unity batches).
namespace level_model_test {

namespace {

// An NPC as the level sees one: a kani object that counts the events it receives.
class FakeNpc : public TKaniObject {
public:
    using TKaniObject::receiveEvent;
    using TKaniObject::TKaniObject;
    // Overriding one receiveEvent would hide the base class's other overloads of that name; the
    // using declaration above keeps them callable.
    void receiveEvent(const TString&, script_event, TKelnoVar*) override { ++events; }
    int events = 0;
};

// The state that the fixture's fakes answer from. A test changes it directly, and the next call
// from the level code sees the change.
struct World {
    FakeNpc localPlayer{nullptr};
    // The session's local player: localPlayer once a test says so.
    testing_support::ScopedLocalPlayers locals;
    net_test::OnlineSwitch server;
    TServerLevel* currentMap = nullptr;
    // The neighbourhood, index column * 3 + row.
    TServerLevel* neighbours[9] = {};
    std::vector<std::pair<TKaniObject*, TServerLevel*>> moves;
    std::vector<TKaniObject*> withMoves;
};
// The nested fakes hold no pointer to the fixture, so they reach its World through this one. It is
// set only while a fixture exists.
World* world = nullptr;

class LevelModel : public ::testing::Test {
protected:
    LevelModel() : network_(currentServerName()) { world = &world_; }
    // The lists are cleared here, in the body, because members are destroyed after it: the fakes,
    // their seams and world_ are all still in place if deleting a level calls them. Only then is
    // the shared pointer reset.
    ~LevelModel() override {
        clearLevelLists();
        world = nullptr;
    }

    // A level in the level list (which owns it).
    static TServerLevel* listedLevel(const char* name) {
        // Tests keep the raw pointer but never delete it, since clearLevelLists frees the level. A
        // level created after a map that names it joins that map at once; one created earlier
        // needs attachToMap.
        auto* level = new TServerLevel(name);
        levelList().add(level);
        return level;
    }
    // A map of width x height levels naming the levels row by row.
    static TServerLevel* listedMap(const char* name, int width, int height,
                                   const std::vector<const char*>& levels) {
        // The fields are filled before the map is listed, so a lookup through mapList never meets
        // it half built. Fewer names than width x height are allowed, and several tests pass none.
        auto* map = new TServerLevel(name);
        map->isMap = true;
        map->mapWidth = width;
        map->mapHeight = height;
        for (const char* level : levels) map->levelNames->add(level);
        mapList().add(map);
        return map;
    }

    World world_;
    // Records NPC moves between levels; the world says which NPCs have moves.
    class Npcs final : public ClientActors {
    public:
        // The move is recorded first, then the NPC leaves its old list before npc->level is
        // overwritten, because that pointer is the only way to the old list. A null NPC is
        // ignored, but the level has to be a real one.
        void setNpcLevel(TKaniObject* npc, TServerLevel* level) override {
            if (!npc) return;
            world->moves.emplace_back(npc, level);
            // Moving keeps the lists in step, as the NPCs themselves will.
            if (npc->level) npc->level->npcs.remove(npc);
            npc->level = level;
            level->npcs.add(npc);
        }
        bool npcHasMoves(TKaniObject* npc) override {
            for (TKaniObject* moving : world->withMoves) {
                if (moving == npc) return true;
            }
            return false;
        }
    } clientActors_;
    // Declared after the fake it installs, so it is destroyed before the fake is. The same order
    // holds for neighbourhood_ and local_ below.
    ScopedSeam<ClientActors> clientActorSeam_{clientActors_};
    // The neighbourhood and the map, of the local player's token.
    struct Neighbourhood final : ForwardingPlayerWorld {
        // Only the address of world->localPlayer yields a token. The other two overrides answer
        // null without a player, so a test without a local player sees neither neighbours nor a
        // map.
        TPlayer* asLocalPlayer(TKelnoVar* object) override {
            return object && object == &world->localPlayer ? testing_support::playerToken(0) : nullptr;
        }
        bool neighbourhoodLevel(TPlayer* player, int column, int row, TServerLevel*& level) override {
            // Column and row must both be 0 to 2, as the index is not checked. The centre is 1 * 3
            // + 1 = 4, and its right-hand neighbour is 2 * 3 + 1 = 7.
            level = player ? world->neighbours[column * 3 + row] : nullptr;
            return true;
        }
        TServerLevel* currentMap(TPlayer* player) override { return player ? world->currentMap : nullptr; }
    } neighbourhood_;
    ScopedSeam<LocalPlayerWorld> local_{neighbourhood_};
    ScopedValue<TString> network_;
};

TEST_F(LevelModel, ANewLevelIsNamedByItsLowerCaseFilePart) {
    TServerLevel* level = listedLevel("Dir/Town_A.LVL");
    EXPECT_EQ(level->name, TString("town_a.lvl"));
    EXPECT_EQ(level->levelName, TString("town_a.lvl"));
    // fileName keeps the folder and the case it was given, while name and levelName hold the
    // reduced form that lookups compare.
    EXPECT_EQ(level->fileName, TString("Dir/Town_A.LVL"));
    EXPECT_EQ(level->readString(), TString("town_a.lvl"));
    EXPECT_EQ(level->getObjectType(), TString("TServerLevel"));
    ASSERT_EQ(level->getLayerCount(), 1);
    // The first layer starts filled with tile 0, unlike layers added later, which start at -1.
    EXPECT_EQ(level->layerAt(0)->tiles[0], 0);
    EXPECT_EQ(level->layerAt(0)->layerindex, 0);
    EXPECT_FALSE(level->isMap);
    EXPECT_EQ(level->mapWidth, 1);
    EXPECT_EQ(level->levHeight, 4.0);
    EXPECT_TRUE(level->noAutoMapping);
    EXPECT_EQ(level->mapViewX, -1000);
    ASSERT_NE(level->drawTree, nullptr);
    EXPECT_EQ(level->drawTree->width, 64);
    // The script variables show the level's own lists and board.
    ASSERT_NE(level->findVar("board"), nullptr);
    // The board is 64 x 64 tiles, so the script array has 4096 entries.
    EXPECT_EQ(level->findVar("board")->getArraySize(), 4096);
    EXPECT_EQ(level->findVar("tilelayers")->getArraySize(), 1);
    EXPECT_NE(level->findVar("links"), nullptr);
    EXPECT_NE(level->findVar("projectiles"), nullptr);
}

TEST_F(LevelModel, FindLevelComparesLowerCaseFileParts) {
    listedLevel("other.lvl");
    TServerLevel* town = listedLevel("town_a.lvl");
    EXPECT_EQ(findLevel("Dir/Town_A.LVL"), town);
    EXPECT_EQ(findLevel("levels\\TOWN_A.lvl"), town);
    EXPECT_EQ(findLevel("town_b.lvl"), nullptr);
    // Inner levels have empty names, yet "" finds nothing.
    listedLevel("");
    EXPECT_EQ(findLevel(""), nullptr);

    TStringList names;
    names.add("a.lvl");
    names.add("town_a.lvl");
    // The searched name is reduced to town_a.lvl before it is compared, which matches entry 1. An
    // empty name and a missing list both give -1.
    EXPECT_EQ(indexOfLevelFileName("X/Town_A.lvl", &names), 1);
    EXPECT_EQ(indexOfLevelFileName("", &names), -1);
    EXPECT_EQ(indexOfLevelFileName("a.lvl", nullptr), -1);
}

TEST_F(LevelModel, LayerCountsClampAndMapsOnlyGrow) {
    TServerLevel* level = listedLevel("a.lvl");
    // Counts are clamped to 1 to 100: 0 leaves the first layer in place and 250 stops at 100.
    level->setLayerCount(0);
    EXPECT_EQ(level->getLayerCount(), 1);
    level->setLayerCount(250);
    EXPECT_EQ(level->getLayerCount(), 100);
    EXPECT_EQ(level->layerAt(99)->layerindex, 99);
    // Added layers are filled with -1, so they can be told apart from a board of tile 0.
    EXPECT_EQ(level->layerAt(1)->tiles[10], -1);
    level->setLayerCount(3);
    EXPECT_EQ(level->getLayerCount(), 3);
    // The board survives every shrink.
    EXPECT_EQ(level->findVar("tilelayers")->getArraySize(), 3);

    // The map is listed before its member, which is why the member already has its map without a
    // call to attachToMap.
    TServerLevel* map = listedMap("world.kmap", 2, 1, {"m1.lvl", "m2.lvl"});
    TServerLevel* member = listedLevel("m2.lvl");
    ASSERT_EQ(member->map, map);
    member->setLayerCount(5);
    // A member's growth is passed on to the map, but its shrinking is not: the map stays at 5
    // while the member drops to 2.
    EXPECT_EQ(map->getLayerCount(), 5);
    member->setLayerCount(2);
    EXPECT_EQ(map->getLayerCount(), 5);
    EXPECT_EQ(member->getLayerCount(), 2);
}

TEST_F(LevelModel, AMemberLevelTakesItsCellHeightRecordAndHandsItsNpcsToTheMap) {
    // Listed before the map exists, so it starts without one and has to be attached by hand
    // further down.
    TServerLevel* level = listedLevel("cell7.lvl");
    EXPECT_EQ(level->map, nullptr);
    auto* npc = new FakeNpc(level);
    level->npcs.add(npc);

    std::vector<const char*> names(9, "");
    // Cells are numbered row by row, so on a map 3 wide index 7 is column 7 % 3 = 1 and row 7 / 3
    // = 2.
    names[7] = "cell7.lvl";
    TServerLevel* map = listedMap("world.kmap", 3, 3, names);
    auto* record = new LevelHeightRecord();
    // The empty cells get null entries so that each record's index in the list equals its cell
    // number.
    for (int i = 0; i < 9; ++i) map->levelHeightRecords->add(i == 7 ? record : nullptr);

    // Attaching finds the cell, takes the height record and moves the NPCs through setNpcLevel.
    // The fake removes each NPC from level->npcs during that call, so the hand-over has to cope
    // with the list shrinking while it works.
    level->attachToMap();
    EXPECT_EQ(level->map, map);
    EXPECT_EQ(level->mapX, 1);
    EXPECT_EQ(level->mapY, 2);
    EXPECT_EQ(level->heightRecord, record);
    // The record is moved, not shared: the map's slot becomes null, which leaves the level as its
    // one holder.
    EXPECT_EQ(map->levelHeightRecords->get(7), nullptr);
    ASSERT_EQ(world_.moves.size(), 1u);
    EXPECT_EQ(world_.moves[0].second, map);
    EXPECT_EQ(npc->mapX, 1);
    EXPECT_EQ(npc->mapY, 2);
    EXPECT_EQ(map->npcs.indexOf(npc), 0);
    EXPECT_TRUE(level->npcs.isEmpty());

    // A level no map names keeps 0, 0 and its NPCs.
    TServerLevel* alone = listedLevel("alone.lvl");
    auto* own = new FakeNpc(alone);
    alone->npcs.add(own);
    alone->attachToMap();
    EXPECT_EQ(alone->map, nullptr);
    EXPECT_EQ(alone->mapX, 0);
    EXPECT_EQ(alone->npcs.indexOf(own), 0);

    // Script sizes: a plain level 64, a member level its map's.
    EXPECT_EQ(alone->scriptWidth(), 64);
    // Three levels of 64 tiles make 192. The map's size is read at the time of the call, so the
    // later change of mapHeight to 2 shows at once as 128.
    EXPECT_EQ(level->scriptWidth(), 192);
    map->mapHeight = 2;
    EXPECT_EQ(level->scriptHeight(), 128);
}

TEST_F(LevelModel, TileWritesGoThroughTheNeighbourhood) {
    TServerLevel* here = listedLevel("here.lvl");
    TServerLevel* right = listedLevel("right.lvl");

    // Without a local player only the level's own 0..63 take writes.
    here->setTileAt(0, 5.5, 6.2, 77, false);
    EXPECT_EQ(here->layerAt(0)->tiles[5 + 64 * 6], 77);
    here->setTileAt(0, 64, 6, 1, false);
    here->setTileAt(0, -0.5, 6, 1, false);
    // Column 63 is where a position of -0.5 would land if it wrapped around within its row. It
    // must be unchanged.
    EXPECT_EQ(here->layerAt(0)->tiles[63 + 64 * 6], 0);
    // The last argument says whether missing layers may be created. With false the write to layer
    // 2 is lost; with true the level grows to 3 layers first.
    here->setTileAt(2, 1, 1, 9, false);
    EXPECT_EQ(here->getLayerCount(), 1);
    here->setTileAt(2, 1, 1, 9, true);
    ASSERT_EQ(here->getLayerCount(), 3);
    EXPECT_EQ(here->layerAt(2)->tiles[65], 9);
    here->setTileAt(-1, 1, 1, 9, true);
    // An index out of range is refused rather than clamped, so the count stays 3 instead of rising
    // to 100.
    here->setTileAt(1000, 1, 1, 9, true);
    EXPECT_EQ(here->getLayerCount(), 3);

    // With a local player the neighbourhood covers the position first.
    world_.locals.set(&world_.localPlayer);
    world_.localPlayer.level = here;
    world_.neighbours[4] = here;
    world_.neighbours[7] = right;
    // Column 70 lies one level to the right, since 70 - 64 = 6, so the tile goes to the right
    // level at 6 + 64 * 10.
    here->setTileAt(0, 70, 10, 55, false);
    EXPECT_EQ(right->layerAt(0)->tiles[6 + 64 * 10], 55);
    // Positions count from the centre of the neighbourhood, not from the level the call is made
    // on. The write is called on the right level, yet it lands in the centre one.
    right->setTileAt(0, 3, 4, 66, false);
    EXPECT_EQ(here->layerAt(0)->tiles[3 + 64 * 4], 66);
    EXPECT_EQ(right->layerAt(0)->tiles[3 + 64 * 4], 0);

    // An inner level takes no writes of its own.
    FakeNpc owner{nullptr};
    // A level with an ownerObject is an inner one. It lives on the stack and is never listed, and
    // its owner is declared first so that it outlives it. The local player is removed below,
    // leaving only the level's own tiles as a possible target.
    TServerLevel inner("");
    inner.ownerObject = &owner;
    world_.locals.set(nullptr);
    inner.setTileAt(0, 1, 1, 5, false);
    EXPECT_EQ(inner.layerAt(0)->tiles[65], 0);
}

TEST_F(LevelModel, NearbyNpcsAreThoseWithinOneLevelOfTheViewer) {
    TServerLevel* map = listedMap("world.kmap", 4, 4, {});
    FakeNpc* npcs[3];
    // Seen from the viewer at 1, 1, the cell 2, 2 is one step away on both axes and counts as
    // near, while 3, 1 is two columns away and does not.
    const int cells[3][2] = {{1, 1}, {2, 2}, {3, 1}};
    for (int i = 0; i < 3; ++i) {
        npcs[i] = new FakeNpc(map);
        npcs[i]->mapX = cells[i][0];
        npcs[i]->mapY = cells[i][1];
        map->npcs.add(npcs[i]);
    }
    // The NPC that has moves is the one out of reach, which shows that movingNPCs does not depend
    // on distance.
    world_.withMoves = {npcs[2]};
    FakeNpc viewer{nullptr};
    viewer.mapX = 1;
    viewer.mapY = 1;
    map->updateNearbyNPCs(&viewer);
    ASSERT_NE(map->nearbyNPCs, nullptr);
    EXPECT_EQ(map->nearbyNPCs->count(), 2);
    EXPECT_EQ(map->nearbyNPCs->indexOf(npcs[2]), -1);
    EXPECT_EQ(map->getActiveNPCs(), map->nearbyNPCs);
    ASSERT_EQ(map->movingNPCs->count(), 1);
    EXPECT_EQ(map->movingNPCs->get(0), npcs[2]);

    // The nearby list points at the same NPCs, so it has to be emptied too or it would keep
    // pointers to deleted objects.
    map->deleteAllNPCs();
    EXPECT_TRUE(map->npcs.isEmpty());
    EXPECT_TRUE(map->nearbyNPCs->isEmpty());
}

TEST_F(LevelModel, EventsReachNpcsOnlineOnlyOnTheLocalPlayersMap) {
    TServerLevel* level = listedLevel("a.lvl");
    // This map names no levels, so the level's own map stays null throughout the test.
    TServerLevel* otherMap = listedMap("other.kmap", 2, 2, {});
    auto* npc = new FakeNpc(level);
    level->npcs.add(npc);
    const script_event event{3};

    // Offline, the event is delivered without asking for a local player.
    level->receiveEvent("", event, nullptr);
    EXPECT_EQ(npc->events, 1);

    world_.server.setOnline(true);
    level->receiveEvent("", event, nullptr);
    EXPECT_EQ(npc->events, 1) << "online without a local player";
    world_.locals.set(&world_.localPlayer);
    world_.currentMap = otherMap;
    level->receiveEvent("", event, nullptr);
    EXPECT_EQ(npc->events, 1) << "the local player is on another map";
    // The level lies on no map, so a null current map counts as the same place and the event gets
    // through.
    world_.currentMap = nullptr;
    level->receiveEvent("", event, nullptr);
    EXPECT_EQ(npc->events, 2);
}

TEST_F(LevelModel, ViewGridPositionIsTheLevelsSlot) {
    TServerLevel* here = listedLevel("here.lvl");
    TServerLevel* above = listedLevel("above.lvl");
    // Preset to 0 so that the -1 values prove the call wrote both results, and did not just leave
    // them alone.
    int column = 0;
    int row = 0;
    here->getViewGridPosition(column, row);
    EXPECT_EQ(column, -1);
    EXPECT_EQ(row, -1);
    world_.locals.set(&world_.localPlayer);
    world_.neighbours[4] = here;
    world_.neighbours[1 * 3 + 0] = above;
    above->getViewGridPosition(column, row);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 0);
}

TEST_F(LevelModel, MapPartImagesAreLookedForOnce) {
    TServerLevel* map = listedMap("world.kmap", 2, 1, {});
    EXPECT_EQ(map->getMapPartImage(0, 0, false), nullptr) << "no parts prepared";
    // Until this list exists there are no parts to look in, so the call above gives null.
    map->mapParts = new TList();
    auto* part = new MapPartRecord();
    part->fileName = "/nonexistent/part_0_0.png";
    map->mapParts->add(part);
    // The list holds one part, so column 1 is past its end. A negative column is refused as well.
    EXPECT_EQ(map->getMapPartImage(1, 0, false), nullptr);
    EXPECT_EQ(map->getMapPartImage(-1, 0, false), nullptr);

    TDrawingPanelPixelBuffer screen(nullptr, 64, 64, 1, 0);
    setCurrentDrawingPanel(&screen);
    // The file does not exist, but with false as the last argument a placeholder image is
    // returned. The part is marked as tried, so the second call hands back the same image instead
    // of looking again.
    TPanelInterface* first = map->getMapPartImage(0, 0, false);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(part->tried);
    EXPECT_EQ(map->getMapPartImage(0, 0, false), first);
    // Without a placeholder a missing file gives nothing.
    auto* missing = new MapPartRecord();
    missing->fileName = "/nonexistent/part_1_0.png";
    map->mapParts->add(missing);
    // With true there is no placeholder, so the result is null, yet the part is still marked as
    // tried.
    EXPECT_EQ(map->getMapPartImage(1, 0, true), nullptr);
    EXPECT_TRUE(missing->tried);
    map->releaseMapParts();
    EXPECT_EQ(map->mapParts, nullptr);
    // The panel is a local object, so the global pointer to it has to be cleared before the test
    // returns.
    setCurrentDrawingPanel(nullptr);
}

TEST_F(LevelModel, ClearingDeletesLevelsThenMaps) {
    listedMap("world.kmap", 2, 1, {"a.lvl", "b.lvl"});
    TServerLevel* a = listedLevel("a.lvl");
    listedLevel("b.lvl");
    // Makes sure the level really points to its map, so that the clear runs with a link between
    // the two lists.
    ASSERT_NE(a->map, nullptr);
    clearLevelLists();
    EXPECT_TRUE(levelList().isEmpty());
    EXPECT_TRUE(mapList().isEmpty());
}

TEST_F(LevelModel, FindMapMakesAnEmptyMapOnlyWhenAsked) {
    EXPECT_EQ(findMap("World.KMAP", false), nullptr);
    TServerLevel* map = findMap("Dir/World.KMAP", true);
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->isMap);
    EXPECT_EQ(map->levelName, TString("world.kmap"));
    // A map made on demand has a single empty level name until something fills it.
    ASSERT_EQ(map->levelNames->count(), 1);
    EXPECT_TRUE(map->levelNames->at(0).isEmpty());
    // Even with creation allowed, an existing map of that name is returned, so the list still
    // holds one map.
    EXPECT_EQ(findMap("world.kmap", true), map);
    EXPECT_EQ(mapList().count(), 1);
}

// The script layer's world map is the local player's: the map its level lies on, or its level
// when that is a map itself.
TEST_F(LevelModel, TheScriptLayersWorldMapIsTheLocalPlayers) {
    TServerLevel* map = listedMap("world.kmap", 3, 1, {"x.lvl", "a.lvl"});
    TServerLevel* onMap = listedLevel("a.lvl");
    TServerLevel* alone = listedLevel("alone.lvl");
    struct Row {
        const char* name;
        bool hasLocalPlayer;
        TServerLevel* level;
        TServerLevel* expectedMap;
    };
    // The last column is the map whose name list and width are expected; null stands for no list
    // and a width of 0. A level on no map gives none, even with a local player in it.
    const Row rows[] = {
        {"no local player", false, onMap, nullptr}, {"on a level of a map", true, onMap, map},
        {"on the map itself", true, map, map},      {"on a level of no map", true, alone, nullptr},
        {"in no level", true, nullptr, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        world_.locals.set(row.hasLocalPlayer ? &world_.localPlayer : nullptr);
        world_.localPlayer.level = row.level;
        // The pointers are compared, so the hook has to hand out the map's own list and not an
        // equal copy.
        EXPECT_EQ(vmLevels().worldMapLevelNames(), row.expectedMap ? row.expectedMap->levelNames : nullptr);
        EXPECT_EQ(vmLevels().worldMapWidth(), row.expectedMap ? row.expectedMap->mapWidth : 0);
    }
    // world_ outlives the listed levels, so the player must not keep a pointer to one when the
    // lists are cleared.
    world_.localPlayer.level = nullptr;
}

TEST_F(LevelModel, TheLowerFoldersReachLevelsThroughTheirHooks) {
    TServerLevel* map = listedMap("world.kmap", 3, 1, {"x.lvl", "a.lvl"});
    TServerLevel* level = listedLevel("a.lvl");
    FakeNpc player{level};
    // levelOf takes its answer from the object it is given: this player is not the local one, and
    // no local player is set yet.
    EXPECT_EQ(vmLevels().levelOf(&player), level);
    world_.locals.set(&world_.localPlayer);
    world_.localPlayer.level = level;
    EXPECT_EQ(vmLevels().worldMapLevelNames(), map->levelNames);
    EXPECT_EQ(vmLevels().worldMapWidth(), 3);
    world_.localPlayer.level = nullptr;
    // "a.lvl" is the second name on a map three wide, which puts it in column 1.
    EXPECT_EQ(clientLevels().mapCell(level).x, 1);
    EXPECT_EQ(clientLevels().levelObject(level), level);
    EXPECT_EQ(clientLevels().visibleTree(level), level->drawTree);
    EXPECT_EQ(clientLevels().shapeTree(level), level->shapeTree);
    auto* fading = new TKelnoVar("fading");
    // The call reports success, and the variable ends up in the level's own fadingShowImgs list.
    ASSERT_TRUE(clientLevels().addFadingShowImg(level, fading));
    EXPECT_EQ(level->fadingShowImgs.indexOf(fading), 0);
    EXPECT_EQ(findLevel("A.lvl"), level);
    EXPECT_EQ(netLevels().levelName(level), TString("a.lvl"));
    // Looking up a level never creates one, whereas findMap does so when asked.
    EXPECT_EQ(findLevel("fresh.lvl"), nullptr);

    clearLevelLists();
    EXPECT_TRUE(levelList().isEmpty());
}

}  // namespace

}  // namespace level_model_test

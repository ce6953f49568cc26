// The script class "TServerLevel": sizes, zone flags and the layer count as scripts read and
// write them, map-part names, the NPC searches for scripts, tile types, and the corner heights
// that setz writes through the local player's neighbourhood. Scripts run as kasm programs where
// the whole way through the VM matters; the arithmetic of setz is checked with direct calls.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "anim/TBSPTree.h"
#include "anim/TKaniObject.h"
#include "anim/TLevelObject.h"
#include "base/TStringList.h"
#include "client/hooks.h"
#include "client/tests/ForwardingPlayerWorld.h"
#include "level/TProjectile.h"
#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"
#include "script/TProperties.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "testing/PlayerTokens.h"
#include "testing/ScopedSeam.h"
#include "testing/client/ScopedLocalPlayers.h"
#include "vm/tests/InterpTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace level_script_test {

namespace {

TScriptProperty* entry(const char* name) {
    TScriptProperty* property = TServerLevel::table()->findProperty(TString(name));
    EXPECT_NE(property, nullptr) << name;
    return property;
}

// The script player (and, with it, the player a run starts from) for the length of a scope.
class ScriptPlayer {
public:
    explicit ScriptPlayer(TKelnoVar* player) : savedBase_(basePlayer), savedCurrent_(currentPlayer) {
        basePlayer = player;
        currentPlayer = player;
    }
    ~ScriptPlayer() {
        basePlayer = savedBase_;
        currentPlayer = savedCurrent_;
    }
    ScriptPlayer(const ScriptPlayer&) = delete;
    ScriptPlayer& operator=(const ScriptPlayer&) = delete;

private:
    TKelnoVar* savedBase_;
    TKelnoVar* savedCurrent_;
};

// An NPC as the searches see it: a tile rectangle in its level's shape tree.
struct AreaNpc {
    TKaniObject* npc;
    double x, y, width, height;
};
std::vector<AreaNpc>* areaNpcs = nullptr;

bool testArea(TKaniObject* npc, double x, double y, double width, double height, bool) {
    if (!areaNpcs) return false;
    for (const AreaNpc& a : *areaNpcs) {
        if (a.npc != npc) continue;
        const bool inX = width <= 0 ? a.x <= x && x < a.x + a.width : a.x < x + width && x < a.x + a.width;
        const bool inY =
            height <= 0 ? a.y <= y && y < a.y + a.height : a.y < y + height && y < a.y + a.height;
        return inX && inY;
    }
    return false;
}

// The 3 x 3 neighbourhood of the local player, index column * 3 + row.
TServerLevel* neighbours[9] = {};

class LevelScript : public vm_test::InterpFixture {
protected:
    LevelScript() {
        areaNpcs = &areaNpcs_;
        localPlayer.level = &level;
        world.setLocalPlayer(&localPlayer);
        locals_.set(&localPlayer);
        neighbours[4] = &level;
        // Scripts reach the level by a plain name.
        level.name = TString("lvl");
        world.universe()->addObject(&level);
    }
    ~LevelScript() override {
        unload();
        world.universe()->removeObject(&level);
        world.setLocalPlayer(nullptr);
        locals_.set(nullptr);
        for (TServerLevel*& slot : neighbours) slot = nullptr;
        areaNpcs = nullptr;
    }

    // An NPC standing on the level's tiles (x, y, width, height).
    TKaniObject* standing(TKaniObject* npc, int x, int y, int width, int height) {
        level.shapeTree->insert(npc, x, y, width, height);
        areaNpcs_.push_back({npc, double(x), double(y), double(width), double(height)});
        return npc;
    }

    static TKaniObject* kaniObject(const char* name) {
        auto* object = new TKaniObject;
        object->name = TString(name);
        return object;
    }

    // Runs a program whose results are numbers and texts; the stack as texts.
    std::vector<std::string> results(const std::string& program) {
        EXPECT_EQ(run(program), 3);
        for (const auto& m : world.debugMessages()) ADD_FAILURE() << m;
        return stack();
    }

    // The standing NPCs' areas.
    struct AreaTests final : ClientActors {
        bool npcTestArea(TKaniObject* npc, double x, double y, double width, double height,
                         bool blockingOnly) override {
            return npc && testArea(npc, x, y, width, height, blockingOnly);
        }
    } clientActors_;
    ScopedSeam<ClientActors> clientActorSeam_{clientActors_};
    // The neighbourhood of whatever local player asks (its token).
    struct Neighbourhood final : ForwardingPlayerWorld {
        TPlayer* asLocalPlayer(TKelnoVar* object) override {
            return object ? testing_support::playerToken(0) : nullptr;
        }
        bool neighbourhoodLevel(TPlayer* player, int column, int row, TServerLevel*& level) override {
            level = player ? neighbours[column * 3 + row] : nullptr;
            return true;
        }
    } neighbourhood_;
    ScopedSeam<LocalPlayerWorld> local_{neighbourhood_};
    std::vector<AreaNpc> areaNpcs_;
    TServerLevel level{"town.lvl"};
    TLevelObject localPlayer;
    // The session's local player, as the machine's (world.setLocalPlayer).
    testing_support::ScopedLocalPlayers locals_;
};

TEST_F(LevelScript, ScriptsReadTheSizesAndFlagsAndClampTheLayerCount) {
    level.noPKZone = true;
    const std::string program =
        "name \"lvl\"\nobj\nname \"width\"\nmember\nnum\n"
        "name \"lvl\"\nobj\nname \"height\"\nmember\nnum\n"
        "name \"lvl\"\nobj\nname \"isnopkzone\"\nmember\nnum\n"
        "name \"lvl\"\nobj\nname \"nopkzone\"\nmember\nnum\n"
        "name \"lvl\"\nobj\nname \"issparringzone\"\nmember\nnum\n"
        "name \"lvl\"\nobj\nname \"tilelayercount\"\nmember\npushn 0\nassign\n"
        "name \"lvl\"\nobj\nname \"tilelayercount\"\nmember\nnum\n"
        "name \"lvl\"\nobj\nname \"tilelayercount\"\nmember\npushn 150\nassign\n"
        "name \"lvl\"\nobj\nname \"tilelayercount\"\nmember\nnum\nret";
    EXPECT_EQ(results(program),
              (std::vector<std::string>{"n:64.000000", "n:64.000000", "n:1.000000", "n:1.000000",
                                        "n:0.000000", "n:1.000000", "n:100.000000"}));
    EXPECT_EQ(level.getLayerCount(), 100);

    // A 3 x 2 map and its member levels read the map's size.
    TServerLevel map("world.kmap");
    map.isMap = true;
    map.mapWidth = 3;
    map.mapHeight = 2;
    TServerLevel member("member.lvl");
    member.map = &map;
    member.mapX = 2;
    member.mapY = 1;
    for (TServerLevel* sized : {&map, &member}) {
        EXPECT_EQ(entry("width")->readFloat(sized), 192) << sized->levelName.text();
        EXPECT_EQ(entry("height")->readFloat(sized), 128) << sized->levelName.text();
    }
}

TEST_F(LevelScript, TheTableHoldsItsPropertiesAndFunctionsWithTheirTypes) {
    struct Row {
        const char* name;
        char letter;            // property type, or the function's result
        const char* signature;  // null for a property
        bool writable;
    };
    const Row rows[] = {
        {"height", 'i', nullptr, false},         {"isnopkzone", 'b', nullptr, false},
        {"issparringzone", 'b', nullptr, false}, {"nopkzone", 'b', nullptr, false},
        {"tilelayercount", 'i', nullptr, true},  {"width", 'i', nullptr, false},
        {"getMapPartFile", 's', "dd", false},    {"findareanpcs", 'o', "dddd", false},
        {"setz", 'v', "iiiidddd", false},        {"shoot", 'v', "ddddddss", false},
        {"testnpc", 'i', "dd", false},           {"tiletype", 'i', "dd", false},
    };
    std::set<std::string> expected;
    for (const Row& row : rows) {
        expected.insert(TString(row.name).toLower().text());
        TScriptProperty* e = entry(row.name);
        ASSERT_NE(e, nullptr);
        if (row.signature) {
            EXPECT_TRUE(e->isMethod()) << row.name;
            EXPECT_EQ(e->resultLetter, row.letter) << row.name;
            EXPECT_EQ(e->signature, TString(row.signature)) << row.name;
        } else {
            EXPECT_EQ(e->typeLetter, row.letter) << row.name;
            EXPECT_EQ(static_cast<bool>(e->setter), row.writable) << row.name;
        }
    }
    std::unique_ptr<TList> own(TServerLevel::table()->getOwnProperties());
    std::set<std::string> names;
    for (int i = 0; i < own->count(); ++i)
        names.insert(static_cast<TScriptProperty*>(own->get(i))->getName().text());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(TServerLevel::table()->parentName, TString("TKelnoVar"));
}

TEST_F(LevelScript, MapPartFilesAreNamedByTheCellOfTheWorldPosition) {
    const std::string program =
        "mark\npushn 70\npushn 130\nname \"lvl\"\nobj\ncallm \"getMapPartFile\"\n"
        "mark\npushn 5\npushn -10\nname \"lvl\"\nobj\ncallm \"getmappartfile\"\n"
        "mark\npushn 5\npushn 300\nname \"lvl\"\nobj\ncallm \"getMapPartFile\"\nret";
    // A plain level answers its own name wherever asked.
    EXPECT_EQ(results(program), (std::vector<std::string>{"s:town.lvl", "s:town.lvl", "s:town.lvl"}));

    level.isMap = true;
    level.mapWidth = 4;
    level.mapHeight = 4;
    for (int i = 0; i < 16; ++i)
        level.levelNames->add(TString(("part" + std::to_string(i) + ".lvl").c_str()));
    EXPECT_EQ(results(program), (std::vector<std::string>{"s:part6.lvl", "s:part0.lvl", "s:"}));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double x, y;
        const char* name;
    };
    const Case cases[] = {
        {255.9, 255.9, "part15.lvl"},
        {256, 0, ""},
        {0, -64, ""},
        {-63.9, -63.9, "part0.lvl"},
        {nan, nan, "part0.lvl"},
        {1e300, 0, ""},
        {64, 192, "part13.lvl"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(level.getMapPartFile(c.x, c.y), TString(c.name)) << c.x << "," << c.y;
    // A name list shorter than the grid has nothing for the cells past it.
    level.levelNames->clear();
    level.levelNames->add("only.lvl");
    EXPECT_EQ(level.getMapPartFile(0, 0), TString("only.lvl"));
    EXPECT_EQ(level.getMapPartFile(64, 0), TString());
}

TEST_F(LevelScript, ScriptsFindNpcsByAreaAndByPoint) {
    // Shape trees hold kani objects; the universe owns the guard, the test the stranger.
    TKaniObject* guard = standing(kaniObject("guard"), 10, 10, 2, 2);
    world.universe()->addObject(guard);
    TKaniObject* stranger = standing(kaniObject("stranger"), 30, 30, 2, 2);
    world.universe()->npcs->add(world.addObject("someone"));
    world.universe()->npcs->add(guard);
    TLevelObject player;
    ScriptPlayer scriptPlayer(&player);

    const std::string program =
        "mark\npushn 3\npushn 3\npushn 9\npushn 9\nname \"lvl\"\nobj\ncallm \"findareanpcs\"\nsize\n"
        "mark\npushn 1\npushn 1\npushn 50\npushn 50\nname \"lvl\"\nobj\ncallm \"findareanpcs\"\nsize\n"
        "mark\npushn 10.5\npushn 11\nname \"lvl\"\nobj\ncallm \"testnpc\"\n"
        "mark\npushn 20\npushn 20\nname \"lvl\"\nobj\ncallm \"testnpc\"\n"
        // An NPC of no list of this universe.
        "mark\npushn 31\npushn 31\nname \"lvl\"\nobj\ncallm \"testnpc\"\nret";
    EXPECT_EQ(results(program), (std::vector<std::string>{"n:1.000000", "n:0.000000", "n:1.000000",
                                                          "n:-1.000000", "n:-1.000000"}));

    // An empty search is an empty array, not no object; without a script player it is none.
    TKelnoVar* empty = level.findAreaNPCsArray(50, 50, 3, 3);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getArraySize(), 0);
    machineServices().releaseVar(empty);
    TKelnoVar* both = level.findAreaNPCsArray(0, 0, 64, 64);
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->getArraySize(), 2);
    machineServices().releaseVar(both);
    {
        ScriptPlayer nobody(nullptr);
        EXPECT_EQ(level.findAreaNPCsArray(0, 0, 64, 64), nullptr);
        EXPECT_EQ(results("mark\npushn 11\npushn 11\nname \"lvl\"\nobj\ncallm \"testnpc\"\nret"),
                  std::vector<std::string>{"n:-1.000000"});
    }
    // Outside a running script there is no script object to act for.
    EXPECT_EQ(level.testNPCIndex(11, 11), -1);
    delete stranger;
}

TEST_F(LevelScript, TileTypesAreReadAtTheWorldPosition) {
    // Tile 0 is plain ground; a tile number outside the table reads as a wall.
    level.layerAt(0)->tiles[3 + 64 * 4] = 5000;
    TLevelObject player;
    ScriptPlayer scriptPlayer(&player);
    const std::string program =
        "mark\npushn 4\npushn 3\nname \"lvl\"\nobj\ncallm \"tiletype\"\n"
        "mark\npushn 3\npushn 4\nname \"lvl\"\nobj\ncallm \"tiletype\"\nret";
    EXPECT_EQ(results(program),
              (std::vector<std::string>{"n:22.000000",
                                        "n:" + std::to_string(level.getTileTypeAt(4, 3)) + ".000000"}));
    EXPECT_NE(level.getTileTypeAt(4, 3), 22);
}

TEST_F(LevelScript, AScriptShootsFromTheLevelOnlyWhenItActsForAPlayer) {
    TLevelObject player;
    player.mapX = 1;
    // Arguments go on the stack last first: aniparams, ani, speed, zangle, angle, z, y, x. Speed 0
    // is level flight: one tile to the right already at the shot.
    const std::string shoot =
        "mark\npushs \"\"\npushs \"\"\npushn 0\npushn 0\npushn 0\npushn 5\npushn 10.5\npushn 74.5\n"
        "name \"lvl\"\nobj\ncallm \"shoot\"\npop\n";
    const std::string readBack =
        "name \"lvl\"\nobj\nname \"projectiles\"\nmember\nobj\npushn 0\nelem\nobj\nname \"x\"\nmember\nnum\n"
        "name \"lvl\"\nobj\nname \"projectiles\"\nmember\nobj\npushn 0\nelem\nobj\nname "
        "\"horiz\"\nmember\nnum\n";
    {
        ScriptPlayer nobody(nullptr);
        EXPECT_EQ(results(shoot + "pushn 0\nret"), std::vector<std::string>{"n:0.000000"});
        EXPECT_TRUE(level.projectiles.isEmpty());
    }
    ScriptPlayer scriptPlayer(&player);
    EXPECT_EQ(results(shoot + readBack + "ret"), (std::vector<std::string>{"n:75.500000", "n:1.000000"}));
    ASSERT_EQ(level.projectiles.count(), 1);
    auto* projectile = dynamic_cast<TProjectile*>(static_cast<TKelnoVar*>(level.projectiles.get(0)));
    ASSERT_NE(projectile, nullptr);
    EXPECT_EQ(projectile->mapX, 1);
    EXPECT_DOUBLE_EQ(projectile->getlocalx(), 11.5);
}

// --- setz -----------------------------------------------------------------------------------------

// Nine levels around the local player's, each with its corner heights at the sentinel.
class LevelCornerHeights : public LevelScript {
protected:
    static constexpr float kUntouched = -7.0f;

    LevelCornerHeights() {
        for (int i = 0; i < 9; ++i) {
            TServerLevel* slot = i == 4 ? &level : &around_[i < 4 ? i : i - 1];
            slot->heights = new float[TServerLevel::kHeightSide * TServerLevel::kHeightSide];
            std::fill_n(slot->heights, TServerLevel::kHeightSide * TServerLevel::kHeightSide, kUntouched);
            neighbours[i] = slot;
        }
        player.mapX = 1;
        player.mapY = 1;
    }

    // The height of corner (column, row) of the level in slot (c, r) of the neighbourhood.
    static float at(int c, int r, int column, int row) {
        return neighbours[c * 3 + r]->heights[row * TServerLevel::kHeightSide + column];
    }
    // How many corners of the slot's level were written.
    static int written(int c, int r) {
        int count = 0;
        const float* heights = neighbours[c * 3 + r]->heights;
        for (int i = 0; i < TServerLevel::kHeightSide * TServerLevel::kHeightSide; ++i)
            count += heights[i] != kUntouched;
        return count;
    }

    TServerLevel around_[8] = {TServerLevel("n0"), TServerLevel("n1"), TServerLevel("n2"),
                               TServerLevel("n3"), TServerLevel("n5"), TServerLevel("n6"),
                               TServerLevel("n7"), TServerLevel("n8")};
    // The script player, standing in the local player's level at map cell (1, 1).
    TLevelObject player;
};

TEST_F(LevelCornerHeights, ARectangleOfNoSizeSetsItsCornerToTheMeanOfTheFour) {
    ScriptPlayer scriptPlayer(&player);
    level.setCornerHeights(64 + 10, 64 + 20, 0, 0, 1, 2, 3, 6);
    EXPECT_FLOAT_EQ(at(1, 1, 10, 20), 3.0f);
    EXPECT_EQ(written(1, 1), 1);

    // Through the script function, with the script player in another map cell.
    player.mapX = 2;
    player.mapY = 0;
    std::vector<TNativeValue> args{TNativeValue::ofObject(&level)};
    for (int v : {128 + 5, 7, 0, 0}) args.push_back(TNativeValue::ofInt(v));
    for (double z : {4.0, 4.0, 8.0, 8.0}) args.push_back(TNativeValue::ofNumber(z));
    entry("setz")->function(args);
    EXPECT_FLOAT_EQ(at(1, 1, 5, 7), 6.0f);
}

TEST_F(LevelCornerHeights, TheWholeLevelWritesEveryCopyOfItsBorderCorners) {
    ScriptPlayer scriptPlayer(&player);
    level.setCornerHeights(64, 64, 64, 64, 2, 2, 2, 2);
    // Every corner of the level itself, 0 to 64 both ways.
    EXPECT_EQ(written(1, 1), 65 * 65);
    EXPECT_FLOAT_EQ(at(1, 1, 64, 64), 2.0f);
    // Its border corners again in the neighbours that share them: a column or row of 65, or a
    // single corner diagonally.
    struct Shared {
        int c, r, count;
        int column, row;  // one corner of them
    };
    const Shared shared[] = {
        {2, 1, 65, 0, 30}, {0, 1, 65, 64, 30}, {1, 2, 65, 30, 0}, {1, 0, 65, 30, 64},
        {2, 2, 1, 0, 0},   {0, 0, 1, 64, 64},  {2, 0, 1, 0, 64},  {0, 2, 1, 64, 0},
    };
    for (const Shared& s : shared) {
        EXPECT_EQ(written(s.c, s.r), s.count) << s.c << "," << s.r;
        EXPECT_FLOAT_EQ(at(s.c, s.r, s.column, s.row), 2.0f) << s.c << "," << s.r;
    }
    EXPECT_EQ(at(2, 1, 1, 30), kUntouched);
}

TEST_F(LevelCornerHeights, HeightsRunOnSmoothlyAcrossALevelBorder) {
    ScriptPlayer scriptPlayer(&player);
    // From x 60 to 68 of the local level's row 10, rising by one per corner.
    level.setCornerHeights(64 + 60, 64 + 10, 8, 0, 0, 8, 0, 8);
    for (int gx = 60; gx < 64; ++gx) EXPECT_FLOAT_EQ(at(1, 1, gx, 10), gx - 60.0f) << gx;
    EXPECT_FLOAT_EQ(at(1, 1, 64, 10), 4.0f);
    for (int gx = 0; gx <= 4; ++gx) EXPECT_FLOAT_EQ(at(2, 1, gx, 10), gx + 4.0f) << gx;
    EXPECT_EQ(written(2, 1), 5);

    // Both directions at once: the far corner takes z4, the middle the mean of the four.
    level.setCornerHeights(64, 64, 10, 20, 0, 10, 20, 30);
    EXPECT_FLOAT_EQ(at(1, 1, 0, 0), 0.0f);
    EXPECT_FLOAT_EQ(at(1, 1, 10, 0), 10.0f);
    EXPECT_FLOAT_EQ(at(1, 1, 0, 20), 20.0f);
    EXPECT_FLOAT_EQ(at(1, 1, 10, 20), 30.0f);
    EXPECT_FLOAT_EQ(at(1, 1, 5, 10), 15.0f);
}

TEST_F(LevelCornerHeights, OnlyTheNeighbourhoodIsWalkedWhateverTheRectangle) {
    ScriptPlayer scriptPlayer(&player);
    const int32_t most = std::numeric_limits<int32_t>::max();
    const int32_t least = std::numeric_limits<int32_t>::min();
    struct Case {
        const char* name;
        int32_t x, y, width, height;
        int writes;  // corners written across the nine levels
    };
    // The neighbourhood spans corners -64..128 relative to the local level (193 per axis); a
    // border corner is held by two levels, a corner where four meet by four.
    const Case cases[] = {
        {"the widest row: two rows of three levels", 0, 64, most, 0, 6 * 65},
        {"starting far left", least, 64, most, 0, 0},
        {"far right: nothing to walk", most, most, most, most, 0},
        {"negative sizes: no corner", 64, 64, -5, -5, 0},
        {"one corner past the neighbourhood", 64 + 129, 64, 0, 0, 0},
        {"the last corner of the neighbourhood", 64 + 128, 64 + 128, 0, 0, 1},
    };
    for (const Case& c : cases) {
        for (TServerLevel* slot : neighbours) {
            std::fill_n(slot->heights, TServerLevel::kHeightSide * TServerLevel::kHeightSide, kUntouched);
        }
        level.setCornerHeights(c.x, c.y, c.width, c.height, 1, 1, 1, 1);
        int total = 0;
        for (int i = 0; i < 9; ++i) total += written(i / 3, i % 3);
        EXPECT_EQ(total, c.writes) << c.name;
    }
}

TEST_F(LevelCornerHeights, NothingIsWrittenWithoutAScriptPlayerOrIntoALevelWithoutHeights) {
    {
        ScriptPlayer nobody(nullptr);
        level.setCornerHeights(64, 64, 64, 64, 2, 2, 2, 2);
        for (int i = 0; i < 9; ++i) EXPECT_EQ(written(i / 3, i % 3), 0) << i;
    }

    ScriptPlayer scriptPlayer(&player);
    TServerLevel* right = neighbours[2 * 3 + 1];
    delete[] right->heights;
    right->heights = nullptr;
    neighbours[0] = nullptr;  // no level above-left
    level.setCornerHeights(0, 0, 192, 192, 2, 2, 2, 2);
    EXPECT_EQ(written(1, 1), 65 * 65);
    EXPECT_EQ(written(0, 1), 65 * 65);
    EXPECT_EQ(written(2, 2), 65 * 65);
}

}  // namespace

}  // namespace level_script_test

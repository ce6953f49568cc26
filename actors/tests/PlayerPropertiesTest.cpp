// The script class "TServerPlayer": world coordinates through x and y (clamped to the board off a
// world map, a weapon's move counted as a move), and the head number through headset. Read and
// written through the class table as the script machine does.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "actors/tests/PlayerTestWorld.h"
#include "level/TServerLevel.h"
#include "script/TProperties.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"
#include "script/hooks.h"
#include "testing/StringHelpers.h"

// Everything below is local to this file (the tests build in unity batches).
namespace player_properties_test {

namespace {

using actors_test::PlayerWorld;
using testing_support::bytes;

TScriptProperty* entry(const char* name) {
    return actors_test::playerEntry(name);
}

class PlayerPropertiesTest : public ::testing::Test {
protected:
    PlayerWorld world_;
};

TEST_F(PlayerPropertiesTest, TheTableIsTheKaniObjectsWithItsOwnEntries) {
    EXPECT_EQ(bytes(TServerPlayer::table()->name), "TServerPlayer");
    // Inherited from the kani object.
    EXPECT_NE(TServerPlayer::table()->findProperty(TString("anistep")), nullptr);
    EXPECT_NE(entry("x"), TLevelObject::table()->findProperty(TString("x")));
}

TEST_F(PlayerPropertiesTest, XAndYAreWorldCoordinates) {
    TServerPlayer& p = world_.player();
    TServerLevel map(TString("world.kmap"));
    p.setlocalx(10.25);
    p.setlocaly(3.5);
    p.mapX = 2;
    p.mapY = 1;
    EXPECT_DOUBLE_EQ(entry("x")->readFloat(&p), 138.25);
    EXPECT_DOUBLE_EQ(entry("y")->readFloat(&p), 67.5);

    // On a world map the value is taken as it is, less the level's place.
    p.mapLevel = &map;
    entry("x")->writeFloat(&p, 200.0);
    entry("y")->writeFloat(&p, 60.0);
    EXPECT_DOUBLE_EQ(p.getlocalx(), 72.0);
    EXPECT_DOUBLE_EQ(p.getlocaly(), -4.0);
    p.mapLevel = nullptr;
}

TEST_F(PlayerPropertiesTest, OffAWorldMapWritesStayOnTheBoard) {
    struct Row {
        const char* name;
        double written;
        double stored;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Row rows[] = {
        {"x", 70.0, 62.5}, {"x", -3.0, -1.5}, {"x", 12.5, 12.5}, {"x", nan, 0.0},
        {"y", -3.0, -1.0}, {"y", 70.0, 62.0}, {"y", 61.5, 61.5}, {"y", nan, 0.0},
    };
    TServerPlayer& p = world_.player();
    for (const Row& row : rows) {
        entry(row.name)->writeFloat(&p, row.written);
        const double stored = row.name[0] == 'x' ? p.getlocalx() : p.getlocaly();
        EXPECT_DOUBLE_EQ(stored, row.stored) << row.name << " " << row.written;
    }
}

TEST_F(PlayerPropertiesTest, OnlyAWeaponsScriptMovingThePlayerCountsAsAMove) {
    TServerNPC weapon(1);
    weapon.isWeapon = true;
    TServerNPC npc(2);
    struct Row {
        TKelnoVar* running;
        double written;
        bool moved;
    };
    const Row rows[] = {
        {&weapon, 12.0, true}, {&weapon, 30.5, false}, {&npc, 12.0, false}, {nullptr, 12.0, false}};
    for (const char* name : {"x", "y"}) {
        for (const Row& row : rows) {
            TServerPlayer& p = world_.player();
            p.setlocaly(30.5);
            currentNPC = row.running;
            entry(name)->writeFloat(&p, row.written);
            currentNPC = nullptr;
            EXPECT_EQ(p.movedFlag, row.moved) << name << " " << row.written;
        }
    }
}

TEST_F(PlayerPropertiesTest, HeadsetTakesHeadNumbersBelowAHundred) {
    struct Row {
        int written;
        const char* head;
    };
    const Row rows[] = {{26, "head26.png"},  {0, "head0.png"},   {99, "head99.png"},
                        {100, "head99.png"}, {-1, "head99.png"}, {120, "head99.png"}};
    TServerPlayer& p = world_.player();
    for (const Row& row : rows) {
        entry("headset")->writeFloat(&p, row.written);
        EXPECT_EQ(bytes(p.headimg), row.head) << row.written;
    }
}

TEST_F(PlayerPropertiesTest, HeadsetReadsTheNumberOfAGifHeadOnly) {
    struct Row {
        const char* head;
        int number;
    };
    const Row rows[] = {{"head26.gif", 26}, {"head26", 26}, {"head26.png", -1}, {"hat3.gif", -1}};
    TServerPlayer& p = world_.player();
    for (const Row& row : rows) {
        p.headimg = row.head;
        EXPECT_EQ(entry("headset")->readFloat(&p), row.number) << row.head;
    }
}

}  // namespace

}  // namespace player_properties_test

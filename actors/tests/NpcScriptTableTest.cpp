// The script class "TServerNPC": its entries and their letters, the script layer, the clamps of
// hurtdx and hurtdy, the blocking flags and their local overrides, shapes, carrying, destroy,
// hearts in halves with their pop-up, world positions that cancel queued moves, visibility and
// images. Reached through the class table as the script machine reaches it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "actors/TServerNPC.h"
#include "actors/tests/NpcTestWorld.h"
#include "client/hooks.h"
#include "level/TServerLevel.h"
#include "net/hooks.h"
#include "net/tests/ServerControlledNetwork.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/hooks.h"
#include "testing/ScopedSeam.h"
#include "testing/StringHelpers.h"
#include "vm/tests/InterpTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace npc_script_table_test {

namespace {

using actors_test::callNpc;
using actors_test::npcEntry;
using actors_test::NpcWorld;
using testing_support::bytes;

// Wraps a C string as a text value, for the arguments that the table's signatures list under the
// letter "s".
TNativeValue text(const char* value) {
    return TNativeValue::ofText(TString(value));
}

// Base of the direct table tests. Googletest builds a new fixture for each test, so world_ starts
// without NPCs and frees the ones a test makes after the body has ended. Locals of the body die
// before those NPCs do, which matters whenever an NPC is given a pointer to one.
class NpcScriptTable : public ::testing::Test {
protected:
    NpcWorld world_;
};

// Compares the table with the rows in both directions. Each row must be found with the right
// letter, signature and setter, and the names of the table's own entries must equal the names of
// the rows. Adding, removing or renaming an entry therefore means changing the rows too.
TEST_F(NpcScriptTable, TheTableHoldsItsEntriesWithTheirLettersUnderThePlayerTable) {
    struct Row {
        const char* name;
        char letter;            // property type, or the function's result
        const char* signature;  // null for a property
        bool writable;
    };
    // An empty signature is a function without arguments, while a null one marks a property. The
    // last column counts for properties only.
    const Row rows[] = {
        {"actionplayer", 'i', nullptr, false},
        {"hearts", 'd', nullptr, true},
        {"height", 'd', nullptr, false},
        {"hp", 'd', nullptr, true},
        {"hurtdx", 'd', nullptr, true},
        {"hurtdy", 'd', nullptr, true},
        {"image", 's', nullptr, true},
        {"isblocking", 'b', nullptr, true},
        {"isblockingprojectiles", 'b', nullptr, true},
        {"layer", 'i', nullptr, true},
        {"npcsindex", 'i', nullptr, false},
        {"peltwithnpc", 'b', nullptr, false},
        {"peltwithbush", 'b', nullptr, false},
        {"peltwithsign", 'b', nullptr, false},
        {"peltwithvase", 'b', nullptr, false},
        {"peltwithstone", 'b', nullptr, false},
        {"peltwithblackstone", 'b', nullptr, false},
        {"save", 'o', nullptr, false},
        {"shieldpower", 'i', nullptr, true},
        {"sprite", 'i', nullptr, true},
        {"swordpower", 'i', nullptr, true},
        {"visible", 'b', nullptr, true},
        {"width", 'd', nullptr, false},
        {"x", 'd', nullptr, true},
        {"y", 'd', nullptr, true},
        {"blockagain", 'v', "", false},
        {"blockagainlocal", 'v', "", false},
        {"canbecarried", 'v', "", false},
        {"cannotbecarried", 'v', "", false},
        {"canbepushed", 'v', "", false},
        {"cannotbepushed", 'v', "", false},
        {"canbepulled", 'v', "", false},
        {"cannotbepulled", 'v', "", false},
        {"carryobject", 'v', "s", false},
        {"destroy", 'v', "", false},
        {"dontblock", 'v', "", false},
        {"dontblocklocal", 'v', "", false},
        {"drawaslight", 'v', "", false},
        {"drawoverplayer", 'v', "", false},
        {"drawunderplayer", 'v', "", false},
        {"hide", 'v', "", false},
        {"hidelocal", 'v', "", false},
        {"hurt", 'v', "i", false},
        {"message", 'v', "s", false},
        {"move", 'v', "dddi", false},
        {"setbow", 'v', "s", false},
        {"setcharani", 'v', "ss", false},
        {"setchargender", 'v', "s", false},
        {"setimg", 'v', "s", false},
        {"setimgpart", 'v', "siiii", false},
        {"setshape", 'v', "iii", false},
        {"setshape2", 'v', "iio", false},
        {"setzoomeffect", 'v', "d", false},
        {"show", 'v', "", false},
        {"showcharacter", 'v', "", false},
        {"showlocal", 'v', "", false},
        {"timereverywhere", 'v', "", false},
    };
    std::set<std::string> expected;
    for (const Row& row : rows) {
        expected.insert(row.name);
        TScriptProperty* e = npcEntry(row.name);
        // Stops the test here, because the checks below read through the pointer.
        ASSERT_NE(e, nullptr);
        // The lookup also finds entries of the parent tables, as "anistep" shows further down. The
        // owner tells that this one belongs to the NPC's own table and isn't an inherited entry of
        // the same name.
        EXPECT_EQ(e->owner, TServerNPC::table()) << row.name;
        // Tests the pointer and not the text, so "" still takes the function branch.
        if (row.signature) {
            EXPECT_TRUE(e->isMethod()) << row.name;
            EXPECT_EQ(e->resultLetter, row.letter) << row.name;
            EXPECT_EQ(bytes(e->signature), row.signature) << row.name;
        } else {
            EXPECT_EQ(e->typeLetter, row.letter) << row.name;
            // A property counts as writable exactly when it has a setter.
            EXPECT_EQ(static_cast<bool>(e->setter), row.writable) << row.name;
        }
    }
    // The returned list belongs to the caller and is deleted with this pointer; the entries in it
    // are only read.
    std::unique_ptr<TList> own(TServerNPC::table()->getOwnProperties());
    std::set<std::string> names;
    for (int i = 0; i < own->count(); ++i)
        names.insert(bytes(static_cast<TScriptProperty*>(own->get(i))->getName()));
    EXPECT_EQ(names, expected);
    EXPECT_EQ(bytes(TServerNPC::table()->name), "TServerNPC");
    EXPECT_EQ(bytes(TServerNPC::table()->parentName), "TServerPlayer");
    // Inherited from the kani object through the player table; replaced where the NPC has its own.
    EXPECT_NE(TServerNPC::table()->findProperty(TString("anistep")), nullptr);
    // Both tables have an "x", and the lookup from the NPC must stop at the NPC's own.
    EXPECT_NE(npcEntry("x"), TServerPlayer::table()->findProperty(TString("x")));
}

// Script layers run one above the internal field where both are seen together: script 2 is
// internal 1, and internal 9 reads as 10. Script layers 0 to 4 must come back as written.
TEST_F(NpcScriptTable, TheLayerIsTheScriptLayerAndTheShortcutsSetIt) {
    TServerNPC& npc = world_.npc();
    for (int layer = 0; layer <= 4; ++layer) {
        npcEntry("layer")->writeFloat(&npc, layer);
        EXPECT_EQ(npcEntry("layer")->readFloat(&npc), layer);
    }
    npcEntry("layer")->writeFloat(&npc, 2);
    // A negative layer is refused and not clamped: the 2 written just before stays. Had it been
    // clamped to 0, the next read would show it.
    npcEntry("layer")->writeFloat(&npc, -1);
    EXPECT_EQ(npcEntry("layer")->readFloat(&npc), 2);
    EXPECT_EQ(npc.layer, 1);

    struct Row {
        const char* function;
        int scriptLayer;
    };
    const Row rows[] = {{"drawaslight", 3}, {"drawunderplayer", 0}, {"drawoverplayer", 2}, {"blockagain", 1}};
    for (const Row& row : rows) {
        // Starts from 4, a layer that no row expects, so a function that did nothing would fail
        // its row.
        npcEntry("layer")->writeFloat(&npc, 4);
        callNpc(npc, row.function);
        EXPECT_EQ(npcEntry("layer")->readFloat(&npc), row.scriptLayer) << row.function;
    }
    // An internal 9, which no script write makes, reads as 10.
    npc.layer = 9;
    EXPECT_EQ(npcEntry("layer")->readFloat(&npc), 10);
}

// Values beyond -1 and 1 are cut to the nearer end and fractions inside are kept, so 5 reads 1, -3
// reads -1 and 0.25 stays. NaN compares false with everything and has to end as 0, not slip
// through the limits.
TEST_F(NpcScriptTable, HurtDirectionsAreClampedToOne) {
    struct Row {
        const char* name;
        double written;
        double read;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Row rows[] = {{"hurtdx", 5, 1}, {"hurtdx", -3, -1},     {"hurtdx", 0.25, 0.25}, {"hurtdy", -3, -1},
                        {"hurtdy", 5, 1}, {"hurtdy", -0.5, -0.5}, {"hurtdx", nan, 0}};
    TServerNPC& npc = world_.npc();
    // The rows share one NPC. No row expects the value its property already had from an earlier
    // row, so an ignored write would be noticed.
    for (const Row& row : rows) {
        npcEntry(row.name)->writeFloat(&npc, row.written);
        EXPECT_DOUBLE_EQ(npcEntry(row.name)->readFloat(&npc), row.read) << row.name << " " << row.written;
    }
}

// dontBlock is the state in force, serverDontBlock is the server's value and localBlocking tells
// that the two may differ. The plain functions and isblocking write both values and clear the
// override. The local ones change only dontBlock and set the override: after "false" gives {true,
// true, false}, blockagainlocal gives {false, true, true}, with the server's value untouched.
TEST_F(NpcScriptTable, BlockingFunctionsKeepTheServersFlagUnderALocalOverride) {
    struct Flags {
        bool dontBlock, serverDontBlock, localBlocking;
        // Lets one EXPECT_EQ compare the three flags together.
        bool operator==(const Flags&) const = default;
    };
    struct Row {
        const char* step;  // "false"/"true" write isblocking, anything else is called
        Flags after;
        bool blocking;
    };
    // One NPC through every step, so each row starts from the row before.
    const Row rows[] = {
        {"false", {true, true, false}, false},       {"blockagainlocal", {false, true, true}, true},
        {"true", {false, false, false}, true},       {"dontblocklocal", {true, false, true}, false},
        {"blockagain", {false, false, false}, true}, {"dontblock", {true, true, false}, false},
    };
    TServerNPC& npc = world_.npc();
    // Starts away from the normal layer, so the check for 0 after the loop can see the reset.
    npc.layer = 8;
    for (const Row& row : rows) {
        const std::string step = row.step;
        if (step == "false" || step == "true") {
            npcEntry("isblocking")->writeFloat(&npc, step == "true" ? 1 : 0);
        } else {
            callNpc(npc, row.step);
        }
        EXPECT_EQ((Flags{npc.dontBlock, npc.serverDontBlock, npc.localBlocking}), row.after) << step;
        // The property is the reverse of dontBlock and ignores whose value it is: under a local
        // override it reads the local state.
        EXPECT_EQ(npcEntry("isblocking")->readFloat(&npc), row.blocking ? 1 : 0) << step;
    }
    // The blocking shortcuts also put the NPC back on the normal layer.
    EXPECT_EQ(npc.layer, 0);
}

// Kinds 0 and 1 are taken; a refused kind leaves kind, width and height as they were. The rows
// share one NPC, which is why the second and third still expect the first row's 1, 48, 16.
TEST_F(NpcScriptTable, SetShapeTakesOnlyRectangleKinds) {
    struct Row {
        int kind, width, height;
        int storedKind, storedWidth, storedHeight;
    };
    const Row rows[] = {
        {1, 48, 16, 1, 48, 16},
        {2, 64, 64, 1, 48, 16},   // the tile kind needs setshape2
        {-1, 64, 64, 1, 48, 16},  // compared unsigned
        {0, 32, 32, 0, 32, 32},
    };
    TServerNPC& npc = world_.npc();
    for (const Row& row : rows) {
        // Cleared before each call, so the flag found afterwards comes from this call alone.
        npc.bspPending = false;
        callNpc(
            npc, "setshape",
            {TNativeValue::ofInt(row.kind), TNativeValue::ofInt(row.width), TNativeValue::ofInt(row.height)});
        EXPECT_EQ(npc.shapeKind, row.storedKind) << row.kind;
        EXPECT_EQ(npc.shapeWidth, row.storedWidth) << row.kind;
        EXPECT_EQ(npc.shapeHeight, row.storedHeight) << row.kind;
        // Kind and stored kind are equal only in the accepted rows. A refused shape must not mark
        // the area: for kind 2 the stored kind is still 1, so the flag has to stay false.
        EXPECT_EQ(npc.bspPending, row.kind == row.storedKind) << row.kind;
    }
}

// The size arguments count tiles and the stored size is 16 times that, so 2 by 3 becomes 32 by 48.
// The types are copied into the NPC's own script variable "shape", which shapeTiles points at.
TEST_F(NpcScriptTable, SetShape2CopiesEnoughTileTypesOrLeavesAnEmptyShape) {
    TServerNPC& npc = world_.npc();
    TKelnoVar tiles("tiles");
    // Index -1 appends, so the 22 ends up in cell 4. This one odd value shows that the order
    // survives the copy.
    for (int i = 0; i < 6; ++i) tiles.insertNumber(-1, i == 4 ? 22 : 0);

    // 2 x 3 tiles need six types.
    callNpc(npc, "setshape2",
            {TNativeValue::ofInt(2), TNativeValue::ofInt(3), TNativeValue::ofObject(&tiles)});
    EXPECT_EQ(npc.shapeKind, 2);
    EXPECT_EQ(npc.shapeWidth, 32);
    EXPECT_EQ(npc.shapeHeight, 48);
    ASSERT_NE(npc.shapeTiles, nullptr);
    // The pointer and the variable found by name must be the same object, since scripts reach the
    // tile types by that name.
    EXPECT_EQ(npc.findVar(TString("shape")), npc.shapeTiles);
    EXPECT_EQ(npc.shapeTiles->getArraySize(), 6);
    EXPECT_EQ(npc.shapeTiles->getArrayCellFloat(4), 22);
    // Kept to prove below that a failed call empties this same variable and doesn't replace it.
    TKelnoVar* shape = npc.shapeTiles;

    // A short array, or none at all, leaves the tile kind with no size and no types; the
    // variable stays the same.
    for (TKelnoVar* given : {&tiles, static_cast<TKelnoVar*>(nullptr)}) {
        // 3 by 3 needs nine types. The first pass offers six and the second a null object; both
        // must end alike, and neither may leave the earlier 32 by 48 behind.
        callNpc(npc, "setshape2",
                {TNativeValue::ofInt(3), TNativeValue::ofInt(3), TNativeValue::ofObject(given)});
        EXPECT_EQ(npc.shapeKind, 2);
        EXPECT_EQ(npc.shapeWidth, 0);
        EXPECT_EQ(npc.shapeHeight, 0);
        EXPECT_EQ(npc.shapeTiles, shape);
        EXPECT_EQ(shape->getArraySize(), 0);
    }

    // A script that cleared the NPC's variables took "shape" with them: a new one is made.
    npc.clearScriptVars();
    callNpc(npc, "setshape2",
            {TNativeValue::ofInt(1), TNativeValue::ofInt(1), TNativeValue::ofObject(&tiles)});
    // The pointer saved in "shape" isn't used from here on, because clearing the variables took
    // that object away.
    ASSERT_NE(npc.shapeTiles, nullptr);
    EXPECT_EQ(npc.findVar(TString("shape")), npc.shapeTiles);
    // One tile needs one type, yet the six given are copied whole. The caller's array still has
    // them, so emptying "shape" above didn't touch it.
    EXPECT_EQ(npc.shapeTiles->getArraySize(), 6);
    EXPECT_EQ(npc.shapeWidth, 16);
}

// The call takes effect only for a character, with a known name in exact case, while the server
// isn't running the rules. Otherwise both the carry sprite and the animation stay as they were.
TEST_F(NpcScriptTable, CarryObjectOnlyChangesCharactersAndKnownNames) {
    // The carrying animation is put in the cache first, so the accepted rows can switch to it by
    // name.
    world_.animation("carrystill", 0);
    struct Row {
        const char* name;
        bool character;
        bool rulesOff;
        int carrySprite;
        const char* animation;
    };
    const Row rows[] = {
        {"none", true, false, -1, "carrystill"},
        {"bomb", true, false, 65, "carrystill"},
        {"hotjoltbomb", true, false, 348, "carrystill"},
        {"none", false, false, 7, ""},  // not a character
        {"Bomb", true, false, 7, ""},   // names compare exactly
        {"chest", true, false, 7, ""},  // unknown
        {"bush", true, true, 7, ""},    // the server runs the rules
    };
    for (const Row& row : rows) {
        // Lives for one pass of the loop, so the rules setting of one row doesn't reach the next.
        net_test::ServerControlledNetwork network(row.rulesOff);
        // A new NPC for each row, because the refused rows expect an empty animation name, which
        // an earlier accepted row would have changed.
        TServerNPC& npc = world_.npc(5, row.character);
        // 7 belongs to none of the accepted names and so marks an untouched sprite. "none" is a
        // change as well: it stores -1.
        npc.carrySprite = 7;
        callNpc(npc, "carryobject", {text(row.name)});
        EXPECT_EQ(npc.carrySprite, row.carrySprite) << row.name;
        EXPECT_EQ(bytes(npc.getAniName()), row.animation) << row.name;
    }
}

TEST_F(NpcScriptTable, DestroyLeavesAnAnimationsScriptObjectAlone) {
    TServerNPC& owner = world_.npc(1);
    TServerNPC& scriptObject = world_.npc(-1);
    scriptObject.aniOwner = &owner;
    callNpc(scriptObject, "destroy");
    EXPECT_EQ(scriptObject.destroyed, 0);

    TServerNPC& npc = world_.npc(7);
    callNpc(npc, "destroy");
    // Destroying through the table only sets a mark. The object can still be read here and is
    // freed later by the world.
    EXPECT_EQ(npc.destroyed, 1);
}

// Hearts are rounded down to a half: 2.74 doubled is 5.48, cut to 5, which gives 2.5. Negative
// values and NaN become 0. The pop-up follows the stored value and not the written one, so a
// second 2.74, or a 2.5 after it, shows nothing.
TEST_F(NpcScriptTable, HeartsMoveInHalvesAndShowThePopUpOnAChange) {
    struct Row {
        double written;
        double stored;
        bool popUp;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One NPC through every row; the pop-up is cleared before each write.
    const Row rows[] = {
        {2.74, 2.5, true},   {2.74, 2.5, false}, {2.5, 2.5, false}, {-1, 0, true},
        {0.9999, 0.5, true}, {3.49, 3.0, true},  {nan, 0, true},
    };
    TServerNPC& npc = world_.npc();
    for (const Row& row : rows) {
        // Without this reset the 20 frames of an earlier change would still be there in the rows
        // that expect no pop-up.
        npc.counterFrames = 0;
        npc.counterKind = 0;
        npcEntry("hearts")->writeFloat(&npc, row.written);
        // Written as "hearts" and read as "hp": both names must reach the same value.
        EXPECT_DOUBLE_EQ(npcEntry("hp")->readFloat(&npc), row.stored) << row.written;
        EXPECT_EQ(npc.counterFrames, row.popUp ? 20 : 0) << row.written;
        if (row.popUp) {
            EXPECT_EQ(npc.counterKind, 5) << row.written;
            EXPECT_DOUBLE_EQ(npc.counterValue, row.stored) << row.written;
        }
    }
}

TEST_F(NpcScriptTable, ACharacterLosingHeartsPlaysTheHurtSoundInsteadOfThePopUp) {
    struct Sound {
        std::string file;
        double x, y;
    };
    // A member function of a local class can't use the automatic variables around it, but it can
    // use a static one. This pointer leads the recorder to the test's vector.
    static std::vector<Sound>* sounds = nullptr;
    std::vector<Sound> played;
    sounds = &played;
    struct RecordingSounds : PlatformShell {
        void playSoundAtPosition(const TString& file, double x, double y) override {
            sounds->push_back({bytes(file), x, y});
        }
    } recorder;
    // Puts the recorder in the shell's place until the end of this scope.
    ScopedSeam<PlatformShell> shell(recorder);
    TServerNPC& npc = world_.npc(5, true);
    npc.mapX = 1;
    npc.setlocalx(10);
    npc.setlocaly(20);
    npc.hp = 3;
    npc.male = false;

    npcEntry("hp")->writeFloat(&npc, 2);
    // Must hold before the first element is read below.
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].file, "lift2.wav");
    // The sound comes from the character's body in world tiles, not from its corner: 1 level of
    // 64, plus 10, plus 1.5 makes 75.5. The y is 20 plus 2, with no level offset.
    EXPECT_DOUBLE_EQ(played[0].x, 75.5);
    EXPECT_DOUBLE_EQ(played[0].y, 22.0);
    EXPECT_EQ(npc.hpShowFrames, 60);
    // A character shows its hit points for 60 frames, and the counter used by image NPCs must not
    // start.
    EXPECT_EQ(npc.counterFrames, 0);

    // Gaining hearts is silent; dropping to none shows no hit points.
    npc.hpShowFrames = 0;
    // Going from 2 to 4 adds no sound but does show the hit points again.
    npcEntry("hp")->writeFloat(&npc, 4);
    EXPECT_EQ(played.size(), 1u);
    EXPECT_EQ(npc.hpShowFrames, 60);
    npc.hpShowFrames = 0;
    npcEntry("hp")->writeFloat(&npc, 0);
    EXPECT_EQ(played.size(), 2u);
    // The loss from 4 to 0 is heard, yet the display stays off.
    EXPECT_EQ(npc.hpShowFrames, 0);
    // The vector dies with this test, so the static pointer must not outlive it.
    sounds = nullptr;
}

// Off a map a world coordinate is taken from 0 up to, but not including, 64. Other values and NaN
// leave the position alone. The queued moves are dropped even when the value is refused.
TEST_F(NpcScriptTable, WorldPositionsOffAMapStayInTheLevelAndAlwaysCancelQueuedMoves) {
    struct Row {
        const char* name;
        double written;
        double stored;  // the local coordinate afterwards
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Row rows[] = {
        {"x", 64, 10}, {"x", -0.5, 10}, {"x", nan, 10}, {"x", 63.5, 63.5},
        {"x", 0, 0},   {"y", 64, 10},   {"y", -3, 10},  {"y", 12.5, 12.5},
    };
    for (const Row& row : rows) {
        TServerNPC& npc = world_.npc();
        // 10 is the value the refused rows expect to find again.
        npc.setlocalx(10);
        npc.setlocaly(10);
        // Two queued moves (plain blocks), freed by the cancel (ASan sees a leak otherwise).
        npc.moveQueue->add(std::malloc(16));
        npc.moveQueue->add(std::malloc(16));
        npcEntry(row.name)->writeFloat(&npc, row.written);
        // The first letter of the property name picks the coordinate to check.
        const double stored = row.name[0] == 'x' ? npc.getlocalx() : npc.getlocaly();
        EXPECT_DOUBLE_EQ(stored, row.stored) << row.name << " " << row.written;
        EXPECT_EQ(npc.moveQueue->count(), 0) << row.name << " " << row.written;
    }

    // On a world map any value counts, less the level's place in the map.
    TServerLevel map(TString("world.kmap"));
    TServerNPC& npc = world_.npc();
    // The map and the level's place in it have to be set before the writes, since they decide both
    // the range check and the offset.
    npc.mapLevel = &map;
    npc.mapX = 2;
    npc.mapY = 1;
    npcEntry("x")->writeFloat(&npc, 200);
    npcEntry("y")->writeFloat(&npc, 60);
    // 200 less 2 levels of 64 is 72, and 60 less 1 level is -4. Both lie outside the level's own 0
    // to 64 and are still stored, and the reads below add the offset back.
    EXPECT_DOUBLE_EQ(npc.getlocalx(), 72);
    EXPECT_DOUBLE_EQ(npc.getlocaly(), -4);
    EXPECT_DOUBLE_EQ(npcEntry("x")->readFloat(&npc), 200);
    EXPECT_DOUBLE_EQ(npcEntry("y")->readFloat(&npc), 60);
    // The map is a local of this test and dies before the fixture frees the NPC, so the NPC must
    // let go of it first.
    npc.mapLevel = nullptr;
}

// Works like the blocking flags: visible is in force, serverVisible is the server's value.
// hidelocal gives {false, true, true}, keeping the server's true. show, hide and a write to the
// property set both values and end the override.
TEST_F(NpcScriptTable, LocalVisibilityOverridesTheServersUntilShowOrHide) {
    struct Flags {
        bool visible, serverVisible, localVisibility;
        bool operator==(const Flags&) const = default;
    };
    struct Row {
        const char* step;  // a function, or "visible=0"/"visible=1"
        Flags after;
    };
    // One NPC through every step.
    const Row rows[] = {
        {"hidelocal", {false, true, true}},   {"show", {true, true, false}},
        {"hide", {false, false, false}},      {"showlocal", {true, false, true}},
        {"visible=0", {false, false, false}}, {"visible=1", {true, true, false}},
    };
    TServerNPC& npc = world_.npc();
    for (const Row& row : rows) {
        const std::string step = row.step;
        // The part before the digit selects a property write, and the last character is the value
        // to write.
        if (step.starts_with("visible=")) {
            npcEntry("visible")->writeFloat(&npc, step.back() == '1' ? 1 : 0);
        } else {
            callNpc(npc, row.step);
        }
        EXPECT_EQ((Flags{npc.visible, npc.serverVisible, npc.localVisibility}), row.after) << step;
        EXPECT_EQ(npcEntry("visible")->readFloat(&npc), row.after.visible ? 1 : 0) << step;
    }
}

TEST_F(NpcScriptTable, ImagesMakeImageNpcs) {
    // setimg: a hidden character with a part becomes a visible image NPC without part.
    TServerNPC& character = world_.npc(5, true);
    character.visible = false;
    character.serverVisible = false;
    character.imagePart[2] = 16;
    character.imagePart[3] = 16;
    callNpc(character, "setimg", {text("sign.png")});
    EXPECT_FALSE(character.isCharacter);
    EXPECT_TRUE(character.visible);
    // setimg shows the NPC without changing the server's value, so the two flags differ
    // afterwards.
    EXPECT_FALSE(character.serverVisible);
    EXPECT_EQ(bytes(character.image), "sign.png");
    for (int value : character.imagePart) EXPECT_EQ(value, 0);
    EXPECT_TRUE(character.bspPending);

    // setimgpart keeps the visibility and clamps the part.
    TServerNPC& hidden = world_.npc(6, true);
    hidden.visible = false;
    callNpc(hidden, "setimgpart",
            {text("door.png"), TNativeValue::ofInt(20000), TNativeValue::ofInt(-5), TNativeValue::ofInt(-1),
             TNativeValue::ofInt(32)});
    EXPECT_FALSE(hidden.isCharacter);
    EXPECT_FALSE(hidden.visible);
    EXPECT_EQ(bytes(hidden.image), "door.png");
    // Each number of the part is limited by itself: 20000 is cut to 16000, -5 and -1 become 0, and
    // 32 passes.
    EXPECT_EQ(std::vector<int>(hidden.imagePart, hidden.imagePart + 4), (std::vector<int>{16000, 0, 0, 32}));

    // The image property stores a changed name and marks the area.
    TServerNPC& npc = world_.npc(7);
    npcEntry("image")->writeString(&npc, TString("chest.png"));
    EXPECT_EQ(bytes(npcEntry("image")->readString(&npc)), "chest.png");
    EXPECT_TRUE(npc.bspPending);
    npc.bspPending = false;
    npcEntry("image")->writeString(&npc, TString("chest.png"));
    // Writing the name it already has must not mark the area again.
    EXPECT_FALSE(npc.bspPending);
}

// A negative power is stored as 0, while a positive one is kept. The functions that follow store
// their flag or text directly in the NPC's fields.
TEST_F(NpcScriptTable, PowersNeverGoBelowZeroAndFlagsAreStoredAsGiven) {
    TServerNPC& npc = world_.npc();
    npcEntry("swordpower")->writeFloat(&npc, -3);
    npcEntry("shieldpower")->writeFloat(&npc, -1);
    EXPECT_EQ(npc.getSwordPower(), 0);
    EXPECT_EQ(npc.getShieldPower(), 0);
    npcEntry("swordpower")->writeFloat(&npc, 3);
    EXPECT_EQ(npcEntry("swordpower")->readFloat(&npc), 3);

    callNpc(npc, "canbecarried");
    callNpc(npc, "canbepushed");
    callNpc(npc, "cannotbepulled");
    EXPECT_TRUE(npc.canBeCarried);
    EXPECT_TRUE(npc.canBePushed);
    EXPECT_FALSE(npc.canBePulled);
    // The gender word is matched without regard to case, as "FEMALE" and "Male" show. Going to
    // female and back proves that both words are acted on.
    callNpc(npc, "setchargender", {text("FEMALE")});
    EXPECT_FALSE(npc.male);
    callNpc(npc, "setchargender", {text("Male")});
    EXPECT_TRUE(npc.male);
    callNpc(npc, "setbow", {text("bow2.png")});
    EXPECT_EQ(bytes(npc.bowImage), "bow2.png");
    callNpc(npc, "message", {text("hi")});
    EXPECT_EQ(bytes(npc.chat), "hi");
    // No action player, and an NPC in no universe's "npcs" list.
    EXPECT_EQ(npcEntry("actionplayer")->readFloat(&npc), -2);
    // The two "none" answers differ: -1 for a missing list place, but -2 for a missing action
    // player.
    EXPECT_EQ(npcEntry("npcsindex")->readFloat(&npc), -1);
}

// Leads the recorder in the next test to that test's vector; null while the test isn't running.
std::vector<std::string>* soundsPlayed = nullptr;

// A sprite from 0 to 40 selects that step of "def", so 9 gives "def[9]" at step 9. Sprite 9 also
// plays a sound chosen by sword power: 1 the sword, 2 the axe. Sprite 33 plays "shoot" from step 0
// when a bow is set, and otherwise is an ordinary step.
TEST_F(NpcScriptTable, SpritesChangeOnlyCharactersAndBringTheirSounds) {
    std::vector<std::string> played;
    soundsPlayed = &played;
    struct RecordingSounds : PlatformShell {
        void playSoundAtPosition(const TString& file, double, double) override {
            soundsPlayed->push_back(bytes(file));
        }
    } recorder;
    ScopedSeam<PlatformShell> shell(recorder);
    // 41 steps, so that the highest sprite, 40, has a step of its own.
    world_.animation("def", 1, 41);
    world_.animation("shoot", 17, 4);

    struct Row {
        const char* what;
        bool character;
        int swordPower;
        const char* bow;
        int written;
        const char* animation;
        int step;
        std::vector<std::string> sounds;
    };
    const Row rows[] = {
        {"image NPC", false, 1, "", 9, "", 0, {}},
        {"outside 0..40", true, 1, "", 41, "", 0, {}},
        {"sword", true, 1, "", 9, "def[9]", 9, {"sword.wav"}},
        {"axe", true, 2, "", 9, "def[9]", 9, {"axe.wav"}},
        {"bow", true, 1, "bow2.png", 33, "shoot", 0, {}},
        {"no bow", true, 1, "", 33, "def[33]", 33, {}},
    };
    for (const Row& row : rows) {
        played.clear();
        // A new NPC for each row, so an empty animation name and step 0 mean that a refused write
        // changed nothing.
        TServerNPC& npc = world_.npc(5, row.character);
        npc.swordPower = row.swordPower;
        npc.bowImage = row.bow;
        npcEntry("sprite")->writeFloat(&npc, row.written);
        EXPECT_EQ(bytes(npc.getAniName()), row.animation) << row.what;
        EXPECT_EQ(npc.anistep, row.step) << row.what;
        EXPECT_EQ(played, row.sounds) << row.what;
        // "shoot" gets the bow's image as its parameter.
        if (std::string(row.animation) == "shoot") {
            EXPECT_EQ(bytes(npc.aniparams), row.bow) << row.what;
        }
    }

    // While the server runs the rules the sprite reads 0.
    TServerNPC& npc = world_.npc(5, true);
    npcEntry("sprite")->writeFloat(&npc, 12);
    // Read once before the server takes over, to show that the 0 below comes from the rules and
    // not from a lost write.
    EXPECT_EQ(npcEntry("sprite")->readFloat(&npc), 12);
    net_test::ServerControlledNetwork network;
    EXPECT_EQ(npcEntry("sprite")->readFloat(&npc), 0);
    soundsPlayed = nullptr;
}

// One hit as the local-player seam receives it.
struct Hurt {
    double power, dx, dy;
};
// State shared by the next test and its recorder, whose member functions can't reach the test's
// automatic variables.
std::vector<Hurt>* hurts = nullptr;
TKelnoVar* hurtLocal = nullptr;
// The recorder's answer to whether the player can be hurt; the test turns it off and on again.
bool mayBeHurt = true;

// The hit has to pass two gates, a local player being present and canBeHurt agreeing, before hurt
// is called. The power is halved, so 3 arrives as 1.5, and the direction is the plain difference
// of the two centres in tiles, not cut to 1.
TEST_F(NpcScriptTable, HurtHitsTheLocalPlayerWithHalfThePowerAwayFromTheNpc) {
    std::vector<Hurt> recorded;
    hurts = &recorded;
    struct RecordingHurt : NetLocalPlayer {
        bool canBeHurt(TServerPlayer*) override { return mayBeHurt; }
        void hurt(TServerPlayer* player, double power, double dx, double dy) override {
            EXPECT_EQ(player, hurtLocal);
            hurts->push_back({power, dx, dy});
        }
    } recorder;
    ScopedSeam<NetLocalPlayer> localSeam(recorder);

    TServerNPC& npc = world_.npc();
    npc.setlocalx(10);
    npc.setlocaly(20);
    // Without a local player nothing happens.
    callNpc(npc, "hurt", {TNativeValue::ofInt(3)});
    EXPECT_TRUE(recorded.empty());

    TServerPlayer& local = world_.player(2);
    world_.setLocalPlayer(&local);
    hurtLocal = &local;
    local.setlocalx(4);
    local.setlocaly(30);
    mayBeHurt = false;
    callNpc(npc, "hurt", {TNativeValue::ofInt(3)});
    // The refusal must come before the hit, so hurt isn't called at all.
    EXPECT_TRUE(recorded.empty());

    mayBeHurt = true;
    callNpc(npc, "hurt", {TNativeValue::ofInt(3)});
    ASSERT_EQ(recorded.size(), 1u);
    // The size is asked from the NPC, so the expected centre follows whatever size it has.
    const Point2F size = npc.getTileSize();
    EXPECT_DOUBLE_EQ(recorded[0].power, 1.5);
    // From the NPC's centre to the player's body centre: left of it and below.
    EXPECT_DOUBLE_EQ(recorded[0].dx, 5.5 - (10 + size.x / 2));
    // The player's body centre is 1.5 right of and 2 below its position: 4 becomes 5.5 and 30
    // becomes 32.
    EXPECT_DOUBLE_EQ(recorded[0].dy, 32 - (20 + size.y / 2));
    EXPECT_LT(recorded[0].dx, 0);
    EXPECT_GT(recorded[0].dy, 0);
    hurts = nullptr;
    // Takes the player away again before the world frees it.
    world_.setLocalPlayer(nullptr);
    hurtLocal = nullptr;
}

// The same entries reached by a script through the machine: member writes converted by the
// entries' letters, functions called with the signature's arguments.
class NpcScriptRun : public vm_test::InterpFixture {
protected:
    // The script finds the NPC by its name in the universe, and its members through the class
    // table. All three must be set before a program runs.
    NpcScriptRun() : npc(npcs_.npc(5, true)) {
        npc.name = TString("npc");
        npc.classTable = TServerNPC::table();
        world.universe()->addObject(&npc);
    }
    ~NpcScriptRun() override {
        // The program is unloaded and the NPC leaves the universe while it still exists. The
        // members, and the NPC with npcs_, are destroyed only after this body.
        unload();
        world.universe()->removeObject(&npc);
    }

    // Runs the program and returns what is left on the stack, as text. A debug message from the
    // machine fails the test, but the stack is still returned for comparison.
    std::vector<std::string> results(const std::string& program) {
        EXPECT_EQ(run(program), 3);
        for (const auto& m : world.debugMessages()) ADD_FAILURE() << m;
        return stack();
    }

    // Must stay declared before npc: members are built in this order, and the reference is bound
    // to an NPC made by this world.
    NpcWorld npcs_;
    TServerNPC& npc;
};

TEST_F(NpcScriptRun, ScriptsWriteAndCallThroughTheTable) {
    // Gives the part something for setImg to clear.
    npc.imagePart[2] = 32;
    // Assignments leave nothing on the stack, while reads and calls leave one value each. Hearts
    // 2.74 reads 2.5, hurtdx -3 reads -1, drawoverplayer leaves 0, the layer then reads 2, and the
    // last two calls leave 0 each. "setImg" reaches the entry "setimg", so function names are
    // matched without regard to case.
    const std::string program =
        "name \"npc\"\nobj\nname \"hearts\"\nmember\npushn 2.74\nassign\n"
        "name \"npc\"\nobj\nname \"hearts\"\nmember\nnum\n"
        "name \"npc\"\nobj\nname \"hurtdx\"\nmember\npushn -3\nassign\n"
        "name \"npc\"\nobj\nname \"hurtdx\"\nmember\nnum\n"
        "mark\nname \"npc\"\nobj\ncallm \"drawoverplayer\"\n"
        "name \"npc\"\nobj\nname \"layer\"\nmember\nnum\n"
        "mark\npushn 2\npushn 64\npushn 64\nname \"npc\"\nobj\ncallm \"setshape\"\n"
        "mark\npushs \"sign.png\"\nname \"npc\"\nobj\ncallm \"setImg\"\nret";
    // Functions without a result leave a 0.
    EXPECT_EQ(results(program), (std::vector<std::string>{"n:2.500000", "n:-1.000000", "n:0.000000",
                                                          "n:2.000000", "n:0.000000", "n:0.000000"}));
    // setshape refused its kind, so kind 0 and width 32 are still the values the NPC started with,
    // not the 64 passed in.
    EXPECT_EQ(npc.shapeKind, 0);
    EXPECT_EQ(npc.shapeWidth, 32);
    EXPECT_FALSE(npc.isCharacter);
    EXPECT_EQ(bytes(npc.image), "sign.png");
    EXPECT_EQ(npc.imagePart[2], 0);
}

}  // namespace

}  // namespace npc_script_table_test

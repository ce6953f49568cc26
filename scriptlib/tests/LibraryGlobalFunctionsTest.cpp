/*
 * Checks the script library's global functions and variables, from their registration to what they
 * do with text, numbers, the log, the clocks, images and objects. Most tests call a function by
 * its script name and read the result back as a number, text or object. Services that the
 * functions depend on, such as feature bits, server time and image sizes, are replaced by small
 * local providers held in a seam during the test. The object tests also need a machine marked as
 * running where names or call frames are looked up through it.
 */
#include <gtest/gtest.h>
#include <strings.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "base/hooks.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "scriptlib/tests/LibraryTestSupport.h"
#include "testing/ControllableClock.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/vm/VmTestWorld.h"
#include "vm/TCallStackEntry.h"
#include "vm/TScriptMachineImpl.h"
#include "vm/hooks.h"

// Everything below is local to this file (the tests build in unity batches).
namespace library_global_functions_test {

namespace {

using namespace library_test;

// --- registration ------------------------------------------------------------------------------

// The machine converts arguments and results by these letters, so a wrong letter silently
// changes what a script sees.
TEST(LibraryRegistration, EveryGlobalFunctionHasItsLetters) {
    struct Row {
        const char* name;
        char result;
        const char* signature;
    };
    // The single letter is the result, the text has the arguments in order: "do" of aindexof is a
    // number and then an object, and the empty text of getCallStack means no arguments. A new
    // global function needs a row here, as the loop checks the listed names and not the whole
    // table.
    const std::vector<Row> rows = {
        {"aindexof", 'i', "do"},
        {"arccos", 'd', "d"},
        {"arcsin", 'd', "d"},
        {"echo", 'v', "s"},
        {"trace", 'v', "s"},
        {"lowercase", 's', "s"},
        {"uppercase", 's', "s"},
        {"escapestring", 's', "s"},
        {"strcmp", 'i', "ss"},
        {"strequals", 'b', "ss"},
        {"contains", 'b', "ss"},
        {"getascii", 'i', "s"},
        {"randomstring", 's', "s"},
        {"copystrings", 'v', "ss"},
        {"getstringkeys", 'o', "s"},
        {"isObject", 'b', "s"},
        {"getCallStack", 'o', ""},
        {"getimgwidth", 'i', "s"},
        {"getimgheight", 'i', "s"},
        {"findplayer", 'o', "s"},
        {"findplayerbyid", 'o', "i"},
        {"findplayerbycommunityname", 'o', "s"},
        {"getnearestplayer", 'i', "dd"},
        {"findnearestplayer", 'o', "dd"},
        {"getnearestplayers", 'o', "dd"},
        {"findnearestplayers", 'o', "dd"},
        {"callnpc", 'v', "iX"},
        {"getmapx", 'i', "s"},
        {"getmapy", 'i', "s"},
        {"findPathInArray", 'o', "oooooiii"},
        {"format2", 's', "so"},
        {"vectoradd", 's', "ss"},
        {"vectorsub", 's', "ss"},
        {"vectorscale", 's', "sd"},
        {"vectornormalize", 's', "s"},
        {"vectordot", 'd', "ss"},
        {"vectorcross", 's', "ss"},
        {"vectordist", 'd', "ss"},
        {"vectorlen", 'd', "s"},
        {"vectororthobasis", 's', "s"},
        {"rotationadd", 's', "ss"},
        {"rotationsub", 's', "ss"},
        {"rotationaddeuler", 's', "ss"},
        {"rotationtoeuler", 's', "s"},
        {"rotationfromeuler", 's', "s"},
        {"matrixcreate", 's', "ss"},
        {"matrixcreatefromeuler", 's', "s"},
        {"matrixmultiply", 's', "ss"},
        {"matrixmulvector", 's', "ss"},
        {"matrixmulpoint", 's', "ss"},
        {"getBoxCenter", 's', "s"},
        {"boxscale", 's', "ss"},
        {"degtorad", 'd', "d"},
        {"radtodeg", 'd', "d"},
        {"boxcontainsvector", 'b', "ss"},
        {"boxcontains", 'b', "ss"},
        {"boxoverlaps", 'b', "ss"},
        {"boxintersect", 's', "ss"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TScriptProperty* entry = globalEntry(row.name);
        // Stops the test, because the next lines read through entry; the rows after a missing name
        // are then not checked.
        ASSERT_NE(entry, nullptr);
        EXPECT_NE(entry->function, nullptr);
        EXPECT_EQ(entry->resultLetter, row.result);
        EXPECT_EQ(str(entry->signature), row.signature);
    }
    // The clocks and the player count are read-only variables.
    for (const char* name : {"timevar", "timevar2", "allplayerscount"}) {
        SCOPED_TRACE(name);
        TScriptProperty* entry = globalEntry(name);
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->isProperty());
        EXPECT_FALSE(entry->setter);
    }
}

// --- text functions ----------------------------------------------------------------------------

TEST(LibraryText, ContainsFindsWholeWordsIgnoringCase) {
    struct Row {
        const char* name;
        const char* text;
        const char* word;
        bool expected;
    };
    // A match must have a delimiter or an end of the text on both sides. In "worldly world" the
    // first hit fails at the l, so the search has to go on to the second.
    const std::vector<Row> rows = {
        {"word after a comma and blank", "Hello, World", "world", true},
        {"word inside a longer word", "helloworld", "world", false},
        {"hyphen is a delimiter", "a-world", "world", true},
        {"second occurrence passes", "worldly world", "world", true},
        {"whole text", "WORLD", "world", true},
        {"empty word", "world", "", false},
        {"empty text", "", "world", false},
        {"prefix of a word", "worlds", "world", false},
        {"section sign delimits", "a\xA7world\xB4", "world", true},
        {"word longer than text", "wor", "world", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(callGlobal("contains", {text(row.text), text(row.word)}).asBool(), row.expected);
    }
}

TEST(LibraryText, EscapestringEscapesQuotesAndDropsControlBytes) {
    // Tab, line feed and byte 29 go; 30, 31, 127 and bytes from 128 up stay.
    const std::string input = std::string("a\tb\"c'd\\e\n") + "\x1d\x1e\x1f\x7f\xe9";
    const std::string expected = std::string("ab\\\"c\\'d\\\\e") + "\x1e\x1f\x7f\xe9";
    EXPECT_EQ(callText("escapestring", {text(input.c_str())}), expected);
}

TEST(LibraryText, ComparisonsAndCase) {
    EXPECT_LT(callGlobal("strcmp", {text("abc"), text("ABD")}).asInt(), 0);
    EXPECT_EQ(callGlobal("strcmp", {text("abc"), text("ABC")}).asInt(), 0);
    // The library's own value, not limited to -1 and 1.
    EXPECT_EQ(callGlobal("strcmp", {text("a"), text("d")}).asInt(), ::strcasecmp("a", "d"));

    // Blanks at the ends are dropped, the Latin-1 no-break space (0xA0) included, and case is
    // ignored; a blank inside still counts.
    EXPECT_TRUE(callGlobal("strequals", {text(" abc\xA0"), text("ABC")}).asBool());
    EXPECT_FALSE(callGlobal("strequals", {text("abc"), text("ab c")}).asBool());

    // Letters outside ASCII keep their case: 0xC9 and 0xE9 are the upper and lower form of one
    // Latin-1 letter, and both stay as they are.
    EXPECT_EQ(callText("lowercase", {text("AbC\xC9z")}), "abc\xC9z");
    EXPECT_EQ(callText("uppercase", {text("aBc\xE9Z")}), "ABC\xE9Z");

    EXPECT_EQ(callGlobal("getascii", {text("")}).asInt(), 0);
    // The byte counts as unsigned: 0xE9 is 233, where a signed char would give -23. The x ends the
    // hex escape, which would take in a following hex digit.
    EXPECT_EQ(callGlobal("getascii", {text("\xE9x")}).asInt(), 233);
}

TEST(LibraryText, RandomstringDrawsOneToken) {
    EXPECT_EQ(callText("randomstring", {text("")}), "");
    // The quotes make the text one token in spite of its comma, so each draw has to give the same
    // result.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(callText("randomstring", {text("\"x,y\"")}), "x,y");
    std::set<std::string> seen;
    // With even draws, a given token is still missing after 60 of them with a chance of (2/3)^60,
    // about 3 in 100 billion, so bad luck hardly ever fails the test.
    for (int i = 0; i < 60; ++i) seen.insert(callText("randomstring", {text("a,b,c")}));
    EXPECT_EQ(seen, (std::set<std::string>{"a", "b", "c"}));
}

// --- numbers and arrays ------------------------------------------------------------------------

TEST(LibraryNumbers, AindexofAndInverseTrigonometry) {
    // Values match within a tolerance: 1.00005 is 0.00005 away from 1 and is found at index 0,
    // while 2.0001 is 0.0001 away from 2 and is not found. A null array gives 0, the index of a
    // first element, and not -1.
    auto array = numberArray({1, 2});
    EXPECT_EQ(callGlobal("aindexof", {num(1.00005), obj(array.get())}).asInt(), 0);
    EXPECT_EQ(callGlobal("aindexof", {num(2.0001), obj(array.get())}).asInt(), -1);
    EXPECT_EQ(callGlobal("aindexof", {num(3), obj(array.get())}).asInt(), -1);
    EXPECT_EQ(callGlobal("aindexof", {num(1), obj(nullptr)}).asInt(), 0);

    struct Row {
        const char* name;
        const char* function;
        double x;
        double expected;
    };
    // Arguments outside -1 to 1 and NaN give 0, where the C functions return NaN, which would fail
    // the comparison.
    const std::vector<Row> rows = {
        {"arccos 2", "arccos", 2, 0},
        {"arccos -1", "arccos", -1, M_PI},
        {"arccos NaN", "arccos", NAN, 0},
        {"arcsin 1", "arcsin", 1, M_PI / 2},
        {"arcsin -1.0001", "arcsin", -1.0001, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(callGlobal(row.function, {num(row.x)}).asNumber(), row.expected);
    }
}

// --- logging -------------------------------------------------------------------------------------

uint32_t fakeFeatures = 0;

TEST(LibraryEcho, LogsOfflineOrWithTheFeatureBit) {
    testing_support::VmTestWorld world;
    TablesRestoredOnExit tables;
    struct Features : testing_support::WorldActors {
        // A local struct cannot use the test's own local variables, so the bits for each row reach
        // it through a variable outside the function.
        uint32_t enabledFeatures(TKelnoVar* player) override { return player ? fakeFeatures : 0; }
    } features;
    ScopedSeam<ScriptActors> featureSeam(features);
    TKelnoVar* player = world.addPlayer("me");
    struct Row {
        const char* name;
        bool hasLocalPlayer;
        uint32_t features;
        bool logged;
    };
    // 0x7FFF sets all fifteen bits below 0x8000, so the second row shows that no lower feature bit
    // turns logging on. Without a local player the text is logged although no bit is set.
    const std::vector<Row> rows = {
        {"no local player", false, 0, true},
        {"player without the bit", true, 0x7FFF, false},
        {"player with the bit", true, 0x8000, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        world.setLocalPlayer(row.hasLocalPlayer ? player : nullptr);
        fakeFeatures = row.features;
        for (const char* function : {"echo", "trace"}) {
            testing_support::LogCapture log;
            callGlobal(function, {text("hello")});
            const auto lines = log.lines();
            if (!row.logged) {
                EXPECT_TRUE(lines.empty());
                continue;
            }
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].text, "hello");
            EXPECT_EQ(lines[0].category, "echo");
            EXPECT_EQ(lines[0].red, 1.0);
            EXPECT_EQ(lines[0].green, 0.0);
            EXPECT_EQ(lines[0].blue, 1.0);
        }
    }
}

// --- clocks ------------------------------------------------------------------------------------

int32_t fakeServerTime = 0;

TEST(LibraryClocks, TimevarCountsFiveSecondUnitsOffline) {
    testing_support::ControllableClock clock;
    TablesRestoredOnExit tables;
    TScriptProperty* timevar = globalEntry("timevar");
    ASSERT_NE(timevar, nullptr);

    // Whole units of five seconds are counted: 12 / 5 gives 2, and three seconds later 15 / 5
    // gives 3.
    clock.setUnixTime(981048814 + 12);
    EXPECT_EQ(timevar->readFloat(nullptr), 2);
    clock.advance(3);
    EXPECT_EQ(timevar->readFloat(nullptr), 3);
    // Before the server clock's start the count is unsigned and wraps.
    clock.setUnixTime(981048814 - 5);
    // -5 as an unsigned 32-bit number is 4294967291, and divided by 5 that is 858993458, the
    // remainder dropped.
    EXPECT_EQ(timevar->readFloat(nullptr), 858993458);

    // With a connection, the server's value.
    struct ConnectedServer : GameServer {
        bool clientServerTime(int32_t& time) override {
            time = fakeServerTime;
            return true;
        }
    } server;
    ScopedSeam<GameServer> seam(server);
    // The server's value is passed on as it is, not divided by 5, and the local clock, still five
    // seconds before the start, plays no part.
    fakeServerTime = 77;
    EXPECT_EQ(timevar->readFloat(nullptr), 77);

    // timevar2 keeps its fraction and follows the local absolute clock even while the server is
    // connected.
    clock.setAbsoluteTime(1234.5);
    EXPECT_EQ(globalEntry("timevar2")->readFloat(nullptr), 1234.5);
}

// --- images --------------------------------------------------------------------------------------

TEST(LibraryImages, SizesComeFromTheImageCache) {
    TablesRestoredOnExit tables;
    // Asked before the seam is provided: without an image cache the sizes are 0, the same as for
    // an unknown image.
    EXPECT_EQ(callGlobal("getimgwidth", {text("a.png")}).asInt(), 0);
    EXPECT_EQ(callGlobal("getimgheight", {text("a.png")}).asInt(), 0);
    struct Sizes : ImageSizes {
        ImageSize imageSize(const TString& name) override {
            return name == "a.png" ? ImageSize{32, 16} : ImageSize{};
        }
    } sizes;
    ScopedSeam<ImageSizes> seam(sizes);
    EXPECT_EQ(callGlobal("getimgwidth", {text("a.png")}).asInt(), 32);
    EXPECT_EQ(callGlobal("getimgheight", {text("a.png")}).asInt(), 16);
    EXPECT_EQ(callGlobal("getimgwidth", {text("b.png")}).asInt(), 0);
}

// --- objects -------------------------------------------------------------------------------------

void setNumber(TKelnoVar* owner, const char* name, double value) {
    owner->createVar(name)->writeFloat(value);
}
void setText(TKelnoVar* owner, const char* name, const char* value) {
    owner->createVar(name)->writeString(value);
}

class LibraryObjects : public ::testing::Test {
protected:
    testing_support::VmTestWorld world;
    TScriptMachineImpl machine;
};

TEST_F(LibraryObjects, GetstringkeysListsTheKeysThatHoldSomething) {
    TKelnoVar* holder = world.addObject("holder");
    // A number counts when it is not 0 and a text when it is not empty, so item_a and item_c are
    // listed while item_b and item_e are not. The variable other lacks the prefix.
    setNumber(holder, "item_a", 1);
    setNumber(holder, "item_b", 0);
    setText(holder, "item_c", "x");
    setText(holder, "item_e", "");
    setNumber(holder, "other", 5);
    setNumber(holder, "Item_f", 5);  // the prefix is compared with case
    // A compound variable counts even though its own value is 0.
    TKelnoVar* compound = holder->createVar("item_d");
    compound->writeFloat(0);
    setNumber(compound, "inner", 0);
    setNumber(holder, "item_B2", 1);

    // this.item_ is resolved through the running machine, so the holder has to be its current
    // object and the machine has to be marked as running before the call.
    machine.setCurrentObjects(holder, "", nullptr);
    testing_support::RunningMachine running(&machine);
    TKelnoVar* keys = callGlobal("getstringkeys", {text("this.item_")}).asObject();
    // Sorted ignoring case.
    EXPECT_EQ(elementTexts(keys), (std::vector<std::string>{"a", "B2", "c", "d"}));

    // Without a dot the keys are the local player's; without one, null.
    EXPECT_EQ(callGlobal("getstringkeys", {text("item_")}).asObject(), nullptr);
    TKelnoVar* player = world.addPlayer("me");
    setNumber(player, "flag_x", 2);
    world.setLocalPlayer(player);
    EXPECT_EQ(elementTexts(callGlobal("getstringkeys", {text("flag_")}).asObject()),
              (std::vector<std::string>{"x"}));
}

TEST_F(LibraryObjects, IsObjectTellsObjectsFromPlainValues) {
    world.addObject("plainnumber")->writeFloat(3);
    world.addObject("plaintext")->writeString("abc");
    // One cell makes the variable an array, and that is enough to count as an object even though
    // the cell is a plain number.
    world.addObject("array")->insertArrayCellFloat(-1, 1);
    setNumber(world.addObject("compound"), "x", 1);
    TKelnoVar* target = world.addObject("target");
    world.addObject("reference")->setReference(target);
    struct Row {
        const char* name;
        bool expected;
    };
    const std::vector<Row> rows = {
        {"plainnumber", false}, {"plaintext", false}, {"array", true},
        {"compound", true},     {"reference", true},  {"missing", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(callGlobal("isObject", {text(row.name)}).asBool(), row.expected);
    }
}

TEST_F(LibraryObjects, GetCallStackListsTheOutermostMachineFirst) {
    TScriptMachineImpl inner;
    // Frames that belong to no function are deleted by their machine.
    machine.pushFrame(new TCallStackEntry("outerA"));
    machine.pushFrame(new TCallStackEntry("outerB"));
    inner.pushFrame(new TCallStackEntry("innerA"));
    inner.pushFrame(new TCallStackEntry("innerB"));
    // Links the machines: the list is gathered from the running one outwards through
    // callingMachine, yet the outermost comes first in the result. Within a machine the frames
    // stay in the order they were pushed.
    inner.callingMachine = &machine;

    testing_support::RunningMachine running(&inner);
    TKelnoVar* stack = callGlobal("getCallStack", {}).asObject();
    ASSERT_NE(stack, nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < stack->getArraySize(); ++i) {
        TKelnoVar* frame = stack->getArrayCellObject(i);
        ASSERT_NE(frame, nullptr);
        names.push_back(str(frame->name));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"outerA", "outerB", "innerA", "innerB"}));
    // The elements are the frames themselves, not copies.
    EXPECT_EQ(stack->getArrayCellObject(3), inner.frameAt(1));
}

TEST(LibraryCallStack, NoUniverseGivesAnEmptyArray) {
    TScriptUniverse* saved = currentUniverse;
    currentUniverse = nullptr;
    TKelnoVar* stack = callGlobal("getCallStack", {}).asObject();
    // Restored before the first check, because a failing ASSERT leaves the test at once and would
    // leave later tests without a universe.
    currentUniverse = saved;
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->getArraySize(), 0);
    machineServices().releaseVar(stack);
}

}  // namespace

}  // namespace library_global_functions_test

/*
 * Exercises script variables that are backed by native C++ objects. The first half makes objects
 * by type name inside an open universe, then follows their entry in the native object list, what
 * they accept as values and members, and whether destruction happens at once or at the next tick.
 * The second half wraps plain C arrays in number array variables and reads the backing memory
 * directly to check conversions, bounds and text forms. Those array tests use no fixture and open
 * no universe.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "script/TActionScriptVar.h"
#include "script/TDoubleArrayVar.h"
#include "script/TNumberArrayVar.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/TStaticVar.h"
#include "script/tests/ScriptMachineDouble.h"
#include "testing/script/TestUniverse.h"

// Everything below is local to this file (the tests build in unity batches).
namespace t_static_var_test {

using script_testing::ScriptMachineDouble;

namespace {

// Passes the length explicitly, so a zero byte inside the text would not cut the comparison short.
std::string str(const TString& text) {
    return std::string(text.text(), text.length());
}

class NativeObjectTest : public ::testing::Test {
protected:
    // Runs before each test body, so the objects a test makes find an open universe to register
    // in.
    void SetUp() override { universe = testUniverse.open(); }
    void TearDown() override { testUniverse.close(); }

    // An object made the way scripts make it: by type name.
    static TKelnoVar* createByType(const char* typeName, const char* name) {
        TObjectCreator* creator = TObjectCreator::find(typeName);
        // An unregistered type name gives null instead of failing here, so callers assert on the
        // result where they depend on it.
        return creator ? creator->function(name) : nullptr;
    }
    // Calls the native function from the object's own class table, with the object as sole
    // argument. A failed ASSERT leaves only this helper, not the calling test. Afterwards obj may
    // already be deleted.
    static void callDestroy(TKelnoVar* obj) {
        TScriptProperty* entry = obj->classTable->findProperty("destroy");
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(entry->function, nullptr);
        entry->function(std::vector<TNativeValue>{TNativeValue::ofObject(obj)});
    }

    // Declared before testUniverse, so it is constructed first and outlives the universe during
    // teardown.
    ScriptMachineDouble machine;
    testing_support::TestUniverse testUniverse;
    TScriptUniverse* universe = nullptr;
};

TEST_F(NativeObjectTest, StaticVarMadeByTypeNameIsANativeObjectThatTakesValuesAndMembers) {
    TKelnoVar* sock = createByType("TStaticVar", "sock");
    ASSERT_NE(sock, nullptr);
    EXPECT_EQ(str(sock->readString()), "sock");
    EXPECT_EQ(sock->objectKind, TKelnoVar::objectNative);
    EXPECT_EQ(sock->readObject(), sock);
    EXPECT_EQ(str(sock->getObjectType()), "TStaticVar");
    EXPECT_GE(universe->nativeObjects->indexOf(sock), 0);
    EXPECT_EQ(sock->eventVariables, 0);

    sock->createVar("port")->writeFloat(80);
    EXPECT_EQ(sock->findVar("port")->readFloat(), 80);
    sock->writeFloat(5);
    EXPECT_EQ(sock->readFloat(), 5) << "its class table allows value writes";

    delete sock;
    EXPECT_EQ(universe->nativeObjects->indexOf(sock), -1);
    EXPECT_EQ(TObjectCreator::find("TStaticvar"), nullptr) << "type names are exact";
}

TEST_F(NativeObjectTest, ActionScriptVarIgnoresValuesButKeepsMembers) {
    TKelnoVar* action = createByType("TActionScriptVar", "action");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(str(action->getObjectType()), "TActionScriptVar");
    EXPECT_EQ(action->eventVariables, 1);
    EXPECT_GE(universe->nativeObjects->indexOf(action), 0);

    // Both kinds of value write are dropped: the variable still reads as its name and still refers
    // to itself.
    action->writeFloat(5);
    action->writeString("text");
    EXPECT_EQ(str(action->readString()), "action");
    EXPECT_EQ(action->readObject(), action);
    action->createVar("onclick")->writeString("handler");
    EXPECT_EQ(str(action->findVar("onclick")->readString()), "handler");
    delete action;
}

TEST_F(NativeObjectTest, DestroyDeletesAnObjectOutsideTheActiveListAtOnce) {
    TKelnoVar* sock = createByType("TStaticVar", "sock");
    universe->addObject(sock);
    // A second variable pointing at the object, used to show that deletion clears references held
    // elsewhere.
    TKelnoVar ref;
    ref.setReference(sock);

    // Copied beforehand because the object no longer exists after the call, while the machine
    // double records releases by serial.
    const uint32_t sockSerial = sock->creationSerial;
    callDestroy(sock);
    EXPECT_EQ(machine.countBySerial("releaseVar", sockSerial), 1);
    EXPECT_EQ(ref.readObject(), nullptr);
    EXPECT_EQ(universe->findVar("sock"), nullptr);
    EXPECT_EQ(universe->nativeObjects->indexOf(sock), -1);
}

TEST_F(NativeObjectTest, DestroyOfAListedObjectLeavesTheDeletionToTheTick) {
    TKelnoVar* sock = createByType("TStaticVar", "sock");
    universe->activeList->add(sock);
    // The list entry and the flag describe the same state, so the test sets both by hand.
    sock->inActiveList = 1;
    callDestroy(sock);
    // The object may still be read here: destroy has only marked it, and it stays in the native
    // list until the tick.
    EXPECT_EQ(sock->destroyed, 1);
    EXPECT_GE(universe->nativeObjects->indexOf(sock), 0);
    universe->tick();
    EXPECT_EQ(universe->nativeObjects->indexOf(sock), -1);
    EXPECT_EQ(universe->activeList->count(), 0);
}

TEST(NativeObjectWithoutUniverseTest, IsRegisteredNowhere) {
    // Precondition: an earlier test that left its universe open would make the object register and
    // spoil the case.
    ASSERT_EQ(currentUniverse, nullptr);
    auto* loose = new TActionScriptVar("loose");
    EXPECT_EQ(loose->universe, nullptr);
    auto* universe = new TScriptUniverse;
    EXPECT_EQ(universe->nativeObjects->indexOf(loose), -1) << "not registered later either";
    delete loose;
    delete universe;
}

// --- number arrays --------------------------------------------------------------------------

TEST(NumberArrayTest, SixteenBitCellsKeepTheLowBitsOfTheIntegerPart) {
    struct Row {
        const char* name;
        double written;
        short stored;
    };
    // Results wrap modulo 65536: 70000 - 65536 = 4464, and 65535.5 drops to 65535, which is -1 as
    // a short. Values beyond 64 bits behave as if clamped first: the largest 64-bit integer has
    // all low bits set, giving -1, and the smallest has none, giving 0.
    const std::vector<Row> rows = {
        {"in range", 1234, 1234},
        {"fraction dropped toward zero", -1.7, -1},
        {"positive fraction", 2.9, 2},
        {"above 16 bits", 70000, 4464},
        {"below 16 bits", -70000, -4464},
        {"largest", 32767, 32767},
        {"wraps to negative", 32768, -32768},
        {"65535", 65535.5, -1},
        {"beyond 64 bits", 1e20, -1},
        {"beyond 64 bits, negative", -1e20, 0},
        {"infinity", std::numeric_limits<double>::infinity(), -1},
        {"not a number", std::nan(""), 0},
    };
    for (const Row& row : rows) {
        // The array covers only the middle cell; 11 and 33 are guards that expose a write wider
        // than one short.
        short cells[3] = {11, 22, 33};
        TNumberArrayVar<short> array("board", cells + 1, 1);
        array.setArrayCellFloat(0, row.written);
        EXPECT_EQ(cells[1], row.stored) << row.name;
        EXPECT_EQ(cells[0], 11) << row.name;
        EXPECT_EQ(cells[2], 33) << row.name;
    }
}

TEST(NumberArrayTest, BoardReadsZeroOutsideAndIgnoresWritesThere) {
    // One guard cell on each side of the 4096, so a stray write at index -1 or 4096 would show.
    std::vector<short> board(4096 + 2, 7);
    TNumberArrayVar<short> array("board", board.data() + 1, 4096);
    EXPECT_EQ(array.getArraySize(), 4096);
    EXPECT_EQ(array.getArrayCellFloat(0), 7);
    EXPECT_EQ(array.getArrayCellFloat(4096), 0);
    EXPECT_EQ(array.getArrayCellFloat(-1), 0);
    EXPECT_EQ(str(array.getArrayCellString(4096)), "0");
    array.setArrayCellFloat(4096, 5);
    array.setArrayCellFloat(-1, 5);
    array.setArrayCellString(4096, "5");
    EXPECT_EQ(board.front(), 7);
    EXPECT_EQ(board.back(), 7);

    // Index 1 of the vector is cell 0 of the array. Changing it directly shows that the array
    // reads the caller's memory, not a copy.
    board[1] = -3;
    EXPECT_EQ(array.getArrayCellFloat(0), -3) << "sign-extended";
    EXPECT_EQ(str(array.getArrayCellString(0)), "-3");
    EXPECT_EQ(array.getArrayCellObject(0), nullptr) << "cells are no element objects";
    EXPECT_EQ(array.insertArrayCellFloat(0, 1), nullptr);
}

TEST(NumberArrayTest, TextsFillTheCellsInOrderWithoutChangingTheCount) {
    struct Row {
        const char* text;
        std::vector<double> cells;
    };
    // Cells without a token keep their 9, and a fourth token is dropped. An empty text touches
    // nothing, whereas an empty token between commas stores 0 and a non-numeric one stores -1.
    const std::vector<Row> rows = {
        {"7,8", {7, 8, 9}},
        {"1,2,3,4", {1, 2, 3}},
        {"", {9, 9, 9}},
        {"abc,,2.5", {-1, 0, 2.5}},
    };
    for (const Row& row : rows) {
        double cells[3] = {9, 9, 9};
        TNumberArrayVar<double> array("values", cells, 3);
        array.writeString(row.text);
        EXPECT_EQ(std::vector<double>(cells, cells + 3), row.cells) << row.text;
        EXPECT_EQ(array.getArraySize(), 3);
    }
}

TEST(NumberArrayTest, ReadsAsTheCellsJoinedByCommas) {
    double values[2] = {0.5, 2};
    TNumberArrayVar<double> doubles("values", values, 2);
    EXPECT_EQ(str(doubles.readString()), "0.5,2");
    EXPECT_EQ(str(doubles.getArrayCellString(0)), "0.5");

    short board[3] = {-1, 0, 300};
    TNumberArrayVar<short> shorts("board", board, 3);
    EXPECT_EQ(str(shorts.readString()), "-1,0,300");

    // A null array overrides the stated count of 5, so the size is 0 and the final write must not
    // reach the pointer.
    TNumberArrayVar<double> empty("empty", nullptr, 5);
    EXPECT_EQ(str(empty.readString()), "");
    EXPECT_EQ(empty.getArraySize(), 0) << "no cells without an array";
    empty.setArrayCellFloat(0, 1);
}

TEST(NumberArrayTest, NumberWrittenToTheWholeArrayIsIgnored) {
    double values[2] = {1, 2};
    TNumberArrayVar<double> array("values", values, 2);
    EXPECT_EQ(array.objectKind, TKelnoVar::objectNative);
    array.writeFloat(5);
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(str(array.readString()), "1,2");
    // The text field keeps the variable's name; the joined cells come from readString.
    EXPECT_EQ(str(array.text), "values");
}

TEST(NumberArrayTest, TwoDimensionalBaseReadsNothing) {
    TDoubleArrayVar grid("grid");
    for (int x : {-1, 0, 5}) {
        for (int y : {-1, 0, 5}) {
            // Writes come before the reads, so a stored 3 or object would be noticed. The grid
            // passes itself merely as a non-null object.
            grid.setArrayCellFloat2(x, y, 3);
            grid.setArrayCellString2(x, y, "3");
            grid.setArrayCellObject2(x, y, &grid);
            EXPECT_EQ(grid.getArrayCellFloat2(x, y), 0);
            EXPECT_EQ(str(grid.getArrayCellString2(x, y)), "");
            EXPECT_EQ(grid.getArrayCellObject2(x, y), nullptr);
        }
    }
}

}  // namespace

}  // namespace t_static_var_test

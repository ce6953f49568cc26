// All-number arrays keep their numbers in one buffer; every case compares such an array with the
// same array built the eager way (an element object per number), which must read the same.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "script/TKelnoVar.h"
#include "script/tests/ArrayCellTexts.h"
#include "script/tests/ScriptMachineDouble.h"

// Everything below is local to this file (the tests build in unity batches).
namespace t_kelno_var_number_cells_test {

using script_testing::cellTexts;
using script_testing::ScriptMachineDouble;

namespace {

std::string str(const TString& text) {
    return std::string(text.text(), text.length());
}

// The numbers through insertNumber (kept in the buffer) or insertArrayCellFloat (objects).
void fill(TKelnoVar& array, const std::vector<double>& values, bool buffered) {
    for (double v : values) {
        if (buffered) {
            array.insertNumber(-1, v);
        } else {
            array.insertArrayCellFloat(-1, v);
        }
    }
}

class NumberCellsTest : public ::testing::Test {
protected:
    ScriptMachineDouble machine;
};

TEST_F(NumberCellsTest, FirstElementObjectRequestMakesTheObjectsAndKeepsTheText) {
    // Small, negative, fractional and near-zero numbers, whose texts differ most.
    const std::vector<double> values = {1, -2.5, 0.00001, 1e6, 0.1};
    TKelnoVar buffered;
    TKelnoVar eager;
    fill(buffered, values, true);
    fill(eager, values, false);
    ASSERT_TRUE(buffered.holdsNumberCells());
    EXPECT_FALSE(eager.holdsNumberCells());
    EXPECT_EQ(str(buffered.readString()), str(eager.readString()));
    EXPECT_EQ(cellTexts(buffered), cellTexts(eager));
    EXPECT_EQ(buffered.getArrayCellFloat(1), -2.5);
    EXPECT_EQ(buffered.getArrayCellFloat(9), 0);
    EXPECT_EQ(buffered.indexOfFloat(0.1), 4);
    EXPECT_EQ(buffered.indexOfString("1"), 0);
    EXPECT_EQ(buffered.indexOfObject(&eager), -1);
    // Number reads, searches and the text made no objects.
    EXPECT_TRUE(buffered.holdsNumberCells());

    TKelnoVar* element = buffered.getArrayCellObject(1);
    ASSERT_NE(element, nullptr);
    EXPECT_FALSE(buffered.holdsNumberCells());
    EXPECT_EQ(element->parent, &buffered);
    EXPECT_EQ(element->valueKind, TKelnoVar::valueNumber);
    EXPECT_EQ(element->readFloat(), -2.5);
    EXPECT_EQ(buffered.getArraySize(), 5);
    EXPECT_EQ(str(buffered.readString()), str(eager.readString()));
    // The objects are the array's from now on: a change through one shows in the array's text.
    element->writeFloat(7);
    EXPECT_EQ(str(buffered.readString()), "1,7,0,1000000,0.1");
}

// Each change runs on a buffered and an eager array of 1, 2, 3; both must then read alike, and
// only number changes may keep the buffer.
TEST_F(NumberCellsTest, ChangesReadLikeTheEagerArray) {
    struct Change {
        const char* name;
        std::function<void(TKelnoVar&)> apply;
        bool staysBuffered;
    };
    const std::vector<Change> changes = {
        {"number set", [](TKelnoVar& a) { a.setArrayCellFloat(1, 9.5); }, true},
        {"number set outside", [](TKelnoVar& a) { a.setArrayCellFloat(3, 9); }, true},
        {"number insert in front", [](TKelnoVar& a) { a.insertNumber(0, -1); }, true},
        {"number insert past the end", [](TKelnoVar& a) { a.insertNumber(40, 4); }, true},
        {"numbers appended", [](TKelnoVar& a) { a.appendNumbers(3, 0); }, true},
        {"delete", [](TKelnoVar& a) { a.deleteArrayCell(0); }, true},
        {"delete outside", [](TKelnoVar& a) { a.deleteArrayCell(-1); }, true},
        {"clear", [](TKelnoVar& a) { a.clearArray(); }, true},
        {"text insert", [](TKelnoVar& a) { a.insertArrayCellString(1, "x"); }, false},
        {"object insert", [](TKelnoVar& a) { a.insertArrayCellObject(-1, nullptr); }, false},
        {"text set", [](TKelnoVar& a) { a.setArrayCellString(2, "t"); }, false},
        {"named member", [](TKelnoVar& a) { a.addNamedString("n", "v"); }, false},
        {"sort by text", [](TKelnoVar& a) { a.sortElementsByText(false); }, false},
        {"number write drops the array", [](TKelnoVar& a) { a.writeFloat(4); }, false},
        {"list text replaces the numbers", [](TKelnoVar& a) { a.writeString("5,6"); }, false},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        TKelnoVar buffered;
        TKelnoVar eager;
        fill(buffered, {1, 2, 3}, true);
        fill(eager, {1, 2, 3}, false);
        // Cached texts first, so that a change must make them stale.
        EXPECT_EQ(str(buffered.readString()), "1,2,3");
        EXPECT_EQ(str(eager.readString()), "1,2,3");
        change.apply(buffered);
        change.apply(eager);
        EXPECT_EQ(buffered.holdsNumberCells(), change.staysBuffered);
        EXPECT_EQ(buffered.getArraySize(), eager.getArraySize());
        EXPECT_EQ(cellTexts(buffered), cellTexts(eager));
        EXPECT_EQ(str(buffered.readString()), str(eager.readString()));
        EXPECT_EQ(buffered.hasElementList(), eager.hasElementList());
        EXPECT_EQ(buffered.arrayMarker, eager.arrayMarker);
    }
}

TEST_F(NumberCellsTest, ElementOfAnArrayChangesTheArraysText) {
    TKelnoVar outer;
    TKelnoVar* row = outer.insertArrayCellString(-1, "");
    row->insertNumber(-1, 1);
    row->insertNumber(-1, 2);
    EXPECT_EQ(str(outer.readString()), "\"1,2\",");
    row->setArrayCellFloat(0, 5);
    EXPECT_EQ(str(outer.readString()), "\"5,2\",");
}

TEST_F(NumberCellsTest, CopiesAreIndependentAndTemporariesHandTheBufferOver) {
    TKelnoVar source("source");
    fill(source, {1, 2, 3}, true);

    // A deep copy, a clone and an assignment from a plain object: buffers of their own.
    TKelnoVar copy;
    copy.copyFrom(&source);
    std::unique_ptr<TKelnoVar> clone(source.clone());
    TKelnoVar assigned;
    assigned.writeObject(&source);
    for (TKelnoVar* target : {&copy, clone.get(), &assigned}) {
        EXPECT_TRUE(target->holdsNumberCells());
        EXPECT_EQ(str(target->readString()), "1,2,3");
        target->setArrayCellFloat(0, 8);
    }
    EXPECT_EQ(str(source.readString()), "1,2,3");
    EXPECT_EQ(str(copy.readString()), "8,2,3");

    // An empty number array copies as an empty list, not as none.
    TKelnoVar empty;
    empty.appendNumbers(0, 0);
    TKelnoVar emptyCopy;
    emptyCopy.copyFrom(&empty);
    EXPECT_TRUE(emptyCopy.hasElementList());
    EXPECT_EQ(emptyCopy.getArraySize(), 0);

    // A temporary gives its buffer up, replacing the target's element objects.
    TKelnoVar temporary;
    temporary.objectKind = TKelnoVar::objectTemporary;
    fill(temporary, {4, 5}, true);
    TKelnoVar target;
    target.writeString("x,y,z");
    target.writeObject(&temporary);
    EXPECT_TRUE(target.holdsNumberCells());
    EXPECT_EQ(str(target.readString()), "4,5");
    EXPECT_FALSE(temporary.hasElementList());
    EXPECT_EQ(temporary.getArraySize(), 0);
}

TEST_F(NumberCellsTest, NativeAndReadOnlyObjectsTakeNoBuffer) {
    TKelnoVar native;
    native.objectKind = TKelnoVar::objectNative;
    native.classTable = nullptr;  // no class table: writes are not allowed
    EXPECT_FALSE(native.insertNumber(-1, 1));
    EXPECT_FALSE(native.appendNumbers(2, 1));
    EXPECT_FALSE(native.hasElementList());
}

// --- appending to a text ----------------------------------------------------------------------------

TEST_F(NumberCellsTest, AppendLeavesOtherHoldersOfTheTextAlone) {
    TKelnoVar var;
    var.writeString("ab");
    // Another variable and a plain text share the buffer.
    TKelnoVar other;
    other.writeObject(&var);
    const TString held = var.readString();
    var.appendString("cd");
    var.appendString("ef");
    EXPECT_EQ(str(var.readString()), "abcdef");
    EXPECT_EQ(str(other.readString()), "ab");
    EXPECT_EQ(str(held), "ab");
}

TEST_F(NumberCellsTest, AppendHasTheEffectsOfTheTextWrite) {
    struct Case {
        const char* name;
        std::function<void(TKelnoVar&)> start;
        const char* tail;
        const char* text;
        double number;  // a text that is no number reads -1
        int elements;
    };
    const std::vector<Case> cases = {
        {"digits read as a number", [](TKelnoVar& v) { v.writeString("12"); }, "3", "123", 123, 0},
        {"a comma makes a list", [](TKelnoVar& v) { v.writeString("a"); }, ",b", "a,b", -1, 2},
        {"a number value", [](TKelnoVar& v) { v.writeFloat(1.5); }, "x", "1.5x", 1.5, 0},
        {"a list value", [](TKelnoVar& v) { v.writeString("1,2"); }, ",3", "1,2,3", 1, 3},
        {"nothing appended", [](TKelnoVar& v) { v.writeString("7"); }, "", "7", 7, 0},
        {"no value", [](TKelnoVar&) {}, "q", "q", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKelnoVar appended;
        TKelnoVar written;
        c.start(appended);
        c.start(written);
        appended.appendString(c.tail);
        TString joined = written.readString();
        joined += TString(c.tail);
        written.writeString(joined);
        EXPECT_EQ(str(appended.readString()), c.text);
        EXPECT_EQ(str(written.readString()), c.text);
        EXPECT_EQ(appended.readFloat(), c.number);
        EXPECT_EQ(written.readFloat(), c.number);
        EXPECT_EQ(appended.valueKind, written.valueKind);
        EXPECT_EQ(appended.getArraySize(), c.elements);
        EXPECT_EQ(written.getArraySize(), c.elements);
    }

    // An element's append makes its array's text stale.
    TKelnoVar array;
    TKelnoVar* element = array.insertArrayCellString(-1, "a");
    array.insertArrayCellString(-1, "b");
    EXPECT_EQ(str(array.readString()), "a,b");
    element->appendString("z");
    EXPECT_EQ(str(array.readString()), "az,b");
}

}  // namespace

}  // namespace t_kelno_var_number_cells_test

/*
 * Checks TKelnoVar in its role as an array: inserting, removing, finding, sorting, slicing and
 * joining cells, filling an array from a folder, and nesting deeper than the native stack allows.
 * Most tests run a table of cases, build an array from comma-separated text or by insertions, and
 * compare its cells as texts. Several also read the array's own text before and after a change,
 * because that text must follow the cells. An element's object kind decides who owns it: plain
 * elements belong to their array, while native and temporary ones are left to others.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "script/TKelnoVar.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/tests/ArrayCellTexts.h"
#include "script/tests/ScriptMachineDouble.h"
#include "testing/LogCapture.h"
#include "testing/TempDir.h"

// Everything below is local to this file (the tests build in unity batches).
namespace t_kelno_var_arrays_test {

using script_testing::cellTexts;
using script_testing::ScriptMachineDouble;

namespace {

std::string str(const TString& text) {
    return std::string(text.text(), text.length());
}

std::vector<std::string> elementNames(TKelnoVar& array) {
    std::vector<std::string> names;
    for (int i = 0; i < array.getArraySize(); ++i) {
        TKelnoVar* cell = array.getArrayCellObject(i);
        // A cell can stand for no object. The placeholder keeps the later names at their
        // positions.
        names.push_back(cell ? str(cell->name) : "<none>");
    }
    return names;
}

// The rows of a two-level array as texts.
std::vector<std::vector<std::string>> rowTexts(TKelnoVar& array) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < array.getArraySize(); ++i) {
        TKelnoVar* row = array.getArrayCellObject(i);
        rows.push_back(row ? cellTexts(*row) : std::vector<std::string>{"<none>"});
    }
    return rows;
}

// Knows whether it was deleted.
class Watched : public TKelnoVar {
public:
    // Clears the flag, so it speaks for this object alone. The flag has to outlive the object, as
    // the destructor writes to it.
    explicit Watched(bool& deleted) : deleted_(deleted) { deleted_ = false; }
    ~Watched() override { deleted_ = true; }

private:
    bool& deleted_;
};

class ArraysTest : public ::testing::Test {
protected:
    ScriptMachineDouble machine;
};

// --- cells ----------------------------------------------------------------------------------------

TEST_F(ArraysTest, InsertPositions) {
    struct Case {
        const char* name;
        const char* initial;
        int index;
        std::vector<std::string> cells;
    };
    const std::vector<Case> cases = {
        {"at 0 on an empty array", "", 0, {"x"}},
        {"at 5 on two elements appends", "a,b", 5, {"a", "b", "x"}},
        {"at the count appends", "a,b", 2, {"a", "b", "x"}},
        {"negative appends", "a,b", -1, {"a", "b", "x"}},
        {"at 0 goes first", "a,b", 0, {"x", "a", "b"}},
        {"in the middle", "a,b", 1, {"a", "x", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKelnoVar array;
        // An empty text gives an array without cells, not one with an empty cell, as the first
        // case shows.
        array.writeString(c.initial);
        TKelnoVar* element = array.insertArrayCellString(c.index, "x");
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->parent, &array);
        EXPECT_EQ(cellTexts(array), c.cells);
        // The insertion turns a variable that held text into an array, which shows in both its
        // marker and its value kind.
        EXPECT_EQ(array.arrayMarker, TKelnoVar::arrayMarkerArray);
        EXPECT_EQ(array.valueKind, TKelnoVar::valueObject);
    }
}

TEST_F(ArraysTest, DeleteArrayCellDeletesOnlyPlainElements) {
    struct Case {
        const char* name;
        uint8_t kind;
        bool deleted;
    };
    const std::vector<Case> cases = {
        {"plain", TKelnoVar::objectPlain, true},
        {"native", TKelnoVar::objectNative, false},
        {"temporary", TKelnoVar::objectTemporary, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool deleted = false;
        TKelnoVar array;
        array.writeString("a,b");
        auto* element = new Watched(deleted);
        // Set before the insertion, because this kind decides whether removing the cell deletes
        // the element.
        element->objectKind = c.kind;
        array.insertArrayCell(1, element);
        // Reads the text while the element is still in, so that a text kept from before the
        // removal would be noticed below.
        array.readString();
        array.deleteArrayCell(1);
        EXPECT_EQ(deleted, c.deleted);
        EXPECT_EQ(cellTexts(array), (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(str(array.readString()), "a,b") << "the text follows the removal";
        if (!c.deleted) {
            // An element that was not deleted is cut loose from the array and is the test's to
            // delete. In the plain case the pointer is already dead and must not be used.
            EXPECT_EQ(element->parent, nullptr);
            delete element;
        }
    }
}

TEST_F(ArraysTest, AnElementMovedIntoAnotherArrayLeavesTheFirst) {
    TKelnoVar first, second;
    first.writeString("a,b");
    TKelnoVar* moved = first.insertArrayCellString(-1, "m");
    // Reading the text here, before the move, lets the later check catch a text that still
    // contains "m".
    EXPECT_EQ(str(first.readString()), "a,b,m");
    second.insertArrayCell(0, moved);
    EXPECT_EQ(cellTexts(first), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(str(first.readString()), "a,b");
    EXPECT_EQ(cellTexts(second), (std::vector<std::string>{"m"}));
    // Inserting an element into the array it is already in moves it and does not add a second
    // cell.
    second.insertArrayCell(-1, moved);
    EXPECT_EQ(second.getArraySize(), 1) << "inserted twice into one array it would be deleted twice";
}

TEST_F(ArraysTest, Searches) {
    TKelnoVar target("Target");
    // A native is referred to by its cell, not copied, which is what lets the search below find
    // this very object. It is declared before the array, so it also outlives it.
    target.objectKind = TKelnoVar::objectNative;
    TKelnoVar array;
    array.insertArrayCellFloat(-1, 0.1);
    array.insertArrayCellFloat(-1, 0.30001);
    array.insertArrayCellFloat(-1, 0.3002);
    array.insertArrayCellString(-1, "Word");
    array.insertArrayCellObject(-1, &target);
    array.insertArrayCellString(-1, "other")->name = "Named";

    struct Case {
        const char* name;
        int found;
        int expected;
    };
    // Numbers match within 0.0001 and the first match wins. 0.3 is 0.00001 from cell 1. 0.30021 is
    // 0.0002 from cell 1 but 0.00001 from cell 2. 0.3005 is 0.0003 from the nearest cell and finds
    // none. Texts match exactly, case included, and a number cell can be found by its text, as
    // "0.1" is at 0.
    const std::vector<Case> cases = {
        {"0.3 finds 0.30001", array.indexOfFloat(0.3), 1},
        {"0.30021 finds 0.3002", array.indexOfFloat(0.30021), 2},
        {"0.3005 finds nothing close enough", array.indexOfFloat(0.3005), -1},
        {"NaN finds nothing", array.indexOfFloat(std::numeric_limits<double>::quiet_NaN()), -1},
        {"text exactly", array.indexOfString("Word"), 3},
        {"text in another case", array.indexOfString("word"), -1},
        {"number text", array.indexOfString("0.1"), 0},
        {"object", array.indexOfObject(&target), 4},
        {"absent object", array.indexOfObject(&array), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.found, c.expected);
    }
    // A separate array is needed because in the one above 0.30001 comes first and would answer for
    // 0.3, hiding whether 0.3002 is wrongly accepted.
    TKelnoVar lone;
    lone.insertArrayCellFloat(-1, 0.3002);
    EXPECT_EQ(lone.indexOfFloat(0.3), -1) << "0.3002 is not within 0.0001 of 0.3";
    // Unlike the search by text, the search by name ignores case.
    EXPECT_EQ(array.findElementByName("named"), array.getArrayCellObject(5));
    EXPECT_EQ(array.findElementByName("target"), &target) << "names are those of the cell objects";
    EXPECT_EQ(array.findElementByName("nobody"), nullptr);
}

TEST_F(ArraysTest, ContainsObjectLooksThroughVariablesAndElements) {
    TKelnoVar root;
    // Creates the whole chain a, b, c in one go, giving an object three levels down to look for.
    root.setVarPath("a.b.c=1");
    TKelnoVar* c = root.findVar("a")->findVar("b")->findVar("c");
    TKelnoVar* list = root.createVar("list");
    list->writeString("x,y");
    // Takes the element straight from the list behind the array, to get the stored cell itself.
    TKelnoVar* y = list->elementList() ? static_cast<TKelnoVar*>(list->elementList()->get(1)) : nullptr;
    ASSERT_NE(y, nullptr);
    // A variable inside an element, so the search has to pass from variables to elements and back
    // to variables to reach it.
    TKelnoVar* inElement = y->createVar("inside");
    TKelnoVar stranger;

    EXPECT_TRUE(root.containsObject(root.findVar("a")));
    EXPECT_TRUE(root.containsObject(c));
    EXPECT_TRUE(root.containsObject(y));
    EXPECT_TRUE(root.containsObject(inElement));
    EXPECT_FALSE(root.containsObject(&stranger));
    // An object does not contain itself.
    EXPECT_FALSE(root.containsObject(&root));
    EXPECT_FALSE(root.containsObject(nullptr));
}

// --- sorting ----------------------------------------------------------------------------------

TEST_F(ArraysTest, SortByTextIgnoresCaseAndKeepsEqualKeysInOrder) {
    struct Case {
        const char* name;
        const char* initial;
        bool ascending;
        std::vector<std::string> cells;
    };
    // As texts, "10" comes before "100" and both before "9". Descending is not the ascending
    // result reversed: "x,B,b,a" gives x, B, b, a with B still ahead of b, where a reversal would
    // put b first.
    const std::vector<Case> cases = {
        {"numbers sort as texts", "10,9,100", true, {"10", "100", "9"}},
        {"descending", "10,9,100", false, {"9", "100", "10"}},
        {"case is ignored", "b,A,c", true, {"A", "b", "c"}},
        {"equal keys keep their order ascending", "x,B,b,a", true, {"a", "B", "b", "x"}},
        {"equal keys keep their order descending", "x,B,b,a", false, {"x", "B", "b", "a"}},
        {"prefix sorts first", "abc,ab,a", true, {"a", "ab", "abc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKelnoVar array;
        array.writeString(c.initial);
        array.sortElementsByText(c.ascending);
        EXPECT_EQ(cellTexts(array), c.cells);
        std::string joined;
        for (size_t i = 0; i < c.cells.size(); ++i) joined += (i ? "," : "") + c.cells[i];
        EXPECT_EQ(str(array.readString()), joined) << "the text follows the new order";
    }
}

TEST_F(ArraysTest, SortByTextReadsTheObjectsCellsStandFor) {
    TKelnoVar target("t");
    target.writeString("m");
    target.objectKind = TKelnoVar::objectNative;
    TKelnoVar array;
    array.insertArrayCellString(-1, "z");
    // The cell itself holds a reference. The sort must use the text "m" of the object behind it,
    // which places it between "a" and "z".
    array.insertArrayCellObject(-1, &target);
    array.insertArrayCellString(-1, "a");
    array.sortElementsByText(true);
    EXPECT_EQ(cellTexts(array), (std::vector<std::string>{"a", "m", "z"}));
}

// Elements are compound objects with a "score" variable or a "rank" class property.
class SortByMemberTest : public ArraysTest {
protected:
    void SetUp() override {
        table = new TProperties("ArraysSortRank", "");
        // The property reads ten times the element's number, so a key taken from it can be told
        // from the number itself.
        table->addProperty(
            "rank", 'd', [](TKelnoVar* o) -> double { return o->number * 10; }, nullptr);
    }
    // The arrays whose elements point to this table are local to the test body and are gone by
    // now.
    void TearDown() override { delete table; }

    // Appends an element named name whose "score" is score (a number text reads as a number).
    static void addScored(TKelnoVar& array, const char* name, const char* score) {
        TKelnoVar* element = array.addArrayMember(name);
        element->createVar("score")->writeString(score);
    }
    TProperties* table = nullptr;
};

TEST_F(SortByMemberTest, TypeWordChoosesNumbersOrTexts) {
    struct Case {
        const char* name;
        const char* typeWord;
        bool ascending;
        std::vector<std::string> order;
    };
    // As numbers, Apple and apple2 both read -1, missing 0, then 9, 10 and 100. As texts, missing
    // is empty and comes first, followed by "10", "100", "9" and the two spellings of apple, which
    // are equal when case is ignored. Equal keys keep their insertion order in both directions.
    const std::vector<Case> cases = {
        // Words read as the number -1, a missing member as 0.
        {"number ascending", "number", true, {"Apple", "apple2", "missing", "nine", "ten", "hundred"}},
        {"number descending", "number", false, {"hundred", "ten", "nine", "missing", "Apple", "apple2"}},
        {"any other word is numeric",
         "float",
         true,
         {"Apple", "apple2", "missing", "nine", "ten", "hundred"}},
        {"string ascending ignores case",
         "string",
         true,
         {"missing", "ten", "hundred", "nine", "Apple", "apple2"}},
        {"string descending", "string", false, {"Apple", "apple2", "nine", "hundred", "ten", "missing"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKelnoVar array;
        addScored(array, "ten", "10");
        addScored(array, "nine", "9");
        addScored(array, "hundred", "100");
        addScored(array, "Apple", "apple");
        addScored(array, "apple2", "APPLE");
        // Has no "score" variable at all, unlike the others.
        array.addArrayMember("missing");
        array.sortElementsByMember("score", c.typeWord, c.ascending);
        EXPECT_EQ(elementNames(array), c.order);
    }
}

TEST_F(SortByMemberTest, ClassPropertyComesBeforeAVariable) {
    TKelnoVar array;
    for (double value : {3.0, 1.0, 2.0}) {
        TKelnoVar* element = array.insertArrayCellFloat(-1, 0);
        element->classTable = table;
        element->number = value;  // the property reads ten times this
        // The variable has the same name but the opposite order. With inputs 3, 1, 2 the property
        // gives 30, 10, 20 and the variable -3, -1, -2, so sorting by the variable would put 3
        // first instead of 1.
        element->createVar("rank")->writeFloat(-value);
    }
    // The property is registered as "rank", so member names are matched without regard to case.
    array.sortElementsByMember("RANK", "number", true);
    EXPECT_EQ(array.getArrayCellObject(0)->number, 1);
    EXPECT_EQ(array.getArrayCellObject(1)->number, 2);
    EXPECT_EQ(array.getArrayCellObject(2)->number, 3);
    ASSERT_NE(array.getArrayCellObject(0)->sortKey(), nullptr);
    EXPECT_EQ(array.getArrayCellObject(0)->sortKey()->number, 10) << "the keys stay on the elements";
}

// --- slicing ----------------------------------------------------------------------------------

TEST_F(ArraysTest, Subarray2Table) {
    using Rows = std::vector<std::vector<std::string>>;
    struct Case {
        const char* name;
        int start, count, start2, count2;
        Rows rows;
    };
    // The first pair picks rows and the second picks cells within each row: start 1 with all rows,
    // then start 1 with one cell, gives "e" and "h". A start of -3 counts as 0 and does not
    // shorten the count, so 2 still gives two rows. Rows that have no cell in range stay in the
    // result as empty ones. For the huge counts, 2 + 2147483647 does not fit an int, so the end
    // must not be computed by plain addition.
    const std::vector<Case> cases = {
        {"everything", 0, -1, 0, -1, {{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}}},
        {"negative count takes all from start", 1, -1, 1, 1, {{"e"}, {"h"}}},
        {"count beyond the end", 1, 100, 0, 2, {{"d", "e"}, {"g", "h"}}},
        {"negative start counts from 0", -3, 2, 2, -1, {{"c"}, {"f"}}},
        {"start beyond the size", 5, 2, 0, -1, {}},
        {"inner start beyond the row", 0, 2, 7, 1, {{}, {}}},
        {"zero count", 1, 0, 0, -1, {}},
        {"huge counts do not overflow", 2, 2147483647, 1, 2147483647, {{"h", "i"}}},
    };
    TKelnoVar array;
    // Each cell is one text with commas, which reads as an array of three and so serves as a row.
    array.insertArrayCellString(-1, "a,b,c");
    array.insertArrayCellString(-1, "d,e,f");
    array.insertArrayCellString(-1, "g,h,i");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKelnoVar* result = array.subarray2(c.start, c.count, c.start2, c.count2);
        ASSERT_NE(result, nullptr);
        // The result is a temporary object, and the test does not delete it.
        EXPECT_EQ(result->objectKind, TKelnoVar::objectTemporary);
        EXPECT_EQ(rowTexts(*result), c.rows);
    }
}

TEST_F(ArraysTest, Subarray2RowThatStandsForNoObjectIsEmpty) {
    auto* target = new TKelnoVar("target");
    target->insertArrayCellString(-1, "t");
    target->objectKind = TKelnoVar::objectNative;
    TKelnoVar array;
    array.insertArrayCellString(-1, "a,b");
    array.insertArrayCellObject(-1, target);
    TKelnoVar* live = array.subarray2(0, -1, 0, -1);
    EXPECT_EQ(rowTexts(*live), (std::vector<std::vector<std::string>>{{"a", "b"}, {"t"}}));
    // Destroyed before it is deleted, while the array still has a cell that refers to it.
    // Afterwards that cell stands for no object.
    target->destroy();
    delete target;
    TKelnoVar* dead = array.subarray2(0, -1, 0, -1);
    // The dead row remains as an empty one, so the rows after such a cell would keep their
    // indexes.
    EXPECT_EQ(rowTexts(*dead), (std::vector<std::vector<std::string>>{{"a", "b"}, {}}));
}

TEST_F(ArraysTest, AddAndInsertArraysKeepTheCellOrder) {
    struct Case {
        const char* name;
        int index;  // -2: addArray
        bool self;
        std::vector<std::string> cells;
    };
    // Several cells inserted at one index must come out as x, y and not reversed, also when -1 or
    // 9 means appending. For an array inserted into itself the source is the array as it was
    // before: "a,b" at index 1 gives a, then a, b, then b.
    const std::vector<Case> cases = {
        {"add", -2, false, {"a", "b", "x", "y"}},
        {"add to itself", -2, true, {"a", "b", "a", "b"}},
        {"insert at 0", 0, false, {"x", "y", "a", "b"}},
        {"insert in the middle", 1, false, {"a", "x", "y", "b"}},
        {"insert at -1 appends in order", -1, false, {"a", "b", "x", "y"}},
        {"insert beyond the end appends in order", 9, false, {"a", "b", "x", "y"}},
        {"insert itself in the middle", 1, true, {"a", "a", "b", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKelnoVar array, other;
        array.writeString("a,b");
        other.writeString("x,y");
        TKelnoVar* source = c.self ? &array : &other;
        // The value -2 is a marker of this table and is not passed to the array.
        if (c.index == -2) {
            array.addArray(source);
        } else {
            array.insertArray(c.index, source);
        }
        EXPECT_EQ(cellTexts(array), c.cells);
        // The source keeps its cells, so they were copied and not moved.
        EXPECT_EQ(cellTexts(other), (std::vector<std::string>{"x", "y"}));
    }
}

TEST_F(ArraysTest, NamedMembersAndReadOnlyArrays) {
    TKelnoVar array;
    TKelnoVar* member = array.addArrayMember("First");
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(str(member->name), "First");
    EXPECT_EQ(str(member->readString()), "");
    TKelnoVar* named = array.addNamedString("second", "text");
    EXPECT_EQ(str(named->readString()), "text");
    EXPECT_EQ(array.findElementByName("FIRST"), member);

    TKelnoVar readOnly;
    // An object of the native kind refuses new members: the calls that return an element give
    // null, and the two that join arrays leave it without cells.
    readOnly.objectKind = TKelnoVar::objectNative;
    EXPECT_EQ(readOnly.addArrayMember("x"), nullptr);
    EXPECT_EQ(readOnly.addNamedString("x", "y"), nullptr);
    readOnly.addArray(&array);
    readOnly.insertArray(0, &array);
    EXPECT_EQ(readOnly.getArraySize(), 0);
}

// --- folders ----------------------------------------------------------------------------------

TEST_F(ArraysTest, FolderEntriesCarrySizeAndFolderFlagAndFollowTheirFolder) {
    testing_support::TempDir dir;
    dir.write("a.txt", "abc");
    dir.write("sub/b.txt", "hello");
    dir.write("sub/deeper/c.txt", "1234567");
    dir.write("z.log", "zz");

    struct Expected {
        long size;
        const char* isFolder;
    };
    // Listed in the sorted order of the paths, because the names found are sorted before they are
    // compared with this list. Sizes are the lengths of the texts written above, such as 5 for
    // "hello", and folders count as 0.
    const std::vector<std::pair<std::string, Expected>> all = {
        {"a.txt", {3, "false"}},
        {"sub", {0, "true"}},
        {"sub/b.txt", {5, "false"}},
        {"sub/deeper", {0, "true"}},
        {"sub/deeper/c.txt", {7, "false"}},
        {"z.log", {2, "false"}},
    };
    for (bool recursive : {false, true}) {
        SCOPED_TRACE(recursive ? "recursive" : "flat");
        TKelnoVar array;
        // Adds a cell and removes it again, so the entries go into an array that has been used and
        // is empty.
        array.insertArrayCellFloat(0, 0);
        array.deleteArrayCell(0);
        // The empty pattern lets everything through, and "p/" is put before each name.
        array.addFolderEntries(TString(dir.path().c_str()), TString(), "p/", recursive);
        std::vector<std::string> names = elementNames(array);
        std::vector<std::string> expectedNames;
        for (const auto& [name, expected] : all) {
            // Without recursion only the entries directly in the folder are expected, which are
            // the paths without a slash.
            if (recursive || name.find('/') == std::string::npos) expectedNames.push_back("p/" + name);
        }
        // The order in which a file system lists entries is not fixed, so a sorted copy is
        // compared. The unsorted names are kept for the check of what follows a folder.
        std::vector<std::string> sortedNames = names;
        std::sort(sortedNames.begin(), sortedNames.end());
        EXPECT_EQ(sortedNames, expectedNames);
        for (int i = 0; i < array.getArraySize(); ++i) {
            TKelnoVar* element = array.getArrayCellObject(i);
            const std::string name = str(element->name);
            SCOPED_TRACE(name);
            EXPECT_EQ(str(element->readString()), name);
            const auto it =
                std::find_if(all.begin(), all.end(), [&](const auto& e) { return "p/" + e.first == name; });
            ASSERT_NE(it, all.end());
            ASSERT_NE(element->findVar("filesize"), nullptr);
            EXPECT_EQ(element->findVar("filesize")->readFloat(), it->second.size);
            EXPECT_EQ(str(element->findVar("isfolder")->readString()), it->second.isFolder);
            if (recursive && std::string(it->second.isFolder) == "true") {
                // Everything inside the folder follows it directly.
                const std::string inside = name + "/";
                // Counts entries at any depth below the folder: three for "sub", namely b.txt,
                // deeper and deeper/c.txt, and one for "sub/deeper". The next that many entries
                // must then all lie inside it, which leaves no room for an outsider in between.
                const long count = std::count_if(names.begin(), names.end(), [&](const std::string& n) {
                    return n.rfind(inside, 0) == 0;
                });
                for (long k = 1; k <= count; ++k) {
                    // Fatal, because the next line would otherwise read past the end of the names.
                    ASSERT_LT(i + k, static_cast<long>(names.size()));
                    EXPECT_EQ(names[i + k].rfind(inside, 0), 0u) << names[i + k];
                }
            }
        }
    }
}

TEST_F(ArraysTest, FolderPatternFiltersEntries) {
    testing_support::TempDir dir;
    dir.write("a.txt", "abc");
    dir.write("b.log", "x");
    TKelnoVar array;
    array.addFolderEntries(TString(dir.path().c_str()), "*.txt", TString(), false);
    EXPECT_EQ(elementNames(array), (std::vector<std::string>{"a.txt"}));
    TKelnoVar missing;
    // A folder that does not exist adds no entries.
    missing.addFolderEntries(TString((dir.path() + "nothing/").c_str()), TString(), TString(), true);
    EXPECT_EQ(missing.getArraySize(), 0);
}

// --- deep nesting ---------------------------------------------------------------------------------

// Arrays nested deeper than the native stack: deleting, copying and reading the text must not
// recurse once per level.
TEST_F(ArraysTest, DeeplyNestedArraysAreSafe) {
    constexpr int depth = 100000;
    // Built from the inside out: an insertion looks at the arrays above the receiving one.
    auto* inner = new TKelnoVar;
    inner->writeString("x");
    TKelnoVar* top = inner;
    for (int i = 0; i < depth; ++i) {
        // Only the outermost array gets a name.
        auto* outer = new TKelnoVar(i + 1 == depth ? "top" : "");
        outer->insertArrayCell(-1, top);
        top = outer;
    }
    // The innermost object lies 100000 levels down, so this search too has to manage without
    // recursion.
    EXPECT_TRUE(top->containsObject(inner));

    testing_support::LogCapture log;
    const TString text = top->readString();
    EXPECT_FALSE(text.isEmpty());
    // Each level puts the inner text in quotes and doubles the quotes already there, so the length
    // roughly doubles per level. Without a limit on the levels the text could not be held in
    // memory. The bound here is 16777216 characters.
    EXPECT_LT(text.length(), 16 << 20) << "the levels past the limit are not quoted into the text";
    bool textLogged = false;
    // Leaving levels out must not go unnoticed: the log has to name the limit.
    for (const std::string& line : log.texts()) textLogged |= line.find("20 levels") != std::string::npos;
    EXPECT_TRUE(textLogged);

    // Within the limit the text is rebuilt exactly.
    TKelnoVar shallow;
    TKelnoVar* level = &shallow;
    // Each round turns the cell added before from the text "a" into an array with one cell, so
    // "level" ends three arrays down.
    for (int i = 0; i < 3; ++i) level = level->insertArrayCellString(-1, "a");
    level->writeString("v");
    // An array of one cell ends in a comma, which marks it as an array. From the inside out, v
    // becomes v, with its comma. The next level quotes that and adds a comma, and the outermost
    // quotes it again with the inner quotes doubled.
    EXPECT_EQ(str(shallow.readString()), "\"\"\"v,\"\",\",");

    std::unique_ptr<TKelnoVar> copy(top->clone());
    int copiedDepth = 0;
    for (TKelnoVar* cell = copy->getArrayCellObject(0); cell; cell = cell->getArrayCellObject(0))
        ++copiedDepth;
    // Copying stops somewhere between 200 and 300 levels instead of following all 100000. The
    // bounds leave the exact depth open.
    EXPECT_GT(copiedDepth, 200);
    EXPECT_LT(copiedDepth, 300);
    // Deletes the whole nesting through its outermost array, which owns the rest because all the
    // elements are plain.
    delete top;
}

}  // namespace

}  // namespace t_kelno_var_arrays_test

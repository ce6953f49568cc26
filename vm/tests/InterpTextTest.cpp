// Text and array instructions run through the interpreter: each case is a small kasm program
// whose result (the value it returns, or a variable afterwards) is written out as text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "script/TDoubleArrayVar.h"
#include "script/TKelnoVar.h"
#include "script/TScriptUniverse.h"
#include "vm/ScriptValues.h"
#include "vm/tests/InterpTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace interp_text_test {

namespace {

// Numbers plain, texts quoted, arrays in brackets, a missing object as null.
std::string describeVar(TKelnoVar* var, int depth = 0);

// Asks for each cell as an object, which makes a number buffer build its element objects, so
// anything that depends on the buffer must be checked before describing the array. Cells go one
// level deeper into describeVar, and the two functions call each other until a plain value or the
// depth limit ends it.
std::string describeElements(TKelnoVar* array, int depth) {
    std::string out = "[";
    for (int i = 0; i < array->getArraySize(); ++i) {
        if (i) out += ",";
        TKelnoVar* element = array->getArrayCellObject(i);
        out += element ? describeVar(element, depth + 1) : "null";
    }
    return out + "]";
}

std::string describeVar(TKelnoVar* var, int depth) {
    if (!var) return "null";
    // Both ways down, into elements and into an object value, add one to depth, so an array that
    // contains itself or a very deep chain ends in "..." instead of recursing without end.
    if (depth > 8) return "...";
    // Tested before the value kind. The size alone would miss an empty array, which has no
    // elements and is recognised by its marker; that is how "newarr" with -5 is written as "[]".
    if (var->getArraySize() > 0 || var->arrayMarker == TKelnoVar::arrayMarkerArray) {
        return describeElements(var, depth);
    }
    switch (var->valueKind) {
        case TKelnoVar::valueNumber:
            // Written with vm::numberText and not std::to_string, which would turn 3 into
            // "3.000000" and match none of the expected texts.
            return vm::numberText(var->readFloat()).text();
        case TKelnoVar::valueText:
            return "\"" + std::string(var->readString().text()) + "\"";
        case TKelnoVar::valueObject:
            // A null object comes out as "null" through the first check of describeVar.
            return describeVar(var->readObject(), depth + 1);
        default:
            return "none";
    }
}

// Turns a stack cell into the same notation as describeVar, so one expected text serves for both.
// A text cell is quoted, which keeps the text "3" apart from the number 3.
std::string describeCell(TScriptStackCell* cell) {
    if (!cell) return "no cell";
    switch (cell->kind) {
        case TScriptStackCell::kindNumber:
            return vm::numberText(cell->number).text();
        case TScriptStackCell::kindText:
            return "\"" + std::string(cell->text.text()) + "\"";
        case TScriptStackCell::kindObject:
            return describeVar(cell->object());
        default:
            // An unexpected kind shows up by its number in the failed comparison rather than being
            // hidden.
            return "kind " + std::to_string(cell->kind);
    }
}

class InterpText : public vm_test::InterpFixture {
protected:
    // A plain global variable (reached by name from the program) holding the numbers as element
    // objects, or in a number buffer.
    TKelnoVar* arrayVariable(const char* name, const std::vector<double>& values, bool buffered = false) {
        // Tests ask for the same name again for each case, so an existing variable is taken over
        // and emptied first. Whatever the previous program did to it is gone, while its name still
        // leads the program to the same object.
        TKelnoVar* var = world.universe()->findVar(name);
        if (!var) var = world.universe()->createVar(name);
        var->clear();
        for (double v : values) {
            if (buffered) {
                // Index -1 appends, so the values keep the order of the list. The two calls differ
                // only in how the numbers are held: insertNumber fills a number buffer,
                // insertArrayCellFloat makes an element object for each.
                var->insertNumber(-1, v);
            } else {
                var->insertArrayCellFloat(-1, v);
            }
        }
        return var;
    }

    // The expected text is compared only when status is 3, so cases that expect another status
    // leave it empty.
    struct Case {
        const char* name;
        const char* program;
        const char* expected;  // the returned value
        // 3 is what run gives when the program returns a value with ret. The cases with too few
        // operands expect 1, and programs that end without ret give 0 elsewhere in these tests.
        int status = 3;
    };
    void runCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // A failed expectation does not end the loop, so unload is still reached and the
            // remaining cases run.
            EXPECT_EQ(run(c.program), c.status);
            if (c.status == 3) {
                // A returned element or variable is read as its value.
                if (machine.topCell && machine.topCell->kind == TScriptStackCell::kindResolvedMember) {
                    // Without this step describeCell would meet a kind it does not know and answer
                    // "kind" and a number, for example for element 0 of the plain variable "v",
                    // where 7 is expected.
                    vm::resolve(machine.topCell, &machine);
                }
                EXPECT_EQ(describeCell(machine.topCell), c.expected);
            }
            // Comes after the result has been read, and also for a case that stopped with another
            // status, so that no case starts with the program of the one before.
            unload();
        }
    }
};

// Operands are pushed in reading order: text, start, count. A start below zero is moved to 0
// without shortening the count, so substr of "abcdef" from -3 with count 2 gives "ab", not an
// empty text. The huge bounds matter because 2147483647 + 2147483647 does not fit an int and 1e30
// fits no integer type. An empty needle is treated differently by each command: pos gives -1,
// starts gives 1, findallstr gives an empty array.
TEST_F(InterpText, TextOperations) {
    runCases({
        {"charat inside", "pushs \"abc\"\npushn 0\ncharat\nret", "\"a\""},
        {"charat at the length", "pushs \"abc\"\npushn 3\ncharat\nret", "\"\""},
        {"charat negative", "pushs \"abc\"\npushn -1\ncharat\nret", "\"\""},
        {"substr to the end", "pushs \"abcdef\"\npushn 2\npushn -1\nsubstr\nret", "\"cdef\""},
        {"substr from before the start", "pushs \"abcdef\"\npushn -3\npushn 2\nsubstr\nret", "\"ab\""},
        {"substr with a huge count", "pushs \"abcdef\"\npushn 1\npushn 1e30\nsubstr\nret", "\"bcdef\""},
        {"substr with both bounds huge", "pushs \"abcdef\"\npushn 2147483647\npushn 2147483647\nsubstr\nret",
         "\"\""},
        {"substr of nothing", "pushs \"abcdef\"\npushn 4\npushn 0\nsubstr\nret", "\"\""},
        {"pos found", "pushs \"hello\"\npushs \"ll\"\npos\nret", "2"},
        {"pos of an empty text", "pushs \"hello\"\npushs \"\"\npos\nret", "-1"},
        {"len", "pushs \"abc\"\nlen\nret", "3"},
        {"trim", "pushs \"  a b \"\ntrim\nret", "\"a b\""},
        {"cat", "pushs \"ab\"\npushs \"cd\"\ncat\nret", "\"abcd\""},
        {"cat of a shared text", "pushs \"ab\"\ndup\ncat\nret", "\"abab\""},
        {"starts ignores case", "pushs \"Hello\"\npushs \"hE\"\nstarts\nret", "1"},
        {"starts with empty prefix", "pushs \"Hello\"\npushs \"\"\nstarts\nret", "1"},
        {"ends ignores case", "pushs \"Hello\"\npushs \"LO\"\nends\nret", "1"},
        {"ends mismatch", "pushs \"Hello\"\npushs \"x\"\nends\nret", "0"},
        {"addany texts", "pushs \"a\"\npushn 1\naddany\nret", "\"a1\""},
        {"addany text second", "pushn 1\npushs \"a\"\naddany\nret", "\"1a\""},
        {"addany numbers", "pushn 1\npushn 2\naddany\nret", "3"},
        {"findallstr overlapping", "pushs \"aaaa\"\npushs \"aa\"\nfindallstr\nret", "[0,1,2]"},
        {"findallstr empty needle", "pushs \"aaaa\"\npushs \"\"\nfindallstr\nret", "[]"},
        {"findallstr longer needle", "pushs \"ab\"\npushs \"abc\"\nfindallstr\nret", "[]"},
        {"tokenize", "pushs \"a b c\"\npushs \" \"\ntokenize\nret", "[\"a\",\"b\",\"c\"]"},
        {"tokenize nothing", "pushs \"\"\npushs \" \"\ntokenize\nret", "null"},
        {"too few for substr", "pushn 1\npushn 2\nsubstr\nret", "", 1},
        {"too few for addany", "pushn 1\naddany\nret", "", 1},
    });
}

TEST_F(InterpText, BuildingAndReadingArrays) {
    // Made once before the cases, since unload between them leaves global variables in place. It
    // holds a plain number, so index 0 gives the variable's own value and any other index, such as
    // 3, gives null.
    world.universe()->createVar("v")->writeFloat(7);
    // arrlit takes the top of the stack as its first element, so literals are pushed backwards: 3,
    // "b", 1 becomes [1,"b",3]. The limit of 10000 makes 9999 the last valid index. setorappend
    // takes the value first and then the index, the other way round from setelem; dup before it
    // keeps a second hold on the array for ret. Each adddim gives every innermost element a new
    // array: size 3 and then 2 makes three rows of two zeros.
    runCases({
        {"newarr negative is empty", "pushn -5\nnewarr\nret", "[]"},
        {"newarr small", "pushn 3\nnewarr\nret", "[0,0,0]"},
        {"newarr is limited", "pushn 20000\nnewarr\nsize\nret", "10000"},
        {"newarr last element is 0", "pushn 20000\nnewarr\npushn 9999\nelem\nnum\nret", "0"},
        {"arrlit top first", "mark\npushn 3\npushs \"b\"\npushn 1\narrlit\nret", "[1,\"b\",3]"},
        {"arrlit without marker", "pushn 2\npushn 1\narrlit\nret", "[1,2]"},
        {"elem 0 of a plain variable", "name \"v\"\nobj\npushn 0\nelem\nret", "7"},
        {"elem 3 of a plain variable", "name \"v\"\nobj\npushn 3\nelem\nret", "null"},
        {"elem of null", "null\npushn 0\nelem\nret", "0"},
        {"elem of an array", "mark\npushn 30\npushn 20\npushn 10\narrlit\npushn 1\nelem\nnum\nret", "20"},
        {"size of null", "null\nsize\nret", "0"},
        {"slice to the end", "mark\npushn 3\npushn 2\npushn 1\narrlit\npushn 1\npushn -1\nslice\nret",
         "[2,3]"},
        {"slice from before the start",
         "mark\npushn 3\npushn 2\npushn 1\narrlit\npushn -3\npushn 2\nslice\nret", "[1,2]"},
        {"slice with a huge count",
         "mark\npushn 3\npushn 2\npushn 1\narrlit\npushn 2\npushn 1e30\nslice\nret", "[3]"},
        {"slice past the end", "mark\npushn 3\npushn 2\npushn 1\narrlit\npushn 9\npushn 1\nslice\nret", "[]"},
        {"slice of null", "null\npushn 0\npushn 1\nslice\nret", "null"},
        {"adddim builds two dimensions", "pushn 3\nnewarr\npushn 2\nadddim\nret", "[[0,0],[0,0],[0,0]]"},
        {"adddim twice builds three", "pushn 2\nnewarr\npushn 2\nadddim\npushn 1\nadddim\nret",
         "[[[0],[0]],[[0],[0]]]"},
        {"adddim on null", "null\npushn 2\nadddim\nret", "null"},
        {"setorappend at -1 appends", "pushn 2\nnewarr\ndup\npushn 9\npushn -1\nsetorappend\nret", "[0,0,9]"},
        {"setorappend inside sets", "pushn 2\nnewarr\ndup\npushn 9\npushn 1\nsetorappend\nret", "[0,9]"},
        {"setorappend at the size appends", "pushn 2\nnewarr\ndup\npushs \"x\"\npushn 2\nsetorappend\nret",
         "[0,0,\"x\"]"},
        {"elem too few", "pushn 0\nelem\nret", "", 1},
    });
}

// Operations that change a plain array variable "a" holding 1, 2, 3 and return nothing, with the
// numbers as element objects and in a number buffer.
TEST_F(InterpText, ChangingAnArrayVariable) {
    struct Change {
        const char* name;
        const char* program;
        const char* expected;  // "a" afterwards
    };
    // The operand order differs between commands: insert takes the value and then the index,
    // setelem the index and then the value. An index outside the array is ignored by delat and
    // setelem, but insert at 50 appends.
    const std::vector<Change> changes = {
        {"append", "name \"a\"\nobj\npushs \"x\"\nappend", "[1,2,3,\"x\"]"},
        {"delat", "name \"a\"\nobj\npushn 1\ndelat", "[1,3]"},
        {"delat outside", "name \"a\"\nobj\npushn 7\ndelat", "[1,2,3]"},
        {"remove found", "name \"a\"\nobj\npushn 2\nremove", "[1,3]"},
        {"remove missing", "name \"a\"\nobj\npushn 5\nremove", "[1,2,3]"},
        {"insert", "name \"a\"\nobj\npushn 9\npushn 0\ninsert", "[9,1,2,3]"},
        {"insert beyond the end appends", "name \"a\"\nobj\npushn 9\npushn 50\ninsert", "[1,2,3,9]"},
        {"setelem", "name \"a\"\nobj\npushn 2\npushs \"t\"\nsetelem", "[1,2,\"t\"]"},
        {"setelem outside", "name \"a\"\nobj\npushn 3\npushn 8\nsetelem", "[1,2,3]"},
        {"setsize grows", "name \"a\"\nobj\npushn 5\nsetsize", "[1,2,3,0,0]"},
        {"setsize shrinks", "name \"a\"\nobj\npushn 1\nsetsize", "[1]"},
        {"setsize negative empties", "name \"a\"\nobj\npushn -4\nsetsize", "[]"},
        {"cleararr", "name \"a\"\nobj\ncleararr", "[]"},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        // Indexed by the bool of the loop below: 0 for element objects, 1 for the number buffer.
        std::string texts[2];
        for (const bool buffered : {false, true}) {
            SCOPED_TRACE(buffered ? "number buffer" : "element objects");
            // Built anew for each pass, because the program has just changed it.
            TKelnoVar* a = arrayVariable("a", {1, 2, 3}, buffered);
            EXPECT_EQ(run(c.program), 0);
            // -1 is the empty stack: these commands must consume their operands and push nothing.
            EXPECT_EQ(machine.topIndex, -1);
            // The text first: describing the array asks for its element objects.
            texts[buffered] = a->readString().text();
            EXPECT_EQ(describeVar(a), c.expected);
            unload();
        }
        // How the numbers are held must not show in the array's text either, so both passes have
        // to agree.
        EXPECT_EQ(texts[1], texts[0]);
    }
}

// Number reads of elements (elem then num, with the index computed or constant) and number
// stores leave a number buffer as it is; an element read as an object makes the objects.
TEST_F(InterpText, NumberReadsAndStoresKeepTheNumberBuffer) {
    // In the first case 0 + 1 is worked out at run time and reads element 1, which is 5; the
    // second has its index as a constant directly before elem. An index outside the buffer reads
    // as 0 and must not make objects either.
    const std::vector<Case> reads = {
        {"computed index", "name \"a\"\nobj\npushn 0\npushn 1\nadd\nelem\nnum\nret", "5"},
        {"constant index", "name \"a\"\nobj\npushn 2\nelem\nnum\nret", "6"},
        {"outside", "name \"a\"\nobj\npushn 7\nelem\nnum\nret", "0"},
        {"number store",
         "name \"a\"\nobj\npushn 0\npushn 9\nsetelem\nname \"a\"\nobj\npushn 0\nelem\nnum\nret", "9"},
        {"fresh array filled", "pushn 3\nnewarr\ndup\npushn 1\npushn 8\nsetelem\npushn 1\nelem\nnum\nret",
         "8"},
    };
    // Does not use runCases, since the array has to be rebuilt before each program and its storage
    // checked after it.
    for (const Case& c : reads) {
        SCOPED_TRACE(c.name);
        TKelnoVar* a = arrayVariable("a", {4, 5, 6}, true);
        EXPECT_EQ(run(c.program), 3);
        EXPECT_EQ(describeCell(machine.topCell), c.expected);
        EXPECT_TRUE(a->holdsNumberCells());
        unload();
    }

    TKelnoVar* a = arrayVariable("a", {4, 5, 6}, true);
    // Without num after elem the element itself is returned, and that needs an object. The values
    // survive the change of storage, as the text "4,5,6" shows.
    EXPECT_EQ(run("name \"a\"\nobj\npushn 1\nelem\nret"), 3);
    EXPECT_FALSE(a->holdsNumberCells());
    EXPECT_EQ(std::string(a->readString().text()), "4,5,6");
}

// X = X .. text runs in one step; another holder of the text keeps its own, and a jump into the
// middle of the commands runs the rest alone.
TEST_F(InterpText, AppendingToAVariablesOwnText) {
    // The first name is the target that assign uses at the end; the second is read by str to give
    // the old text.
    const std::string append = "name \"s\"\nname \"s\"\nstr\npushs \"cd\"\ncat\nassign\n";
    const std::string startAb = "name \"s\"\npushs \"ab\"\nassign\n";
    const std::string result = "name \"s\"\nstr\nret";
    struct Append {
        const char* name;
        std::string program;
        const char* expected;
    };
    // Two appends take "ab" to "abcd" and then "abcdcd". In the list case "1,2" becomes "1,2cd",
    // which still counts as two elements. The jump skips the second name and str, so cat finds "x"
    // on the stack instead of the old text and the result is "xcd", not "abcd". The variable
    // "fresh" must not be used by an earlier case, or it would no longer be missing.
    const std::vector<Append> cases = {
        {"appends", startAb + append + append + result, "\"abcdcd\""},
        {"the other holder keeps its text",
         startAb + "name \"t\"\nname \"s\"\nstr\nassign\n" + append + "name \"t\"\nstr\nret", "\"ab\""},
        {"a missing variable is made",
         "name \"fresh\"\nname \"fresh\"\nstr\npushs \"cd\"\ncat\nassign\nname \"fresh\"\nstr\nret",
         "\"cd\""},
        {"a number becomes text", "name \"s\"\npushn 2\nassign\n" + append + result, "\"2cd\""},
        {"a list grows", "name \"s\"\npushs \"1,2\"\nassign\n" + append + "name \"s\"\nobj\nsize\nret", "2"},
        {"a jump into the middle",
         startAb +
             "name \"s\"\npushs \"x\"\njmp inside\nname \"s\"\nname \"s\"\nstr\n"
             "inside: pushs \"cd\"\ncat\nassign\n" +
             result,
         "\"xcd\""},
    };
    for (const Append& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.program), 3);
        EXPECT_EQ(describeCell(machine.topCell), c.expected);
        unload();
    }
}

TEST_F(InterpText, AdddimLeavesReferencedArraysAlone) {
    // The shared array is only referred to by an element: adding a dimension must not grow it.
    TKelnoVar* shared = arrayVariable("shared", {5});
    TKelnoVar* a = arrayVariable("a", {});
    a->insertArrayCellFloat(-1, 0);
    TKelnoVar* element = static_cast<TKelnoVar*>(a->elementList()->get(0));
    element->setReference(shared);
    // pop drops the array that adddim leaves on the stack, so the program ends with 0 and nothing
    // returned.
    EXPECT_EQ(run("name \"a\"\nobj\npushn 2\nadddim\npop"), 0);
    EXPECT_EQ(describeVar(shared), "[5]");
    EXPECT_EQ(element->reference != nullptr, true);
    // The inner brackets are those of the shared array, read through the element's reference.
    EXPECT_EQ(describeVar(a), "[[5]]");
    unload();
}

TEST_F(InterpText, AdddimStopsAtTheDepthCap) {
    // A chain of nested arrays far deeper than any script builds: no runaway recursion.
    TKelnoVar* a = arrayVariable("a", {});
    TKelnoVar* level = a;
    // Each round turns the current level into an array with a single element and steps into that
    // element. After 5000 rounds level points at the innermost one, which was never turned into an
    // array.
    for (int i = 0; i < 5000; ++i) {
        level->valueKind = TKelnoVar::valueObject;
        level->arrayMarker = TKelnoVar::arrayMarkerArray;
        TKelnoVar* inner = level->insertArrayCellFloat(-1, 0);
        // Must stop the test on failure, because the next round writes through this pointer.
        ASSERT_NE(inner, nullptr);
        level = inner;
    }
    EXPECT_EQ(run("name \"a\"\nobj\npushn 2\nadddim\npop"), 0);
    // The innermost element stays a plain number.
    EXPECT_EQ(level->getArraySize(), 0);
    unload();
}

// A grid that records the last two-index store.
class RecordingGrid : public TDoubleArrayVar {
public:
    void setArrayCellFloat2(int x, int y, double value) override {
        last = at(x, y) + vm::numberText(value).text();
    }
    // The quotes show which of the store methods was called: the text "7" would be recorded
    // differently from the number 7.
    void setArrayCellString2(int x, int y, const TString& value) override {
        last = at(x, y) + "\"" + value.text() + "\"";
    }
    void setArrayCellObject2(int x, int y, TKelnoVar* value) override { last = at(x, y) + "object"; }
    // Answers with itself only at (1, 2), so a test can recognise the result by its address, and
    // swapped indexes would give null.
    TKelnoVar* getArrayCellObject2(int x, int y) override { return x == 1 && y == 2 ? this : nullptr; }
    static std::string at(int x, int y) { return std::to_string(x) + "," + std::to_string(y) + "="; }
    std::string last;
};

TEST_F(InterpText, TwoIndexStoresByKind) {
    auto* grid = new RecordingGrid;
    // The program reaches the grid through this variable's reference, as the grid itself has no
    // name to look up.
    TKelnoVar* holder = arrayVariable("g", {});
    holder->setReference(grid);
    struct Store {
        const char* name;
        const char* program;
        const char* expected;
    };
    const std::vector<Store> stores = {
        {"number", "name \"g\"\nobj\npushn 1\npushn 2\npushn 7\nsetelem2", "1,2=7"},
        {"text", "name \"g\"\nobj\npushn 3\npushn 0\npushs \"t\"\nsetelem2", "3,0=\"t\""},
        {"bare name naming nothing is stored as text",
         "name \"g\"\nobj\npushn 0\npushn 0\nname \"nowhere\"\nsetelem2", "0,0=\"nowhere\""},
        {"too few leaves it alone", "name \"g\"\nobj\npushn 0\npushn 9\nsetelem2", ""},
    };
    for (const Store& store : stores) {
        SCOPED_TRACE(store.name);
        // Emptied before each run, so that the empty text expected with too few operands proves
        // that no store took place.
        grid->last.clear();
        // The status is not compared, since the last program stops for lack of operands and only
        // the recorded store matters.
        run(store.program);
        EXPECT_EQ(grid->last, store.expected);
        unload();
    }
    EXPECT_EQ(run("name \"g\"\nobj\npushn 1\npushn 2\nelem2\nret"), 3);
    EXPECT_EQ(machine.topCell->object(), grid);
    unload();
    // Reading with two indexes from null gives the number 0 and still counts as a normal return.
    EXPECT_EQ(run("null\npushn 1\npushn 2\nelem2\nret"), 3);
    EXPECT_EQ(describeCell(machine.topCell), "0");
    unload();
    // The order matters: unload has let go of the returned cell, then the holder is cleared, and
    // only then is the grid deleted, so nothing is left pointing at it.
    holder->clear();
    delete grid;
}

// A grid of numbers or texts: cell (x, y) holds x * 10 + y.
class KindGrid : public TDoubleArrayVar {
public:
    // The object read is not overridden here, so a grid of the object kind answers from the base
    // class, where the test expects null.
    explicit KindGrid(CellKind kind) : TDoubleArrayVar("", kind) {}
    double getArrayCellFloat2(int x, int y) override { return x * 10 + y; }
    TString getArrayCellString2(int x, int y) override {
        // The added "t" tells a text read from a number read of the same cell: (1, 2) gives 12 as
        // a number and "12t" as a text.
        return TString(std::to_string(x * 10 + y).c_str()) + "t";
    }
};

TEST_F(InterpText, TwoIndexReadsFollowTheGridsCellKind) {
    // Hides the fixture's Case inside this test; the program is the same for each kind, so only
    // the kind and the result are listed.
    struct Case {
        TDoubleArrayVar::CellKind kind;
        const char* expected;
    };
    for (const Case& c :
         {Case{TDoubleArrayVar::CellKind::number, "12"}, Case{TDoubleArrayVar::CellKind::text, "\"12t\""},
          Case{TDoubleArrayVar::CellKind::object, "null"}}) {
        auto* grid = new KindGrid(c.kind);
        TKelnoVar* holder = arrayVariable("g", {});
        holder->setReference(grid);
        EXPECT_EQ(run("name \"g\"\nobj\npushn 1\npushn 2\nelem2\nret"), 3);
        EXPECT_EQ(describeCell(machine.topCell), c.expected);
        unload();
        holder->clear();
        delete grid;
    }
}

}  // namespace

}  // namespace interp_text_test

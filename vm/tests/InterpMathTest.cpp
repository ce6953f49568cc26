// Arithmetic, logic, comparison and maths opcodes run by the interpreter.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "vm/tests/InterpTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace interp_math_test {

namespace {

// One row of a table: a program, the number it must leave on top and the status its run must
// return. A row that expects another status, such as 1 for an operator with too few operands,
// still gives a top value, but runTable never looks at it.
struct Case {
    const char* name;
    const char* program;  // ends with ret, so a good run gives status 3 with the result on top
    // Compared only when status is 3, and only as the cell's number, so a table can't tell which
    // kind of cell holds the result.
    double top;
    // Rows that leave this out expect the run to end by ret; a program that runs off its end
    // without ret gives 0 instead, as a row in Format shows.
    int status = 3;
};

// Adds a table runner to the shared fixture. Objects a test puts in world before the table stay
// there for its rows, while the program is loaded anew for each row.
class InterpMath : public vm_test::InterpFixture {
protected:
    // Loads and runs the rows in order through run(), which resets the machine and frees the
    // previous script first, so no row sees cells left by another. A failed ASSERT returns from
    // this function only: later rows are skipped, but the calling test goes on with whatever
    // follows.
    void runTable(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_EQ(run(c.program), c.status);
            if (c.status != 3) continue;
            // Exactly one cell may be left, which shows that the operator consumed its operands as
            // well as pushing its result.
            ASSERT_EQ(machine.topIndex, 0);
            // The slack covers rounding in results such as sines and logarithms; it is far below
            // the interpreter's own comparison tolerance, so it can't hide a wrong tolerance.
            EXPECT_NEAR(machine.topCell->number, c.top, 1e-12);
        }
    }
};

// Operands are pushed left first. The result of mod takes the sign of the divisor, unlike
// std::fmod: -7 mod 3 is -7 + 9 = 2, and 7 mod -3 is 7 - 9 = -2. For -1e12 and 7, fmod gives -1,
// so 6 is expected, which needs arithmetic in doubles rather than ints. Division and mod by 0 give
// 0 instead of an infinity or NaN.
TEST_F(InterpMath, Arithmetic) {
    runTable({
        {"add", "pushn 2\npushn 3.5\nadd\nret", 5.5},
        {"sub", "pushn 2\npushn 3.5\nsub\nret", -1.5},
        {"mul", "pushn -2\npushn 3.5\nmul\nret", -7},
        {"div", "pushn 7\npushn 2\ndiv\nret", 3.5},
        {"div by 0 gives 0", "pushn 1\npushn 0\ndiv\nret", 0},
        {"mod", "pushn 7\npushn 3\nmod\nret", 1},
        {"mod of a negative follows the divisor", "pushn -7\npushn 3\nmod\nret", 2},
        {"mod by a negative is negative", "pushn 7\npushn -3\nmod\nret", -2},
        {"mod of a whole negative multiple", "pushn -6\npushn 3\nmod\nret", 0},
        {"mod by 0 gives 0", "pushn 7\npushn 0\nmod\nret", 0},
        {"mod far beyond the int range", "pushn -1e12\npushn 7\nmod\nret", std::fmod(-1e12, 7) + 7},
        {"mod of a fraction", "pushn 5.5\npushn 2\nmod\nret", 1.5},
        {"neg", "pushn 4\nneg\nret", -4},
        {"abs", "pushn -4.5\nabs\nret", 4.5},
        {"int rounds down", "pushn -0.5\nint\nret", -1},
        {"int forgives a tiny shortfall", "pushn 2.99995\nint\nret", 3},
        {"int saturates", "pushn 1e20\nint\nret", 2147483647},
        {"too few values stop", "pushn 1\nmod\nret", 0, 1},
    });
}

// The base is pushed first. Two rows part from std::pow: 0^0 gives 0 rather than 1, and a negative
// base with a fractional exponent gives 0 rather than NaN. Whole exponents of a negative base
// still work, so (-2)^-1 is -0.5.
TEST_F(InterpMath, Power) {
    runTable({
        {"0^0", "pushn 0\npushn 0\npow\nret", 0},
        {"(-2)^3", "pushn -2\npushn 3\npow\nret", -8},
        {"(-2)^0.5", "pushn -2\npushn 0.5\npow\nret", 0},
        {"(-2)^-1", "pushn -2\npushn -1\npow\nret", -0.5},
        {"(-2)^0", "pushn -2\npushn 0\npow\nret", 1},
        {"9^0.5", "pushn 9\npushn 0.5\npow\nret", 3},
        {"3^2", "pushn 3\npushn 2\npow\nret", 9},
        {"2^10", "pushn 2\npushn 10\npow\nret", 1024},
    });
}

// Anything but zero counts as true, negatives and fractions included, and the result is 1 or 0
// rather than one of the operands.
TEST_F(InterpMath, Logic) {
    runTable({
        {"land both", "pushn 2\npushn -1\nland\nret", 1},
        {"land one zero", "pushn 2\npushn 0\nland\nret", 0},
        {"lor one", "pushn 0\npushn 0.5\nlor\nret", 1},
        {"lor none", "pushn 0\npushn 0\nlor\nret", 0},
        {"lnot 0", "pushn 0\nlnot\nret", 1},
        {"lnot 3", "pushn 3\nlnot\nret", 0},
    });
}

// Operands become whole numbers with the same forgiveness as int: 5.99995 reads as 6, whose low
// bit is 0, where plain truncation to 5 would give 1. A shift count is cut to its low 8 bits, so
// 257 shifts by 1, while -1 becomes 255 and shifts everything out. Counts of 32 or more give 0, or
// -1 when a negative is shifted right.
TEST_F(InterpMath, Bits) {
    runTable({
        {"bor", "pushn 5\npushn 2\nbor\nret", 7},
        {"band", "pushn 6\npushn 3\nband\nret", 2},
        {"bxor", "pushn 6\npushn 3\nbxor\nret", 5},
        {"bnot", "pushn 0\nbnot\nret", -1},
        {"bits read whole numbers", "pushn 5.99995\npushn 1\nband\nret", 0},
        {"shl", "pushn 3\npushn 4\nshl\nret", 48},
        {"shl into the sign bit", "pushn 1\npushn 31\nshl\nret", -2147483648.0},
        {"shl by 32 gives 0", "pushn 1\npushn 32\nshl\nret", 0},
        {"shl uses the low 8 bits", "pushn 1\npushn 257\nshl\nret", 2},
        {"shl of a negative", "pushn -1\npushn 4\nshl\nret", -16},
        {"shr keeps the sign", "pushn -8\npushn 1\nshr\nret", -4},
        {"shr by 40 gives the sign", "pushn -8\npushn 40\nshr\nret", -1},
        {"shr of a positive by 40", "pushn 8\npushn 40\nshr\nret", 0},
        {"shift by a negative count", "pushn 1\npushn -1\nshl\nret", 0},
    });
}

// Numbers that differ by 0.00009 are equal and by 0.0002 are not, and le accepts a near tie as
// well. Two texts compare without regard to case, unlike the exact matching of indexof, in and
// findall below.
TEST_F(InterpMath, Comparisons) {
    runTable({
        {"eq within the tolerance", "pushn 1\npushn 1.00009\neq\nret", 1},
        {"eq beyond the tolerance", "pushn 1\npushn 1.0002\neq\nret", 0},
        {"eq texts ignore case", "pushs \"abc\"\npushs \"ABC\"\neq\nret", 1},
        {"ne texts", "pushs \"abc\"\npushs \"abd\"\nne\nret", 1},
        {"eq text and number", "pushs \"2\"\npushn 2\neq\nret", 1},
        {"lt", "pushn 1\npushn 2\nlt\nret", 1},
        {"gt", "pushn 1\npushn 2\ngt\nret", 0},
        {"le equal", "pushn 2\npushn 2.00005\nle\nret", 1},
        {"ge", "pushn 3\npushn 2\nge\nret", 1},
        {"cmp numbers", "pushn 3\npushn 2\ncmp\nret", 1},
        {"cmp equal", "pushn 2\npushn 2\ncmp\nret", 0},
        {"min", "pushn 3\npushn 2\nmin\nret", 2},
        {"min keeps the left on a tie", "pushn 2\npushn 2.00005\nmin\nret", 2},
        {"max", "pushn 3\npushn 2\nmax\nret", 3},
        {"max takes the right", "pushn -3\npushn 2\nmax\nret", 2},
    });
}

// The operands here are texts, so a result written into an operand's cell must also change its
// kind; the tables above would not notice if it didn't.
TEST_F(InterpMath, ComparisonsWriteNumberCells) {
    ASSERT_EQ(run("pushs \"b\"\npushs \"a\"\ncmp\nret"), 3);
    EXPECT_EQ(machine.topCell->kind, TScriptStackCell::kindNumber);
    // Only the sign of cmp on texts is relied on, not its size.
    EXPECT_GT(machine.topCell->number, 0);
    ASSERT_EQ(run("pushs \"a\"\npushs \"a\"\nne\nret"), 3);
    EXPECT_EQ(machine.topCell->kind, TScriptStackCell::kindNumber);
    EXPECT_EQ(machine.topCell->number, 0);
}

// The winner keeps its own kind instead of being turned into a number.
TEST_F(InterpMath, MinAndMaxKeepTheKindOfTheChosenValue) {
    ASSERT_EQ(run("pushn 5\npushs \"abc\"\nmax\nret"), 3);
    // "abc" reads as the number 0 against 5, so 5 stays.
    EXPECT_EQ(machine.topCell->kind, TScriptStackCell::kindNumber);
    // Two texts compare as texts, and the right one wins, so it has to end up in the single cell
    // that remains.
    ASSERT_EQ(run("pushs \"b\"\npushs \"a\"\nmin\nret"), 3);
    ASSERT_EQ(machine.topIndex, 0);
    EXPECT_EQ(machine.topCell->kind, TScriptStackCell::kindText);
    EXPECT_TRUE(machine.topCell->text == TString("a"));
}

TEST_F(InterpMath, RangeTest) {
    runTable({
        {"mode 0 includes the high end", "pushn 5\npushn 1\npushn 5\ninrange 0\nret", 1},
        {"mode 1 excludes the high end", "pushn 5\npushn 1\npushn 5\ninrange 1\nret", 0},
        {"mode 1 includes the low end", "pushn 1\npushn 1\npushn 5\ninrange 1\nret", 1},
        {"mode 2 excludes the low end", "pushn 1\npushn 1\npushn 5\ninrange 2\nret", 0},
        {"mode 3 inside", "pushn 3\npushn 1\npushn 5\ninrange 3\nret", 1},
        {"other mode is false", "pushn 3\npushn 1\npushn 5\ninrange 4\nret", 0},
        {"a text is tested as its number", "pushs \"3\"\npushn 1\npushn 5\ninrange 0\nret", 1},
        {"too few values stop", "pushn 1\npushn 5\ninrange 0\nret", 0, 1},
    });
}

// An array in the value's place gives one answer for the whole array: 2 and 3 lie in 1..5, but the
// 7 in "partly" makes the result 0.
TEST_F(InterpMath, RangeTestOfAnArrayNeedsEveryElement) {
    TKelnoVar* inside = world.addObject("inside");
    inside->insertArrayCellFloat(0, 2);
    inside->insertArrayCellFloat(1, 3);
    inside->insertArrayCellFloat(2, 4);
    TKelnoVar* partly = world.addObject("partly");
    partly->insertArrayCellFloat(0, 2);
    partly->insertArrayCellFloat(1, 3);
    partly->insertArrayCellFloat(2, 7);
    runTable({
        {"every element inside", "name \"inside\"\npushn 1\npushn 5\ninrange 0\nret", 1},
        {"one element outside", "name \"partly\"\npushn 1\npushn 5\ninrange 0\nret", 0},
    });
}

// For log the base comes first, and a zero or negative base gives 0. Directions are 0 up, 1 left,
// 2 down and 3 right, with y growing downwards, so (0, -1) is up and its angle is pi / 2. In dir a
// tie between the axes goes to the vertical one. dirx and diry turn a direction back into a step,
// reading 1.99995 as 2 and giving 0 outside 0 to 3.
TEST_F(InterpMath, Maths) {
    const double pi = std::numbers::pi;
    runTable({
        {"sin", "pushn 0.5\nsin\nret", std::sin(0.5)},
        {"cos", "pushn 0.5\ncos\nret", std::cos(0.5)},
        {"atan", "pushn 1\natan\nret", pi / 4},
        {"exp", "pushn 1\nexp\nret", std::numbers::e},
        {"log base 10", "pushn 10\npushn 1000\nlog\nret", 3},
        {"log base 2", "pushn 2\npushn 8\nlog\nret", 3},
        {"log base 0", "pushn 0\npushn 1000\nlog\nret", 0},
        {"log negative base", "pushn -2\npushn 8\nlog\nret", 0},
        {"angle right", "pushn 1\npushn 0\nangle\nret", 0},
        {"angle up", "pushn 0\npushn -1\nangle\nret", pi / 2},
        {"dir of nothing is down", "pushn 0\npushn 0\ndir\nret", 2},
        {"dir left", "pushn -3\npushn 1\ndir\nret", 1},
        {"dir right", "pushn 3\npushn 1\ndir\nret", 3},
        {"dir up", "pushn 1\npushn -3\ndir\nret", 0},
        {"dir diagonal is vertical", "pushn 2\npushn -2\ndir\nret", 0},
        {"dirx left", "pushn 1\ndirx\nret", -1},
        {"dirx right", "pushn 3\ndirx\nret", 1},
        {"dirx up", "pushn 0\ndirx\nret", 0},
        {"diry up", "pushn 0\ndiry\nret", -1},
        {"diry down", "pushn 1.99995\ndiry\nret", 1},
        {"diry outside the directions", "pushn 4\ndiry\nret", 0},
        {"dirx of a negative", "pushn -1\ndirx\nret", 0},
    });
}

// The type codes seen here are 0 for a number, 1 for a text, 3 for an array and -1 for no value or
// no object. The list holds 4 twice, at 0 and 2, so indexof must give the first match.
TEST_F(InterpMath, TypesAndSearching) {
    TKelnoVar* list = world.addObject("list");
    // Index -1 appends, so the positions expected below follow the order of these calls.
    list->insertArrayCellFloat(-1, 4);
    list->insertArrayCellString(-1, "abc");
    list->insertArrayCellFloat(-1, 4);
    world.addObject("count")->writeFloat(2);
    world.addObject("word")->writeString("hi");
    world.addObject("blank");
    runTable({
        {"typeof an array", "name \"list\"\ntypeof\nret", 3},
        {"typeof a number", "name \"count\"\ntypeof\nret", 0},
        {"typeof a text", "name \"word\"\ntypeof\nret", 1},
        {"typeof an object without value", "name \"blank\"\ntypeof\nret", -1},
        {"typeof nothing", "null\ntypeof\nret", -1},
        {"indexof a number within the tolerance", "name \"list\"\npushn 4.00005\nindexof\nret", 0},
        {"indexof a text matches exactly", "name \"list\"\npushs \"abc\"\nindexof\nret", 1},
        {"indexof a text in another case", "name \"list\"\npushs \"ABC\"\nindexof\nret", -1},
        {"indexof missing", "name \"list\"\npushn 5\nindexof\nret", -1},
        {"indexof in nothing", "null\npushn 4\nindexof\nret", -1},
    });
}

// The value or array sought is pushed first and the list second. An array is in the list only if
// each of its elements is: "other" fails on its 4 although its 1 is found.
TEST_F(InterpMath, Membership) {
    TKelnoVar* list = world.addObject("list");
    for (double v : {1.0, 2.0, 3.0}) list->insertArrayCellFloat(-1, v);
    list->insertArrayCellString(-1, "abc");
    TKelnoVar* some = world.addObject("some");
    some->insertArrayCellFloat(-1, 1);
    some->insertArrayCellFloat(-1, 2);
    TKelnoVar* other = world.addObject("other");
    other->insertArrayCellFloat(-1, 1);
    other->insertArrayCellFloat(-1, 4);
    runTable({
        {"every element found", "name \"some\"\nname \"list\"\nin\nret", 1},
        {"one element missing", "name \"other\"\nname \"list\"\nin\nret", 0},
        {"a number", "pushn 3.00005\nname \"list\"\nin\nret", 1},
        {"a missing number", "pushn 4\nname \"list\"\nin\nret", 0},
        {"a text matches exactly", "pushs \"abc\"\nname \"list\"\nin\nret", 1},
        {"a text in another case", "pushs \"ABC\"\nname \"list\"\nin\nret", 0},
        {"in nothing", "pushn 1\nnull\nin\nret", 0},
    });
}

// The list mixes kinds that look alike, a number 4 beside a text "4" and "Abc" beside "abc", so a
// search that converted values or ignored case would return extra positions.
TEST_F(InterpMath, FindAllGivesEveryMatchingIndex) {
    TKelnoVar* list = world.addObject("list");
    list->insertArrayCellFloat(-1, 4);
    list->insertArrayCellString(-1, "4");
    list->insertArrayCellFloat(-1, 4.00005);
    list->insertArrayCellString(-1, "Abc");
    list->insertArrayCellString(-1, "abc");
    struct Row {
        const char* name;
        const char* program;
        std::vector<double> positions;
    };
    const std::vector<Row> rows = {
        {"numbers within the tolerance, not texts", "name \"list\"\npushn 4\nfindall\nret", {0, 2}},
        {"texts byte for byte", "name \"list\"\npushs \"abc\"\nfindall\nret", {4}},
        {"nothing found", "name \"list\"\npushn 9\nfindall\nret", {}},
        {"in nothing", "null\npushn 4\nfindall\nret", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(run(row.program), 3);
        ASSERT_EQ(machine.topCell->kind, TScriptStackCell::kindObject);
        TKelnoVar* positions = machine.topCell->object();
        // Finding nothing, even when searching in nothing, still gives an array object, an empty
        // one rather than null.
        ASSERT_NE(positions, nullptr);
        EXPECT_EQ(positions->objectKind, TKelnoVar::objectTemporary);
        // This must stop the test on a mismatch, since the loop below indexes row.positions by the
        // result's size.
        ASSERT_EQ(positions->getArraySize(), static_cast<int>(row.positions.size()));
        for (int i = 0; i < positions->getArraySize(); ++i) {
            EXPECT_EQ(positions->getArrayCellFloat(i), row.positions[i]);
        }
    }
}

// newref makes a separate object with the target's name. Reading through it reaches the target:
// readObject gives the target itself and readFloat its 6.
TEST_F(InterpMath, NewReferenceStandsForItsObject) {
    TKelnoVar* target = world.addObject("target");
    target->writeFloat(6);
    ASSERT_EQ(run("name \"target\"\nnewref\nret"), 3);
    ASSERT_EQ(machine.topCell->kind, TScriptStackCell::kindObject);
    TKelnoVar* reference = machine.topCell->object();
    ASSERT_NE(reference, nullptr);
    EXPECT_NE(reference, target);
    EXPECT_TRUE(reference->name == TString("target"));
    EXPECT_EQ(reference->readObject(), target);
    EXPECT_EQ(reference->readFloat(), 6);
    // A reference to nothing is a null object cell, not a new object that points nowhere. This run
    // resets the machine that held the first result, so reference must not be used after it.
    ASSERT_EQ(run("null\nnewref\nret"), 3);
    EXPECT_EQ(machine.topCell->object(), nullptr);
}

// The format text is on top and its arguments lie below it down to the marker, the first argument
// nearest the top: with "x", then 5 pushed, "%d-%s" gives "5-x". The marker and what lies above it
// are replaced by one text.
TEST_F(InterpMath, Format) {
    struct Row {
        const char* name;
        const char* program;
        int topIndex;
        const char* text;  // the top text when topIndex is 0 or more
    };
    const std::vector<Row> rows = {
        {"arguments from the top down", "mark\npushs \"x\"\npushn 5\npushs \"%d-%s\"\nformat\nret", 0, "5-x"},
        {"cells below the marker stay", "pushn 9\nmark\npushn 2.5\npushs \"<%s>\"\nformat\nret", 1, "<2.5>"},
        {"a marker alone becomes the empty text", "pushn 9\nmark\nformat\nret", 1, ""},
        {"missing arguments read as 0", "mark\npushs \"%d|%d\"\nformat\nret", 0, "0|0"},
        {"without a marker the stack empties", "pushn 9\npushs \"%d\"\nformat", -1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The status is kept and checked after topIndex because the row without a marker has no
        // ret and ends with 0.
        const int status = run(row.program);
        ASSERT_EQ(machine.topIndex, row.topIndex);
        // An empty stack has no top cell to check, so the row ends here.
        if (row.topIndex < 0) {
            EXPECT_EQ(status, 0);
            continue;
        }
        ASSERT_EQ(status, 3);
        EXPECT_EQ(machine.topCell->kind, TScriptStackCell::kindText);
        EXPECT_TRUE(machine.topCell->text == TString(row.text))
            << std::string(machine.topCell->text.isEmpty() ? "" : machine.topCell->text.text());
    }
}

// The fraction is dropped, not rounded: 65.9 gives code 65, "A", where rounding would give "B".
TEST_F(InterpMath, CharacterFromCode) {
    ASSERT_EQ(run("pushn 65.9\nchr\nret"), 3);
    EXPECT_EQ(machine.topCell->kind, TScriptStackCell::kindText);
    EXPECT_TRUE(machine.topCell->text == TString("A"));
}

}  // namespace

}  // namespace interp_math_test

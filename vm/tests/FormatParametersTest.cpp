/*
 * Checks the script power function and the reader that hands script stack values to the text
 * formatter. PowerX is called directly with tables of inputs, while the reader tests share a
 * fixture that holds a machine and a source bound to it. A test lists its arguments as Arg values,
 * pushArguments turns them into stack cells and sets the two format indexes, and the source reads
 * from the top cell down towards the base. Reads move machine.topIndex, so a loop that reuses the
 * machine resets it before each row is pushed.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/TString.h"
#include "script/TKelnoVar.h"
#include "vm/PowerX.h"
#include "vm/ScriptFormatParameters.h"
#include "vm/TScriptMachineImpl.h"
#include "vm/TScriptStackCell.h"

namespace {

// Used only as input: NaN never compares equal to itself, so an expected value of NaN would fail
// every EXPECT_EQ.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// --- PowerX ----------------------------------------------------------------------------------------

TEST(InterpPowerX, ScriptPowerRules) {
    struct Row {
        const char* name;
        double x, y, expected;
    };
    // Where these rules differ from std::pow, the result is 0: 0 to the power 0, a NaN argument, a
    // fractional power of a negative base. 2.99995 is only 0.00005 short of 3 and still counts as
    // fractional. The 4e9 rows exceed a signed 32-bit int, so deciding odd or even must not narrow
    // the exponent to one.
    const std::vector<Row> rows = {
        {"odd power of a negative base", -2, 3, -8},
        {"square of a negative base", -2, 2, 4},
        {"square through x * x", -3, 2, 9},
        {"fractional power of a negative base", -2, 0.5, 0},
        {"negative power of a negative base", -8, -1, -0.125},
        {"negative even power of a negative base", -2, -2, 0.25},
        {"negative base to the power 0", -5, 0, 1},
        {"whole to within 0.0001 is still not whole", -2, 2.99995, 0},
        {"0 to the power 0", 0, 0, 0},
        {"0 to a negative power", 0, -1, 0},
        {"0 to a positive power", 0, 3, 0},
        {"square root", 9, 0.5, 3},
        {"positive base", 2, 10, 1024},
        {"positive base, negative power", 4, -0.5, 0.5},
        {"huge whole even exponent", -1, 4e9, 1},
        {"huge whole odd exponent", -1, 4e9 + 1, -1},
        {"NaN base", nan, 2, 0},
        {"NaN exponent", 2, nan, 0},
        {"NaN exponent of a negative base", -2, nan, 0},
    };
    // Exact comparison works because every expected value, such as -0.125, has an exact binary
    // form.
    for (const Row& row : rows) EXPECT_EQ(PowerX(row.x, row.y), row.expected) << row.name;
}

// Infinity is not turned into 0 the way NaN is; these are the results std::pow gives. A negative
// base with an infinite exponent must therefore not fall under the rule for fractional powers.
TEST(InterpPowerX, InfiniteArgumentsGiveNumbers) {
    EXPECT_EQ(PowerX(-2, inf), inf);
    EXPECT_EQ(PowerX(-2, -inf), 0);
    EXPECT_EQ(PowerX(-inf, 3), -inf);
    EXPECT_EQ(PowerX(inf, 0.5), inf);
}

// --- format arguments ----------------------------------------------------------------------------

// One argument as a script pushes it.
struct Arg {
    // The kind decides what the other fields mean: text is the value of a Text but the name of a
    // Member, and object is the value of an Object but the scope of a Member.
    enum Kind { Number, Text, Object, Member } kind = Number;
    double number = 0;
    std::string text;
    TKelnoVar* object = nullptr;

    static Arg num(double v) { return {Number, v, "", nullptr}; }
    static Arg str(const std::string& v) { return {Text, 0, v, nullptr}; }
    static Arg obj(TKelnoVar* v) { return {Object, 0, "", v}; }
    // A member of scope not looked up yet.
    static Arg member(TKelnoVar* scope, const std::string& name) { return {Member, 0, name, scope}; }
};

class InterpFormatParameters : public ::testing::Test {
public:
    // A marker, then the arguments so that argument 0 is on top, with the format indexes set as
    // the format operation sets them.
    void pushArguments(const std::vector<Arg>& args) {
        // The marker's own index becomes the base, so it has to be recorded before any argument
        // goes on top. On an empty stack four arguments give base 0 and first index 4, with
        // argument 0 in cell 4 and argument 3 in cell 1.
        machine.pushMarker();
        machine.formatBaseIndex = machine.topIndex;
        for (auto it = args.rbegin(); it != args.rend(); ++it) {
            switch (it->kind) {
                case Arg::Number:
                    machine.pushNumber(it->number);
                    break;
                case Arg::Text:
                    machine.pushText(TString(it->text.c_str()));
                    break;
                case Arg::Object:
                    machine.pushObject(it->object);
                    break;
                case Arg::Member: {
                    // Built by hand so that the cell still holds a scope and a name when it is
                    // read; the lookup is then part of the conversion under test.
                    TScriptStackCell* cell = machine.pushCell();
                    cell->kind = TScriptStackCell::kindNamedMember;
                    cell->text = TString(it->text.c_str());
                    cell->setObject(it->object);
                    break;
                }
            }
        }
        // Taken after the loop, so with no arguments it equals the base.
        machine.formatFirstIndex = machine.topIndex;
    }

    TScriptMachineImpl machine;
    TScriptMachine_FormatParameters source{&machine};
};

// Keeps a null result apart from an empty text, which the readers use for different cases;
// building a std::string from null would be undefined.
std::string text(const char* chars) {
    return chars ? std::string(chars) : std::string("<null>");
}

TEST_F(InterpFormatParameters, NextReadConvertsTheTopArgumentAndPopsIt) {
    TKelnoVar holder("holder");
    holder.createVar("count")->writeFloat(7);
    TKelnoVar greeting("greeting");
    greeting.writeString("hello");

    enum Reader { F64, S32, U32, Str };
    struct Row {
        const char* name;
        Arg arg;
        Reader reader;
        double number;      // for the number readers
        std::string chars;  // for the text reader
    };
    // The whole-number rows fit rounding down after adding 0.0001: 2.99995 becomes 3.00005 and
    // gives 3, while -0.5 becomes -0.4999 and gives -1.
    const std::vector<Row> rows = {
        {"number", Arg::num(2.5), F64, 2.5, ""},
        {"whole number rounds up within 0.0001", Arg::num(2.99995), S32, 3, ""},
        {"whole number of -0.5", Arg::num(-0.5), S32, -1, ""},
        {"NaN as int", Arg::num(nan), S32, 0, ""},
        {"huge number saturates", Arg::num(1e20), S32, INT_MAX, ""},
        {"unsigned gives the int's bits", Arg::num(-1), U32, 4294967295.0, ""},
        {"text as number", Arg::str("12.5"), F64, 12.5, ""},
        {"word as number (the engine reads it as -1)", Arg::str("abc"), F64, -1, ""},
        {"member as number", Arg::member(&holder, "count"), S32, 7, ""},
        {"missing member as number", Arg::member(&holder, "nosuch"), F64, 0, ""},
        {"tiny number as text", Arg::num(0.00005), Str, 0, "0"},
        {"number as text", Arg::num(2.5), Str, 0, "2.5"},
        {"text", Arg::str("x"), Str, 0, "x"},
        {"empty text is no absent argument", Arg::str(""), Str, 0, ""},
        {"object as text", Arg::obj(&greeting), Str, 0, "hello"},
        {"null object as text", Arg::obj(nullptr), Str, 0, ""},
        {"member as text", Arg::member(&holder, "count"), Str, 0, "7"},
        {"missing member as text", Arg::member(&holder, "nosuch"), Str, 0, ""},
    };
    for (const Row& row : rows) {
        // Puts the marker back at cell 0, which the checks for topIndex 1 and then 0 rely on.
        machine.reset();
        pushArguments({row.arg});
        ASSERT_EQ(machine.topIndex, 1);
        switch (row.reader) {
            case F64:
                EXPECT_EQ(source.getNextF64(), row.number) << row.name;
                break;
            case S32:
                EXPECT_EQ(source.getNextS32(), static_cast<int32_t>(row.number)) << row.name;
                break;
            case U32:
                // The row holds 4294967295.0 rather than -1 because converting a negative double
                // to an unsigned type is undefined.
                EXPECT_EQ(source.getNextU32(), static_cast<uint32_t>(row.number)) << row.name;
                break;
            case Str:
                EXPECT_EQ(text(source.getNextString()), row.chars) << row.name;
                break;
        }
        EXPECT_EQ(machine.topIndex, 0) << row.name << ": the argument is popped";
        EXPECT_EQ(source.getNextF64(), 0) << row.name << ": the marker below is no argument";
        EXPECT_EQ(machine.topIndex, 0) << row.name;
    }
    EXPECT_EQ(holder.findVar("nosuch"), nullptr) << "reading never creates a variable";
}

TEST_F(InterpFormatParameters, WithoutArgumentsEveryReaderGivesZeroOrNull) {
    struct Row {
        const char* name;
        std::function<void(InterpFormatParameters*)> setUp;
    };
    const std::vector<Row> rows = {
        {"only the marker", [](InterpFormatParameters* t) { t->pushArguments({}); }},
        {"empty stack", [](InterpFormatParameters* t) { t->machine.formatFirstIndex = -1; }},
        {"values below the base",
         [](InterpFormatParameters* t) {
             // The 4 lies in cell 0 and the marker in cell 1, so a reader that stopped at the
             // bottom of the stack instead of the base would return 4.
             t->machine.pushNumber(4);
             t->pushArguments({});
         }},
    };
    for (const Row& row : rows) {
        machine.reset();
        // The empty stack row sets only formatFirstIndex, so its base comes from here.
        machine.formatBaseIndex = -1;
        row.setUp(this);
        const int top = machine.topIndex;
        EXPECT_EQ(source.getNextF64(), 0) << row.name;
        EXPECT_EQ(source.getNextS32(), 0) << row.name;
        EXPECT_EQ(source.getNextU32(), 0u) << row.name;
        EXPECT_EQ(source.getNextString(), nullptr) << row.name;
        EXPECT_EQ(source.getIndexedF64(0), 0) << row.name;
        EXPECT_EQ(source.getIndexedS32(0), 0) << row.name;
        EXPECT_EQ(source.getIndexedU32(0), 0u) << row.name;
        EXPECT_EQ(source.getIndexedString(0), nullptr) << row.name;
        EXPECT_EQ(machine.topIndex, top) << row.name;
    }
}

TEST_F(InterpFormatParameters, NumberedReadMovesToTheArgumentAndNextContinuesBelowIt) {
    pushArguments({Arg::num(10), Arg::num(20), Arg::num(30), Arg::num(40)});
    const int first = machine.topIndex;

    EXPECT_EQ(source.getIndexedS32(-1), 0);
    EXPECT_EQ(source.getIndexedString(-1), nullptr);
    EXPECT_EQ(machine.topIndex, first) << "a negative number leaves the stack untouched";

    // Argument 2 is in cell 4 - 2 = 2. Reading it leaves topIndex at 1, where the next read finds
    // 40.
    EXPECT_EQ(source.getIndexedS32(2), 30);
    EXPECT_EQ(source.getNextS32(), 40);
    EXPECT_EQ(source.getNextS32(), 0) << "the base is reached";

    // Works because numbered reads count from formatFirstIndex, not from topIndex, and popped
    // cells keep their values until something is pushed over them.
    EXPECT_EQ(source.getIndexedF64(0), 10) << "a numbered read can go back up";
    EXPECT_EQ(text(source.getIndexedString(1)), "20");
    EXPECT_EQ(source.getNextU32(), 30u);

    // 4 - 4 = 0 is the marker's cell, which is no argument.
    EXPECT_EQ(source.getIndexedS32(4), 0) << "past the last argument";
    EXPECT_EQ(source.getNextS32(), 0);

    // 4 - INT_MAX is far below zero, so topIndex has to be held at -1 instead of taking the
    // difference.
    EXPECT_EQ(source.getIndexedS32(INT_MAX), 0) << "far past every cell";
    EXPECT_EQ(machine.topIndex, -1) << "the stack reads as empty, never as broken";
    EXPECT_EQ(source.getNextS32(), 0);
}

TEST_F(InterpFormatParameters, FormatFirstIndexPastTheCellsReadsNothing) {
    pushArguments({Arg::num(1)});
    // Arguments 0 and 2 would lie 5 and 3 cells past the cell count. Unlike a number too large for
    // the arguments, this leaves topIndex where it was.
    machine.formatFirstIndex = machine.cellCount() + 5;
    const int top = machine.topIndex;
    EXPECT_EQ(source.getIndexedS32(0), 0);
    EXPECT_EQ(source.getIndexedString(2), nullptr);
    EXPECT_EQ(machine.topIndex, top);
}

TEST_F(InterpFormatParameters, FeedsTheFormatter) {
    struct Row {
        const char* name;
        const char* format;
        std::vector<Arg> args;
        std::string expected;
    };
    // Numbers in a format start at 1 and those of the indexed readers at 0, so "%2$d" reads
    // argument 1. In "%2$d %d" that yields 2, and the plain conversion goes on below it with 3.
    const std::vector<Row> rows = {
        {"in order", "%d-%s", {Arg::num(5), Arg::str("x")}, "5-x"},
        {"numbered", "%2$s/%1$d", {Arg::num(5), Arg::str("x")}, "x/5"},
        {"numbered then next", "%2$d %d", {Arg::num(1), Arg::num(2), Arg::num(3)}, "2 3"},
        {"more conversions than arguments", "%d %d %d", {Arg::num(5), Arg::str("7")}, "5 7 0"},
        {"hex of a negative number", "%x", {Arg::num(-1)}, "ffffffff"},
        {"float", "%.2f", {Arg::str("3.14159")}, "3.14"},
    };
    for (const Row& row : rows) {
        machine.reset();
        pushArguments(row.args);
        TString result;
        result.formatWithParameters(false, row.format, &source);
        // Passing the length makes stray characters after an early terminator show up as a
        // difference.
        EXPECT_EQ(std::string(result.text(), result.length()), row.expected) << row.name;
    }
}

}  // namespace

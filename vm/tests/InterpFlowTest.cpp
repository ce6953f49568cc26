// Jumps, conversions, scope blocks and foreach as the interpreter runs them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/hooks.h"
#include "vm/tests/InterpTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace interp_flow_test {

namespace {

// Table-driven checks of the interpreter's control flow: each row pairs a small program with the
// status and stack it must end in. runTable runs the rows in order on one fixture and compares
// stacks as text made by describe, so expected strings must match that format exactly. The
// programs push marker numbers such as 7 or 99 on the path a jump would skip, which makes the
// final stack show the path taken.
struct Case {
    const char* name;
    const char* program;
    std::vector<std::string> stack;  // expected stack after the run, bottom first
    // Rows that leave this out expect a run to the end; 1 is expected where a command finds too
    // few values and stops the run.
    int status = 0;
};

class InterpFlow : public vm_test::InterpFixture {
protected:
    void runTable(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(run(c.program), c.status);
            // After a stop the stack is not compared, so the empty list in such rows is only a
            // filler and makes no claim about what remains.
            if (c.status == 0) {
                EXPECT_EQ(stack(), c.stack);
            }
        }
    }
    // Numbers and objects only; any other cell shows as its kind.
    std::string describe(const Cell* cell) const override {
        switch (cell->kind) {
            case Cell::kindNumber:
                // std::to_string prints six decimals, so a pushed 5 must be expected as
                // "n:5.000000".
                return "n:" + std::to_string(cell->number);
            case Cell::kindObject:
                // A cell with no object gives "o:null", while an object with an empty name gives
                // just "o:", as the array made by newarr does below.
                return "o:" + (cell->object() ? std::string(cell->object()->name.text()) : "null");
            default:
                return "kind" + std::to_string(cell->kind);
        }
    }
};

// In "jfk 5" the 5 is popped and 7 pushed, leaving only 7; "jfk 0" skips the push and keeps the 0.
// The jt and jf rows put a 1 underneath to show that just the tested value is popped.
TEST_F(InterpFlow, ConditionalJumpsAndBool) {
    runTable({
        {"jtk 0 pops and falls through", "pushn 0\njtk skip\npushn 7\nskip: op 0", {"n:7.000000"}},
        {"jtk 5 jumps and keeps the 5", "pushn 5\njtk skip\npushn 7\nskip: op 0", {"n:5.000000"}},
        {"jfk 0 jumps and keeps the 0", "pushn 0\njfk skip\npushn 7\nskip: op 0", {"n:0.000000"}},
        {"jfk 5 pops and falls through", "pushn 5\njfk skip\npushn 7\nskip: op 0", {"n:7.000000"}},
        {"jt pops when jumping", "pushn 1\npushn 5\njt skip\npushn 7\nskip: op 0", {"n:1.000000"}},
        {"jf pops when falling through",
         "pushn 1\npushn 5\njf skip\npushn 7\nskip: op 0",
         {"n:1.000000", "n:7.000000"}},
        {"jtk on an empty stack stops", "jtk 0", {}, 1},
        {"bool of 2.5", "pushn 2.5\nbool", {"n:1.000000"}},
        {"bool of -3", "pushn -3\nbool", {"n:1.000000"}},
        {"bool of 0", "pushn 0\nbool", {"n:0.000000"}},
        {"bool on an empty stack stops", "bool", {}, 1},
    });
}

TEST_F(InterpFlow, WithOnAPlayerKeepsThisAndEndwithFindsThePlayer) {
    TKelnoVar* base = world.addPlayer("base");
    world.addPlayer("first");
    world.addPlayer("second");
    // Both start at the same player, so a row that reads "o:base" after its last endwith shows the
    // fallback when no player block is left.
    basePlayer = currentPlayer = base;
    runTable({
        {"with a player: this stays, the player is current",
         "name \"first\"\nobj\nwith out\nthis\nplayer\nendwith\nout: op 0",
         {"o:runner", "o:first"}},
        {"endwith of the only player gives the base player",
         "name \"first\"\nobj\nwith out\nendwith\nthis\nplayer\nout: op 0",
         {"o:runner", "o:base"}},
        {"endwith of the newest gives the one left in the chain",
         "name \"first\"\nobj\nwith out\nname \"second\"\nobj\nwith "
         "out\nplayer\nendwith\nplayer\nendwith\nplayer\n"
         "out: op 0",
         {"o:second", "o:first", "o:base"}},
        {"with a non-player changes this",
         "name \"runner2\"\nobj\nwith out\nthis\nplayer\nendwith\nthis\nout: op 0",
         {"o:runner2", "o:base", "o:runner"}},
        {"with nothing jumps", "null\nwith out\npushn 1\nout: this", {"o:runner"}},
    });
    // The blocks opened by the rows must all be undone by now, and the "with" on null must not
    // have changed the player either.
    EXPECT_EQ(currentPlayer, base);
}

TEST_F(InterpFlow, ForeachOverANumberArrayEndsAtOnce) {
    // A number array with elements, and a general array for contrast.
    TKelnoVar* numbers = world.addObject("numbers");
    numbers->insertArrayCellFloat(0, 4);
    numbers->insertArrayCellFloat(1, 5);
    numbers->arrayMarker = 1;
    // Two elements with a start index of 0 rule out an exhausted array as the reason for the jump:
    // foreach leaves because of the array's kind, and 99 is not pushed.
    ASSERT_EQ(numbers->getArraySize(), 2);
    // Stack for foreach: variable, array, index.
    runTable({
        {"number array",
         "name \"v\"\nname \"numbers\"\nobj\npushn 0\nforeach out\npushn 99\nout: op 0",
         {"kind4", "o:numbers", "n:0.000000"}},
        {"general array takes its element and goes on",
         "name \"v\"\npushn 3\nnewarr\npushn 0\nforeach out\npushn 99\nout: op 0",
         {"kind4", "o:", "n:0.000000", "n:99.000000"}},
        {"a number instead of an array",
         "name \"v\"\npushn 3\npushn 0\nforeach out\npushn 99\nout: op 0",
         {"kind4", "n:3.000000", "n:0.000000"}},
        {"too few values stop", "pushn 3\npushn 0\nforeach out\nout: op 0", {}, 1},
    });
}

}  // namespace

}  // namespace interp_flow_test

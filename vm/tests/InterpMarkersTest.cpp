// The search for a call's marker: hand-made code whose nested calls push no marker of their own
// searches through every cell below, and an earlier long search spares the later ones the cells it
// saw, without missing a marker made among them since.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/TScriptState.h"
#include "vm/tests/InterpTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace interp_markers_test {

namespace {

std::string repeated(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

class InterpMarkers : public vm_test::InterpFixture {};

// Each level pushes one cell and calls itself without a marker, so every call finds the main
// code's marker below all the cells the levels above it left: until the value stack or the frames
// run out, some 10,000 calls, each of which would look at every cell below it (50 million in all).
TEST_F(InterpMarkers, NestedCallsWithoutMarkersSearchInLinearTime) {
    const std::vector<std::string> levels = {
        "f: pushn 1\ncallf \"f\"\nret",
        // The call the full way: a name, then the call command.
        "f: pushn 1\nname \"f\"\ncall\nret",
        // Two cells a level, the second a text.
        "f: pushn 1\npushs \"x\"\ncallf \"f\"\nret",
    };
    for (const std::string& level : levels) {
        SCOPED_TRACE(level);
        load(".func \"f\" f\nmark\ncallf \"f\"\nret\n" + level);
        runner->scriptState->lastLimitStop = {};
        machine.markerSearchSteps = 0;
        EXPECT_EQ(runMain(), 1);
        EXPECT_EQ(runner->scriptState->lastLimitStop.limit, TScriptState::RunLimit::callDepth);
        // Some ten cells a call on average: a search goes down to what the last long one saw.
        EXPECT_LT(machine.markerSearchSteps, 20u * TScriptMachineImpl::maxCells) << machine.markerSearchSteps;
        machine.reset();
    }
}

// f is called with 20 numbers above the main code's second marker, a search long enough to be
// kept. f pops them, makes a marker just above that one in one of the ways a cell becomes a marker,
// pushes a few cells and calls g: g's call must find the new marker, so that g's result lands on
// it and f's array literal takes that result alone; a call that found f's own marker instead would
// leave f's return nowhere to go.
TEST_F(InterpMarkers, AMarkerMadeWhereALongSearchLookedIsFound) {
    struct Row {
        const char* name;
        const char* made;  // from f's marker on top: a marker just above it
    };
    const std::vector<Row> rows = {
        {"pushed", "mark\n"},
        {"copied by dup", "dup\n"},
        {"swapped down", "pushn 1\nmark\nswap\npop\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string program = ".func \"f\" f\n.func \"g\" g\nmark\nmark\n" + repeated("pushn 1\n", 20) +
                                    "callf \"f\"\nret\nf: " + repeated("pop\n", 20) + row.made +
                                    repeated("pushn 2\n", 5) +
                                    "callf \"g\"\narrlit\nsize\nret\ng: pushn 7\nret";
        const int status = run(program);
        EXPECT_EQ(status, 3);
        if (status == 3) {
            EXPECT_EQ(describe(machine.topCell), "n:1.000000");
        }
        machine.reset();
    }
}

}  // namespace

}  // namespace interp_markers_test

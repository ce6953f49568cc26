// The interpreter loop's own shortcuts: a name compared with a constant, a compare followed by jf,
// and parameters that reused frames find by position. Each must give what the commands give when
// nothing lets the loop see them together (a jump between them), whatever the compared value is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/THashList.h"
#include "script/TScriptUniverse.h"
#include "vm/TCallStackEntry.h"
#include "vm/tests/InterpTestSupport.h"

namespace {

class InterpDispatch : public vm_test::InterpFixture {
protected:
    // Runs the program with a fresh universe variable x; the status and the stack.
    std::pair<int, std::vector<std::string>> runFresh(const std::string& program) {
        world.universe()->ownVariables()->deleteByName("x");
        const int status = run(program);
        return {status, stack()};
    }
    double topNumber() const { return machine.topCell ? machine.topCell->number : -1; }
};

// "name x; pushn 2; <compare>; jf no" against the same commands with jumps between them.
TEST_F(InterpDispatch, NameComparedAndJumpedOnMatchesTheCommandsApart) {
    const std::vector<std::pair<const char*, std::string>> values = {
        {"a number below", "name \"x\"\npushn 1\nassign\n"},
        {"a number above", "name \"x\"\npushn 3\nassign\n"},
        {"a number within the tolerance", "name \"x\"\npushn 2.00005\nassign\n"},
        {"a text of a number", "name \"x\"\npushs \"1.5\"\nassign\n"},
        {"a text of no number", "name \"x\"\npushs \"abc\"\nassign\n"},
        {"an object", "name \"x\"\nthiso\nassign\n"},
        {"no variable", ""},
    };
    for (const char* compare : {"lt", "gt", "le", "ge"}) {
        for (const auto& [label, setup] : values) {
            SCOPED_TRACE(std::string(compare) + " with " + label);
            const std::string tail = "\npushn 1\nret\nno: pushn 0\nret";
            const std::string together = setup + "name \"x\"\npushn 2\n" + compare + "\njf no" + tail;
            const std::string apart =
                setup + "name \"x\"\njmp a\na: pushn 2\n" + compare + "\njmp b\nb: jf no" + tail;
            const auto whole = runFresh(together);
            EXPECT_EQ(whole.first, 3);
            EXPECT_EQ(runFresh(apart), whole);
        }
    }
}

// Two numbers compared, then jf, inside a counted loop: the jump back still counts towards the
// loop limit when the compare takes it.
TEST_F(InterpDispatch, CompareThenJfCountsTheLoopAndStopsAtTheLimit) {
    runner->setMaxLoopLimit(50);
    runner->scriptState->loopLimit = 50;
    EXPECT_EQ(run("pushn 0\ntop: dup\npushn 40\nlt\njf done\npushn 1\nadd\njmp top\ndone: ret"), 3);
    EXPECT_EQ(topNumber(), 40);
    EXPECT_EQ(run("pushn 0\ntop: dup\npushn 1000\nlt\njf done\npushn 1\nadd\njmp top\ndone: ret"), 1);
}

// A recursive function with two parameters: its frames are reused call after call, and the first
// call adds a variable to its frame after the bind, which the reads after it must survive.
TEST_F(InterpDispatch, ReusedFramesBindAndReadTheirParameters) {
    // sum(n, acc) = n < 1 ? acc : sum(n - 1, acc + n), each call also setting temp.k.
    const std::string program =
        ".func \"sum\" sum\nmark\npushn 0\npushn 30\ncallf \"sum\"\nret\n"
        "sum: .proc n acc\ntemp\nname \"k\"\nmember\npushn 1\nassign\n"
        "name \"n\"\npushn 1\nlt\njf deeper\nname \"acc\"\nnum\nret\n"
        "deeper: mark\nname \"acc\"\nnum\nname \"n\"\nnum\nadd\nname \"n\"\nnum\npushn 1\nsub\ncallf "
        "\"sum\"\nret";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        load(program);
        EXPECT_EQ(runMain(), 3);
        EXPECT_EQ(topNumber(), 465);
        // Run again on the same code: every frame now comes from the pool.
        EXPECT_EQ(runMain(), 3);
        EXPECT_EQ(topNumber(), 465);
    }
}

// A frame's recorded parameter holds only while its table is unchanged, and only for the very
// name text that was recorded.
TEST(FrameParameters, RecordHoldsUntilTheTableChanges) {
    TCallStackEntry frame(TString("f"));
    const TString n("n");
    TKelnoVar* variable = frame.createVar(n);
    ASSERT_NE(variable, nullptr);
    frame.recordParameter(0, n, variable);
    EXPECT_EQ(frame.recordedParameter(0, n), variable);
    EXPECT_EQ(frame.recordedParameter(n), variable);
    // An equal text in another buffer is looked up the usual way.
    EXPECT_EQ(frame.recordedParameter(0, TString("n")), nullptr);
    // Not the variable the table finds by that name: not recorded.
    TKelnoVar stranger(TString("n"));
    frame.recordParameter(0, n, &stranger);
    EXPECT_EQ(frame.recordedParameter(n), nullptr);
    frame.recordParameter(0, n, variable);
    frame.createVar(TString("other"));
    EXPECT_EQ(frame.recordedParameter(n), nullptr);
    frame.recordParameter(0, n, variable);
    EXPECT_EQ(frame.recordedParameter(n), variable);
    frame.clearVars();
    EXPECT_EQ(frame.recordedParameter(n), nullptr);
}

}  // namespace

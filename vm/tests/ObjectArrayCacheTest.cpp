// Members of objects held in an array (mobs[i].x = mobs[i].x + mobs[i].dx): the step that reads
// such a member at once and the member cache that answers for the next object of the same class
// give what the commands give one by one, with the caches on and off, over arrays whose objects
// share their shape or do not (other orders, more or fewer variables, numbers, missing elements).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "script/TKelnoVar.h"
#include "vm/NameResolution.h"
#include "vm/TCompiledScript.h"
#include "vm/tests/InterpTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace object_array_cache_test {

namespace {

// A[I].B named, as the target of an assign.
std::string member(const std::string& array, const std::string& index, const std::string& name) {
    return "name \"" + array + "\"\nobj\nname \"" + index + "\"\nnum\nelem\nname \"" + name + "\"\nmember\n";
}
// A[I].B read as a number.
std::string memberNumber(const std::string& array, const std::string& index, const std::string& name) {
    return member(array, index, name) + "num\n";
}

// A loop of i from `from` below `to` (a label of its own) around body.
std::string loop(const std::string& label, int from, int to, const std::string& body) {
    return "name \"i\"\npushn " + std::to_string(from) + "\nassign\n" + label + ": name \"i\"\nnum\npushn " +
           std::to_string(to) + "\nlt\njf " + label + "_end\nloop 0\n" + body +
           "name \"i\"\nname \"i\"\nnum\npushn 1\nadd\nassign\njmp " + label + "\n" + label + "_end: ";
}

// m[i].name = value (a number) for each name and value, in that order.
std::string makeMembers(const std::vector<std::pair<std::string, std::string>>& members) {
    std::string body;
    for (const auto& [name, value] : members) body += member("m", "i", name) + value + "assign\n";
    return body;
}

// x = i, y = 0, dx = 1, dy = 2.
const std::vector<std::pair<std::string, std::string>> alike = {
    {"x", "name \"i\"\nnum\n"}, {"y", "pushn 0\n"}, {"dx", "pushn 1\n"}, {"dy", "pushn 2\n"}};
const std::vector<std::pair<std::string, std::string>> reversed = {
    {"dy", "pushn 2\n"}, {"dx", "pushn 1\n"}, {"y", "pushn 0\n"}, {"x", "name \"i\"\nnum\n"}};

// steps turns of x += dx, y += dy over the first n elements, then the sum of x + y over the first
// `summed` elements, left on the stack.
std::string updateAndSum(int n, int steps, int summed) {
    const std::string update = member("m", "i", "x") + memberNumber("m", "i", "x") +
                               memberNumber("m", "i", "dx") + "add\nassign\n" + member("m", "i", "y") +
                               memberNumber("m", "i", "y") + memberNumber("m", "i", "dy") + "add\nassign\n";
    std::string program = "name \"s\"\npushn 0\nassign\nstep: name \"s\"\nnum\npushn " +
                          std::to_string(steps) + "\nlt\njf stepped\nloop 0\n" + loop("move", 0, n, update) +
                          "name \"s\"\nname \"s\"\nnum\npushn 1\nadd\nassign\njmp step\nstepped: ";
    program += "name \"r\"\npushn 0\nassign\n" +
               loop("sum", 0, summed,
                    "name \"r\"\nname \"r\"\nnum\n" + memberNumber("m", "i", "x") + "add\n" +
                        memberNumber("m", "i", "y") + "add\nassign\n") +
               "name \"r\"\nnum\n";
    return program;
}

std::string newArray(int n, const std::string& name = "m") {
    return "name \"" + name + "\"\npushn " + std::to_string(n) + "\nnewarr\nassign\n";
}

// One turn over the first n elements of m[i].x = first op second (two reads as memberNumber gives
// them), then the sum of x + y over them.
std::string updateOnce(const std::string& first, const std::string& second, const std::string& op, int n) {
    return loop("move", 0, n, member("m", "i", "x") + first + second + op + "\nassign\n") +
           "name \"r\"\npushn 0\nassign\n" +
           loop("sum", 0, n,
                "name \"r\"\nname \"r\"\nnum\n" + memberNumber("m", "i", "x") + "add\n" +
                    memberNumber("m", "i", "y") + "add\nassign\n") +
           "name \"r\"\nnum\n";
}

// One turn of m[i].x = A[I].x + m[i].dx (A and I as given), then the sum.
std::string updateFrom(const std::string& array, const std::string& index, int n) {
    return updateOnce(memberNumber(array, index, "x"), memberNumber("m", "i", "dx"), "add", n);
}

struct Row {
    const char* name;
    std::string program;
    double result;
};

class ObjectArrayCache : public vm_test::InterpFixture {
protected:
    // The program's one number left on the stack, run as loaded (fused and marked) or with every
    // command as it was read (fused commands back to their first command, no marks).
    double runOnce(const std::string& program, bool asParts) {
        load(program);
        if (asParts) {
            for (TScriptCom& command : script->code) {
                if (command.fusedFrom) command.opcode = command.fusedFrom;
                command.alsoRuns = 0;
                command.updateForm = 0;
                command.elementForm = 0;
                command.assignForm = 0;
                command.boundPosition = 0;
            }
        }
        EXPECT_EQ(runMain(), 0);
        EXPECT_EQ(machine.topIndex, 0);
        return machine.topIndex == 0 ? machine.cellAt(0)->number : -1;
    }

    // Each row gives its result loaded (taking the element-member step), as the commands one by
    // one, and with the caches off.
    void expectStepRowsHold(const std::vector<Row>& rows, const char* traceSuffix) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + traceSuffix);
            vm::setResolutionCaches(true);
            const uint64_t before = machine.elementMemberSteps;
            EXPECT_EQ(runOnce(row.program, false), row.result);
            EXPECT_GT(machine.elementMemberSteps, before);
            EXPECT_EQ(runOnce(row.program, true), row.result);
            vm::setResolutionCaches(false);
            EXPECT_EQ(runOnce(row.program, false), row.result);
            vm::setResolutionCaches(true);
        }
    }
};

TEST_F(ObjectArrayCache, UpdatesOverArraysOfObjectsMatchTheCommandsOneByOne) {
    const std::vector<Row> rows = {
        // x: i + 3, y: 6 each.
        {"objects made alike", newArray(5) + loop("make", 0, 5, makeMembers(alike)) + updateAndSum(5, 3, 5),
         55},
        {"objects whose variables were made in other orders",
         newArray(6) + loop("make", 0, 3, makeMembers(alike)) + loop("again", 3, 6, makeMembers(reversed)) +
             updateAndSum(6, 3, 6),
         15 + 18 + 36},
        {"objects with more variables than the others",
         newArray(4) + loop("make", 0, 4, makeMembers(alike)) +
             loop("more", 1, 3, makeMembers({{"z", "pushn 9\n"}, {"w", "pushn 8\n"}})) +
             updateAndSum(4, 2, 4),
         6 + 8 + 16},
        {"objects of which some lack dx and dy",
         newArray(4) + loop("make", 0, 2, makeMembers(alike)) +
             loop("fewer", 2, 4, makeMembers({{"x", "name \"i\"\nnum\n"}})) + updateAndSum(4, 2, 4),
         6 + 4 + 8},
        // The update itself makes x and y in element objects made from the numbers.
        {"an array of numbers", newArray(3) + updateAndSum(3, 2, 3), 0},
        // Elements 2 and 3 hold no variables (the shared empty table) until the update makes
        // theirs, between objects whose tables it searches; x: i + 2 and y: 4 for 0 and 1.
        {"objects of which some have no variables yet",
         newArray(4) + loop("make", 0, 2, makeMembers(alike)) + updateAndSum(4, 2, 4), 2 + 4 + 3 + 4},
        {"sums past the last element",
         newArray(3) + loop("make", 0, 3, makeMembers(alike)) + updateAndSum(3, 1, 5), 3 + 3 + 6},
        // x: n's x (10) + 1.
        {"the update reads another array's objects",
         newArray(3) + loop("make", 0, 3, makeMembers(alike)) + newArray(3, "n") +
             loop("again", 0, 3,
                  "name \"n\"\nobj\nname \"i\"\nnum\nelem\nname \"x\"\nmember\npushn 10\nassign\n") +
             updateFrom("n", "i", 3),
         33},
        // x: m[0].x + 1, m[0].x being 1 once the first turn wrote it.
        {"the update reads another element of the same array",
         newArray(3) + loop("make", 0, 3, makeMembers(alike)) + "name \"j\"\npushn 0\nassign\n" +
             updateFrom("m", "j", 3),
         1 + 2 + 2},
        {"an object that is no array", "name \"m\"\npushn 4\nassign\n" + updateAndSum(1, 2, 1), 0},
        // The loader's marks of the whole update: which reads name the target, and none when a
        // read names another element. x: i + 1, i * i, i - 1, i + m[0].dx.
        {"the update's first read is another member",
         newArray(3) + loop("make", 0, 3, makeMembers(alike)) +
             updateOnce(memberNumber("m", "i", "dx"), memberNumber("m", "i", "x"), "add", 3),
         6},
        {"the update multiplies the target by itself",
         newArray(3) + loop("make", 0, 3, makeMembers(alike)) +
             updateOnce(memberNumber("m", "i", "x"), memberNumber("m", "i", "x"), "mul", 3),
         5},
        {"the update subtracts",
         newArray(3) + loop("make", 0, 3, makeMembers(alike)) +
             updateOnce(memberNumber("m", "i", "x"), memberNumber("m", "i", "dx"), "sub", 3),
         0},
        {"the update's second read names another element",
         newArray(3) + loop("make", 0, 3, makeMembers(alike)) + "name \"j\"\npushn 0\nassign\n" +
             updateOnce(memberNumber("m", "i", "x"), memberNumber("m", "j", "dx"), "add", 3),
         6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        vm::setResolutionCaches(true);
        EXPECT_EQ(runOnce(row.program, false), row.result);
        EXPECT_EQ(runOnce(row.program, true), row.result);
        vm::setResolutionCaches(false);
        EXPECT_EQ(runOnce(row.program, false), row.result);
        vm::setResolutionCaches(true);
    }
}

// Every spelling of A[I].B a compiled script carries, with and without the object push after the
// element ("elem; obj; name B; member"): reads, writes, compound updates, comparisons and
// negations of members each take the element-member step (its counter, against the same program
// without the spelled body) and give what the commands one by one and the caches off give.
TEST_F(ObjectArrayCache, EverySpellingOfAnElementsMemberTakesTheStep) {
    struct Spelling {
        const char* name;
        // The body over i, from A[I].B named (the assign's target) and read as a number.
        std::function<std::string(const std::function<std::string(const char*)>& named,
                                  const std::function<std::string(const char*)>& read)>
            body;
        // r + the sum of x + y + dx after the body (made alike: 6 and r = 0 before it).
        double result;
        // The element-member steps of the body at each element.
        unsigned stepsPerElement;
    };
    using Spell = std::function<std::string(const char*)>;
    const std::vector<Spelling> spellings = {
        {"a read",
         [](const Spell&, const Spell& read) {
             return "name \"r\"\nname \"r\"\nnum\n" + read("dx") + "add\nassign\n";
         },
         9, 1},
        {"a read subtracted from a total",
         [](const Spell&, const Spell& read) {
             return "name \"r\"\nname \"r\"\nnum\n" + read("x") + "sub\nassign\n";
         },
         3, 1},
        {"a write", [](const Spell& named, const Spell&) { return named("y") + "pushn 5\nassign\n"; }, 21, 1},
        {"a compound update",
         [](const Spell& named, const Spell& read) {
             return named("x") + read("x") + read("dx") + "add\nassign\n";
         },
         9, 1},
        {"a compound update from two other members",
         [](const Spell& named, const Spell& read) {
             return named("y") + read("dx") + read("x") + "mul\nassign\n";
         },
         9, 1},
        {"a comparison greater than",
         [](const Spell&, const Spell& read) {
             return read("x") +
                    "pushn 0\ngt\njf kept\nname \"r\"\nname \"r\"\nnum\npushn 1\nadd\nassign\nkept: ";
         },
         8, 1},
        {"a comparison less than",
         [](const Spell&, const Spell& read) {
             return read("x") +
                    "pushn 2\nlt\njf kept\nname \"r\"\nname \"r\"\nnum\npushn 1\nadd\nassign\nkept: ";
         },
         8, 1},
        {"a compound update by a constant",
         [](const Spell& named, const Spell& read) {
             return named("x") + read("x") + "pushn 3\nadd\nassign\n";
         },
         15, 1},
        {"a compound update of a constant by a member",
         [](const Spell& named, const Spell& read) {
             return named("y") + "pushn 10\n" + read("x") + "sub\nassign\n";
         },
         33, 1},
        {"an or of two comparisons (jtk), the first never holding",
         [](const Spell&, const Spell& read) {
             return read("x") + "pushn 10\ngt\njtk either\n" + read("x") +
                    "pushn 1\nlt\neither: jf kept\nname \"r\"\nname \"r\"\nnum\npushn 1\nadd\nassign\nkept: ";
         },
         7, 2},
        // The whole assignment is one step.
        {"a negation as 0 - B",
         [](const Spell& named, const Spell& read) {
             return named("dx") + "pushn 0\n" + read("dx") + "sub\nassign\n";
         },
         0, 1},
        {"a negation by neg",
         [](const Spell& named, const Spell& read) { return named("dx") + read("dx") + "neg\nassign\n"; }, 0,
         1},
    };
    // The objects made alike, r = 0, the body over every element, then r + the sums.
    const auto program = [](const std::string& body) {
        return newArray(3) + loop("make", 0, 3, makeMembers(alike)) + "name \"r\"\npushn 0\nassign\n" +
               loop("body", 0, 3, body) +
               loop("sum", 0, 3,
                    "name \"r\"\nname \"r\"\nnum\n" + memberNumber("m", "i", "x") + "add\n" +
                        memberNumber("m", "i", "y") + "add\n" + memberNumber("m", "i", "dx") +
                        "add\nassign\n") +
               "name \"r\"\nnum\n";
    };
    for (const bool objectPush : {false, true}) {
        const std::string push = objectPush ? "obj\n" : "";
        const Spell named = [&push](const char* b) {
            return std::string("name \"m\"\nobj\nname \"i\"\nnum\nelem\n") + push + "name \"" + b +
                   "\"\nmember\n";
        };
        const Spell read = [&named](const char* b) { return named(b) + "num\n"; };
        for (const Spelling& spelling : spellings) {
            SCOPED_TRACE(std::string(spelling.name) + (objectPush ? ", elem; obj" : ", elem"));
            vm::setResolutionCaches(true);
            uint64_t before = machine.elementMemberSteps;
            EXPECT_EQ(runOnce(program(""), false), 6);
            const uint64_t without = machine.elementMemberSteps - before;
            before = machine.elementMemberSteps;
            EXPECT_EQ(runOnce(program(spelling.body(named, read)), false), spelling.result);
            // Each access takes the step from the second element on (the first pass through a
            // command may fill its caches on the way).
            const uint64_t steps = machine.elementMemberSteps - before - without;
            EXPECT_GE(steps, 2u * spelling.stepsPerElement);
            EXPECT_LE(steps, 3u * spelling.stepsPerElement);
            EXPECT_EQ(runOnce(program(spelling.body(named, read)), true), spelling.result);
            vm::setResolutionCaches(false);
            before = machine.elementMemberSteps;
            EXPECT_EQ(runOnce(program(spelling.body(named, read)), false), spelling.result);
            EXPECT_EQ(machine.elementMemberSteps, before);
            vm::setResolutionCaches(true);
        }
    }
}

// The element steps remember which variables the names of A and I found (the memo of one loop
// pass); between two reads, whatever A, I or the element come to stand for is read anew: a call
// whose own frame names an array alike, the array variable given another array or a number, the
// index moved, the element dropped from the list.
TEST_F(ObjectArrayCache, ElementReadsFollowWhatTheirNamesStandForNow) {
    // m[k].x = k, n[k].x = 10 + k.
    const std::string arrays = newArray(3) + loop("make", 0, 3, makeMembers(alike)) + newArray(3, "n") +
                               loop("again", 0, 3,
                                    "name \"n\"\nobj\nname \"i\"\nnum\nelem\nname \"x\"\nmember\nname \"i\"\n"
                                    "num\npushn 10\nadd\nassign\n");
    // Three passes of r = r + m[j].x, then between, then r = r + m[j].x; r left on the stack.
    // From the second pass on the reads' commands have found their names before.
    const auto around = [&arrays](const std::string& between) {
        return arrays + "name \"j\"\npushn 1\nassign\nname \"r\"\npushn 0\nassign\n" +
               loop("pass", 0, 3,
                    "name \"r\"\nname \"r\"\nnum\n" + memberNumber("m", "j", "x") + "add\nassign\n" +
                        between + "name \"r\"\nname \"r\"\nnum\n" + memberNumber("m", "j", "x") +
                        "add\nassign\n") +
               "name \"r\"\nnum\n";
    };
    const std::vector<Row> rows = {
        {"nothing between", around(""), 6},
        // g's parameter m is n as passed: g gives n[1].x.
        {"a call whose parameter is named like the array",
         ".func \"g\" g\njmp main\ng: .proc m\n" + memberNumber("m", "j", "x") + "ret\nmain: " +
             around("name \"r\"\nname \"r\"\nnum\nmark\nname \"n\"\nobj\ncallf \"g\"\nadd\nassign\n"),
         3 * (1 + 11 + 1)},
        {"the array variable given another array", around("name \"m\"\nname \"n\"\nobj\nassign\n"),
         1 + 11 + 11 + 11 + 11 + 11},
        {"the array variable given a number", around("name \"m\"\npushn 5\nassign\n"), 1},
        // j: 1, 2, 1, 2 ...
        {"the index moved", around("name \"j\"\npushn 3\nname \"j\"\nnum\nsub\nassign\n"), 3 * (1 + 2)},
        // m[1] dropped at each pass: m[1].x reads 1, 2, 2, then nothing.
        {"the element dropped from the list", around("name \"m\"\nobj\npushn 1\ndelat\n"), 1 + 2 + 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        vm::setResolutionCaches(true);
        EXPECT_EQ(runOnce(row.program, false), row.result);
        EXPECT_EQ(runOnce(row.program, true), row.result);
        vm::setResolutionCaches(false);
        EXPECT_EQ(runOnce(row.program, false), row.result);
        vm::setResolutionCaches(true);
    }
}

// The loader marks each whole update, telling which reads name the target; an update whose read
// names another element is left to the commands.
TEST_F(ObjectArrayCache, TheLoaderMarksWholeUpdates) {
    struct Case {
        const char* name;
        std::string first, second;
        uint8_t form;
    };
    const std::vector<Case> cases = {
        {"x + dx", memberNumber("m", "i", "x"), memberNumber("m", "i", "dx"),
         TScriptCom::elementUpdate | TScriptCom::updateFirstReadsTarget},
        {"dx + x", memberNumber("m", "i", "dx"), memberNumber("m", "i", "x"),
         TScriptCom::elementUpdate | TScriptCom::updateSecondReadsTarget},
        {"x + x", memberNumber("m", "i", "x"), memberNumber("m", "i", "x"),
         TScriptCom::elementUpdate | TScriptCom::updateFirstReadsTarget |
             TScriptCom::updateSecondReadsTarget},
        {"dx + dy", memberNumber("m", "i", "dx"), memberNumber("m", "i", "dy"), TScriptCom::elementUpdate},
        {"x + m[j].dx", memberNumber("m", "i", "x"), memberNumber("m", "j", "dx"), 0},
        {"x + n[i].dx", memberNumber("m", "i", "x"), memberNumber("n", "i", "dx"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(member("m", "i", "x") + c.first + c.second + "add\nassign\npushn 0\n");
        EXPECT_EQ(script->code[0].updateForm, c.form);
        for (size_t k = 1; k < script->code.size(); ++k) EXPECT_EQ(script->code[k].updateForm, 0) << k;
    }
    // With the object push after the element ("elem; obj"): marked when the three parts are
    // spelled so, left to the commands when the spellings mix.
    const auto pushed = [](const char* name) {
        return std::string("name \"m\"\nobj\nname \"i\"\nnum\nelem\nobj\nname \"") + name + "\"\nmember\n";
    };
    const std::vector<Case> pushedCases = {
        {"x + dx, each pushed", pushed("x") + "num\n", pushed("dx") + "num\n",
         TScriptCom::elementUpdate | TScriptCom::updateAfterObject | TScriptCom::updateFirstReadsTarget},
        {"dx + x, each pushed", pushed("dx") + "num\n", pushed("x") + "num\n",
         TScriptCom::elementUpdate | TScriptCom::updateAfterObject | TScriptCom::updateSecondReadsTarget},
        {"x + dx, the second read not pushed", pushed("x") + "num\n", memberNumber("m", "i", "dx"), 0},
    };
    for (const Case& c : pushedCases) {
        SCOPED_TRACE(c.name);
        load(pushed("x") + c.first + c.second + "add\nassign\npushn 0\n");
        EXPECT_EQ(script->code[0].updateForm, c.form);
        for (size_t k = 1; k < script->code.size(); ++k) EXPECT_EQ(script->code[k].updateForm, 0) << k;
    }
}

// A member's test decided in the step ("A[I].B num; pushn K; compare; jf L"), with and without
// the object push after the element: each compare on each side of its constant, a jf back (which
// counts against the loop limit, so the commands run it) and a jf to the end of the code give
// what the commands one by one and the caches off give, and the tests take the step.
TEST_F(ObjectArrayCache, MemberTestsDecideTheirJumpsAsTheCommandsDo) {
    for (const bool objectPush : {false, true}) {
        const std::string push = objectPush ? "obj\n" : "";
        const auto read = [&push](const char* index, const char* b) {
            return std::string("name \"m\"\nobj\nname \"") + index + "\"\nnum\nelem\n" + push + "name \"" +
                   b + "\"\nmember\nnum\n";
        };
        // m[k].x = k over three elements, r = 0; then r counts the elements whose x passes the test.
        const std::string made =
            newArray(3) + loop("make", 0, 3, makeMembers(alike)) + "name \"r\"\npushn 0\nassign\n";
        const auto counted = [&](const std::string& test) {
            return made +
                   loop("pass", 0, 3,
                        read("i", "x") + test +
                            "\njf kept\nname \"r\"\nname \"r\"\nnum\npushn 1\nadd\nassign\nkept: ") +
                   "name \"r\"\nnum\n";
        };
        const std::vector<Row> rows = {
            {"lt below, at and above", counted("pushn 1\nlt"), 1},
            {"gt", counted("pushn 1\ngt"), 1},
            {"le", counted("pushn 1\nle"), 2},
            {"ge", counted("pushn 1\nge"), 2},
            {"a constant none passes", counted("pushn -1\nlt"), 0},
            {"a fraction between", counted("pushn 0.5\ngt"), 2},
            // An or of two tests: the jtk jumps keeping its 1 when the first holds.
            {"jtk, the first test holding for one",
             counted("pushn 1\ngt\njtk either\n" + read("i", "x") + "pushn 1\nlt\neither: "), 2},
            {"jtk, the second test holding for none",
             counted("pushn 5\ngt\njtk either\n" + read("i", "x") + "pushn -3\nlt\neither: "), 0},
            // j = 0; m[j].x grows by one at each turn until the test holds: the jf goes back.
            {"a jf back",
             made + "name \"j\"\npushn 0\nassign\nback: name \"r\"\nname \"r\"\nnum\npushn 1\nadd\nassign\n" +
                 member("m", "j", "x") + read("j", "x") + "pushn 1\nadd\nassign\n" + read("j", "x") +
                 "pushn 5\ngt\njf back\nname \"r\"\nnum\n",
             6},
            // r = 4 stays on the stack when the jf goes to the end; 7 replaces it otherwise.
            {"a jf to the end of the code",
             made + "name \"r\"\npushn 4\nassign\nname \"i\"\npushn 2\nassign\nname \"r\"\nnum\n" +
                 read("i", "x") + "pushn 100\ngt\njf end\npop\npushn 7\nend: ",
             4},
        };
        expectStepRowsHold(rows, objectPush ? ", elem; obj" : ", elem");
    }
}

// The element-member steps that follow one another run in one entry and read the element once
// for the same A and I: a test on another index right after an update reads its own element, and
// an element dropped between two passes leaves nothing stale.
TEST_F(ObjectArrayCache, StepsRunTogetherReadEachElementTheirNamesGive) {
    // m[k].x = k, m[k].dx = 1 for k < 3, j = 2, r = 0.
    const std::string made = newArray(3) + loop("make", 0, 3, makeMembers(alike)) +
                             "name \"j\"\npushn 2\nassign\nname \"r\"\npushn 0\nassign\n";
    // Each pass: m[i].x = m[i].x + m[i].dx, then r = r + 100 when m[j].x > 1 (m[2].x: 2, 2, 3; m[i].x
    // would be 1, 2, 3), and r = r + m[i].x (1, 2, 3).
    const auto passes = [&made](const std::string& between) {
        return made +
               loop("pass", 0, 3,
                    member("m", "i", "x") + memberNumber("m", "i", "x") + memberNumber("m", "i", "dx") +
                        "add\nassign\n" + between + memberNumber("m", "j", "x") +
                        "pushn 1\ngt\njf kept\nname \"r\"\nname \"r\"\nnum\npushn 100\nadd\nassign\nkept: "
                        "name \"r\"\nname \"r\"\nnum\n" +
                        memberNumber("m", "i", "x") + "add\nassign\n") +
               "name \"r\"\nnum\n";
    };
    const std::vector<Row> rows = {
        {"another index right after the update", passes(""), 3 * 100 + 1 + 2 + 3},
        // m[2] dropped at the first pass: m[j] reads no element from then on, nor m[i] at the last.
        {"the element dropped between", passes("name \"m\"\nobj\npushn 2\ndelat\n"), 3},
    };
    expectStepRowsHold(rows, "");
}

}  // namespace

}  // namespace object_array_cache_test

// Fused opcodes: each gives what its commands give when they run one by one, skips the commands
// it absorbed, and a jump onto an absorbed command runs that command alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/THashList.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "vm/Opcodes.h"
#include "vm/TCallStackEntry.h"
#include "vm/tests/InterpTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace interp_fused_test {

namespace {

using Cell = TScriptStackCell;

// The main code calls f once; f's body is what a case tests, and its result comes back on top.
std::string inFunction(const std::string& body) {
    return ".func \"f\" f\nmark\ncallf \"f\"\njmp done\nf: " + body + "\ndone: op 0";
}

struct Case {
    const char* name;
    const char* program;
    std::vector<std::string> stack;  // expected stack after the run (status 0 unless given)
    int status = 0;
};

class InterpFused : public vm_test::InterpFixture {
protected:
    // Loads the program (fused as the loader fuses it); with asParts every fused command goes
    // back to the command it was read as, so the absorbed commands run one by one.
    void load(const std::string& text, bool asParts) {
        InterpFixture::load(text);
        if (!asParts) return;
        for (TScriptCom& command : script->code) {
            if (command.fusedFrom) command.opcode = command.fusedFrom;
            command.alsoRuns = 0;
        }
    }
    bool anyFused() const {
        for (const TScriptCom& command : script->code) {
            if (command.fusedFrom) return true;
        }
        return false;
    }

    // Each program holds at least one fused sequence; the fused run and the run of its parts
    // must end alike, and as expected. A program with a ret runs as a function (it has slots).
    void expectSameAsParts(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const std::string text(c.program);
            const std::string program = text.find("ret") != std::string::npos ? inFunction(text) : text;
            load(program, false);
            ASSERT_TRUE(anyFused());
            const int fusedStatus = runMain();
            EXPECT_EQ(fusedStatus, c.status);
            const std::vector<std::string> fused = stack();
            if (c.status == 0) {
                EXPECT_EQ(fused, c.stack);
            }
            load(program, true);
            EXPECT_EQ(runMain(), fusedStatus);
            if (c.status == 0) {
                EXPECT_EQ(stack(), fused);
            }
        }
    }
};

// Reads paired with the command after them, and the updates X = X op K and A.B = A.B op K that
// the first name command runs whole.
TEST_F(InterpFused, PairedReadsAndUpdatesMatchTheirParts) {
    const std::string ab = "name \"a\"\nobj\nname \"b\"\nmember\n";
    const std::string store = "name \"a\"\nobj\nname \"i\"\nnum\nname \"i\"\nnum\nsetelem\n";
    auto update = [](const std::string& x, const std::string& operation) {
        return "name \"" + x + "\"\nname \"" + x + "\"\nnum\nname \"a\"\nobj\nname \"i\"\nnum\nelem\nnum\n" +
               operation + "\nassign\n";
    };
    const std::string abUpdate = ab + ab + "num\npushn 4\nsub\nassign\n";
    const std::string x = "name \"x\"\nname \"x\"\nnum\n";
    const std::vector<std::string> programs = {
        // name then num, name then str, elem then num
        "name \"x\"\npushn 3\npushn 0\nadd\nassign\nname \"x\"\nnum\nname \"x\"\nstr",
        "name \"v\"\npushn 2\nnewarr\nassign\nname \"v\"\nobj\npushn 1\npushn 0\nadd\nelem\nnum\n"
        "name \"nothing\"\nnum",
        // a new variable, then one that holds a number
        x + "pushn 2\nadd\nassign\n" + x + "pushn 4\nmul\nassign\nname \"x\"\nnum",
        // a jump onto the second name runs the rest alone: y = x + 1
        "name \"y\"\njmp inside\nname \"x\"\ninside: name \"x\"\nnum\npushn 1\nadd\nassign\nname \"y\"\nnum",
        // a member that holds a number, one that is made by the update, and a jump into the middle
        ab + "pushn 10\nassign\n" + abUpdate + ab + "num",
        "name \"a\"\nobj\nname \"c\"\nmember\nname \"a\"\nobj\nname \"c\"\nmember\nnum\npushn "
        "5\nadd\nassign\n"
        "name \"a\"\nobj\nname \"c\"\nmember\nnum",
        ab + "pushn 10\nassign\n" + ab + "jmp inside\n" + ab + "inside: " + ab +
            "num\npushn 4\nsub\nassign\n" + ab + "num",
        // A[I] = V and X = X op A[I] in loops whose tests are "name I; num; pushn K; lt; jf" (the
        // caches fill in the first pass, so the later passes run the statements whole): a number
        // array filled, then summed, subtracted and multiplied.
        "name \"a\"\npushn 4\nnewarr\nassign\nname \"i\"\npushn 0\nassign\n"
        "fill: name \"i\"\nnum\npushn 4\nlt\njf filled\nloop 0\n" +
            store +
            "name \"i\"\nname \"i\"\nnum\npushn 1\nadd\nassign\n"
            "jmp fill\nfilled: name \"t\"\npushn 1\nassign\nname \"u\"\npushn 2\nassign\nname \"i\"\npushn "
            "1\nassign\n"
            "sum: name \"i\"\nnum\npushn 3\nle\njf done\nloop 0\n" +
            update("t", "add") + update("u", "mul") + update("w", "sub") +
            "name \"i\"\nname \"i\"\nnum\npushn 1\nadd\nassign\njmp sum\ndone: name \"t\"\nnum\nname "
            "\"u\"\nnum\nname \"w\"\nnum",
        // a holder that is a number (its element 0 is its value, a store changes nothing) and an
        // array shorter than the loop (stores past its end change nothing, reads give 0)
        "name \"a\"\npushn 5\nassign\nname \"i\"\npushn 0\nassign\n"
        "top: name \"i\"\nnum\npushn 3\nlt\njf done\nloop 0\n" +
            store + update("t", "add") +
            "name \"i\"\nname \"i\"\nnum\npushn 1\nadd\nassign\njmp top\ndone: name \"t\"\nnum\nname "
            "\"a\"\nnum",
        "name \"a\"\npushn 2\nnewarr\nassign\nname \"i\"\npushn 0\nassign\n"
        "top: name \"i\"\nnum\npushn 4\nlt\njf done\nloop 0\n" +
            store + update("t", "add") +
            "name \"i\"\nname \"i\"\nnum\npushn 1\nadd\nassign\njmp top\ndone: name \"t\"\nnum\n"
            "name \"a\"\nobj\nsize",
        // jumps onto absorbed commands: the first pass enters a[i] = i after "name a; obj", the
        // last enters t = t + a[i] after "name t; name t; num; name a; obj", each pushed elsewhere
        "name \"a\"\npushn 2\nnewarr\nassign\nname \"t\"\npushn 10\nassign\nname \"k\"\npushn 0\nassign\n"
        "name \"i\"\npushn 1\nassign\nname \"a\"\nobj\njmp store\n"
        "top: name \"a\"\nobj\nstore: name \"i\"\nnum\nname \"i\"\nnum\nsetelem\n"
        "name \"t\"\nname \"t\"\nnum\nname \"a\"\nobj\nsum: name \"i\"\nnum\nelem\nnum\nadd\nassign\n"
        "name \"k\"\nname \"k\"\nnum\npushn 1\nadd\nassign\n"
        "name \"k\"\nnum\npushn 3\nlt\njf out\nname \"k\"\nnum\npushn 2\nlt\njf jumpin\njmp top\n"
        "jumpin: name \"t\"\nname \"t\"\nnum\nname \"a\"\nobj\njmp sum\n"
        "out: name \"t\"\nnum\nname \"a\"\nobj\npushn 1\nelem\nnum",
    };
    const std::vector<std::vector<std::string>> expected = {
        {"n:3.000000", "s:3"},
        {"n:0.000000", "n:0.000000"},
        {"n:8.000000"},
        {"n:1.000000"},
        {"n:6.000000"},
        {"n:5.000000"},
        {"n:6.000000"},
        {"n:7.000000", "n:12.000000", "n:-6.000000"},
        {"n:5.000000", "n:5.000000"},
        {"n:1.000000", "n:2.000000"},
        {"n:13.000000", "n:1.000000"},
    };
    // The programs keep their variables in the universe: each run starts without them.
    auto runFresh = [this](const std::string& program, bool asParts) {
        for (const char* name : {"x", "y", "a", "v", "i", "t", "u", "w", "k"})
            world.universe()->ownVariables()->deleteByName(name);
        load(program, asParts);
        bool paired = false;
        for (const TScriptCom& command : script->code) paired = paired || command.alsoRuns != 0;
        EXPECT_EQ(paired, !asParts);
        EXPECT_EQ(runMain(), 0);
        return stack();
    };
    for (size_t i = 0; i < programs.size(); ++i) {
        SCOPED_TRACE(programs[i]);
        const std::vector<std::string> whole = runFresh(programs[i], false);
        EXPECT_EQ(whole, expected[i]);
        EXPECT_EQ(runFresh(programs[i], true), whole);
    }
}

// A variable of a class derived from the plain one, whose own reads and writes the steps must
// keep: it reads as its number plus a half and stores one more than it is given.
class ShiftedVariable : public TKelnoVar {
public:
    using TKelnoVar::TKelnoVar;
    double readFloat() override { return TKelnoVar::readFloat() + 0.5; }
    void writeFloat(double value) override { TKelnoVar::writeFloat(value + 1); }
};

// The loop and array steps hand the variable they found for a name on to the step right after
// them when it names the same (i = i + 1 to the test it jumps back to, the test to a[i] = i or
// t = t + a[i], those to i = i + 1): with other names in between or a variable of another class,
// each program ends as its commands one by one do.
TEST_F(InterpFused, VariablesHandedOnBetweenStepsMatchTheirParts) {
    const std::string test = "top: name \"i\"\nnum\npushn 3\nlt\njf done\nloop 0\n";
    const std::string next = "name \"i\"\nname \"i\"\nnum\npushn 1\nadd\nassign\njmp top\ndone: ";
    const std::string array = "name \"a\"\npushn 4\nnewarr\nassign\n";
    const std::string elements = "name \"a\"\nobj\npushn 0\nelem\nnum\nname \"a\"\nobj\npushn 1\nelem\nnum\n";
    struct HandOn {
        const char* name;
        std::string program;
        bool shiftedIndex;  // i is a ShiftedVariable of the universe
        std::vector<std::string> stack;
    };
    const std::vector<HandOn> cases = {
        {"a[i] = j, then j = j + 2 takes j and i = i + 1 looks i up",
         array + "name \"j\"\npushn 5\nassign\n" + test +
             "name \"a\"\nobj\nname \"i\"\nnum\nname \"j\"\nnum\nsetelem\n"
             "name \"j\"\nname \"j\"\nnum\npushn 2\nadd\nassign\n" +
             next + elements + "name \"j\"\nnum",
         false,
         {"n:5.000000", "n:7.000000", "n:11.000000"}},
        {"t = t + a[i] after a[i] = i, and i = i + 1 after a test that fails",
         array + test +
             "name \"a\"\nobj\nname \"i\"\nnum\nname \"i\"\nnum\nsetelem\n"
             "name \"t\"\nname \"t\"\nnum\nname \"a\"\nobj\nname \"i\"\nnum\nelem\nnum\nadd\nassign\n" +
             next + "name \"i\"\nname \"i\"\nnum\npushn 1\nadd\nassign\nname \"t\"\nnum\nname \"i\"\nnum",
         false,
         {"n:3.000000", "n:4.000000"}},
        {"the array named like the index: i[i] = i",
         "name \"i\"\npushn 0\nassign\n" + test +
             "name \"i\"\nobj\nname \"i\"\nnum\nname \"i\"\nnum\nsetelem\n" + next + "name \"i\"\nnum",
         false,
         {"n:3.000000"}},
        {"an index of a derived class",
         "name \"a\"\npushn 8\nnewarr\nassign\ntop: name \"i\"\nnum\npushn 7\nlt\njf done\nloop 0\n"
         "name \"a\"\nobj\nname \"i\"\nnum\nname \"i\"\nnum\nsetelem\n" +
             next +
             "name \"a\"\nobj\npushn 3\nelem\nnum\nname \"a\"\nobj\npushn 5\nelem\nnum\nname \"i\"\nnum",
         true,
         {"n:3.000000", "n:5.500000", "n:8.000000"}},
    };
    auto runFresh = [this](const HandOn& c, bool asParts) {
        for (const char* name : {"a", "i", "j", "t"}) world.universe()->ownVariables()->deleteByName(name);
        if (c.shiftedIndex) world.universe()->ownVariables()->add(new ShiftedVariable(TString("i")));
        load(c.program, asParts);
        EXPECT_EQ(runMain(), 0);
        return stack();
    };
    for (const HandOn& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> whole = runFresh(c, false);
        EXPECT_EQ(whole, c.stack);
        EXPECT_EQ(runFresh(c, true), whole);
    }
    for (const char* name : {"a", "i", "j", "t"}) world.universe()->ownVariables()->deleteByName(name);
}

// A loop whose body is one array or member step and whose step jumps back to its test ("top: name
// i; num; pushn K; compare; jf done; loop 0", then a[i] = i, t = t op a[i] or a.b = a.b op K, then
// "i = i ± K; jmp top") hands its variables from step to step and runs the test at the jump back:
// it ends as its commands one by one end, with the same variables, counts and limits, wherever it
// stops.
TEST_F(InterpFused, LoopChainsMatchTheirParts) {
    const std::string store = "name \"a\"\nobj\nname \"i\"\nnum\nname \"i\"\nnum\nsetelem\n";
    auto update = [](const std::string& x, const std::string& operation) {
        return "name \"" + x + "\"\nname \"" + x + "\"\nnum\nname \"a\"\nobj\nname \"i\"\nnum\nelem\nnum\n" +
               operation + "\nassign\n";
    };
    // "label: i compare bound", then the body, then "i = i op step; jmp label" and "out:".
    auto loop = [](const std::string& label, const std::string& compare, const std::string& bound,
                   const std::string& body, const std::string& operation, const std::string& step) {
        return label + ": name \"i\"\nnum\npushn " + bound + "\n" + compare + "\njf " + label +
               "Out\nloop 0\n" + body + "name \"i\"\nname \"i\"\nnum\npushn " + step + "\n" + operation +
               "\nassign\njmp " + label + "\n" + label + "Out: ";
    };
    auto set = [](const std::string& name, const std::string& value) {
        return "name \"" + name + "\"\npush" + value + "\nassign\n";
    };
    const std::string array = "name \"a\"\npushn 6\nnewarr\nassign\n";
    const std::string ab = "name \"a\"\nobj\nname \"b\"\nmember\n";
    const std::string c = "name \"a\"\nobj\nname \"c\"\nmember\n";
    const std::string results = "name \"t\"\nnum\nname \"i\"\nnum\nname \"a\"\nobj\nsize\n";
    struct Loop {
        const char* name;
        std::string program;
        std::vector<std::string> stack;
        int status = 0;
        // The first jf is set to jump before the code: when its test fails, the jump's own
        // checks end the run.
        bool jumpOutOfCode = false;
    };
    const std::vector<Loop> cases = {
        {"fill and sum to the end",
         array + set("i", "n 0") + loop("fill", "lt", "6", store, "add", "1") + set("t", "n 0") +
             set("i", "n 0") + loop("sum", "lt", "6", update("t", "add"), "add", "1") + results,
         {"n:15.000000", "n:6.000000", "n:6.000000"}},
        {"down with sub and gt, a product",
         array + set("i", "n 5") + loop("fill", "gt", "-1", store, "sub", "1") + set("t", "n 1") +
             set("i", "n 5") + loop("sum", "gt", "0", update("t", "mul"), "sub", "1") + results,
         {"n:120.000000", "n:0.000000", "n:6.000000"}},
        {"an array shorter than the loop: the steps stop at its end",
         "name \"a\"\npushn 3\nnewarr\nassign\n" + set("i", "n 0") +
             loop("fill", "lt", "5", store, "add", "1") + set("t", "n 0") + set("i", "n 0") +
             loop("sum", "le", "5", update("t", "sub"), "add", "1") + results,
         {"n:-3.000000", "n:6.000000", "n:3.000000"}},
        {"steps of a half",
         array + set("i", "n 0") + loop("fill", "lt", "6", store, "add", "0.5") + set("t", "n 0") +
             set("i", "n 0") + loop("sum", "lt", "6", update("t", "add"), "add", "0.5") + results,
         {"n:36.000000", "n:6.000000", "n:6.000000"}},
        {"the sum is the loop variable",
         array + set("i", "n 0") + loop("fill", "lt", "6", store, "add", "1") + set("t", "n 0") +
             set("i", "n 1") + loop("sum", "lt", "6", update("i", "add"), "add", "1") + results,
         {"n:0.000000", "n:7.000000", "n:6.000000"}},
        {"a sum that starts as a text",
         array + set("i", "n 0") + loop("fill", "lt", "6", store, "add", "1") + set("t", "s \"5\"") +
             set("i", "n 0") + loop("sum", "lt", "6", update("t", "add"), "add", "1") + results,
         {"n:20.000000", "n:6.000000", "n:6.000000"}},
        {"an array of texts: its elements are no numbers",
         "name \"a\"\npushs \"1,2,3\"\nassign\n" + set("t", "n 0") + set("i", "n 0") +
             loop("sum", "lt", "3", update("t", "add"), "add", "1") + results,
         {"n:6.000000", "n:3.000000", "n:3.000000"}},
        {"a member added to",
         ab + "pushn 0\nassign\n" + set("i", "n 0") +
             loop("top", "lt", "5", ab + ab + "num\npushn 2\nadd\nassign\n", "add", "1") + ab + "num",
         {"n:10.000000"}},
        {"a member multiplied, counting down",
         ab + "pushn 1\nassign\n" + set("i", "n 5") +
             loop("top", "gt", "0", ab + ab + "num\npushn 2\nmul\nassign\n", "sub", "1") + ab + "num",
         {"n:32.000000"}},
        {"a member that holds a text first, and one the update makes",
         ab + "pushs \"3\"\nassign\n" + set("i", "n 0") +
             loop("top", "lt", "5",
                  ab + ab + "num\npushn 1\nsub\nassign\n" + c + c + "num\npushn 1\nadd\nassign\n", "add",
                  "1") +
             ab + "num\n" + c + "num",
         {"n:-2.000000", "n:5.000000"}},
        {"a member whose step divides",
         ab + "pushn 64\nassign\n" + set("i", "n 0") +
             loop("top", "lt", "3", ab + ab + "num\npushn 2\ndiv\nassign\n", "add", "1") + ab + "num",
         {"n:8.000000"}},
        // Another constant step between the array step and the loop's own: the array step hands
        // on to a step that is not the one the chain noted last.
        {"a second counter stepped after the store",
         array + set("i", "n 0") + set("t", "n 0") +
             loop("fill", "lt", "6", store + "name \"t\"\nname \"t\"\nnum\npushn 2\nadd\nassign\n", "add",
                  "1") +
             results,
         {"n:12.000000", "n:6.000000", "n:6.000000"}},
        {"the loop variable stepped again after the sum",
         array + set("i", "n 0") + loop("fill", "lt", "6", store, "add", "1") + set("t", "n 0") +
             set("i", "n 0") +
             loop("sum", "lt", "6",
                  update("t", "add") + "name \"i\"\nname \"i\"\nnum\npushn 1\nadd\nassign\n", "add", "1") +
             results,
         {"n:6.000000", "n:6.000000", "n:6.000000"}},
        {"a test that fails with a jump the jump's checks refuse",
         array + set("i", "n 0") + loop("fill", "lt", "6", store, "add", "1"),
         {},
         1,
         true},
        {"the loop limit ends the loop",
         "name \"a\"\npushn 200000\nnewarr\nassign\n" + set("i", "n 0") +
             loop("fill", "lt", "200000", store, "add", "1"),
         {},
         1},
    };
    auto runFresh = [this](const Loop& c, bool asParts) {
        for (const char* name : {"a", "i", "t"}) world.universe()->ownVariables()->deleteByName(name);
        load(c.program, asParts);
        for (TScriptCom& command : script->code) {
            if (c.jumpOutOfCode && command.opcode == vm::opJf) {
                command.setNumber(-1);
                break;
            }
        }
        EXPECT_EQ(runMain(), c.status);
        std::vector<std::string> out = c.status == 0 ? stack() : std::vector<std::string>{};
        // What the run left in the variables, also after a stop.
        auto* i = static_cast<TKelnoVar*>(world.universe()->variables->find(TString("i")));
        auto* a = static_cast<TKelnoVar*>(world.universe()->variables->find(TString("a")));
        out.push_back("i=" + std::to_string(i ? i->readFloat() : -1));
        if (a) {
            const int size = a->getArraySize();
            out.push_back("size=" + std::to_string(size));
            if (size > 0) out.push_back("last=" + std::to_string(a->getArrayCellFloat(size - 1)));
        }
        return out;
    };
    for (const Loop& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> whole = runFresh(c, false);
        if (c.status == 0) {
            const std::vector<std::string> shown(whole.begin(),
                                                 whole.begin() + static_cast<long>(c.stack.size()));
            EXPECT_EQ(shown, c.stack);
        }
        EXPECT_EQ(runFresh(c, true), whole);
    }
    for (const char* name : {"a", "i", "t"}) world.universe()->ownVariables()->deleteByName(name);
}

TEST_F(InterpFused, ArithmeticWithConstantsMatchesItsParts) {
    const std::vector<Case> cases = {
        {"add", "pushn 7\npushn 5\nadd", {"n:12.000000"}},
        {"sub", "pushn 7\npushn 5\nsub", {"n:2.000000"}},
        {"mul", "pushn 7\npushn -2\nmul", {"n:-14.000000"}},
        {"div", "pushn 7\npushn 2\ndiv", {"n:3.500000"}},
        {"div by 0", "pushn 7\npushn 0\ndiv", {"n:0.000000"}},
        {"mod of a negative", "pushn -7\npushn 3\nmod", {"n:2.000000"}},
        {"mod by a negative", "pushn 7\npushn -3\nmod", {"n:-2.000000"}},
        {"mod by 0", "pushn 7\npushn 0\nmod", {"n:0.000000"}},
        {"pow", "pushn -2\npushn 3\npow", {"n:-8.000000"}},
        {"pow of a negative to a fraction", "pushn -2\npushn 0.5\npow", {"n:0.000000"}},
        {"land", "pushn 2\npushn 0\nland", {"n:0.000000"}},
        {"lor", "pushn 0\npushn 3\nlor", {"n:1.000000"}},
        {"empty stack stops", "pushn 5\nadd", {}, 1},
        {"lt", "pushn 2\npushn 3\nlt", {"n:1.000000"}},
        {"gt", "pushn 2\npushn 3\ngt", {"n:0.000000"}},
        {"le within the tolerance", "pushn 3.00005\npushn 3\nle", {"n:1.000000"}},
        {"ge of a text", "pushs \"10\"\npushn 9\nge", {"n:1.000000"}},
        {"compare empty stack stops", "pushn 5\nlt", {}, 1},
    };
    expectSameAsParts(cases);
}

// A loop test "dup; pushn K; compare; jf" compares the top number where it stands, and a step
// "pushn K; add; jmp" (or sub) takes its jump at once; the loop limit still counts each backward
// jump, and a top that is no number takes the commands' own way.
// A name of the loop and array steps that is a property of thiso's class (read through native
// code) makes the step run its commands one by one: the same results, caches on or off.
TEST_F(InterpFused, PropertiesInLoopAndArrayStepsRunTheirParts) {
    static TProperties* const table = [] {
        auto* made = new TProperties("InterpFusedThing", "TKelnoVar");
        made->addProperty(
            "p", 'd', [](TKelnoVar*) -> double { return 2; }, nullptr);
        made->resolveParent();
        return made;
    }();
    TProperties* const previous = runner->classTable;
    runner->classTable = table;
    const std::vector<Case> cases = {
        // a[i] = p and t = t + a[p] while i < 3, then p compared with 2
        {"index, value and bound",
         "name \"a\"\npushn 3\nnewarr\nassign\nname \"t\"\npushn 0\nassign\nname \"i\"\npushn 0\nassign\n"
         "top: name \"i\"\nnum\npushn 3\nlt\njf sum\nloop 0\nname \"a\"\nobj\nname \"i\"\nnum\nname "
         "\"p\"\nnum\nsetelem\n"
         "name \"t\"\nname \"t\"\nnum\nname \"a\"\nobj\nname \"p\"\nnum\nelem\nnum\nadd\nassign\n"
         "name \"i\"\nname \"i\"\nnum\npushn 1\nadd\nassign\njmp top\n"
         "sum: name \"p\"\nnum\npushn 2\nge\njf done\nname \"t\"\nnum\ndone: name \"a\"\nobj\npushn "
         "1\nelem\nnum",
         {"n:2.000000", "n:2.000000"}},
    };
    for (const char* name : {"a", "t", "i"}) world.universe()->ownVariables()->deleteByName(name);
    expectSameAsParts(cases);
    for (const char* name : {"a", "t", "i"}) world.universe()->ownVariables()->deleteByName(name);
    runner->classTable = previous;
}

TEST_F(InterpFused, CountingLoopsMatchTheirParts) {
    const std::vector<Case> cases = {
        {"up with lt",
         "pushn 0\ntop: dup\npushn 3\nlt\njf done\nloop 0\npushn 1\nadd\njmp top\ndone: pushn 10\nadd",
         {"n:13.000000"}},
        {"down with gt",
         "pushn 5\ntop: dup\npushn 2\ngt\njf done\nloop 0\npushn 1\nsub\njmp top\ndone: pushn 10\nadd",
         {"n:12.000000"}},
        {"le, then ge that holds",
         "pushn 0\ntop: dup\npushn 2\nle\njf done\npushn 1\nadd\njmp top\n"
         "done: dup\npushn 3\nge\njf never\npushn 1\nsub\nnever: pushn 0\nadd",
         {"n:2.000000"}},
        {"within the tolerance",
         "pushn 3.00005\ndup\npushn 3\nle\njf done\npushn 7\nswap\npop\ndone: pushn 0\nadd",
         {"n:7.000000"}},
        {"a text on top",
         "pushs \"1\"\ndup\npushn 3\nlt\njf done\npushn 5\ndone: pushn 0\nadd",
         {"s:1", "n:5.000000"}},
        {"the loop limit stops the jump",
         "pushn 0\ntop: dup\npushn 100000\nlt\njf done\npushn 1\nadd\njmp top\ndone: op 0",
         {},
         1},
        {"the loop count stops the loop",
         "pushn 0\ntop: dup\npushn 100000\nlt\njf done\nloop 0\npushn 1\nadd\njmp top\ndone: op 0",
         {},
         1},
        {"down by a quarter with ge",
         "pushn 2\ntop: dup\npushn 0.1\nge\njf done\nloop 0\npushn 0.25\nsub\njmp top\ndone: pushn 10\nadd",
         {"n:10.000000"}},
        {"up by one with le",
         "pushn 0\ntop: dup\npushn 3\nle\njf done\nloop 0\npushn 1\nadd\njmp top\ndone: pushn 0\nadd",
         {"n:4.000000"}},
        {"within the tolerance of the bound",
         "pushn 0\ntop: dup\npushn 2.99995\nlt\njf done\nloop 0\npushn 1\nadd\njmp top\ndone: pushn 0\nadd",
         {"n:3.000000"}},
        {"a body between the count and the step",
         "pushn 0\ntop: dup\npushn 7\nlt\njf done\nloop 0\npushn 2\nadd\npushn 1\nadd\njmp top\ndone: pushn "
         "0\nadd",
         {"n:9.000000"}},
    };
    expectSameAsParts(cases);
}

TEST_F(InterpFused, OperateAndAssignMatchesItsParts) {
    const std::string readX = "\nname \"x\"\nnum";
    const std::vector<std::string> programs = {
        "name \"x\"\npushn 7\npushn 2\nsub\nassign",  "name \"x\"\npushn 7\npushn 0\ndiv\nassign",
        "name \"x\"\npushn -7\npushn 3\nmod\nassign", "name \"x\"\npushn 2\npushn 10\npow\nassign",
        "name \"x\"\npushn 7\npushn 2\nland\nassign", "name \"x\"\npushn 7\npushn 3\nmul\nassign",
    };
    const std::vector<std::string> withConstant = {"0", "1", "-7", "0.5"};
    const char* operations[] = {"add", "sub", "mul", "div", "mod", "pow", "land", "lor"};
    std::vector<std::string> texts;
    for (const std::string& p : programs) texts.push_back(p + readX);
    // Both forms: b and a from the stack (208-215), and a constant for a (216-223).
    for (const char* operation : operations) {
        for (const std::string& c : withConstant) {
            texts.push_back("name \"x\"\npushn 7\npushn 9\nadd\npushn " + c + "\n" + operation + "\nassign" +
                            readX);
            texts.push_back("name \"x\"\npushn 6\npushn 4\nadd\npushn " + c + "\n" + operation + "\nassign" +
                            readX);
        }
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        load(text, false);
        ASSERT_TRUE(anyFused());
        const int fusedStatus = runMain();
        const std::vector<std::string> fused = stack();
        load(text, true);
        EXPECT_EQ(runMain(), fusedStatus);
        EXPECT_EQ(stack(), fused);
        EXPECT_EQ(fusedStatus, 0);
        EXPECT_EQ(fused.size(), 1u);
    }
}

TEST_F(InterpFused, DivisionByAConstantZeroAssignsZero) {
    for (bool asParts : {false, true}) {
        SCOPED_TRACE(asParts ? "parts" : "fused");
        load(
            "name \"x\"\npushn 3\nassign\nname \"x\"\nname \"x\"\nnum\npushn 0\ndiv\nassign\nname \"x\"\nnum",
            asParts);
        if (!asParts) {
            EXPECT_EQ(script->code[6].opcode, vm::opDivConstAssign);
        }
        EXPECT_EQ(runMain(), 0);
        EXPECT_EQ(stack(), std::vector<std::string>({"n:0.000000"}));
    }
}

TEST_F(InterpFused, AddsItsConstantOnceAndAJumpOntoTheAddRunsItAlone) {
    // Straight through: 20 5, 60 adds 5 once; jumping to the add adds the 2 below it.
    load("pushn 1\npushn 5\nadd", false);
    ASSERT_EQ(script->code[1].opcode, vm::opAddConst);
    EXPECT_EQ(runMain(), 0);
    EXPECT_EQ(stack(), std::vector<std::string>({"n:6.000000"}));

    load("pushn 1\npushn 2\njmp 4\npushn 5\nadd", false);
    ASSERT_EQ(script->code[3].opcode, vm::opAddConst);
    EXPECT_EQ(runMain(), 0);
    EXPECT_EQ(stack(), std::vector<std::string>({"n:3.000000"}));
}

// A number read or summed right before a ret goes back at once (the num or the add marked): a
// parameter read after the test of a recursion, a parameter read alone, the sum of two calls; a
// jump onto the num or onto the ret runs the commands from there alone. Each program runs marked
// and with every mark taken back, and must end alike.
TEST_F(InterpFused, ReturnsOfANumberMatchTheirParts) {
    // f runs twice: the second run finds the names' caches made.
    const std::string main =
        ".func \"f\" f\nmark\npushn 10\ncallf \"f\"\nmark\npushn 10\ncallf \"f\"\nadd\njmp done\n";
    struct Row {
        const char* name;
        std::string body;    // f, called with the one argument 10
        std::string result;  // twice f's
    };
    const std::vector<Row> rows = {
        {"a recursion returning its parameter below 2, else the sum of two calls",
         "f: .proc n\nname \"n\"\npushn 2\nlt\njf deeper\nname \"n\"\nnum\nret\n"
         "deeper: mark\nname \"n\"\nnum\npushn 1\nsub\ncallf \"f\"\n"
         "mark\nname \"n\"\nnum\npushn 2\nsub\ncallf \"f\"\nadd\nret\n",
         "n:110.000000"},
        {"the parameter read alone", "f: .proc n m\nname \"n\"\nnum\nret\n", "n:20.000000"},
        {"the test holds, another parameter (given no argument) returned",
         "f: .proc n m\nname \"n\"\npushn 20\nlt\njf big\n"
         "name \"m\"\nnum\nret\nbig: pushn 1\nret\n",
         "n:0.000000"},
        {"the test holds, a variable of the frame returned",
         "f: .proc n m\nname \"k\"\npushn 4\nassign\nname \"n\"\npushn 20\nlt\njf big\nname \"k\"\nnum\nret\n"
         "big: pushn 1\nret\n",
         "n:8.000000"},
        {"the test fails, the call's argument another parameter (given no argument)",
         "f: .proc n m\nname \"n\"\npushn 1\nlt\njf deeper\npushn 7\nret\n"
         "deeper: mark\nname \"m\"\nnum\npushn 1\nsub\ncallf \"f\"\nname \"n\"\nnum\nadd\nret\n",
         "n:34.000000"},
        {"a jump onto the num", "f: .proc n m\npushn 5\njmp at\nname \"n\"\nat: num\nret\n", "n:10.000000"},
        {"a jump onto the ret after the num", "f: .proc n m\npushn 9\njmp at\nname \"n\"\nnum\nat: ret\n",
         "n:18.000000"},
        {"a jump onto the ret after the add", "f: .proc n m\npushn 1\npushn 2\njmp at\nadd\nat: ret\n",
         "n:4.000000"},
        {"a sum returned", "f: .proc n m\nname \"n\"\nnum\nname \"n\"\nnum\nadd\nret\n", "n:40.000000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string program = main + row.body + "done: op 0";
        std::vector<std::string> marked;
        for (bool asParts : {false, true}) {
            load(program, asParts);
            if (!asParts) {
                bool anyReturnMark = false;
                for (const TScriptCom& command : script->code) anyReturnMark |= command.alsoRuns == vm::opRet;
                EXPECT_TRUE(anyReturnMark);
            }
            EXPECT_EQ(runMain(), 0);
            if (!asParts) {
                marked = stack();
                EXPECT_EQ(marked, std::vector<std::string>({row.result}));
            } else {
                EXPECT_EQ(stack(), marked);
            }
        }
    }
}

TEST_F(InterpFused, LocalSlotsMatchTheirParts) {
    const std::vector<Case> cases = {
        {"ldl num of a name",
         "name \"w\"\npushn 4\nassign\nname \"w\"\nstl 0\npop\nldl 0\nnum\nret",
         {"n:4.000000"}},
        {"ldl str", "name \"w\"\npushs \"t\"\nassign\nname \"w\"\nstl 0\npop\nldl 0\nstr\nret", {"s:t"}},
        {"ldl num of a missing variable", "ldl 3\nnum\nret", {"n:0.000000"}},
        {"ldl obj", "ldl 0\nobj\npop\npushn 1\nret", {"n:1.000000"}},
        {"ldl dup",
         "name \"w\"\npushn 4\nassign\nname \"w\"\nstl 0\npop\nldl 0\ndup\nnum\nswap\nnum\nadd\nret",
         {"n:8.000000"}},
        {"ldl dec pop",
         "name \"w\"\npushn 4\nassign\nname \"w\"\nstl 0\npop\nldl 0\ndec\npop\nname \"w\"\nnum\nret",
         {"n:3.000000"}},
        {"slot out of range", "ldl 1024\nnum\nret", {}, 1},
        {"negative slot", "ldl -1\ninc\npop\npushn 1\nret", {}, 1},
    };
    expectSameAsParts(cases);

    // Without a frame the slot opcodes stop the run.
    for (const char* program : {"ldl 0\nnum", "ldl 0\ninc\npop", "ldl 0\ndup", "pushn 1\nref\nstl 0"}) {
        SCOPED_TRACE(program);
        load(program, false);
        ASSERT_TRUE(anyFused());
        EXPECT_EQ(runMain(), 1);
    }
}

TEST_F(InterpFused, IncrementOfASlotChangesItsVariableAndLeavesTheStack) {
    for (bool asParts : {false, true}) {
        SCOPED_TRACE(asParts ? "parts" : "fused");
        // 7 stays below as a witness of the stack.
        load(inFunction("name \"w\"\npushn 4\nassign\nname \"w\"\nstl 0\npop\npushn 7\nldl 0\ninc\npop\n"
                        "name \"w\"\nnum\nadd\nret"),
             asParts);
        EXPECT_EQ(runMain(), 0);
        // 7 + 5: the variable holds 5 and the 7 was still on top when it was read.
        EXPECT_EQ(stack(), std::vector<std::string>({"n:12.000000"}));
    }
}

TEST_F(InterpFused, StoredNameStaysUnresolvedUntilTheSlotIsPushed) {
    // The function suspends at its end, so its frame and slots can be looked at.
    struct Step {
        const char* name;
        const char* body;
        int slotKind;
    };
    const std::vector<Step> steps = {
        {"stored and popped", "name \"v\"\nref\nstl 0\npop\npushn 1\nsleep", Cell::kindNamedMember},
        {"then pushed", "name \"v\"\nref\nstl 0\npop\nldl 0\npop\npushn 1\nsleep", Cell::kindResolvedMember},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        load(inFunction(step.body), false);
        ASSERT_TRUE(anyFused());
        EXPECT_EQ(runMain(), 2);
        ASSERT_NE(machine.currentFrame, nullptr);
        Cell* slot = machine.currentFrame->localSlot(0);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->kind, step.slotKind);
        if (step.slotKind == Cell::kindNamedMember) {
            EXPECT_EQ(std::string(slot->text.text()), "v");
            EXPECT_EQ(machine.currentFrame->findVar(TString("v")), nullptr);
            EXPECT_EQ(runner->findVar(TString("v")), nullptr);
        } else {
            // The variable was made when the slot was pushed.
            EXPECT_NE(slot->object(), nullptr);
        }
    }
    // Run as parts, the reference resolves the name at once.
    load(inFunction("name \"v\"\nref\nstl 0\npop\npushn 1\nsleep"), true);
    EXPECT_EQ(runMain(), 2);
    ASSERT_NE(machine.currentFrame, nullptr);
    EXPECT_EQ(machine.currentFrame->localSlot(0)->kind, Cell::kindResolvedMember);
}

TEST_F(InterpFused, NamedMembersOfAnObject) {
    TKelnoVar* holder = world.addObject("holder");
    const std::vector<Case> cases = {
        {"member then num",
         "name \"holder\"\nobj\nname \"m\"\nmember\npushn 6\nassign\n"
         "name \"holder\"\nobj\nname \"m\"\nmember\nnum",
         {"n:6.000000"}},
        {"member then str",
         "name \"holder\"\nobj\nname \"t\"\nmember\npushs \"x\"\nassign\n"
         "name \"holder\"\nobj\nname \"t\"\nmember\nstr",
         {"s:x"}},
        {"member then ref", "name \"holder\"\nobj\nname \"m\"\nmember\nref", {"member:set"}},
        {"member of a number empties the name",
         "pushn 3\nname \"m\"\nmember\npushn 1",
         {"name:", "n:1.000000"}},
        {"member then obj", "name \"holder\"\nobj\nname \"m\"\nmember\nobj", {"o:m"}},
        {"name then obj", "name \"holder\"\nobj", {"o:holder"}},
        {"member on an empty stack stops", "name \"m\"\nmember\nnum", {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.program, false);
        ASSERT_TRUE(anyFused());
        EXPECT_EQ(runMain(), c.status);
        if (c.status == 0) {
            EXPECT_EQ(stack(), c.stack);
        }
        // Run as parts, `member` takes the pushed name as it is and gives the same result.
        machine.reset();
        load(c.program, true);
        EXPECT_EQ(runMain(), c.status);
        if (c.status == 0) {
            EXPECT_EQ(stack(), c.stack);
        }
        machine.reset();
    }
    TKelnoVar* member = holder->findVar(TString("m"));
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->readFloat(), 6);
}

TEST_F(InterpFused, ElementAtAConstantIndexMatchesItsParts) {
    TKelnoVar* holder = world.addObject("holder");
    holder->writeFloat(7);
    const std::vector<Case> cases = {
        {"element of a number array", "pushn 3\nnewarr\npushn 1\nelem", {"n:0.000000"}},
        {"element of a general array",
         "pushn 2\nnewarr\npushn 3\nadddim\npushn 1\nelem\nsize",
         {"n:3.000000"}},
        {"past the end gives null", "pushn 2\nnewarr\npushn 3\nadddim\npushn 5\nelem", {"o:null"}},
        {"element 0 of a plain variable is the variable",
         "name \"holder\"\nobj\npushn 0\nelem\nnum",
         {"n:7.000000"}},
        {"a text has no elements", "pushs \"x\"\npushn 0\nelem", {"n:0.000000"}},
        {"nothing to read from stops", "pushn 1\nelem", {}, 1},
    };
    expectSameAsParts(cases);
}

}  // namespace

}  // namespace interp_fused_test

// Reads of a name that a bind of the same call bound before them: the loader marks them
// (TScriptCom::boundPosition) and the interpreter takes the variable from the frame's record
// (TScriptMachineImpl::boundReads counts it). Every spelling gives what a full search gives, with
// the caches off too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vm/NameResolution.h"
#include "vm/Opcodes.h"
#include "vm/TScriptCom.h"
#include "vm/tests/InterpTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace interp_bound_read_test {

namespace {

class InterpBoundRead : public vm_test::InterpFixture {
protected:
    void TearDown() override {
        vm::setResolutionCaches(true);
        InterpFixture::TearDown();
    }
    double top() const { return machine.topIndex >= 0 ? machine.cellAt(machine.topIndex)->number : -1; }
    // The marks the loader gave the commands naming text: each one's boundPosition.
    std::vector<int> marksOf(const char* text) const {
        std::vector<int> marks;
        for (const TScriptCom& command : script->code) {
            if (command.storedOpcode() == vm::opName && command.text == TString(text))
                marks.push_back(command.boundPosition);
        }
        return marks;
    }
};

// The main code sets the global x to 7 and gives f(4)'s value; g binds its own n and gives 1.
std::string program(const std::string& body) {
    return ".func \"f\" f\n.func \"g\" g\n"
           "name \"x\"\npushn 7\nassign\nmark\npushn 4\ncallf \"f\"\nret\n"
           "g: .proc n\npushn 1\nret\n"
           "f: " +
           body;
}

TEST_F(InterpBoundRead, SpellingsTakeTheRecordOnlyWhereABindComesFirst) {
    struct Row {
        const char* name;
        std::string body;
        double result;
        // Whether the run reads a bound name from the frame's record.
        bool fast;
    };
    const std::string bindX5 = "mark\npushn 5\nmark\nname \"x\"\nbind\n";
    const std::vector<Row> rows = {
        {"a parameter", ".proc n\nname \"n\"\nnum\npushn 1\nadd\nret\n", 5, true},
        {"a parameter compared before a jump",
         ".proc n\nname \"n\"\nnum\npushn 2\nlt\njf big\npushn 0\nret\n"
         "big: name \"n\"\nnum\nret\n",
         4, true},
        {"a local bound in the body", ".proc n\n" + bindX5 + "name \"x\"\nnum\nname \"n\"\nnum\nadd\nret\n",
         9, true},
        {"a local shadowing a global, the global read again after the return",
         bindX5 + "name \"x\"\nnum\nret\n", 5, true},
        {"a name bound after a call", "mark\npushn 1\ncallf \"g\"\npop\n" + bindX5 + "name \"x\"\nnum\nret\n",
         5, true},
        {"a name bound only by the function called",
         "mark\npushn 1\ncallf \"g\"\npop\nname \"n\"\nnum\nret\n", 0, false},
        {"a bind in a branch not taken", "pushn 0\njf read\n" + bindX5 + "read: name \"x\"\nnum\nret\n", 7,
         false},
        {"a bind after a read", "name \"x\"\nnum\n" + bindX5 + "name \"x\"\nnum\nadd\nret\n", 12, true},
        {"a read after a second bind of other names",
         ".proc n\nmark\npushn 5\nmark\nname \"y\"\nbind\n"
         "name \"n\"\nnum\nret\n",
         4, false},
        {"a scope keyword bound as a parameter", ".proc this\nname \"this\"\nnum\nret\n", 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const bool caches : {true, false}) {
            SCOPED_TRACE(caches ? "caches on" : "caches off");
            // Loaded anew: f's first call starts with a frame of its own, the second run's call
            // takes that frame back from the pool.
            load(program(row.body));
            vm::setResolutionCaches(caches);
            for (const char* run : {"a new frame", "a reused frame"}) {
                SCOPED_TRACE(run);
                const uint64_t before = machine.boundReads;
                EXPECT_EQ(runMain(), 3);
                EXPECT_EQ(top(), row.result);
                // The global keeps its value: no bind of the function reached it.
                TScriptProperty* property = nullptr;
                TKelnoVar* global = nullptr;
                vm::resolveNameHashed(nullptr, nullptr, TString("x"), getNameHash(TString("x")), false,
                                      property, global);
                ASSERT_NE(global, nullptr);
                EXPECT_EQ(global->readFloat(), 7);
                // Counted only on the first: the reused run may answer from the frame's kept
                // read, which counts nothing.
                if (run == std::string("a new frame")) {
                    EXPECT_EQ(machine.boundReads > before, caches && row.fast);
                }
            }
        }
    }
}

// A frame taken back from its function's pool holds none of its last call's names: a read that
// comes before this call's bind finds the global, as on the first call, at every depth of a
// recursion (whose deeper frames are new on the first run and reused on the next).
TEST_F(InterpBoundRead, AReusedFrameReadsANameBeforeItsBindAsANewOneDoes) {
    struct Row {
        const char* name;
        std::string body;
        double result;
    };
    const std::string readX = "name \"x\"\nnum\n";
    const std::string bindX5 = "mark\npushn 5\nmark\nname \"x\"\nbind\n";
    const std::vector<Row> rows = {
        {"no entry", readX + bindX5 + readX + "add\nret\n", 12},
        {"an entry, then a local", ".proc n\n" + readX + bindX5 + readX + "add\nname \"n\"\nnum\nadd\nret\n",
         16},
        {"a local bound under the entry's name list",
         ".proc n\n" + readX + "mark\npushn 5\npushn 6\nmark\nname \"x\"\nname \"n\"\nbind\n" + readX +
             "add\nname \"n\"\nnum\nadd\nret\n",
         18},
        // f(n) = 7 + 5 + f(n - 1) down to f(0): five frames.
        {"a recursion",
         ".proc n\n" + readX + bindX5 + readX +
             "add\npushn 0\nname \"n\"\nnum\nlt\njf done\nmark\nname \"n\"\nnum\npushn 1\nsub\n"
             "callf \"f\"\nadd\ndone: ret\n",
         60},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        load(program(row.body));
        for (const bool caches : {true, false}) {
            SCOPED_TRACE(caches ? "caches on" : "caches off");
            vm::setResolutionCaches(caches);
            for (int run = 1; run <= 3; ++run) {
                SCOPED_TRACE(run);
                EXPECT_EQ(runMain(), 3);
                EXPECT_EQ(top(), row.result);
            }
        }
    }
}

// A local that a reused frame binds again starts as a new variable would: nothing of what the
// last call left in it (a member) shows, and the frames of a recursion keep their locals apart.
TEST_F(InterpBoundRead, ALocalBoundAgainOnAReusedFrameStartsAsANewOne) {
    struct Row {
        const char* name;
        std::string body;
        double result;
    };
    const std::string bindX5 = "mark\npushn 5\nmark\nname \"x\"\nbind\n";
    const std::string xy = "name \"x\"\nobj\nname \"y\"\nmember\n";
    const std::vector<Row> rows = {
        // x.y, then n, before this call sets x.y to 3.
        {"a member the last call gave the local",
         ".proc n\n" + bindX5 + xy + "num\nname \"n\"\nnum\nadd\n" + xy + "pushn 3\nassign\nret\n", 4},
        // f(n) binds x = n and gives x + f(n - 1): 4 + 3 + 2 + 1 + 0.
        {"a local at every depth of a recursion",
         ".proc n\nmark\nname \"n\"\nnum\nmark\nname \"x\"\nbind\npushn 0\nname \"n\"\nnum\nlt\n"
         "jf done\nmark\nname \"n\"\nnum\npushn 1\nsub\ncallf \"f\"\nname \"x\"\nnum\nadd\nret\n"
         "done: name \"x\"\nnum\nret\n",
         10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        load(program(row.body));
        for (const bool caches : {true, false}) {
            SCOPED_TRACE(caches ? "caches on" : "caches off");
            vm::setResolutionCaches(caches);
            for (int run = 1; run <= 3; ++run) {
                SCOPED_TRACE(run);
                EXPECT_EQ(runMain(), 3);
                EXPECT_EQ(top(), row.result);
            }
        }
    }
}

// What the loader decides, command by command: the reads after the bind are marked with the
// name's position in it (plus 1), the names the bind takes and the reads before it are not.
TEST_F(InterpBoundRead, TheLoaderMarksReadsAfterTheBindWithTheNamesPosition) {
    load(program(".proc a b\nname \"x\"\nnum\nname \"b\"\nnum\nname \"a\"\nnum\nadd\nadd\nret\n"));
    // x: the main code's assignment and the read in f, neither bound.
    EXPECT_EQ(marksOf("x"), (std::vector<int>{0, 0}));
    // The entry's name, then the read: a is the first parameter, on top when the bind runs.
    EXPECT_EQ(marksOf("a"), (std::vector<int>{0, 1}));
    EXPECT_EQ(marksOf("b"), (std::vector<int>{0, 2}));
    // g's entry binds its own n, which g never reads.
    EXPECT_EQ(marksOf("n"), (std::vector<int>{0}));
}

// Code reached from two functions, only one of which binds the name first, and a loop back over a
// bind: what holds on one path only is not marked.
TEST_F(InterpBoundRead, PathsThatDisagreeLeaveTheReadUnmarked) {
    struct Row {
        const char* name;
        std::string text;
        std::vector<int> marks;
    };
    const std::vector<Row> rows = {
        {"a body shared by a function without the bind",
         ".func \"f\" f\n.func \"h\" shared\nret\nf: .proc v\nshared: name \"v\"\nnum\nret\n",
         {0, 0}},
        {"the same body entered only through the bind",
         ".func \"f\" f\nret\nf: .proc v\nname \"v\"\nnum\nret\n",
         {0, 1}},
        {"a jump back to before a second bind of the name",
         ".func \"f\" f\nret\nf: .proc v\nagain: name \"v\"\nnum\njf done\nmark\npushn 0\nmark\nname \"w\"\n"
         "name \"v\"\nbind\njmp again\ndone: pushn 1\nret\n",
         {0, 0, 0}},
        {"a jump onto the bind's names",
         ".func \"f\" f\nret\nf: mark\npushn 1\nmark\nname \"v\"\ninto: name \"v\"\n"
         "bind\nname \"v\"\nnum\npushn 0\njt into\nret\n",
         {0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        load(row.text);
        EXPECT_EQ(marksOf("v"), row.marks);
    }
}

// A recursion as a server's compiler writes it (every read "name n; num"): the record serves every
// depth, and the result is the full search's.
TEST_F(InterpBoundRead, ARecursionReadsItsParameterFromTheRecordAtEveryDepth) {
    load(vm_test::fibProgram(15, true));
    for (const bool caches : {true, false}) {
        SCOPED_TRACE(caches ? "caches on" : "caches off");
        vm::setResolutionCaches(caches);
        const uint64_t before = machine.boundReads;
        EXPECT_EQ(runMain(), 3);
        EXPECT_EQ(top(), 610);
        EXPECT_EQ(machine.boundReads > before, caches);
    }
}

}  // namespace

}  // namespace interp_bound_read_test

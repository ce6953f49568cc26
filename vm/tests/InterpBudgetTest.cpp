// The element budget of a run, and temporaries freed when they are popped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/TKelnoVar.h"
#include "script/TScriptState.h"
#include "vm/TVarHandle.h"
#include "vm/tests/InterpTestSupport.h"

namespace {

std::string repeated(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

class InterpBudget : public vm_test::InterpFixture {
protected:
    void TearDown() override {
        if (runner->scriptState) runner->scriptState->elementBudget = TScriptState::defaultElementBudget;
        InterpFixture::TearDown();
    }
};

TEST_F(InterpBudget, CommandsThatMakeElementsStopAtTheBudget) {
    struct Case {
        const char* name;
        std::string program;
        const char* message;  // null: the run passes
    };
    const std::string array100 = "pushn 100\nnewarr\n";
    const std::vector<Case> cases = {
        {"newarr within the budget", "pushn 1000\nnewarr\nret", nullptr},
        {"newarr beyond it", "pushn 1001\nnewarr\nret", "Element budget exceeded by newarr at command 1"},
        {"two arrays share one budget", "pushn 600\nnewarr\npop\npushn 600\nnewarr\nret",
         "Element budget exceeded by newarr at command 4"},
        {"adddim counts the product of the sizes", array100 + "pushn 9\nadddim\nret", nullptr},
        {"adddim beyond it", array100 + "pushn 10\nadddim\nret", "Element budget exceeded by adddim at command 3"},
        {"setsize counts what it adds",
         "name \"a\"\npushn 0\nassign\nname \"a\"\nobj\npushn 900\nsetsize\nname \"a\"\nobj\npushn 1002\nsetsize",
         "Element budget exceeded by setsize at command 10"},
        {"append counts one", array100 + "top: dup\npushn 1\nappend\njmp top", "by append"},
        {"append of an array into itself counts its copy", array100 + "top: dup\ndup\nappend\njmp top",
         "by append at command 4"},
        {"insert", array100 + "top: dup\npushn 1\npushn 0\ninsert\njmp top", "by insert"},
        {"setorappend appending", array100 + "top: dup\npushn 1\npushn -1\nsetorappend\njmp top", "by setorappend"},
        {"setelem counts the copy it stores", array100 + "dup\npushn 0\npushn 500\nnewarr\nsetelem\nret",
         "Element budget exceeded by setelem at command 6"},
        {"array literal", "mark\n" + repeated("pushn 1\n", 1001) + "arrlit\nret",
         "Element budget exceeded by arrlit at command 1002"},
        {"tokenize", "pushs \"" + repeated("a ", 1001) + "\"\npushs \" \"\ntokenize\nret",
         "Element budget exceeded by tokenize at command 2"},
        {"findallstr", "pushs \"" + std::string(1001, 'a') + "\"\npushs \"a\"\nfindallstr\nret",
         "Element budget exceeded by findallstr at command 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.program);
        runner->scriptState->elementBudget = 1000;
        runner->setMaxLoopLimit(1000000);
        world.clearDebugMessages();
        const int status = runMain();
        if (!c.message) {
            EXPECT_NE(status, 1);
            EXPECT_TRUE(world.debugMessages().empty());
        } else {
            EXPECT_EQ(status, 1);
            ASSERT_EQ(world.debugMessages().size(), 1u);
            EXPECT_NE(world.debugMessages()[0].find(c.message), std::string::npos) << world.debugMessages()[0];
        }
        machine.reset();
    }
    runner->setMaxLoopLimit(TScriptState::defaultLoopLimit);
}

// The reproducers at the default budget: each ends its run with the message, and the next run
// of the object goes on as usual.
TEST_F(InterpBudget, HugeArraysEndTheRunAndTheNextRunGoesOn) {
    const std::vector<std::string> programs = {
        "pushn 10000\nnewarr\npushn 10000\nadddim\nret",
        "top: loop 0\npushn 10000\nnewarr\npop\njmp top",
    };
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        load(program);
        world.clearDebugMessages();
        EXPECT_EQ(runMain(), 1);
        ASSERT_EQ(world.debugMessages().size(), 1u);
        EXPECT_EQ(world.debugMessages()[0].rfind("Element budget exceeded", 0), 0u);
        machine.reset();
    }
    EXPECT_EQ(run("pushn 10000\nnewarr\nsize\nret"), 3);
    EXPECT_EQ(machine.topCell->number, 10000);
}

// A popped temporary array that nothing else refers to goes at once; one that a cell, a handle
// or a reference to one of its elements still reaches stays until the end of the run.
TEST_F(InterpBudget, PoppedTemporariesAreFreedWhenNothingRefersToThem) {
    struct Case {
        const char* name;
        const char* program;
        bool holdElement;
        int left;
    };
    const std::vector<Case> cases = {
        {"alone", "pushn 3\nnewarr\nret", false, 0},
        {"another cell holds it", "pushn 3\nnewarr\ndup\nret", false, 1},
        {"an element is held", "pushn 3\nnewarr\nret", true, 1},
        {"not an array", "pushs \"x\"\nret", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(run(c.program), 3);
        const int before = machine.temporaryCount();
        TVarHandle element;
        if (c.holdElement) element.set(machine.topCell->object()->getArrayCellObject(1));
        TScriptStackCell* popped = machine.topCell;
        machine.pop();
        machine.releasePopped(popped);
        EXPECT_EQ(machine.temporaryCount(), before == 0 ? 0 : c.left);
        if (c.holdElement) { EXPECT_NE(element.get(), nullptr); }
        machine.reset();
    }
}

}  // namespace

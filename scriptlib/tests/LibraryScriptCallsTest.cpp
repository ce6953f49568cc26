// The library's functions called from compiled code: the machine fills their slots from the
// signature letters and stores their results.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/TScriptMachine.h"
#include "script/TScriptUniverse.h"
#include "scriptlib/tests/LibraryTestSupport.h"
#include "vm/tests/InterpTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace library_script_calls_test {

namespace {

using library_test::str;

// An NPC that records the events it receives, with the parameters as they were then.
class RecordingNpc : public TKelnoVar {
public:
    explicit RecordingNpc(const TString& name) : TKelnoVar(name) {}
    void receiveEvent(const TString&, const TString& event, TKelnoVar* params) override {
        events.push_back(str(event) + "(" + str(params ? params->readString() : TString()) + ")");
    }
    std::vector<std::string> events;
};

class LibraryScriptCalls : public vm_test::InterpFixture {
protected:
    // Runs the program, which must return a value, and gives the returned cell.
    const TScriptStackCell* result(const std::string& program) {
        EXPECT_EQ(run(program), 3);
        EXPECT_EQ(machine.topIndex, 0);
        return machine.topCell;
    }
};

TEST_F(LibraryScriptCalls, VectoraddTakesTwoTexts) {
    const TScriptStackCell* cell = result(
        "mark\n"
        "pushs \"4 5 6\"\n"
        "pushs \"1,2,3\"\n"
        "callf \"vectoradd\"\n"
        "ret");
    ASSERT_EQ(cell->kind, TScriptStackCell::kindText);
    EXPECT_EQ(str(cell->text), "5,7,9");
}

TEST_F(LibraryScriptCalls, Format2TakesATextAndAnArray) {
    const TScriptStackCell* cell = result(
        "mark\n"
        "mark\n"
        "pushn 1.5\n"
        "pushn 2.99995\n"
        "arrlit\n"
        "pushs \"%d items cost %s\"\n"
        "callf \"format2\"\n"
        "ret");
    ASSERT_EQ(cell->kind, TScriptStackCell::kindText);
    EXPECT_EQ(str(cell->text), "3 items cost 1.5");
}

TEST_F(LibraryScriptCalls, FindPathInArrayTakesArraysAndWholeNumbers) {
    // tiles = [[0, 0], [0, 1]]: column 1 ends in the stop tile 1, reached going down first. The
    // walk set is an empty array (no rule), the no-walk and no-stop sets are numbers (null
    // objects).
    const TScriptStackCell* cell = result(
        "mark\n"
        "pushn 10.2\n"             // limit
        "pushn -0.00005\n"         // start y: 0
        "pushn 0\n"                // start x
        "pushn 0\n"                // no-stop set: null
        "mark\npushn 1\narrlit\n"  // stop set [1]
        "pushn 0\n"                // no-walk set: null
        "mark\narrlit\n"           // walk set []
        "mark\n"
        "mark\npushn 1\npushn 0\narrlit\n"
        "mark\npushn 0\npushn 0\narrlit\n"
        "arrlit\n"  // tiles
        "callf \"findPathInArray\"\n"
        "ret");
    ASSERT_EQ(cell->kind, TScriptStackCell::kindObject);
    TKelnoVar* path = cell->object();
    ASSERT_NE(path, nullptr);
    std::vector<std::string> points;
    for (int i = 0; i < path->getArraySize(); ++i) {
        points.push_back(str(path->getArrayCellObject(i)->readString()));
    }
    EXPECT_EQ(points, (std::vector<std::string>{"0,0", "0,1", "1,1"}));
}

// The optional last argument arrives as one temporary holding it, or as an array of several.
TEST_F(LibraryScriptCalls, CallnpcTakesItsEventFromTheRemainingArguments) {
    auto* npc = new RecordingNpc("target");
    world.universe()->addObject(npc);
    world.universe()->npcs->add(npc);
    currentNPC = world.addNpc("caller");
    result(
        "mark\n"
        "pushs \"ev\"\n"
        "pushn 0\n"
        "callf \"callnpc\"\n"
        "ret");
    result(
        "mark\n"
        "pushn 2\n"
        "pushn 1\n"
        "pushs \"hit\"\n"
        "pushn 0\n"
        "callf \"callnpc\"\n"
        "ret");
    // Without a parameter nothing is sent.
    result(
        "mark\n"
        "pushn 0\n"
        "callf \"callnpc\"\n"
        "ret");
    currentNPC = nullptr;
    world.universe()->npcs->remove(npc);
    EXPECT_EQ(npc->events, (std::vector<std::string>{"ev()", "hit(1,2)"}));
}

}  // namespace

}  // namespace library_script_calls_test

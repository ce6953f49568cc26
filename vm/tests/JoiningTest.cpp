// Joining and leaving classes with their rights, the function variables they leave behind,
// classes joined from handlers, events held while class code is missing, paused objects, and
// the named-object services.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/hooks.h"
#include "script/TScriptFunction.h"
#include "script/hooks.h"
#include "vm/TCompiledScript.h"
#include "vm/tests/ScriptStateTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace joining_test {

namespace {

using vm_test::appendingHandler;

// A program whose functions of those names each return 0.
std::string functionsProgram(const std::vector<std::string>& names) {
    std::string program = "pushn 0\nret\n";
    for (size_t i = 0; i < names.size(); ++i) program += "f" + std::to_string(i) + ": pushn 0\nret\n";
    for (size_t i = 0; i < names.size(); ++i)
        program += ".func \"" + names[i] + "\" f" + std::to_string(i) + "\n";
    return program;
}

class Joining : public vm_test::StateFixture {
protected:
    Joining() { savedServer = currentServerName(); }
    ~Joining() override { currentServerName() = savedServer; }

    TCompiledScript* classWithCode(const char* name, const std::string& program) {
        auto* cls = vm::asCompiledScript(world.universe()->getClass(name, false));
        if (cls) cls->loadCode(vm_test::assembledBytes(program));
        return cls;
    }
    static TCompiledScript* scriptOf(TKelnoVar* object) {
        return object && object->scriptState ? vm::asCompiledScript(object->scriptState->compiledScript)
                                             : nullptr;
    }
    // The function that the object's variable of that name refers to; null when none.
    static TScriptFunction* functionVariable(TKelnoVar* object, const char* name) {
        TKelnoVar* var = object->findVar(name);
        return var ? dynamic_cast<TScriptFunction*>(var->readObject()) : nullptr;
    }
    static std::vector<std::string> joinedNames(TKelnoVar* object) {
        std::vector<std::string> names;
        TCompiledScript* script = scriptOf(object);
        for (int i = 0; script && script->joinedClasses && i < script->joinedClasses->count(); ++i)
            names.emplace_back(static_cast<TScript*>(script->joinedClasses->get(i))->name.text());
        return names;
    }

    TString savedServer;
};

using Names = std::vector<std::string>;

// A joined class that loads new code is attached again on the object's next pass, even when the
// clock has not moved since the object was linked (the test clock stands still).
TEST_F(Joining, AReloadedClassIsAttachedAgainWithinOneClockReading) {
    TCompiledScript* cls = classWithCode("cls", functionsProgram({"f"}));
    TKelnoVar* o = objectWithCode("o", functionsProgram({"own"}));
    stateOf(o)->joinClass("cls", false);
    tick();
    ASSERT_NE(functionVariable(o, "f"), nullptr);
    EXPECT_EQ(functionVariable(o, "g"), nullptr);
    cls->loadCode(vm_test::assembledBytes(functionsProgram({"f", "g"})));
    o->receiveEvent(TString("poke"));
    tick();
    EXPECT_NE(functionVariable(o, "g"), nullptr);
}

TEST_F(Joining, JoiningTwiceJoinsOnce) {
    TCompiledScript* cls = classWithCode("cls", functionsProgram({"f"}));
    TKelnoVar* o = objectWithCode("o", functionsProgram({"own"}));
    stateOf(o)->joinClass("cls", false);
    o->joinClass("cls");
    EXPECT_EQ(joinedNames(o), Names{"cls"});
    EXPECT_EQ(cls->joinCount(), 1);
    EXPECT_TRUE(o->isInClass("cls"));
    EXPECT_EQ(functionVariable(o, "f"), cls->findFunction("f"));

    // An object without code gets a script to join with; a list naming the class twice joins it
    // once too.
    TKelnoVar* p = object("p");
    p->joinClass("cls");
    EXPECT_EQ(joinedNames(p), Names{"cls"});
    stateOf(p)->setJoinedClasses("cls,cls");
    EXPECT_EQ(joinedNames(p), Names{"cls"});
    EXPECT_EQ(cls->joinCount(), 2);
    // Nameless classes are not asked for.
    p->joinClass(TString());
    EXPECT_EQ(world.universe()->findClass(TString()), nullptr);
}

TEST_F(Joining, RightsOfClassesObjectsAndServers) {
    struct Case {
        const char* name;
        const char* className;
        const char* serverAtCreation;  // gives the class its rights level
        const char* serverAtJoin;
        int objectLevel;
        bool joined;
    };
    const std::vector<Case> cases = {
        {"ordinary class", "c0", "gameserver", "gameserver", 0, true},
        {"login class on a game server", "c1", "login1", "gameserver", 0, false},
        {"login class on a login server", "c2", "login1", "loginmain", 0, true},
        {"server names compare in lower case", "c3", "LOGINX", "LoginY", 0, true},
        {"login class for a login-level object", "c4", "login1", "gameserver", 1, true},
        {"offline class on a login server", "c5", "Offline", "login1", 0, false},
        {"offline class offline", "c6", "Offline", "Offline", 0, true},
        {"server-side classes are ordinary", "kani::c7", "login1", "gameserver", 0, true},
    };
    classWithCode("plain", functionsProgram({"p"}));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        currentServerName() = c.serverAtCreation;
        classWithCode(c.className, functionsProgram({"x"}));
        currentServerName() = c.serverAtJoin;
        TKelnoVar* o = objectWithCode(("o" + std::to_string(n++)).c_str(), functionsProgram({"own"}));
        o->setProtectedObject(c.objectLevel);
        o->joinClass("plain");
        o->joinClass(c.className);
        EXPECT_EQ(o->isInClass(c.className), c.joined);
        EXPECT_EQ(functionVariable(o, "x") != nullptr, c.joined);
        // A refused class leaves the others joined.
        EXPECT_TRUE(o->isInClass("plain"));
    }
}

TEST_F(Joining, JoinedClassesListLeavesTheOthersAndOrdersTheFunctions) {
    TCompiledScript* a = classWithCode("a", functionsProgram({"f", "g", "onlyA"}));
    TCompiledScript* b = classWithCode("b", functionsProgram({"f", "g", "h"}));
    TCompiledScript* c = classWithCode("c", functionsProgram({"cfun"}));
    TKelnoVar* o = objectWithCode("o", functionsProgram({"f"}));
    o->joinClass("c");
    ASSERT_EQ(functionVariable(o, "cfun"), c->findFunction("cfun"));

    o->setMemberString("joinedclasses", "a,b");
    EXPECT_EQ(joinedNames(o), (Names{"a", "b"}));
    EXPECT_FALSE(o->isInClass("c"));
    EXPECT_EQ(c->joinCount(), 0);
    ASSERT_NE(o->findVar("cfun"), nullptr);
    EXPECT_EQ(functionVariable(o, "cfun"), nullptr) << "emptied when c was left";
    EXPECT_EQ(o->findVar("cfun")->readString(), "");

    EXPECT_EQ(functionVariable(o, "f"), scriptOf(o)->findFunction("f")) << "the own function wins";
    EXPECT_NE(functionVariable(o, "f"), a->findFunction("f"));
    EXPECT_EQ(functionVariable(o, "g"), a->findFunction("g")) << "the first class listed wins";
    EXPECT_EQ(functionVariable(o, "h"), b->findFunction("h"));
    EXPECT_EQ(functionVariable(o, "onlyA"), a->findFunction("onlyA"));

    // The empty list leaves everything.
    o->setMemberString("joinedclasses", "");
    EXPECT_TRUE(joinedNames(o).empty());
    EXPECT_EQ(functionVariable(o, "g"), nullptr);
}

// The handler of "bye" leaves class a (and, in the second program, joins it again), and records
// in "during" whether a was still joined.
TEST_F(Joining, LeavingFromAHandlerTakesEffectAfterTheEvent) {
    const std::string leave = "mark\npushs \"a\"\nthiso\ncallm \"leave\"\npop\n";
    const std::string joinAgain = "mark\npushs \"a\"\nthiso\ncallm \"join\"\npop\n";
    const std::string record = R"(
            name "during"
            mark
            pushs "a"
            thiso
            callm "isinclass"
            assign
            pushn 0
            ret
      .func "onBye" h
    )";
    struct Case {
        const char* name;
        std::string handler;
        bool joinedAfter;
    };
    const std::vector<Case> cases = {
        {"leave", leave, false},
        {"leave, then join again", leave + joinAgain, true},
    };
    TCompiledScript* a = classWithCode("a", functionsProgram({"af"}));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKelnoVar* o =
            objectWithCode(("o" + std::to_string(n++)).c_str(), "pushn 0\nret\nh: " + c.handler + record);
        o->joinClass("a");
        tick();  // "created"
        if (TKelnoVar* during = world.universe()->findVar("during")) during->writeFloat(0);
        o->receiveEvent(TString("bye"));
        tick();
        EXPECT_EQ(global("during"), 1);
        EXPECT_EQ(o->isInClass("a"), c.joinedAfter);
        EXPECT_EQ(functionVariable(o, "af") == a->findFunction("af"), c.joinedAfter);
    }
}

TEST_F(Joining, AClassJoinedInOnCreatedHasItsOnCreatedCalled) {
    classWithCode("k", "pushn 0\nret\n" + appendingHandler("Created", 2, "k"));
    objectWithCode("o", R"(
            pushn 0
            ret
      h:    mark
            pushs "k"
            thiso
            callm "join"
            pop
            name "order"
            name "order"
            num
            pushn 10
            mul
            pushn 1
            add
            assign
            pushn 0
            ret
      .func "onCreated" h
    )");
    tick();
    EXPECT_EQ(global("order"), 12);
    tick(2);
    EXPECT_EQ(global("order"), 12) << "once";
}

TEST_F(Joining, EventsWaitWhileClassCodeIsPending) {
    TScript* pending = world.universe()->getClass("p", false);
    pending->pending = 1;
    TKelnoVar* o = objectWithCode("o", "pushn 0\nret\n" + appendingHandler("Foo", 1, "foo") +
                                           appendingHandler("ClassesDownloaded", 2, "down"));
    o->joinClass("p");
    o->receiveEvent(TString("foo"));
    tick(3);
    EXPECT_EQ(global("order"), 0);
    EXPECT_TRUE(stateOf(o)->waitingForClasses);
    EXPECT_EQ(stateOf(o)->queuedCount(), 2) << "\"created\" and foo";

    // The code arrives: the held events run on the next pass. The announcement reaches the
    // object's own catcher, which queues it at the end of that same pass.
    world.clock().advance(1);
    vm::asCompiledScript(pending)->loadCode(vm_test::assembledBytes(functionsProgram({"pf"})));
    pending->pending = 0;
    tick();
    EXPECT_EQ(global("order"), 12);
    EXPECT_FALSE(stateOf(o)->waitingForClasses);
    EXPECT_EQ(functionVariable(o, "pf"), vm::asCompiledScript(pending)->findFunction("pf"));
    tick(2);
    EXPECT_EQ(global("order"), 12) << "announced once";
}

// An object paused by something else than setPaused (which empties the queue itself).
class PausableVar : public TKelnoVar {
public:
    using TKelnoVar::TKelnoVar;
    bool isPaused() override { return held; }
    bool held = false;
};

TEST_F(Joining, APausedObjectKeepsItsQueue) {
    auto* o = new PausableVar("o");
    world.universe()->addObject(o);
    o->loadCompiledScript(vm_test::assembledBytes("pushn 0\nret\n" + appendingHandler("Foo", 1, "foo") +
                                                  appendingHandler("Later", 2, "later")));
    tick();  // "created"
    o->receiveEvent(TString("foo"));
    o->scheduleEvent(0.1, "later", nullptr);
    o->held = true;
    tick(10);
    stateOf(o)->processEvents();
    EXPECT_EQ(global("order"), 0);
    EXPECT_EQ(stateOf(o)->queuedCount(), 1);

    // The schedule counted on meanwhile: the first pass runs both.
    o->held = false;
    tick();
    EXPECT_EQ(global("order"), 12);
    EXPECT_EQ(stateOf(o)->queuedCount(), 0);
}

TEST_F(Joining, CompiledScriptReplacedAndCleared) {
    TKelnoVar* o = object("o");
    o->setProtectedObject(1);
    TScript* given = machineServices().newScript(TString());
    given->loadCode(vm_test::assembledBytes(functionsProgram({"onFoo", "f"})));
    stateOf(o)->clearEventQueue();

    stateOf(o)->setCompiledScript(given);
    EXPECT_EQ(o->scriptState->compiledScript, given);
    EXPECT_EQ(given->rightsLevel, 1) << "the owner's rights";
    EXPECT_EQ(functionVariable(o, "f"), given->findFunction("f"));
    EXPECT_EQ(stateOf(o)->queuedCount(), 1) << "\"created\"";
    EXPECT_TRUE(o->hasEventCatchers("onfoo")) << "attached";

    stateOf(o)->setCompiledScript(nullptr);
    EXPECT_EQ(o->scriptState->compiledScript, given);

    stateOf(o)->addClassToLeave("x");
    stateOf(o)->clearScript();
    EXPECT_EQ(o->scriptState->compiledScript, nullptr);
    EXPECT_EQ(stateOf(o)->leaveList, nullptr);
}

TEST_F(Joining, NamedObjectServices) {
    TKelnoVar* o = object("o");
    EXPECT_EQ(findScriptObject("o"), o);
    EXPECT_EQ(findScriptObject("O"), nullptr);

    // A class property takes the text through its own writer (the loop limit is clamped); any
    // other member becomes a variable.
    setScriptObjectMember("o", "maxlooplimit", "50");
    EXPECT_EQ(o->scriptState->loopLimit, 100);
    setScriptObjectMember("o", "colour", "red");
    ASSERT_NE(o->findVar("colour"), nullptr);
    EXPECT_EQ(o->findVar("colour")->readString(), "red");
    setScriptObjectMember("nobody", "colour", "blue");
    EXPECT_EQ(world.universe()->findVar("nobody"), nullptr);

    TScriptUniverse* universe = currentUniverse;
    currentUniverse = nullptr;
    EXPECT_EQ(findScriptObject("o"), nullptr);
    setScriptObjectMember("o", "colour", "green");
    currentUniverse = universe;
    EXPECT_EQ(o->findVar("colour")->readString(), "red");
}

}  // namespace

}  // namespace joining_test

// Compiled classes: joins, function lookup through joined classes, rights, the joinedclasses
// variable, loop counters and profile lines.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/TStringList.h"
#include "base/hooks.h"
#include "script/ScriptSwitches.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "testing/ControllableClock.h"
#include "testing/LogCapture.h"
#include "vm/tests/CodeTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace code_classes_test {

namespace {

using namespace code_test;
using testing_support::bytes;

// Checks what a script sees and does through the classes joined to it, by building small compiled
// scripts from hex bytes, joining them and looking at the result from both sides of the join.
// Lookup results are turned into text such as "Base:bar@1", so one comparison covers the class,
// the spelling of the name and the instruction. A join does not own the class: the tests keep both
// objects themselves, and deleting either one undoes the join. The profile tests add a fixed clock
// and profiling start, which are global state and are put back afterwards.
class CodeClasses : public CompiledScriptTest {
protected:
    // A class with functions at instructions 0, 1, 2 ... named as given.
    static std::unique_ptr<TCompiledScript> classWith(const TString& name,
                                                      const std::vector<std::string>& functions) {
        std::vector<std::string> entries;
        for (size_t i = 0; i < functions.size(); ++i)
            entries.push_back(entry(static_cast<uint32_t>(i), functions[i]));
        // The code holds a single command, 18, so instruction numbers above 0 serve only to tell
        // functions apart. Functions made here are meant to be looked up, not run.
        return load(functionTable(entries) + seg(4, "18"), name);
    }

    // "class:function@instruction" of a found function, "none" for null.
    static std::string found(TScriptFunction* function) {
        if (!function) return "none";
        return bytes(function->script->name) + ":" + bytes(function->name) + "@" +
               std::to_string(function->instruction);
    }
};

TEST_F(CodeClasses, ClassQualifiedLookup) {
    auto script = classWith("", {"bar"});
    auto foo = classWith("Foo", {"other"});
    auto fooLower = classWith("foo", {"bar"});
    auto base = classWith("Base", {"x", "bar"});
    ASSERT_TRUE(foo->addJoinedClass(base.get()));

    // Only the script's own bar, and a class "foo": no hit.
    ASSERT_TRUE(script->addJoinedClass(fooLower.get()));
    // The class part is matched with its case, the function part without: "Foo::Bar" misses class
    // "foo", while "foo::BAR" below finds its bar. A failed class part does not fall back to the
    // script's own bar either.
    EXPECT_EQ(found(script->findFunction("Foo::Bar")), "none");
    // The joined class "Foo" finds bar in its own joined class.
    ASSERT_TRUE(script->addJoinedClass(foo.get()));
    EXPECT_EQ(found(script->findFunction("Foo::Bar")), "Base:bar@1");
    EXPECT_EQ(found(script->findFunction("foo::BAR")), "foo:bar@0");
    EXPECT_EQ(found(script->findFunction("Foo::missing")), "none");
    // A class joined only through Foo is not reachable by its name.
    EXPECT_EQ(found(script->findFunction("Base::bar")), "none");
    // Without "::" the script's own function comes first.
    EXPECT_EQ(found(script->findFunction("BAR")), ":bar@0");
    // A plain name does search nested joins: the script has only bar, "foo" only bar and "Foo"
    // only other, so x comes from Base, two joins away.
    EXPECT_EQ(found(script->findFunction("x")), "Base:x@0");
}

TEST_F(CodeClasses, DuplicateNames) {
    auto cls = classWith("Cls", {"onhit"});
    auto script = classWith("", {"f", "onHit", "F", "OnHit", "onhit"});
    ASSERT_TRUE(script->addJoinedClass(cls.get()));
    // Names that differ only in case are duplicates, and the first in the table wins: f at 0, not
    // F at 2. An event name gets "on" put before it, so "HIT" gives onHit at 1.
    EXPECT_EQ(found(script->findFunction("f")), ":f@0");
    EXPECT_EQ(found(script->findEventHandler("HIT")), ":onHit@1");

    TList handlers;
    // Unlike the single lookup, collecting keeps each duplicate: the script's own handlers in
    // table order (1, 3, 4), then those of the joined class.
    script->collectEventHandlers(&handlers, "hit");
    std::vector<std::string> names;
    for (int i = 0; i < handlers.count(); ++i)
        names.push_back(found(static_cast<TScriptFunction*>(handlers.get(i))));
    EXPECT_EQ(names, (std::vector<std::string>{":onHit@1", ":OnHit@3", ":onhit@4", "Cls:onhit@0"}));
    // A null list is accepted and must not crash.
    script->collectEventHandlers(nullptr, "hit");
}

TEST_F(CodeClasses, EventHandlerOfAJoinedClass) {
    auto cls = classWith("Cls", {"onmousedown"});
    TCompiledScript script{TString()};
    ASSERT_TRUE(script.addJoinedClass(cls.get()));
    EXPECT_EQ(found(script.findEventHandler("mousedown")), "Cls:onmousedown@0");
    EXPECT_EQ(found(script.findEventHandler("mouseup")), "none");
}

TEST_F(CodeClasses, JoinCounts) {
    auto cls = classWith("Cls", {});
    TCompiledScript a{TString()};
    TCompiledScript b{TString()};
    EXPECT_TRUE(a.addJoinedClass(cls.get()));
    // Joining again succeeds but adds no second entry, so the count stands for the number of
    // scripts that joined the class, not for the number of calls.
    EXPECT_TRUE(a.addJoinedClass(cls.get()));
    EXPECT_EQ(a.joinedClasses->count(), 1);
    EXPECT_EQ(cls->joinCount(), 1);
    b.addJoinedClass(cls.get());
    EXPECT_EQ(cls->joinCount(), 2);
    a.removeJoinedClass(cls.get());
    // The second removal finds nothing to remove and must leave the count alone. It goes from 2 to
    // 1 and stays there, since b still has the class.
    a.removeJoinedClass(cls.get());
    EXPECT_EQ(cls->joinCount(), 1);
    EXPECT_FALSE(a.addJoinedClass(nullptr));
}

TEST_F(CodeClasses, JoinsNeverFormACycle) {
    testing_support::LogCapture log;
    TCompiledScript a("A");
    TCompiledScript b("B");
    TCompiledScript c("C");
    ASSERT_TRUE(a.addJoinedClass(&b));
    ASSERT_TRUE(b.addJoinedClass(&c));
    // With A joined to B and B to C, this join would close the ring and a walk through the joined
    // classes would not end. It is refused, as is the self-join below, each with one line in the
    // "scripts" log.
    EXPECT_FALSE(c.addJoinedClass(&a));
    EXPECT_FALSE(a.addJoinedClass(&a));
    EXPECT_EQ(a.joinCount(), 0);
    EXPECT_EQ(log.texts("scripts").size(), 2u);
    // Every walk ends.
    EXPECT_EQ(a.findFunction("missing"), nullptr);
    EXPECT_FALSE(a.hasPendingClasses());
}

TEST_F(CodeClasses, Rights) {
    struct Row {
        const char* name;
        const char* server;
        int objectLevel;
        int classLevel;
        bool joinable;
    };
    // Equal levels can join. With an ordinary object, a class of level 1 needs the server name
    // "loginserver" and one of level 2 needs "Offline"; the login server does not open level 2.
    const std::vector<Row> rows = {
        {"ordinary class, ordinary object", "", 0, 0, true},
        {"login-server class, ordinary object", "", 0, 1, false},
        {"login-server class, ordinary object on a login server", "loginserver", 0, 1, true},
        {"login-server class, login-server object", "", 1, 1, true},
        {"offline class on a login server", "loginserver", 0, 2, false},
        {"offline class, offline server", "Offline", 0, 2, true},
    };
    for (const Row& row : rows) {
        currentServerName() = row.server;
        TCompiledScript cls("Cls");
        cls.rightsLevel = row.classLevel;
        TKelnoVar object("npc");
        object.protectionLevel = static_cast<uint8_t>(row.objectLevel);
        EXPECT_EQ(cls.canBeJoinedBy(&object), row.joinable) << row.name;
        EXPECT_FALSE(cls.canBeJoinedBy(nullptr)) << row.name;
    }
    // The server name is global and the last row leaves "Offline" in it, which would change the
    // rights seen by later tests.
    currentServerName() = "";

    TCompiledScript own{TString()};
    TKelnoVar object("npc");
    object.protectionLevel = 2;
    own.setRightsFrom(&object);
    EXPECT_EQ(own.rightsLevel, 2);
    // A null object keeps the level already set instead of resetting it to 0.
    own.setRightsFrom(nullptr);
    EXPECT_EQ(own.rightsLevel, 2);
}

TEST_F(CodeClasses, JoinedClassesVariable) {
    auto first = classWith("First", {});
    auto second = classWith("Second", {});
    {
        // The inner block makes the script die before the two classes, so the checks after it can
        // still read them.
        auto script = std::make_unique<TCompiledScript>(TString());
        // The variable is fetched before any join and used throughout: it shows the current list,
        // in the order of joining and not by name.
        TKelnoVar* joined = script->findVar("joinedclasses");
        ASSERT_NE(joined, nullptr);
        script->addJoinedClass(second.get());
        script->addJoinedClass(first.get());
        ASSERT_EQ(joined->getArraySize(), 2);
        EXPECT_EQ(bytes(joined->getArrayCellString(0)), "Second");
        EXPECT_EQ(bytes(joined->getArrayCellString(1)), "First");
        EXPECT_EQ(joined->getArrayCellObject(1), first.get());
        EXPECT_EQ(bytes(joined->readString()), "Second,First");
        script->removeJoinedClass(first.get());
        // A list of one still reads with its comma: "Second,", not "Second".
        EXPECT_EQ(bytes(joined->readString()), "Second,");
        script->addJoinedClass(first.get());
        // Scripts cannot change the list through the variable.
        joined->writeString("a,b");
        EXPECT_EQ(joined->getArraySize(), 2);
    }
    // Deleting the script freed neither class and left both.
    EXPECT_EQ(bytes(first->readString()), "First");
    EXPECT_EQ(first->joinCount(), 0);
    EXPECT_EQ(second->joinCount(), 0);
}

TEST_F(CodeClasses, ADeletedClassLeavesTheScriptsThatJoinedIt) {
    TCompiledScript script{TString()};
    auto cls = classWith("Cls", {"f"});
    auto base = classWith("Base", {"g"});
    cls->addJoinedClass(base.get());
    script.addJoinedClass(cls.get());
    // Deleting the class works in both directions: it leaves the list of the script that joined
    // it, and gives up its own join, so Base drops to 0.
    cls.reset();
    EXPECT_EQ(script.joinedClasses->count(), 0);
    EXPECT_EQ(script.findFunction("f"), nullptr);
    EXPECT_EQ(base->joinCount(), 0);
}

TEST_F(CodeClasses, PendingAndMainCode) {
    // The only command is a jump (01) with operand 5, and such a class counts as having no main
    // code. Loading 18 in its place further down changes the answer.
    auto cls = load(seg(4, "01 F3 05"), "Cls");
    TCompiledScript script{TString()};
    script.loadCode(TString());
    script.addJoinedClass(cls.get());
    EXPECT_TRUE(script.allWithoutMainCode());
    EXPECT_FALSE(script.hasPendingClasses());
    // The script itself is not pending; it reports the state of a class it has joined.
    cls->pending = 1;
    EXPECT_TRUE(script.hasPendingClasses());
    cls->loadCode(code(seg(4, "18")));
    EXPECT_FALSE(script.allWithoutMainCode());
}

TEST_F(CodeClasses, LoopCounters) {
    auto cls = load(seg(4, "09 F3 07"), "Cls");
    // Three commands: 09, 18, and 09 with the number 4. The counters are the 09 commands, at
    // positions 0 and 2.
    auto script = load(seg(4, "09 18 09 F3 04"));
    ASSERT_EQ(script->loopCounterPositions, (std::vector<int32_t>{0, 2}));
    // Loaded counters count as clean: their numbers stay until a run marks them used.
    script->resetLoopCounters();
    EXPECT_EQ(script->code[2].number, 4);

    script->code[0].number = 12;
    // Clearing the flag by hand stands for a run that used the counters; with the flag still set,
    // the reset would skip them, as the 4 above shows.
    script->countersClean = 0;
    cls->countersClean = 0;
    // Joining resets the class's counters.
    script->addJoinedClass(cls.get());
    EXPECT_EQ(cls->code[0].number, 0);
    cls->code[0].number = 3;
    cls->countersClean = 0;
    // Resetting the script also reaches the joined class, whose counter goes from 3 back to 0.
    script->resetLoopCounters();
    EXPECT_EQ(script->code[0].number, 0);
    EXPECT_EQ(script->code[2].number, 0);
    EXPECT_EQ(script->countersClean, 1);
    EXPECT_EQ(cls->code[0].number, 0);
}

TEST_F(CodeClasses, NamesAndTheUniverseClassTable) {
    auto* universe = new TScriptUniverse;
    TScript* made = machineServices().newScript("Weapon");
    auto* cls = dynamic_cast<TCompiledScript*>(made);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(bytes(cls->getLogName()), "Class Weapon");
    EXPECT_EQ(bytes(cls->readString()), "Weapon");
    universe->classes->add(cls);
    ASSERT_EQ(universe->findClass("Weapon"), cls);
    // Deleting a class takes it out of the universe's table as well, so the lookup by name does
    // not return a freed pointer.
    delete cls;
    EXPECT_EQ(universe->findClass("Weapon"), nullptr);

    // The universe deletes its classes in any order; joins between them do not dangle.
    auto* base = machineServices().newScript("Base");
    auto* sword = static_cast<TCompiledScript*>(machineServices().newScript("Sword"));
    auto* axe = static_cast<TCompiledScript*>(machineServices().newScript("Axe"));
    sword->addJoinedClass(base);
    axe->addJoinedClass(sword);
    // Base goes in first although Sword has joined it, and Sword before Axe, so deleting in table
    // order would free each class while another still has it joined.
    universe->classes->add(base);
    universe->classes->add(sword);
    universe->classes->add(axe);
    delete universe;
}

// Fixes the profiling start and the clock at 1000, so a share is the sampled seconds divided by
// the clock's time minus 1000. The start is written after the switch is set, both here and when
// restoring, so the value written is the one that stands.
class CodeClassesProfile : public CodeClasses {
protected:
    void SetUp() override {
        CodeClasses::SetUp();
        savedEnabled_ = functionProfilingEnabled;
        savedStart_ = functionProfilingStart;
        setFunctionProfiling(true);
        functionProfilingStart = 1000;
        clock_.setAbsoluteTime(1000);
    }
    void TearDown() override {
        setFunctionProfiling(savedEnabled_);
        functionProfilingStart = savedStart_;
    }

    testing_support::ControllableClock clock_;
    bool savedEnabled_ = false;
    double savedStart_ = 0;
};

TEST_F(CodeClassesProfile, ShareOfTheProfilingTime) {
    TCompiledScript script{TString()};
    script.recordProfileSample("f", 1.5, 1001);
    script.recordProfileSample("f", 1.0, 1002);
    script.recordProfileSample("e", 1.0, 1002);
    script.recordProfileSample("g", 0, 1002);
    clock_.setAbsoluteTime(1010);
    TStringList lines;
    script.getProfileLines(&lines, "  ");
    // Ten seconds have passed: f has 1.5 + 1.0 = 2.5 of them, 25 %, and e has 1.0, 10 %. The lines
    // come sorted by name, not in recording order, and g with no time gets no line.
    EXPECT_EQ(testing_support::itemsOf(lines), (std::vector<std::string>{"  e: 10 %", "  f: 25 %"}));
}

TEST_F(CodeClassesProfile, JoinedClassesAndOldSamples) {
    TCompiledScript script{TString()};
    TCompiledScript weapon("Weapon");
    TCompiledScript old("Old");
    script.addJoinedClass(&weapon);
    script.addJoinedClass(&old);
    old.recordProfileSample("stale", 1, 999);  // before the profiling start: ignored below
    old.profileTime = 999;
    script.recordProfileSample("main", 2, 1001);
    weapon.recordProfileSample("shoot", 5, 1001);
    clock_.setAbsoluteTime(1010);
    TStringList lines;
    script.getProfileLines(&lines, "- ");
    // The script's own lines come first without a heading. A joined class with samples follows
    // after a line holding only the prefix and a heading with its log name; Old has nothing
    // current and gets no heading.
    EXPECT_EQ(testing_support::itemsOf(lines),
              (std::vector<std::string>{"- main: 20 %", "- ", "- Class Weapon:", "- shoot: 50 %"}));
    // The stale samples were removed from the list, not just left out of the output.
    EXPECT_EQ(old.profiles->count(), 0);

    // A new profiling run drops the older samples.
    functionProfilingStart = 1005;
    // The start is now 1005, so the 2 seconds recorded at 1001 are dropped before this one is
    // added: 1 of 5 seconds is 20 %, where keeping them would give 60 %.
    script.recordProfileSample("main", 1, 1006);
    TStringList later;
    weapon.getProfileLines(&later, "");
    EXPECT_TRUE(later.isEmpty());
    script.getProfileLines(&later, "");
    EXPECT_EQ(testing_support::itemsOf(later), (std::vector<std::string>{"main: 20 %"}));
}

TEST_F(CodeClassesProfile, NothingWhileProfilingIsOff) {
    TCompiledScript script{TString()};
    script.recordProfileSample("f", 1, 1001);
    setFunctionProfiling(false);
    script.recordProfileSample("f", 1, 1002);
    clock_.setAbsoluteTime(1010);
    TStringList lines;
    script.getProfileLines(&lines, "");
    EXPECT_TRUE(lines.isEmpty());
    setFunctionProfiling(true);
    script.getProfileLines(&lines, "");
    // Switching off hides the samples without deleting them. The one recorded while off was not
    // taken: 1 of 10 seconds gives 10 %, and both would give 20 %.
    EXPECT_EQ(testing_support::itemsOf(lines), (std::vector<std::string>{"f: 10 %"}));
    script.getProfileLines(nullptr, "");
}

}  // namespace

}  // namespace code_classes_test

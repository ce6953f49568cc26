// What a suspended run takes along and brings back: its frames, object chain and stack cells,
// with objects that died meanwhile reading as null; and the order of suspensions.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "script/TKelnoVar.h"
#include "vm/Stamps.h"
#include "vm/TCallStackEntry.h"
#include "vm/TCompiledScript.h"
#include "vm/TScriptMachineImpl.h"
#include "vm/tests/SuspendTestSupport.h"

namespace {

// The running machine as one line: frames (oldest first), the current frame, the chain, this,
// and the stack cells (kind:object name, "null" for an object cell without object).
std::string machineLine() {
    TScriptMachineImpl* m = TScriptMachineImpl::from(currentUniverse ? currentUniverse->machine : nullptr);
    if (!m) return "<no machine>";
    std::string line = "frames";
    for (int i = 0; i < m->frameCount(); ++i) line += " " + std::string(m->frameAt(i)->name.text());
    line += " | current ";
    line += m->currentFrame ? m->currentFrame->name.text() : "none";
    line += " | chain";
    for (int i = 0; i < m->chainCount(); ++i) {
        TKelnoVar* entry = m->chainAt(i);
        line += " " + (entry ? std::string(entry->name.text()) : std::string("null"));
    }
    line += " | this ";
    line += m->thisObject() ? m->thisObject()->name.text() : "none";
    line += " | cells";
    for (int i = 0; i <= m->topIndex; ++i) {
        TScriptStackCell* cell = m->cellAt(i);
        line += " " + std::to_string(cell->kind);
        if (cell->kind == TScriptStackCell::kindObject) {
            line += ":" + (cell->object() ? std::string(cell->object()->name.text()) : std::string("null"));
        }
    }
    return line;
}

std::vector<std::string>& probeLines() {
    static std::vector<std::string> lines;
    return lines;
}

TNativeValue probeMachine(std::span<const TNativeValue>) {
    probeLines().push_back(machineLine());
    return TNativeValue();
}

// Objects the script gets from sus_give(i).
std::vector<TKelnoVar*>& given() {
    static std::vector<TKelnoVar*> objects;
    return objects;
}

TNativeValue giveObject(std::span<const TNativeValue> args) {
    TNativeValue value;
    value.letter = 'o';
    const auto index = static_cast<size_t>(args.empty() ? 0 : args[0].number);
    value.object = index < given().size() ? given()[index] : nullptr;
    return value;
}

class SuspendResume : public vm_test::SuspendFixture {
protected:
    SuspendResume() {
        if (!TScriptUniverseProperties::get()->findProperty("sus_probe")) {
            new TScriptProperty("sus_probe", 'v', "", probeMachine);
            new TScriptProperty("sus_give", 'o', "d", giveObject);
        }
        probeLines().clear();
        given().clear();
    }
};

// f1 calls f2, which enters c1 and calls f3, which enters c2, looks at the machine, sleeps and
// looks again.
constexpr const char* deepSleeper = R"(
            pushn 0
            ret
  f1:       mark
            callf "f2"
            pop
            pushn 0
            ret
  f2:       name "c1"
            obj
            with e2
            mark
            callf "f3"
            pop
            endwith
  e2:       pushn 0
            ret
  f3:       name "c2"
            obj
            with e3
            mark
            callf "sus_probe"
            pop
            pushn 0.5
            sleep
            mark
            callf "sus_probe"
            pop
            endwith
  e3:       pushn 0
            ret
  .func "onCreated" f1
  .func "f2" f2
  .func "f3" f3
)";

TEST_F(SuspendResume, FramesAndChainComeBackInOrder) {
    object("c1");
    object("c2");
    objectWithCode("deep", deepSleeper);
    tick();
    ASSERT_EQ(probeLines().size(), 1u);
    EXPECT_NE(probeLines()[0].find("frames onCreated f2 f3 | current f3 | chain c1 c2 | this c2"),
              std::string::npos)
        << probeLines()[0];
    tick(10);
    ASSERT_EQ(probeLines().size(), 2u);
    EXPECT_EQ(probeLines()[1], probeLines()[0]);
}

// The stack holds three objects given by sus_give while the run sleeps 0.5 s.
constexpr const char* holder = R"(
            mark
            pushn 0
            callf "sus_give"
            mark
            pushn 1
            callf "sus_give"
            mark
            pushn 2
            callf "sus_give"
            mark
            callf "sus_probe"
            pop
            pushn 0.5
            sleep
            mark
            callf "sus_probe"
            pop
            pushn 0
            ret
)";

TEST_F(SuspendResume, ObjectsOfCellsComeBackOrReadNullWhenTheyDied) {
    // A native that lives on, a plain object and a native that both die during the sleep.
    TKelnoVar* keptNative = TKelnoVar::create("keptNative");
    keptNative->objectKind = TKelnoVar::objectNative;
    TKelnoVar* plain = TKelnoVar::create("plain");
    TKelnoVar* dyingNative = TKelnoVar::create("dyingNative");
    dyingNative->objectKind = TKelnoVar::objectNative;
    given() = {keptNative, plain, dyingNative};
    objectWithCode("holder", holder);
    tick();
    ASSERT_EQ(probeLines().size(), 1u);
    EXPECT_NE(probeLines()[0].find("cells 3:keptNative 3:plain 3:dyingNative"), std::string::npos)
        << probeLines()[0];
    tick(3);
    delete plain;
    delete dyingNative;
    given().clear();
    tick(7);
    ASSERT_EQ(probeLines().size(), 2u);
    EXPECT_NE(probeLines()[1].find("cells 3:keptNative 3:null 3:null"), std::string::npos) << probeLines()[1];
    delete keptNative;
}

TEST_F(SuspendResume, AChainObjectThatDiedReadsNull) {
    TKelnoVar* c1 = object("c1");
    object("c2");
    objectWithCode("deep", deepSleeper);
    tick();
    // Out of the named objects first, so the universe does not keep it.
    c1->objectKind = TKelnoVar::objectNative;
    c1->destroy();
    delete c1;
    tick(10);
    ASSERT_EQ(probeLines().size(), 2u);
    EXPECT_NE(probeLines()[1].find("| chain null c2 | this c2"), std::string::npos) << probeLines()[1];
}

// Resuming on a machine whose stack cannot take every saved cell keeps those that fit.
TEST_F(SuspendResume, CellsBeyondTheStackLimitAreDropped) {
    auto* record = new TSuspendedCall;
    record->savedCells.resize(TScriptMachineImpl::maxCells + 5);
    for (size_t i = 0; i < record->savedCells.size(); ++i)
        record->savedCells[i].number = static_cast<double>(i);
    record->resumeValueReady = true;
    TScriptMachineImpl machine;
    machine.resume(record);
    EXPECT_EQ(machine.topIndex, TScriptMachineImpl::maxCells - 1);
    EXPECT_EQ(machine.topCell->number, TScriptMachineImpl::maxCells - 1);
    machine.reset();
}

// The function a record refers to may die before it resumes: the record lets go of it.
TEST_F(SuspendResume, ARunWhoseCodeIsGoneIsNotResumed) {
    TKelnoVar* o = objectWithCode("twice", R"(
            pushn 0
            ret
  f:        pushn 1
            sleep
            mark
            pushs "after"
            callf "sus_rec"
            pop
            pushn 0
            ret
  .func "onCreated" f
)");
    tick();
    ASSERT_EQ(stateOf(o)->suspendedCount(), 1);
    EXPECT_NE(stateOf(o)->suspendedAt(0)->function(), nullptr);
    o->scriptState->clearScript();
    EXPECT_EQ(stateOf(o)->suspendedAt(0) ? stateOf(o)->suspendedAt(0)->function() : nullptr, nullptr);
    tick(25);
    EXPECT_TRUE(log().empty());
}

// The main code sleeps; its script loads the same code again meanwhile (the wall clock having
// moved either way, or not at all): at the wake-up the main code starts over instead of
// continuing.
TEST_F(SuspendResume, MainCodeLoadedAgainStartsOver) {
    const std::string program = R"(
            mark
            pushs "start"
            callf "sus_rec"
            pop
            pushn 1
            sleep
            mark
            pushs "after"
            callf "sus_rec"
            pop
            pushn 0
            ret
)";
    struct Case {
        const char* name;
        double clockStep;
    };
    int n = 0;
    for (const Case& c :
         std::vector<Case>{{"clock forward", 5}, {"clock stepped back", -5}, {"clock standing still", 0}}) {
        SCOPED_TRACE(c.name);
        vm_test::suspendLog().clear();
        TKelnoVar* o = objectWithCode(("main" + std::to_string(n++)).c_str(), program);
        tick();
        world.clock().advance(c.clockStep);
        vm::asCompiledScript(o->scriptState->compiledScript)->loadCode(vm_test::assembledBytes(program));
        tick(20);
        EXPECT_EQ(log(), (std::vector<std::string>{"start", "start"}));
        // Started over, it sleeps again: silenced for the next case.
        o->scriptState->clearScript();
    }
}

TEST_F(SuspendResume, StampsOnlyGrow) {
    TSuspendedCall first;
    TSuspendedCall second;
    EXPECT_LT(first.suspensionStamp, second.suspensionStamp);
    EXPECT_EQ(vm::lastStamp(), second.suspensionStamp);
    // The wall clock of the test world stands still: equal times, distinct stamps.
    EXPECT_EQ(first.suspensionTime, second.suspensionTime);
}

}  // namespace

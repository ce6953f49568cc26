// The script engine's start and the variable constructors.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/TList.h"
#include "base/TStringList.h"
#include "script/TKelnoVar.h"
#include "script/TKelnoVarProperties.h"
#include "script/TProperties.h"
#include "script/TScriptFunction.h"
#include "script/TScriptProperty.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "script/TStaticVar.h"
#include "script/hooks.h"
#include "script/tests/ElementTexts.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/vm/VmTestWorld.h"
#include "vm/EngineSetup.h"
#include "vm/Install.h"
#include "vm/TCallStackEntry.h"
#include "vm/TScriptMachineImpl.h"

using testing_support::RunningMachine;
using testing_support::VmTestWorld;

using script_testing::elementTexts;

namespace {

TEST(CoreConstructors, ArrayFromText) {
    VmTestWorld world;
    struct Row {
        const char* name;
        std::string text;
        std::vector<std::string> elements;
    };
    const std::vector<Row> rows = {
        {"token list", "a,b,c", {"a", "b", "c"}},
        {"one word", "hello", {"hello"}},
        {"blank without comma", "hello world", {"hello world"}},
        {"control characters dropped", std::string("he\x01l\x1Dlo", 7), {"hello"}},
        {"quoted token", "\"a,b\"", {"a,b"}},
        {"empty text", "", {""}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<TKelnoVar> array(
            newArrayVarFromString(TString(row.text.data(), static_cast<int>(row.text.size())), false));
        EXPECT_EQ(array->arrayMarker, TKelnoVar::arrayMarkerArray);
        EXPECT_EQ(elementTexts(array.get()), row.elements);
        // The object model's one-argument form is the same constructor.
        std::unique_ptr<TKelnoVar> viaHook(machineServices().newArrayVarFromString(
            TString(row.text.data(), static_cast<int>(row.text.size()))));
        EXPECT_EQ(elementTexts(viaHook.get()), row.elements);
    }
}

TEST(CoreConstructors, ArrayFromListRefersToNativeObjects) {
    VmTestWorld world;
    auto* native = new TStaticVar("native");  // the universe's native objects own it
    TKelnoVar plain("plain");
    plain.writeString("text");
    TList list;
    list.add(native);
    list.add(native);
    list.add(&plain);
    std::unique_ptr<TKelnoVar> array(newArrayVarFromList(&list, false));
    ASSERT_EQ(array->getArraySize(), 3);
    // Two elements of their own, both referring to the native object.
    auto* first = static_cast<TKelnoVar*>(array->elementList()->get(0));
    auto* second = static_cast<TKelnoVar*>(array->elementList()->get(1));
    EXPECT_NE(first, native);
    EXPECT_NE(second, native);
    EXPECT_EQ(first->readObject(), native);
    EXPECT_EQ(second->readObject(), native);
    // A plain value is copied, not shared.
    EXPECT_NE(static_cast<TKelnoVar*>(array->elementList()->get(2))->readObject(), &plain);
    EXPECT_STREQ(array->getArrayCellString(2).text(), "text");

    std::unique_ptr<TKelnoVar> empty(newArrayVarFromList(nullptr, false));
    EXPECT_EQ(empty->getArraySize(), 0);
    EXPECT_EQ(empty->arrayMarker, TKelnoVar::arrayMarkerArray);
}

// Temporary variables belong to the running machine; with none running they are the caller's.
TEST(CoreConstructors, TemporariesBelongToTheRunningMachine) {
    VmTestWorld world;
    TStringList lines;
    lines.add("x");
    TKelnoVar target("target");
    struct Row {
        const char* name;
        std::function<TKelnoVar*()> make;
    };
    const std::vector<Row> rows = {
        {"newArrayVar", [] { return machineServices().newArrayVar(true); }},
        {"newArrayVarFromString", [] { return newArrayVarFromString("a,b", true); }},
        {"newArrayVarFromList", [] { return newArrayVarFromList(nullptr, true); }},
        {"newArrayVarFromStringList",
         [&] { return machineServices().newArrayVarFromStringList(&lines, true); }},
        {"newTempVar", [] { return newTempVar(); }},
        {"newReferenceVar", [&] { return newReferenceVar(&target, true); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // No machine runs: plain, and the caller's to release.
        TKelnoVar* plain = row.make();
        EXPECT_EQ(plain->objectKind, TKelnoVar::objectPlain);
        machineServices().releaseVar(plain);

        TScriptMachineImpl machine;
        {
            RunningMachine running(&machine);
            TKelnoVar* temporary = row.make();
            EXPECT_EQ(temporary->objectKind, TKelnoVar::objectTemporary);
            ASSERT_EQ(machine.temporaryCount(), 1);
            EXPECT_EQ(machine.temporaryAt(0), temporary);
        }
        machine.reset();  // frees it (ASan reports a leak or a double free otherwise)
        EXPECT_EQ(machine.temporaryCount(), 0);
    }
    // Asked for a plain one while a machine runs: the caller's.
    TScriptMachineImpl machine;
    RunningMachine running(&machine);
    std::unique_ptr<TKelnoVar> plain(machineServices().newArrayVar(false));
    EXPECT_EQ(plain->objectKind, TKelnoVar::objectPlain);
    EXPECT_EQ(machine.temporaryCount(), 0);
}

// Writing to the read-only error list writes into the fresh array its getter makes; with no
// machine running that array is the writer's to free (the leak checker sees it otherwise).
TEST(CoreConstructors, WritingTheErrorListLeavesNoArrayBehind) {
    VmTestWorld world;
    TKelnoVar obj("obj");
    obj.classTable = TKelnoVarProperties::get();
    TScriptState* state = obj.createScriptState();
    ASSERT_NE(state, nullptr);
    if (!state->scriptErrors) state->scriptErrors = new TStringList;
    state->scriptErrors->add(TString("an error"));
    TKelnoVar value;
    value.insertArrayCellString(-1, TString("x"));
    TKelnoVar* owner = nullptr;
    TScriptProperty* entry = obj.findProperty(TString("scripterrors"), owner);
    ASSERT_NE(entry, nullptr);
    entry->writeObject(&obj, &value);
    EXPECT_EQ(state->scriptErrors->count(), 1);
}

TEST(CoreConstructors, ReferenceVariable) {
    VmTestWorld world;
    EXPECT_EQ(newReferenceVar(nullptr, false), nullptr);
    TKelnoVar* target = world.addObject("target");
    std::unique_ptr<TKelnoVar> reference(newReferenceVar(target, false));
    EXPECT_STREQ(reference->name.text(), "target");
    EXPECT_EQ(reference->readObject(), target);
    std::unique_ptr<TKelnoVar> temp(newTempVar());
    EXPECT_TRUE(temp->name.isEmpty());
    EXPECT_EQ(temp->valueKind, TKelnoVar::valueNone);
}

TEST(CoreConstructors, ReleaseVar) {
    VmTestWorld world;
    machineServices().releaseVar(nullptr);

    // In the active list: only destroyed; the object stays readable until the tick frees it.
    TKelnoVar* listed = world.addObject("listed");
    world.universe()->removeObject(listed);
    listed->addToActiveList();
    ASSERT_EQ(listed->inActiveList, 1);
    machineServices().releaseVar(listed);
    EXPECT_EQ(listed->destroyed, 1);
    EXPECT_EQ(listed->inActiveList, 1);
    world.universe()->tick();
    EXPECT_EQ(world.universe()->activeList->count(), 0);

    // A temporary is the machine's: releasing it must not free it under the machine.
    testing_support::LogCapture log;
    TScriptMachineImpl machine;
    {
        RunningMachine running(&machine);
        TKelnoVar* temporary = newTempVar();
        machineServices().releaseVar(temporary);
        EXPECT_EQ(machine.temporaryAt(0), temporary);
    }
    EXPECT_EQ(log.texts().size(), 1u);
    machine.reset();
}

TEST(CoreConstructors, ArrayToStringList) {
    VmTestWorld world;
    std::unique_ptr<TKelnoVar> numbers(machineServices().newArrayVar(false));
    numbers->insertArrayCellFloat(-1, 2.5);
    numbers->insertArrayCellFloat(-1, 3);
    numbers->insertArrayCellFloat(-1, 1e12);
    numbers->insertArrayCellFloat(-1, 0.1);
    std::unique_ptr<TStringList> list(arrayVarToStringList(numbers.get()));
    ASSERT_EQ(list->count(), 4);
    EXPECT_STREQ(list->at(0).text(), "2.5");
    EXPECT_STREQ(list->at(1).text(), "3");
    EXPECT_STREQ(list->at(2).text(), "2147483647");
    EXPECT_STREQ(list->at(3).text(), "0.1");

    std::unique_ptr<TStringList> none(arrayVarToStringList(nullptr));
    EXPECT_EQ(none->count(), 0);
}

TEST(CoreEngineStart, RepeatedStartCreatesNothing) {
    VmTestWorld world;
    ASSERT_NE(trueObject, nullptr);
    TKelnoVar* const truth = trueObject;
    const int universes = TScriptUniverse::universes().count();
    // The client's start-up and the creation of the local player both start scripting.
    machineServices().initScripting();
    machineServices().initScripting();
    EXPECT_EQ(trueObject, truth);
    EXPECT_EQ(TScriptUniverse::universes().count(), universes);
    EXPECT_EQ(currentUniverse, world.universe());
}

// The first start makes the universe and the constant "true"; the reverse deletes both.
TEST(CoreEngineStart, StartAndShutdown) {
    // What answers now comes back at the end.
    ScopedSeam<MachineServices> services(machineServices());
    TScriptUniverse* const previous = currentUniverse;
    currentUniverse = nullptr;
    shutdownScripting();  // trueObject of earlier tests; no current universe to delete
    installVm();

    // A table registered after the last merge is merged by the start.
    auto* table = new TProperties("CoreEngineStartChild", "TKelnoVar");
    EXPECT_EQ(table->merged, 0);
    machineServices().initScripting();
    EXPECT_EQ(table->merged, 1);
    TScriptUniverse* made = currentUniverse;
    ASSERT_NE(made, nullptr);
    ASSERT_NE(trueObject, nullptr);
    EXPECT_STREQ(trueObject->name.text(), "true");
    EXPECT_EQ(trueObject->objectKind, TKelnoVar::objectNative);
    EXPECT_EQ(trueObject->valueKind, TKelnoVar::valueNumber);
    EXPECT_EQ(trueObject->readFloat(), 1);

    shutdownScripting();
    EXPECT_EQ(trueObject, nullptr);
    EXPECT_EQ(currentUniverse, nullptr);
    EXPECT_EQ(TScriptUniverse::universes().indexOf(made), -1);

    delete table;
    currentUniverse = previous;
}

TEST(CoreConstructors, ScriptCallObjectOfAFrame) {
    VmTestWorld world;
    TKelnoVar* runner = world.addObject("runner");
    TScriptFunction function("f", nullptr, TScriptFunction::accessPublic);
    TScriptMachineImpl machine;
    machine.setCurrentObjects(runner, TString(), nullptr);
    machine.startFunction(&function);
    TCallStackEntry* frame = machine.currentFrame;
    ASSERT_NE(frame, nullptr);
    TKelnoVar* owner = nullptr;
    TScriptProperty* entry = frame->findProperty("ScriptCallObject", owner);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(owner, frame);
    EXPECT_EQ(entry->readObject(frame), runner);
    // Back in its function's pool the frame has no machine.
    machine.reset();
    EXPECT_EQ(entry->readObject(frame), nullptr);
}

}  // namespace

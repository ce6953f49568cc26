// Making named objects by type from compiled code: creators, templates, existing objects,
// replacing plain globals, rights and inherited flags.
#include <gtest/gtest.h>

#include <string>

#include "script/TActionScriptVar.h"
#include "script/TKelnoVar.h"
#include "script/TObjectCreator.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "script/TStaticVar.h"
#include "vm/TVarHandle.h"
#include "vm/tests/InterpTestSupport.h"
#include "vm/tests/ScriptStateTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace new_object_test {

namespace {

int madeObjects = 0;

TKelnoVar* makeControl(const TString& name) {
    ++madeObjects;
    return new TStaticVar(name);
}

class NewObject : public vm_test::InterpFixture {
protected:
    NewObject() { madeObjects = 0; }

    // Runs `new` with the object name and the type text; the made (or found) object, null for
    // none.
    TKelnoVar* make(const std::string& objectName, const std::string& type) {
        load("pushs \"" + objectName + "\"\npushs \"" + type + "\"\nnew\nret");
        EXPECT_EQ(runMain(), 3);
        EXPECT_EQ(machine.topIndex, 0);
        if (!machine.topCell || machine.topCell->kind != TScriptStackCell::kindObject) {
            ADD_FAILURE() << "no object cell";
            return nullptr;
        }
        return machine.topCell->object();
    }
    TKelnoVar* named(const char* name) const { return world.universe()->findVar(name); }

    // Creators of these tests, registered while the fixture lives.
    TObjectCreator gui{"GuiKelnoCtrl", makeControl};
    TObjectCreator player{"Player", makeControl};
};

TEST_F(NewObject, ReplacesAPlainGlobalKeepingItsVariablesScriptAndLocalCells) {
    TKelnoVar* old = world.addObject("g");
    old->setVarPath("keep=5");
    old->createScriptState();
    TCompiledScript* code = vm_test::assembled("", "pushn 0");
    old->scriptState->compiledScript = code;
    TVarHandle oldHandle(old);

    load(R"(.func "f" f
            mark
            callf "f"
            ret
        f:  name "g"
            obj
            stl 0
            pop
            pushs "g"
            pushs "TStaticVar"
            new
            pop
            ldl 0
            ret)");
    ASSERT_EQ(runMain(), 3);
    ASSERT_EQ(machine.topCell->kind, TScriptStackCell::kindObject);
    TKelnoVar* made = machine.topCell->object();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, old);
    EXPECT_EQ(made->getObjectType(), TString("TStaticVar"));
    EXPECT_EQ(named("g"), made);
    ASSERT_NE(made->findVar("keep"), nullptr);
    EXPECT_EQ(made->findVar("keep")->readFloat(), 5);
    ASSERT_NE(made->scriptState, nullptr);
    EXPECT_EQ(made->scriptState->compiledScript, code);

    // The old object may still run code: it is destroyed now (scripts no longer reach it) and
    // left to the next tick to delete (the leak checker sees it otherwise).
    EXPECT_EQ(oldHandle.get(), nullptr);
    EXPECT_TRUE(old->destroyed);
    EXPECT_TRUE(old->inActiveList);
    machine.reset();
    world.universe()->tick();
}

TEST_F(NewObject, ExistingObjectsAndSpecialNames) {
    auto* native = new TStaticVar("nat");
    world.universe()->addObject(native);
    EXPECT_EQ(make("nat", "TStaticVar"), native);
    EXPECT_EQ(madeObjects, 0);

    // "unknown_object" never names an existing object.
    TKelnoVar* first = make("unknown_object", "TStaticVar");
    TKelnoVar* second = make("unknown_object", "TStaticVar");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);

    // A player is always made anew; its registration takes the name over.
    auto* earlier = new TStaticVar("p1");
    world.universe()->addObject(earlier);
    TKelnoVar* made = make("p1", "Player");
    EXPECT_NE(made, earlier);
    EXPECT_EQ(named("p1"), made);
    EXPECT_EQ(madeObjects, 1);
    // The registry let it go without deleting it.
    delete earlier;
}

TEST_F(NewObject, GuiControlsNeedRights) {
    EXPECT_EQ(make("ctrl", "GuiKelnoCtrl"), nullptr);
    EXPECT_EQ(madeObjects, 0);
    ASSERT_EQ(world.debugMessages().size(), 1u);
    EXPECT_EQ(world.debugMessages()[0], "Couldn't create object: type GuiKelnoCtrl is not existing");

    runner->setProtectedObject(1);
    world.clearDebugMessages();
    TKelnoVar* made = make("ctrl", "GuiKelnoCtrl");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(madeObjects, 1);
    EXPECT_TRUE(world.debugMessages().empty());
}

TEST_F(NewObject, ATypeTextNamingAnObjectCopiesIt) {
    auto* model = new TStaticVar("model");
    world.universe()->addObject(model);
    model->setVarPath("size=3");
    TKelnoVar* made = make("copy", "model");
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, model);
    EXPECT_EQ(made->getObjectType(), TString("TStaticVar"));
    ASSERT_NE(made->findVar("size"), nullptr);
    EXPECT_EQ(made->findVar("size")->readFloat(), 3);
    EXPECT_EQ(named("copy"), made);
}

TEST_F(NewObject, MadeObjectsInheritRightsAndTheActionScriptFlag) {
    struct Case {
        const char* name;
        int rights;
        bool actionScript;
        const char* type;
        int madeRights;
        bool madeActionScript;
    };
    const Case cases[] = {
        {"plain runner", 0, false, "TStaticVar", 0, false},
        {"protected runner", 2, false, "TStaticVar", 2, false},
        {"action-script runner", 0, true, "TStaticVar", 0, true},
        {"action-script type", 0, false, "TActionScriptVar", 0, true},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runner->setProtectedObject(c.rights);
        runner->eventVariables = c.actionScript ? 1 : 0;
        TKelnoVar* made = make("made" + std::to_string(index++), c.type);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->objectKind, TKelnoVar::objectNative);
        EXPECT_EQ(made->protectionLevel, c.madeRights);
        EXPECT_EQ(made->eventVariables != 0, c.madeActionScript);
    }
}

// The replaced object sits in the active list with a scheduled event: it is only destroyed, and
// the tick deletes it without running the event.
class NewObjectReplacing : public vm_test::StateFixture {};

TEST_F(NewObjectReplacing, AGlobalWithAScheduledEventIsReleasedSafely) {
    TKelnoVar* old = world.addObject("g");
    ASSERT_NE(old->scheduleEvent(0, "foo", nullptr), nullptr);
    ASSERT_TRUE(old->inActiveList);
    TVarHandle oldHandle(old);
    objectWithCode("maker", R"(
            pushs "g"
            pushs "TStaticVar"
            new
            pop
            pushn 0
            ret
    )");
    tick();
    tick();
    EXPECT_EQ(oldHandle.get(), nullptr);
    TKelnoVar* made = world.universe()->findVar("g");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getObjectType(), TString("TStaticVar"));
}

// An object whose own code replaces it: its run and its frame pass go on after `new`, so it must
// outlive them; the successor takes the code over.
TEST_F(NewObjectReplacing, AnObjectReplacingItselfOutlivesItsOwnRun) {
    TKelnoVar* self = objectWithCode("self", R"(
            pushs "self"
            pushs "TStaticVar"
            new
            pop
            name "runs"
            inc
            pop
            pushn 0
            ret
    )");
    tick();
    TKelnoVar* made = world.universe()->findVar("self");
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, self);
    EXPECT_EQ(made->getObjectType(), TString("TStaticVar"));
    ASSERT_NE(made->scriptState, nullptr);
    EXPECT_NE(made->scriptState->compiledScript, nullptr);
    // The successor runs the code for its own "created"; the native of that name stays.
    tick(2);
    EXPECT_EQ(world.universe()->findVar("self"), made);
    EXPECT_EQ(global("runs"), 2);
}

}  // namespace

}  // namespace new_object_test

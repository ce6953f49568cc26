// The script surface of controls, driven by kasm programs that make controls by class name and
// write their properties; results are read back through the class table.
#include <gtest/gtest.h>

#include <string>

#include "gui/tests/GuiTestSupport.h"
#include "script/TKelnoVarLink.h"
#include "script/TScriptUniverse.h"
#include "vm/tests/InterpTestSupport.h"

namespace {

using gui_test::str;

// Each test builds a kasm program from the helpers, runs it through runScript, then looks the
// controls up by name in the world's universe and checks them either as C++ fields or through
// their class table.
class ScriptTable : public vm_test::InterpFixture {
protected:
    ScriptTable() {
        // Making GUI objects needs rights.
        runner->setProtectedObject(1);
        canvas = new GuiCanvas(nullptr);
        // Paired with the unpin in the destructor, which comes just before the canvas is deleted.
        canvas->pin();
    }
    ~ScriptTable() override {
        // The world is unloaded while the canvas still exists; the canvas goes last.
        unload();
        canvas->unpin();
        delete canvas;
    }

    // Runs statements after making the controls "c" (under the canvas) and "d" by class name.
    void runScript(const std::string& statements) {
        const std::string program =
            "pushs \"c\"\npushs \"GuiControl\"\nnew\npop\n"
            "pushs \"d\"\npushs \"GuiControl\"\nnew\npop\n" +
            statements + "\npushn 0\nret";
        // A failed ASSERT here leaves only runScript, not the calling test, so tests check the
        // controls they look up before using them.
        ASSERT_EQ(run(program), 3);
    }
    // kasm for: object.property = number / text.
    static std::string setNumber(const char* object, const char* property, double value) {
        // to_string writes six decimals, so -5 becomes "pushn -5.000000".
        return std::string("name \"") + object + "\"\nobj\npushs \"" + property + "\"\nmember\npushn " +
               std::to_string(value) + "\nassign\n";
    }
    // The value goes between the quotes unescaped, so it must not hold a quote itself.
    static std::string setText(const char* object, const char* property, const char* value) {
        return std::string("name \"") + object + "\"\nobj\npushs \"" + property + "\"\nmember\npushs \"" +
               value + "\"\nassign\n";
    }
    // Null both when no object has that name and when the object is not a GuiControl.
    GuiControl* control(const char* objectName) {
        return dynamic_cast<GuiControl*>(world.universe()->findVar(objectName));
    }
    std::string read(GuiControl* c, const char* property) {
        TScriptProperty* entry = c->classTable->findProperty(property);
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function returning a value;
        // an unknown property is reported and reads as "".
        EXPECT_NE(entry, nullptr) << property;
        return entry ? str(entry->readString(c)) : "";
    }

    GuiCanvas* canvas = nullptr;
};

TEST_F(ScriptTable, ClassNameCreatesAControlWithTheFullTable) {
    runScript("");
    GuiControl* c = control("c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(str(c->getObjectType()), "GuiControl");
    int properties = 0;
    int functions = 0;
    // The list is the caller's to delete, as done after the loop. The two counts below are exact,
    // so adding or removing a table entry means changing them.
    TList* own = c->classTable->getOwnProperties();
    for (int i = 0; i < own->count(); ++i) {
        auto* entry = static_cast<TScriptProperty*>(own->get(i));
        if (entry->isProperty()) ++properties;
        if (entry->isMethod()) ++functions;
    }
    delete own;
    EXPECT_EQ(properties, 48);
    EXPECT_EQ(functions, 21);
}

TEST_F(ScriptTable, WritesFromScripts) {
    GuiControlProfile* profile = new GuiControlProfile(TString("Chosen"));
    // Both names must be in the universe before the script runs, because the profile property is
    // given a name. "NotAProfile" exists but is of another class, which must leave d without a
    // profile.
    world.universe()->addObject(profile);
    world.addObject("NotAProfile");
    runScript(setNumber("c", "width", 0) + setNumber("c", "scrolllinex", -5) +
              setNumber("c", "areaclickpriority", 7) + setNumber("c", "resizeWidth", 1) +
              setNumber("d", "resizeWidth", 0) + setText("c", "horizSizing", "Width") +
              setText("d", "horizSizing", "width") + setText("c", "color", "255,0,0") +
              setText("d", "color", "255,0,0,128") + setText("c", "profile", "Chosen") +
              setText("d", "profile", "NotAProfile") + setNumber("c", "awake", 1) +
              setNumber("c", "layer", 4));
    GuiControl* c = control("c");
    GuiControl* d = control("d");
    ASSERT_TRUE(c && d);
    // "width" 0 asks for 1; the minimum extent applies.
    EXPECT_EQ(c->bounds.width, 8);
    // Out-of-range numbers are clamped: -5 reads back as 0, and the priority 7 as 2.
    EXPECT_EQ(read(c, "scrolllinex"), "0");
    EXPECT_EQ(read(c, "areaclickpriority"), "2");
    EXPECT_TRUE(c->canResize);
    EXPECT_FALSE(d->canResize);
    // Sizing names are case-sensitive: "Width" is not recognised and reads as "right", while
    // "width" is kept.
    EXPECT_EQ(read(c, "horizSizing"), "right");
    EXPECT_EQ(read(d, "horizSizing"), "width");
    // Components are stored as fractions, 255 becoming 1.0. Three components give full alpha and
    // read back as three; d's fourth, 128, is read back too.
    EXPECT_EQ(c->red, 1.0f);
    EXPECT_EQ(c->green, 0.0f);
    EXPECT_EQ(c->blue, 0.0f);
    EXPECT_EQ(c->alpha, 1.0f);
    EXPECT_EQ(read(c, "color"), "255,0,0");
    EXPECT_EQ(read(d, "color"), "255,0,0,128");
    EXPECT_EQ(c->getProfile(), profile);
    EXPECT_EQ(d->getProfile(), nullptr);
    // Read-only.
    EXPECT_FALSE(c->awake);
    EXPECT_EQ(c->layer, 0);
}

TEST_F(ScriptTable, WritingTheCurrentWidthDoesNothing) {
    runScript("");
    GuiControl* c = control("c");
    gui_test::recordEvents(c, "c");
    // Starts from an empty log, so only the two writes below can add to it.
    gui_test::eventLog().clear();
    c->classTable->findProperty("width")->writeFloat(c, c->bounds.width);
    EXPECT_TRUE(gui_test::eventLog().empty());
    c->classTable->findProperty("width")->writeFloat(c, 30);
    // The height, 64, is passed along unchanged; one write gives exactly one event.
    EXPECT_EQ(gui_test::eventLog(), std::vector<std::string>{"c:onResize(30,64)"});
}

TEST_F(ScriptTable, ParentAndControlsAreReadOnly) {
    // After mark come the arguments and then the object, so d followed by c calls c.addcontrol(d).
    runScript(
        "mark\nname \"d\"\nobj\nname \"c\"\nobj\ncallm \"addcontrol\"\npop\n"
        // Neither the parent nor the child list take writes.
        + setText("d", "parent", "nothing") +
        "name \"c\"\nobj\npushs \"controls\"\nmember\npushn 0\nmark\nname \"c\"\nobj\narrlit\nassign\n");
    GuiControl* c = control("c");
    GuiControl* d = control("d");
    ASSERT_TRUE(c && d);
    EXPECT_EQ(d->parentControl, c);
    ASSERT_EQ(c->childCount(), 1);
    EXPECT_EQ(c->childAt(0), d);
    TKelnoVar* controls = c->findVar("controls");
    ASSERT_NE(controls, nullptr);
    EXPECT_EQ(controls->getArraySize(), 1);
    EXPECT_EQ(controls->getArrayCellObject(0), d);
    // The same writes from C++. The insert reports its refusal with null; the other two return
    // nothing, so the child list is checked afterwards. Writing c, not d, makes a write that got
    // through visible.
    EXPECT_EQ(controls->insertArrayCellObject(-1, c), nullptr);
    controls->deleteArrayCell(0);
    controls->setArrayCellObject(0, c);
    EXPECT_EQ(c->childCount(), 1);
    EXPECT_EQ(c->childAt(0), d);
}

TEST_F(ScriptTable, TabfirstWithoutTabStopsKeepsTheFocus) {
    GuiControlProfile* modal = new GuiControlProfile(TString("Modal"));
    modal->modal = true;
    world.universe()->addObject(modal);
    auto* focused = new GuiControl(TString("focused"));
    focused->setProfile(modal);
    // The control is put on the canvas before it asks for the focus; the assertion below confirms
    // it holds the focus before the script runs.
    canvas->pushDialog(focused, 1);
    focused->makeFirstResponder();
    ASSERT_EQ(canvas->firstresponder, focused);
    // The first call makes c the canvas's content. The second stores c.tabfirst() in "found", with
    // c having no children to tab to.
    runScript(
        "mark\nname \"c\"\nobj\ncallf \"setContentControl\"\npop\n"
        "name \"found\"\nmark\nname \"c\"\nobj\ncallm \"tabfirst\"\nassign\n");
    GuiControl* c = control("c");
    ASSERT_NE(c, nullptr);
    // Shows that c really reached the canvas; otherwise an unchanged focus would prove little.
    EXPECT_TRUE(c->awake);
    EXPECT_EQ(canvas->firstresponder, focused);
    TKelnoVar* found = world.universe()->findVar("found");
    ASSERT_NE(found, nullptr);
    // A null result: no reference to any control.
    EXPECT_EQ(found->reference, nullptr);
    EXPECT_EQ(dynamic_cast<GuiControl*>(found->readObject()), nullptr);
}

}  // namespace

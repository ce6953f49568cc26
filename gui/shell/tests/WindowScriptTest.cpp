// Windows made by class name from kasm programs: the property table read and written as scripts
// do, the state properties toggling once, "extent" restoring first, and "isActiveWindow".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/GuiControlProfile.h"
#include "gui/shell/GuiWindowCtrl.h"
#include "gui/shell/tests/ShellScriptFixture.h"
#include "gui/tests/GuiTestSupport.h"
#include "script/TProperties.h"
#include "script/TScriptUniverse.h"

namespace window_script_test {
namespace {

using gui_test::str;

// The script tests drive windows through assembled program text instead of C++ calls. The
// fixture's helpers build that text, runScript executes it, and the values left on the script
// stack are compared in one go with the strings expected. The windows are then looked up by name
// in the script world, so that fields can be checked directly. The last test runs no program and
// looks only at the property table.
class WindowScript : public shell_script_test::ShellScriptFixture {
protected:
    GuiWindowCtrl* window(const char* name) {
        // The cast gives null when the object found is not a window, so a test asserts the result
        // before using it.
        return dynamic_cast<GuiWindowCtrl*>(world.universe()->findVar(name));
    }
    // The child is the argument and is pushed after the mark; the parent, pushed last, is the
    // object the method is called on. The closing pop drops the call's result, which would
    // otherwise shift the values the test compares.
    static std::string addTo(const char* parent, const char* child) {
        return std::string("mark\nname \"") + child + "\"\nobj\nname \"" + parent +
               "\"\nobj\ncallm \"addcontrol\"\npop\n";
    }
};

TEST_F(WindowScript, ScriptsMakeWindowsAndUseTheirProperties) {
    // Order matters throughout this program. b is added after a and so lies on top, which makes
    // isActiveWindow give 0 for a and 1 for b. Writing minimized twice must leave b minimised: a
    // second toggle would make the next read "false". The reads between the writes record each
    // state before the following write changes it.
    runScript(make("desk", "GuiControl") + make("a", "GuiWindowCtrl") + make("b", "GuiWindowCtrl") +
              assign("desk", "extent", "pushs \"300,200\"") + addTo("desk", "a") + addTo("desk", "b") +
              assign("a", "extent", "pushs \"120,90\"") + assign("a", "text", "pushs \"Mail\"") +
              assign("a", "canMaximize", "pushn 0") + assign("a", "closeQuery", "pushn 1") +
              assign("a", "destroyOnHide", "pushn 1") + assign("a", "tile", "pushn 0") +
              assign("a", "clientrelative", "pushn 1") + call("a", "isActiveWindow") + "str\n" +
              call("b", "isActiveWindow") + "str\n" + assign("b", "minimized", "pushn 1") +
              assign("b", "minimized", "pushn 1") + read("b", "minimized") + read("b", "maximized") +
              read("b", "extent") + assign("b", "maximized", "pushn 1") + read("b", "minimized") +
              read("b", "extent") + assign("b", "extent", "pushs \"150,120\"") + read("b", "maximized") +
              read("b", "extent") + read("a", "canMaximize") + read("a", "tile") + read("a", "isexternal"));
    GuiWindowCtrl* a = window("a");
    GuiWindowCtrl* b = window("b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(str(a->getObjectType()), "GuiWindowCtrl");
    EXPECT_EQ(str(a->getText()), "Mail");
    EXPECT_TRUE(a->closeQuery);
    EXPECT_TRUE(a->destroyOnHide);
    EXPECT_TRUE(a->clientrelative);
    // The slot number stays on b after it has left the minimised state, so 0 here still tells
    // which slot it was given.
    EXPECT_EQ(b->minimizedSlot, 0);
    EXPECT_EQ(stack(), (std::vector<std::string>{"s:0", "s:1",  // b is on top
                                                 "s:true", "s:false",
                                                 "s:98,20",  // minimised once; no pieces: the bar's height
                                                 "s:false", "s:300,200",  // maximised straight from minimised
                                                 "s:false", "s:150,120",  // restored, then sized
                                                 "s:false", "s:false", "s:false"}));
}

TEST_F(WindowScript, TheWindowTableReplacesTheBaseExtentAndInheritsTheText) {
    TProperties* table = GuiWindowCtrl::table();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(str(table->parentName), "GuiTextCtrl");
    // A lookup can also succeed through the parent table, so the owner is compared too: each of
    // these names, "extent" included, has to be declared by the window's own table.
    for (const char* name : {"canClose", "canMinimize", "canMaximize", "clientrelative", "closeQuery",
                             "destroyOnHide", "extent", "isexternal", "maximized", "minimized", "tile"}) {
        TScriptProperty* p = table->findProperty(TString(name));
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(p->owner, table) << name;
    }
    TScriptProperty* method = table->findProperty(TString("isActiveWindow"));
    ASSERT_NE(method, nullptr);
    EXPECT_TRUE(method->isMethod());
    // Only the lookup is checked here, not the owner, since this property comes from the parent
    // table.
    EXPECT_NE(table->findProperty(TString("text")), nullptr);
}

}  // namespace
}  // namespace window_script_test

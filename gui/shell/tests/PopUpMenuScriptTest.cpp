// Scripts and the combo box: made by class name, filled with "addText" and through the joined
// list's "addRow", chosen by id and by text, and the drop list's "maxPopupHeight" and "isOpen"
// reached through the box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/shell/GuiPopUpMenuCtrl.h"
#include "gui/shell/GuiTextListCtrl.h"
#include "script/TObjectCreator.h"
#include "script/TScriptUniverse.h"
#include "vm/tests/InterpTestSupport.h"

namespace popup_menu_test {
namespace {

// Builds small stack programs as text around one global object, "c", runs them and compares the
// global variables they leave behind. The helpers each return a fragment, and the test joins them
// in the order the steps must happen, since later reads depend on the rows and the choice made
// earlier. After the run, the box is also looked at directly from C++.
class PopUpMenuScript : public vm_test::InterpFixture {
protected:
    PopUpMenuScript() { runner->setProtectedObject(1); }
    // The arguments are pushed last one first.
    static std::string call(const char* method, const std::string& argumentPushes = "") {
        // The call leaves its result on the stack, so each use must take it off, with "pop" or
        // with an assignment as in keep.
        return "mark\n" + argumentPushes + "name \"c\"\nobj\ncallm \"" + method + "\"\n";
    }
    // The variable's name goes on the stack before the call, so that "assign" finds the target
    // below the result.
    static std::string keep(const char* into, const char* method, const std::string& argumentPushes = "") {
        return std::string("name \"") + into + "\"\n" + call(method, argumentPushes) + "assign\n";
    }
    // The pushed value must end with a line break, or "assign" would run into its line.
    static std::string set(const char* property, const std::string& push) {
        return std::string("name \"c\"\nobj\npushs \"") + property + "\"\nmember\n" + push + "assign\n";
    }
    static std::string read(const char* into, const char* property) {
        return std::string("name \"") + into + "\"\nname \"c\"\nobj\npushs \"" + property +
               "\"\nmember\nassign\n";
    }
    // Null when "c" is missing or is of another class.
    GuiPopUpMenuCtrl* box() { return dynamic_cast<GuiPopUpMenuCtrl*>(world.universe()->findVar("c")); }
    std::string var(const char* name) {
        TKelnoVar* v = world.universe()->findVar(name);
        return v ? std::string(v->readString().text()) : "<none>";
    }
};

TEST_F(PopUpMenuScript, ScriptsFillChooseAndReachTheDropList) {
    ASSERT_NE(TObjectCreator::find(TString("GuiPopUpMenuCtrl")), nullptr);
    // The rows go in as Blue (id 3), Green (4) and Apple (9), at rows 0, 1 and 2.
    const std::string program =
        "pushs \"c\"\npushs \"GuiPopUpMenuCtrl\"\nnew\npop\n" + call("addText", "pushn 3\npushs \"Blue\"\n") +
        "pop\n" + call("addText", "pushn 4\npushs \"Green\"\n") + "pop\n" +
        // The joined list's own method.
        call("addRow", "pushs \"Apple\"\npushn 9\n") + "pop\n" + call("setSelected", "pushn 3\n") + "pop\n" +
        keep("selected", "getSelected") + call("setSelectedByText", "pushs \"green\"\n") + "pop\n" +
        keep("afterWrongCase", "getSelected") + keep("missing", "findText", "pushs \"blue\"\n") +
        keep("found", "findText", "pushs \"Green\"\n") + keep("count", "rowCount") + read("text", "text") +
        set("maxPopupHeight", "pushn 150\n") + read("limit", "maxPopupHeight") + keep("open", "isOpen") +
        call("sort") + "pop\n" + keep("firstAfterSort", "findText", "pushs \"Apple\"\n") + "pushn 0\nret";
    ASSERT_EQ(run(program), 3);
    GuiPopUpMenuCtrl* c = box();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::string(c->getObjectType().text()), "GuiPopUpMenuCtrl");
    EXPECT_EQ(c->dropList->maxPopupHeight, 150);
    EXPECT_EQ(var("selected"), "3");
    // The text "green" matches no row because case counts, and a failed search leaves the earlier
    // choice alone.
    EXPECT_EQ(var("afterWrongCase"), "3");
    EXPECT_EQ(var("missing"), "-1");
    EXPECT_EQ(var("found"), "1");
    EXPECT_EQ(var("count"), "3");
    EXPECT_EQ(var("text"), "Blue");
    EXPECT_EQ(var("limit"), "150");
    EXPECT_EQ(var("open"), "0");
    // The list sorts by name: the row added last comes first.
    EXPECT_EQ(var("firstAfterSort"), "0");
    // The choice follows the row through the sort: Blue moves from row 0 to row 1, behind Apple,
    // and id 3 is still the selected one.
    EXPECT_EQ(c->getList()->getSelectedId(), 3);
}

}  // namespace
}  // namespace popup_menu_test

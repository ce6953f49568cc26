// Scripts and the editable combo box: made by class name, filled with "addText" and the joined
// list's "addRow", chosen by id and text, and its own "maxPopupHeight" read and written.
#include <gtest/gtest.h>

#include <string>

#include "gui/shell/GuiPopUpEditCtrl.h"
#include "gui/shell/GuiTextListCtrl.h"
#include "gui/shell/tests/ShellScriptFixture.h"
#include "script/TObjectCreator.h"
#include "script/TScriptUniverse.h"

namespace popup_edit_test {
namespace {

// Runs one script program that makes an edit, works it and keeps what it reads in global
// variables. Once the program has run, the test looks those variables up by name and compares them
// as text, then checks the C++ object behind the script's "e".
class PopUpEditScript : public shell_script_test::ShellScriptFixture {
protected:
    std::string var(const char* name) {
        TKelnoVar* v = world.universe()->findVar(name);
        // The marker keeps a variable the script never made apart from one that holds empty text.
        return v ? std::string(v->readString().text()) : "<none>";
    }
};

TEST_F(PopUpEditScript, ScriptsFillChooseAndSetTheLimit) {
    ASSERT_NE(TObjectCreator::find(TString("GuiPopUpEditCtrl")), nullptr);
    // Arguments are pushed last one first, so this is addText("Blue", 3) and the next call is
    // addRow(9, "Apple").
    runScript(make("e", "GuiPopUpEditCtrl") + call("e", "addText", "pushn 3\npushs \"Blue\"\n") + "pop\n" +
              call("e", "addRow", "pushs \"Apple\"\npushn 9\n") + "pop\n" +
              call("e", "setSelectedByText", "pushs \"Blue\"\n") + "pop\n" +
              keep("selected", "e", "getSelected") + keep("count", "e", "rowCount") + "name \"text\"\n" +
              read("e", "text") + "assign\n" + "name \"limitBefore\"\n" + read("e", "maxPopupHeight") +
              "assign\n" + assign("e", "maxPopupHeight", "pushn 150") + "name \"limitAfter\"\n" +
              read("e", "maxPopupHeight") + "assign\n" + keep("open", "e", "isOpen"));
    auto* edit = dynamic_cast<GuiPopUpEditCtrl*>(world.universe()->findVar("e"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(var("selected"), "3");
    EXPECT_EQ(var("count"), "2");
    EXPECT_EQ(var("text"), "Blue");
    EXPECT_EQ(var("limitBefore"), "200");
    EXPECT_EQ(var("limitAfter"), "150");
    // The written limit must also arrive in the drop list, which holds a field of its own.
    EXPECT_EQ(edit->dropList->maxPopupHeight, 150);
    EXPECT_EQ(var("open"), "0");
}

}  // namespace
}  // namespace popup_edit_test

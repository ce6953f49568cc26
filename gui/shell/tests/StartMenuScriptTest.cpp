// Scripts and the start menu: made by class name, rows through the joined list, its text and
// width, and "open" on a menu without a parent doing nothing.
#include <gtest/gtest.h>

#include <string>

#include "gui/shell/GuiStartMenuCtrl.h"
#include "gui/shell/GuiTextListCtrl.h"
#include "gui/shell/tests/ShellScriptFixture.h"
#include "script/TScriptUniverse.h"

namespace start_menu_test {
namespace {

class StartMenuScript : public shell_script_test::ShellScriptFixture {
protected:
    std::string var(const char* name) {
        TKelnoVar* v = world.universe()->findVar(name);
        return v ? std::string(v->readString().text()) : "<none>";
    }
};

TEST_F(StartMenuScript, ScriptsFillNameAndSizeIt) {
    runScript(make("m", "GuiStartMenuCtrl") + call("m", "addRow", "pushs \"Chat\"\npushn 7\n") + "pop\n" +
              assign("m", "text", "pushs \"Start\"") + call("m", "setText", "pushs \"Begin\"\n") + "pop\n" +
              keep("text", "m", "getText") + assign("m", "width", "pushn 0") + "name \"width\"\n" +
              read("m", "width") + "assign\n" + call("m", "open", "pushn 10\npushn 10\n") + "pop\n" +
              keep("open", "m", "isOpen"));
    auto* menu = dynamic_cast<GuiStartMenuCtrl*>(world.universe()->findVar("m"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(std::string(menu->getObjectType().text()), "GuiStartMenuCtrl");
    ASSERT_NE(menu->getList(), nullptr);
    EXPECT_EQ(menu->getList()->rowCount(), 1);
    EXPECT_EQ(var("text"), "Begin");
    EXPECT_EQ(var("width"), "1");
    EXPECT_EQ(var("open"), "0");
}

}  // namespace
}  // namespace start_menu_test

// Scripts and the menu bar: made by class name, menus added, found and removed by name, rows
// added through a menu's joined list, the icon size read back, and "menus" a read-only view.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/shell/GuiMenuCtrl.h"
#include "gui/shell/GuiTextListCtrl.h"
#include "gui/shell/tests/ShellScriptFixture.h"
#include "gui/tests/GuiTestSupport.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "script/TScriptUniverse.h"

namespace menu_script_test {
namespace {

using gui_test::str;

class MenuScript : public shell_script_test::ShellScriptFixture {
protected:
    // The menu a global variable holds; null when it holds none (a null result reads as a value).
    GuiMenuSubCtrl* held(const char* name) {
        TKelnoVar* v = world.universe()->findVar(name);
        return v ? dynamic_cast<GuiMenuSubCtrl*>(v->readObject()) : nullptr;
    }
};

TEST_F(MenuScript, ScriptsBuildMenusByName) {
    ASSERT_NE(TObjectCreator::find(TString("GuiMenuCtrl")), nullptr);
    EXPECT_EQ(str(TProperties::find(TString("GuiMenuCtrl"))->parentName), "GuiControl");
    runScript(make("b", "GuiMenuCtrl") + keep("f", "b", "addMenu", "pushs \"File\"\n") +
              keep("g", "b", "addMenu", "pushs \"File\"\n") + keep("h", "b", "addMenu", "pushs \"file\"\n") +
              call("f", "addRow", "pushs \"Save\"\npushn 7\n") + "pop\n" + call("f", "rowCount") + "str\n" +
              call("b", "setIconSize", "pushn 20\npushn 100\n") + "pop\n" + read("b", "iconWidth") +
              read("b", "iconHeight") + assign("b", "iconWidth", "pushn 5") + read("b", "iconWidth") +
              keep("found", "b", "findMenu", "pushs \"file\"\n") +
              keep("missing", "b", "findMenu", "pushs \"Edit\"\n") +
              call("b", "removeMenu", "pushs \"file\"\n") + "pop\n");
    auto* bar = dynamic_cast<GuiMenuCtrl*>(world.universe()->findVar("b"));
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->menuCount(), 1);
    GuiMenuSubCtrl* file = bar->getMenu(0);
    EXPECT_EQ(held("f"), file);
    EXPECT_EQ(held("g"), file);
    // The removed menu is gone for the script that held it.
    EXPECT_EQ(held("h"), nullptr);
    EXPECT_EQ(held("found"), nullptr);
    EXPECT_EQ(held("missing"), nullptr);
    EXPECT_EQ(str(file->getObjectType()), "GuiContextMenuCtrl");
    ASSERT_NE(file->textList(), nullptr);
    EXPECT_EQ(file->textList()->getRowId(0), 7);
    ASSERT_NE(file->getIcon(), nullptr);
    EXPECT_NE(file->findVar("icon"), nullptr);
    EXPECT_EQ(stack(), (std::vector<std::string>{"s:1", "s:64", "s:20", "s:64"}));
}

TEST_F(MenuScript, MenusIsAReadOnlyViewOfTheBarsMenus) {
    auto owned = std::make_unique<GuiMenuCtrl>(TString("bar"));
    GuiMenuCtrl& bar = *owned;
    GuiMenuSubCtrl* file = bar.addMenu("File");
    GuiMenuSubCtrl* edit = bar.addMenu("Edit");
    auto* menusVar = static_cast<TKelnoVar*>(bar.ownVariables()->find(TString("menus")));
    ASSERT_NE(menusVar, nullptr);
    EXPECT_EQ(menusVar->elementObjects(), &bar.menus);
    EXPECT_EQ(menusVar->getArraySize(), 2);
    EXPECT_EQ(menusVar->getArrayCellObject(1), edit);
    menusVar->deleteArrayCell(0);
    menusVar->insertArrayCellString(-1, TString("x"));
    EXPECT_EQ(bar.menuCount(), 2);
    EXPECT_EQ(bar.getMenu(0), file);
    bar.removeMenu("File");
    EXPECT_EQ(menusVar->getArraySize(), 1);
    EXPECT_EQ(menusVar->getArrayCellObject(0), edit);
}

}  // namespace
}  // namespace menu_script_test

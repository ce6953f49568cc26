// Scripts and the tab strip: made by class name, tabs added, inserted, found, selected and removed
// through the methods, the settings' clamps read back, a tab's own members, a removed tab reading
// null for the script that held it, and "rows" a read-only view of the strip's tabs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/shell/GuiTabCtrl.h"
#include "gui/shell/tests/ShellScriptFixture.h"
#include "gui/tests/GuiTestSupport.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "script/TScriptUniverse.h"

namespace tab_script_test {
namespace {

using gui_test::str;

class TabScript : public shell_script_test::ShellScriptFixture {
protected:
    std::string var(const char* name) {
        TKelnoVar* v = world.universe()->findVar(name);
        return v ? str(v->readString()) : "<none>";
    }
    GuiTabCtrlEntry* heldTab(const char* name) {
        TKelnoVar* v = world.universe()->findVar(name);
        return v ? dynamic_cast<GuiTabCtrlEntry*>(v->readObject()) : nullptr;
    }
};

TEST_F(TabScript, ScriptsBuildAStripByName) {
    ASSERT_NE(TObjectCreator::find(TString("GuiTabCtrl")), nullptr);
    EXPECT_EQ(TObjectCreator::find(TString("GuiTabCtrlEntry")), nullptr);
    EXPECT_EQ(str(TProperties::find(TString("GuiTabCtrl"))->parentName), "GuiControl");
    EXPECT_EQ(str(TProperties::find(TString("GuiTabCtrlEntry"))->parentName), "TKelnoVar");
    runScript(make("t", "GuiTabCtrl") + keep("a", "t", "addRow", "pushs \"Items\"\npushn 7\n") +
              keep("b", "t", "addRow", "pushs \"Map\"\npushn 8\n") +
              keep("c", "t", "insertRow", "pushs \"Chat\"\npushn 9\npushn 0\n") +
              call("t", "setSelectedById", "pushn 8\n") + "pop\n" +
              // Inserted before the selected tab: "Map" stays selected.
              keep("d", "t", "insertRow", "pushs \"Quests\"\npushn 10\npushn 1\n") +
              keep("row", "t", "getSelectedRow") + keep("text", "t", "getSelectedText") +
              keep("id", "t", "getSelectedId") + keep("found", "t", "findText", "pushs \"Quests\"\n") +
              keep("foundId", "t", "findTextId", "pushs \"Chat\"\n") +
              keep("missing", "t", "findText", "pushs \"chat\"\n") +
              keep("byId", "t", "getRowNumById", "pushn 7\n") + keep("count", "t", "rowCount") +
              keep("isRow", "t", "isRowSelected", "pushn 3\n") +
              keep("isId", "t", "isIdSelected", "pushn 8\n") + assign("t", "tabwidth", "pushn 0") +
              read("t", "tabwidth") + assign("t", "leveling", "pushn 20000") + read("t", "leveling") +
              assign("b", "text", "pushs \"Atlas\"") + read("b", "text") + call("b", "getText") + "str\n" +
              call("t", "setIconSize", "pushn 16\npushn 16\n") + "pop\n" + read("t", "iconWidth") +
              call("t", "removeRowById", "pushn 9\n") + "pop\n" + keep("after", "t", "getSelectedRow") +
              keep("selectedText", "t", "getSelectedText"));
    auto* strip = dynamic_cast<GuiTabCtrl*>(world.universe()->findVar("t"));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(var("row"), "3");
    EXPECT_EQ(var("text"), "Map");
    EXPECT_EQ(var("id"), "8");
    EXPECT_EQ(var("found"), "1");
    EXPECT_EQ(var("foundId"), "9");
    EXPECT_EQ(var("missing"), "-1");
    EXPECT_EQ(var("byId"), "2");
    EXPECT_EQ(var("count"), "4");
    EXPECT_EQ(var("isRow"), "1");
    EXPECT_EQ(var("isId"), "1");
    EXPECT_EQ(stack(), (std::vector<std::string>{"s:1", "s:10000", "s:Atlas", "s:Atlas", "s:16"}));
    // "Chat" removed before the selected tab: it is still selected, one place back.
    EXPECT_EQ(var("after"), "2");
    EXPECT_EQ(var("selectedText"), "Atlas");
    EXPECT_EQ(heldTab("c"), nullptr);
    ASSERT_EQ(strip->rowCount(), 3);
    EXPECT_EQ(heldTab("a"), strip->getTab(1));
    ASSERT_NE(strip->getTab(0)->getIcon(), nullptr);
    EXPECT_NE(heldTab("d")->findVar("icon"), nullptr);
}

TEST_F(TabScript, RowsIsAReadOnlyViewOfTheTabs) {
    auto strip = std::make_unique<GuiTabCtrl>(TString("strip"));
    GuiTabCtrlEntry* first = strip->insertTab(1, "one", -1);
    GuiTabCtrlEntry* second = strip->insertTab(2, "two", -1);
    auto* rowsVar = static_cast<TKelnoVar*>(strip->ownVariables()->find(TString("rows")));
    ASSERT_NE(rowsVar, nullptr);
    EXPECT_EQ(rowsVar->elementObjects(), &strip->rows);
    EXPECT_EQ(rowsVar->getArraySize(), 2);
    EXPECT_EQ(rowsVar->getArrayCellObject(1), second);
    rowsVar->deleteArrayCell(0);
    rowsVar->insertArrayCellString(-1, TString("x"));
    EXPECT_EQ(strip->rowCount(), 2);
    EXPECT_EQ(strip->getTab(0), first);
    strip->removeTab(0);
    EXPECT_EQ(rowsVar->getArraySize(), 1);
    EXPECT_EQ(rowsVar->getArrayCellObject(0), second);
    // A tab a script holds outlives the strip's letting go of it only as long as it is held.
    TVarHandle held(second);
    strip.reset();
    EXPECT_EQ(held.get(), nullptr);
}

}  // namespace
}  // namespace tab_script_test

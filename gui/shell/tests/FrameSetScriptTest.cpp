// Scripts and the frame set: made by class name, counts and offsets through the properties and
// methods, the set's own border members reached on the set (the default colour, the width's
// floor, mode names), a frame detail's members, and the table listing the detail's entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/shell/GuiFrameSetCtrl.h"
#include "gui/shell/tests/ShellScriptFixture.h"
#include "gui/tests/GuiTestSupport.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"

namespace frame_set_script_test {
namespace {

using gui_test::str;

// Each test runs a script that makes a set in the global f, then checks it from two sides: the
// text the script left on the stack or in globals, and the C++ object itself.
class FrameSetScript : public shell_script_test::ShellScriptFixture {
protected:
    std::string var(const char* name) {
        TKelnoVar* v = world.universe()->findVar(name);
        return v ? str(v->readString()) : "<none>";
    }
    // Null when f was never made or is of another class, hence the ASSERT_NE before the members
    // are used.
    GuiFrameSetCtrl* set() { return dynamic_cast<GuiFrameSetCtrl*>(world.universe()->findVar("f")); }
};

TEST_F(FrameSetScript, ScriptsBuildASetByName) {
    // A set can be made by class name, while a detail has a property table but no creator.
    ASSERT_NE(TObjectCreator::find(TString("GuiFrameSetCtrl")), nullptr);
    EXPECT_EQ(TObjectCreator::find(TString("TFrameDetail")), nullptr);
    EXPECT_EQ(str(TProperties::find(TString("GuiFrameSetCtrl"))->parentName), "GuiControl");
    EXPECT_EQ(str(TProperties::find(TString("TFrameDetail"))->parentName), "TKelnoVar");
    // Arguments are pushed last first: the offset's value, then its index. With the default border
    // of 4, three columns in 300 get (300 - 2 x 4) / 3 = 97 each, so column 1 starts at 97 + 4 =
    // 101. Two rows in 200 get (200 - 4) / 2 = 98, so row 1 starts at 102. The pops drop what the
    // setter calls leave, keeping the stack to the four reads.
    runScript(make("f", "GuiFrameSetCtrl") + keep("fresh", "f", "getColumnCount") +
              assign("f", "extent", "pushs \"300 200\"") + assign("f", "columncount", "pushn 3") +
              read("f", "columncount") + keep("second", "f", "getColumnOffset", "pushn 1\n") +
              keep("outside", "f", "getColumnOffset", "pushn 7\n") +
              call("f", "setColumnOffset", "pushn 500\npushn 1\n") + "pop\n" +
              keep("refused", "f", "getColumnOffset", "pushn 1\n") +
              call("f", "setColumnOffset", "pushn 150\npushn 1\n") + "pop\n" +
              keep("taken", "f", "getColumnOffset", "pushn 1\n") + call("f", "setRowCount", "pushn 2\n") +
              "pop\n" + keep("rows", "f", "getRowCount") + keep("row", "f", "getRowOffset", "pushn 1\n") +
              call("f", "setRowOffset", "pushn 120\npushn 1\n") + "pop\n" + read("f", "rowcount") +
              keep("rowAfter", "f", "getRowOffset", "pushn 1\n") + assign("f", "autoBalance", "pushn 1") +
              read("f", "autoBalance") + assign("f", "fudgeFactor", "pushn 3") + read("f", "fudgeFactor"));
    ASSERT_NE(set(), nullptr);
    EXPECT_EQ(var("fresh"), "1");
    EXPECT_EQ(var("second"), "101");
    // Index 7 is beyond the three columns and reads 0.
    EXPECT_EQ(var("outside"), "0");
    // 500 lies above the next offset, 202, so column 1 stays at 101; 150 fits between 0 and 202
    // and is taken.
    EXPECT_EQ(var("refused"), "101");
    EXPECT_EQ(var("taken"), "150");
    EXPECT_EQ(var("rows"), "2");
    EXPECT_EQ(var("row"), "102");
    EXPECT_EQ(var("rowAfter"), "120");
    // The reads in script order: columncount, rowcount, autoBalance, fudgeFactor. autoBalance was
    // assigned the number 1 but reads back as "true".
    EXPECT_EQ(stack(), (std::vector<std::string>{"s:3", "s:2", "s:true", "s:3"}));
    EXPECT_TRUE(set()->autoBalance);
    EXPECT_EQ(set()->fudgeFactor, 3);
}

TEST_F(FrameSetScript, TheSetsOwnBorderMembersAnswerOnTheSet) {
    // A width of -3 is stored as 0, and the unknown mode name "sometimes" leaves alwaysOff in
    // place.
    runScript(make("f", "GuiFrameSetCtrl") + read("f", "borderColor") + read("f", "borderWidth") +
              read("f", "borderEnable") + read("f", "borderMovable") + read("f", "minExtent") +
              assign("f", "borderColor", "pushs \"10,20,30,40\"") + read("f", "borderColor") +
              assign("f", "borderWidth", "pushn -3") + read("f", "borderWidth") +
              assign("f", "borderMovable", "pushs \"alwaysOff\"") + read("f", "borderMovable") +
              assign("f", "borderMovable", "pushs \"sometimes\"") + read("f", "borderMovable") +
              assign("f", "borderMovable", "pushs \"\"") + read("f", "borderMovable") +
              assign("f", "borderEnable", "pushs \"alwaysOn\"") + read("f", "borderEnable"));
    // The set's "minExtent" is the control's own, found before the joined detail's.
    EXPECT_EQ(stack(), (std::vector<std::string>{"s:128,128,128", "s:4", "s:dynamic", "s:dynamic", "s:8,8",
                                                 "s:10,20,30,40", "s:0", "s:alwaysOff", "s:alwaysOff",
                                                 "s:dynamic", "s:alwaysOn"}));
    GuiFrameSetCtrl* f = set();
    ASSERT_NE(f, nullptr);
    // Values assigned on the set land in its frameDetail.
    EXPECT_EQ(f->frameDetail->borderWidth, 0);
    EXPECT_EQ(f->frameDetail->borderEnable, kBorderAlwaysOn);
    // The detail keeps its own minimum of 20, though the script read 8,8 under the same name.
    EXPECT_EQ(f->frameDetail->minExtent.x, 20);
}

TEST_F(FrameSetScript, AFrameDetailsMembers) {
    TFrameDetail detail;
    detail.pin();
    TProperties* table = TFrameDetail::table();
    // The name must be in the table, since the found property is used without a null check.
    const auto readText = [&](const char* name) {
        return str(table->findProperty(TString(name))->readString(&detail));
    };
    const auto writeText = [&](const char* name, const char* value) {
        table->findProperty(TString(name))->writeString(&detail, TString(value));
    };
    // Written with a space between the numbers, read back with a comma.
    writeText("minExtent", "40 30");
    EXPECT_EQ(readText("minExtent"), "40,30");
    EXPECT_EQ(detail.minExtent.y, 30);
    writeText("borderColor", "1,2,3");
    EXPECT_EQ(readText("borderColor"), "1,2,3");
    writeText("borderEnable", "alwaysOff");
    EXPECT_EQ(detail.borderEnable, kBorderAlwaysOff);
    detail.unpin();
}

TEST_F(FrameSetScript, TheSetsTableListsTheDetailsEntriesAfterItsOwn) {
    TList* own = GuiFrameSetCtrl::table()->getOwnProperties();
    std::vector<std::string> names;
    // The names are copied out before the list is deleted; the caller owns the list, and the
    // properties in it are left alone.
    for (int i = 0; i < own->count(); ++i)
        names.push_back(str(static_cast<TScriptProperty*>(own->get(i))->getName()));
    delete own;
    // getName gives lower case, so these names are spelled that way, unlike the mixed case used in
    // the scripts.
    for (const char* name : {"columncount", "setcolumnoffset", "bordercolor", "bordermovable", "minextent"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
}

}  // namespace
}  // namespace frame_set_script_test

// Scripts and the text list: made by class name, rows added, inserted, renamed and found through
// the methods, the selection by id and text, and a restricted list refusing every row change.
#include <gtest/gtest.h>

#include <string>

#include "gui/shell/GuiTextListCtrl.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "script/TScriptUniverse.h"
#include "vm/tests/InterpTestSupport.h"

namespace text_list_test {
namespace {

// The length is passed along, so the result does not depend on a terminator.
std::string s(const TString& text) {
    return std::string(text.text(), size_t(text.length()));
}

// Each test puts together a small assembler program, runs it, and then checks the list natively.
// Scripts know the list as the global "l", and results they keep in globals are read back with
// var.
class TextListScript : public vm_test::InterpFixture {
protected:
    TextListScript() { runner->setProtectedObject(1); }
    // The arguments are pushed last one first.
    static std::string call(const char* method, const std::string& argumentPushes = "") {
        // The result stays on the stack, so a call has to be followed by "pop" or wrapped in keep.
        return "mark\n" + argumentPushes + "name \"l\"\nobj\ncallm \"" + method + "\"\n";
    }
    // The result of a method kept in the global variable `into`.
    static std::string keep(const char* into, const char* method, const std::string& argumentPushes = "") {
        // The variable's name is pushed before the call, so that "assign" finds it beneath the
        // result.
        return std::string("name \"") + into + "\"\n" + call(method, argumentPushes) + "assign\n";
    }
    static std::string set(const char* object, const char* property, const std::string& push) {
        // The object and property name are turned into a target first, and the value is pushed on
        // top of it for "assign".
        return std::string("name \"") + object + "\"\nobj\npushs \"" + property + "\"\nmember\n" + push +
               "assign\n";
    }
    // The name is pushed before the class. The new object is popped, as it can be reached by its
    // name from then on.
    static std::string make() { return "pushs \"l\"\npushs \"GuiTextListCtrl\"\nnew\npop\n"; }
    // Null if there is no such variable or it is of another class.
    GuiTextListCtrl* list() { return dynamic_cast<GuiTextListCtrl*>(world.universe()->findVar("l")); }
    std::string var(const char* name) {
        TKelnoVar* v = world.universe()->findVar(name);
        // The marker tells a variable that was never made from one holding empty text.
        return v ? s(v->readString()) : "<none>";
    }
};

TEST_F(TextListScript, ScriptsFillFindAndSelectRows) {
    // Scripts can use the properties of a row, but the class has no creator, so rows come only
    // from a list.
    ASSERT_NE(TProperties::find(TString("GuiTextListEntry")), nullptr);
    EXPECT_EQ(TObjectCreator::find(TString("GuiTextListEntry")), nullptr);
    EXPECT_EQ(s(TProperties::find(TString("GuiTextListCtrl"))->parentName), "GuiArrayCtrl");
    // Id 7 is added, id 8 is inserted above it at index 0, and setRowById appends id 9 because no
    // row has it. That gives the ids 8, 7, 9. The row in "r" is renamed to "sept" and then
    // selected by that text, so row 1 with id 7 is selected. "Nine" differs in case from "nine"
    // and is not found.
    const std::string program =
        make() + keep("r", "addRow", "pushs \"seven\"\npushn 7\n") +
        keep("q", "insertRow", "pushs \"eight b\"\npushn 8\npushn 0\n") +
        set("l", "columns", "pushs \"0 120,200\"\n") + set("r", "text", "pushs \"sept\"\n") +
        call("setRowById", "pushs \"nine\"\npushn 9\n") + "pop\n" +
        call("setSelectedByText", "pushs \"sept\"\n") + "pop\n" + keep("row", "getSelectedRow") +
        keep("id", "getSelectedId") + keep("found", "findTextId", "pushs \"nine\"\n") +
        keep("missing", "findText", "pushs \"Nine\"\n") + keep("count", "rowCount") + "pushn 0\nret";
    ASSERT_EQ(run(program), 3);
    GuiTextListCtrl* l = list();
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->rowCount(), 3);
    EXPECT_EQ(s(l->getRow(0)->text), "eight b");
    EXPECT_EQ(s(l->getRow(1)->text), "sept");
    EXPECT_EQ(l->getRowId(2), 9);
    EXPECT_EQ(l->getColumnsText(), "0,120,200");
    // addRow returned the row object itself, so the variable still refers to it after the
    // insertion moved it to index 1.
    EXPECT_EQ(world.universe()->findVar("r")->readObject(), l->getRow(1));
    EXPECT_EQ(world.universe()->findVar("q")->readObject(), l->getRow(0));
    EXPECT_EQ(var("row"), "1");
    EXPECT_EQ(var("id"), "7");
    EXPECT_EQ(var("found"), "9");
    EXPECT_EQ(var("missing"), "-1");
    EXPECT_EQ(var("count"), "3");

    ASSERT_EQ(
        run(call("removeRowById", "pushn 7\n") + "pop\n" + keep("after", "getSelectedRow") + "pushn 0\nret"),
        3);
    EXPECT_EQ(l->rowCount(), 2);
    // The removed row is deleted, and the script's variable reads null instead of keeping it
    // alive.
    EXPECT_EQ(world.universe()->findVar("r")->readObject(), nullptr);
    // It was also the selected row, so nothing is selected now.
    EXPECT_EQ(var("after"), "-1");
}

TEST_F(TextListScript, ARestrictedListRefusesRowChanges) {
    // The row is added and selected before the restriction, so that the refused calls have
    // something they could change.
    ASSERT_EQ(run(make() + call("addRow", "pushs \"one\"\npushn 1\n") + "pop\n" +
                  call("setSelectedRow", "pushn 0\n") + "pop\npushn 0\nret"),
              3);
    GuiTextListCtrl* l = list();
    ASSERT_NE(l, nullptr);
    l->setScriptAccessRestricted(true);
    // Each method that changes rows is called once, and the queries come last, so they see the
    // list after all the refusals.
    const std::string program =
        keep("r", "addRow", "pushs \"two\"\npushn 2\n") +
        keep("s", "insertRow", "pushs \"x\"\npushn 3\npushn 0\n") + call("removeRow", "pushn 0\n") + "pop\n" +
        call("removeRowById", "pushn 1\n") + "pop\n" + call("setRowById", "pushs \"renamed\"\npushn 1\n") +
        "pop\n" + call("clearRows") + "pop\n" + keep("found", "findText", "pushs \"one\"\n") +
        keep("foundId", "findTextId", "pushs \"one\"\n") + keep("text", "getSelectedText") +
        keep("id", "getSelectedId") + "pushn 0\nret";
    ASSERT_EQ(run(program), 3);
    for (const char* name : {"r", "s"}) {
        TKelnoVar* held = world.universe()->findVar(name);
        ASSERT_NE(held, nullptr) << name;
        // The variables were assigned, but the refused calls gave them no row.
        EXPECT_EQ(dynamic_cast<GuiTextListEntry*>(held->readObject()), nullptr) << name;
    }
    ASSERT_EQ(l->rowCount(), 1);
    EXPECT_EQ(s(l->getRow(0)->text), "one");
    // The row "one" is still there. Searches answer as if it were not, so a script cannot test for
    // a text by guessing it.
    EXPECT_EQ(var("found"), "-1");
    EXPECT_EQ(var("foundId"), "-1");
    EXPECT_EQ(var("text"), "");
    // Selection and ids are not restricted; native callers are not either.
    EXPECT_EQ(var("id"), "1");
    ASSERT_NE(l->addEntry(4, "native"), nullptr);
    EXPECT_EQ(l->rowCount(), 2);
}

}  // namespace
}  // namespace text_list_test

// Scripts and the tree view: a tree made by class name, nodes added through the joined root and
// through nodes, found by path, named in full, selected and destroyed, and the tree's settings
// written and read, all from assembled programs.
#include <gtest/gtest.h>

#include <string>

#include "gui/shell/GuiTreeViewCtrl.h"
#include "gui/shell/GuiTreeViewNode.h"
#include "gui/shell/tests/ShellScriptFixture.h"
#include "script/TScriptUniverse.h"

namespace tree_test::script {
namespace {

std::string s(const TString& text) {
    return std::string(text.text(), size_t(text.length()));
}

// Programs are built from text pieces, and they share one tree held in the global variable "t".
// The helpers below write those pieces or read the globals back once the program has run.
class TreeScript : public shell_script_test::ShellScriptFixture {
protected:
    // An object property kept in the global variable `into`.
    static std::string read(const char* into, const char* object, const char* property) {
        // The target goes onto the stack before the value, the order `set` keeps too. The property
        // is looked up on the object that the name stands for, not on the name's text.
        return std::string("name \"") + into + "\"\nname \"" + object + "\"\nobj\npushs \"" + property +
               "\"\nmember\nassign\n";
    }
    // `push` has to be a whole instruction with its own line end, since "assign" is appended
    // straight after it.
    static std::string set(const char* object, const char* property, const std::string& push) {
        return std::string("name \"") + object + "\"\nobj\npushs \"" + property + "\"\nmember\n" + push +
               "assign\n";
    }
    // Has to come first in a program, because the later pieces and tree() find the new tree by the
    // name "t". The pop drops the result that `new` leaves on the stack.
    static std::string make() { return "pushs \"t\"\npushs \"GuiTreeViewCtrl\"\nnew\npop\n"; }
    GuiTreeViewCtrl* tree() { return dynamic_cast<GuiTreeViewCtrl*>(world.universe()->findVar("t")); }
    std::string var(const char* name) {
        TKelnoVar* v = world.universe()->findVar(name);
        return v ? s(v->readString()) : "<none>";
    }
    TKelnoVar* object(const char* name) {
        TKelnoVar* v = world.universe()->findVar(name);
        return v ? v->readObject() : nullptr;
    }
};

// The nodes form one chain: "a" is Maps, "c" is Castle added below it by path, and "again" is
// Forest. Forest's path spells its parents in lower case, yet its full name comes back as
// Maps/Overworld/Forest, so the existing nodes were matched without regard to case.
TEST_F(TreeScript, ScriptsBuildFindNameAndRemoveNodes) {
    const std::string program =
        make() + keep("a", "t", "addNode", "pushs \"Maps\"\n") +
        keep("c", "a", "addNodeByPath", "pushs \"/\"\npushs \"Overworld/Castle\"\n") +
        keep("again", "t", "addNodeByPath", "pushs \"\"\npushs \"maps/overworld/Forest\"\n") +
        keep("full", "c", "getFullName", "pushs \".\"\n") +
        keep("found", "t", "getNodeByPath", "pushs \".\"\npushs \"MAPS.overworld.castle\"\n") +
        keep("none", "t", "addNodeByPath", "pushs \"/\"\npushs \"/x\"\n") +
        keep("foundName", "found", "getFullName", "pushs \"/\"\n") +
        keep("againName", "again", "getFullName", "pushs \"\"\n") + read("top", "t", "nodes") +
        set("t", "sortMode", "pushs \"2\"\n") + read("mode", "t", "sortMode") + call("c", "select") +
        "pop\n" + keep("selected", "t", "getSelectedNode") + call("a", "destroy") + "pop\n" +
        keep("after", "t", "getSelectedNode") + "pushn 0\nret";
    ASSERT_EQ(run(program), 3);
    GuiTreeViewCtrl* t = tree();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(var("full"), "Maps.Overworld.Castle");
    EXPECT_EQ(var("foundName"), "Maps/Overworld/Castle");
    EXPECT_EQ(var("againName"), "Maps/Overworld/Forest");
    // Written as the index 2, the setting reads back as its name.
    EXPECT_EQ(var("mode"), "name");
    // The path "/x" starts with its separator and gives no node.
    EXPECT_EQ(dynamic_cast<GuiTreeViewNode*>(object("none")), nullptr);
    // Castle was selected when its ancestor Maps was destroyed, so no selected node is left.
    EXPECT_EQ(dynamic_cast<GuiTreeViewNode*>(object("after")), nullptr);
    // "destroy" on a node removed it and its subtree; what scripts held of them is gone.
    EXPECT_EQ(t->getRootNode()->getChildCount(), 0);
    EXPECT_EQ(t->gridSize.y, 0);
    // "c", "found" and "selected" all held Castle and "again" held Forest, both below the
    // destroyed Maps.
    for (const char* name : {"a", "c", "found", "selected", "again"}) {
        EXPECT_EQ(dynamic_cast<GuiTreeViewNode*>(object(name)), nullptr) << name;
    }
}

// Pointers are compared, so a copy handed to the script would fail even with the right text. The
// rename made through "found" must also show in the tree's own second child.
TEST_F(TreeScript, TheNodesReadByScriptsAreTheTreesOwn) {
    const std::string program = make() + keep("a", "t", "addNode", "pushs \"one\"\n") +
                                keep("b", "t", "addNode", "pushs \"two\"\n") + read("top", "t", "nodes") +
                                keep("found", "t", "getNode", "pushs \"TWO\"\n") +
                                set("found", "text", "pushs \"second\"\n") + "pushn 0\nret";
    ASSERT_EQ(run(program), 3);
    GuiTreeViewCtrl* t = tree();
    ASSERT_NE(t, nullptr);
    TKelnoVar* top = object("top");
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->getArraySize(), 2);
    EXPECT_EQ(top->getArrayCellObject(0), t->getRootNode()->getChild(0));
    EXPECT_EQ(object("found"), t->getRootNode()->getChild(1));
    EXPECT_EQ(s(t->getRootNode()->getChild(1)->getName()), "second");
}

}  // namespace
}  // namespace tree_test::script

// Tree nodes: a new node's fields, full names and paths, finding by name, adding from arrays and
// variables, visibility and the ancestors it expands, the depth cap on every add and walk, nodes
// outliving their tree, the read-only "nodes", sorting at the ends of the integer range, and
// icon panels.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/TList.h"
#include "display/TDrawingPanel.h"
#include "gui/shell/tests/TreeTestSupport.h"
#include "script/TKelnoListArrayVar.h"
#include "script/TScriptProperty.h"
#include "script/hooks.h"
#include "testing/LogCapture.h"

namespace tree_test::nodes {
namespace {

// Each test starts with an empty tree and works on its root. Nodes are driven partly through their
// C++ methods and partly through the script table, using call, so that the argument handling of
// the script side is tested too. Results are read back as lists of names, rows or events.
class TreeNodes : public TreeFixture {
protected:
    TreeNodes() {
        tree = makeTree();
        root = tree->getRootNode();
        // Events from building the tree are dropped, so that tests compare just what they caused
        // themselves.
        eventLog().clear();
    }

    // A node method called as a script calls it.
    static TNativeValue call(GuiTreeViewNode* node, const char* method, std::vector<TNativeValue> args = {}) {
        // The function comes from the class's script table by name, and the node goes in front of
        // the arguments as the object it is called on. A missing method fails the test but still
        // returns an empty value, since a helper with a result can't use the ASSERT macros.
        TScriptProperty* entry = GuiTreeViewNode::table()->findProperty(TString(method));
        EXPECT_TRUE(entry && entry->function) << method;
        if (!entry || !entry->function) return {};
        args.insert(args.begin(), TNativeValue::ofObject(node));
        return entry->function(std::span<const TNativeValue>(args.data(), args.size()));
    }
    static TNativeValue text(const char* value) { return TNativeValue::ofText(TString(value)); }
    // Null when the value holds no object or one that isn't a node, so "answers null" can be
    // checked with a plain comparison.
    static GuiTreeViewNode* nodeIn(const TNativeValue& value) {
        return dynamic_cast<GuiTreeViewNode*>(value.asObject());
    }
    static std::vector<std::string> childNames(GuiTreeViewNode* node) {
        std::vector<std::string> names;
        for (int i = 0; i < node->getChildCount(); ++i) names.push_back(str(node->getChild(i)->getName()));
        return names;
    }
    // The deepest level below node.
    static int32_t deepest(GuiTreeViewNode* node) {
        // The walk takes the last child at each step. It therefore finds the deepest level just
        // where the last children form the longest branch, as in the single chains of the depth
        // tests. Levels count from the tree's root, not from the given node.
        int32_t level = node->level;
        while (node->getChildCount() > 0) {
            node = node->getChild(node->getChildCount() - 1);
            level = node->level;
        }
        return level;
    }

    GuiTreeViewCtrl* tree = nullptr;
    GuiTreeViewNode* root = nullptr;
};

TEST_F(TreeNodes, ANewNodeStartsExpandedWithItsDefaultImages) {
    GuiTreeViewNode* a = root->addNode("A");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->expanded);
    EXPECT_EQ(a->image, 0);
    EXPECT_EQ(a->selectedImage, 1);
    EXPECT_EQ(a->expandedImage, -1);
    EXPECT_EQ(a->expandedSelectedImage, -1);
    // A child of the root is at level 1.
    EXPECT_EQ(a->level, 1);
    EXPECT_EQ(a->parent, root);
    EXPECT_EQ(a->tree, tree);
    EXPECT_EQ(str(a->readString()), "A");
    // The grid counts shown rows, and the root isn't one of them: one node gives one row.
    EXPECT_EQ(tree->gridSize.y, 1);
}

TEST_F(TreeNodes, FullNamesJoinTheNamesBelowTheRoot) {
    GuiTreeViewNode* a = root->addNode("A");
    // addNode returns the new node, so a chain of calls builds a branch.
    GuiTreeViewNode* c = a->addNode("B")->addNode("C");
    struct Case {
        GuiTreeViewNode* node;
        const char* separator;
        const char* expected;
    };
    // Just the first character of a separator counts: "::" joins with a single colon.
    for (const Case& k : {Case{a, "/", "A"}, Case{c, "/", "A/B/C"}, Case{c, ".", "A.B.C"},
                          Case{c, "", "A/B/C"}, Case{c, "::", "A:B:C"}}) {
        EXPECT_EQ(str(call(k.node, "getFullName", {text(k.separator)}).asText()), k.expected) << k.separator;
    }
}

TEST_F(TreeNodes, PathsAddAndFindNodesIgnoringCase) {
    // Steps on the way are reused when a name matches without regard to case, but the last step is
    // added anew each time. The second call finds "a" for "A" and still makes a second "b".
    GuiTreeViewNode* b1 = nodeIn(call(root, "addNodeByPath", {text("a/b"), text("/")}));
    GuiTreeViewNode* b2 = nodeIn(call(root, "addNodeByPath", {text("A/b"), text("")}));
    ASSERT_NE(b1, nullptr);
    ASSERT_NE(b2, nullptr);
    EXPECT_NE(b1, b2);
    ASSERT_EQ(childNames(root), std::vector<std::string>{"a"});
    GuiTreeViewNode* a = root->getChild(0);
    EXPECT_EQ(childNames(a), (std::vector<std::string>{"b", "b"}));

    // A trailing separator ends the path at a: the existing node is returned and no child is
    // added.
    EXPECT_EQ(nodeIn(call(root, "addNodeByPath", {text("a/"), text("/")})), a);
    // A path that begins with a separator or has two in a row is refused as a whole. The counts
    // below show that no part of it was added.
    EXPECT_EQ(nodeIn(call(root, "addNodeByPath", {text("/a"), text("/")})), nullptr);
    EXPECT_EQ(nodeIn(call(root, "addNodeByPath", {text("a//x"), text("/")})), nullptr);
    EXPECT_EQ(childNames(root), std::vector<std::string>{"a"});
    EXPECT_EQ(a->getChildCount(), 2);

    EXPECT_EQ(nodeIn(call(root, "getNode", {text("A")})), a);
    // Two children are called "b"; the first one added is found.
    EXPECT_EQ(nodeIn(call(root, "getNodeByPath", {text("A/B"), text("/")})), b1);
    EXPECT_EQ(nodeIn(call(root, "getNodeByPath", {text("a.B"), text(".")})), b1);
    // Finding doesn't create: the missing "c" gives null.
    EXPECT_EQ(nodeIn(call(root, "getNodeByPath", {text("a/c"), text("/")})), nullptr);
    // "a/" names a child with an empty name under a.
    EXPECT_EQ(nodeIn(call(root, "getNodeByPath", {text("a/"), text("/")})), nullptr);
    GuiTreeViewNode* unnamed = a->addNode("");
    EXPECT_EQ(nodeIn(call(root, "getNodeByPath", {text("a/"), text("/")})), unnamed);
}

TEST_F(TreeNodes, LinesAddOneNodePerElementAndSubtreesForArrays) {
    TKelnoVar* outer = machineServices().newArrayVar(false);
    // Index -1 appends, so the order of these calls is the order of the nodes expected below.
    outer->insertArrayCellString(-1, "x");
    TKelnoVar* inner = machineServices().newArrayVar(false);
    inner->insertArrayCellString(-1, "y");
    inner->insertArrayCellString(-1, "z");
    outer->insertArrayCellObject(-1, inner);
    // A nested array's node is named by the text the array reads as. It is taken from the stored
    // element, so the test doesn't depend on how an array is written out.
    const std::string innerText = str(outer->getArrayCellObject(1)->readString());

    call(root, "addLines", {TNativeValue::ofObject(outer), TNativeValue::ofBool(true)});
    ASSERT_EQ(childNames(root), (std::vector<std::string>{"x", innerText}));
    EXPECT_EQ(root->getChild(0)->getChildCount(), 0);
    EXPECT_EQ(childNames(root->getChild(1)), (std::vector<std::string>{"y", "z"}));

    // Without the flag only the first level; a null source adds nothing.
    GuiTreeViewNode* flat = root->addNode("flat");
    // The nested array still gets its node, under the same name as before, but that node stays
    // without children.
    flat->addLines(outer, false);
    EXPECT_EQ(childNames(flat), (std::vector<std::string>{"x", innerText}));
    EXPECT_EQ(flat->getChild(1)->getChildCount(), 0);
    flat->addLines(nullptr, true);
    EXPECT_EQ(flat->getChildCount(), 2);
    // Numbers read as their texts.
    TKelnoVar* numbers = machineServices().newArrayVar(false);
    numbers->insertArrayCellFloat(-1, 1.5);
    numbers->insertArrayCellFloat(-1, -2);
    GuiTreeViewNode* counted = root->addNode("numbers");
    counted->addLines(numbers, true);
    // A whole number stored as a float reads without decimals.
    EXPECT_EQ(childNames(counted), (std::vector<std::string>{"1.5", "-2"}));
    delete numbers;
    delete inner;
    delete outer;
}

TEST_F(TreeNodes, LinesFromANodesOwnChildrenEndAtTheSizeTheyStartedWith) {
    GuiTreeViewNode* a = root->addNode("A");
    a->addNode("one");
    a->addNode("two");
    // Its "nodes" grows with every node added: the walk stops at the two it started with.
    a->addLines(a->nodesVar(), false);
    // The size is 2 on entry, so elements 0 and 1 are read and their copies land at 2 and 3.
    // Checking the growing size instead would never end the loop.
    EXPECT_EQ(childNames(a), (std::vector<std::string>{"one", "two", "one", "two"}));
}

TEST_F(TreeNodes, VarsNameNodesByTheirValuesAndSkipNativeObjects) {
    auto source = std::make_unique<TKelnoVar>(TString("source"));
    // A path holds names separated by dots, then "=" and the value. The third line makes "inner" a
    // variable inside "group".
    source->setVarPath("first=alpha");
    source->setVarPath("second=beta");
    source->setVarPath("group.inner=gamma");
    TList none;
    // This one isn't in the expected names below: native objects get no node.
    source->ownVariables()->add(new TKelnoListArrayVar(TString("native"), &none));

    root->addVars(source.get(), true);
    std::vector<std::string> names = childNames(root);
    // Both lists are sorted because the test makes no claim about the order in which variables are
    // visited.
    std::sort(names.begin(), names.end());
    const std::string groupText = str(source->findVar("group")->readString());
    std::vector<std::string> expected{"alpha", "beta", groupText};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    GuiTreeViewNode* group = nullptr;
    for (int i = 0; i < root->getChildCount(); ++i) {
        // The group's node carries the text of its value and not the word "group", so it is
        // recognised by being the one with children.
        if (root->getChild(i)->getChildCount() > 0) group = root->getChild(i);
    }
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(childNames(group), std::vector<std::string>{"gamma"});
}

TEST_F(TreeNodes, VisibleExpandsEveryFoldedAncestorTopDown) {
    GuiTreeViewNode* a = root->addNode("A");
    GuiTreeViewNode* b = a->addNode("B");
    GuiTreeViewNode* c = b->addNode("C");
    GuiTreeViewNode* d = c->addNode("D");
    // C and A are folded while B between them stays expanded, so the events can show that just the
    // folded ancestors are touched.
    c->setExpanded(false);
    a->setExpanded(false);
    EXPECT_FALSE(root->isVisible());
    EXPECT_TRUE(a->isVisible());
    EXPECT_FALSE(b->isVisible());
    EXPECT_FALSE(d->isVisible());
    // With A folded, A is the single row left.
    EXPECT_EQ(tree->gridSize.y, 1);
    eventLog().clear();

    TScriptProperty* visible = GuiTreeViewNode::table()->findProperty(TString("visible"));
    ASSERT_NE(visible, nullptr);
    visible->writeString(d, TString("1"));
    EXPECT_TRUE(d->isVisible());
    // The outer ancestor opens first, then C. B was expanded already and sends no event. Each
    // event carries the name and the full name joined with slashes and with dots.
    EXPECT_EQ(nodeEvents(),
              (std::vector<std::string>{"tree:onExpand(A,A,A)", "tree:onExpand(C,A/B/C,A.B.C)"}));
    EXPECT_EQ(rowNames(tree), (std::vector<std::string>{"A", "B", "C", "D"}));

    // False folds the parent, hiding the node's siblings too.
    eventLog().clear();
    visible->writeString(d, TString("0"));
    // Writing to D changes its parent's fold, not its own.
    EXPECT_FALSE(c->expanded);
    EXPECT_EQ(nodeEvents(), std::vector<std::string>{"tree:onFold(C,A/B/C,A.B.C)"});
    // The root reads false and ignores writes.
    visible->writeString(root, TString("0"));
    EXPECT_TRUE(root->expanded);
}

// --- the depth cap -------------------------------------------------------------------------------

TEST_F(TreeNodes, EveryAddStopsAt256LevelsWithOneLogLinePerCall) {
    testing_support::LogCapture log;

    // Thousands of separators: no recursion, the nodes end at the cap, the call answers null.
    std::string path = "x";
    // The finished path has 5001 names, far past the cap of 256.
    for (int i = 0; i < 5000; ++i) path += "/x";
    // The last node of the path could not be made, so the answer is null, although the nodes up to
    // the cap were added and stay.
    EXPECT_EQ(root->addNodeByPath(TString(path.c_str()), '/'), nullptr);
    ASSERT_EQ(root->getChildCount(), 1);
    EXPECT_EQ(deepest(root->getChild(0)), GuiTreeViewNode::kMaxLevel);
    // One line for the whole call, not one for each of the thousands of names left over.
    EXPECT_EQ(log.texts("gui").size(), 1u);

    // A chain of arrays 300 deep (native lists, so nothing is copied).
    log.clear();
    constexpr int kDepth = 300;
    // Sized once and never grown: the arrays below keep pointers to these lists, and a vector that
    // grows moves its elements.
    std::vector<TList> lists(kDepth);
    std::vector<std::unique_ptr<TKelnoListArrayVar>> arrays;
    for (int i = 0; i < kDepth; ++i)
        arrays.push_back(std::make_unique<TKelnoListArrayVar>(TString("n"), &lists[i]));
    // List i holds array i + 1 and the last list stays empty. Under "lines" at level 1 this would
    // reach level 300 if nothing stopped it.
    for (int i = 0; i + 1 < kDepth; ++i) lists[i].add(arrays[i + 1].get());
    GuiTreeViewNode* lines = root->addNode("lines");
    lines->addLines(arrays[0].get(), true);
    EXPECT_EQ(deepest(lines), GuiTreeViewNode::kMaxLevel);
    EXPECT_EQ(log.texts("gui").size(), 1u);

    // Variables nested 300 deep.
    log.clear();
    std::string varPath = "v";
    // The dotted name is 300 long, so each variable holds the next and the innermost holds "leaf".
    for (int i = 1; i < kDepth; ++i) varPath += ".v";
    auto holder = std::make_unique<TKelnoVar>(TString("holder"));
    holder->setVarPath(TString((varPath + "=leaf").c_str()));
    GuiTreeViewNode* vars = root->addNode("vars");
    vars->addVars(holder.get(), true);
    EXPECT_EQ(deepest(vars), GuiTreeViewNode::kMaxLevel);
    EXPECT_EQ(log.texts("gui").size(), 1u);

    // The deepest subtrees go without recursion, by removal and with the tree.
    root->getChild(0)->removeNode();
    // The chain built from the long path is gone; "lines" and "vars" remain and go with the tree.
    EXPECT_EQ(root->getChildCount(), 2);
}

TEST_F(TreeNodes, AnArrayHoldingItselfIsNotWalkedAgain) {
    testing_support::LogCapture log;
    // A native array over a list that holds the array itself.
    TList list;
    TKelnoListArrayVar self(TString("self"), &list);
    TKelnoVar leaf(TString("leaf"));
    leaf.writeString(TString("leaf"));
    list.add(&leaf);
    list.add(&self);
    // The test rests on this: the element is the array itself and not a copy. A copy would have
    // made a different nesting.
    ASSERT_EQ(self.getArrayCellObject(1), &self);

    root->addLines(&self, true);
    ASSERT_EQ(root->getChildCount(), 2);
    EXPECT_EQ(str(root->getChild(0)->getName()), "leaf");
    // The element is added for its text but the walk does not enter it again.
    EXPECT_EQ(str(root->getChild(1)->getName()), "self");
    EXPECT_EQ(root->getChild(1)->getChildCount(), 0);
    // An empty log tells the two stops apart: the depth cap would have written a line, so the walk
    // ended by recognising the array.
    EXPECT_TRUE(log.texts("gui").empty());
}

// --- lifetime ------------------------------------------------------------------------------------

TEST_F(TreeNodes, ANodeHeldAfterItsTreeDiedAnswersWithoutIt) {
    GuiTreeViewNode* a = root->addNode("A");
    GuiTreeViewNode* kept = a->addNode("B");
    // B has a child of its own, which must be gone too when the tree dies.
    kept->addNode("C");
    // Listed like an object scripts hold: released nodes in the list wait for the tick.
    kept->addToActiveList();
    // The handle lets the test ask whether A still exists without touching its memory.
    TVarHandle aHandle(a);

    // The tree leaves the canvas first, so the canvas isn't left holding a deleted control.
    canvas->removeObject(tree);
    delete tree;
    tree = nullptr;
    // A was not on the active list, so it went at once and its handle reads null. B was listed,
    // and that is the whole difference between the two.
    EXPECT_EQ(aHandle.get(), nullptr);
    // Destroyed, not deleted: it waits for the tick.
    EXPECT_TRUE(kept->destroyed);
    EXPECT_EQ(kept->tree, nullptr);
    EXPECT_EQ(kept->parent, nullptr);
    EXPECT_EQ(kept->getChildCount(), 0);
    // With its parent gone the full name is the node's own name.
    EXPECT_EQ(str(kept->getFullName('/')), "B");
    EXPECT_EQ(kept->getRowIndex(), -1);
    EXPECT_FALSE(kept->isVisible());
    // These calls would normally reach for the tree or the parent, and both are null now. They
    // must do nothing.
    kept->setExpanded(false);
    kept->select();
    kept->removeNode();
    kept->setVisible(true);
    // A node can still take children without a tree; they simply have no tree either.
    GuiTreeViewNode* lone = kept->addNode("D");
    ASSERT_NE(lone, nullptr);
    EXPECT_EQ(lone->tree, nullptr);
    kept->clearNodes();
    EXPECT_EQ(kept->getChildCount(), 0);
    // The tick that would collect the node doesn't run in this test, so the test deletes it.
    delete kept;
}

TEST_F(TreeNodes, NodesIsTheChildrenListAndScriptsCannotChangeIt) {
    GuiTreeViewNode* a = root->addNode("A");
    a->addNode("x");
    a->addNode("y");
    TScriptProperty* nodes = GuiTreeViewNode::table()->findProperty(TString("nodes"));
    ASSERT_NE(nodes, nullptr);
    TKelnoVar* array = nodes->readObject(a);
    ASSERT_NE(array, nullptr);
    // Reading the property gives the same array object as nodesVar, not a copy made for the
    // script.
    EXPECT_EQ(array, a->nodesVar());
    ASSERT_EQ(array->getArraySize(), 2);
    EXPECT_EQ(array->getArrayCellObject(1), a->getChild(1));

    // An insert, a delete and a replacement in turn: all three must leave the children as they
    // were.
    array->insertArrayCellString(-1, "z");
    array->deleteArrayCell(0);
    array->setArrayCellObject(0, root);
    EXPECT_EQ(childNames(a), (std::vector<std::string>{"x", "y"}));
    a->addNode("w");
    // The array fetched before the new node was added already counts it, so it is a live view.
    EXPECT_EQ(array->getArraySize(), 3);
    // The tree's "nodes" are the root's.
    TScriptProperty* treeNodes = GuiTreeViewCtrl::table()->findProperty(TString("nodes"));
    ASSERT_NE(treeNodes, nullptr);
    // The same object, so what holds for a node's "nodes" holds for the tree's as well.
    EXPECT_EQ(treeNodes->readObject(tree), root->nodesVar());
    EXPECT_EQ(treeNodes->readObject(tree)->getArrayCellObject(0), a);
}

// --- sorting -------------------------------------------------------------------------------------

TEST_F(TreeNodes, ComparisonsHoldAtTheEndsOfTheIntegerRange) {
    GuiTreeViewNode* low = root->addNode("low");
    GuiTreeViewNode* high = root->addNode("high");
    struct Case {
        const char* name;
        TreeSortSettings settings;
        int32_t lowGroup, highGroup, lowValue, highValue;
        int expected;  // the sign of compare(low, high)
    };
    // INT_MIN - INT_MAX doesn't fit an int, so a comparison by subtraction could give the wrong
    // sign here. Going from 0 to 1 in the second setting turns the order of values round. With 1
    // in the third the larger group comes first, with 0 the smaller. Equal values go by name:
    // "low" comes after "high", hence 1.
    const Case cases[] = {
        {"values ascending", {1, 0, 1}, 0, 0, INT_MIN, INT_MAX, -1},
        {"values descending", {1, 1, 1}, 0, 0, INT_MIN, INT_MAX, 1},
        {"groups descending", {1, 0, 1}, INT_MIN, INT_MAX, 0, 0, 1},
        {"groups ascending", {1, 1, 0}, INT_MIN, INT_MAX, 0, 0, -1},
        {"equal values fall back to names", {1, 0, 1}, 0, 0, INT_MAX, INT_MAX, 1},
        {"names descending", {2, 1, 1}, 0, 0, 0, 0, -1},
    };
    for (const Case& k : cases) {
        // The comparison takes just two nodes and reads its settings from this shared variable, so
        // it has to be set before each comparison.
        treeSortSettings = k.settings;
        low->sortGroup = k.lowGroup;
        high->sortGroup = k.highGroup;
        low->sortValue = k.lowValue;
        high->sortValue = k.highValue;
        const int d = compareTreeNodes(low, high);
        // Only the sign of a comparison has a meaning, so it is reduced to -1, 0 or 1.
        EXPECT_EQ((d > 0) - (d < 0), k.expected) << k.name;
        const int back = compareTreeNodes(high, low);
        // Swapping the nodes must turn the sign round; a sort needs that to give a definite order.
        EXPECT_EQ((back > 0) - (back < 0), -k.expected) << k.name;
    }
}

TEST_F(TreeNodes, SortingOrdersEveryLevelStably) {
    auto add = [](GuiTreeViewNode* parent, const char* name, int group, int value) {
        GuiTreeViewNode* n = parent->addNode(name);
        n->sortGroup = group;
        n->sortValue = value;
        return n;
    };
    GuiTreeViewNode* b = add(root, "b.txt", 1, 3);
    add(root, "a.png", 1, 2);
    add(root, "c.kasm", 2, 9);
    add(b, "z", 0, 1);
    add(b, "Y", 0, 1);
    add(b, "x", 0, 0);
    // Taken before anything is sorted. The first case compares with it, so that case must stay
    // ahead of those that reorder the tree.
    const std::vector<std::string> before = rowNames(tree);

    TScriptProperty* mode = GuiTreeViewCtrl::table()->findProperty(TString("sortMode"));
    TScriptProperty* order = GuiTreeViewCtrl::table()->findProperty(TString("sortOrder"));
    ASSERT_TRUE(mode && order);
    struct Case {
        const char* mode;
        const char* order;
        std::vector<std::string> rows;
    };
    // c.kasm leads in all the sorted cases because its group 2 is the largest, and turning the
    // order round doesn't turn the groups. By value, a.png (2) comes before b.txt (3). Y and z tie
    // at 1 and go by name. Case is ignored there, or Y would come before x. The children have no
    // extension, so they also fall back to names.
    const Case cases[] = {
        {"", "ascending", before},
        {"name", "ascending", {"c.kasm", "a.png", "b.txt", "x", "Y", "z"}},
        {"name", "descending", {"c.kasm", "b.txt", "z", "Y", "x", "a.png"}},
        {"value", "ascending", {"c.kasm", "a.png", "b.txt", "x", "Y", "z"}},
        {"extension", "ascending", {"c.kasm", "a.png", "b.txt", "x", "Y", "z"}},
        {"extension", "descending", {"c.kasm", "b.txt", "z", "Y", "x", "a.png"}},
    };
    for (const Case& k : cases) {
        mode->writeString(tree, TString(k.mode));
        order->writeString(tree, TString(k.order));
        ASSERT_EQ(str(mode->readString(tree)), k.mode);
        // The cases run on one tree, so each starts from the order the case before it left.
        tree->sortNodes();
        EXPECT_EQ(rowNames(tree), k.rows) << k.mode << " " << k.order;
    }
    // Nodes that compare equal keep their order: names differing only in case, one value.
    b->clearNodes();
    // Three names differ only in case and share one group and value, so nothing but the order of
    // adding can decide between them. The sort mode is still the last one from the table.
    for (const char* name : {"same", "a", "SAME", "Same"}) add(b, name, 0, 1);
    order->writeString(tree, TString("ascending"));
    tree->sortNodes();
    EXPECT_EQ(childNames(b), (std::vector<std::string>{"a", "same", "SAME", "Same"}));
}

// --- icons ---------------------------------------------------------------------------------------

TEST_F(TreeNodes, IconSizeZeroDeletesEveryIconAndANewSizeMakesFreshOnes) {
    GuiTreeViewNode* a = root->addNode("A");
    GuiTreeViewNode* b = a->addNode("B");
    tree->setIconSize(16, 16);
    // Added after the size was set: a new node must get an icon as well as those already there.
    GuiTreeViewNode* c = b->addNode("C");
    for (GuiTreeViewNode* n : {a, b, c}) {
        ASSERT_NE(n->getIcon(), nullptr);
        // Scripts reach the icon as a variable of the node, and it must be the same panel.
        EXPECT_EQ(n->findVar("icon"), n->getIcon());
    }
    EXPECT_EQ(c->getIcon()->width, 16);
    // Something is drawn first, so the icon that gets deleted is one already in use.
    c->getIcon()->drawImageRectangle(0, 0, TString("x.png"), 0, 0, 4, 4);

    // A width of zero is enough to switch icons off. The event below reports 0,0, although the
    // height was given as 16.
    tree->setIconSize(0, 16);
    for (GuiTreeViewNode* n : {a, b, c}) {
        EXPECT_EQ(n->getIcon(), nullptr);
        // The variable goes with the icon, so scripts don't find a deleted panel.
        EXPECT_EQ(n->findVar("icon"), nullptr);
    }
    tree->setIconSize(8, 12);
    for (GuiTreeViewNode* n : {a, b, c}) {
        TDrawingPanel* icon = n->getIcon();
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->width, 8);
        EXPECT_EQ(icon->height, 12);
    }
    // One event for each change of size, not one for each node.
    EXPECT_EQ(eventsMatching("onIconResized"),
              (std::vector<std::string>{"tree:onIconResized(16,16)", "tree:onIconResized(0,0)",
                                        "tree:onIconResized(8,12)"}));
}

}  // namespace
}  // namespace tree_test::nodes

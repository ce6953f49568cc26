// Tree rows: the selection following its nodes through folds, expansions, additions, removals
// and sorts, and the kept counts and rows against the plain walk over the hierarchy after every
// operation on random trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "gui/shell/tests/TreeTestSupport.h"

namespace tree_test::rows {
namespace {

class TreeRows : public TreeFixture {
protected:
    TreeRows() {
        tree = makeTree();
        root = tree->getRootNode();
    }
    GuiTreeViewCtrl* tree = nullptr;
    GuiTreeViewNode* root = nullptr;
};

// Rows: A 0, B 1, c1 2, c2 3, d1 4, d2 5, d3 6, C 7, D 8.
struct Sample {
    GuiTreeViewNode *b, *c2, *d2, *d;
};

Sample fillSample(GuiTreeViewNode* root) {
    Sample s;
    root->addNode("A");
    s.b = root->addNode("B");
    s.b->addNode("c1");
    s.c2 = s.b->addNode("c2");
    s.c2->addNode("d1");
    s.d2 = s.c2->addNode("d2");
    s.c2->addNode("d3");
    root->addNode("C");
    s.d = root->addNode("D");
    return s;
}

TEST_F(TreeRows, FoldingMovesTheSelectionByEveryRowThatDisappears) {
    const Sample s = fillSample(root);
    tree->setAllowMultipleSelections(true);
    tree->setSelectedCell({0, 8});
    tree->selectCell({0, 5}, false);
    eventLog().clear();

    s.b->setExpanded(false);
    EXPECT_EQ(rowNames(tree), (std::vector<std::string>{"A", "B", "C", "D"}));
    // Up by the five rows of B's subtree; the one inside them leaves the selection.
    EXPECT_EQ(selectedRows(tree), std::vector<int>{3});
    EXPECT_EQ(tree->getSelectedNode(), s.d);

    s.b->setExpanded(true);
    EXPECT_EQ(selectedRows(tree), std::vector<int>{8});
    EXPECT_EQ(tree->getSelectedNode(), s.d);
    // No selection events, only the fold and the expansion.
    EXPECT_EQ(nodeEvents(), (std::vector<std::string>{"tree:onFold(B,B,B)", "tree:onExpand(B,B,B)"}));

    // A fold above a folded subtree moves by the rows shown only.
    s.c2->setExpanded(false);
    EXPECT_EQ(selectedRows(tree), std::vector<int>{5});
    s.b->setExpanded(false);
    EXPECT_EQ(selectedRows(tree), std::vector<int>{3});
    s.b->setExpanded(true);
    s.c2->setExpanded(true);
    EXPECT_EQ(selectedRows(tree), std::vector<int>{8});
}

TEST_F(TreeRows, AddingAndRemovingNodesMovesTheSelectionWithThem) {
    const Sample s = fillSample(root);
    tree->setAllowMultipleSelections(true);
    tree->setSelectedCell({0, 8});
    tree->selectCell({0, 5}, false);

    // A node added above the selected rows pushes them down; one added below leaves them.
    s.b->addNode("c3");
    EXPECT_EQ(selectedRows(tree), (std::vector<int>{9, 5}));
    s.d->addNode("e");
    EXPECT_EQ(selectedRows(tree), (std::vector<int>{9, 5}));
    // Under a folded node nothing moves.
    s.c2->setExpanded(false);
    EXPECT_EQ(selectedRows(tree), std::vector<int>{6});
    s.c2->addNode("d4");
    EXPECT_EQ(selectedRows(tree), std::vector<int>{6});
    s.c2->setExpanded(true);
    tree->selectCell({0, 5}, false);
    ASSERT_EQ(tree->getNodeAtRow(5), s.d2);

    // Removing c2 drops the entry on its rows and moves the later one up by its five rows.
    s.c2->removeNode();
    EXPECT_EQ(selectedRows(tree), std::vector<int>{5});
    EXPECT_EQ(tree->getSelectedNode(), s.d);
    // Clearing B's children moves D up by B's remaining two.
    s.b->clearNodes();
    EXPECT_EQ(selectedRows(tree), std::vector<int>{3});
    EXPECT_EQ(tree->getSelectedNode(), s.d);
    // Removing the selected node empties the selection.
    s.d->removeNode();
    EXPECT_TRUE(tree->selection.empty());
    EXPECT_EQ(tree->gridSize.y, 3);
}

TEST_F(TreeRows, ASortKeepsTheSelectedNodesSelected) {
    const Sample s = fillSample(root);
    tree->setAllowMultipleSelections(true);
    tree->setSelectedCell({0, 8});
    tree->selectCell({0, 5}, false);
    tree->sortMode = 2;
    tree->sortOrder = 1;
    tree->sortNodes();
    EXPECT_EQ(rowNames(tree), (std::vector<std::string>{"D", "C", "B", "c2", "d3", "d2", "d1", "c1", "A"}));
    EXPECT_EQ(selectedRows(tree), (std::vector<int>{0, 5}));
    EXPECT_EQ(tree->getSelectedNode(), s.d);
    EXPECT_EQ(tree->getNodeAtRow(5), s.d2);
}

// --- the kept counts against the walk ------------------------------------------------------------

// The plain walk over the hierarchy that every kept answer must equal.
int32_t walkVisibleCount(const GuiTreeViewNode* n) {
    if (!n->expanded) return 0;
    int32_t count = 0;
    for (int i = 0; i < n->getChildCount(); ++i) count += 1 + walkVisibleCount(n->getChild(i));
    return count;
}

void walkRows(GuiTreeViewNode* n, std::vector<GuiTreeViewNode*>& rows) {
    if (!n->expanded) return;
    for (int i = 0; i < n->getChildCount(); ++i) {
        rows.push_back(n->getChild(i));
        walkRows(n->getChild(i), rows);
    }
}

void allNodes(GuiTreeViewNode* n, std::vector<GuiTreeViewNode*>& out) {
    out.push_back(n);
    for (int i = 0; i < n->getChildCount(); ++i) allNodes(n->getChild(i), out);
}

TEST_F(TreeRows, KeptCountsAndRowsEqualTheWalkOnRandomTrees) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        root->clearNodes();
        tree->setSelectedCell({-1, -1});
        // Held weakly: removals delete it.
        TVarHandle followed;
        for (int step = 0; step < 300; ++step) {
            std::vector<GuiTreeViewNode*> nodes;
            allNodes(root, nodes);
            GuiTreeViewNode* pick = nodes[random() % nodes.size()];
            switch (random() % 9) {
                case 0:
                case 1:
                case 2:
                    pick->addNode(TString(int(random() % 1000)));
                    break;
                case 3:
                    pick->removeNode();
                    break;
                case 4:
                case 5:
                    pick->setExpanded(!pick->expanded);
                    break;
                case 6:
                    tree->sortMode = int32_t(random() % 4);
                    tree->sortOrder = int32_t(random() % 2);
                    tree->sortNodes();
                    break;
                case 7:
                    if (pick->getRowIndex() >= 0) {
                        pick->select();
                        followed.set(pick);
                    }
                    break;
                case 8:
                    if (random() % 8 == 0) pick->clearNodes();
                    break;
            }
            // Every other step builds the kept rows first, so the row of a node is answered from
            // them; otherwise by the walk over the kept counts.
            if (step % 2) tree->getNodeAtRow(0);

            std::vector<GuiTreeViewNode*> rows;
            walkRows(root, rows);
            ASSERT_EQ(tree->getVisibleRowCount(), int32_t(rows.size())) << "step " << step;
            ASSERT_EQ(tree->gridSize.y, int32_t(rows.size())) << "step " << step;
            nodes.clear();
            allNodes(root, nodes);
            for (GuiTreeViewNode* n : nodes) {
                ASSERT_EQ(n->getVisibleCount(), walkVisibleCount(n)) << "step " << step;
                const auto at = std::find(rows.begin(), rows.end(), n);
                ASSERT_EQ(n->getRowIndex(), at == rows.end() ? -1 : int32_t(at - rows.begin()))
                    << "step " << step;
            }
            for (size_t r = 0; r < rows.size(); ++r) ASSERT_EQ(tree->getNodeAtRow(int32_t(r)), rows[r]);
            ASSERT_EQ(tree->getNodeAtRow(int32_t(rows.size())), nullptr);
            // Below any other node, its rows are counted from its first child.
            GuiTreeViewNode* below = nodes[random() % nodes.size()];
            std::vector<GuiTreeViewNode*> belowRows;
            walkRows(below, belowRows);
            for (size_t r = 0; r < belowRows.size(); ++r)
                ASSERT_EQ(below->getNodeAtRow(int32_t(r)), belowRows[r]);
            ASSERT_EQ(below->getNodeAtRow(int32_t(belowRows.size())), nullptr);
            ASSERT_EQ(below->getNodeAtRow(-1), nullptr);
            // The selected node stays selected while it is a row; otherwise nothing is.
            auto* selected = static_cast<GuiTreeViewNode*>(followed.get());
            if (selected && selected->getRowIndex() >= 0) {
                ASSERT_EQ(selectedRows(tree), std::vector<int>{selected->getRowIndex()}) << "step " << step;
            } else {
                ASSERT_TRUE(tree->selection.empty()) << "step " << step;
                followed.reset();
            }
        }
    }
}

}  // namespace
}  // namespace tree_test::rows

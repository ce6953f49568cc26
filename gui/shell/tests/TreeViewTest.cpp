// The tree control: its defaults and settings, icon sizes, the joined root, the cell size, the
// geometry of a drawn row (box, lines, fill, icon, text columns), touches on the box column and
// the text, double taps, right presses and keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/TList.h"
#include "display/TDrawingPanel.h"
#include "gui/GuiCanvas.h"
#include "gui/shell/tests/TreeTestSupport.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"

namespace tree_test::view {
namespace {

// A test starts with an empty tree at the canvas origin, so panel coordinates and the tree's own
// coordinates agree and row r begins at r times the cell height. Helpers and expectations below
// rely on that.
class TreeView : public TreeFixture {
protected:
    TreeView() {
        tree = makeTree();
        root = tree->getRootNode();
    }
    // The entry may belong to another object than the one asked, as with the root joined to the
    // tree, so the value is read from the owner that the lookup reports.
    static std::string read(TKelnoVar* object, const char* property) {
        TKelnoVar* owner = nullptr;
        TScriptProperty* entry = object->findProperty(TString(property), owner);
        EXPECT_NE(entry, nullptr) << property;
        return entry ? str(entry->readString(owner)) : "<none>";
    }
    // A missing property ends this helper through ASSERT_NE, but not the test that called it,
    // which goes on after recording the failure.
    static void write(TKelnoVar* object, const char* property, const char* value) {
        TKelnoVar* owner = nullptr;
        TScriptProperty* entry = object->findProperty(TString(property), owner);
        ASSERT_NE(entry, nullptr) << property;
        entry->writeString(owner, TString(value));
    }
    // The calls of one drawing of the tree at its place.
    std::vector<PanelCall> draw() {
        // Earlier calls are dropped and the whole panel is opened again, as drawing a row narrows
        // the clip. The panel keeps this drawing's calls until the next one, which lets a test
        // look at them beside the returned copy.
        panel.clear();
        Draw_Clip(0, 0, 480, 320);
        const Point2D at = tree->localToGlobal({0, 0}, true, false);
        tree->onRender({int(at.x), int(at.y)});
        return panel.calls;
    }
    // The calls made while drawing row r, from the clip set to its cell on.
    std::vector<PanelCall> rowCalls(int r) {
        // The whole tree is drawn for one row's calls, so the drawn positions kept in the nodes
        // are renewed as well.
        const std::vector<PanelCall> calls = draw();
        std::vector<PanelCall> out;
        // Calls made before the first cell's clip belong to no row.
        int row = -1;
        for (const PanelCall& call : calls) {
            if (call.operation == "setClipRect") {
                // A cell's clip starts the row; a narrower one inside it (a clipped column) is kept.
                if (call.values[0] == 0) {
                    // The row comes from the clip's top edge: with cells 16 high, a clip at y 32
                    // opens row 2. A clip at x 0 of another height is not a cell's, and what
                    // follows it is left out until the next cell begins.
                    row = call.values[3] == tree->cellSize.y ? int(call.values[1] / tree->cellSize.y) : -1;
                    continue;
                }
            }
            if (row == r) out.push_back(call);
        }
        return out;
    }
    // The point lies at half the row's height, so rounding at a row's edge can't move it to a
    // neighbour: with cells 16 high, row 1 is pressed at y 24.
    GuiEvent press(int x, int row, int clicks = 1) {
        GuiEvent e;
        e.point = {x, row * tree->cellSize.y + tree->cellSize.y / 2};
        e.clickCount = uint8_t(clicks);
        return e;
    }

    GuiTreeViewCtrl* tree = nullptr;
    GuiTreeViewNode* root = nullptr;
};

TEST_F(TreeView, ANewTreeHasItsDefaults) {
    // Nodes have a property table but no creator, so they can't be made by class name as the tree
    // can.
    ASSERT_EQ(TObjectCreator::find(TString("GuiTreeViewNode")), nullptr);
    ASSERT_NE(TProperties::find(TString("GuiTreeViewNode")), nullptr);
    EXPECT_EQ(str(TProperties::find(TString("GuiTreeViewCtrl"))->parentName), "GuiArrayCtrl");
    // The fixture's tree already has a profile and a parent, so the defaults are read from a fresh
    // one.
    std::unique_ptr<GuiTreeViewCtrl> made = gui_test::madeByCreator<GuiTreeViewCtrl>("GuiTreeViewCtrl");
    ASSERT_NE(made, nullptr);
    // The tree is an array one cell wide with a row per visible node. The root itself is no row,
    // hence zero rows here.
    EXPECT_EQ(made->gridSize.x, 1);
    EXPECT_EQ(made->gridSize.y, 0);
    const std::pair<const char*, const char*> defaults[] = {
        {"columns", "0"},
        {"statusWidth", "20"},
        {"boxWidth", "12"},
        {"sortMode", ""},
        {"sortOrder", "ascending"},
        {"groupSortOrder", "descending"},
        {"expandOnDoubleclick", "true"},
        {"firstLineVisible", "true"},
        {"fitParentWidth", "false"},
        {"clipColumnText", "false"},
    };
    for (const auto& [property, value] : defaults) EXPECT_EQ(read(made.get(), property), value) << property;
    EXPECT_EQ(made->getRootNode()->tree, made.get());
    // With the root at level 0, top-level nodes are at level 1, which is why the widths and
    // indents below count from level - 1.
    EXPECT_EQ(made->getRootNode()->level, 0);
}

TEST_F(TreeView, SortSettingsTakeAnIndexOrAnExactName) {
    struct Case {
        const char* property;
        const char* written;
        const char* reads;
    };
    // The cases run in order on one tree, and a write starts from what the one before it left.
    // "Value", "4", "2" and "-1" arrive when their setting already reads as expected, so moving
    // these rows changes what they demand of the property.
    const Case cases[] = {
        {"sortMode", "1", "value"},
        {"sortMode", "Value", "value"},
        {"sortMode", "extension", "extension"},
        {"sortMode", "4", "extension"},
        {"sortMode", "0", ""},
        {"sortOrder", "descending", "descending"},
        {"sortOrder", "2", "descending"},
        {"sortOrder", "0", "ascending"},
        {"groupSortOrder", "ascending", "ascending"},
        {"groupSortOrder", "-1", "ascending"},
    };
    for (const Case& k : cases) {
        write(tree, k.property, k.written);
        EXPECT_EQ(read(tree, k.property), k.reads) << k.property << " " << k.written;
    }
}

// A side is capped at 64, a zero side clears both, and a negative one leaves the stored size
// alone. The event is tied to the stored size: 0,20 is reported the first time, when 64,20 becomes
// 0,0, and not when it is repeated.
TEST_F(TreeView, IconSizesAreCappedAndOnlyAChangeIsReported) {
    root->addNode("A");
    struct Case {
        int w, h;
        int storedW, storedH;
        bool event;
    };
    // The order matters, since a row's event depends on the size stored by the row before it.
    const Case cases[] = {
        {100, 20, 64, 20, true}, {-5, 20, 64, 20, false}, {0, 20, 0, 0, true},
        {0, 20, 0, 0, false},    {16, 16, 16, 16, true},  {16, 0, 0, 0, true},
    };
    for (const Case& k : cases) {
        eventLog().clear();
        tree->setIconSize(k.w, k.h);
        EXPECT_EQ(tree->iconWidth, k.storedW) << k.w << "," << k.h;
        EXPECT_EQ(tree->iconHeight, k.storedH) << k.w << "," << k.h;
        EXPECT_EQ(eventsMatching("onIconResized").size(), k.event ? 1u : 0u) << k.w << "," << k.h;
        // The node existed before any size was set, so its icon has to appear and vanish along
        // with the tree's icon size.
        EXPECT_EQ(root->getChild(0)->getIcon() != nullptr, k.storedW > 0) << k.w << "," << k.h;
    }
}

// A lookup on the tree tries its own entries first and then the root's, and `owner` tells which of
// the two answered. Names that nodes know as well, such as "destroy", must therefore stay with the
// tree.
TEST_F(TreeView, TheRootIsJoinedAndListedAfterTheTreesOwnEntries) {
    TKelnoVar* owner = nullptr;
    ASSERT_NE(tree->findProperty(TString("addNode"), owner), nullptr);
    EXPECT_EQ(owner, root);
    for (const char* own : {"name", "hint", "profile", "visible", "width", "destroy", "nodes"}) {
        // Reset on each pass, so that the owner found for the previous name can't satisfy the
        // check.
        owner = nullptr;
        ASSERT_NE(tree->findProperty(TString(own), owner), nullptr) << own;
        EXPECT_EQ(owner, tree) << own;
    }
    for (const char* joined : {"text", "level", "expanded", "getNodeByPath", "sortgroup"}) {
        owner = nullptr;
        ASSERT_NE(tree->findProperty(TString(joined), owner), nullptr) << joined;
        EXPECT_EQ(owner, root) << joined;
    }

    TList* entries = GuiTreeViewCtrl::table()->getOwnProperties();
    std::vector<std::string> names;
    for (int i = 0; i < entries->count(); ++i)
        names.push_back(str(static_cast<TScriptProperty*>(entries->get(i))->getName()));
    // The list is the caller's to delete; the names were copied out of it first.
    delete entries;
    // Entry names are listed in lower case, although the lookups above accept "addNode" as
    // written.
    const auto treeEntry = std::find(names.begin(), names.end(), "statuswidth");
    const auto nodeEntry = std::find(names.begin(), names.end(), "addnodebypath");
    ASSERT_NE(treeEntry, names.end());
    ASSERT_NE(nodeEntry, names.end());
    // Own entries come before the joined ones in the listing as well.
    EXPECT_LT(treeEntry - names.begin(), nodeEntry - names.begin());
}

TEST_F(TreeView, CellsFitTheWidestRowOrTheScrollControl) {
    // If the font measured nothing, the indentation would win every comparison below and the
    // text's part in the width would go untested.
    ASSERT_GT(textWidth("a rather long name"), 0) << "the test font measures nothing";
    const int height = profile->getTextHeight() + profile->lineSpacing;
    GuiTreeViewNode* a = root->addNode("a");
    // Indentation and box: 20 per level below the first, plus 2.5 boxes; texts from the cell's edge.
    auto width = [&](int level, const char* text) {
        // For "b" at level 2 the indentation side gives 20 + 30 = 50, so with a narrower text the
        // cell is 58 wide. The text's width is compared without its indentation, so a text wider
        // than 50 gives the same cell at level 1 or 2.
        return std::max(20 * (level - 1) + 30, textWidth(text)) + 8;
    };
    EXPECT_EQ(tree->cellSize.x, width(1, "a"));
    EXPECT_EQ(tree->cellSize.y, height);
    GuiTreeViewNode* b = a->addNode("a rather long name");
    // The cell has the width of the widest row, here the child's, and the control takes over that
    // width along with the height of its rows.
    EXPECT_EQ(tree->cellSize.x, width(2, "a rather long name"));
    EXPECT_EQ(tree->bounds.width, tree->cellSize.x);
    EXPECT_EQ(tree->bounds.height, 2 * height);
    // Hidden, renamed and removed rows measure again.
    a->setExpanded(false);
    // The folded child is no longer a row, so its long name stops counting.
    EXPECT_EQ(tree->cellSize.x, width(1, "a"));
    a->setExpanded(true);
    b->rename("b");
    EXPECT_EQ(tree->cellSize.x, width(2, "b"));
    b->rename("a rather long name");
    EXPECT_EQ(tree->cellSize.x, width(2, "a rather long name"));
    b->removeNode();
    EXPECT_EQ(tree->cellSize.x, width(1, "a"));
    tree->setIconSize(20, 30);
    a->addNode("c");
    // The taller of icon and text sets the height. With a text lower than 30 and the fixture's
    // line spacing of 2, the cell is 32 high.
    EXPECT_EQ(tree->cellSize.y, std::max(30, profile->getTextHeight()) + profile->lineSpacing);

    // Following a scroll control's inner width, whatever the rows.
    GuiControlProfile* scrollProfile = addProfile("ScrollProfile");
    scrollProfile->borderThickness = 0;
    auto* scroll = new GuiScrollCtrl(TString("scroll"));
    scroll->bounds = {20, 10, 200, 150};
    scroll->clientBounds = {0, 0, 200, 150};
    scroll->setProfile(scrollProfile);
    scroll->hScrollBarMode = GuiScrollCtrl::kAlwaysOff;
    scroll->vScrollBarMode = GuiScrollCtrl::kAlwaysOff;
    canvas->addObject(scroll);
    // The tree sits 5 pixels inside the scroll control, and the same 5 are taken off the width it
    // may fill.
    GuiTreeViewCtrl* fitted = makeTree("fitted", scroll, 5, 0);
    fitted->fitParentWidth = true;
    fitted->getRootNode()->addNode("a rather long name, longer than the scroll control is wide, by far");
    EXPECT_EQ(fitted->cellSize.x, scroll->getInnerWidth() - 5);
    // Nothing touches the tree here: resizing the scroll control alone has to make it measure its
    // cells again.
    scroll->resize({20, 10}, {260, 150});
    EXPECT_EQ(fitted->cellSize.x, scroll->getInnerWidth() - 5);
    EXPECT_EQ(fitted->bounds.width, fitted->cellSize.x);
}

// --- drawing -------------------------------------------------------------------------------------

TEST_F(TreeView, ARowsBoxIconAndTextSitAtTheirOffsets) {
    // The rows are parent 0, child 1, leaf 2 and last 3. "last" is there so that parent has a
    // later sibling, while child and leaf are the last children of theirs; the line checks depend
    // on that difference.
    GuiTreeViewNode* parent = root->addNode("parent");
    GuiTreeViewNode* child = parent->addNode("child");
    child->addNode("leaf");
    root->addNode("last");
    tree->setSelectedCell({0, 1});
    const int H = tree->cellSize.y;
    // The 12 pixel box is centred in the cell without its line spacing: with a height of 16 and a
    // spacing of 2 it starts (16 - 2 - 12) / 2 = 1 pixel below the row's top.
    const int boxY = (H - profile->lineSpacing - 12) / 2;

    struct Case {
        const char* name;
        int row;
        int indent;  // where the node's indentation column starts
    };
    for (const Case& k : {Case{"parent", 0, 0}, Case{"child", 1, 20}, Case{"leaf", 2, 40}}) {
        SCOPED_TRACE(k.name);
        const std::vector<PanelCall> calls = rowCalls(k.row);
        const std::vector<PanelCall> rects = callsNamed(calls, "drawRectangle");
        const std::vector<PanelCall> texts = callsNamed(calls, "drawText");
        ASSERT_EQ(texts.size(), 1u);
        // The icon column starts 22 pixels after the indent, and the text 6 further without an
        // icon: 28, 48 and 68 for the three rows.
        EXPECT_EQ(texts[0].values[1], k.indent + 22 + 6);
        const bool hasBox = k.row < 2;
        const bool selected = k.row == 1;
        // One rectangle for parent's box, two for child's box and fill, none for leaf. The box is
        // drawn before the fill, so rects[0] and rects[1] can be told apart by position.
        ASSERT_EQ(rects.size(), size_t(hasBox) + size_t(selected));
        if (hasBox) {
            EXPECT_EQ(rects[0].values[0], k.indent + 4);
            EXPECT_EQ(rects[0].values[1], k.row * H + boxY);
            EXPECT_EQ(rects[0].values[2], 12);
        }
        if (selected) {
            // The selected row's fill runs from the icon column to the cell's right edge.
            EXPECT_EQ(rects[1].values[0], k.indent + 22);
            EXPECT_EQ(rects[1].values[0] + rects[1].values[2], tree->cellSize.x);
        }
        // The node's own vertical line at the box's centre; for the last child of its parent it
        // ends there. It goes round a box: through it, it would cross an expanded node's minus.
        const std::vector<PanelCall> lines = callsNamed(calls, "drawLine");
        ASSERT_FALSE(lines.empty());
        // The row's own vertical line has to be its first drawn line, as it is picked by index.
        // Its x is the box's left edge at 4 plus half of 12.
        EXPECT_EQ(lines[0].values[0], k.indent + 10);
        EXPECT_EQ(lines[0].values[3], k.row * H + (hasBox ? boxY : boxY + 6));
        // The lower piece, from the box's bottom to the next row's top, exists where a later
        // sibling has to be reached. Parent has one; child has a box but no later sibling, and
        // leaf has neither.
        const bool goesOnBelowBox = std::any_of(lines.begin(), lines.end(), [&](const PanelCall& l) {
            return l.values[0] == k.indent + 10 && l.values[1] == k.row * H + boxY + 12 &&
                   l.values[3] == (k.row + 1) * H;
        });
        EXPECT_EQ(goesOnBelowBox, k.row == 0);
    }
    // Left behind by the drawings above: the node's area starts at its icon column, 20 + 22, and
    // reaches to the cell's right edge.
    EXPECT_EQ(child->drawnX, 42);
    EXPECT_EQ(child->drawnY, H);
    EXPECT_EQ(child->drawnWidth, tree->cellSize.x - 42);

    // Parent is not its parent's last child: its line runs through the rows below it.
    const std::vector<PanelCall> leafLines = callsNamed(rowCalls(2), "drawLine");
    // At x 10, parent's box centre, leaf's row is crossed from top to bottom, which joins parent
    // to "last" past the whole subtree.
    EXPECT_TRUE(std::any_of(leafLines.begin(), leafLines.end(), [&](const PanelCall& l) {
        return l.values[0] == 10 && l.values[1] == 2 * H && l.values[3] == 3 * H;
    }));
    // A folded parent's box shows the plus: two more lines.
    const size_t open = callsNamed(rowCalls(0), "drawLine").size();
    parent->setExpanded(false);
    // The minus stays and the folded state adds a single stroke to it.
    EXPECT_EQ(callsNamed(rowCalls(0), "drawLine").size(), open + 1);

    // With an icon, the text starts 6 pixels after it.
    parent->setExpanded(true);
    // Parent was opened again first, since with it folded row 1 would be "last" and not child.
    // Child's text then starts at 20 + 22 + 16 + 6 = 64.
    tree->setIconSize(16, 16);
    const std::vector<PanelCall> withIcon = rowCalls(1);
    const std::vector<PanelCall> texts = callsNamed(withIcon, "drawText");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].values[1], 20 + 22 + 16 + 6);
}

// Tabs split a node's name into pieces, and "columns" gives their offsets from the cell's left
// edge. Levels 1 and 3 are compared because the indentation must move the first piece but not the
// later one.
TEST_F(TreeView, ColumnsPlaceLaterPiecesAtTheirOffsetsAtAnyDepth) {
    write(tree, "columns", "0,120");
    GuiTreeViewNode* a = root->addNode("first piece that is long enough to pass\tsecond");
    // addNode returns the new node, so the chain puts "deep" two levels below the first and on row
    // 2.
    a->addNode("x")->addNode("deep\tsecond");
    for (int row : {0, 2}) {
        const std::vector<PanelCall> texts = callsNamed(rowCalls(row), "drawText");
        ASSERT_EQ(texts.size(), 2u) << row;
        EXPECT_EQ(str(texts[1].text), "second");
        EXPECT_EQ(texts[1].values[1], 120) << row;
    }
    // Clipped, the first piece ends at 120.
    write(tree, "clipColumnText", "1");
    const std::vector<PanelCall> calls = rowCalls(0);
    const auto text = std::find_if(calls.begin(), calls.end(),
                                   [](const PanelCall& c) { return c.operation == "drawText"; });
    ASSERT_NE(text, calls.end());
    // Guards the step back to the call before the text.
    ASSERT_NE(text, calls.begin());
    const PanelCall& clip = *(text - 1);
    ASSERT_EQ(str(clip.operation), "setClipRect");
    // The clip opens where the text starts, 22 + 6 = 28, and is 92 wide to end at 120. As it
    // doesn't begin at x 0, rowCalls keeps it among the row's calls instead of taking it for a new
    // cell.
    EXPECT_EQ(clip.values[0], 28);
    EXPECT_EQ(clip.values[0] + clip.values[2], 120);
}

TEST_F(TreeView, WithoutTheFirstLineTopLevelRowsHaveNoBoxOrLines) {
    write(tree, "firstLineVisible", "0");
    GuiTreeViewNode* top = root->addNode("top");
    top->addNode("below");
    const std::vector<PanelCall> first = rowCalls(0);
    EXPECT_TRUE(callsNamed(first, "drawLine").empty());
    EXPECT_TRUE(callsNamed(first, "drawRectangle").empty());
    ASSERT_EQ(callsNamed(first, "drawText").size(), 1u);
    // The 22 pixels of the box column are gone at the top level, which leaves the 6 before the
    // text.
    EXPECT_EQ(callsNamed(first, "drawText")[0].values[1], 6);
    // Its children sit where top-level boxes would.
    const std::vector<PanelCall> second = rowCalls(1);
    ASSERT_EQ(callsNamed(second, "drawText").size(), 1u);
    // A level further in adds the column back: 22 + 6, the place of a top-level text when the
    // first line is shown.
    EXPECT_EQ(callsNamed(second, "drawText")[0].values[1], 28);
    EXPECT_FALSE(callsNamed(second, "drawLine").empty());
}

// Colours in the two profiles are all different, so a single channel is enough to tell which of
// them a row was drawn with.
TEST_F(TreeView, RowColoursFollowTheStateAndTheNodesOwnProfile) {
    GuiTreeViewNode* plain = root->addNode("plain");
    GuiTreeViewNode* own = root->addNode("own");
    // Gives the node a profile of its own; changing it below must not touch the profile it shared
    // with "plain".
    own->setUseOwnProfile(true);
    ASSERT_NE(own->ownProfile, nullptr);
    own->ownProfile->opaque = true;
    own->ownProfile->fillColor = {70, 70, 70, 255};
    own->ownProfile->fontColors[0] = {80, 80, 80, 255};
    // A fill's colour and a text's red channel, as bytes (-1: none drawn).
    auto look = [&](int row) {
        const std::vector<PanelCall> calls = rowCalls(row);
        std::pair<int, int> out{-1, -1};
        for (size_t i = 0; i < calls.size(); ++i) {
            // Channels are kept as fractions of 1, and the added 0.5 rounds to the nearest byte:
            // 10 / 255 comes back as 10 and not as 9.
            if (calls[i].operation == "drawText") out.second = int(calls[i].values[4] * 255 + 0.5);
        }
        // The colour effect of the row's fill, noted with the panel's calls.
        const std::vector<PanelCall> all = panel.calls;
        // Effects are found by a call's index in the panel's full list, an index that the filtered
        // row calls have lost. The fill is recognised by its x of 22 and the row's top, which sets
        // it apart from a box at x 4.
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i].operation == "drawRectangle" && all[i].values[0] == 22 &&
                all[i].values[1] == row * tree->cellSize.y) {
                out.first = int(panel.effects[i].r * 255 + 0.5);
            }
        }
        return out;
    };
    // At rest "plain" has no fill and the first font colour, while the own profile is opaque and
    // so fills its row without any selection.
    EXPECT_EQ(look(0), std::make_pair(-1, 10));
    EXPECT_EQ(look(1), std::make_pair(70, 80));
    tree->setSelectedCell({0, 0});
    // Selected: the highlight fill and the second font colour.
    EXPECT_EQ(look(0), std::make_pair(50, 20));
    tree->setSelectedCell({-1, -1});
    tree->updateMouseOverCell({30, 1});
    // The selection was cleared first, so the pointer alone accounts for the third fill. The text
    // keeps the second font colour, as in a selected row.
    EXPECT_EQ(look(0), std::make_pair(60, 20));
    EXPECT_EQ(plain->drawnX, 22);
    // A shared profile given later replaces the private copy.
    own->setProfile(profile);
    EXPECT_EQ(own->ownProfile, nullptr);
    // Without its private copy the node looks like a plain row again. The pointer is still over
    // row 0, so it doesn't affect this one.
    EXPECT_EQ(look(1), std::make_pair(-1, 10));
}

TEST_F(TreeView, ThePointerOverARowRaisesItsNodeAndShowsItsHint) {
    root->addNode("a");
    GuiTreeViewNode* b = root->addNode("b");
    b->hint = "about b";
    eventLog().clear();
    tree->updateMouseOverCell({30, 1});
    EXPECT_TRUE(tree->showHint);
    tree->updateMouseOverCell({30, tree->cellSize.y + 1});
    EXPECT_FALSE(tree->showHint);
    // Far below the last row, so it must add nothing to the two events expected next.
    tree->updateMouseOverCell({30, 10 * tree->cellSize.y});
    EXPECT_EQ(nodeEvents(),
              (std::vector<std::string>{"tree:onMouseOverCell(a,a,a)", "tree:onMouseOverCell(b,b,b)"}));
    EXPECT_EQ(tree->getNodeAt({30, tree->cellSize.y + 1}), b);
    // Row 2 would follow the last node, and x -1 lies left of the tree; neither point gives a
    // node.
    EXPECT_EQ(tree->getNodeAt({30, 2 * tree->cellSize.y + 1}), nullptr);
    EXPECT_EQ(tree->getNodeAt({-1, 1}), nullptr);
}

TEST_F(TreeView, AnArrivingImageRedrawsTheIconsThatUseIt) {
    GuiTreeViewNode* a = root->addNode("a");
    // Three levels down, so the search for the image has to go through the whole hierarchy and not
    // just the top-level nodes.
    GuiTreeViewNode* deep = a->addNode("b")->addNode("c");
    tree->setIconSize(16, 16);
    deep->getIcon()->drawImage(0, 0, "arrow.png");
    // Building the tree may have marked it for redrawing, so the flag is cleared to let the calls
    // below show their own effect.
    tree->dirty = false;
    EXPECT_FALSE(tree->onFileDownloaded("other.png"));
    EXPECT_FALSE(tree->dirty);
    EXPECT_TRUE(tree->onFileDownloaded("arrow.png"));
    EXPECT_TRUE(tree->dirty);
}

// --- input ---------------------------------------------------------------------------------------

TEST_F(TreeView, TouchesLeftOfTheIconToggleOrDoNothing) {
    GuiTreeViewNode* parent = root->addNode("parent");
    // The grandchild gives child something to fold; it also puts leaf on row 3.
    parent->addNode("child")->addNode("grandchild");
    root->addNode("leaf");
    struct Case {
        int x;
        int row;
        const char* expected;  // "toggle", "select" or "nothing"
    };
    const Case cases[] = {
        {0, 0, "toggle"},   {20, 0, "toggle"}, {21, 0, "nothing"}, {22, 0, "select"},
        {19, 1, "nothing"}, {20, 1, "toggle"}, {40, 1, "toggle"},  {41, 1, "nothing"},
        {42, 1, "select"},  {5, 3, "nothing"}, {21, 3, "nothing"}, {22, 3, "select"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.x) + "," + std::to_string(k.row));
        GuiTreeViewNode* node = tree->getNodeAtRow(k.row);
        ASSERT_NE(node, nullptr);
        // Cleared ahead of the log, so that an event raised by clearing can't be counted for the
        // press.
        tree->setSelectedCell({-1, -1});
        eventLog().clear();
        const bool wasExpanded = node->expanded;
        tree->onMouseDown(press(k.x, k.row));
        const std::string expected = k.expected;
        EXPECT_EQ(node->expanded != wasExpanded, expected == "toggle");
        EXPECT_EQ(tree->selection.size(), expected == "select" ? 1u : 0u);
        EXPECT_EQ(eventsMatching("onSelect").size(), expected == "select" ? 1u : 0u);
        // A fold moves the rows below it, so the state is put back for the row numbers of the
        // later cases to hold.
        if (node->expanded != wasExpanded) node->setExpanded(wasExpanded);
    }
}

TEST_F(TreeView, ADoubleTapOnAFoldedParentSelectsTwiceThenExpands) {
    GuiTreeViewNode* parent = root->addNode("parent");
    parent->addNode("child");
    // Folded before the log is cleared, which keeps the fold's own event out of the expected list.
    parent->setExpanded(false);
    eventLog().clear();
    // x 30 lies past the icon column's start at 22, so both presses select instead of toggling.
    // Selecting is reported again for a node that is already selected, and the double tap is
    // reported before the node expands.
    tree->onMouseDown(press(30, 0, 1));
    tree->onMouseDown(press(30, 0, 2));
    EXPECT_TRUE(parent->expanded);
    EXPECT_EQ(nodeEvents(),
              (std::vector<std::string>{
                  "tree:onSelect(parent,parent,parent)", "tree:onSelect(parent,parent,parent)",
                  "tree:onDblClick(parent,parent,parent)", "tree:onExpand(parent,parent,parent)"}));
    // Without "expandOnDoubleclick" the double tap only reports.
    write(tree, "expandOnDoubleclick", "0");
    // The parent is already open here, so this holds that a double tap doesn't fold it.
    tree->onMouseDown(press(30, 0, 2));
    EXPECT_TRUE(parent->expanded);
}

TEST_F(TreeView, RightPressesOpenTheMenuForANodeOrForACell) {
    root->addNode("a");
    root->addNode("b");
    eventLog().clear();
    GuiEvent e = press(30, 1);
    tree->onRightMouseDown(e);
    // The pressed node is selected first, so a menu handler already finds it as the selected node.
    EXPECT_EQ(nodeEvents(), (std::vector<std::string>{"tree:onSelect(b,b,b)", "tree:onOpenMenu(b,b,b)"}));

    eventLog().clear();
    // An inactive tree selects nothing, and its menu event carries the cell's column and row and
    // the pressed point instead of a node.
    tree->active = false;
    tree->onRightMouseDown(e);
    EXPECT_EQ(nodeEvents(), std::vector<std::string>{"tree:onOpenMenu(0,1," + std::to_string(e.point.x) +
                                                     "," + std::to_string(e.point.y) + ")"});
}

TEST_F(TreeView, KeysFoldExpandAndReportTheSelectedNode) {
    GuiTreeViewNode* a = root->addNode("a");
    a->addNode("b");
    auto key = [&](int32_t code) {
        GuiEvent e;
        e.keyCode = code;
        return tree->onKeyDown(e);
    };
    // Nothing is selected yet: the key counts as handled, but no node folds.
    EXPECT_TRUE(key(kKeyLeft));
    EXPECT_TRUE(a->expanded);
    a->select();
    eventLog().clear();
    EXPECT_TRUE(key(kKeyLeft));
    EXPECT_FALSE(a->expanded);
    EXPECT_TRUE(key(kKeyRight));
    EXPECT_TRUE(a->expanded);
    EXPECT_TRUE(key(kKeyEnter));
    // Down moves to the next visible row. That is b because Right opened a again and Enter left it
    // open.
    EXPECT_TRUE(key(kKeyDown));
    // A node event carries the name, then the path joined by "/" and by ".". For top-level nodes
    // the three are the same, and b shows the difference.
    EXPECT_EQ(nodeEvents(), (std::vector<std::string>{"tree:onFold(a,a,a)", "tree:onExpand(a,a,a)",
                                                      "tree:onDblClick(a,a,a)", "tree:onSelect(b,a/b,a.b)"}));
    EXPECT_EQ(tree->getSelectedNode(), a->getChild(0));
}

}  // namespace
}  // namespace tree_test::view

// What the tree-view tests share: a three-level sample tree in a scroll control with one folded
// and one selected node (also for scenes), a canvas fixture drawing into a recording panel with a
// tree profile in a real font, trees made under a parent with their events recorded, and the
// tree's rows as their names.
#pragma once

#include <string>
#include <vector>

#include "graphics/DrawOperations.h"
#include "gui/GuiControlProfile.h"
#include "gui/controls/GuiScrollCtrl.h"
#include "gui/shell/GuiTreeViewCtrl.h"
#include "gui/shell/GuiTreeViewNode.h"
#include "gui/tests/DrawingTestSupport.h"
#include "gui/tests/GuiTestSupport.h"

namespace tree_test {

using gui_test::eventLog;
using gui_test::eventsMatching;
using gui_test::str;

struct SampleTree {
    GuiScrollCtrl* scroll = nullptr;
    GuiTreeViewCtrl* tree = nullptr;
    GuiTreeViewNode* folded = nullptr;
    GuiTreeViewNode* selected = nullptr;
};

// Under parent at bounds: a scroll control (profile scrollProfile, bars only when needed) holding
// a tree (profile treeProfile, cells following the container's width) of three levels:
//   Maps / Overworld / Castle, Forest (selected)     Maps / Dungeons (folded) / Cave, Tower
//   Sounds / Music, Effects
// The rows read Maps, Overworld, Castle, Forest, Dungeons, Sounds, Music, Effects.
inline SampleTree addSampleTree(GuiControl* parent, const RectI& bounds, GuiControlProfile* scrollProfile,
                                GuiControlProfile* treeProfile) {
    SampleTree sample;
    sample.scroll = new GuiScrollCtrl(TString("treeScroll"));
    sample.scroll->bounds = bounds;
    sample.scroll->clientBounds = {0, 0, bounds.width, bounds.height};
    sample.scroll->setProfile(scrollProfile);
    sample.scroll->hScrollBarMode = GuiScrollCtrl::kDynamic;
    sample.scroll->vScrollBarMode = GuiScrollCtrl::kDynamic;
    parent->addObject(sample.scroll);

    GuiTreeViewCtrl* tree = sample.tree = new GuiTreeViewCtrl(TString("tree"));
    tree->bounds = {0, 0, bounds.width, 10};
    tree->setProfile(treeProfile);
    tree->fitParentWidth = true;
    sample.scroll->addObject(tree);

    GuiTreeViewNode* maps = tree->getRootNode()->addNode("Maps");
    GuiTreeViewNode* overworld = maps->addNode("Overworld");
    overworld->addNode("Castle");
    sample.selected = overworld->addNode("Forest");
    sample.folded = maps->addNode("Dungeons");
    sample.folded->addNode("Cave");
    sample.folded->addNode("Tower");
    sample.folded->setExpanded(false);
    GuiTreeViewNode* sounds = tree->getRootNode()->addNode("Sounds");
    sounds->addNode("Music");
    sounds->addNode("Effects");
    sample.selected->select();
    return sample;
}

// The names of a tree's rows, top to bottom.
inline std::vector<std::string> rowNames(GuiTreeViewCtrl* tree) {
    std::vector<std::string> names;
    for (int32_t r = 0; r < tree->getVisibleRowCount(); ++r) {
        GuiTreeViewNode* node = tree->getNodeAtRow(r);
        names.push_back(node ? str(node->getName()) : "<null>");
    }
    return names;
}

// The selected rows in selection order.
inline std::vector<int> selectedRows(GuiTreeViewCtrl* tree) {
    std::vector<int> rows;
    for (const Point2I& cell : tree->selection) rows.push_back(cell.y);
    return rows;
}

// The recorded events but the resizes that every layout raises.
inline std::vector<std::string> nodeEvents() {
    std::vector<std::string> found;
    for (const std::string& e : eventLog()) {
        if (e.find(":onResize(") == std::string::npos) found.push_back(e);
    }
    return found;
}

class TreeFixture : public drawing_test::RecordedGuiFixture {
protected:
    TreeFixture() {
        Draw_Clip(0, 0, 480, 320);
        canvas->resize({0, 0}, {480, 320});
        profile = addProfile("TreeProfile");
        profile->fontType = "Arial";
        profile->fontSize = 12;
        profile->lineSpacing = 2;
        profile->fontColors[0] = {10, 10, 10, 255};
        profile->fontColors[1] = {20, 20, 20, 255};
        profile->fillColor = {40, 40, 40, 255};
        profile->fillColorHL = {50, 50, 50, 255};
        profile->fillColorNA = {60, 60, 60, 255};
    }

    // A tree under parent (none: the canvas) at (x, y), events recorded under its name.
    GuiTreeViewCtrl* makeTree(const char* name = "tree", GuiControl* parent = nullptr, int x = 0, int y = 0) {
        auto* tree = new GuiTreeViewCtrl(TString(name));
        tree->bounds.x = x;
        tree->bounds.y = y;
        tree->setProfile(profile);
        gui_test::recordEvents(tree, name);
        (parent ? parent : canvas)->addObject(tree);
        return tree;
    }
    int textWidth(const char* text) { return profile->getTextWidth(TString(text)); }

    GuiControlProfile* profile = nullptr;
};

}  // namespace tree_test

// GuiTreeViewCtrl: the script-visible tree view, a grid of one column with one row per visible
// node of a GuiTreeViewNode hierarchy (gui/shell/GuiTreeViewNode.h). It owns the hidden root node
// (pinned, joined, so scripts call the root's node methods on the tree itself) and releases the
// whole hierarchy when it goes; nodes a script still holds then answer without a tree.
//
// Rows: the visible-row count comes from the nodes' kept counts; the pre-order row list is kept
// here and built again at the first lookup after a change, so drawing a screen of rows costs one
// walk at most. The selection (cells of the grid base) follows its nodes through every add,
// removal, fold, expansion and sort, without events.
//
// Layout: the cell is as wide as the widest visible row (or follows a parent scroll control's
// inner width with `fitParentWidth`). The widest row is kept with its node, so adding or renaming
// a node measures that node alone, and all rows are measured again only when the widest leaves
// the rows or shrinks, or the font, widths or columns changed. Drawing is GuiTreeViewDraw.cpp.
// Game thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "base/TString.h"
#include "gui/controls/GuiArrayCtrl.h"
#include "gui/shell/ProfileFontKey.h"

class GuiControlProfile;
class GuiTreeViewNode;
class TProperties;

class GuiTreeViewCtrl : public GuiArrayCtrl {
public:
    explicit GuiTreeViewCtrl(const TString& name = TString());
    ~GuiTreeViewCtrl() override;

    // --- GuiControl and GuiArrayCtrl overrides ---------------------------------------------------
    void resize(Point2I position, Point2I extent) override;
    void parentResized(Point2I oldExtent, Point2I newExtent) override;
    bool onWake() override;
    void onMouseDown(const GuiEvent& event) override;
    void onRightMouseDown(const GuiEvent& event) override;
    bool onFileDownloaded(const TString& fileName) override;
    bool onKeyDown(const GuiEvent& event) override;
    void onCellSelect(Point2I cell) override;
    void onCellDoubleClick(Point2I cell) override;
    // Stores the size, then (with a profile and a font) sizes the cells and resizes to them.
    void setGridSize(Point2I size) override;
    void onMouseOverCell() override;
    void drawCell(Point2I offset, Point2I cell, bool selected, bool mouseOver) override;

    // --- what the nodes use ----------------------------------------------------------------------
    // 1 column by the visible-row count.
    void updateRowCount();
    // The cells measured again unless they follow the parent's width.
    void refreshCellWidth();
    int32_t getVisibleRowCount() const;
    GuiTreeViewNode* getNodeAtRow(int32_t row);
    // The node's row from the kept row list (-1: not a row); -2 while that list is out of date.
    int32_t cachedRowOf(const GuiTreeViewNode* node) const;
    // The hierarchy changed: the kept rows are out of date.
    void rowsChanged();
    // Selection entries on rows [row, row + count) leave; later ones move up by count.
    void rowsRemoved(int32_t row, int32_t count);
    // Entries on row or below move down by count.
    void rowsInserted(int32_t row, int32_t count);
    // A node became a row or changed its text, or (gone == true) it and its subtree left the rows.
    void nodeMeasureChanged(GuiTreeViewNode* node, bool gone);
    // Rows appeared that were not measured: the widest is found again when next asked.
    void forgetWidestRow() { widestValid = false; }

    // --- scripts' operations ---------------------------------------------------------------------
    // Sides above 64 or below 0 read 64, both 0 when one is; a change reaches every node and
    // raises "onIconResized".
    void setIconSize(int width, int height);
    // Stable, every level; the selection follows its nodes. Nothing in mode 0.
    void sortNodes();
    GuiTreeViewNode* getSelectedNode();
    // The node shown at a canvas point; null off the rows.
    GuiTreeViewNode* getNodeAt(Point2I canvasPoint);
    void setColumnsText(const TString& text);
    TString getColumnsText() const;
    void setFirstLineVisible(bool value);
    void setStatusWidth(int32_t value);
    void setBoxWidth(int32_t value);
    GuiTreeViewNode* getRootNode() const { return rootNode; }

    // --- layout ----------------------------------------------------------------------------------
    // The width the row needs in the tree's profile; 1 without a font.
    int32_t getRowWidth(const GuiTreeViewNode* node);
    // 0 with first-level lines, else -1 (top-level rows then have no box).
    int32_t levelAdjust() const { return firstLineVisible ? 0 : -1; }
    // The node's own profile, else its shared one, else the tree's.
    GuiControlProfile* profileOfNode(GuiTreeViewNode* node);
    // Raises an "oss" event for the node: it, its full names with "/" and with ".".
    void raiseNodeEvent(const char* eventName, GuiTreeViewNode* node);

    // The script table "GuiTreeViewCtrl" on "GuiArrayCtrl"; made on first use, never destroyed.
    static TProperties* table();

    bool firstLineVisible = true;
    bool fitParentWidth = false;
    std::vector<int32_t> columnOffsets{0};
    bool clipColumnText = false;
    int32_t iconWidth = 0;
    int32_t iconHeight = 0;
    int32_t statusWidth = 20;
    int32_t boxWidth = 12;
    bool expandOnDoubleclick = true;
    int32_t sortMode = 0;
    int32_t sortOrder = 0;
    int32_t groupSortOrder = 1;

    static constexpr int kMaxIconSize = 64;

private:
    void rebuildRows();
    bool followsParent();
    int32_t widestRowWidth(GuiControlProfile* profile);

    GuiTreeViewNode* rootNode = nullptr;

    // The pre-order rows while rowsValid; each listed node carries rowsStamp.
    std::vector<GuiTreeViewNode*> rowNodes;
    bool rowsValid = false;
    uint32_t rowsStamp = 0;

    // The widest row and the font it was measured in.
    bool widestValid = false;
    int32_t widestWidth = 1;
    GuiTreeViewNode* widestNode = nullptr;
    ProfileFontKey widestFont;

    KeptTextHeight textHeight;
};

// The creator of the type name "GuiTreeViewCtrl".
TKelnoVar* createGuiTreeViewCtrl(const TString& name);
// Registers "GuiTreeViewNode" (no creator) and "GuiTreeViewCtrl" with its creator.
void registerGuiTreeViewCtrl();

// The sort settings' names, as scripts write and read them.
extern const char* const treeSortModeNames[4];
extern const char* const treeSortOrderNames[2];

// GuiArrayCtrl: the base of every list-like control laid out as a grid of equal cells (the text
// list, the tree view, and through the text list the list inside every context menu).
//
// It keeps the grid geometry, the selected cells in the order they were added (entry 0 is the
// anchor of range operations; a cell is never stored twice), and the cell under the pointer; it
// turns presses and the navigation keys into selections, raises "onSelect" and "onOpenMenu",
// and asks a parent GuiScrollCtrl to bring the first selected cell into view. Cell (c, r) is the
// rectangle at headerSize + (c, r) * cellSize, cellSize large; grid sizes come from scripts, so
// extents are computed in 64 bits and saturate, and cell sizes of 0 hit nothing.
//
// Drawing goes through hooks that subclasses replace (drawColumnHeaders, drawRowHeader,
// drawCell) and reaches only the rows and columns that meet the clip, each piece clipped to its
// rectangle; the clip found on entry is set back before returning. A bare "GuiArrayCtrl" draws
// each cell as a coloured rectangle. Game thread only.
#pragma once

#include <vector>

#include "base/TString.h"
#include "gui/GuiControl.h"

class TProperties;

class GuiArrayCtrl : public GuiControl {
public:
    explicit GuiArrayCtrl(const TString& name = TString());
    ~GuiArrayCtrl() override;

    // --- GuiControl overrides --------------------------------------------------------------------
    void onRender(Point2I offset) override;
    void onMouseUp(const GuiEvent& event) override;
    void onMouseDown(const GuiEvent& event) override;
    void onMouseMove(const GuiEvent& event) override;
    void onMouseDragged(const GuiEvent& event) override;
    void onMouseEnter(const GuiEvent& event) override;
    void onMouseLeave(const GuiEvent& event) override;
    void onRightMouseDown(const GuiEvent& event) override;
    bool onKeyDown(const GuiEvent& event) override;

    // --- added virtual operations, in their order ------------------------------------------------
    // A cell became selected: raises "onSelect" (column, row).
    virtual void onCellSelect(Point2I cell);
    // A second click on the first selected cell: nothing here.
    virtual void onCellDoubleClick(Point2I cell);
    // Stores the size and resizes to headerSize + size * cellSize, keeping the position.
    virtual void setGridSize(Point2I size);
    // mouseOverCell may have changed: nothing here.
    virtual void onMouseOverCell();
    virtual void drawColumnHeaders(Point2I offset, Point2I parentOffset, Point2I headerExtent);
    virtual void drawRowHeader(Point2I offset, Point2I parentOffset, Point2I headerExtent, Point2I cell);
    virtual void drawCell(Point2I offset, Point2I cell, bool selected, bool mouseOver);

    // --- selection and hit testing ---------------------------------------------------------------
    // The first selected cell, (-1, -1) when none.
    Point2I getSelectedCell() const;
    bool isCellSelected(Point2I cell) const;
    // The cell under a canvas point, (-1, -1) for none.
    Point2I getCellAtPoint(Point2I canvasPoint);
    // Selects a cell (alone when `exclusive` or without multiple selection); a cell outside the
    // grid clears the selection and answers false, silently.
    bool selectCell(Point2I cell, bool exclusive);
    void setSelectedCell(Point2I cell);
    // Removes a selected cell and repaints; false when it was not selected.
    bool deselectCell(Point2I cell);
    // Empties the selection; no repaint, no event.
    void clearSelection();
    // Selects the run of cells in the clicked column from the anchor's row to the cell's.
    void extendSelectionTo(Point2I cell);
    void scrollCellVisible(Point2I cell);
    void scrollSelectionVisible();
    // Off keeps only entry 0.
    void setAllowMultipleSelections(bool value);
    void processCellClick(const GuiEvent& event);
    void updateMouseOverCell(Point2I local);
    // The cell's rectangle in local coordinates.
    RectI cellRect(Point2I cell) const;

    // The script table ("GuiArrayCtrl" on "GuiControl"); made on first use, never destroyed.
    static TProperties* table();

    Point2I headerSize{0, 0};
    Point2I gridSize{5, 30};
    Point2I cellSize{80, 30};
    bool allowMultipleSelections = false;
    Point2I mouseOverCell{-1, -1};
    std::vector<Point2I> selection;
    // A release over the grid counts as a press (the drop-down menus set it).
    bool selectOnMouseUp = false;
};

// The creator of the type name "GuiArrayCtrl".
TKelnoVar* createGuiArrayCtrl(const TString& name);
// Registers the script class "GuiArrayCtrl" with its creator.
void registerGuiArrayCtrl();

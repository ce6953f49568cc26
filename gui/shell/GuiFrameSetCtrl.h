// GuiFrameSetCtrl: children arranged in a grid of frames separated by borders the user drags.
// The grid is a list of column offsets and a list of row offsets (each column's left edge, each
// row's top edge, in the set's coordinates); child k fills column k mod columns of row k div
// columns, and children beyond the grid are parked just outside the set at (W, H), 20 x 20.
// Column c spans from its offset to the next offset minus the border width (the last to the
// set's width); the border before column c >= 1 is the strip [offset(c) - bw, offset(c)).
//
// Every child has a TFrameDetail (same index as the child) with its own border switches and
// minimum extent; the set's own detail, joined to the set so scripts reach its members on the
// set, holds the border width, colour and the switches for the whole set. Scripts read the
// children's details through "frames", a two-index array (column, row). A border is dragged
// within its neighbours and the minimum extents of the frames on both sides; a frame whose
// "borderMovable" is "alwaysOff" holds the borders it touches.
//
// Without "autoBalance", a set that shrinks keeps its last columns and rows at their minimum
// size by pushing borders left and up, never past the border before them. Spreading the frames
// evenly without room for the border strips themselves gives every frame no width.
//
// The details belong to the set (pinned while it holds them, released when their child leaves
// or the set goes); a script that still holds one afterwards reads null. Game thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "base/TList.h"
#include "gui/GuiControl.h"
#include "script/TDoubleArrayVar.h"
#include "vm/TVarHandle.h"

class TProperties;

// Border modes: only "alwaysOff" changes anything; "alwaysOn" acts as "dynamic".
enum FrameBorderMode : int32_t {
    kBorderAlwaysOn = 0,
    kBorderAlwaysOff = 1,
    kBorderDynamic = 2,
};

class TFrameDetail : public TKelnoVar {
public:
    TFrameDetail();

    // The script table "TFrameDetail" on "TKelnoVar" (no creator); made on first use.
    static TProperties* table();

    int32_t borderWidth = 4;
    ColorI borderColor{128, 128, 128, 255};
    int32_t borderEnable = kBorderDynamic;
    int32_t borderMovable = kBorderDynamic;
    Point2I minExtent{20, 20};
};

class GuiFrameSetCtrl;

// "frames": the details of a set's children by (column, row); nothing outside the grid or where
// there is no such child. Other cells read 0 and "", and writes are ignored.
class TFrameDetailArray : public TDoubleArrayVar {
public:
    explicit TFrameDetailArray(GuiFrameSetCtrl* set);
    TKelnoVar* getArrayCellObject2(int x, int y) override;

private:
    // Weak: the array lives among the set's variables, which a script may outlive the set in.
    TVarHandle set_;
};

class GuiFrameSetCtrl : public GuiControl {
public:
    explicit GuiFrameSetCtrl(const TString& name = TString());
    ~GuiFrameSetCtrl() override;

    // --- GuiControl overrides --------------------------------------------------------------------
    Point2I getMinExtent() override;
    bool addObject(GuiControl* child) override;
    void removeObject(GuiControl* child) override;
    void resize(Point2I position, Point2I extent) override;
    void onRender(Point2I offset) override;
    void onAdd() override;
    void onMouseUp(const GuiEvent& event) override;
    void onMouseDown(const GuiEvent& event) override;
    void onMouseDragged(const GuiEvent& event) override;
    void onMouseEnter(const GuiEvent& event) override;
    void onMouseLeave(const GuiEvent& event) override;

    // --- the grid ----------------------------------------------------------------------------------
    // Clamped to 0..1000; offsets removed from the end or appended as 0, then spread evenly.
    void setColumnCount(int count);
    void setRowCount(int count);
    int columnCount() const { return int(columnOffsets.size()); }
    int rowCount() const { return int(rowOffsets.size()); }
    // 0 outside the grid.
    int32_t getColumnOffset(int index) const;
    int32_t getRowOffset(int index) const;
    // Refused outside the grid or outside the neighbouring offsets; else stored and relaid.
    void setColumnOffset(int index, int32_t value);
    void setRowOffset(int index, int32_t value);
    // balance: spread the columns and rows evenly first; then place every child.
    void computeSizes(bool balance);
    // The detail of child index column + row x columns; null outside the grid or without one.
    TFrameDetail* detailAt(int column, int row) const;
    TFrameDetail* getDetail(int index) const { return static_cast<TFrameDetail*>(frameDetails.get(index)); }

    // --- dragging ----------------------------------------------------------------------------------
    // Sets dragColumn, dragRow, dragGrab and dragMode for a press at a point in set coordinates.
    void findHitBorder(Point2I local);
    // Narrows or ends the drag where a frame next to a grabbed border may not move it.
    void checkBorderMovable();
    // The range the grabbed column (axis 0) or row (axis 1) offset may take.
    void computeBorderLimits(int axis, int32_t& low, int32_t& high);

    // The script table "GuiFrameSetCtrl" on "GuiControl"; made on first use.
    static TProperties* table();

    static constexpr int kMaxCount = 1000;
    // 0 a column border is dragged, 1 a row border, 2 a crossing (both), 3 nothing.
    enum DragMode : int32_t { kDragColumn = 0, kDragRow = 1, kDragBoth = 2, kDragNone = 3 };

    // The set's own settings (owned, pinned, joined to the set).
    TFrameDetail* frameDetail = nullptr;
    // TFrameDetail* per child, same index as the child; owned (see above).
    TList frameDetails;
    int32_t dragMode = kDragNone;
    Point2I dragGrab;
    int32_t dragColumn = -1;
    int32_t dragRow = -1;
    std::vector<int32_t> columnOffsets{0};
    std::vector<int32_t> rowOffsets{0};
    bool autoBalance = false;
    int32_t fudgeFactor = 0;

private:
    void releaseDetail(TFrameDetail* detail);
    void endDrag();
    Point2I localPoint(Point2I global);
    void drawBorders(Point2I offset);
    // Pushes the offsets left (axis 0) or up (axis 1) from the last so each frame keeps its
    // minimum extent, never below the offset before it plus the border.
    void cascadeOverflow(std::vector<int32_t>& offsets, int axis, int32_t extent);

    std::vector<int32_t> cascadeBefore_;
};

// The creator of the type name "GuiFrameSetCtrl".
TKelnoVar* createGuiFrameSetCtrl(const TString& name);
// Registers "TFrameDetail" (no creator) and "GuiFrameSetCtrl" with its creator.
void registerGuiFrameSetCtrl();

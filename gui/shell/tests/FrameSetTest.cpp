// The frame set: even spreading (with and without room for the borders), counts and their
// clamps, children beyond the grid parked, offsets refused outside their neighbours, the push
// that keeps the last frames at their minimum when the set shrinks, border hits, drags limited by
// the minimum extents, blocked by the set's or a frame's "borderMovable" and narrowed at a
// crossing, the minimum extent of the grid, the details following their children, and "frames".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/GuiCanvas.h"
#include "gui/shell/GuiFrameSetCtrl.h"
#include "gui/tests/GuiTestSupport.h"

namespace frame_set_test {
namespace {

std::string rectText(const RectI& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

std::vector<int32_t> offsets(std::initializer_list<int32_t> values) {
    return std::vector<int32_t>(values);
}

GuiEvent pointerAt(int x, int y) {
    GuiEvent e;
    e.point = {x, y};
    return e;
}

class FrameSet : public gui_test::GuiFixture {
protected:
    FrameSet() {
        set = new GuiFrameSetCtrl(TString("set"));
        set->bounds = {0, 0, 300, 200};
        set->clientBounds = {0, 0, 300, 200};
        canvas->addObject(set);
        if (!set->awake) set->wake();
    }
    ~FrameSet() override { canvas->clearControls(); }

    // count children with frame details of minimum extent 20 x 20.
    void addChildren(int count) {
        for (int i = 0; i < count; ++i) {
            const std::string name = "c" + std::to_string(set->childCount());
            // No minimum of their own: a frame's extent shows as it is laid out.
            addControl(set, name.c_str(), 0, 0, 10, 10)->minExtent = {0, 0};
            set->getDetail(set->childCount() - 1)->minExtent = {20, 20};
        }
    }
    std::string child(int index) { return rectText(set->childAt(index)->bounds); }
    void press(int x, int y) { set->onMouseDown(pointerAt(x, y)); }
    void dragTo(int x, int y) { set->onMouseDragged(pointerAt(x, y)); }
    void release() { set->onMouseUp(pointerAt(0, 0)); }

    GuiFrameSetCtrl* set = nullptr;
};

TEST_F(FrameSet, ColumnsAreSpreadEvenlyWithTheBordersBetweenThem) {
    addChildren(3);
    EXPECT_EQ(set->columnCount(), 1);
    EXPECT_EQ(set->rowCount(), 1);
    set->setColumnCount(3);
    EXPECT_EQ(set->columnOffsets, offsets({0, 101, 202}));
    EXPECT_EQ(child(0), "0,0 97x200");
    EXPECT_EQ(child(1), "101,0 97x200");
    EXPECT_EQ(child(2), "202,0 98x200");
    // The border strips are x 97 to 100 and 198 to 201, over the whole height.
    struct Hit {
        int x, y;
        int column;
    } hits[] = {{96, 10, -1}, {97, 10, 1},   {100, 199, 1}, {101, 10, -1}, {198, 0, 2},
                {201, 10, 2}, {202, 10, -1}, {98, 200, -1}, {98, -1, -1}};
    for (const Hit& h : hits) {
        set->findHitBorder({h.x, h.y});
        EXPECT_EQ(set->dragColumn, h.column) << h.x << "," << h.y;
        EXPECT_EQ(set->dragMode, h.column < 0 ? GuiFrameSetCtrl::kDragNone : GuiFrameSetCtrl::kDragColumn);
    }
    set->findHitBorder({98, 10});
    EXPECT_EQ(set->dragGrab.x, 98 - 101);
}

TEST_F(FrameSet, CountsAreClampedAndChildrenBeyondTheGridParked) {
    addChildren(4);
    struct Case {
        const char* name;
        int columns, rows;
        int columnCount, rowCount;
        const char* fourth;
    } cases[] = {
        {"one column, three rows: the fourth child waits", 1, 3, 1, 3, "300,200 20x20"},
        {"a second column takes it in", 2, 3, 2, 3, "152,68 148x64"},
        {"no columns at all", -5, 3, 0, 3, "300,200 20x20"},
        {"at most 1000", 5000, 1, 1000, 1, "12,0 0x200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set->setColumnCount(c.columns);
        set->setRowCount(c.rows);
        EXPECT_EQ(set->columnCount(), c.columnCount);
        EXPECT_EQ(set->rowCount(), c.rowCount);
        EXPECT_EQ(child(3), c.fourth);
    }
    set->setColumnCount(0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(child(i), "300,200 20x20") << i;
    EXPECT_EQ(set->getColumnOffset(0), 0) << "outside the grid reads 0";
}

TEST_F(FrameSet, SpreadingWithoutRoomForTheBordersGivesFramesNoWidth) {
    addChildren(5);
    set->frameDetail->borderWidth = 100;
    set->setColumnCount(5);
    // 300 - 4 x 100 leaves no room: the step is 0, so the offsets step by the border alone and the
    // frames have no width; a negative step would give them -20 each and run the offsets short.
    EXPECT_EQ(set->columnOffsets, offsets({0, 100, 200, 300, 400}));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(child(i), std::to_string(i * 100) + ",0 0x200") << i;
}

TEST_F(FrameSet, OffsetsAreRefusedOutsideTheirNeighbours) {
    addChildren(3);
    set->setColumnCount(3);
    struct Case {
        int index;
        int32_t value;
        std::vector<int32_t> after;
    } cases[] = {
        {1, 500, {0, 101, 202}},  // above the next offset
        {2, 100, {0, 101, 202}},  // below the previous one
        {3, 250, {0, 101, 202}},  // no such column
        {-1, 0, {0, 101, 202}},  {1, 150, {0, 150, 202}}, {2, 250, {0, 150, 250}},
    };
    for (const Case& c : cases) {
        set->setColumnOffset(c.index, c.value);
        EXPECT_EQ(set->columnOffsets, c.after) << c.index << " to " << c.value;
    }
    // Taken offsets relay the frames.
    EXPECT_EQ(child(0), "0,0 146x200");
    EXPECT_EQ(child(1), "150,0 96x200");
    EXPECT_EQ(child(2), "250,0 50x200");
    // Placed at the edge, the last column is pushed back to its minimum width.
    set->setColumnOffset(2, 300);
    EXPECT_EQ(set->columnOffsets, offsets({0, 150, 280}));
    set->setRowCount(2);
    set->setRowOffset(1, 150);
    EXPECT_EQ(set->rowOffsets, offsets({0, 150}));
    set->setRowOffset(1, -1);
    EXPECT_EQ(set->getRowOffset(1), 150);
    EXPECT_EQ(set->getRowOffset(2), 0);
}

TEST_F(FrameSet, ShrinkingPushesTheLastBordersButNotPastTheOnesBefore) {
    addChildren(3);
    struct Case {
        const char* name;
        int width;
        std::vector<int32_t> offsets;
        int lastWidth;
    } cases[] = {
        {"room enough", 250, {0, 101, 202}, 48},
        {"the last border pushed", 210, {0, 101, 190}, 20},
        {"the push cascades", 100, {0, 60, 80}, 20},
        {"down to the grid's minimum", 60, {0, 20, 40}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set->resize({0, 0}, {300, 200});
        set->setColumnCount(3);
        set->resize({0, 0}, {c.width, 200});
        EXPECT_EQ(set->columnOffsets, c.offsets);
        EXPECT_EQ(set->childAt(2)->bounds.width, c.lastWidth);
    }
    // Minimums the set has no room for (raised after the set was sized): each pushed border stops
    // at the one before plus the border, and the first stays at 0, not pushed out of the set.
    set->resize({0, 0}, {300, 200});
    set->setColumnCount(3);
    for (int i = 0; i < 3; ++i) set->getDetail(i)->minExtent = {150, 20};
    set->computeSizes(false);
    EXPECT_EQ(set->columnOffsets, offsets({0, 4, 150}));
    EXPECT_EQ(child(0), "0,0 0x200");
    EXPECT_EQ(child(2), "150,0 150x200");
    for (int i = 0; i < 3; ++i) set->getDetail(i)->minExtent = {20, 20};
    // Rows the same way, by the first frame of each row.
    set->resize({0, 0}, {300, 200});
    set->setColumnCount(1);
    set->setRowCount(3);
    EXPECT_EQ(set->rowOffsets, offsets({0, 68, 136}));
    set->resize({0, 0}, {300, 60});
    EXPECT_EQ(set->rowOffsets, offsets({0, 20, 40}));
    // With autoBalance every resize spreads them again.
    set->autoBalance = true;
    set->resize({0, 0}, {300, 200});
    EXPECT_EQ(set->rowOffsets, offsets({0, 68, 136}));
}

TEST_F(FrameSet, DraggingABorderStopsAtTheFramesMinimumExtents) {
    addChildren(3);
    set->setColumnCount(3);
    press(98, 50);
    EXPECT_EQ(set->dragMode, GuiFrameSetCtrl::kDragColumn);
    EXPECT_TRUE(set->isMouseLocked(0));
    dragTo(60, 50);
    EXPECT_EQ(set->columnOffsets, offsets({0, 63, 202}));
    // Far left: the left frame keeps its 20 pixels.
    dragTo(-40, 50);
    EXPECT_EQ(set->columnOffsets[1], 24);
    EXPECT_EQ(set->childAt(0)->bounds.width, 20);
    // Far right: the middle frame keeps its 20 before the next border.
    dragTo(400, 50);
    EXPECT_EQ(set->columnOffsets[1], 178);
    EXPECT_EQ(set->childAt(1)->bounds.width, 20);
    release();
    EXPECT_EQ(set->dragMode, GuiFrameSetCtrl::kDragNone);
    EXPECT_FALSE(set->isMouseLocked(0));
    dragTo(100, 50);
    EXPECT_EQ(set->columnOffsets[1], 178) << "no drag after the release";
    // The last border reaches up to the set's edge less the last frame's minimum.
    press(set->columnOffsets[2] - 1, 10);
    dragTo(1000, 10);
    EXPECT_EQ(set->columnOffsets[2], 280);
}

TEST_F(FrameSet, ADragThroughTheCanvasInTheSetsOwnCoordinates) {
    canvas->resize({0, 0}, {480, 320});
    // The canvas hands presses to controls with a profile.
    GuiControlProfile* look = addProfile("FrameSetLook", false);
    set->setProfile(look);
    set->resize({40, 30}, {300, 200});
    addChildren(3);
    for (int i = 0; i < 3; ++i) set->childAt(i)->setProfile(look);
    set->setColumnCount(3);
    // A press on a frame is the child's: no drag.
    gui_test::pointerTo(canvas, 40 + 50, 30 + 50);
    gui_test::pointerButton(canvas, kButtonLeft, kActionMake);
    EXPECT_EQ(set->dragMode, GuiFrameSetCtrl::kDragNone);
    gui_test::pointerButton(canvas, kButtonLeft, kActionBreak);
    // On the strip: the border follows the pointer, held while the pointer is off the set.
    gui_test::pointerTo(canvas, 40 + 99, 30 + 50);
    gui_test::pointerButton(canvas, kButtonLeft, kActionMake);
    EXPECT_EQ(set->dragMode, GuiFrameSetCtrl::kDragColumn);
    gui_test::pointerTo(canvas, 40 + 61, 30 + 300);
    EXPECT_EQ(set->columnOffsets, offsets({0, 63, 202}));
    EXPECT_EQ(child(1), "63,0 135x200");
    gui_test::pointerButton(canvas, kButtonLeft, kActionBreak);
    EXPECT_EQ(set->dragMode, GuiFrameSetCtrl::kDragNone);
    gui_test::pointerTo(canvas, 40 + 150, 30 + 50);
    EXPECT_EQ(set->columnOffsets, offsets({0, 63, 202}));
}

TEST_F(FrameSet, BordersThatMayNotMove) {
    addChildren(3);
    set->setColumnCount(3);
    // The set's own switches stop every press.
    for (const char* field : {"movable", "enable"}) {
        int32_t& mode = std::string(field) == "movable" ? set->frameDetail->borderMovable
                                                        : set->frameDetail->borderEnable;
        mode = kBorderAlwaysOff;
        press(98, 50);
        EXPECT_EQ(set->dragMode, GuiFrameSetCtrl::kDragNone) << field;
        EXPECT_FALSE(set->isMouseLocked(0)) << field;
        mode = kBorderDynamic;
    }
    // A frame holds the borders it touches; the others still move.
    set->getDetail(0)->borderMovable = kBorderAlwaysOff;
    press(98, 50);
    dragTo(60, 50);
    EXPECT_EQ(set->columnOffsets, offsets({0, 101, 202}));
    EXPECT_EQ(set->dragMode, GuiFrameSetCtrl::kDragNone);
    EXPECT_FALSE(set->isMouseLocked(0));
    press(199, 50);
    dragTo(170, 50);
    EXPECT_EQ(set->columnOffsets, offsets({0, 101, 173}));
    release();
}

TEST_F(FrameSet, AtACrossingAFrameHoldsOnlyTheBordersItTouches) {
    addChildren(9);
    set->setColumnCount(3);
    set->setRowCount(3);
    ASSERT_EQ(set->columnOffsets, offsets({0, 101, 202}));
    ASSERT_EQ(set->rowOffsets, offsets({0, 68, 136}));
    struct Case {
        const char* name;
        int blocked;  // child index; -1 none
        int mode;
        std::vector<int32_t> columns, rows;
    } cases[] = {
        {"both move", -1, GuiFrameSetCtrl::kDragBoth, {0, 91, 202}, {0, 58, 136}},
        {"a frame by both borders", 4, GuiFrameSetCtrl::kDragNone, {0, 101, 202}, {0, 68, 136}},
        {"a frame by the row border only", 2, GuiFrameSetCtrl::kDragColumn, {0, 91, 202}, {0, 68, 136}},
        {"a frame by the column border only", 6, GuiFrameSetCtrl::kDragRow, {0, 101, 202}, {0, 58, 136}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set->setColumnCount(3);
        set->setRowCount(3);
        for (int i = 0; i < 9; ++i)
            set->getDetail(i)->borderMovable = i == c.blocked ? kBorderAlwaysOff : kBorderDynamic;
        press(98, 65);
        EXPECT_EQ(set->dragMode, GuiFrameSetCtrl::kDragBoth);
        dragTo(88, 55);
        EXPECT_EQ(set->dragMode, c.mode);
        EXPECT_EQ(set->columnOffsets, c.columns);
        EXPECT_EQ(set->rowOffsets, c.rows);
        release();
    }
}

TEST_F(FrameSet, TheGridsMinimumExtentAndTheDetailsOfItsChildren) {
    addChildren(4);
    set->setColumnCount(2);
    set->setRowCount(2);
    set->getDetail(0)->minExtent = {30, 25};
    set->getDetail(3)->minExtent = {50, 10};
    set->childAt(2)->minExtent = {40, 35};
    set->minExtent = {8, 8};
    // Columns: max(30, 40) + max(20, 50); rows: max(25, 20) + max(35, 20); the borders are not
    // counted.
    EXPECT_EQ(set->getMinExtent().x, 90);
    EXPECT_EQ(set->getMinExtent().y, 60);
    set->minExtent = {200, 8};
    EXPECT_EQ(set->getMinExtent().x, 200);

    // The details follow their children out; a detail a script held reads null afterwards.
    TVarHandle held(set->getDetail(1));
    TFrameDetail* third = set->getDetail(2);
    GuiControl* second = set->childAt(1);
    set->removeObject(second);
    delete second;
    EXPECT_EQ(held.get(), nullptr);
    ASSERT_EQ(set->frameDetails.count(), 3);
    EXPECT_EQ(set->getDetail(1), third);
    // A new child's detail takes the child's minimum extent.
    auto* added = new GuiControl(TString("added"));
    added->minExtent = {10, 12};
    set->addObject(added);
    EXPECT_EQ(set->getDetail(3)->minExtent.x, 10);
    EXPECT_EQ(set->getDetail(3)->borderMovable, kBorderDynamic);
}

TEST_F(FrameSet, FramesReadsTheDetailsByColumnAndRow) {
    addChildren(5);
    set->setColumnCount(3);
    set->setRowCount(2);
    auto* frames =
        dynamic_cast<TDoubleArrayVar*>(static_cast<TKelnoVar*>(set->ownVariables()->find(TString("frames"))));
    ASSERT_NE(frames, nullptr);
    struct Case {
        int column, row;
        int detail;  // -1: nothing
    } cases[] = {{0, 0, 0},  {2, 0, 2},  {1, 1, 4},   {2, 1, -1},
                 {3, 0, -1}, {0, 2, -1}, {-1, 0, -1}, {0, -1, -1}};
    for (const Case& c : cases) {
        TKelnoVar* expected = c.detail >= 0 ? set->getDetail(c.detail) : nullptr;
        EXPECT_EQ(frames->getArrayCellObject2(c.column, c.row), expected) << c.column << "," << c.row;
    }
    EXPECT_EQ(frames->getArrayCellFloat2(0, 0), 0);
    frames->setArrayCellObject2(0, 0, nullptr);
    EXPECT_EQ(frames->getArrayCellObject2(0, 0), set->getDetail(0));
}

}  // namespace
}  // namespace frame_set_test

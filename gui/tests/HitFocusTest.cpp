// Hit tests with touch tolerance and priorities, dragging, edge resizing, and tab stops.
#include <gtest/gtest.h>

#include "gui/tests/GuiTestSupport.h"

namespace {

using gui_test::eventsMatching;

class HitFocus : public gui_test::GuiFixture {
protected:
    GuiControlProfile* modal = addProfile("Modal");

    // A press, a drag to `to` and a release of pointer 0 through the canvas.
    void pressDragRelease(Point2I from, Point2I to) {
        canvas->setPointerPosition(0, from);
        GuiEvent e;
        e.point = from;
        canvas->processMouseDown(e);
        canvas->setPointerPosition(0, to);
        e.point = to;
        canvas->processMouseDragged(e);
        canvas->processMouseUp(e);
    }
};

TEST_F(HitFocus, ToleranceAndPriority) {
    GuiControl* form = addControl(canvas, "form", 0, 0, 300, 300);
    GuiControl* small = addControl(form, "small", 100, 100, 10, 10, modal);
    EXPECT_EQ(form->findHitControl({115, 105}, -1, 20), small);
    EXPECT_EQ(form->findHitControl({115, 105}, -1, 0), form);

    // Two buttons within reach: the nearer wins...
    GuiControl* near = addControl(form, "near", 200, 100, 10, 10, modal);
    GuiControl* far = addControl(form, "far", 225, 100, 10, 10, modal);
    EXPECT_EQ(form->findHitControl({213, 105}, -1, 20), near);
    // ...unless the farther has priority 2 and the nearer 0.
    far->areaclickpriority = 2;
    EXPECT_EQ(form->findHitControl({213, 105}, -1, 20), far);
    near->areaclickpriority = 1;
    EXPECT_EQ(form->findHitControl({213, 105}, -1, 20), near);
    // A control without the input flag is passed over.
    GuiControl* plain = addControl(form, "plain", 0, 0, 50, 50);
    EXPECT_EQ(form->findHitControl({10, 10}, -1, 0), form);
    (void)plain;
}

TEST_F(HitFocus, DragBarAndEdges) {
    GuiControl* parent = addControl(canvas, "parent", 0, 0, 300, 200);
    GuiControl* window = addControl(parent, "window", 50, 50, 100, 100, modal);
    window->canMove = true;
    window->dragBarHeight = 20;
    window->canResize = true;

    // Below the band: not moved.
    pressDragRelease({100, 100}, {120, 110});
    EXPECT_EQ(window->bounds.x, 50);
    EXPECT_EQ(window->bounds.y, 50);
    // Within the band: moved, and "onStopDrag" follows.
    gui_test::eventLog().clear();
    pressDragRelease({100, 55}, {120, 65});
    EXPECT_EQ(window->bounds.x, 70);
    EXPECT_EQ(window->bounds.y, 60);
    EXPECT_EQ(eventsMatching("StartDrag").size(), 1u);
    EXPECT_EQ(eventsMatching("onStopDrag"), std::vector<std::string>{"window:onStopDrag(0,120,65,0,0)"});

    // 5 px inside the right edge: resized, and no "onStopDrag".
    gui_test::eventLog().clear();
    pressDragRelease({165, 100}, {185, 100});
    EXPECT_EQ(window->bounds.width, 120);
    EXPECT_EQ(window->bounds.x, 70);
    EXPECT_TRUE(eventsMatching("Drag(").empty());

    // With clipMove the control stays inside its parent.
    window->dragBarHeight = 0;
    window->canResize = false;
    pressDragRelease({100, 100}, {900, 100});
    EXPECT_EQ(window->bounds.x, 300 - 120);
    pressDragRelease({200, 100}, {-500, 100});
    EXPECT_EQ(window->bounds.x, 0);
}

TEST_F(HitFocus, FirstTabControlIsTheDeepestFirstTabStop) {
    GuiControlProfile* tabStop = addProfile("TabStop", true, true);
    GuiControl* form = addControl(canvas, "form", 0, 0, 200, 200);
    GuiControl* panel = addControl(form, "panel", 0, 0, 100, 100, tabStop);
    GuiControl* field = addControl(panel, "field", 10, 10, 50, 20, tabStop);
    addControl(form, "later", 0, 120, 50, 20, tabStop);
    EXPECT_EQ(form->findFirstTabControl(), field);
}

}  // namespace

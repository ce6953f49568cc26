// Layout: resize and its events, the minimum extent, the sizing modes, distances, the parent
// extent a child needs, and extreme script values (UBSan watches the arithmetic).
#include <gtest/gtest.h>

#include <climits>

#include "gui/tests/GuiTestSupport.h"

namespace {

using gui_test::eventsMatching;

// Records childResized calls.
class WatchingParent : public GuiControl {
public:
    using GuiControl::GuiControl;
    void childResized(GuiControl*) override { ++childResizes; }
    int childResizes = 0;
};

class Layout : public gui_test::GuiFixture {};

// A resize that changes nothing still reaches the parent's childResized, because the parent may
// need to lay out again, while scripts see no event.
TEST_F(Layout, ResizeToTheSameBoundsRaisesNothingButTellsTheParent) {
    auto* parent = new WatchingParent("parent");
    canvas->addObject(parent);
    GuiControl* c = addControl(parent, "c", 5, 6, 30, 40);
    // Adding the child may already have counted or logged something, so both records are cleared
    // before the call under test.
    parent->childResizes = 0;
    gui_test::eventLog().clear();
    c->resize({5, 6}, {30, 40});
    EXPECT_EQ(parent->childResizes, 1);
    EXPECT_TRUE(gui_test::eventLog().empty());

    // The extent is raised to the minimum of 8 by 8, but onResize carries the requested 4,4, and
    // onMove comes before it.
    c->resize({7, 6}, {4, 4});
    EXPECT_EQ(c->bounds.width, 8);
    EXPECT_EQ(c->bounds.height, 8);
    EXPECT_EQ(gui_test::eventLog(), (std::vector<std::string>{"c:onMove(7,6)", "c:onResize(4,4)"}));
}

TEST_F(Layout, SizingModes) {
    struct Case {
        int mode;
        int x, w;
        int oldExtent, newExtent;
        int wantX, wantW;
    };
    // The parent grows by 50 in most rows: mode 1 adds it to the width (20 to 70), mode 2 to x (10
    // to 60). Centring gives (101 - 20) / 2 = 40, and (11 - 20) / 2 = -5, so halves round down,
    // not towards zero. Mode 4 scales both values by 150 / 100.
    const Case cases[] = {
        {0, 10, 20, 100, 150, 10, 20},  // right: nothing
        {1, 10, 20, 100, 150, 10, 70},  // width
        {2, 10, 20, 100, 150, 60, 20},  // left
        {3, 0, 20, 100, 101, 40, 20},   // center
        {3, 0, 20, 100, 11, -5, 20},    // center, narrower than the control
        {3, 7, 20, 100, 100, 40, 20},   // center re-centres at equal extents
        {4, 10, 20, 100, 150, 15, 30},  // relative
        {4, 10, 20, 100, 100, 10, 20},  // relative, equal extents
        {4, 10, 20, 0, 150, 10, 20},    // relative from an old extent of 0 keeps the axis
    };
    for (const Case& k : cases) {
        GuiControl* c = addControl(nullptr, "c", k.x, 0, k.w, 10);
        c->horizSizing = k.mode;
        // The control has no parent, so the notice is given by hand; equal heights keep the
        // vertical axis out of it.
        c->parentResized({k.oldExtent, 50}, {k.newExtent, 50});
        EXPECT_EQ(c->bounds.x, k.wantX) << "mode " << k.mode << " to " << k.newExtent;
        EXPECT_EQ(c->bounds.width, k.wantW) << "mode " << k.mode << " to " << k.newExtent;
        delete c;
    }
}

// Distance is the sum of both axes' gaps: from (99,99) to the corner (100,100) it is 1 + 1 = 2.
// The far edge still counts as touching.
TEST_F(Layout, DistanceAndRequiredParentExtent) {
    GuiControl* c = addControl(canvas, "c", 100, 100, 20, 10);
    EXPECT_EQ(c->distanceToPoint({105, 105}), 0);
    EXPECT_EQ(c->distanceToPoint({120, 105}), 0);  // local x = width
    EXPECT_EQ(c->distanceToPoint({121, 105}), 1);
    EXPECT_EQ(c->distanceToPoint({99, 99}), 2);

    GuiControl* sized = addControl(nullptr, "sized", 10, 0, 30, 30);
    sized->horizSizing = 1;
    // A control that stretches with its parent needs its x plus the minimum width, 10 + 8 = 18,
    // whatever its present width of 30.
    EXPECT_EQ(sized->getRequiredParentExtent({200, 200}).x, 18);
    sized->horizSizing = 0;
    EXPECT_EQ(sized->getRequiredParentExtent({200, 200}).x, 0);
    delete sized;
}

TEST_F(Layout, ExtremeValuesSaturate) {
    GuiControl* parent = addControl(canvas, "parent", 0, 0, 100, 100);
    GuiControl* c = addControl(parent, "c", INT_MAX - 5, INT_MIN + 5, INT_MAX, INT_MAX);
    c->horizSizing = 4;
    c->vertSizing = 4;
    c->parentResized({1, 1}, {INT_MAX, INT_MAX});
    EXPECT_EQ(c->bounds.x, INT_MAX);
    c->horizSizing = 1;
    c->vertSizing = 2;
    // The growth INT_MAX - INT_MIN needs 33 bits, so the width must stop at INT_MAX instead of
    // wrapping.
    c->parentResized({INT_MIN, INT_MIN}, {INT_MAX, INT_MAX});
    EXPECT_EQ(c->bounds.width, INT_MAX);
    c->horizSizing = 3;
    c->parentResized({0, 0}, {INT_MIN, INT_MIN});

    c->bounds = {INT_MAX, INT_MAX, INT_MAX, INT_MAX};
    EXPECT_EQ(c->distanceToPoint({INT_MIN, INT_MIN}), INT_MAX);
    // Here x + width is beyond int, so a wrapped right edge would put the control's own corner
    // outside it.
    EXPECT_TRUE(c->pointInControl({INT_MAX, INT_MAX}));
    EXPECT_FALSE(c->pointInControl({INT_MIN, INT_MAX}));
    c->horizSizing = 1;
    c->vertSizing = 1;
    EXPECT_EQ(c->getRequiredParentExtent({0, 0}).x, INT_MAX);
    EXPECT_EQ(canvas->findHitControl({INT_MIN, INT_MAX}, -1, INT_MAX), canvas);

    // Dragging and edge resizing with a parent of any size.
    GuiControlProfile* modal = addProfile("Modal");
    c->setProfile(modal);
    c->canMove = true;
    // The horizontal drag distance, INT_MIN - INT_MAX, is also too large for int; the move must
    // still leave x at 0 or more.
    c->dragStartBounds = {INT_MIN, INT_MAX, INT_MAX, INT_MAX};
    c->dragStartPoint = {INT_MAX, INT_MIN};
    c->dragging = true;
    GuiEvent drag;
    drag.point = {INT_MIN, INT_MAX};
    c->onMouseDragged(drag);
    EXPECT_GE(c->bounds.x, 0);
    // With dragging off and the resize modes set, the same event goes to edge resizing. These
    // calls have no expected bounds; they must just finish without overflow.
    c->dragging = false;
    c->resizeModeX = 1;
    c->resizeModeY = 2;
    c->onMouseDragged(drag);
    c->clipMove = false;
    c->onMouseDragged(drag);

    // Script writes of the client size.
    c->classTable->findProperty("clientwidth")->writeFloat(c, INT_MIN);
    c->classTable->findProperty("clientextent")->writeString(c, "2147483647,-2147483648");
    // Rendering at extreme offsets draws nothing harmful.
    c->renderWithEffects({INT_MAX, INT_MIN});
}

}  // namespace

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

// A container that shows its client area at twice the size: its children are placed through
// its own coordinate conversion, which every hit test below it must ask.
class ZoomedContainer : public GuiControl {
public:
    using GuiControl::GuiControl;
    Point2D globalToClient(Point2D p, bool applyScale) override {
        const Point2D q = GuiControl::globalToClient(p, applyScale);
        return {q.x / 2, q.y / 2};
    }
    Point2D clientToGlobal(Point2D p, bool applyScale, bool insideRenderRootOnly) override {
        return GuiControl::clientToGlobal({p.x * 2, p.y * 2}, applyScale, insideRenderRootOnly);
    }
};

TEST_F(HitFocus, HitTestsAgreeWithEachControlsOwnPointTest) {
    // Below a container with its own coordinates, and below plain controls with client offsets:
    // the control found is the deepest one whose own point test holds.
    auto* zoomed = new ZoomedContainer(TString("zoomed"));
    zoomed->bounds = {0, 0, 200, 200};
    zoomed->clientBounds = {0, 0, 200, 200};
    canvas->addObject(zoomed);
    GuiControl* child = addControl(zoomed, "child", 10, 10, 40, 40, modal);
    child->clientBounds = {4, 6, 30, 30};
    GuiControl* inner = addControl(child, "inner", 6, 6, 10, 10, modal);
    GuiControl* form = addControl(canvas, "form", 250, 100, 100, 100, modal);
    GuiControl* box = addControl(form, "box", 10, 20, 30, 30, modal);
    box->clientBounds = {4, 6, 22, 20};
    GuiControl* leaf = addControl(box, "leaf", 0, 0, 3, 3, modal);
    const struct {
        GuiControl* top;
        GuiControl* middle;
        GuiControl* deepest;
        int x0, y0;
    } trees[] = {{zoomed, child, inner, 0, 0}, {form, box, leaf, 250, 100}};
    for (const auto& t : trees) {
        for (int y = t.y0; y < t.y0 + 120; ++y) {
            for (int x = t.x0; x < t.x0 + 120; ++x) {
                const Point2I p{x, y};
                GuiControl* expected = t.deepest->pointInControl(p)  ? t.deepest
                                       : t.middle->pointInControl(p) ? t.middle
                                                                     : nullptr;
                GuiControl* found = canvas->findHitControl(p, -1, 0);
                if (expected) {
                    ASSERT_EQ(found, expected) << x << "," << y;
                } else {
                    ASSERT_NE(found, t.middle) << x << "," << y;
                    ASSERT_NE(found, t.deepest) << x << "," << y;
                }
            }
        }
    }
    // The zoomed container really moves its children: the inner control shows at 40..59.
    EXPECT_EQ(canvas->findHitControl({45, 50}, -1, 0), inner);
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

TEST_F(HitFocus, EdgesFollowThePointerWhileTheOppositeEdgeStays) {
    // The control starts at (100, 50) 200 x 150 in a parent of 400 x 300; the minimum is 50 x 50.
    struct Row {
        const char* name;
        Point2I pressLocal;
        Point2I delta;
        bool clipMove;
        RectI bounds;
    } rows[] = {
        {"right edge", {195, 80}, {50, 0}, true, {100, 50, 250, 150}},
        {"right edge at most the parent's width", {195, 80}, {900, 0}, true, {100, 50, 400, 150}},
        {"right edge at least the minimum", {195, 80}, {-400, 0}, true, {100, 50, 50, 150}},
        {"left edge out", {5, 80}, {-30, 0}, true, {70, 50, 230, 150}},
        {"left edge in", {5, 80}, {40, 0}, true, {140, 50, 160, 150}},
        // The right edge stays at 300: the left one stops at the minimum instead of sliding.
        {"left edge past the minimum", {5, 80}, {300, 0}, true, {250, 50, 50, 150}},
        {"left edge stops at the parent's left", {5, 80}, {-250, 0}, true, {0, 50, 300, 150}},
        {"top edge in", {100, 5}, {0, 30}, true, {100, 80, 200, 120}},
        {"top edge past the minimum", {100, 5}, {0, 400}, true, {100, 150, 200, 50}},
        {"top edge stops at the parent's top", {100, 5}, {0, -90}, true, {100, 0, 200, 200}},
        {"corner", {195, 145}, {20, 30}, true, {100, 50, 220, 180}},
        // Without clipMove the edges may leave the parent, and still the opposite edge stays.
        {"left edge out of the parent", {5, 80}, {-250, 0}, false, {-150, 50, 450, 150}},
        {"left edge past the minimum, unclipped", {5, 80}, {300, 0}, false, {250, 50, 50, 150}},
        {"top edge past the minimum, unclipped", {100, 5}, {0, 400}, false, {100, 150, 200, 50}},
        {"right edge beyond the parent", {195, 80}, {900, 0}, false, {100, 50, 1100, 150}},
    };
    GuiControl* parent = addControl(canvas, "parent", 0, 0, 400, 300);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GuiControl* c = addControl(parent, "c", 100, 50, 200, 150, modal);
        c->canResize = true;
        c->setMinExtent({50, 50});
        c->clipMove = row.clipMove;
        const Point2I from{100 + row.pressLocal.x, 50 + row.pressLocal.y};
        // Two moves: the edge follows the pointer from the press, not from the last move.
        canvas->setPointerPosition(0, from);
        GuiEvent e;
        e.point = from;
        canvas->processMouseDown(e);
        for (const Point2I to : {Point2I{from.x + row.delta.x / 2, from.y + row.delta.y / 2},
                                 Point2I{from.x + row.delta.x, from.y + row.delta.y}}) {
            canvas->setPointerPosition(0, to);
            e.point = to;
            canvas->processMouseDragged(e);
        }
        canvas->processMouseUp(e);
        EXPECT_EQ(c->bounds.x, row.bounds.x);
        EXPECT_EQ(c->bounds.y, row.bounds.y);
        EXPECT_EQ(c->bounds.width, row.bounds.width);
        EXPECT_EQ(c->bounds.height, row.bounds.height);
        parent->removeObject(c);
        delete c;
    }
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

// Keys and focus of windows: Ctrl+Tab among sibling windows, Tab kept inside the window that
// holds the focus, accelerator keys for the active window only, the window below taking over
// when the top one leaves, and a platform window's close request.
#include <gtest/gtest.h>

#include "client/hooks.h"
#include "gui/shell/tests/WindowTestSupport.h"
#include "script/TScriptUniverse.h"

namespace window_keys_test {
namespace {

// A control that takes every accelerator key offered and counts them.
class AcceleratorControl : public GuiControl {
public:
    explicit AcceleratorControl(const char* name) : GuiControl(TString(name)) {}
    bool acceleratorKeyDown(const GuiEvent&) override {
        ++downs;
        return true;
    }
    bool acceleratorKeyUp(const GuiEvent&) override {
        ++ups;
        return true;
    }
    int downs = 0;
    int ups = 0;
};

class WindowKeys : public window_test::WindowFixture {
protected:
    WindowKeys() { desk = addControl(canvas, "desk", 0, 0, 480, 320, addProfile("DeskProfile")); }

    // The window on top of the desk.
    GuiWindowCtrl* top() { return dynamic_cast<GuiWindowCtrl*>(desk->childAt(desk->childCount() - 1)); }
    bool ctrlTab() { return gui_test::keyRecord(canvas, kKeyTab, kActionMake, kModControl); }
    bool tab(uint8_t modifiers = 0) { return gui_test::keyRecord(canvas, kKeyTab, kActionMake, modifiers); }

    GuiControl* desk = nullptr;
};

TEST_F(WindowKeys, CtrlTabCyclesThroughTheVisibleWindows) {
    GuiWindowCtrl* a = addWindow(desk, "a", 0, 0, 100, 100);
    GuiWindowCtrl* hidden = addWindow(desk, "hidden", 0, 0, 100, 100);
    GuiWindowCtrl* b = addWindow(desk, "b", 0, 0, 100, 100);
    GuiWindowCtrl* c = addWindow(desk, "c", 0, 0, 100, 100);
    hidden->setVisible(false);
    c->setFocused(true);
    ASSERT_EQ(canvas->firstresponder, c);
    GuiWindowCtrl* const expected[] = {a, b, c, a, b};
    for (GuiWindowCtrl* next : expected) {
        SCOPED_TRACE(gui_test::str(next->name));
        EXPECT_TRUE(ctrlTab());
        EXPECT_EQ(top(), next);
        EXPECT_TRUE(next->isActiveWindow());
        EXPECT_EQ(canvas->firstresponder, next);
    }
}

TEST_F(WindowKeys, CtrlTabWithoutAnotherWindowGoesToTheBase) {
    GuiWindowCtrl* w = addWindow(desk, "w", 0, 0, 100, 100);
    GuiWindowCtrl* hidden = addWindow(desk, "hidden", 0, 0, 100, 100);
    hidden->setVisible(false);
    w->setFocused(true);
    ASSERT_EQ(canvas->firstresponder, w);
    EXPECT_FALSE(ctrlTab());
    EXPECT_EQ(canvas->firstresponder, w);
    // A window that is inactive, hidden or asleep swallows every key.
    GuiEvent key;
    key.keyCode = 'A';
    EXPECT_FALSE(w->onKeyDown(key));
    w->setActive(false);
    EXPECT_TRUE(w->onKeyDown(key));
    EXPECT_TRUE(hidden->onKeyDown(key));
}

TEST_F(WindowKeys, TabStaysInsideTheWindowWithTheFocus) {
    GuiWindowCtrl* other = addWindow(desk, "other", 200, 0, 150, 150);
    GuiControl* otherField = addChild(other, "otherField", 10, 30, 40, 20);
    GuiWindowCtrl* w = addWindow(desk, "w", 0, 0, 150, 150);
    GuiControl* fields[] = {addChild(w, "f1", 10, 30, 40, 20), addChild(w, "f2", 10, 60, 40, 20),
                            addChild(w, "f3", 10, 90, 40, 20)};
    fields[0]->makeFirstResponder();
    const struct {
        uint8_t modifiers;
        int focused;
    } steps[] = {{0, 1}, {0, 2}, {0, 0}, {kModShift, 2}, {kModShift, 1}, {kModShift, 0}, {kModShift, 2}};
    for (const auto& step : steps) {
        EXPECT_TRUE(tab(step.modifiers));
        EXPECT_EQ(canvas->firstresponder, fields[step.focused]);
        EXPECT_NE(canvas->firstresponder, otherField);
    }
    // A search from a control of another window finds nothing here.
    EXPECT_EQ(w->findNextTabControl(otherField, true), nullptr);
    EXPECT_EQ(w->findPrevTabControl(otherField, true), nullptr);
    // A search that ended past its start leaves the shared marker set; a restart clears it.
    EXPECT_EQ(w->findNextTabControl(fields[2], true), fields[0]);
    EXPECT_EQ(w->findNextTabControl(fields[1], true), fields[2]);
    EXPECT_EQ(w->findPrevTabControl(fields[0], true), fields[2]);
    EXPECT_EQ(w->findPrevTabControl(fields[1], true), fields[0]);
    // A minimised window offers no tab stops.
    w->toggleMinimize();
    EXPECT_EQ(w->findNextTabControl(fields[0], true), nullptr);
    EXPECT_EQ(w->findPrevTabControl(fields[0], true), nullptr);
    EXPECT_EQ(w->findFirstTabControl(), nullptr);
}

TEST_F(WindowKeys, AcceleratorKeysReachOnlyTheActiveWindow) {
    GuiWindowCtrl* a = addWindow(desk, "a", 0, 0, 100, 100);
    auto* keysA = new AcceleratorControl("keysA");
    a->addObject(keysA);
    GuiWindowCtrl* b = addWindow(desk, "b", 0, 0, 100, 100);
    auto* keysB = new AcceleratorControl("keysB");
    b->addObject(keysB);
    GuiEvent key;
    key.keyCode = 'S';
    // Through the canvas: only the top window's control hears it.
    EXPECT_TRUE(gui_test::keyRecord(canvas, 'S', kActionMake));
    EXPECT_TRUE(gui_test::keyRecord(canvas, 'S', kActionBreak));
    EXPECT_EQ(keysB->downs, 1);
    EXPECT_EQ(keysB->ups, 1);
    EXPECT_EQ(keysA->downs, 0);
    EXPECT_FALSE(a->acceleratorKeyDown(key));
    EXPECT_FALSE(a->acceleratorKeyUp(key));
    // Minimised, the active window takes none either.
    b->toggleMinimize();
    EXPECT_TRUE(b->isActiveWindow());
    EXPECT_FALSE(b->acceleratorKeyDown(key));
    EXPECT_FALSE(b->acceleratorKeyUp(key));
    b->toggleMinimize();
    EXPECT_TRUE(b->acceleratorKeyDown(key));
}

TEST_F(WindowKeys, TheWindowBelowTakesOverOnlyWhenItIsAWindow) {
    GuiWindowCtrl* a = addWindow(desk, "a", 0, 0, 100, 100);
    GuiWindowCtrl* b = addWindow(desk, "b", 0, 0, 100, 100);
    b->setFocused(true);
    b->removeFromParent();
    EXPECT_TRUE(a->isActiveWindow());
    EXPECT_EQ(canvas->firstresponder, a);
    delete b;

    // A plain control directly below: nobody is activated.
    canvas->setFirstResponder(nullptr);
    canvas->firstresponder = nullptr;
    addChild(desk, "plain", 0, 0, 20, 20);
    GuiWindowCtrl* c = addWindow(desk, "c", 0, 0, 100, 100);
    c->removeFromParent();
    EXPECT_EQ(canvas->firstresponder, nullptr);
    delete c;
    // A window that is not on top leaves the others as they are.
    GuiWindowCtrl* d = addWindow(desk, "d", 0, 0, 100, 100);
    d->setFocused(true);
    a->removeFromParent();
    EXPECT_EQ(canvas->firstresponder, d);
    delete a;
}

TEST_F(WindowKeys, APlatformWindowsCloseHidesTheCanvasesFirstWindow) {
    GuiWindowCtrl* first = addWindow(canvas, "first", 0, 0, 100, 100);
    GuiWindowCtrl* second = addWindow(canvas, "second", 0, 0, 100, 100);
    canvas->closeFirstWindowControl(false);
    EXPECT_FALSE(first->visible);
    EXPECT_TRUE(second->visible);
    canvas->closeFirstWindowControl(true);
    EXPECT_TRUE(first->visible);
    // With destroyOnHide it is released.
    write(first, "destroyOnHide", "1");
    canvas->closeFirstWindowControl(false);
    EXPECT_EQ(first->getParent(), nullptr);
    canvas->closeFirstWindowControl(false);
    EXPECT_FALSE(second->visible);
    // The released one goes with the script world's next tick.
    world.universe()->tick();
}

}  // namespace
}  // namespace window_keys_test

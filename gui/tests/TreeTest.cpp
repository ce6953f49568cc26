// The control tree: what addObject refuses, waking order, focus moving on when its owner goes,
// private profiles, and destruction under a pointer lock.
#include <gtest/gtest.h>

#include "gui/tests/GuiTestSupport.h"

namespace {

using gui_test::eventsMatching;

class Tree : public gui_test::GuiFixture {};

TEST_F(Tree, AddObjectRefusesNullItselfDescendantsAndAncestors) {
    GuiControl* root = addControl(canvas, "root", 0, 0, 100, 100);
    GuiControl* a = addControl(root, "a", 0, 0, 10, 10);
    GuiControl* b = addControl(root, "b", 0, 0, 10, 10);
    GuiControl* deep = addControl(a, "deep", 0, 0, 5, 5);

    EXPECT_FALSE(root->addObject(nullptr));
    EXPECT_FALSE(root->addObject(root));
    // Already a child: refused, and it keeps its index.
    EXPECT_FALSE(root->addObject(a));
    EXPECT_EQ(root->childAt(0), a);
    EXPECT_EQ(root->childAt(1), b);
    // A grandchild cannot be pulled up, an ancestor cannot be put below.
    EXPECT_FALSE(root->addObject(deep));
    EXPECT_FALSE(deep->addObject(root));
    EXPECT_FALSE(deep->addObject(a));
    EXPECT_EQ(deep->getParent(), a);
    EXPECT_EQ(root->childCount(), 2);
    // A sibling may move below another.
    EXPECT_TRUE(b->addObject(deep));
    EXPECT_EQ(deep->getParent(), b);
    EXPECT_EQ(a->childCount(), 0);
}

TEST_F(Tree, AnAsleepSubtreeWakesChildrenFirst) {
    GuiControl* top = addControl(nullptr, "top", 0, 0, 50, 50);
    GuiControl* mid = addControl(top, "mid", 0, 0, 20, 20);
    addControl(mid, "leaf1", 0, 0, 5, 5);
    addControl(mid, "leaf2", 5, 0, 5, 5);
    EXPECT_FALSE(top->awake);
    gui_test::eventLog().clear();
    canvas->addObject(top);
    EXPECT_TRUE(top->awake);
    EXPECT_EQ(eventsMatching("onWake"),
              (std::vector<std::string>{"leaf1:onWake()", "leaf2:onWake()", "mid:onWake()", "top:onWake()"}));
}

TEST_F(Tree, HidingOrRemovingTheFocusOwnerMovesFocusToTheNextTabStop) {
    GuiControlProfile* field = addProfile("Field", true, true);
    GuiControl* form = addControl(canvas, "form", 0, 0, 200, 200);
    GuiControl* first = addControl(form, "first", 0, 0, 50, 20, field);
    GuiControl* second = addControl(form, "second", 0, 30, 50, 20, field);
    GuiControl* third = addControl(form, "third", 0, 60, 50, 20, field);

    second->makeFirstResponder();
    ASSERT_EQ(canvas->firstresponder, second);
    second->setVisible(false);
    EXPECT_NE(canvas->firstresponder, second);
    EXPECT_NE(canvas->firstresponder, nullptr);
    EXPECT_EQ(form->firstresponder, canvas->firstresponder);

    third->makeFirstResponder();
    ASSERT_EQ(canvas->firstresponder, third);
    form->removeObject(third);
    EXPECT_EQ(canvas->firstresponder, first);
    EXPECT_FALSE(third->awake);
    delete third;
}

// A control that counts how often it is told it lost the keyboard focus.
class LosingControl : public GuiControl {
public:
    explicit LosingControl(const char* name) : GuiControl(TString(name)) {}
    void onLoseFirstResponder() override {
        ++losses;
        GuiControl::onLoseFirstResponder();
    }
    int losses = 0;
};

TEST_F(Tree, TheFocusOwnerGivingUpTheFocusIsToldOnce) {
    GuiControlProfile* field = addProfile("Field", true, true);
    const struct {
        const char* name;
        void (*giveUp)(GuiControl* form, LosingControl* owner);
        // The sibling goes to sleep after the owner, taking and losing the focus in between.
        bool siblingFocusedOnTheWay = false;
    } cases[] = {
        {"hidden", [](GuiControl*, LosingControl* owner) { owner->setVisible(false); }},
        {"made inactive", [](GuiControl*, LosingControl* owner) { owner->setActive(false); }},
        {"removed", [](GuiControl* form, LosingControl* owner) { form->removeObject(owner); }},
        {"its parent hidden", [](GuiControl* form, LosingControl*) { form->setVisible(false); }},
        {"its parent put to sleep", [](GuiControl* form, LosingControl*) { form->sleep(); }, true},
        {"unfocused by the script method",
         [](GuiControl*, LosingControl* owner) { owner->setFocused(false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GuiControl* form = addControl(canvas, "form", 0, 0, 200, 200);
        auto* owner = new LosingControl("owner");
        owner->bounds = {0, 0, 50, 20};
        owner->setProfile(field);
        form->addObject(owner);
        auto* other = new LosingControl("other");
        other->bounds = {0, 30, 50, 20};
        other->setProfile(field);
        form->addObject(other);
        owner->makeFirstResponder();
        ASSERT_EQ(canvas->firstresponder, owner);
        // Only what giving up the focus says counts, not the moves that set the case up.
        owner->losses = other->losses = 0;

        c.giveUp(form, owner);
        EXPECT_NE(canvas->firstresponder, owner);
        EXPECT_EQ(owner->losses, 1);
        // A control that never held the focus is not told it lost it.
        EXPECT_EQ(other->losses, c.siblingFocusedOnTheWay ? 1 : 0);
        if (owner->getParent() != form) delete owner;
        canvas->removeObject(form);
        delete form;
    }
}

TEST_F(Tree, OwnProfileIsAPrivateCopy) {
    GuiControlProfile* shared = addProfile("GuiDefaultProfile");
    shared->fillColor = {1, 2, 3, 255};
    GuiControl* c = addControl(canvas, "c", 0, 0, 10, 10);
    ASSERT_EQ(c->getProfile(), shared);
    c->setUseOwnProfile(true);
    GuiControlProfile* own = c->getProfile();
    ASSERT_NE(own, shared);
    EXPECT_EQ(own->fillColor.b, 3);
    own->fillColor.b = 99;
    EXPECT_EQ(shared->fillColor.b, 3);
    c->setUseOwnProfile(false);
    EXPECT_EQ(c->getProfile(), shared);
}

TEST_F(Tree, TheProfileIsReadThroughItsReferenceAfterEveryChange) {
    auto* first = new GuiControlProfile(TString("First"));
    GuiControl* c = addControl(canvas, "c", 0, 0, 10, 10, first);
    ASSERT_EQ(c->getProfile(), first);
    auto* second = new GuiControlProfile(TString("Second"));
    c->setProfile(second);
    EXPECT_EQ(c->getProfile(), second);
    // The reference does not keep its object: once it is gone the control has no profile.
    delete second;
    EXPECT_EQ(c->getProfile(), nullptr);
    // A new profile may be made where the old one was.
    auto* third = new GuiControlProfile(TString("Third"));
    c->setProfile(third);
    EXPECT_EQ(c->getProfile(), third);
    c->setProfile(first);
    EXPECT_EQ(c->getProfile(), first);
    delete first;
    EXPECT_EQ(c->getProfile(), nullptr);
    delete third;
}

TEST_F(Tree, DestroyingALockedControlLeavesNoPointerRecordNamingIt) {
    GuiControlProfile* modal = addProfile("Modal");
    GuiControl* mover = addControl(canvas, "mover", 10, 10, 50, 50, modal);
    mover->canMove = true;
    canvas->setPointerPosition(0, {20, 20});
    GuiEvent press;
    press.point = {20, 20};
    canvas->processMouseDown(press);
    GuiCanvasPointer* record = canvas->getPointer(0);
    ASSERT_EQ(record->lockedControl, mover);
    ASSERT_EQ(record->overControl, mover);
    delete mover;
    EXPECT_EQ(record->lockedControl, nullptr);
    EXPECT_EQ(record->overControl, nullptr);
    EXPECT_EQ(canvas->childCount(), 0);
    // Later input must not reach the freed control (ASan would see it).
    GuiEvent move = press;
    move.point = {30, 30};
    canvas->processMouseDragged(move);
    canvas->processMouseUp(move);
}

}  // namespace

// The canvas's hint: requests and their delay, placement inside the canvas, what takes a hint
// away, the two hint controls that hit tests and focus pass over, and a hint that is made again
// when its frame's image arrives. The rich-text slots are faked: the hint text control is a plain
// control whose laid-out size the test chooses.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/hooks.h"
#include "gui/GuiCursor.h"
#include "gui/tests/GuiTestSupport.h"
#include "scriptlib/hooks.h"
#include "testing/ControllableClock.h"
#include "testing/ScopedSeam.h"

namespace hint_test {
namespace {

// What the fake rich text knows: the size every text lays out to, and the last text given. Its
// hint text control is a plain control; with makesControls off it makes none.
struct FakeRichText final : RichText {
    static inline Point2I size{40, 12};
    static inline std::string lastText;
    static inline int made = 0;
    bool makesControls = true;

    GuiControl* newHintText() override {
        if (!makesControls) return nullptr;
        ++made;
        return new GuiControl(TString());
    }
    void setHintText(GuiControl*, const TString& text) override { lastText = gui_test::str(text); }
    Point2I hintTextExtent(GuiControl*) override { return size; }
};

class Hint : public gui_test::GuiFixture {
protected:
    Hint() {
        FakeRichText::size = {40, 12};
        FakeRichText::lastText.clear();
        FakeRichText::made = 0;
        gui_test::Services::screenW = 480;
        gui_test::Services::screenH = 320;
        canvas->resize({0, 0}, {480, 320});
        // Hint profiles that take input, so that only the canvas's rule keeps the pointer off them.
        addProfile("GuiHintProfile");
        frameProfile = addProfile("GuiHintBackgroundProfile");
        content = addControl(nullptr, "content", 0, 0, 480, 320, addProfile("Content", true, true));
        canvas->setContentControl(content);
        canvas->setPointerPosition(0, {100, 50});
    }

    bool shown() { return canvas->hintContainer && canvas->hintContainer->visible; }
    RectI hintBounds() { return canvas->hintContainer->bounds; }
    void pointerTo(int x, int y) {
        GuiEvent e;
        e.point = {x, y};
        canvas->setPointerPosition(0, e.point);
        canvas->processMouseMove(e);
    }

    testing_support::ControllableClock clock{1000.0};
    FakeRichText richText_;
    ScopedSeam<RichText> richTextSeam_{richText_};
    GuiControl* content = nullptr;
    GuiControlProfile* frameProfile = nullptr;
};

TEST_F(Hint, ARequestShowsAfterItsDelayBelowTheCursor) {
    auto cursor = std::make_unique<GuiCursor>(TString("c"));
    cursor->extent = {16, 16};
    canvas->setCursor(cursor.get());
    canvas->setHint("Open the door", 0.5f);
    clock.advance(0.49);
    canvas->processTimer();
    EXPECT_EQ(canvas->hintContainer, nullptr);
    clock.advance(0.01);
    canvas->processTimer();
    ASSERT_TRUE(shown());
    EXPECT_EQ(FakeRichText::lastText, "Open the door");
    // Below the pointer by the cursor's height less 10; 10 wider and 4 taller than the text.
    EXPECT_EQ(hintBounds().x, 100);
    EXPECT_EQ(hintBounds().y, 56);
    EXPECT_EQ(hintBounds().width, 50);
    EXPECT_EQ(hintBounds().height, 16);
    EXPECT_EQ(canvas->hintText->parentControl, canvas->hintContainer);
    EXPECT_EQ(canvas->hintText->bounds.x, 5);
    EXPECT_EQ(canvas->hintText->bounds.y, 3);
    EXPECT_EQ(canvas->hintRequestTime, 0);
    EXPECT_EQ(canvas->childAt(canvas->childCount() - 1), canvas->hintContainer);
    EXPECT_EQ(gui_test::str(canvas->hintContainer->getProfile()->name), "GuiHintBackgroundProfile");
    EXPECT_EQ(gui_test::str(canvas->hintText->getProfile()->name), "GuiHintProfile");
    EXPECT_EQ(canvas->hintContainer->protectionLevel, 2);
}

TEST_F(Hint, MotionRestartsAPendingRequest) {
    // Over the content first: entering a control replaces the canvas's hint text with its own.
    pointerTo(101, 50);
    canvas->setHint("tip", 0.5f);
    clock.advance(0.4);
    pointerTo(120, 60);
    clock.advance(0.4);
    canvas->updateHint();
    EXPECT_EQ(canvas->hintContainer, nullptr);
    clock.advance(0.1);
    canvas->updateHint();
    ASSERT_TRUE(shown());
    EXPECT_EQ(hintBounds().x, 120);
    // No cursor: the hint's corner is the pointer.
    EXPECT_EQ(hintBounds().y, 60);
}

TEST_F(Hint, TheHintIsMovedToFitTheCanvas) {
    const struct {
        const char* name;
        Point2I textSize;
        Point2I at;
        Point2I placed;
    } cases[] = {
        {"fits", {40, 12}, {100, 50}, {100, 50}},
        {"past the right edge", {300, 20}, {250, 100}, {170, 100}},
        {"above the top", {300, 20}, {10, -5}, {10, 0}},
        {"past the bottom edge", {40, 12}, {10, 315}, {10, 304}},
        {"wider than the canvas", {500, 20}, {250, 100}, {0, 100}},
        {"at the far corner", {40, 12}, {INT32_MAX, INT32_MAX}, {430, 304}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        FakeRichText::size = k.textSize;
        canvas->showHint(TString(k.name), k.at);
        ASSERT_TRUE(shown());
        EXPECT_EQ(hintBounds().x, k.placed.x);
        EXPECT_EQ(hintBounds().y, k.placed.y);
        EXPECT_EQ(hintBounds().width, k.textSize.x + 10);
    }
    // The controls were made once and kept while the text changed.
    EXPECT_EQ(FakeRichText::made, 1);
}

TEST_F(Hint, WhatTakesTheHintAwayAndWhatKeepsIt) {
    const struct {
        const char* name;
        void (*act)(GuiCanvas* canvas);
        bool kept;
    } cases[] = {
        {"a press", [](GuiCanvas* c) { c->processMouseDown(GuiEvent{}); }, false},
        {"a right press", [](GuiCanvas* c) { c->processRightMouseDown(GuiEvent{}); }, false},
        {"the cursor switched off", [](GuiCanvas* c) { c->setCursorVisible(false); }, false},
        {"showing empty text",
         [](GuiCanvas* c) {
             c->showHint(TString(), {0, 0});
         },
         false},
        {"a request of another text", [](GuiCanvas* c) { c->setHint("other", 1); }, false},
        {"a request of the shown text", [](GuiCanvas* c) { c->setHint("tip", 1); }, true},
        {"a wheel step", [](GuiCanvas* c) { c->processMouseWheelUp(GuiEvent{}); }, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        canvas->setCursorVisible(true);
        canvas->setHint("tip", 0);
        canvas->updateHint();
        ASSERT_TRUE(shown());
        k.act(canvas);
        EXPECT_EQ(shown(), k.kept);
        canvas->removeHint();
        canvas->hintRequestTime = 0;
    }
}

// A tap is a move and a press at once: a hint asked for by the move must not appear after the
// press, when what it named (a window's close box) may be gone.
TEST_F(Hint, APressCancelsAPendingRequest) {
    for (const bool right : {false, true}) {
        SCOPED_TRACE(right ? "right press" : "press");
        canvas->setHint("Close", 0.5f);
        clock.advance(0.1);
        if (right) {
            canvas->processRightMouseDown(GuiEvent{});
        } else {
            canvas->processMouseDown(GuiEvent{});
        }
        clock.advance(1.0);
        canvas->processTimer();
        EXPECT_FALSE(shown());
        // A later request shows as ever.
        canvas->setHint("Close", 0.5f);
        clock.advance(0.5);
        canvas->processTimer();
        EXPECT_TRUE(shown());
        canvas->removeHint();
    }
}

TEST_F(Hint, TheShownTextRequestedAgainShowsAgainAfterItsRemoval) {
    pointerTo(101, 50);
    canvas->setHint("tip", 0.5f);
    clock.advance(0.5);
    canvas->updateHint();
    ASSERT_TRUE(shown());
    canvas->setHint("tip", 0.5f);
    EXPECT_TRUE(shown());
    canvas->removeHint();
    pointerTo(200, 100);
    clock.advance(0.5);
    canvas->updateHint();
    ASSERT_TRUE(shown());
    EXPECT_EQ(hintBounds().x, 200);
}

TEST_F(Hint, AnEnteredControlAsksWithItsOwnDelay) {
    GuiControl* button = addControl(content, "button", 200, 100, 50, 20, addProfile("Button"));
    button->hint = "Press me";
    button->hinttime = 1.0f;
    addControl(content, "plain", 300, 100, 50, 20, addProfile("Plain"));
    GuiControl* quiet = addControl(content, "quiet", 400, 100, 50, 20, addProfile("Quiet"));
    quiet->hint = "Never";
    quiet->showHint = false;

    pointerTo(210, 110);
    clock.advance(0.9);
    canvas->updateHint();
    EXPECT_EQ(canvas->hintContainer, nullptr);
    clock.advance(0.1);
    canvas->updateHint();
    ASSERT_TRUE(shown());
    EXPECT_EQ(FakeRichText::lastText, "Press me");

    // Leaving takes it away; a control without hint text asks for none.
    canvas->takeUpdateRects();
    pointerTo(310, 110);
    EXPECT_EQ(canvas->hintContainer, nullptr);
    EXPECT_FALSE(canvas->getUpdateRegion().isEmpty());
    clock.advance(5);
    canvas->takeUpdateRects();
    canvas->updateHint();
    EXPECT_EQ(canvas->hintContainer, nullptr);
    // Nothing was on screen, so nothing was refitted and repainted.
    EXPECT_TRUE(canvas->getUpdateRegion().isEmpty());

    // A control that shows no hint leaves the canvas's text as it was.
    pointerTo(410, 110);
    clock.advance(5);
    canvas->updateHint();
    EXPECT_EQ(canvas->hintContainer, nullptr);
    EXPECT_EQ(FakeRichText::made, 1);
}

TEST_F(Hint, WithoutRichTextNoHintAppears) {
    {
        ScopedSeam<RichText> none;
        canvas->setHint("tip", 0);
        canvas->updateHint();
        EXPECT_EQ(canvas->hintContainer, nullptr);
        EXPECT_EQ(canvas->hintRequestTime, 0);
    }
    // A rich text that makes no control: no hint.
    richText_.makesControls = false;
    canvas->showHint("tip", {0, 0});
    EXPECT_EQ(canvas->hintContainer, nullptr);
}

TEST_F(Hint, HitTestsAndFocusPassOverTheHintControls) {
    GuiControl* field = addControl(content, "field", 0, 0, 480, 320, addProfile("Field", true, true));
    canvas->showHint("tip", {100, 50});
    ASSERT_TRUE(shown());
    EXPECT_EQ(canvas->findHitControl({110, 55}, -1, 0), field);
    EXPECT_TRUE(canvas->isHintControl(canvas->hintContainer));
    EXPECT_TRUE(canvas->isHintControl(canvas->hintText));
    EXPECT_FALSE(canvas->isHintControl(field));
    EXPECT_FALSE(canvas->isHintControl(nullptr));

    // The pointer over the hint is over the control below it.
    pointerTo(110, 55);
    EXPECT_EQ(canvas->getPointer(0)->overControl, field);

    field->makeFirstResponder();
    ASSERT_EQ(canvas->firstresponder, field);
    canvas->hintText->makeFirstResponder();
    canvas->hintContainer->makeFirstResponder();
    EXPECT_EQ(canvas->firstresponder, field);
}

TEST_F(Hint, RemovingWithoutAHintRepaintsNothing) {
    canvas->takeUpdateRects();
    canvas->removeHint();
    EXPECT_TRUE(canvas->getUpdateRegion().isEmpty());
    canvas->showHint("tip", {0, 0});
    canvas->takeUpdateRects();
    canvas->removeHint();
    EXPECT_FALSE(canvas->getUpdateRegion().isEmpty());
}

TEST_F(Hint, AHintIsMadeAgainWhenItsFrameImageArrives) {
    frameProfile->border = 5;
    frameProfile->bitmap = "hintframe.png";
    canvas->showHint("tip", {30, 40});
    canvas->hintPosition = {30, 40};
    EXPECT_FALSE(canvas->onFileDownloaded("other.png"));
    EXPECT_EQ(FakeRichText::made, 1);
    FakeRichText::lastText.clear();
    EXPECT_TRUE(canvas->onFileDownloaded("hintframe.png"));
    ASSERT_TRUE(shown());
    EXPECT_EQ(FakeRichText::made, 2);
    EXPECT_EQ(FakeRichText::lastText, "tip");
    EXPECT_EQ(hintBounds().x, 30);
}

TEST_F(Hint, TheSessionShowsAndHidesTheMapHintAtAPoint) {
    canvas->showHint("Castle", {20, 30});
    ASSERT_TRUE(shown());
    EXPECT_EQ(FakeRichText::lastText, "Castle");
    EXPECT_EQ(hintBounds().x, 20);
    EXPECT_EQ(hintBounds().y, 30);
    canvas->removeHint();
    EXPECT_EQ(canvas->hintContainer, nullptr);
}

TEST_F(Hint, ACanvasGoesWithItsHint) {
    auto* second = new GuiCanvas(nullptr);
    second->resize({0, 0}, {100, 100});
    second->showHint("tip", {0, 0});
    ASSERT_NE(second->hintContainer, nullptr);
    delete second;
}

}  // namespace
}  // namespace hint_test

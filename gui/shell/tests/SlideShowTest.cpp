// The picture wheel: the places on the arc at rest and in endless mode, which rows draw and how
// faded, the rows kept selected through inserts and removals, keys, the panels built from an
// image (reflection rows, strengths, smoothing), a 1-pixel-high image, panels dropped on hiding
// and on a file's arrival, and the turn on showing (also without an animation
// time).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "graphics/TDrawingPanelPort.h"
#include "gui/shell/tests/SlideShowTestSupport.h"

namespace slide_show_test {
namespace {

using gui_test::eventLog;

GuiEvent keyEvent(int32_t code) {
    GuiEvent e;
    e.keyCode = code;
    return e;
}

// Pixel (x, y) of a software panel as 0xRRGGBBAA.
uint32_t pixelOf(TPanelInterface* panel, int x, int y) {
    auto* port = dynamic_cast<TDrawingPanelPort*>(panel);
    if (!port || !port->getPixels()) return 0;
    const uint8_t* p = port->getPixels() + size_t(y) * size_t(port->getPitch()) + size_t(x) * 4;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

using Wheel = WheelFixture;

TEST_F(Wheel, AtRestOnRowThreeOfTenOnlyTheFrontAndItsNeighboursDraw) {
    addSlides(10);
    restOn(3);
    GuiSlideShowCtrl::Slots slots;
    const int count = wheel->layoutSlots(slots);
    // a from -3 pi / 8 to 4 pi / 8: indexes 0 to 7; 8 would be 5 pi / 8, past a quarter turn.
    ASSERT_EQ(count, 8);
    for (int s = 0; s < count; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(slots[size_t(s)].index, s);
        EXPECT_EQ(slots[size_t(s)].row, s);
        EXPECT_EQ(slots[size_t(s)].front, s == 3);
    }
    EXPECT_NEAR(slots[2].alpha, 1 - 1.5 * M_PI / 8, 1e-12);
    EXPECT_NEAR(slots[4].alpha, 0.411, 0.001);
    // Two rows off and more 1 - 1.5 |a| is negative: held at 0.
    for (int s : {0, 1, 5, 6, 7}) EXPECT_EQ(slots[size_t(s)].alpha, 0) << s;

    stepAt(100);  // builds the panels
    panel.drawn.clear();
    wheel->onRender({10, 20});
    // Rows 2 and 4 from their panels and blurred reflections at 0.41, row 3 sharp from its file at
    // (W / 2 - 51, H / 2 - 48) with its reflection 2 pixels under it; nothing of the other rows.
    GuiSlideShowEntry* two = wheel->getSlide(2);
    GuiSlideShowEntry* three = wheel->getSlide(3);
    GuiSlideShowEntry* four = wheel->getSlide(4);
    const float faded = float(1 - 1.5 * M_PI / 8);
    const struct {
        const char* what;
        TPanelInterface* panel;
        int x, y, w, h;
        float alpha;
    } expected[] = {
        {"panel", two->imagePanel, 10 + 126, 20 - 35, 102, 96, faded},
        {"panel", two->blurredReflectionPanel, 10 + 126, 20 - 35 + 98, 102, 48, faded},
        {"slide3.png", nullptr, 10 + kWidth / 2 - 51, 20 + kHeight / 2 - 48, 102, 96, 1},
        {"panel", three->reflectionPanel, 10 + kWidth / 2 - 51, 20 + kHeight / 2 - 48 + 98, 102, 48, 1},
        {"panel", four->imagePanel, 10 + 126, 20 + 239, 102, 96, faded},
        {"panel", four->blurredReflectionPanel, 10 + 126, 20 + 239 + 98, 102, 48, faded},
    };
    ASSERT_EQ(panel.drawn.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const Drawn& d = panel.drawn[i];
        EXPECT_EQ(d.what, expected[i].what);
        EXPECT_EQ(d.panel, expected[i].panel);
        EXPECT_EQ(d.x, expected[i].x);
        EXPECT_EQ(d.y, expected[i].y);
        EXPECT_EQ(d.width, expected[i].w);
        EXPECT_EQ(d.height, expected[i].h);
        EXPECT_EQ(d.sourceWidth, expected[i].w);
        EXPECT_EQ(d.sourceHeight, expected[i].h);
        EXPECT_NEAR(d.alpha, expected[i].alpha, 1e-6);
    }
    EXPECT_EQ(colorTransformStack()->count(), 0) << "every effect pushed is popped";
}

TEST_F(Wheel, EndlessModeWrapsTheRowsBeyondBothEnds) {
    addSlides(3);
    wheel->isendless = true;
    restOn(0);
    GuiSlideShowCtrl::Slots slots;
    const int count = wheel->layoutSlots(slots);
    // i from -2 to 4 (below n + 2), every i mapped to a row.
    const int rows[] = {1, 2, 0, 1, 2, 0, 1};
    ASSERT_EQ(count, 7);
    for (int s = 0; s < count; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(slots[size_t(s)].index, s - 2);
        EXPECT_EQ(slots[size_t(s)].row, rows[s]);
    }
    // Not endless: only the rows themselves.
    wheel->isendless = false;
    EXPECT_EQ(wheel->layoutSlots(slots), 3);
    // Half way between rows, the places follow the position: no row is at the front.
    wheel->isendless = true;
    wheel->rowPosition = 0.5;
    ASSERT_EQ(wheel->layoutSlots(slots), 7);
    EXPECT_EQ(slots[0].index, -2);
    EXPECT_EQ(slots[6].index, 4);
    EXPECT_NEAR(slots[2].angle, -M_PI / 16, 1e-12);
    EXPECT_FALSE(slots[2].front);
    // Without rows nothing is placed, and a position that is no number places nothing.
    wheel->rowPosition = std::nan("");
    EXPECT_EQ(wheel->layoutSlots(slots), 0);
}

TEST_F(Wheel, TheSelectedRowStaysSelectedThroughInsertsAndRemovals) {
    addSlides(4);
    wheel->setAnimationTime(0.5);
    restOn(2);
    GuiSlideShowEntry* selected = wheel->getSlide(2);
    // Before the selection: the same entry is now row 3, and the wheel turns one row to it.
    wheel->insertSlide(7, 0);
    EXPECT_EQ(wheel->getSelectedCell(), 3);
    EXPECT_EQ(wheel->getSlide(3), selected);
    EXPECT_EQ(eventLog(), std::vector<std::string>{"wheel:onAnimationStart(2,3)"});
    stepAt(101);
    EXPECT_EQ(wheel->rowPosition, 3.0);
    EXPECT_EQ(eventLog().back(), "wheel:onAnimationEnd(3,)");

    struct Case {
        const char* name;
        int selectBefore;
        int remove;  // -1: append a row instead
        int selectedAfter;
        int countAfter;
    } cases[] = {
        {"appended after the selection", 3, -1, 3, 6},
        {"removed after the selection", 3, 4, 3, 5},
        {"removed before the selection", 3, 0, 2, 4},
        {"the selected last row", 3, 3, 2, 3},
        {"out of range", 2, 9, 2, 3},
        {"the selected first row", 0, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wheel->setAnimationTime(0);
        restOn(c.selectBefore);
        if (c.remove < 0) {
            wheel->insertSlide(8, -1);
        } else {
            wheel->removeSlide(c.remove);
        }
        EXPECT_EQ(wheel->getSelectedCell(), c.selectedAfter);
        EXPECT_EQ(wheel->getNumEntries(), c.countAfter);
    }
    wheel->clearSlides();
    EXPECT_EQ(wheel->getNumEntries(), 0);
    EXPECT_EQ(wheel->getSelectedCell(), 0);
}

TEST_F(Wheel, UpAndDownTurnByOneRowAndStopAtTheEnds) {
    addSlides(3);
    wheel->setAnimationTime(0);
    struct Case {
        int key;
        int selected;
    } cases[] = {{38, 0}, {40, 1}, {40, 2}, {40, 2}, {38, 1}};
    for (const Case& c : cases) {
        EXPECT_TRUE(wheel->onKeyDown(keyEvent(c.key)));
        EXPECT_EQ(wheel->getSelectedCell(), c.selected);
    }
    // Ends stop the wheel in endless mode too.
    wheel->isendless = true;
    EXPECT_TRUE(wheel->onKeyDown(keyEvent(40)));
    EXPECT_EQ(wheel->getSelectedCell(), 2);
    EXPECT_FALSE(wheel->onKeyDown(keyEvent(65)));
}

TEST_F(Wheel, APanelsReflectionIsEverySecondRowMirroredFadingAndSmoothed) {
    // Two columns, four rows; every channel of row y, column x is 40 + 100 y + 20 x (alpha too).
    images.add("tall.png", MemoryBitmaps::rgba(2, 4, [](int x, int y) {
                   const uint32_t v = uint32_t(40 + 50 * y + 20 * x);
                   return v << 24 | v << 16 | v << 8 | v;
               }));
    GuiSlideShowEntry* entry = wheel->insertSlide(1, -1);
    entry->image = "tall.png";
    wheel->prepareEntryPanels();
    ASSERT_NE(entry->reflectionPanel, nullptr);
    ASSERT_NE(entry->blurredReflectionPanel, nullptr);
    ASSERT_NE(entry->imagePanel, nullptr);
    const auto grey = [](uint32_t v) { return v << 24 | v << 16 | v << 8 | v; };
    // Row 0 of the reflection is row 3 at 196/256, row 1 is row 1 at 98/256.
    const uint32_t r3c0 = (190u * 196) >> 8, r3c1 = (210u * 196) >> 8;
    const uint32_t r1c0 = (90u * 98) >> 8, r1c1 = (110u * 98) >> 8;
    EXPECT_EQ(pixelOf(entry->reflectionPanel, 0, 0), grey(r3c0));
    EXPECT_EQ(pixelOf(entry->reflectionPanel, 1, 0), grey(r3c1));
    EXPECT_EQ(pixelOf(entry->reflectionPanel, 0, 1), grey(r1c0));
    EXPECT_EQ(pixelOf(entry->reflectionPanel, 1, 1), grey(r1c1));
    // Smoothed: the mean with the right neighbour, the last column as it was.
    EXPECT_EQ(pixelOf(entry->blurredReflectionPanel, 0, 0), grey((r3c0 + r3c1) / 2));
    EXPECT_EQ(pixelOf(entry->blurredReflectionPanel, 1, 0), grey(r3c1));
    EXPECT_EQ(pixelOf(entry->blurredReflectionPanel, 0, 1), grey((r1c0 + r1c1) / 2));
    // The image itself, smoothed the same way.
    EXPECT_EQ(pixelOf(entry->imagePanel, 0, 2), grey((140 + 160) / 2));
    EXPECT_EQ(pixelOf(entry->imagePanel, 1, 2), grey(160));

    // Prepared once: the next passes load nothing.
    const int loads = images.loads("tall.png");
    stepAt(100);
    stepAt(101);
    EXPECT_EQ(images.loads("tall.png"), loads);
}

TEST_F(Wheel, ImagesThatCannotBePreparedShowOnlyAtTheFront) {
    images.add("line.png", MemoryBitmaps::solid(30, 1, 0xff0000ffu));
    GuiSlideShowEntry* line = wheel->insertSlide(1, -1);
    line->image = "line.png";
    GuiSlideShowEntry* missing = wheel->insertSlide(2, -1);
    missing->image = "notyet.png";
    wheel->insertSlide(3, -1);  // no image at all
    stepAt(100);
    stepAt(101);
    EXPECT_FALSE(line->hasPanels());
    EXPECT_FALSE(missing->hasPanels());
    // Tried again every frame until they can be.
    EXPECT_EQ(images.loads("line.png"), 2);
    images.add("notyet.png", MemoryBitmaps::solid(8, 8, 0x00ff00ffu));
    stepAt(102);
    EXPECT_TRUE(missing->hasPanels());

    // The 1-pixel-high row at the front: its file, no reflection.
    panel.drawn.clear();
    wheel->onRender({0, 0});
    ASSERT_FALSE(panel.drawn.empty());
    EXPECT_EQ(panel.drawn[0].what, "line.png");
    // Only the row below it (from its panels) draws panels: none lies under the front row.
    for (const Drawn& d : panel.drawn) {
        if (d.what == "panel") {
            EXPECT_NE(d.x, kWidth / 2 - 51) << "a reflection of the 1-pixel row";
        }
    }
}

TEST_F(Wheel, PanelsAreDroppedWhenHiddenOnANewImageAndWhenTheFileArrives) {
    addSlides(3);
    stepAt(100);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(wheel->getSlide(i)->hasPanels()) << i;

    // A file arriving drops the panels of the rows that show it, and the overlay only repaints.
    struct Case {
        const char* file;
        bool changed;
        bool secondKept;
    } cases[] = {{"slide1.png", true, false}, {"other.png", false, true}, {"SLIDE2.PNG", false, true}};
    wheel->overlayimage = "over.png";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        stepAt(102);
        EXPECT_EQ(wheel->onFileDownloaded(TString(c.file)), c.changed);
        EXPECT_EQ(wheel->getSlide(1)->hasPanels(), c.secondKept);
    }
    EXPECT_TRUE(wheel->onFileDownloaded(TString("over.png")));

    // Hidden, the wheel holds no panels at all.
    stepAt(103);
    const int before = drawingPanelList().count();
    wheel->setVisible(false);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(wheel->getSlide(i)->hasPanels()) << i;
    EXPECT_EQ(drawingPanelList().count(), before - 9);
    // Removed rows take their panels with them.
    wheel->setVisible(true);
    stepAt(104);
    const int shown = drawingPanelList().count();
    wheel->removeSlide(0);
    EXPECT_EQ(drawingPanelList().count(), shown - 3);
}

TEST_F(Wheel, ShowingTurnsInFromOneRowBelowOnlyWithAnAnimationTime) {
    addSlides(6);
    wheel->scrollonvisible = true;
    wheel->setAnimationTime(0.5);
    restOn(4);
    wheel->setVisible(false);
    wheel->setVisible(true);
    EXPECT_EQ(wheel->rowPosition, 5.0);
    EXPECT_EQ(wheel->getSelectedCell(), 4);
    stepAt(100.25);
    EXPECT_GT(wheel->rowPosition, 4.0);
    EXPECT_LT(wheel->rowPosition, 5.0);
    stepAt(100.5);
    EXPECT_EQ(wheel->rowPosition, 4.0);
    // No start event: the turn is the showing's, and it ends on the selected row.
    EXPECT_EQ(gui_test::eventsMatching("onAnimation"), std::vector<std::string>{"wheel:onAnimationEnd(4,)"});

    // With no animation time nothing would bring the wheel back: it stays on its row.
    wheel->setAnimationTime(0);
    wheel->setVisible(false);
    wheel->setVisible(true);
    EXPECT_EQ(wheel->rowPosition, 4.0);
    EXPECT_FALSE(wheel->isAnimating());
    // Without scrollonvisible, or while turning, showing leaves the position alone.
    wheel->setAnimationTime(0.5);
    wheel->scrollonvisible = false;
    wheel->setVisible(false);
    wheel->setVisible(true);
    EXPECT_EQ(wheel->rowPosition, 4.0);
}

}  // namespace
}  // namespace slide_show_test

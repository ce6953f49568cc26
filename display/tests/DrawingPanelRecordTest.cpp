// The record of a drawing panel: the cap, what a new operation drops, the bounds of each kind,
// the base picture that keeps what the cap drops, and the change count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/tests/DrawingPanelSupport.h"

namespace display_record_test {
namespace {

using display_test::kBlue;
using display_test::kClear;
using display_test::kRed;
using display_test::panelPixel;

// Adds nothing to the shared fixture except a suite name of its own. The tests use its sized(),
// whose panel they own and must free, its in-memory images, and a clock that moves only when a
// test advances it.
class DrawingPanelRecord : public display_test::PanelFixture {};

// Joins the rectangle as "x,y,width,height", so one string comparison checks all four numbers and
// a failure shows them together. The operation must not be null.
std::string boundsOf(const TDrawingPanelOperation* operation) {
    const RectI r = operation->getBounds();
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

TEST_F(DrawingPanelRecord, TheCapKeepsTheLast101Operations) {
    std::unique_ptr<TDrawingPanel> panel(sized(200, 200));
    // Each line has its own y, which makes y tell the order of issue. Of 150 lines the oldest 49
    // (y 0 to 48) leave the record, so entry 0 has y1 = 49 and entry 100 has y1 = 149.
    for (int i = 0; i < 150; ++i) panel->drawLine(0, i, 10, i, 1);
    ASSERT_EQ(panel->operationCount(), 101);
    for (int i = 0; i < 101; ++i) {
        // The cast is unchecked and holds only because this test issues nothing but lines.
        const auto* line = static_cast<const TPanelOperation_DrawLine*>(panel->operationAt(i));
        EXPECT_EQ(line->y1, 49 + i);
    }
    // What the cap dropped is still on the panel and in the base picture.
    EXPECT_TRUE(panel->hasBasePicture());
    // Row 0 belongs to the very first line, which is no longer in the record, so its pixel shows
    // that dropping an operation does not erase what it painted.
    EXPECT_NE(panelPixel(*panel, 5, 0), kClear);
}

TEST_F(DrawingPanelRecord, ClearsRecordOnlyOnAPictureAndDropWhatTheyHold) {
    std::unique_ptr<TDrawingPanel> panel(sized(100, 100));
    // Nothing has been painted yet, so neither clear has anything to remove and neither is
    // recorded.
    panel->clearAll();
    panel->clearRectangle(0, 0, 5, 5);
    EXPECT_EQ(panel->operationCount(), 0);

    panel->drawImage(10, 10, "Pics/Red.PNG");
    panel->drawLine(1, 1, 50, 50, 1);
    ASSERT_EQ(panel->operationCount(), 2);
    EXPECT_FALSE(panel->isClear);
    panel->clearAll();
    // The whole-area clear holds the bounds of both the image and the line, so both go and the
    // clear itself becomes the single entry.
    ASSERT_EQ(panel->operationCount(), 1);
    EXPECT_EQ(panel->operationAt(0)->kind, TDrawingPanelOperation::kClear);
    EXPECT_EQ(boundsOf(panel->operationAt(0)), "0,0,100,100");
    EXPECT_TRUE(panel->isClear);
    EXPECT_EQ(panelPixel(*panel, 15, 15), kClear);
}

// Each case records one operation and then one clear. Bounds are compared after being cut to the
// 100 x 100 area: an image at 10,10 reaches through column 99, which a clear 99 wide misses, while
// text running past the right edge is held by a clear that reaches only to the edge. An operation
// wholly outside has nothing left to hold, so even a one-pixel clear drops it.
TEST_F(DrawingPanelRecord, AClearDropsAnOperationOnlyWhenItHoldsItsBounds) {
    const struct {
        const char* name;
        std::function<void(TDrawingPanel&)> draw;
        RectI clear;
        // True when the clear replaces the operation, leaving 1 entry; false when both stay,
        // leaving 2.
        bool dropped;
    } cases[] = {
        {"image to the edges, whole-area clear",
         [](TDrawingPanel& p) { p.drawImage(10, 10, "red.png"); },
         {0, 0, 100, 100},
         true},
        {"image to the edges, clear one column short",
         [](TDrawingPanel& p) { p.drawImage(10, 10, "red.png"); },
         {0, 0, 99, 100},
         false},
        {"image rectangle inside",
         [](TDrawingPanel& p) { p.drawImageRectangle(20, 20, "red.png", 0, 0, 5, 5); },
         {20, 20, 5, 5},
         true},
        {"stretched image sticking out",
         [](TDrawingPanel& p) { p.drawImageStretched(20, 20, 10, 10, "red.png", 0, 0, 10, 10); },
         {20, 20, 9, 10},
         false},
        {"width-1 line, its box", [](TDrawingPanel& p) { p.drawLine(5, 5, 1, 9, 1); }, {1, 5, 5, 5}, true},
        {"width-5 line, the same box",
         [](TDrawingPanel& p) { p.drawLine(5, 5, 1, 9, 5); },
         {1, 5, 5, 5},
         false},
        {"width-5 line, the box grown by 2",
         [](TDrawingPanel& p) { p.drawLine(5, 5, 1, 9, 5); },
         {-1, 3, 9, 9},
         true},
        {"curve, the end points' box",
         [](TDrawingPanel& p) { p.drawCurve(10, 10, 40, 60, 30, 10, 1); },
         {10, 10, 21, 1},
         false},
        {"curve, the box with its control point",
         [](TDrawingPanel& p) { p.drawCurve(10, 10, 40, 60, 30, 10, 1); },
         {10, 10, 31, 51},
         true},
        {"text, a one-pixel clear at the origin",
         [](TDrawingPanel& p) { p.drawText(20, 20, "Hello"); },
         {0, 0, 1, 1},
         false},
        {"text, a clear of the whole area",
         [](TDrawingPanel& p) { p.drawText(20, 20, "Hello"); },
         {0, 0, 100, 100},
         true},
        {"text past the right edge, a clear of the whole area",
         [](TDrawingPanel& p) { p.drawText(80, 20, "Hello there"); },
         {0, 0, 100, 100},
         true},
        {"text past the right edge, a clear of its part inside",
         [](TDrawingPanel& p) { p.drawText(80, 20, "Hello there"); },
         {80, 0, 20, 100},
         true},
        {"text past the right edge, a clear short of the edge",
         [](TDrawingPanel& p) { p.drawText(80, 20, "Hello there"); },
         {0, 0, 99, 100},
         false},
        {"line past every edge, a clear of the whole area",
         [](TDrawingPanel& p) { p.drawLine(-50, -9, 150, 300, 4); },
         {0, 0, 100, 100},
         true},
        {"image wholly outside, any clear",
         [](TDrawingPanel& p) { p.drawImageRectangle(200, 0, "red.png", 0, 0, 5, 5); },
         {0, 0, 1, 1},
         true},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TDrawingPanel> panel(sized(100, 100));
        c.draw(*panel);
        ASSERT_EQ(panel->operationCount(), 1) << c.name;
        panel->clearRectangle(c.clear.x, c.clear.y, c.clear.width, c.clear.height);
        EXPECT_EQ(panel->operationCount(), c.dropped ? 1 : 2) << c.name;
        // Whichever way the case goes, the clear has to be the newest entry, since a replay must
        // run it after anything that was kept.
        EXPECT_EQ(panel->operationAt(panel->operationCount() - 1)->kind, TDrawingPanelOperation::kClear)
            << c.name;
    }
}

// Pen width widens a box by half the width, rounded down, on each side. A line from 10,10 to 20,30
// covers 11 x 21 pixels with both ends counted; at width 4 it grows by 2 to 8,8,15,25. The curve
// of width 3 spans 0,-20 to 50,10 with its control point and grows by 1 to -1,-21,53,33.
TEST_F(DrawingPanelRecord, BoundsOfEachKind) {
    std::unique_ptr<TDrawingPanel> panel(sized(100, 100));
    // A NaN width must count as no growth, because converting NaN to an integer is undefined in
    // C++.
    const float nan = std::nanf("");
    const struct {
        const char* name;
        // The table holds raw pointers that the loop below deletes. The panel is declared first,
        // so it outlives the operations that point to it.
        TDrawingPanelOperation* operation;
        const char* bounds;
    } cases[] = {
        {"image: to the right and bottom edges",
         new TPanelOperation_DrawImage(panel.get(), 10, 10, "red.png"), "10,10,90,90"},
        {"image without an owner", new TPanelOperation_DrawImage(nullptr, 10, 10, "red.png"), "0,0,0,0"},
        {"image rectangle: position and source size",
         new TPanelOperation_DrawRectangle(panel.get(), 3, 4, "red.png", -4, 0, 20, 10), "3,4,20,10"},
        {"stretched: the destination",
         new TPanelOperation_DrawStretched(panel.get(), 3, 4, 50, 60, "red.png", 0, 0, 10, 10), "3,4,50,60"},
        {"line width 1", new TPanelOperation_DrawLine(panel.get(), 5, 5, 1, 9, 1, {}), "1,5,5,5"},
        {"line width 2 grows by 1", new TPanelOperation_DrawLine(panel.get(), 10, 10, 20, 30, 2, {}),
         "9,9,13,23"},
        {"line width 4 grows by 2", new TPanelOperation_DrawLine(panel.get(), 10, 10, 20, 30, 4, {}),
         "8,8,15,25"},
        {"line width 0 grows nothing", new TPanelOperation_DrawLine(panel.get(), 10, 10, 20, 30, 0, {}),
         "10,10,11,21"},
        {"line width NaN grows nothing", new TPanelOperation_DrawLine(panel.get(), 10, 10, 20, 30, nan, {}),
         "10,10,11,21"},
        {"line at the integer limits saturates",
         new TPanelOperation_DrawLine(panel.get(), INT32_MIN, 0, INT32_MAX, 0, 1e30f, {}),
         "-2147483648,-2147483647,2147483647,2147483647"},
        {"curve takes in its control point",
         new TPanelOperation_DrawCurve(panel.get(), 0, 0, 50, -20, 10, 10, 3, {}), "-1,-21,53,33"},
        {"clear: its rectangle", new TPanelOperation_Clear(panel.get(), -5, 2, 7, 8), "-5,2,7,8"},
    };
    for (const auto& c : cases) {
        // EXPECT rather than ASSERT: a mismatch must not leave the loop, or the remaining
        // operations would never be deleted.
        EXPECT_EQ(boundsOf(c.operation), c.bounds) << c.name;
        delete c.operation;
    }
}

TEST_F(DrawingPanelRecord, TextBoundsAreTheMeasuredBoxWithTheShadow) {
    std::unique_ptr<TDrawingPanel> panel(sized(200, 100));
    TPanelOperation_DrawText plain(panel.get(), "Arial", 16, "", 20, 30, "Hello", {255, 255, 255, 255}, false,
                                   {0, 0}, {});
    // The box is measured, not taken from the draw position: glyphs may start left of or above
    // 20,30, hence the upper limits on x and y below.
    const RectI box = plain.measure();
    // Stops the test here when no font is found, as the later comparisons would mean nothing on an
    // empty box.
    ASSERT_GT(box.width, 20) << "no font for \"Arial\"";
    EXPECT_GE(box.height, 12);
    EXPECT_LE(box.x, 20);
    EXPECT_LE(box.y, 30);
    TPanelOperation_DrawText shadowed(panel.get(), "Arial", 16, "", 20, 30, "Hello", {255, 255, 255, 255},
                                      true, {3, -2}, {});
    // The result is the union of the text box and the same box moved by 3,-2. The left edge stays,
    // the top rises by 2, and width and height grow by 3 and 2. A positive offset extends the far
    // side, a negative one the near side.
    const RectI withShadow = shadowed.measure();
    EXPECT_EQ(withShadow.x, box.x);
    EXPECT_EQ(withShadow.y, box.y - 2);
    EXPECT_EQ(withShadow.width, box.width + 3);
    EXPECT_EQ(withShadow.height, box.height + 2);
    // Every painted pixel lies inside the box.
    panel->drawText(20, 30, "Hello");
    const RectI recorded = panel->operationAt(0)->getBounds();
    int painted = 0;
    for (int y = 0; y < panel->height; ++y) {
        for (int x = 0; x < panel->width; ++x) {
            if (panelPixel(*panel, x, y) == kClear) continue;
            ++painted;
            EXPECT_TRUE(x >= recorded.x && x < recorded.x + recorded.width && y >= recorded.y &&
                        y < recorded.y + recorded.height)
                << x << "," << y;
        }
    }
    // Without this count the loop above would also pass on a panel where no text was painted.
    EXPECT_GT(painted, 0);
    // An empty text covers nothing.
    TPanelOperation_DrawText empty(panel.get(), "Arial", 16, "", 20, 30, "", {}, true, {3, 3}, {});
    // The shadow is on here, so its offset alone must not give an empty text any width.
    EXPECT_EQ(empty.measure().width, 0);
}

// A draw replaces an older one only if kind, image and position agree. Image names match whatever
// their case, as "RED.png" against "red.png" shows, and a rectangle covering the whole image still
// counts as another kind.
TEST_F(DrawingPanelRecord, TheSameDrawAtTheSamePlaceReplacesTheOlderOne) {
    const struct {
        const char* name;
        std::function<void(TDrawingPanel&)> second;
        int kept;
    } cases[] = {
        {"same image, same place", [](TDrawingPanel& p) { p.drawImage(4, 4, "RED.png"); }, 1},
        {"same image, another place", [](TDrawingPanel& p) { p.drawImage(5, 4, "red.png"); }, 2},
        {"another image, same place", [](TDrawingPanel& p) { p.drawImage(4, 4, "green.png"); }, 2},
        {"a rectangle of it at the same place",
         [](TDrawingPanel& p) { p.drawImageRectangle(4, 4, "red.png", 0, 0, 10, 10); }, 2},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TDrawingPanel> panel(sized(50, 50));
        panel->drawImage(4, 4, "red.png");
        c.second(*panel);
        EXPECT_EQ(panel->operationCount(), c.kept) << c.name;
    }
    std::unique_ptr<TDrawingPanel> panel(sized(50, 50));
    // The two kinds alternate, so the entry to be replaced is not always the newest one. Six draws
    // still leave one entry of each kind.
    for (int i = 0; i < 3; ++i) {
        panel->drawImageRectangle(1, 2, "red.png", 0, 0, 5, 5);
        panel->drawImageStretched(1, 2, 8, 8, "red.png", 0, 0, 5, 5);
    }
    EXPECT_EQ(panel->operationCount(), 2);
}

TEST_F(DrawingPanelRecord, AReplayAfterTheCapGivesTheSamePixels) {
    // 150 lines (49 of them beyond the cap), a text over them and a small clear: clearing the
    // port and replaying paints what was there.
    std::unique_ptr<TDrawingPanel> panel(sized(160, 160));
    // The lines all cross near the middle, and their widths cycle through 1, 2 and 3.
    for (int i = 0; i < 150; ++i) panel->drawLine(0, i, 159, 159 - i, float(1 + i % 3));
    panel->drawText(10, 40, "Replay");
    panel->clearRectangle(30, 30, 4, 4);
    // 152 operations were issued, so the oldest 51 can come back only from the base picture; the
    // replay below has to combine it with the record.
    ASSERT_EQ(panel->operationCount(), 101);
    if (const char* folder = std::getenv("KELNO_TEST_PNG_DIR")) {
        panel->saveImageTo(TString((std::string(folder) + "/drawing_panel_replay.png").c_str()));
    }
    const std::vector<uint32_t> before = display_test::areaPixels(*panel);
    // Wipes pixels only: the record and the base picture survive, which is what lets the replay
    // bring everything back. The check on 80,80, where the lines cross, proves that the wipe took
    // effect.
    panel->fillClear(0, 0, 160, 160);
    ASSERT_EQ(panelPixel(*panel, 80, 80), kClear);
    panel->replay();
    EXPECT_TRUE(display_test::areaPixels(*panel) == before);

    // A graphics reset takes the port; the restore paints the same picture on the new one.
    graphicsResetTime = clock.absoluteTime() + 1;
    // The clock must pass the reset time, now + 1. Otherwise the port made by the restore would
    // itself carry a time older than the reset.
    clock.advance(2);
    panel->restore();
    ASSERT_NE(panel->getPort(), nullptr);
    EXPECT_EQ(panel->creationTime, clock.absoluteTime());
    EXPECT_TRUE(display_test::areaPixels(*panel) == before);
}

TEST_F(DrawingPanelRecord, TheBasePictureKeepsWhatItHeldAndGoesWithAWholeClear) {
    std::unique_ptr<TDrawingPanel> panel(sized(40, 40));
    // An image still missing when its operation leaves the record stays missing.
    panel->drawImage(0, 0, "late.png");
    panel->drawImage(20, 0, "red.png");
    // Identical lines do not replace each other as identical images do. With the two images that
    // makes 102 operations, so exactly one, the missing image, leaves the record.
    for (int i = 0; i < 100; ++i) panel->drawLine(0, 39, 39, 39, 1);
    ASSERT_EQ(panel->operationCount(), 101);
    EXPECT_TRUE(panel->hasBasePicture());
    images.add("late.png", testing_support::MemoryBitmaps::solid(10, 10, kBlue));
    clearImageCache();
    // No entry names this file any more, so its arrival concerns nothing here. The base picture
    // was made without the image and cannot gain it later; the red image is still in the record.
    EXPECT_FALSE(panel->onFileDownloaded("late.png"));
    panel->replay();
    EXPECT_EQ(panelPixel(*panel, 5, 5), kClear);
    EXPECT_EQ(panelPixel(*panel, 25, 5), kRed);
    // A clear of the whole area leaves nothing of the base.
    panel->clearAll();
    // Nothing of the old picture can show after a whole clear, so the base is dropped too and a
    // later replay cannot bring it back.
    EXPECT_FALSE(panel->hasBasePicture());
    panel->replay();
    EXPECT_EQ(panelPixel(*panel, 25, 5), kClear);
}

TEST_F(DrawingPanelRecord, TheChangeCountFollowsPaintingReplaysAndSizes) {
    // Built without a size, unlike the other panels, so that the first step can be the sizing
    // itself.
    std::unique_ptr<TDrawingPanel> panel(new TDrawingPanel(TString("p"), false));
    uint64_t seen = panel->getChangeCount();
    // The steps share one panel and depend on their order: the clear needs a panel with nothing
    // painted, and the arrival of "red.png" counts only because the step before recorded that
    // image.
    const struct {
        const char* name;
        std::function<void()> step;
        bool changes;
    } steps[] = {
        {"a size", [&] { panel->setSize(20, 20); }, true},
        {"the same size", [&] { panel->setSize(20, 20); }, false},
        {"clearall on a clear panel", [&] { panel->clearAll(); }, false},
        {"a line", [&] { panel->drawLine(1, 1, 5, 5, 1); }, true},
        {"a file no operation uses", [&] { panel->onFileDownloaded("other.png"); }, false},
        {"an image", [&] { panel->drawImage(0, 0, "red.png"); }, true},
        {"the image's file arriving", [&] { panel->onFileDownloaded("red.png"); }, true},
        {"a replay", [&] { panel->replay(); }, true},
        {"drawing on screen", [&] { panel->draw(0, 0, 1); }, false},
        {"another size", [&] { panel->setSize(30, 20); }, true},
    };
    for (const auto& s : steps) {
        s.step();
        EXPECT_EQ(panel->getChangeCount() != seen, s.changes) << s.name;
        // Taking the count again after every step makes each one judged by its own effect, not by
        // the changes before it.
        seen = panel->getChangeCount();
    }
}

}  // namespace
}  // namespace display_record_test

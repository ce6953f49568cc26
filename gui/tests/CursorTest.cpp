// The cursor image in the canvas frame: the rectangles a frame repaints for the old and the new
// cursor (two pixels around the image, placed by the hot spot), where the image is drawn, the
// host that hides the cursor, and a cursor that goes while the canvas still remembers it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/hooks.h"
#include "graphics/DrawOperations.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "gui/GuiCursor.h"
#include "gui/tests/GuiTestSupport.h"
#include "testing/graphics/GlesFixture.h"
#include "testing/graphics/MemoryBitmaps.h"

namespace cursor_test {
namespace {

using testing_support::MemoryBitmaps;

// The content control: remembers the clip of every drawing, which is the frame's rectangle.
class ClipRecorder : public GuiControl {
public:
    ClipRecorder() : GuiControl(TString("content")) {}
    void onRender(Point2I offset) override {
        const RectD c = Draw_GetClip();
        clips.push_back({int(c.x), int(c.y), int(c.width), int(c.height)});
        GuiControl::onRender(offset);
    }
    std::vector<RectI> clips;
};

std::string text(const RectI& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

std::vector<std::string> texts(const std::vector<RectI>& rects) {
    std::vector<std::string> out;
    for (const RectI& r : rects) out.push_back(text(r));
    return out;
}

class Cursor : public gui_test::GuiFixture {
protected:
    Cursor() {
        previous_ = currentDrawingPanel();
        setCurrentDrawingPanel(&panel);
        images.add("arrow.png", MemoryBitmaps::solid(16, 16, 0xFF0000FFu));
        canvas->resize({0, 0}, {200, 200});
        content = new ClipRecorder;
        content->bounds = {0, 0, 200, 200};
        content->clientBounds = {0, 0, 200, 200};
        canvas->setContentControl(content);
        canvas->takeUpdateRects();
        gui_test::Services::cursorHidden = false;
        canvas->setPointerPosition(0, {100, 50});
    }
    ~Cursor() override { setCurrentDrawingPanel(previous_); }

    // The rectangles the next frame paints.
    std::vector<std::string> frame() {
        content->clips.clear();
        canvas->renderFrame();
        return texts(content->clips);
    }
    bool red(int x, int y) {
        const uint8_t* p = panel.getPixels() + y * panel.getPitch() + x * panel.bytesPerPixel;
        return p[0] == 255 && p[1] == 0 && p[2] == 0;
    }

    MemoryBitmaps images;
    TDrawingPanelPixelBuffer panel{nullptr, 200, 200, 2, 0};
    TPanelInterface* previous_ = nullptr;
    ClipRecorder* content = nullptr;
};

TEST_F(Cursor, RepaintRectanglesFollowTheImageAndItsHotSpot) {
    const struct {
        const char* name;
        const char* image;  // null: a cursor without image
        Point2I hotSpot;
        bool hidden;
        std::vector<std::string> painted;
    } cases[] = {
        {"16 x 16, hot spot 1, 1", "Cursors/Arrow.PNG", {1, 1}, false, {"97,47,20,20"}},
        {"without image", nullptr, {0, 0}, false, {"98,48,5,5"}},
        {"hidden by the host", "arrow.png", {1, 1}, true, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto cursor = std::make_unique<GuiCursor>(TString("c"));
        if (k.image) cursor->setBitmap(k.image);
        cursor->hotSpot = k.hotSpot;
        canvas->setCursor(cursor.get());
        canvas->cursorDrawn = false;
        gui_test::Services::cursorHidden = k.hidden;
        EXPECT_EQ(frame(), k.painted);
        EXPECT_TRUE(canvas->getUpdateRegion().isEmpty());
        canvas->setCursor(nullptr);
        // Leaves nothing drawn for the next case to repaint.
        canvas->cursorDrawn = false;
    }
}

TEST_F(Cursor, TheImageIsDrawnWithItsHotSpotOnThePointer) {
    auto cursor = std::make_unique<GuiCursor>(TString("c"));
    cursor->setBitmap("arrow.png");
    cursor->hotSpot = {1, 1};
    canvas->setCursor(cursor.get());
    frame();
    EXPECT_TRUE(red(99, 49));
    EXPECT_TRUE(red(114, 64));
    EXPECT_FALSE(red(98, 49));
    EXPECT_FALSE(red(99, 48));
    EXPECT_FALSE(red(115, 64));
    EXPECT_FALSE(red(114, 65));
    EXPECT_FALSE(testing_support::writePng("gui_cursor", panel.getPixels(), 200, 200, 4).empty());
}

TEST_F(Cursor, AMovedCursorRepaintsItsOldAndNewPlace) {
    auto cursor = std::make_unique<GuiCursor>(TString("c"));
    cursor->setBitmap("arrow.png");
    cursor->hotSpot = {1, 1};
    canvas->setCursor(cursor.get());
    frame();
    canvas->setPointerPosition(0, {10, 150});
    const std::vector<std::string> second = frame();
    // Both rectangles: the region keeps them apart while there are few.
    EXPECT_EQ(second, (std::vector<std::string>{"97,47,20,20", "7,147,20,20"}));

    // Once the host hides the cursor, the last image is still taken away, and no new one comes.
    gui_test::Services::cursorHidden = true;
    EXPECT_EQ(frame(), std::vector<std::string>{"7,147,20,20"});
    EXPECT_EQ(frame(), std::vector<std::string>{});
}

TEST_F(Cursor, ACursorThatGoesIsForgotten) {
    auto* cursor = new GuiCursor(TString("c"));
    cursor->setBitmap("arrow.png");
    canvas->setCursor(cursor);
    frame();
    EXPECT_EQ(canvas->getLastCursor(), cursor);
    delete cursor;
    EXPECT_EQ(canvas->getLastCursor(), nullptr);
    // Neither the old place nor a square of the missing image: only the red stand-in, which
    // repaints nothing of its own.
    EXPECT_EQ(frame(), std::vector<std::string>{});
}

TEST_F(Cursor, AnArrivingImageRefreshesTheRepaintSize) {
    auto cursor = std::make_unique<GuiCursor>(TString("c"));
    cursor->setBitmap("late.png");
    EXPECT_EQ(cursor->extent.x, 0);
    canvas->setCursor(cursor.get());
    images.add("late.png", MemoryBitmaps::solid(8, 6, 0xFF0000FFu));
    // As the file refresher does before the GUI hears of the file.
    removeTextureOfFile("late.png");
    EXPECT_TRUE(canvas->onFileDownloaded("late.png"));
    EXPECT_EQ(cursor->extent.x, 8);
    EXPECT_EQ(cursor->extent.y, 6);
    EXPECT_EQ(frame(), std::vector<std::string>{"98,48,12,10"});
}

TEST_F(Cursor, TheCursorsHeightIsItsImages) {
    EXPECT_EQ(canvas->getCursor(), nullptr);
    auto cursor = std::make_unique<GuiCursor>(TString("c"));
    canvas->setCursor(cursor.get());
    canvas->getCursor()->setBitmap("Cursors/Arrow.PNG");
    EXPECT_EQ(gui_test::str(cursor->bitmapName), "arrow.png");
    EXPECT_EQ(canvas->getCursor()->extent.y, 16);
}

}  // namespace
}  // namespace cursor_test

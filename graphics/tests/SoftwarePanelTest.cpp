// The software panel pixel by pixel: size and clip, the coverage rule, blits, lines, the
// modifications region, borrowed and owned pixel blocks, saving.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/FileIndex.h"
#include "base/FolderScan.h"
#include "base/Statistics.h"
#include "base/hooks.h"
#include "graphics/DrawingStacks.h"
#include "graphics/FrameTime.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/images/ImageLoading.h"
#include "graphics/images/TBitmap.h"
#include "graphics/raster/RasterKernels.h"
#include "graphics/tests/PanelTestSupport.h"
#include "graphics/tests/RecordingPanel.h"
#include "scriptlib/TTransform2D.h"
#include "testing/TempDir.h"

// Everything below is local to this file (the tests build in unity batches).
namespace software_panel_test {

namespace {

using panel_test::pixelAt;

// The columns of row y that differ from 0 (all four bytes).
std::vector<int> paintedColumns(TDrawingPanelPort& panel, int y) {
    std::vector<int> columns;
    for (int x = 0; x < panel.width; ++x) {
        if (pixelAt(panel, x, y) != 0) columns.push_back(x);
    }
    return columns;
}

// Every pixel of the panel outside the rectangle (x, y, width, height) is still 0.
bool untouchedOutside(TDrawingPanelPort& panel, int x0, int y0, int w, int h) {
    for (int y = 0; y < panel.height; ++y) {
        for (int x = 0; x < panel.width; ++x) {
            const bool inside = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
            if (!inside && pixelAt(panel, x, y) != 0) return false;
        }
    }
    return true;
}

class SoftwarePanel : public ::testing::Test {
protected:
    void SetUp() override { pushColorEffect(ColorF{1, 0, 0, 1}, 1); }  // opaque red shapes
    TDrawingPanelPixelBuffer panel{nullptr, 10, 10, 2, 0};
    CurrentPanel current{&panel};
};

TEST_F(SoftwarePanel, SetSizeIgnoresEmptyAndUnchangedSizes) {
    panel.setClipRect(2, 3, 4, 5);
    uint8_t* block = panel.getPixels();
    panel.setSize(0, 10);
    panel.setSize(10, 10);
    panel.setSize(-3, 4);
    EXPECT_EQ(panel.width, 10);
    EXPECT_EQ(panel.clip.x, 2);
    EXPECT_EQ(panel.clip.height, 5);
    EXPECT_EQ(panel.getPixels(), block);
    panel.drawRectangle(0, 0, 10, 10, false);
    EXPECT_FALSE(panel.isClear);
    panel.setSize(20, 5);
    EXPECT_EQ(panel.clip.width, 20);
    EXPECT_EQ(panel.clip.height, 5);
    EXPECT_EQ(panel.bufferWidth, 20);
    EXPECT_EQ(panel.getPitch(), 80);
    EXPECT_TRUE(panel.isClear);
    EXPECT_EQ(pixelAt(panel, 0, 0), 0u);
}

TEST_F(SoftwarePanel, ClipIsClampedIntoThePanel) {
    struct Case {
        const char* name;
        RectD in, stored;
    };
    const Case cases[] = {
        {"larger than the panel", {-5, -5, 20, 20}, {0, 0, 10, 10}},
        {"right of the panel", {15, 3, 4, 4}, {9, 3, 1, 4}},
        {"inside", {2, 3, 4, 5}, {2, 3, 4, 5}},
        {"negative sides kept", {2, 3, -4, -5}, {2, 3, -4, -5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel.setClipRect(c.in.x, c.in.y, c.in.width, c.in.height);
        const RectD clip = panel.getClipRect();
        EXPECT_EQ(clip.x, c.stored.x);
        EXPECT_EQ(clip.y, c.stored.y);
        EXPECT_EQ(clip.width, c.stored.width);
        EXPECT_EQ(clip.height, c.stored.height);
    }
}

TEST_F(SoftwarePanel, RectanglesCoverWholePixels) {
    panel.drawRectangle(2.00001, 1, 5.5 - 2.00001, 1, false);
    EXPECT_EQ(paintedColumns(panel, 1), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(pixelAt(panel, 2, 1), 0xFF0000FFu);
    EXPECT_TRUE(paintedColumns(panel, 0).empty());
    EXPECT_TRUE(paintedColumns(panel, 2).empty());
    // Alpha 0 draws only with the replace flag, which writes the colour as it is.
    clearColorTransforms();
    pushColorEffect(ColorF{0, 1, 0, 0}, 1);
    panel.drawRectangle(0, 5, 2, 1, false);
    EXPECT_EQ(pixelAt(panel, 0, 5), 0u);
    panel.drawRectangle(0, 5, 2, 1, true);
    EXPECT_EQ(pixelAt(panel, 0, 5), 0x00FF0000u);
}

TEST_F(SoftwarePanel, NegativeDestinationWidthMirrors) {
    uint8_t source[10 * 4];
    for (int i = 0; i < 10; ++i) {
        source[4 * i] = static_cast<uint8_t>(10 * i + 1);
        source[4 * i + 1] = 0;
        source[4 * i + 2] = 0;
        source[4 * i + 3] = 255;
    }
    panel.blitPixels(10, 0, -10, 1, source, 2, 40, 0, 0, 10, 1, nullptr, false, 10, 1);
    for (int x = 0; x < 10; ++x) EXPECT_EQ(pixelAt(panel, x, 0) >> 24, 10u * (9 - x) + 1) << x;
    // Stretched and mirrored, the read stays inside the source.
    panel.blitPixels(10, 1, -10, 1, source, 2, 40, 2, 0, 3, 1, nullptr, false, 10, 1);
    EXPECT_EQ(pixelAt(panel, 0, 1) >> 24, 41u);
    EXPECT_EQ(pixelAt(panel, 9, 1) >> 24, 21u);
}

TEST_F(SoftwarePanel, ThinAndWideLines) {
    // Below 1.5 the one-pixel kernel, exactly as the kernel draws it alone.
    panel.drawLine(1.5, 2.25, 8.5, 6.75, 1.4);
    std::vector<uint8_t> expected(10 * 10 * 4, 0);
    strokeLine(expected.data(), 2, 40, 1.5, 2.25, 8.5, 6.75, 1, 0, 0, 1);
    EXPECT_EQ(std::memcmp(panel.getPixels(), expected.data(), expected.size()), 0);
    // From 1.5 two triangles and their edges: a band three rows high.
    TDrawingPanelPixelBuffer wide(nullptr, 10, 10, 2, 0);
    wide.drawLine(1, 5, 8, 5, 3);
    EXPECT_FALSE(paintedColumns(wide, 4).empty());
    EXPECT_FALSE(paintedColumns(wide, 6).empty());
    EXPECT_TRUE(paintedColumns(wide, 1).empty());
    EXPECT_TRUE(paintedColumns(wide, 8).empty());
}

TEST_F(SoftwarePanel, WideLinesStayInsideTheClip) {
    // The triangles of a wide line reach half its width past the clipped ends.
    TDrawingPanelPixelBuffer big(nullptr, 30, 30, 2, 0);
    big.setClipRect(5, 5, 10, 10);
    big.drawLine(7, 6, 20, 6, 9);
    big.drawLine(0, 0, 30, 30, 7);
    big.drawLine(14, 14, 14, 14, 40);  // a point: a vertical segment as long as the width
    EXPECT_FALSE(big.isClear);
    EXPECT_TRUE(untouchedOutside(big, 5, 5, 10, 10));
    // Lines reaching the clip's right and bottom edge (the panel's last pixels), thin and wide.
    TDrawingPanelPixelBuffer edge(nullptr, 10, 10, 2, 0);
    for (double w : {1.0, 2.0, 5.0}) {
        edge.drawLine(0, 9.99, 10, 9.99, w);
        edge.drawLine(10, 0, 10, 10, w);
        edge.drawLine(0, 0, 10, 10, w);
    }
    EXPECT_FALSE(edge.isClear);
}

TEST_F(SoftwarePanel, ModificationsHoldTheClippedRectangles) {
    frameTime = 123.5;
    panel.setClipRect(0, 0, 5, 5);
    EXPECT_TRUE(panel.isClear);
    panel.drawRectangle(3, 3, 10, 10, false);
    EXPECT_FALSE(panel.isClear);
    EXPECT_EQ(panel.lastModified, 123.5);
    ASSERT_EQ(panel.modifications->getCount(), 1);
    const RectD r = panel.modifications->getRect(0);
    EXPECT_EQ(r.x, 3);
    EXPECT_EQ(r.y, 3);
    EXPECT_EQ(r.width, 2);
    EXPECT_EQ(r.height, 2);
    panel.modifications->clear();
    panel.drawLine(-5, 1, 20, 1, 1);
    const RectD line = panel.modifications->getBounds();
    EXPECT_GE(line.x, 0);
    EXPECT_LE(line.x + line.width, 5);
    frameTime = 0;
}

TEST(SoftwarePanelPixels, BorrowedPixelsStayWithTheirOwner) {
    const double before = panelBufferBytes;
    auto* panel = new TDrawingPanelPixelBuffer(nullptr, 4, 4, 2, 0);
    std::vector<uint8_t> block(4 * 4 * 4, 0);
    panel->setPixels(block.data(), 4, 4);
    EXPECT_FALSE(panel->ownsPixels);
    EXPECT_EQ(panel->getPixels(), block.data());
    panel->getPixels()[0] = 7;
    delete panel;  // ASan: a freed borrowed block would show here or below
    EXPECT_EQ(block[0], 7);
    EXPECT_EQ(panelBufferBytes, before);
}

TEST(SoftwarePanelPixels, AdoptingABlockFreesTheOwnedOne) {
    const double before = panelBufferBytes;
    TDrawingPanelPixelBuffer panel(nullptr, 4, 4, 2, 0);
    ASSERT_NE(panel.getPixels(), nullptr);
    EXPECT_EQ(panelBufferBytes, before + 64);
    std::vector<uint8_t> block(8 * 8 * 4, 0);
    panel.setPixels(block.data(), 8, 8);  // LeakSanitizer: the owned block must not be lost
    EXPECT_EQ(panelBufferBytes, before);
    EXPECT_EQ(panel.getPitch(), 32);
    // A block smaller than the panel is refused.
    std::vector<uint8_t> small(4, 0);
    panel.setPixels(small.data(), 1, 1);
    EXPECT_EQ(panel.getPixels(), block.data());
}

TEST(SoftwarePanelPixels, SavingWritesType2PanelsOnly) {
    testing_support::TempDir data, user;
    setDataFolders(TString(data.path().c_str()), TString(user.path().c_str()));
    clearFileIndex();
    pushColorEffect(ColorF{0, 0, 1, 1}, 1);
    TDrawingPanelPixelBuffer rgb(nullptr, 6, 4, 1, 0);
    rgb.drawRectangle(0, 0, 6, 4, false);
    EXPECT_FALSE(TDrawingPanelPort::saveImage(&rgb, TString(data.file("rgb.png").c_str())));
    EXPECT_FALSE(data.exists("rgb.png"));
    TDrawingPanelPixelBuffer rgba(nullptr, 6, 4, 2, 0);
    rgba.drawRectangle(1, 1, 2, 2, false);
    ASSERT_TRUE(TDrawingPanelPort::saveImage(&rgba, TString(data.file("shot.png").c_str())));
    popColorTransform();
    TBitmap* loaded = loadBitmapFile("shot.png");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->format, 2);
    EXPECT_EQ(loaded->width, 6);
    EXPECT_EQ(loaded->height, 4);
    const uint8_t* blue = loaded->data + (1 * 6 + 1) * 3;
    EXPECT_EQ(blue[0], 0);
    EXPECT_EQ(blue[2], 255);
    EXPECT_EQ(loaded->data[2], 0);
    delete loaded;
    clearFileIndex();
    setDataFolders("", "");
}

TEST(SoftwarePanelPixels, CaptureCopiesRGB) {
    TDrawingPanelPixelBuffer panel(nullptr, 4, 4, 2, 0);
    CurrentPanel current(&panel);
    pushColorEffect(ColorF{0, 1, 0, 1}, 1);
    panel.drawRectangle(1, 1, 1, 1, false);
    uint8_t out[2 * 2 * 3] = {};
    EXPECT_FALSE(panel.captureScreen(0, 0, 2, 2, nullptr, 6, 0));
    EXPECT_TRUE(panel.captureScreen(0, 0, 2, 2, out, 6, 0));
    EXPECT_EQ(out[(1 * 2 + 1) * 3 + 1], 255);
    EXPECT_EQ(out[1], 0);
    // Partly outside: only the inside is copied.
    EXPECT_TRUE(panel.captureScreen(3, 3, 2, 2, out, 6, 0));
}

}  // namespace

}  // namespace software_panel_test

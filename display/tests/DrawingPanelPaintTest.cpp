// Painting a drawing panel: image parts and their cleared margins, "tiles" resolved tile by tile,
// stretched images, lines and text inside a part's area, drawing on screen, sizes, parts that
// follow their panel's port, and restoring a port that is missing or older than a graphics
// reset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "display/tests/DrawingPanelSupport.h"
#include "graphics/DrawingStacks.h"
#include "graphics/tests/RecordingPanel.h"
#include "gui/GuiControlProfile.h"
#include "level/TileDefinitions.h"
#include "scriptlib/TTransform2D.h"

namespace display_paint_test {
namespace {

using display_test::hex;
using display_test::kBlue;
using display_test::kClear;
using display_test::kGreen;
using display_test::kRed;
using display_test::kWhite;
using display_test::panelPixel;
using display_test::pixelAt;

class DrawingPanelPaint : public display_test::PanelFixture {};

// The colours of one row of the area from x = from to x = to - 1, as hex runs "colour*count".
std::string rowRuns(const TDrawingPanel& panel, int y, int from, int to) {
    std::string out;
    uint32_t current = 0;
    int run = 0;
    auto flush = [&] {
        if (run == 0) return;
        if (!out.empty()) out += " ";
        out += hex(current) + "*" + std::to_string(run);
    };
    for (int x = from; x < to; ++x) {
        const uint32_t colour = panelPixel(panel, x, y);
        if (run > 0 && colour == current) {
            ++run;
            continue;
        }
        flush();
        current = colour;
        run = 1;
    }
    flush();
    return out;
}

TEST_F(DrawingPanelPaint, ImageRectanglesClearTheMarginsOutsideTheImage) {
    const struct {
        const char* name;
        int x, sx, sw;
        const char* row;  // row 5, x 0..29, over a blue background
    } cases[] = {
        {"source from -4, 20 wide: 4 cleared, the image, 6 cleared", 0, -4, 20,
         "00000000*4 ff0000ff*10 00000000*6 0000ffff*10"},
        {"inside the image", 5, 2, 6, "0000ffff*5 ff0000ff*6 0000ffff*19"},
        {"past the right edge only", 2, 5, 10, "0000ffff*2 ff0000ff*5 00000000*5 0000ffff*18"},
        {"entirely left of the image", 3, -20, 8, "0000ffff*3 00000000*8 0000ffff*19"},
        {"nothing wide", 3, 0, 0, "0000ffff*30"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TDrawingPanel> panel(sized(30, 10));
        panel->drawImage(0, 0, "blue.png");
        panel->drawImageRectangle(c.x, 0, "red.png", c.sx, 0, c.sw, 10);
        EXPECT_EQ(rowRuns(*panel, 5, 0, 30), c.row) << c.name;
    }
}

// A picture with every kind, written as drawing_panel_scene.png under $KELNO_TEST_PNG_DIR: an
// image, a tiles strip (a tileset and an overlay), wide lines, a curve, shadowed text and a cleared
// hole; then a part of the panel gets a frame of its own.
TEST_F(DrawingPanelPaint, ASceneOfEveryKind) {
    const std::vector<tiledefs::TTileOverlay> savedOverlays = tiledefs::tileOverlays;
    const TString savedTileset = tiledefs::mainTileset;
    tiledefs::mainTileset = "set.png";
    tiledefs::tileOverlays = {{TString("b.png"), 16, 0, 16, 16}};
    images.add("set.png", testing_support::MemoryBitmaps::rgba(64, 16, [](int x, int y) {
                   return (x / 4 + y / 4) % 2 ? 0x806040ffu : 0xc0a080ffu;
               }));
    images.add("b.png", testing_support::MemoryBitmaps::rgba(16, 16, [](int x, int y) {
                   return x == y || x == 15 - y ? 0xffff00ffu : 0x2040c0ffu;
               }));
    auto* look = new GuiControlProfile(TString("SceneLook"));
    look->fontColors[0] = {255, 230, 120, 255};
    look->fontType = "Arial";
    look->fontSize = 16;
    look->textshadow = true;
    look->shadowOffset = {2, 2};
    look->shadowColor = {0, 0, 0, 255};
    std::unique_ptr<TDrawingPanel> panel(sized(160, 120));
    panel->drawImageStretched(0, 0, 160, 120, "blue.png", 0, 0, 30, 10);
    panel->drawImage(8, 8, "red.png");
    panel->drawImageRectangle(24, 8, "tiles", 0, 0, 64, 16);
    panel->setProfile(look);
    panel->drawLine(8, 40, 150, 60, 3);
    panel->drawCurve(8, 110, 80, 20, 150, 110, 2);
    panel->drawText(20, 70, "Kelno panel");
    panel->clearRectangle(140, 8, 12, 12);
    std::unique_ptr<TDrawingPanel> part(panel->createPart("corner", 120, 90, 40, 30));
    part->drawLine(0, 0, 39, 29, 1);
    part->drawLine(0, 29, 39, 0, 1);
    EXPECT_EQ(panelPixel(*panel, 12, 12), kRed);
    EXPECT_EQ(panelPixel(*panel, 24 + 16 + 3, 8 + 3), 0xffff00ffu);
    EXPECT_EQ(panelPixel(*panel, 145, 12), kClear);
    if (const char* folder = std::getenv("KELNO_TEST_PNG_DIR")) {
        EXPECT_TRUE(panel->saveImageTo(TString((std::string(folder) + "/drawing_panel_scene.png").c_str())));
    }
    panel.reset();
    delete look;
    tiledefs::tileOverlays = savedOverlays;
    tiledefs::mainTileset = savedTileset;
}

TEST_F(DrawingPanelPaint, SourcesAndDestinationsAreCutToTheImageAndTheArea) {
    const struct {
        const char* name;
        int x, y;
        const char* row;  // row 5, x 0..20
    } cases[] = {
        {"left of the area", -6, 0, "ff0000ff*4 00000000*16"},
        {"past the right edge", 15, 0, "00000000*15 ff0000ff*5"},
        {"above, the row still covered", 3, -4, "00000000*3 ff0000ff*10 00000000*7"},
        {"below, the row not reached", 3, 6, "00000000*20"},
        {"far away", INT32_MIN, INT32_MAX, "00000000*20"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TDrawingPanel> panel(sized(20, 10));
        panel->drawImage(c.x, c.y, "red.png");
        EXPECT_EQ(rowRuns(*panel, 5, 0, 20), c.row) << c.name;
        EXPECT_FALSE(panel->isClear) << c.name;
    }
}

TEST_F(DrawingPanelPaint, TilesAreResolvedOneByOneAndBatchedWhereTheyContinue) {
    // The tileset is 64 x 32; its tile (16, 0) is an overlay of "b.png" and (32, 0) one of "c.png".
    const std::vector<tiledefs::TTileOverlay> savedOverlays = tiledefs::tileOverlays;
    const TString savedTileset = tiledefs::mainTileset;
    tiledefs::mainTileset = "set.png";
    tiledefs::tileOverlays = {{TString("b.png"), 16, 0, 16, 16}, {TString("c.png"), 32, 0, 16, 16}};
    images.add("set.png", testing_support::MemoryBitmaps::rgba(
                              64, 32, [](int x, int y) { return y < 16 ? kWhite : kGreen; }));
    images.add("b.png", testing_support::MemoryBitmaps::solid(16, 16, kRed));
    images.add("c.png", testing_support::MemoryBitmaps::solid(16, 16, kBlue));

    // On pixels: each part at its own place.
    {
        std::unique_ptr<TDrawingPanel> panel(sized(80, 40));
        panel->drawImageRectangle(4, 2, "tiles", 8, 0, 40, 20);
        EXPECT_EQ(rowRuns(*panel, 5, 0, 48), "00000000*4 ffffffff*8 ff0000ff*16 0000ffff*16 00000000*4");
        EXPECT_EQ(rowRuns(*panel, 20, 0, 48), "00000000*4 00ff00ff*40 00000000*4");
        EXPECT_EQ(panel->operationAt(0)->kind, TDrawingPanelOperation::kDrawRectangle);
        // The whole tileset, drawn as an image.
        panel->drawImage(0, 0, "tiles");
        EXPECT_EQ(rowRuns(*panel, 0, 0, 64), "ffffffff*16 ff0000ff*16 0000ffff*16 ffffffff*16");
        EXPECT_EQ(rowRuns(*panel, 31, 0, 66), "00ff00ff*64 00000000*2");
    }
    // On a recording port: the calls, one per run of continuing tiles.
    {
        RecordingPanel recorder;
        setCurrentDrawingPanel(&recorder);
        std::unique_ptr<TDrawingPanel> panel(sized(80, 40));
        auto* port = dynamic_cast<RecordingPanel*>(panel->getPort());
        ASSERT_NE(port, nullptr);
        port->calls.clear();
        panel->drawImageRectangle(4, 2, "tiles", 8, 0, 40, 20);
        std::vector<std::string> images;
        for (const PanelCall& call : port->callsOf("drawImage")) {
            std::string text = std::string(call.name.text()) + ":";
            for (double v : call.values) text += " " + std::to_string(int(v));
            images.push_back(text);
        }
        const std::vector<std::string> expected = {
            // The first row: the first tile's right half, then two overlay tiles of their own.
            "set.png: 4 2 8 16 8 0 8 16",
            "b.png: 12 2 16 16 0 0 16 16",
            "c.png: 28 2 16 16 0 0 16 16",
            // The second row: tiles of the main tileset that continue each other, drawn at once.
            "set.png: 4 18 40 4 8 16 40 4",
        };
        EXPECT_EQ(images, expected);
        // Stretched "tiles" paints nothing.
        port->calls.clear();
        const bool clear = panel->isClear;
        panel->paintStretched(0, 0, 10, 10, "tiles", 0, 0, 16, 16);
        EXPECT_TRUE(port->callsOf("drawImage").empty());
        EXPECT_EQ(panel->isClear, clear);
    }
    tiledefs::tileOverlays = savedOverlays;
    tiledefs::mainTileset = savedTileset;
}

TEST_F(DrawingPanelPaint, StretchedImagesSqueezeTheWholeSourceIntoWhatIsVisible) {
    RecordingPanel recorder;
    setCurrentDrawingPanel(&recorder);
    std::unique_ptr<TDrawingPanel> panel(sized(50, 50));
    auto* port = dynamic_cast<RecordingPanel*>(panel->getPort());
    ASSERT_NE(port, nullptr);
    port->calls.clear();
    panel->drawImageStretched(-10, 40, 30, 30, "red.png", 1, 2, 8, 8);
    const std::vector<PanelCall> draws = port->callsOf("drawImage");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].values, (std::vector<double>{0, 40, 20, 10, 1, 2, 8, 8}));
}

TEST_F(DrawingPanelPaint, APartPaintsOnlyInsideItsArea) {
    std::unique_ptr<TDrawingPanel> whole(sized(64, 64, "icons"));
    std::unique_ptr<TDrawingPanel> part(whole->createPart("icon5", 16, 16, 16, 16));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->getPort(), whole->getPort());
    EXPECT_EQ(part->partX, 16);
    EXPECT_EQ(part->partY, 16);
    // A line, a text and an image at the part's own coordinates, reaching past it.
    part->drawText(2, 4, "Wide text");
    part->drawImage(10, 10, "red.png");
    part->drawLine(0, 0, 40, 0, 1);
    TPanelInterface* port = whole->getPort();
    EXPECT_EQ(pixelAt(port, 16, 16), kWhite);
    EXPECT_EQ(pixelAt(port, 31, 16), kWhite);
    EXPECT_EQ(pixelAt(port, 32, 16), kClear);
    EXPECT_EQ(pixelAt(port, 0, 0), kClear);
    EXPECT_EQ(pixelAt(port, 26, 26), kRed);
    EXPECT_EQ(pixelAt(port, 31, 31), kRed);
    EXPECT_EQ(pixelAt(port, 32, 26), kClear);
    EXPECT_EQ(pixelAt(port, 26, 32), kClear);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            if (x >= 16 && x < 32 && y >= 16 && y < 32) continue;
            ASSERT_EQ(pixelAt(port, x, y), kClear) << x << "," << y;
        }
    }
    // A clear of the whole part leaves the whole panel's own picture alone.
    whole->drawImage(0, 0, "green.png");
    part->clearAll();
    EXPECT_EQ(pixelAt(port, 5, 5), kGreen);
    EXPECT_EQ(pixelAt(port, 20, 20), kClear);
    EXPECT_TRUE(part->isClear);
}

TEST_F(DrawingPanelPaint, PartsAreCutToThePanel) {
    std::unique_ptr<TDrawingPanel> whole(sized(64, 48));
    const struct {
        const char* name;
        int x, y, w, h;
        bool made;
        int width, height;
    } cases[] = {
        {"x at the width", 64, 0, 16, 16, false, 0, 0},
        {"y at the height", 0, 48, 16, 16, false, 0, 0},
        {"four columns left", 60, 0, 16, 16, true, 4, 16},
        {"past the bottom", 0, 40, 16, 16, true, 16, 8},
        {"no width", 0, 0, 0, 16, false, 0, 0},
        {"negative height", 0, 0, 16, -1, false, 0, 0},
        {"left of the panel", -1, 0, 16, 16, false, 0, 0},
        {"huge", 1, 1, INT32_MAX, INT32_MAX, true, 63, 47},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TDrawingPanel> part(whole->createPart("part", c.x, c.y, c.w, c.h));
        ASSERT_EQ(part != nullptr, c.made) << c.name;
        if (!part) continue;
        EXPECT_EQ(part->width, c.width) << c.name;
        EXPECT_EQ(part->height, c.height) << c.name;
        EXPECT_FALSE(part->ownsPort) << c.name;
    }
    TDrawingPanel portless(TString("none"), false);
    EXPECT_EQ(portless.createPart("part", 0, 0, 4, 4), nullptr);
}

TEST_F(DrawingPanelPaint, PartsFollowTheirPanelsPortAndLoseItWithThePanel) {
    auto* whole = sized(64, 64, "icons");
    std::unique_ptr<TDrawingPanel> near(whole->createPart("near", 0, 0, 16, 16));
    std::unique_ptr<TDrawingPanel> far(whole->createPart("far", 48, 48, 16, 16));
    std::unique_ptr<TDrawingPanel> inner(near->createPart("inner", 4, 4, 8, 8));
    ASSERT_TRUE(near && far && inner);
    EXPECT_EQ(inner->partX, 4);
    near->drawImage(0, 0, "red.png");
    inner->drawLine(0, 7, 7, 7, 1);

    // A graphics reset: the panel's restore makes a new port, the parts take it and paint their
    // own records again.
    graphicsResetTime = clock.absoluteTime() + 1;
    clock.advance(2);
    near->restore();
    TPanelInterface* port = whole->getPort();
    EXPECT_EQ(near->getPort(), port);
    EXPECT_EQ(far->getPort(), port);
    EXPECT_EQ(inner->getPort(), port);
    EXPECT_EQ(pixelAt(port, 2, 2), kRed);
    EXPECT_EQ(pixelAt(port, 6, 11), kWhite);

    // A smaller panel: the far part no longer fits and has no port; painting it does nothing.
    whole->setSize(32, 32);
    port = whole->getPort();
    EXPECT_EQ(near->getPort(), port);
    EXPECT_EQ(inner->getPort(), port);
    EXPECT_EQ(far->getPort(), nullptr);
    far->drawLine(0, 0, 10, 10, 3);
    EXPECT_EQ(far->operationCount(), 1);

    // The panel dies: every part loses the port, and painting them touches nothing (ASan).
    delete whole;
    EXPECT_EQ(near->getPort(), nullptr);
    EXPECT_EQ(inner->getPort(), nullptr);
    EXPECT_EQ(near->getSource(), nullptr);
    near->drawImage(0, 0, "red.png");
    inner->drawText(0, 0, "x");
    inner->restore();
    near->draw(0, 0, 1);
    EXPECT_EQ(near->operationCount(), 1);

    // A part dying first leaves its panel's list.
    std::unique_ptr<TDrawingPanel> other(sized(32, 32));
    delete other->createPart("gone", 0, 0, 8, 8);
    EXPECT_EQ(other->partCount(), 0);
    other->setSize(16, 16);
}

TEST_F(DrawingPanelPaint, APanelsReplayRepaintsItsParts) {
    // The panel's replay clears its whole area, the parts' areas with it: they paint theirs again.
    std::unique_ptr<TDrawingPanel> whole(sized(64, 64));
    std::unique_ptr<TDrawingPanel> part(whole->createPart("p", 32, 32, 16, 16));
    whole->drawImage(0, 0, "late.png");
    part->drawImage(0, 0, "red.png");
    images.add("late.png", testing_support::MemoryBitmaps::solid(10, 10, kGreen));
    clearImageCache();
    EXPECT_TRUE(whole->onFileDownloaded("late.png"));
    TPanelInterface* port = whole->getPort();
    EXPECT_EQ(pixelAt(port, 5, 5), kGreen);
    EXPECT_EQ(pixelAt(port, 35, 35), kRed);
    EXPECT_FALSE(part->onFileDownloaded("late.png"));
}

TEST_F(DrawingPanelPaint, RestoreMakesAMissingPortAndReplays) {
    setCurrentDrawingPanel(nullptr);
    std::unique_ptr<TDrawingPanel> panel(sized(20, 20));
    EXPECT_EQ(panel->getPort(), nullptr);
    EXPECT_TRUE(panel->ownsPort);
    panel->drawImage(2, 2, "red.png");
    panel->drawLine(0, 19, 19, 19, 1);
    EXPECT_EQ(panel->operationCount(), 2);
    panel->draw(0, 0, 1);  // nothing without a port

    setCurrentDrawingPanel(&screen);
    panel->restore();
    ASSERT_NE(panel->getPort(), nullptr);
    EXPECT_EQ(panelPixel(*panel, 5, 5), kRed);
    EXPECT_EQ(panelPixel(*panel, 10, 19), kWhite);

    // Not older than the last reset: restoring keeps the port.
    TPanelInterface* port = panel->getPort();
    const uint64_t count = panel->getChangeCount();
    panel->restore();
    EXPECT_EQ(panel->getPort(), port);
    EXPECT_EQ(panel->getChangeCount(), count);
    // A panel never sized gets no port.
    TDrawingPanel unsized(TString("u"), false);
    unsized.restore();
    EXPECT_EQ(unsized.getPort(), nullptr);
}

TEST_F(DrawingPanelPaint, SizesKeepOrReplaceThePort) {
    std::unique_ptr<TDrawingPanel> panel(sized(20, 20));
    panel->drawImage(0, 0, "red.png");
    TPanelInterface* port = panel->getPort();
    panel->setSize(20, 20);
    EXPECT_EQ(panel->getPort(), port);
    EXPECT_EQ(panelPixel(*panel, 5, 5), kRed);
    panel->setSize(30, 20);
    EXPECT_EQ(panelPixel(*panel, 5, 5), kClear);
    EXPECT_FALSE(panel->isClear);
    EXPECT_EQ(panel->operationCount(), 1);
    panel->replay();
    EXPECT_EQ(panelPixel(*panel, 5, 5), kRed);
    // Sides beyond the graphics folder's limit: the port is capped, painting stays inside it.
    panel->setSize(5000, 3);
    auto* big = dynamic_cast<TDrawingPanelPort*>(panel->getPort());
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->width, 1024);
    panel->drawImageStretched(0, 0, 5000, 3, "red.png", 0, 0, 10, 10);
    panel->drawLine(-100, 1, 6000, 1, 9);
    panel->clearRectangle(1000, 0, 4000, 3);
    for (int i = 0; i < 120; ++i) panel->drawText(4990, 0, "x");
    panel->replay();
}

TEST_F(DrawingPanelPaint, DrawingOnScreenScalesAboutTheCentre) {
    RecordingPanel target;
    std::unique_ptr<TDrawingPanel> panel(sized(10, 10));
    std::unique_ptr<TDrawingPanel> part(panel->createPart("p", 2, 3, 4, 5));
    setCurrentDrawingPanel(&target);
    const struct {
        const char* name;
        TDrawingPanel* panel;
        double zoom;
        std::vector<double> values;
    } cases[] = {
        {"zoom 2 about the centre", panel.get(), 2, {95, 95, 20, 20, 0, 0, 10, 10}},
        {"zoom 1 as it is", panel.get(), 1, {100, 100, 10, 10, 0, 0, 10, 10}},
        {"zoom 0.5", panel.get(), 0.5, {102.5, 102.5, 5, 5, 0, 0, 10, 10}},
        {"a part: its rectangle of the port", part.get(), 1, {100, 100, 4, 5, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        target.calls.clear();
        c.panel->draw(100, 100, c.zoom);
        const std::vector<PanelCall> draws = target.callsOf("drawPanel");
        ASSERT_EQ(draws.size(), 1u) << c.name;
        EXPECT_EQ(draws[0].values, c.values) << c.name;
    }
}

TEST_F(DrawingPanelPaint, PaintingIgnoresTheTransformsOfWhateverIsBeingDrawn) {
    // A command issued inside a control's drawing (an offset, a dark colour effect) paints the
    // panel as it would at any other time, and leaves the stacks and the port's clip as they were.
    std::unique_ptr<TDrawingPanel> panel(sized(20, 20));
    TTransform2D offset;
    offset.translate(7, 7);
    pushTransform(offset);
    pushColorEffect(ColorF{0.1f, 0.1f, 0.1f, 0.5f}, 1);
    auto* port = dynamic_cast<TDrawingPanelPort*>(panel->getPort());
    port->setClipRect(0, 0, 5, 5);
    panel->drawImage(0, 0, "red.png");
    panel->drawLine(0, 15, 19, 15, 1);
    EXPECT_EQ(panelPixel(*panel, 0, 0), kRed);
    EXPECT_EQ(panelPixel(*panel, 9, 9), kRed);
    EXPECT_EQ(panelPixel(*panel, 12, 15), kWhite);
    EXPECT_EQ(drawingTransformStack()->count(), 1);
    EXPECT_EQ(colorTransformStack()->count(), 1);
    EXPECT_EQ(port->getClipRect().width, 5);
    popColorTransform();
    popTransform();
}

}  // namespace
}  // namespace display_paint_test

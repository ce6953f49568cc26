// A reference scene on a 480x320 RGBA panel compared byte for byte with its stored picture
// (reference_scene.png beside this file; run the binary with --rewrite-golden to write it
// again), and a table of shapes and coordinates crossing every clip and panel edge that must
// never write outside the pixel block (ASan) nor, for triangles and images, outside the clip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/MemStream.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/images/ImageLoading.h"
#include "graphics/images/TBitmap.h"
#include "graphics/raster/TPalette.h"
#include "graphics/tests/PanelTestSupport.h"
#include "graphics/tests/RecordingPanel.h"
#include "testing/graphics/MemoryBitmaps.h"

// Everything below is local to this file (the tests build in unity batches).
namespace reference_scene_test {

namespace {

using testing_support::MemoryBitmaps;

void addSceneImages(MemoryBitmaps& images) {
    // The low byte peaks at 31 * 4 + 31 * 3 = 217, so it never carries into the constant 0x80
    // above it.
    images.add("blend.png", MemoryBitmaps::rgba(32, 32, [](int x, int y) {
                   return uint32_t(x * 8) << 24 | uint32_t(y * 8) << 16 | 0x8000u | uint32_t(x * 4 + y * 3);
               }));
    // Neighbouring pixels alternate between two colours, so sampling that is off by one pixel
    // swaps them and shows in the picture.
    images.add("tile.png", MemoryBitmaps::rgb(16, 16, [](int x, int y) {
                   return ((x + y) % 2 ? 0xE0A040FFu : 0x4060E0FFu);
               }));
    images.add("indexed.png", [] { return panel_test::paletteImage(); });
}

// The scene: every kind of software drawing except text (glyph coverage depends on FreeType).
void drawReferenceScene(TDrawingPanelPort& panel) {
    // Routes the Draw_ calls to this panel and starts with empty stacks, so the scene does not
    // depend on what ran before.
    CurrentPanel current(&panel);
    pushColorEffect(ColorF{0.1f, 0.12f, 0.2f, 1}, 1);
    // The background comes first because the translucent shapes blend with what lies below them;
    // another order gives other bytes.
    Draw_Rectangle(0, 0, 480, 320);
    popColorTransform();
    // 150 = 9 * 16 + 6 and 100 = 6 * 16 + 4, so whole tiles alone cannot fill the area and some
    // are cut.
    Draw_TiledImage("tile.png", 10, 10, 150, 100, 0, 0, 16, 16, 5, 3);
    Draw_Image("blend.png", 180, 10, 64, 64, 0, 0, 32, 32);
    // Mirrored through the transform: a negative mapped extent.
    pushRotateScaleTransform(228, 42, 0, -1, 1);
    // The image spans 196 to 260, centred on 228, so mirroring about 228 swaps its sides and
    // leaves it in place.
    Draw_Image("blend.png", 196, 60, 64, 32, 0, 0, 32, 16);
    popTransform();
    Draw_Image("indexed.png", 280, 10, 48, 48, 0, 0, 16, 16);
    pushRotateScaleTransform(400, 60, 0.5, 1.5, 1.5);
    // Centred on the pivot (384 + 16 = 400, 44 + 16 = 60), so it turns and grows on the spot.
    Draw_Image("blend.png", 384, 44, 32, 32, 0, 0, 32, 32);
    popTransform();
    pushColorEffect(ColorF{1, 1, 0.3f, 1}, 1);
    Draw_Line(10, 130, 200, 180, 1);
    Draw_Line(10, 150, 200, 230, 3);
    popColorTransform();
    pushColorEffect(ColorF{0.2f, 0.9f, 0.4f, 0.6f}, 1);
    const float strip[] = {220, 130, 260, 120, 240, 200, 300, 190, 280, 240};
    // Five strip vertices make three triangles. The colour is translucent, so a pixel on a shared
    // edge that was drawn twice would stand out.
    Draw_Polygon(5, strip, 5, "", nullptr);
    popColorTransform();
    pushColorEffect(ColorF{0.9f, 0.3f, 0.3f, 0.8f}, 1);
    const float fan[] = {380, 180, 440, 170, 450, 220, 400, 260, 340, 230};
    Draw_Polygon(6, fan, 5, "", nullptr);
    // The outline crosses itself, unlike the fan above.
    const float star[] = {60, 250, 75, 300, 30, 268, 90, 268, 45, 300};
    Draw_Polygon(9, star, 5, "", nullptr);
    popColorTransform();
    // Leaves 100 to 250 by 250 to 300. The rectangle overhangs it on all four sides, and of the
    // image at (230, 270) only 20 x 30 pixels remain.
    Draw_Clip(100, 250, 150, 50);
    pushColorEffect(ColorF{0.5f, 0.7f, 1, 0.5f}, 1);
    Draw_Rectangle(80, 240, 200, 80);
    Draw_Line(90, 310, 300, 240, 6);
    popColorTransform();
    Draw_Image("blend.png", 230, 270, 64, 64, 0, 0, 32, 32);
    Draw_Clip(0, 0, 480, 320);
}

std::string goldenPath() {
    // Built from the source folder, so reading and rewriting do not depend on the working
    // directory.
    return std::string(KELNO_TEST_SOURCE_DIR) + "/reference_scene.png";
}

bool rewriteGolden() {
    for (const std::string& arg : ::testing::internal::GetArgvs()) {
        if (arg == "--rewrite-golden") return true;
    }
    return false;
}

TBitmap* loadGolden() {
    const std::string bytes = panel_test::fileBytes(goldenPath().c_str());
    // A missing or empty picture gives null, which the test reports with a hint. Otherwise the
    // caller deletes the bitmap.
    if (bytes.empty()) return nullptr;
    MemStream stream(static_cast<uint32_t>(bytes.size()), const_cast<char*>(bytes.data()), true, false,
                     false);
    return decodeImage("reference_scene.png", &stream);
}

TEST(ReferenceScene, EqualsItsStoredPicture) {
    MemoryBitmaps images;
    addSceneImages(images);
    TDrawingPanelPixelBuffer panel(nullptr, 480, 320, 2, 0);
    drawReferenceScene(panel);
    clearImageCache();
    TBitmap picture(480, 320, false, 3);
    // Copied as one block, which relies on rows of 480 * 4 = 1920 bytes without padding in both
    // the panel and the bitmap.
    std::memcpy(picture.data, panel.getPixels(), 480 * 320 * 4);
    // Rewriting does not end the test: the new file is loaded and compared as well, which also
    // checks that saving and decoding lose nothing.
    if (rewriteGolden()) {
        ASSERT_TRUE(picture.save(TString(goldenPath().c_str())));
    }
    TBitmap* golden = loadGolden();
    ASSERT_NE(golden, nullptr) << "no " << goldenPath() << "; run with --rewrite-golden";
    // Format and size are asserted first because memcmp reads 480 * 320 * 4 bytes from the decoded
    // picture.
    ASSERT_EQ(golden->format, 3);
    ASSERT_EQ(golden->width, 480);
    ASSERT_EQ(golden->height, 320);
    EXPECT_EQ(std::memcmp(golden->data, panel.getPixels(), 480 * 320 * 4), 0);
    delete golden;
}

// --- edges ----------------------------------------------------------------------------------

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct EdgeCase {
    const char* name;
    bool staysInClip;  // triangles and images: nothing outside the clip rectangle
    // Runs twice on each panel, so it has to pop whatever it pushes.
    std::function<void(TDrawingPanelPort&)> draw;
};

std::vector<EdgeCase> edgeCases() {
    // A string literal lives for the whole program, so the captured pointer stays valid after this
    // function returns. Its length, 28, is repeated in the drawText call.
    const uint8_t* text = reinterpret_cast<const uint8_t*>("Wide glyph run past the edge");
    std::vector<EdgeCase> cases = {
        {"wide lines across every edge", false,
         [](TDrawingPanelPort& p) {
             // Covers a fractional width and, with 33, a line wider than the whole 23 x 17 panel.
             for (double w : {1.0, 1.5, 4.0, 33.0}) {
                 p.drawLine(-10, 3, 50, 3, w);
                 p.drawLine(3, -10, 3, 50, w);
                 p.drawLine(-20, -20, 60, 60, w);
                 p.drawLine(p.width, 0, p.width, p.height, w);
                 p.drawLine(0, p.height, p.width, p.height, w);
                 p.drawLine(p.width - 0.5, p.height - 0.5, p.width + 100, p.height + 1, w);
             }
         }},
        {"rotated images over the edges", true,
         [](TDrawingPanelPort& p) {
             for (double angle : {0.3, 1.2, 2.5, -0.7}) {
                 pushRotateScaleTransform(p.width / 2.0, p.height / 2.0, angle, 2, 3);
                 p.drawImage("blend.png", -20, -20, p.width + 40, p.height + 40, 0, 0, 32, 32);
                 p.drawImage("indexed.png", p.width - 4, p.height - 4, 30, 30, 0, 0, 16, 16);
                 popTransform();
             }
         }},
        {"images, mirrored and stretched, over the edges", true,
         [](TDrawingPanelPort& p) {
             p.drawImage("blend.png", -7, -3, 50, 50, 0, 0, 32, 32);
             // Negative extents mirror both axes: on a 23 x 17 panel the image runs from (28, 22)
             // back to (-32, -38) and covers everything.
             p.drawImage("blend.png", p.width + 5, p.height + 5, -60, -60, 3, 3, 29, 29);
             // The source rectangle runs from 31 to 36 in an image of 32 pixels, so this case
             // tests the limits of reading too. Only the last panel pixel is hit.
             p.drawImage("blend.png", p.width - 1, p.height - 1, 1000, 1000, 31, 31, 5, 5);
             p.drawTiledImage("tile.png", -13, -9, 80, 80, 0, 0, 16, 16, -7, 11);
         }},
        {"triangles crossing the clip", true,
         [](TDrawingPanelPort& p) {
             const float big[] = {-50, -50, 100, 10, 10, 100, 120, 120};
             p.drawPolygon(5, big, 4, "", nullptr);
             const float uv[] = {0, 0, 31, 0, 0, 31, 31, 31};
             p.drawPolygon(6, big, 4, "blend.png", uv);
             // The corners lie at 23 and 17, one past the last column and row, where an off-by-one
             // in the fill would write outside.
             const float edge[] = {0, 0, float(p.width), 0, float(p.width), float(p.height)};
             p.drawPolygon(5, edge, 3, "", nullptr);
         }},
        {"glyph runs past every edge", false,
         [text](TDrawingPanelPort& p) {
             for (int x : {-30, -5, 0, p.width - 8, p.width - 1}) {
                 for (int y : {-20, -3, p.height - 5}) {
                     p.drawText("arial", 30, "us", x, y, text, 28, 1, ColorF{1, 1, 1, 1}, true, 3, 3,
                                ColorF{0, 0, 0, 1});
                 }
             }
         }},
        {"NaN, infinite and huge coordinates", true,
         [](TDrawingPanelPort& p) {
             // NaN fails every ordered comparison, so a clamp that only tests for too small or too
             // large can let it through.
             for (double v : {kNaN, kInf, -kInf, 1e300, -1e300}) {
                 p.drawRectangle(v, 0, 10, v, false);
                 p.drawImage("blend.png", v, v, 10, v, 0, 0, 32, 32);
                 p.drawImage("blend.png", 0, 0, v, v, 0, 0, 32, 32);
                 p.drawTiledImage("tile.png", v, 0, v, 10, 0, 0, 16, 16, 0, 0);
                 const float fv = static_cast<float>(v);
                 const float tri[] = {fv, 0, 5, fv, 10, 10};
                 p.drawPolygon(5, tri, 3, "", nullptr);
                 p.blitPixels(v, v, v, 10, reinterpret_cast<const uint8_t*>("abcdefgh"), 2, 8, 0, 0, 1, 1,
                              nullptr, true, 2, 1);
                 // Here the image's own coordinates are ordinary, and the bad values arrive
                 // through the transform.
                 pushRotateScaleTransform(v, 0, v, v, 1);
                 p.drawImage("blend.png", 0, 0, 10, 10, 0, 0, 32, 32);
                 popTransform();
             }
         }},
    };
    return cases;
}

// Each case draws twice on a fresh panel of each pixel type. The first pass has no clip set and
// relies on ASan alone; the second is clipped, starts from a zeroed block, and any byte that is
// not zero outside the clip fails.
TEST(PanelEdges, NothingIsWrittenOutsideThePixelsOrTheClip) {
    // Supplies the face "arial" that the glyph case draws with.
    panel_test::ArialFolder fonts;
    MemoryBitmaps images;
    addSceneImages(images);
    pushColorEffect(ColorF{1, 0.5f, 0.25f, 0.75f}, 1);
    for (const EdgeCase& c : edgeCases()) {
        for (int type : {0, 1, 2, 3, 4, 5, 6, 7}) {
            SCOPED_TRACE(std::string(c.name) + ", pixel type " + std::to_string(type));
            // A block exactly the panel's size, so that ASan sees any write past it.
            TDrawingPanelPixelBuffer panel(nullptr, 23, 17, type, 0);
            CurrentPanel current(&panel);
            // Must follow CurrentPanel, whose constructor empties the colour stack.
            pushColorEffect(ColorF{1, 0.5f, 0.25f, 0.75f}, 1);
            c.draw(panel);
            panel.setClipRect(4, 3, 9, 7);
            TDrawingPanelPixelBuffer reference(nullptr, 23, 17, type, 0);
            const size_t bytes = static_cast<size_t>(panel.getPitch()) * panel.height;
            if (bytes == 0) continue;
            // Wipes what the unclipped pass left; otherwise its pixels would count as writes
            // outside the clip.
            std::memset(panel.getPixels(), 0, bytes);
            c.draw(panel);
            // Lines and glyphs have still run both passes under ASan; only the byte check is
            // skipped for them.
            if (!c.staysInClip) continue;
            const int size = panel.bytesPerPixel;
            for (int y = 0; y < panel.height; ++y) {
                for (int x = 0; x < panel.width; ++x) {
                    // The clip (4, 3, 9, 7) ends before x = 4 + 9 = 13 and y = 3 + 7 = 10. These
                    // bounds must change together with the setClipRect call.
                    if (x >= 4 && x < 13 && y >= 3 && y < 10) continue;
                    const uint8_t* p = panel.getPixels() + y * panel.getPitch() + x * size;
                    for (int k = 0; k < size; ++k) ASSERT_EQ(p[k], 0) << x << "," << y;
                }
            }
        }
    }
    clearColorTransforms();
    clearImageCache();
}

}  // namespace

}  // namespace reference_scene_test

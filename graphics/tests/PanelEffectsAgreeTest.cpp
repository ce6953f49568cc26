// Pictures under colour effects, and the pixels a textured square covers, on the GL screen and on
// the software panel: the software panel multiplies texels by the effect's colour and blends by
// its mode as the screen does, and its textured triangles cover the pixels whose centres lie
// inside, as the screen's do. Both frames of the effects scene go under $KELNO_TEST_PNG_DIR as
// panel_effects_gl.png and panel_effects_software.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <utility>

#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/tests/RecordingPanel.h"
#include "graphics/tests/ScreenTestSupport.h"
#include "scriptlib/TTransform2D.h"
#include "testing/graphics/GlesFixture.h"
#include "testing/graphics/MemoryBitmaps.h"

// Everything below is local to this file (the tests build in unity batches).
namespace panel_effects_test {

namespace {

using namespace screen_test;
using testing_support::MemoryBitmaps;

struct Pictures {
    Frame565 gl, software;
};

class PanelEffects : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        images.add("orange.png", MemoryBitmaps::solid(24, 24, 0xFF8000FFu));
        images.add("white.png", MemoryBitmaps::solid(24, 24, 0xFFFFFFFFu));
        // Half transparent teal: the effect's alpha multiplies the texels' own.
        images.add("teal.png", MemoryBitmaps::solid(16, 16, 0x00C0A080u));
    }

    Pictures both(const std::function<void()>& scene) {
        Pictures pictures;
        TDrawingPanelPixelBuffer software(nullptr, kGameWidth, kGameHeight, 2, 0);
        {
            CurrentPanel current(&software);
            scene();
        }
        pictures.software = reduceTo565(software);
        {
            CurrentPanel current(screen);
            scene();
        }
        pictures.gl = readGameFrame();
        return pictures;
    }

    MemoryBitmaps images;
};

void fill(ColorF colour, int x, int y, int w, int h) {
    pushColorEffect(colour, 1);
    Draw_Rectangle(x, y, w, h);
    popColorTransform();
}

// Every kind of picture the two panels draw through the colour stack, side by side.
void drawPictures() {
    Draw_Image("orange.png", 16, 16, 24, 24, 0, 0, 24, 24);
    Draw_Image("teal.png", 56, 16, 16, 16, 0, 0, 16, 16);
    Draw_Image("orange.png", 88, 16, 48, 48, 0, 0, 24, 24);
    Draw_TiledImage("orange.png", 152, 16, 60, 40, 0, 0, 24, 24, 0, 0);
    const float square[] = {232, 16, 272, 16, 272, 56, 232, 56};
    const float corners[] = {0, 0, 24, 0, 24, 24, 0, 24};
    Draw_Polygon(6, square, 4, "orange.png", corners);
    pushRotateScaleTransform(320, 36, 0.5, 1, 1);
    Draw_Image("orange.png", 300, 16, 40, 40, 0, 0, 24, 24);
    popTransform();
}

int countDiffering(const Pictures& pictures, int& compared) {
    int differing = 0;
    compared = 0;
    for (int y = 0; y < kGameHeight; ++y) {
        for (int x = 0; x < kGameWidth; ++x) {
            // Off every edge, where the screen's smoothing of stretched pictures does not reach.
            if (!uniformAround(pictures.software, x, y)) continue;
            ++compared;
            const size_t i = size_t(y) * kGameWidth + x;
            if (differs(pictures.gl[i], pictures.software[i]) && ++differing <= 10) {
                ADD_FAILURE() << "pixel " << x << "," << y << ": GL " << describe(pictures.gl[i])
                              << ", software " << describe(pictures.software[i]);
            }
        }
    }
    return differing;
}

// One row per effect over a grey and a black stripe: tinted, faded, added, darkened and
// premultiplied pictures come out alike. Untinted software pictures differ on every row.
TEST_F(PanelEffects, PicturesUnderEveryEffectModeAgree) {
    const struct {
        ColorF colour;
        int mode;
    } effects[] = {
        {{1, 0.5f, 0.25f, 1}, 1},    // tinted
        {{1, 1, 1, 0.5f}, 1},        // faded
        {{0.5f, 0.5f, 1, 0.5f}, 0},  // its colour in place of the texels': additive on the screen
        {{0.5f, 0.25f, 1, 1}, 2},    // negated: darkens by the colour
        {{0.25f, 0.5f, 0, 0.75f}, 3},
    };
    const Pictures pictures = both([&] {
        fill(ColorF{0.4f, 0.4f, 0.4f, 1}, 0, 0, kGameWidth, kGameHeight);
        int row = 0;
        for (const auto& effect : effects) {
            const double top = row++ * 60.0;
            fill(ColorF{0, 0, 0, 1}, 0, int(top) + 30, kGameWidth, 30);
            TTransform2D down;
            down.translate(0, top);
            pushTransform(down);
            pushColorEffect(effect.colour, effect.mode);
            drawPictures();
            popColorTransform();
            popTransform();
        }
    });
    testing_support::writePng("panel_effects_gl", expand565(pictures.gl).data(), kGameWidth, kGameHeight, 4);
    testing_support::writePng("panel_effects_software", expand565(pictures.software).data(), kGameWidth,
                              kGameHeight, 4);
    int compared = 0;
    EXPECT_EQ(countDiffering(pictures, compared), 0);
    EXPECT_GT(compared, kGameWidth * kGameHeight * 7 / 10);
}

// A 24 x 24 square of two textured triangles covers 24 x 24 pixels, from its top-left corner
// on, on both panels: as a textured fan, as an image turned a whole quarter, and in a panel's
// geometry.
TEST_F(PanelEffects, TexturedSquareCoversItsOwnSize) {
    const struct {
        const char* name;
        std::function<void()> draw;
    } cases[] = {
        {"textured fan",
         [] {
             const float square[] = {100, 100, 124, 100, 124, 124, 100, 124};
             const float corners[] = {0, 0, 24, 0, 24, 24, 0, 24};
             Draw_Polygon(6, square, 4, "white.png", corners);
         }},
        {"image turned a quarter",
         [] {
             pushRotateScaleTransform(112, 112, 1.5707963267948966, 1, 1);
             Draw_Image("white.png", 100, 100, 24, 24, 0, 0, 24, 24);
             popTransform();
         }},
    };
    for (const auto& k : cases) {
        const Pictures pictures = both([&] {
            fill(ColorF{0, 0, 0, 1}, 0, 0, kGameWidth, kGameHeight);
            k.draw();
        });
        for (const Frame565* frame : {&pictures.gl, &pictures.software}) {
            const char* panel = frame == &pictures.gl ? "GL" : "software";
            int lit = 0, left = kGameWidth, top = kGameHeight, right = -1, bottom = -1;
            for (int y = 0; y < kGameHeight; ++y) {
                for (int x = 0; x < kGameWidth; ++x) {
                    if ((*frame)[size_t(y) * kGameWidth + x] == 0) continue;
                    ++lit;
                    left = std::min(left, x), top = std::min(top, y);
                    right = std::max(right, x), bottom = std::max(bottom, y);
                }
            }
            EXPECT_EQ(lit, 24 * 24) << k.name << ", " << panel;
            EXPECT_EQ(left, 100) << k.name << ", " << panel;
            EXPECT_EQ(top, 100) << k.name << ", " << panel;
            EXPECT_EQ(right, 123) << k.name << ", " << panel;
            EXPECT_EQ(bottom, 123) << k.name << ", " << panel;
        }
    }
}

// A particle's image whose sides are not powers of two (6 x 6 in an 8 x 8 texture), stretched
// eightfold as a smoothly sampled batch: the screen samples only the image's own texels, so the
// quad's last rows and columns are as white as its middle, not darkened towards the padding.
TEST_F(PanelEffects, StretchedParticleImageKeepsItsEdges) {
    images.add("dot.png", MemoryBitmaps::solid(6, 6, 0xFFFFFFFFu));
    const float l = 100, t = 100, r = 148, b = 148;
    const float positions[] = {l, t, r, t, r, b, r, b, l, b, l, t};
    const float texture[] = {0, 0, 1, 0, 1, 1, 1, 1, 0, 1, 0, 0};
    float colours[24];
    std::fill(std::begin(colours), std::end(colours), 1.0f);
    const Pictures pictures = both([&] {
        fill(ColorF{0, 0, 0, 1}, 0, 0, kGameWidth, kGameHeight);
        Draw_TriangleBatch("dot.png", 1, positions, texture, colours, 6);
    });
    const uint16_t white = 0xFFFF;
    int darkened = 0;
    for (int i = 100; i < 148; ++i) {
        for (const auto& [x, y] :
             {std::pair{i, 147}, std::pair{147, i}, std::pair{i, 100}, std::pair{100, i}}) {
            const uint16_t gl = pictures.gl[size_t(y) * kGameWidth + x];
            if (differs(gl, white) && ++darkened <= 5) {
                ADD_FAILURE() << "GL edge pixel " << x << "," << y << " " << describe(gl);
            }
            EXPECT_FALSE(differs(pictures.software[size_t(y) * kGameWidth + x], white)) << x << "," << y;
        }
    }
    EXPECT_EQ(darkened, 0);
}

}  // namespace

}  // namespace panel_effects_test

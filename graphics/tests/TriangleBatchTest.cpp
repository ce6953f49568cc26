// Triangle batches (Draw_TriangleBatch): the blend modes, the vertex colours, the texture
// coordinates and the drawing transform on the GL screen and on the software panel, read back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/tests/RecordingPanel.h"
#include "graphics/tests/ScreenTestSupport.h"
#include "scriptlib/TTransform2D.h"
#include "testing/graphics/GlesFixture.h"
#include "testing/graphics/MemoryBitmaps.h"

// Everything below is local to this file (the tests build in unity batches).
namespace triangle_batch_test {

namespace {

using namespace screen_test;
using testing_support::MemoryBitmaps;

// Quads as two triangles each, with their texture coordinates and one colour per quad.
struct Batch {
    std::vector<float> positions, texture, colours;

    void quad(float x, float y, float w, float h, ColorF colour, float u0 = 0, float u1 = 1) {
        const float corners[6][4] = {{x, y, u0, 0},         {x + w, y, u1, 0}, {x + w, y + h, u1, 1},
                                     {x + w, y + h, u1, 1}, {x, y + h, u0, 1}, {x, y, u0, 0}};
        for (const auto& c : corners) {
            positions.insert(positions.end(), {c[0], c[1]});
            texture.insert(texture.end(), {c[2], c[3]});
            colours.insert(colours.end(), {colour.r, colour.g, colour.b, colour.a});
        }
    }
    void draw(const char* image, int mode) const {
        Draw_TriangleBatch(image, mode, positions.data(), texture.data(), colours.data(), count());
    }
    int count() const { return int(positions.size() / 2); }
};

uint16_t to565(float r, float g, float b) {
    auto field = [](float v, int top) { return int(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * top)); };
    return uint16_t(field(r, 31) << 11 | field(g, 63) << 5 | field(b, 31));
}

void fillBackground(ColorF colour) {
    pushColorEffect(colour, 1);
    Draw_Rectangle(0, 0, kGameWidth, kGameHeight);
    popColorTransform();
}

// Draws the same scene on the screen and on a software panel; gives both pictures.
struct Pictures {
    Frame565 gl, software;
};

class TriangleBatch : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Orange (1, 0.5, 0), and an image whose left half is red and right half blue.
        images.add("orange.png", MemoryBitmaps::solid(16, 16, 0xFF8000FFu));
        images.add("halves.png",
                   MemoryBitmaps::rgba(16, 16, [](int x, int) { return x < 8 ? 0xFF0000FFu : 0x0000FFFFu; }));
    }

    template <typename Scene>
    Pictures both(Scene scene) {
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

uint16_t at(const Frame565& frame, int x, int y) {
    return frame[size_t(y) * kGameWidth + x];
}

void expectColour(const Pictures& pictures, int x, int y, uint16_t expected, const char* name) {
    EXPECT_FALSE(differs(at(pictures.gl, x, y), expected))
        << name << ": GL " << describe(at(pictures.gl, x, y)) << ", expected " << describe(expected);
    EXPECT_FALSE(differs(at(pictures.software, x, y), expected))
        << name << ": software " << describe(at(pictures.software, x, y)) << ", expected "
        << describe(expected);
}

// Orange at half alpha over (0.25, 0.5, 0.75); a mode outside 0..3 blends with the function an
// earlier batch (drawn elsewhere) left behind.
TEST_F(TriangleBatch, BlendModesAndVertexColours) {
    const ColorF background{0.25f, 0.5f, 0.75f, 1};
    const ColorF half{1, 1, 1, 0.5f};
    const struct {
        const char* name;
        int before;  // -1: no earlier batch
        int mode;
        ColorF colour;
        uint16_t expected;
    } cases[] = {
        {"0 adds", -1, 0, half, to565(0.75f, 0.75f, 0.75f)},
        {"1 blends", -1, 1, half, to565(0.625f, 0.5f, 0.375f)},
        {"2 darkens by the colour", -1, 2, half, to565(0, 0.25f, 0.75f)},
        {"3 premultiplied", -1, 3, half, to565(1, 0.75f, 0.375f)},
        {"the colour tints the image", -1, 1, ColorF{0, 1, 1, 1}, to565(0, 0.5f, 0)},
        {"7 after 0 adds", 0, 7, half, to565(0.75f, 0.75f, 0.75f)},
        {"7 after 2 darkens", 2, 7, half, to565(0, 0.25f, 0.75f)},
    };
    for (const auto& k : cases) {
        const Pictures pictures = both([&] {
            fillBackground(background);
            if (k.before >= 0) {
                Batch elsewhere;
                elsewhere.quad(300, 200, 16, 16, half);
                elsewhere.draw("orange.png", k.before);
            }
            Batch batch;
            batch.quad(100, 100, 32, 32, k.colour);
            batch.draw("orange.png", k.mode);
        });
        expectColour(pictures, 116, 116, k.expected, k.name);
        expectColour(pictures, 90, 116, to565(0.25f, 0.5f, 0.75f), k.name);
    }
}

// Two quads in one call (one draw on the screen), one of them showing only the image's right
// half, under a drawing transform that moves everything by (50, 20).
TEST_F(TriangleBatch, OneCallUnderTheDrawingTransform) {
    const ColorF white{1, 1, 1, 1};
    int draws = 0;
    const Pictures pictures = both([&] {
        fillBackground(ColorF{0, 0, 0, 1});
        TTransform2D moved;
        moved.translate(50, 20);
        pushTransform(moved);
        Batch batch;
        batch.quad(10, 10, 32, 32, white);
        batch.quad(100, 10, 32, 32, white, 0.5f, 1);
        const int before = glCalls().drawArrays;
        batch.draw("halves.png", 1);
        draws = glCalls().drawArrays - before;
        popTransform();
    });
    EXPECT_EQ(draws, 1);
    expectColour(pictures, 60 + 4, 30 + 16, to565(1, 0, 0), "left half");
    expectColour(pictures, 60 + 28, 30 + 16, to565(0, 0, 1), "right half");
    expectColour(pictures, 150 + 4, 30 + 16, to565(0, 0, 1), "right half stretched");
    expectColour(pictures, 150 + 28, 30 + 16, to565(0, 0, 1), "right half stretched");
    expectColour(pictures, 20, 20, to565(0, 0, 0), "the untransformed place");
}

// Turned, overlapping, translucent quads: both panels agree away from the edges.
TEST_F(TriangleBatch, ScreenAndSoftwareAgreeOffEdges) {
    const Pictures pictures = both([&] {
        fillBackground(ColorF{0.2f, 0.2f, 0.2f, 1});
        Batch batch;
        const ColorF colours[] = {{1, 1, 1, 0.75f}, {0.2f, 1, 0.4f, 0.75f}, {0.5f, 0.5f, 1, 1}};
        for (int i = 0; i < 3; ++i) {
            const double a = 0.3 * (i + 1), cx = 150 + 60 * i, cy = 150 + 20 * i;
            const double corner[6][2] = {{-40, -40}, {40, -40}, {40, 40}, {40, 40}, {-40, 40}, {-40, -40}};
            const float uv[6][2] = {{0, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 1}, {0, 0}};
            for (int k = 0; k < 6; ++k) {
                const double x = corner[k][0], y = corner[k][1];
                batch.positions.push_back(float(cx + x * std::cos(a) - y * std::sin(a)));
                batch.positions.push_back(float(cy + x * std::sin(a) + y * std::cos(a)));
                batch.texture.insert(batch.texture.end(), {uv[k][0], uv[k][1]});
                batch.colours.insert(batch.colours.end(),
                                     {colours[i].r, colours[i].g, colours[i].b, colours[i].a});
            }
        }
        batch.draw("halves.png", 1);
    });
    testing_support::writePng("triangle_batch_gl", expand565(pictures.gl).data(), kGameWidth, kGameHeight, 4);
    testing_support::writePng("triangle_batch_software", expand565(pictures.software).data(), kGameWidth,
                              kGameHeight, 4);
    int compared = 0, differing = 0;
    for (int y = 0; y < kGameHeight; ++y) {
        for (int x = 0; x < kGameWidth; ++x) {
            if (!uniformAround(pictures.software, x, y)) continue;
            ++compared;
            if (differs(at(pictures.gl, x, y), at(pictures.software, x, y)) && ++differing <= 10) {
                ADD_FAILURE() << "pixel " << x << "," << y << ": GL " << describe(at(pictures.gl, x, y))
                              << ", software " << describe(at(pictures.software, x, y));
            }
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(compared, kGameWidth * kGameHeight * 8 / 10);
}

TEST(TriangleBatchForwarding, CallsThatDrawNothing) {
    Batch batch;
    batch.quad(0, 0, 8, 8, ColorF{1, 1, 1, 1});
    RecordingPanel recording;
    CurrentPanel current(&recording);
    Draw_TriangleBatch("", 1, batch.positions.data(), batch.texture.data(), batch.colours.data(), 6);
    Draw_TriangleBatch("a.png", 1, nullptr, batch.texture.data(), batch.colours.data(), 6);
    Draw_TriangleBatch("a.png", 1, batch.positions.data(), nullptr, batch.colours.data(), 6);
    Draw_TriangleBatch("a.png", 1, batch.positions.data(), batch.texture.data(), nullptr, 6);
    Draw_TriangleBatch("a.png", 1, batch.positions.data(), batch.texture.data(), batch.colours.data(), 2);
    EXPECT_TRUE(recording.calls.empty());
    // Only whole triangles go on.
    Draw_TriangleBatch("a.png", 3, batch.positions.data(), batch.texture.data(), batch.colours.data(), 5);
    ASSERT_EQ(recording.calls.size(), 1u);
    EXPECT_EQ(recording.calls[0].values, (std::vector<double>{3, 3}));
}

// Every colour type of the software panel takes the batch's colours in its own layout; the
// indexed and two-byte types are not drawn.
TEST(TriangleBatchSoftware, EveryPixelType) {
    MemoryBitmaps images;
    images.add("white.png", MemoryBitmaps::solid(4, 4, 0xFFFFFFFFu));
    Batch batch;
    batch.quad(2, 2, 8, 8, ColorF{1, 0.5f, 0, 1});
    const struct {
        int type;
        bool drawn;
    } cases[] = {{0, false}, {1, true}, {2, true}, {3, true}, {4, true}, {5, true}, {6, true}, {7, false}};
    for (const auto& k : cases) {
        TDrawingPanelPixelBuffer panel(nullptr, 12, 12, k.type, 0);
        CurrentPanel current(&panel);
        batch.draw("white.png", 1);
        if (!k.drawn) {
            EXPECT_TRUE(panel.isClear) << k.type;
            continue;
        }
        const uint8_t* p = panel.getPixels() + 5 * panel.getPitch() + 5 * panel.bytesPerPixel;
        int rgb[3] = {p[0], p[1], p[2]};
        if (k.type == 3 || k.type == 4) std::swap(rgb[0], rgb[2]);
        if (k.type == 5 || k.type == 6) {
            const int word = p[0] | p[1] << 8, greenBits = k.type == 6 ? 6 : 5;
            rgb[0] = (word >> (k.type == 6 ? 11 : 10) & 31) << 3;
            rgb[1] = (word >> 5 & ((1 << greenBits) - 1)) << (8 - greenBits);
            rgb[2] = (word & 31) << 3;
        }
        // Orange, give or take what a 15- or 16-bit field keeps.
        EXPECT_NEAR(rgb[0], 255, 8) << k.type;
        EXPECT_NEAR(rgb[1], 128, 8) << k.type;
        EXPECT_NEAR(rgb[2], 0, 8) << k.type;
    }
}

// Unknown images, corners at infinity or NaN and texture coordinates far outside the image draw
// nothing or stay inside the panel.
TEST(TriangleBatchSoftware, BadInputStaysInside) {
    MemoryBitmaps images;
    images.add("white.png", MemoryBitmaps::solid(4, 4, 0xFFFFFFFFu));
    TDrawingPanelPixelBuffer panel(nullptr, 64, 64, 2, 0);
    CurrentPanel current(&panel);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float positions[] = {0, 0, 1e30f, 0, 0, 40, nan, 0, 10, 0, 0, 10, -inf, -inf, inf, 0, 0, inf};
    const float texture[] = {-1e30f, 0, 1e30f, nan, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    float colours[36];
    for (float& c : colours) c = 1;
    Draw_TriangleBatch("missing.png", 1, positions, texture, colours, 3);
    EXPECT_TRUE(panel.isClear);
    Draw_TriangleBatch("white.png", 1, positions, texture, colours, 9);
    // The first triangle reaches far to the right, sampled at the image's edges; the others draw
    // nothing.
    EXPECT_EQ(testing_support::panelRgbAt(panel, 1, 1), 0xFFFFFFu);
    EXPECT_EQ(testing_support::panelRgbAt(panel, 62, 30), 0xFFFFFFu);
    EXPECT_EQ(testing_support::panelRgbAt(panel, 5, 50), 0u);
}

}  // namespace

}  // namespace triangle_batch_test

// Panel geometry: triangles and fans textured from an off-screen panel (getPanelTexture,
// drawPanelGeometry) on the software panel and on the GL screen, which agree off the edges.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graphics/DrawingStacks.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TDrawingPanelTexture.h"
#include "graphics/tests/PanelTestSupport.h"
#include "graphics/tests/RecordingPanel.h"
#include "graphics/tests/ScreenTestSupport.h"
#include "scriptlib/TTransform2D.h"
#include "testing/graphics/GlesFixture.h"

// Everything below is local to this file (the tests build in unity batches).
namespace panel_geometry_test {

namespace {

using namespace screen_test;
using panel_test::pixelAt;

// Four quadrants of a 40 x 40 source: red, green / blue, yellow.
void paintQuadrants(TDrawingPanelPort& source) {
    const struct {
        double x, y;
        ColorF colour;
    } quadrants[] = {
        {0, 0, {1, 0, 0, 1}}, {20, 0, {0, 1, 0, 1}}, {0, 20, {0, 0, 1, 1}}, {20, 20, {1, 1, 0, 1}}};
    for (const auto& q : quadrants) {
        pushColorEffect(q.colour, 1);
        source.drawRectangle(q.x, q.y, 20, 20, false);
        popColorTransform();
    }
}

// The source stretched twice over (100, 50, 80, 80), as one fan or as two triangles.
std::vector<float> quad(int mode) {
    const float tl[] = {100, 50, 0, 0}, tr[] = {180, 50, 40, 0}, br[] = {180, 130, 40, 40},
                bl[] = {100, 130, 0, 40};
    std::vector<float> v;
    auto add = [&](const float* p) { v.insert(v.end(), p, p + 4); };
    if (mode == 6) {
        add(tl), add(tr), add(br), add(bl);
    } else {
        add(tl), add(tr), add(br), add(br), add(bl), add(tl);
    }
    return v;
}

uint32_t rgb(TDrawingPanelPort& panel, int x, int y) {
    return pixelAt(panel, x, y) >> 8;
}

TEST(PanelGeometry, SoftwareFanAndTrianglesSampleTheSourcePanel) {
    TDrawingPanelPixelBuffer source(nullptr, 40, 40, 2, 0);
    paintQuadrants(source);
    ASSERT_EQ(getPanelTexture(&source), &source);
    for (int mode : {4, 6}) {
        TDrawingPanelPixelBuffer target(nullptr, 200, 150, 2, 0);
        const std::vector<float> v = quad(mode);
        drawPanelGeometry(&target, mode, v.data(), int(v.size() / 4), getPanelTexture(&source));
        EXPECT_EQ(rgb(target, 110, 60), 0xFF0000u) << mode;
        EXPECT_EQ(rgb(target, 170, 60), 0x00FF00u) << mode;
        EXPECT_EQ(rgb(target, 110, 120), 0x0000FFu) << mode;
        EXPECT_EQ(rgb(target, 170, 120), 0xFFFF00u) << mode;
        EXPECT_EQ(rgb(target, 95, 60), 0u) << mode;
        EXPECT_EQ(rgb(target, 185, 120), 0u) << mode;
    }
}

TEST(PanelGeometry, CallsThatDrawNothing) {
    TDrawingPanelPixelBuffer source(nullptr, 40, 40, 2, 0);
    paintQuadrants(source);
    const std::vector<float> fan = quad(6);
    RecordingPanel recording;
    const struct {
        const char* name;
        int mode;
        const float* vertices;
        int count;
        TPanelInterface* texture;
    } cases[] = {
        {"strip mode", 5, fan.data(), 4, &source},   {"polygon mode", 9, fan.data(), 4, &source},
        {"two vertices", 6, fan.data(), 2, &source}, {"no vertices", 6, nullptr, 4, &source},
        {"no texture", 6, fan.data(), 4, nullptr},
    };
    for (const auto& k : cases) {
        TDrawingPanelPixelBuffer target(nullptr, 200, 150, 2, 0);
        drawPanelGeometry(&target, k.mode, k.vertices, k.count, k.texture);
        EXPECT_EQ(rgb(target, 110, 60), 0u) << k.name;
        drawPanelGeometry(&recording, k.mode, k.vertices, k.count, k.texture);
    }
    EXPECT_TRUE(recording.calls.empty());
    EXPECT_EQ(getPanelTexture(nullptr), nullptr);
    // A panel of another kind is no texture for the software panel.
    TDrawingPanelPixelBuffer target(nullptr, 200, 150, 2, 0);
    target.drawPanelGeometry(6, fan.data(), 4, &recording);
    EXPECT_EQ(rgb(target, 110, 60), 0u);
    // A collapsed triangle covers nothing; the rest of the call still draws.
    const float flat[] = {100, 50, 0, 0, 100, 50, 0,  0, 180, 50,  40, 0,
                          100, 50, 0, 0, 180, 50, 40, 0, 100, 130, 0,  40};
    drawPanelGeometry(&target, 4, flat, 6, &source);
    EXPECT_EQ(rgb(target, 105, 55), 0xFF0000u);
}

TEST(PanelGeometry, VerticesFollowTheDrawingTransform) {
    TDrawingPanelPixelBuffer source(nullptr, 40, 40, 2, 0);
    paintQuadrants(source);
    TDrawingPanelPixelBuffer target(nullptr, 200, 150, 2, 0);
    TTransform2D shift;
    shift.translate(-90, -40);
    pushTransform(shift);
    const std::vector<float> fan = quad(6);
    drawPanelGeometry(&target, 6, fan.data(), 4, &source);
    popTransform();
    EXPECT_EQ(rgb(target, 20, 20), 0xFF0000u);
    EXPECT_EQ(rgb(target, 80, 80), 0xFFFF00u);
    EXPECT_EQ(rgb(target, 110, 60), 0u);
}

// Corners far outside the panel land on the 32-bit limits, where the triangle's doubled area
// needs more than 64 bits; the next triangle of the call still draws.
TEST(PanelGeometry, CornersAtTheIntegerLimits) {
    TDrawingPanelPixelBuffer source(nullptr, 40, 40, 2, 0);
    paintQuadrants(source);
    TDrawingPanelPixelBuffer target(nullptr, 200, 150, 2, 0);
    const float triangles[] = {-3e9f, -3e9f, 0, 0, 3e9f, -3e9f, 40, 0, -3e9f, 3e9f, 0, 40,
                               100,   50,    0, 0, 180,  50,    40, 0, 100,   130,  0, 40};
    drawPanelGeometry(&target, 4, triangles, 6, &source);
    EXPECT_EQ(rgb(target, 105, 55), 0xFF0000u);
}

class ScreenGeometry : public ScreenTest {};

// The same textured quad and a rotated fan through a texture panel on the screen and through a
// software panel on a software target agree, apart from the pixels along the triangle edges.
TEST_F(ScreenGeometry, SoftwareAndScreenAgreeOffEdges) {
    TDrawingPanelPixelBuffer software(nullptr, kGameWidth, kGameHeight, 2, 0);
    TDrawingPanelPixelBuffer softwareSource(nullptr, 40, 40, 2, 0);
    paintQuadrants(softwareSource);
    TDrawingPanelTexture textureSource(mainWindow(), 40, 40, 2, 0);
    paintQuadrants(textureSource);
    ASSERT_EQ(getPanelTexture(&textureSource), &textureSource);
    EXPECT_TRUE(textureSource.modifications->isEmpty());

    // A fan turned by 30 degrees about (320, 160), half the source's size again.
    std::vector<float> turned;
    const double a = M_PI / 6, corners[4][2] = {{-40, -40}, {40, -40}, {40, 40}, {-40, 40}};
    const float texture[4][2] = {{0, 0}, {40, 0}, {40, 40}, {0, 40}};
    for (int i = 0; i < 4; ++i) {
        const double x = corners[i][0], y = corners[i][1];
        turned.push_back(float(320 + x * std::cos(a) - y * std::sin(a)));
        turned.push_back(float(160 + x * std::sin(a) + y * std::cos(a)));
        turned.push_back(texture[i][0]);
        turned.push_back(texture[i][1]);
    }
    const std::vector<float> triangles = quad(4);
    drawPanelGeometry(&software, 4, triangles.data(), 6, &softwareSource);
    drawPanelGeometry(&software, 6, turned.data(), 4, &softwareSource);
    drawPanelGeometry(screen, 4, triangles.data(), 6, getPanelTexture(&textureSource));
    drawPanelGeometry(screen, 6, turned.data(), 4, getPanelTexture(&textureSource));

    const Frame565 expected = reduceTo565(software);
    const Frame565 frame = readGameFrame();
    testing_support::writePng("panel_geometry_software", expand565(expected).data(), kGameWidth, kGameHeight,
                              4);
    testing_support::writePng("panel_geometry_gl", expand565(frame).data(), kGameWidth, kGameHeight, 4);
    // Off edges: a pixel counts only when its whole 5 x 5 neighbourhood has one colour in the
    // software picture (inside a quadrant or outside every triangle).
    auto uniform = [&](int x, int y) { return screen_test::uniformAround(expected, x, y); };
    int compared = 0, differing = 0, coloured = 0;
    for (int y = 0; y < kGameHeight; ++y) {
        for (int x = 0; x < kGameWidth; ++x) {
            if (!uniform(x, y)) continue;
            ++compared;
            const uint16_t g = frame[size_t(y) * kGameWidth + x], s = expected[size_t(y) * kGameWidth + x];
            if (s != 0) ++coloured;
            if (differs(g, s) && ++differing <= 10) {
                ADD_FAILURE() << "pixel " << x << "," << y << ": GL " << describe(g) << ", software "
                              << describe(s);
            }
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(coloured, 8000);  // both shapes were drawn and compared inside
    EXPECT_GT(compared, kGameWidth * kGameHeight * 9 / 10);
}

}  // namespace

}  // namespace panel_geometry_test

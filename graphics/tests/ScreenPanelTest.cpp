// The GL screen panel on the headless context: clip as viewport, texture filtering per draw, the
// GL state every operation leaves behind, the blend modes read back, draw-call counts, and the
// mended faults (texture coordinates mapped into a copy, modes GLES lacks).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "graphics/DrawOperations.h"
#include "graphics/TDrawingPanelTexture.h"
#include "graphics/TFont.h"
#include "graphics/tests/PanelTestSupport.h"
#include "graphics/tests/RecordingPanel.h"
#include "graphics/tests/ScreenTestSupport.h"
#include "scriptlib/TTransform2D.h"
#include "testing/graphics/MemoryBitmaps.h"

// Everything below is local to this file (the tests build in unity batches).
namespace screen_panel_test {

namespace {

using namespace screen_test;
using testing_support::MemoryBitmaps;

class ScreenPanel : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        images.add("pic.png", MemoryBitmaps::rgba(32, 32, [](int x, int y) {
                       return uint32_t(x * 8) << 24 | uint32_t(y * 8) << 16 | 0x40FFu;
                   }));
    }
    GLint boundFilter() {
        GLint filter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
        return filter;
    }
    uint16_t at(const Frame565& frame, int x, int y) { return frame[size_t(y) * kGameWidth + x]; }

    MemoryBitmaps images;
};

TEST_F(ScreenPanel, ClipIsTheViewportAndNothingIsDrawnOutside) {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, 320, 480}));
    screen->setClipRect(10, 20, 100, 50);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{250, 370, 50, 100}));
    EXPECT_EQ(screen->getClipRect().width, 100);

    CurrentPanel current(screen);
    Draw_Rectangle(0, 0, 480, 320);
    const Frame565 frame = readGameFrame();
    for (int y = 0; y < kGameHeight; ++y) {
        for (int x = 0; x < kGameWidth; ++x) {
            const bool inside = x >= 10 && x < 110 && y >= 20 && y < 70;
            ASSERT_EQ(at(frame, x, y), inside ? 0xFFFF : 0) << x << "," << y;
        }
    }
}

TEST_F(ScreenPanel, FilteringFollowsScaleTransformAndParts) {
    struct Row {
        const char* what;
        std::function<void()> draw;
        GLint filter;
    };
    const std::vector<Row> rows = {
        {"own size", [&] { screen->drawImage("pic.png", 0, 0, 32, 32, 0, 0, 32, 32); }, GL_NEAREST},
        {"twice", [&] { screen->drawImage("pic.png", 0, 0, 64, 64, 0, 0, 32, 32); }, GL_LINEAR},
        {"own size, rotated",
         [&] {
             pushRotateScaleTransform(16, 16, 0.3, 1, 1);
             screen->drawImage("pic.png", 0, 0, 32, 32, 0, 0, 32, 32);
             popTransform();
         },
         GL_LINEAR},
        {"part at twice", [&] { screen->drawImage("pic.png", 0, 0, 32, 32, 8, 8, 16, 16); }, GL_NEAREST},
        {"part with antialias",
         [&] {
             antialiasSwitch = 1;
             screen->drawImage("pic.png", 0, 0, 32, 32, 8, 8, 16, 16);
             antialiasSwitch = 0;
         },
         GL_LINEAR},
        {"polygon over the whole image",
         [&] {
             const float points[] = {0, 0, 50, 0, 50, 50, 0, 50};
             const float uv[] = {0, 0, 32, 0, 32, 32, 0, 32};
             screen->drawPolygon(6, points, 4, "pic.png", uv);
         },
         GL_LINEAR},
        {"polygon, corners in another order",
         [&] {
             const float points[] = {0, 0, 50, 0, 50, 50, 0, 50};
             const float uv[] = {32, 0, 32, 32, 0, 32, 0, 0};
             screen->drawPolygon(6, points, 4, "pic.png", uv);
         },
         GL_NEAREST},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Bind the opposite first, so that the row's own bind shows.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                        row.filter == GL_LINEAR ? GL_NEAREST : GL_LINEAR);
        const int before = glCalls().drawArrays;
        row.draw();
        EXPECT_EQ(glCalls().drawArrays, before + 1);
        EXPECT_EQ(boundFilter(), row.filter);
    }
}

TEST_F(ScreenPanel, ASourcePastTheImageIsCutAndTheDestinationShrinks) {
    CurrentPanel current(screen);
    pushColorEffect(ColorF{1, 1, 1, 1}, 1);
    // 10 source pixels past the right edge of 32: 22 of 32 are drawn, 44 of 64 destination.
    screen->drawImage("pic.png", 100, 100, 64, 32, 10, 0, 32, 32);
    popColorTransform();
    const Frame565 frame = readGameFrame();
    EXPECT_NE(at(frame, 143, 110), 0);
    EXPECT_EQ(at(frame, 144, 110), 0);
    glCalls() = GLCallCounters();
    screen->drawImage("pic.png", 100, 100, 64, 32, 0, 0, 0, 32);
    EXPECT_EQ(glCalls().drawArrays, 0);
}

TEST_F(ScreenPanel, OperationsThatDrawNothing) {
    const float points[] = {0, 0, 50, 0, 50, 50, 0, 50};
    screen->drawPolygon(6, points, 4, "pic.png", nullptr);
    screen->drawTexturedPolygon(screen, points, 4, nullptr, nullptr, 0);
    uint8_t pixel[3];
    EXPECT_FALSE(screen->captureScreen(0, 0, 1, 1, pixel, 3, 0));
    // A panel that is no texture panel.
    TDrawingPanelPixelBuffer software(nullptr, 8, 8, 2, 0);
    screen->drawPanel(&software, 0, 0, 8, 8, 0, 0, 8, 8);
    // Mode 9 (a polygon) is no GLES mode: nothing, and no error for the next caller to find.
    screen->drawPolygon(9, points, 4, "", nullptr);
    EXPECT_EQ(glCalls().drawArrays, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ScreenPanel, TwoVerticesDrawAOnePixelLine) {
    const float points[] = {10, 40, 60, 40};
    screen->drawPolygon(6, points, 2, "", nullptr);
    const Frame565 frame = readGameFrame();
    for (int x = 10; x <= 60; ++x) EXPECT_EQ(at(frame, x, 40), 0xFFFF) << x;
    EXPECT_EQ(at(frame, 30, 39), 0);
    EXPECT_EQ(at(frame, 30, 41), 0);
    EXPECT_EQ(at(frame, 61, 40), 0);

    // Widths GL refuses draw 1 pixel wide and leave no error behind.
    for (double width : {0.0, -3.0, std::nan("")}) {
        glClear(GL_COLOR_BUFFER_BIT);
        screen->drawLine(10, 40, 60, 40, width);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << width;
        EXPECT_EQ(at(readGameFrame(), 30, 40), 0xFFFF) << width;
    }
}

// Every operation leaves blending and texturing off and the model-view matrix and its depth as
// it found them, with and without a drawing transform.
TEST_F(ScreenPanel, EveryOperationRestoresTheGLState) {
    panel_test::ArialFolder arial;
    TDrawingPanelTexture offscreen(mainWindow(), 16, 16, 2, 0);
    offscreen.drawRectangle(0, 0, 8, 8, false);
    const float fan[] = {0, 0, 40, 0, 40, 40, 0, 40};
    const float uv[] = {0, 0, 32, 0, 32, 32, 0, 32};
    const uint8_t* text = reinterpret_cast<const uint8_t*>("Hello");
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"image", [&] { screen->drawImage("pic.png", 5, 5, 40, 40, 0, 0, 32, 32); }},
        {"tiled", [&] { screen->drawTiledImage("pic.png", 0, 0, 100, 60, 0, 0, 16, 16, 3, 2); }},
        {"line", [&] { screen->drawLine(0, 0, 90, 50, 3); }},
        {"rectangle", [&] { screen->drawRectangle(3, 3, 40, 20, false); }},
        {"polygon", [&] { screen->drawPolygon(6, fan, 4, "", nullptr); }},
        {"textured polygon", [&] { screen->drawPolygon(6, fan, 4, "pic.png", uv); }},
        {"panel", [&] { screen->drawPanel(&offscreen, 50, 50, 16, 16, 0, 0, 16, 16); }},
        {"text",
         [&] {
             screen->drawText("arial", 14, "us", 10, 10, text, 5, 0, ColorF{1, 0.5f, 0, 1}, true, 1, 1,
                              ColorF{0, 0, 0, 1});
         }},
    };
    TTransform2D shift;
    shift.translate(20, 10);
    for (bool transformed : {false, true}) {
        if (transformed) pushTransform(shift);
        for (const auto& [what, draw] : operations) {
            SCOPED_TRACE(std::string(what) + (transformed ? " under a transform" : ""));
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            glTranslatef(1, 2, 0);
            GLfloat before[16], after[16];
            GLint depthBefore = 0, depthAfter = 0;
            glGetFloatv(GL_MODELVIEW_MATRIX, before);
            glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);
            const int calls = glCalls().drawArrays;
            draw();
            EXPECT_GT(glCalls().drawArrays, calls);
            EXPECT_FALSE(glIsEnabled(GL_BLEND));
            EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
            glGetFloatv(GL_MODELVIEW_MATRIX, after);
            glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
            EXPECT_EQ(depthAfter, depthBefore);
            EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        }
        if (transformed) popTransform();
    }
    glLoadIdentity();
}

TEST_F(ScreenPanel, TextBlendingDrawCountsAndAdvance) {
    panel_test::ArialFolder arial;
    const uint8_t* text = reinterpret_cast<const uint8_t*>("Hello");
    screen->drawText("arial", 14, "", 10, 10, text, 5, 1, ColorF{1, 1, 1, 1}, false, 0, 0, ColorF{});
    EXPECT_EQ(glCalls().drawArrays, 1);
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_BLEND_DST, &destination);
    EXPECT_EQ(source, GL_SRC_ALPHA);
    EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(std::vector<GLfloat>(colour, colour + 4), (std::vector<GLfloat>{1, 1, 1, 1}));

    // One call per string, also for a long one.
    glCalls() = GLCallCounters();
    const char* line = "The quick brown fox jumps over the lazy dog, again and again.";
    screen->drawText("arial", 12, "", 0, 100, reinterpret_cast<const uint8_t*>(line), int(std::strlen(line)),
                     1, ColorF{0.5f, 1, 1, 1}, false, 0, 0, ColorF{});
    EXPECT_EQ(glCalls().drawArrays, 1);
    EXPECT_EQ(glCalls().lastDrawCount, 6 * 50);  // the 50 characters with a picture

    // An advance of exactly 5 moves the pen by 5: the underline ends on pixel x + 5.
    TFont* font = getFont("arial", 14, "u");
    ASSERT_TRUE(font && font->isReady());
    font->glyphs[uint8_t('I')].advance = 5;
    glClear(GL_COLOR_BUFFER_BIT);
    screen->drawText("arial", 14, "u", 200, 200, reinterpret_cast<const uint8_t*>("I"), 1, 1,
                     ColorF{1, 1, 1, 1}, false, 0, 0, ColorF{});
    const Frame565 frame = readGameFrame();
    const int lineY = 200 + font->ascent + 2;
    EXPECT_NE(at(frame, 205, lineY), 0);
    EXPECT_EQ(at(frame, 206, lineY), 0);

    // The shadow's underline turns texturing off; the text drawn after it still gets its glyphs,
    // not solid boxes.
    const auto textPixels = [&](bool shadow) {
        glClear(GL_COLOR_BUFFER_BIT);
        screen->drawText("arial", 14, "u", 200, 100, text, 5, 1, ColorF{1, 1, 1, 1}, shadow, 0, 60,
                         ColorF{1, 0, 0, 1});
        const Frame565 picture = readGameFrame();
        std::vector<uint16_t> region;
        for (int y = 100; y < 100 + font->ascent; ++y) {
            for (int x = 200; x < 260; ++x) region.push_back(at(picture, x, y));
        }
        return region;
    };
    EXPECT_EQ(textPixels(true), textPixels(false));

    // Text wholly off the window is skipped before the font's texture is touched.
    glCalls() = GLCallCounters();
    screen->drawText("arial", 14, "", 480, 10, text, 5, 1, ColorF{1, 1, 1, 1}, false, 0, 0, ColorF{});
    screen->drawText("arial", 14, "", -400, 10, text, 5, 1, ColorF{1, 1, 1, 1}, false, 0, 0, ColorF{});
    EXPECT_EQ(glCalls().drawArrays, 0);
}

TEST_F(ScreenPanel, TiledImageIsOneDrawCall) {
    screen->drawTiledImage("pic.png", 0, 0, 480, 320, 0, 0, 16, 16, 5, -3);
    EXPECT_EQ(glCalls().drawArrays, 1);
    EXPECT_EQ(glCalls().lastDrawMode, GLenum(GL_TRIANGLES));
    // 31 columns (the first starting 5 left of 0) by 20 rows (a negative offset starts the grid
    // inside, at 3).
    EXPECT_EQ(glCalls().lastDrawCount, 6 * 31 * 20);
    // A rectangle far larger than the screen costs only what the clip shows.
    glCalls() = GLCallCounters();
    screen->drawTiledImage("pic.png", -1e9, -1e9, 2e9, 2e9, 0, 0, 1, 1, 0, 0);
    EXPECT_EQ(glCalls().drawArrays, 1);
    EXPECT_EQ(glCalls().lastDrawCount, 6 * 480 * 320);
    // Under a transform the clip cannot bound the tiles: their number is capped instead.
    glCalls() = GLCallCounters();
    pushRotateScaleTransform(240, 160, 0.1, 1, 1);
    screen->drawTiledImage("pic.png", -1e9, -1e9, 2e9, 2e9, 0, 0, 1, 1, 0, 0);
    popTransform();
    EXPECT_EQ(glCalls().drawArrays, 1);
    EXPECT_EQ(glCalls().lastDrawCount, 6 * 65536);
}

// Over grey 0.5, a rectangle in (1, 0, 0, 0.5) in each effect mode.
TEST_F(ScreenPanel, BlendModesReadBack) {
    struct Row {
        int mode;
        double red, green, blue;
    };
    const Row rows[] = {{1, 0.75, 0.25, 0.25}, {0, 1, 0.5, 0.5}, {2, 0.25, 0.5, 0.5}, {3, 1, 0.25, 0.25}};
    CurrentPanel current(screen);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        pushColorEffect(ColorF{0.5f, 0.5f, 0.5f, 1}, 1);
        Draw_Rectangle(0, 0, 480, 320);
        popColorTransform();
        pushColorEffect(ColorF{1, 0, 0, 0.5f}, row.mode);
        Draw_Rectangle(100, 100, 50, 50);
        popColorTransform();
        const uint16_t p = at(readGameFrame(), 120, 120);
        EXPECT_LE(std::abs(red5(p) - row.red * 31), 1.0) << describe(p);
        EXPECT_LE(std::abs(green6(p) - row.green * 63), 1.0) << describe(p);
        EXPECT_LE(std::abs(blue5(p) - row.blue * 31), 1.0) << describe(p);
    }
}

// The texture coordinates are mapped into a copy: a caller drawing its array twice gets the same
// picture both times and keeps its array.
TEST_F(ScreenPanel, ATexturedPolygonArrayDrawsTheSameTwice) {
    const float points[] = {10, 10, 200, 30, 150, 200, 20, 150};
    float uv[] = {0, 0, 32, 0, 32, 32, 4, 28};
    const std::vector<float> original(uv, uv + 8);
    screen->drawPolygon(6, points, 4, "pic.png", uv);
    const Frame565 first = readGameFrame();
    EXPECT_EQ(std::vector<float>(uv, uv + 8), original);
    glClear(GL_COLOR_BUFFER_BIT);
    screen->drawPolygon(6, points, 4, "pic.png", uv);
    EXPECT_EQ(readGameFrame(), first);
    EXPECT_NE(at(first, 60, 60), 0);
}

}  // namespace

}  // namespace screen_panel_test

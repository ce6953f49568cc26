// The drawing vocabulary against a recording panel: the current and off-screen panels, the
// default tiling, the two stacks, the Draw_* forwarding, wrapped text and curves.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/TList.h"
#include "base/TStringList.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TFont.h"
#include "graphics/TWindow.h"
#include "graphics/hooks.h"
#include "graphics/tests/PanelTestSupport.h"
#include "graphics/tests/RecordingPanel.h"
#include "scriptlib/TColorTransform.h"
#include "scriptlib/TTransform2D.h"
#include "testing/ScopedSeam.h"

namespace {

// --- panels -------------------------------------------------------------------------------------

TEST(DrawingPanels, CreateFollowsTheCurrentPanelAndItsLimits) {
    TDrawingPanelPixelBuffer screen(nullptr, 480, 320, 2, 0);
    CurrentPanel current(&screen);
    struct Case {
        const char* name;
        int width, height, bits;
        bool made;
        int madeWidth, madeHeight, type;
    };
    // A width of 2000 is cut to 1024 although the current panel is only 480 wide. Zero sizes still
    // give a panel, negative ones give null. The pixel type is 1 for 24 bits and 2 for 32 bits,
    // and 16 bits also ends up as type 2.
    const Case cases[] = {
        {"wide 32 bits", 2000, 10, 32, true, 1024, 10, 2}, {"empty 24 bits", 0, 0, 24, true, 0, 0, 1},
        {"16 bits is RGBA", 5, 5, 16, true, 5, 5, 2},      {"negative width", -1, 10, 32, false, 0, 0, 0},
        {"negative height", 10, -1, 24, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPanelInterface* made = createDrawingPanel(c.width, c.height, c.bits, 7);
        ASSERT_EQ(made != nullptr, c.made);
        if (!made) continue;
        auto* port = dynamic_cast<TDrawingPanelPort*>(made);
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(port->width, c.madeWidth);
        EXPECT_EQ(port->height, c.madeHeight);
        EXPECT_EQ(port->pixelType, c.type);
        EXPECT_EQ(port->flags, 7);
        // A new panel goes to the end of the shared list, and destroying it takes it out again, so
        // a later search for the same pointer finds nothing.
        EXPECT_EQ(drawingPanelList().indexOf(made), drawingPanelList().count() - 1);
        destroyDrawingPanel(made);
        EXPECT_EQ(drawingPanelList().indexOf(made), -1);
    }
}

TEST(DrawingPanels, TheListHoldsAtMostTenThousand) {
    TDrawingPanelPixelBuffer screen(nullptr, 4, 4, 2, 0);
    CurrentPanel current(&screen);
    std::vector<TPanelInterface*> made;
    while (drawingPanelList().count() < kMaxDrawingPanels) made.push_back(createDrawingPanel(1, 1, 32, 0));
    // The list is full here, so creation reports failure with null instead of growing it.
    // Destroying a single panel frees one place, which the next creation can take.
    EXPECT_EQ(createDrawingPanel(1, 1, 32, 0), nullptr);
    destroyDrawingPanel(made.back());
    made.pop_back();
    TPanelInterface* again = createDrawingPanel(1, 1, 32, 0);
    EXPECT_NE(again, nullptr);
    made.push_back(again);
    // The list is shared by the whole process, so the test has to empty it again. The screen panel
    // is still alive at this point, so a count of zero also shows that a panel constructed
    // directly is not entered in the list.
    for (TPanelInterface* panel : made) destroyDrawingPanel(panel);
    EXPECT_EQ(drawingPanelList().count(), 0);
}

TEST(DrawingPanels, WithoutACurrentPanelNothingHappens) {
    CurrentPanel none(nullptr);
    // This panel is never made current. It serves only as the source for Draw_Panel, and its empty
    // call list at the end shows that nothing was drawn on it by mistake.
    RecordingPanel panel;
    EXPECT_EQ(createDrawingPanel(10, 10, 32, 0), nullptr);
    const float points[] = {0, 0, 10, 0, 10, 10, 0, 10};
    const uint8_t text[] = {'a'};
    Draw_Image("a.png", 0, 0, 10, 10, 0, 0, 10, 10);
    Draw_TiledImage("a.png", 0, 0, 10, 10, 0, 0, 4, 4, 0, 0);
    Draw_Rectangle(0, 0, 10, 10);
    Draw_Line(0, 0, 10, 10, 1);
    Draw_Polygon(9, points, 4, "", nullptr);
    Draw_Text("arial", 12, "", 0, 0, text, 1, 1, ColorF{1, 1, 1, 1});
    Draw_ShadowedText("arial", 12, "", 0, 0, text, 1, 1, ColorF{1, 1, 1, 1}, 1, 1, ColorF{0, 0, 0, 1});
    Draw_Clip(0, 0, 5, 5);
    Draw_Panel(&panel, 0, 0, 10, 10, 0, 0, 10, 10);
    // Without a panel there is no clip to read, so the caller gets an all-zero rectangle and not
    // leftover values.
    const RectD clip = Draw_GetClip();
    EXPECT_EQ(clip.x, 0);
    EXPECT_EQ(clip.y, 0);
    EXPECT_EQ(clip.width, 0);
    EXPECT_EQ(clip.height, 0);
    EXPECT_TRUE(panel.calls.empty());
}

TEST(DrawingPanels, PixelsOnPanelNeed24Or32Bits) {
    TDrawingPanelPixelBuffer panel(nullptr, 4, 4, 2, 0);
    // Only the first two pixels are given, both opaque red; the language fills the remaining bytes
    // with zero. The two calls below differ only in the bit depth, 16 and then 32, so that alone
    // decides whether the red arrives.
    const uint8_t source[4 * 4 * 4] = {255, 0, 0, 255, 255, 0, 0, 255};
    drawPixelsOnPanel(&panel, 0, 0, 2, 1, 0, 0, 2, 1, source, 16, 16);
    // The refused call must leave the panel marked as clear, not merely leave its pixels
    // unchanged.
    EXPECT_TRUE(panel.isClear);
    EXPECT_EQ(panel.getPixels()[0], 0);
    drawPixelsOnPanel(&panel, 0, 0, 2, 1, 0, 0, 2, 1, source, 32, 16);
    EXPECT_EQ(panel.getPixels()[0], 255);
    EXPECT_EQ(panel.getPixels()[3], 255);
}

TEST(DrawingPanels, ASoftwarePanelDestroyedWhileCurrentClearsThePointer) {
    // Allocated with new because the test itself ends the panel's life while it is still current.
    // If the destructor did not reset the current pointer, later drawing would go through a
    // dangling one.
    auto* panel = new TDrawingPanelPixelBuffer(nullptr, 4, 4, 2, 0);
    setCurrentDrawingPanel(panel);
    delete panel;
    EXPECT_EQ(currentDrawingPanel(), nullptr);
}

TEST(DrawingPanels, DefaultTilingCutsTheRightAndBottomTiles) {
    RecordingPanel panel;
    // The qualified name skips the recording override and runs the base class version, which
    // breaks the area up into drawImage calls that the recorder then sees.
    panel.TPanelInterface::drawTiledImage("tile.png", 0, 0, 100, 50, 3, 4, 32, 32, 0, 0);
    const auto tiles = panel.callsOf("drawImage");
    ASSERT_EQ(tiles.size(), 8u);
    // Rows of four: x 0, 32, 64, 96 (4 wide); y 0 (32 high), 32 (18 high); the source is cut alike.
    for (size_t i = 0; i < tiles.size(); ++i) {
        const auto& v = tiles[i].values;
        const double width = i % 4 == 3 ? 4 : 32, height = i / 4 == 1 ? 18 : 32;
        EXPECT_EQ(v[0], 32.0 * (i % 4));
        EXPECT_EQ(v[1], 32.0 * (i / 4));
        EXPECT_EQ(v[2], width);
        EXPECT_EQ(v[3], height);
        EXPECT_EQ(v[4], 3);
        EXPECT_EQ(v[5], 4);
        EXPECT_EQ(v[6], width);
        EXPECT_EQ(v[7], height);
    }
    // A positive offset starts the grid before the rectangle; those tiles are drawn whole.
    panel.calls.clear();
    panel.TPanelInterface::drawTiledImage("tile.png", 10, 0, 20, 10, 0, 0, 8, 8, 3, 0);
    const auto shifted = panel.callsOf("drawImage");
    ASSERT_FALSE(shifted.empty());
    // With offset 3 the grid starts at 10 - 3 = 7, so the first tile spans 7 to 15 and covers the
    // left edge at 10. Its width stays 8, because only the right and bottom edges are cut.
    EXPECT_EQ(shifted[0].values[0], 7);
    EXPECT_EQ(shifted[0].values[2], 8);
}

// --- stacks -------------------------------------------------------------------------------------

TEST(DrawingStacks, PushesBeyondAHundredAreIgnoredAndPopsOfAnEmptyStackDoNothing) {
    CurrentPanel none(nullptr);
    TTransform2D shift;
    shift.translate(1, 0);
    TColorTransform half;
    half.setColorEffect(ColorF{0.5f, 0.5f, 0.5f, 1}, 1);
    // The loop runs 101 times so that the last push, at i = 100, meets a full stack and must
    // return false.
    for (int i = 0; i < 101; ++i) {
        // The push says whether it took.
        EXPECT_EQ(pushTransform(shift), i < 100) << i;
        EXPECT_EQ(pushColorTransform(half), i < 100) << i;
    }
    EXPECT_EQ(drawingTransformStack()->count(), 100);
    EXPECT_EQ(colorTransformStack()->count(), 100);
    // Each push is combined with the entry below it, so a hundred shifts by 1 add up to 100. The
    // refused push must not add to this.
    EXPECT_DOUBLE_EQ(getCurrentTransform()->tx, 100);
    // One pop more than there are entries: the last one finds both stacks empty and must do
    // nothing.
    for (int i = 0; i < 101; ++i) {
        popTransform();
        popColorTransform();
    }
    EXPECT_FALSE(hasTransform());
    EXPECT_EQ(getCurrentColorTransform(), nullptr);
}

TEST(DrawingStacks, TransformsComposeChildFirst) {
    CurrentPanel none(nullptr);
    // Scaling by 2 about (10, 10) leaves that point fixed and doubles distances from it, so x = 11
    // goes to 10 + 1 * 2 = 12.
    pushRotateScaleTransform(10, 10, 0, 2, 2);
    double x = 10, y = 10;
    getCurrentTransform()->transformPoint(x, y);
    EXPECT_DOUBLE_EQ(x, 10);
    EXPECT_DOUBLE_EQ(y, 10);
    x = 11, y = 10;
    getCurrentTransform()->transformPoint(x, y);
    EXPECT_DOUBLE_EQ(x, 12);
    EXPECT_DOUBLE_EQ(y, 10);
    // A child's translation is scaled by the parent.
    TTransform2D shift;
    shift.translate(1, 0);
    pushTransform(shift);
    // The child moves x from 10 to 11 first, then the parent takes 11 to 12. In the other order 10
    // would stay at 10 and then move to 11.
    x = 10, y = 10;
    getCurrentTransform()->transformPoint(x, y);
    EXPECT_DOUBLE_EQ(x, 12);
    // Null repeats the current top as a new entry: the count rises to 3, yet points map as before.
    // This lets a caller push and pop in pairs without changing the mapping. On an empty stack, as
    // checked below, null pushes the identity instead.
    pushTransformCopy(nullptr);
    EXPECT_EQ(drawingTransformStack()->count(), 3);
    x = 10, y = 10;
    getCurrentTransform()->transformPoint(x, y);
    EXPECT_DOUBLE_EQ(x, 12);
    clearTransforms();
    pushTransformCopy(nullptr);
    EXPECT_TRUE(getCurrentTransform()->identity);
    TTransform2D plain;
    pushTransformCopy(&plain);
    // A transform passed in explicitly is not flagged as identity even when it maps points onto
    // themselves, as (5, 6) shows. The flag therefore must not be read as a test of the matrix
    // values.
    EXPECT_FALSE(getCurrentTransform()->identity);
    x = 5, y = 6;
    getCurrentTransform()->transformPoint(x, y);
    EXPECT_DOUBLE_EQ(x, 5);
    EXPECT_DOUBLE_EQ(y, 6);
}

TEST(DrawingStacks, ColorEffectFromTheTopTransform) {
    CurrentPanel none(nullptr);
    struct Case {
        const char* name;
        ColorF colour;
        int pushedMode;
        int mode;
        ColorF expected;
    };
    // The mode read back can differ from the mode pushed: mode 0 with full alpha comes back as
    // mode 1. Mode 2 comes back with the colour multiplied by alpha, 1 * 0.5 = 0.5, and mode 3
    // returns zero channels as 0.001.
    const Case cases[] = {
        {"mode 1 grey", {0.5f, 0.5f, 0.5f, 1}, 1, 1, {0.5f, 0.5f, 0.5f, 1}},
        {"mode 0 half alpha", {1, 0, 0, 0.5f}, 0, 0, {1, 0, 0, 0.5f}},
        {"mode 0 opaque multiplies", {1, 0, 0, 1}, 0, 1, {1, 0, 0, 1}},
        {"mode 2 negated", {1, 0, 0, 0.5f}, 2, 2, {0.5f, 0, 0, 0.5f}},
        {"mode 3 replaces colour", {1, 0, 0, 0.5f}, 3, 3, {1, 0.001f, 0.001f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing first means each case reads a stack that holds nothing but its own push.
        clearColorTransforms();
        pushColorEffect(c.colour, c.pushedMode);
        float r, g, b, a;
        int mode;
        getColorEffect(r, g, b, a, mode);
        EXPECT_EQ(mode, c.mode);
        EXPECT_NEAR(r, c.expected.r, 1e-6);
        EXPECT_NEAR(g, c.expected.g, 1e-6);
        EXPECT_NEAR(b, c.expected.b, 1e-6);
        EXPECT_NEAR(a, c.expected.a, 1e-6);
    }
    clearColorTransforms();
    float r, g, b, a;
    int mode;
    // An empty stack still fills in all the outputs: mode 1 with opaque white, whose four channels
    // add up to 4.
    getColorEffect(r, g, b, a, mode);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(r + g + b + a, 4.0f);
    pushColorTransformFromDoubles(nullptr);
    EXPECT_TRUE(getCurrentColorTransform()->identity);
    // The first of the eight doubles comes back as the red factor. A null array, as pushed just
    // before, stands for the identity.
    const double values[8] = {0.5, 1, 1, 1, 0, 0, 0, 0};
    pushColorTransformFromDoubles(values);
    getColorEffect(r, g, b, a, mode);
    EXPECT_FLOAT_EQ(r, 0.5f);
}

TEST(DrawingStacks, SwappedInListsTakeEveryOperation) {
    CurrentPanel none(nullptr);
    pushTransformCopy(nullptr);
    TList* savedTransforms = drawingTransformStack();
    TList* savedColours = colorTransformStack();
    TList freshTransforms, freshColours;
    // The accessor returns a reference to the list pointer, so assigning to it replaces the stack
    // that all the push, pop and clear functions work on.
    drawingTransformStack() = &freshTransforms;
    colorTransformStack() = &freshColours;
    EXPECT_FALSE(hasTransform());
    pushRotateScaleTransform(0, 0, 0, 2, 2);
    pushColorEffect(ColorF{1, 0, 0, 1}, 1);
    EXPECT_EQ(freshTransforms.count(), 1);
    EXPECT_EQ(freshColours.count(), 1);
    // The clears act on whichever lists are installed, so they have to run before the saved ones
    // are put back. The fresh lists are locals and must not stay installed after the test.
    clearTransforms();
    clearColorTransforms();
    drawingTransformStack() = savedTransforms;
    colorTransformStack() = savedColours;
    // The entry pushed before the swap is still there, so the work on the fresh list did not reach
    // the saved one.
    EXPECT_EQ(savedTransforms->count(), 1);
    // With no list installed every operation is a no-op.
    drawingTransformStack() = nullptr;
    pushTransformCopy(nullptr);
    popTransform();
    clearTransforms();
    EXPECT_EQ(getCurrentTransform(), nullptr);
    drawingTransformStack() = savedTransforms;
}

// --- forwarding ---------------------------------------------------------------------------------

double triangleArea(const float* v) {
    // Half the absolute cross product of two edges. For (0, 0), (10, 0), (10, 10) that is |10 * 10
    // - 10 * 0| / 2 = 50. Taking the absolute value makes the winding direction irrelevant.
    return std::fabs((v[2] - v[0]) * (v[5] - v[1]) - (v[4] - v[0]) * (v[3] - v[1])) / 2;
}

// The area a recorded fan (6) or list of separate triangles (4) covers, each triangle counted.
double coveredArea(const PanelCall& call) {
    const std::vector<float>& v = call.vertices;
    const int count = static_cast<int>(v.size() / 2);
    double area = 0;
    if (call.values[0] == 6) {
        // Each triangle of a fan joins point 0 to two neighbouring points. A square gives i = 2
        // and i = 3, so 50 + 50 = 100. Overlapping triangles are added twice, so an area filled
        // more than once shows up as a total that is too large.
        for (int i = 2; i < count; ++i) {
            const float triangle[] = {v[0], v[1], v[2 * i - 2], v[2 * i - 1], v[2 * i], v[2 * i + 1]};
            area += triangleArea(triangle);
        }
    } else {
        for (int i = 0; i + 2 < count; i += 3) area += triangleArea(&v[2 * i]);
    }
    return area;
}

TEST(DrawForwarding, PolygonsAreFilledOnceInOneCall) {
    struct Case {
        const char* name;
        std::vector<float> points;
        int mode;     // 6: a convex outline drawn as its own fan; 4: split into triangles
        double area;  // under the odd rule
    };
    // The arrow is a triangle of 50 less a notch of 10 * 4 / 2 = 20, leaving 30. The bow tie
    // crosses at (5, 5) and leaves two triangles of 25. The spike encloses nothing, so the square
    // keeps its 100. The star's -1 means its area is not compared.
    const Case cases[] = {
        {"square", {0, 0, 10, 0, 10, 10, 0, 10}, 6, 100},
        {"square turning the other way", {0, 0, 0, 10, 10, 10, 10, 0}, 6, 100},
        {"square with a point on an edge and a repeated corner",
         {0, 0, 5, 0, 10, 0, 10, 10, 10, 10, 0, 10},
         6,
         100},
        {"pentagon", {5, 0, 10, 4, 8, 10, 2, 10, 0, 4}, 6, 68},
        {"concave arrow", {0, 0, 10, 5, 0, 10, 4, 5}, 4, 30},
        {"self-crossing bow tie", {0, 0, 10, 10, 10, 0, 0, 10}, 4, 50},
        // Turns one way at every point, but twice around: not convex.
        {"five-pointed star", {10, 0, 16, 18, 1, 7, 19, 7, 4, 18}, 4, -1},
        // A spike back along its own edge.
        {"square with a spike", {0, 0, 10, 0, 20, 0, 10, 0, 10, 10, 0, 10}, 4, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPanel panel;
        CurrentPanel current(&panel);
        Draw_Polygon(9, c.points.data(), static_cast<int>(c.points.size() / 2), "picture.png",
                     c.points.data());
        ASSERT_EQ(panel.calls.size(), 1u);
        const PanelCall& call = panel.calls[0];
        EXPECT_EQ(call.operation, "drawPolygon");
        EXPECT_EQ(call.values[0], c.mode);
        // A picture name and coordinates were passed in, but a filled polygon of mode 9 reaches
        // the panel without either.
        EXPECT_TRUE(call.name.isEmpty());
        EXPECT_FALSE(call.hasTextureCoordinates);
        if (c.area >= 0) {
            EXPECT_NEAR(coveredArea(call), c.area, 1e-3);
        }
    }
}

TEST(DrawForwarding, PolygonsThatAreNotSplit) {
    RecordingPanel panel;
    CurrentPanel current(&panel);
    const float line[] = {0, 0, 5, 5};
    // Two points enclose no area, so the call is passed on unchanged, with mode 9 and a count of
    // 2.
    Draw_Polygon(9, line, 2, "", nullptr);
    const float strip[] = {0, 0, 5, 0, 0, 5};
    // Mode 5 is passed on as it is and, unlike mode 9, keeps its texture coordinates.
    Draw_Polygon(5, strip, 3, "x.png", strip);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float broken[] = {0, 0, 5, 0, nan, 5, 0, 5};
    Draw_Polygon(9, broken, 4, "", nullptr);
    const float infinite[] = {0, 0, std::numeric_limits<float>::infinity(), 0, 5, 5};
    Draw_Polygon(9, infinite, 3, "", nullptr);
    // Four polygons were sent and two arrive: the outlines with a NaN or an infinite coordinate
    // are dropped whole.
    ASSERT_EQ(panel.calls.size(), 2u);
    EXPECT_EQ(panel.calls[0].values[0], 9);
    EXPECT_EQ(panel.calls[0].values[1], 2);
    EXPECT_EQ(panel.calls[1].values[0], 5);
    EXPECT_TRUE(panel.calls[1].hasTextureCoordinates);
}

TEST(DrawForwarding, ClipIsMappedAndMappedBack) {
    RecordingPanel panel;
    CurrentPanel current(&panel);
    // A negative width becomes 0, giving an empty clip, while the height is kept.
    Draw_Clip(0, 0, -5, 10);
    EXPECT_EQ(panel.clip.width, 0);
    EXPECT_EQ(panel.clip.height, 10);
    // A quarter turn about (0, 0) then a shift: (x, y) -> (-y + 100, x + 50).
    TTransform2D turn;
    turn.setRotationScale(1, 1, M_PI / 2);
    turn.tx = 100;
    turn.ty = 50;
    pushTransform(turn);
    Draw_Clip(10, 20, 30, 40);
    // Corners (10, 20) -> (80, 60) and (40, 60) -> (40, 90).
    EXPECT_NEAR(panel.clip.x, 40, 1e-9);
    EXPECT_NEAR(panel.clip.y, 60, 1e-9);
    EXPECT_NEAR(panel.clip.width, 40, 1e-9);
    EXPECT_NEAR(panel.clip.height, 30, 1e-9);
    // Reading the clip undoes the mapping. The panel holds x 40 to 80 and y 60 to 90. Going back,
    // x = y - 50 gives 10 to 40 and y = 100 - x gives 20 to 60, which is the rectangle first set.
    const RectD back = Draw_GetClip();
    EXPECT_NEAR(back.x, 10, 1e-9);
    EXPECT_NEAR(back.y, 20, 1e-9);
    EXPECT_NEAR(back.width, 30, 1e-9);
    EXPECT_NEAR(back.height, 40, 1e-9);
}

TEST(DrawForwarding, PanelSourceIsClampedToTheSourcePanel) {
    RecordingPanel panel;
    CurrentPanel current(&panel);
    TDrawingPanelPixelBuffer source(nullptr, 100, 50, 2, 0);
    struct Case {
        const char* name;
        double x, y, w, h;
        int sx, sy, sw, sh;
        std::vector<double> expected;  // empty: nothing drawn
    };
    // Cutting the source cuts the destination in proportion. In the left overhang 20 source pixels
    // fill 40, a scale of 2, so the 10 missing pixels move the destination by 20 and leave it 20
    // wide. On the right, 90 + 20 passes the panel's 100 by 10, so only the width shrinks.
    const Case cases[] = {
        {"left overhang", 0, 0, 40, 10, -10, 0, 20, 10, {20, 0, 20, 10, 0, 0, 10, 10}},
        {"right overhang", 0, 0, 40, 10, 90, 0, 20, 10, {0, 0, 20, 10, 90, 0, 10, 10}},
        {"top overhang", 0, 0, 10, 40, 0, -10, 10, 20, {0, 20, 10, 20, 0, 0, 10, 10}},
        {"bottom overhang", 0, 0, 10, 40, 0, 40, 10, 20, {0, 0, 10, 20, 0, 40, 10, 10}},
        {"inside", 1, 2, 3, 4, 5, 6, 7, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"no destination width", 0, 0, 0, 10, 0, 0, 10, 10, {}},
        {"no source height", 0, 0, 10, 10, 0, 0, 10, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel.calls.clear();
        Draw_Panel(&source, c.x, c.y, c.w, c.h, c.sx, c.sy, c.sw, c.sh);
        if (c.expected.empty()) {
            EXPECT_TRUE(panel.calls.empty());
            continue;
        }
        ASSERT_EQ(panel.calls.size(), 1u);
        EXPECT_EQ(panel.calls[0].values, c.expected);
    }
    panel.calls.clear();
    Draw_Panel(nullptr, 0, 0, 10, 10, 0, 0, 10, 10);
    EXPECT_TRUE(panel.calls.empty());
}

TEST(DrawForwarding, EntryPointsForwardTheirValues) {
    RecordingPanel panel;
    CurrentPanel current(&panel);
    // The bytes have no terminator; the length of 2 passed alongside tells where the text ends.
    const uint8_t text[] = {'h', 'i'};
    Draw_Rectangle(1, 2, 3, 4);
    Draw_Line(1, 2, 3, 4, 5);
    Draw_Text("arial", 12, "b", 5, 6, text, 2, 1, ColorF{1, 0, 0, 1});
    Draw_ShadowedText("arial", 12, "b", 5, 6, text, 2, 1, ColorF{1, 0, 0, 1}, 2, 3, ColorF{0, 0, 1, 1});
    ASSERT_EQ(panel.calls.size(), 4u);
    EXPECT_EQ(panel.calls[0].values, (std::vector<double>{1, 2, 3, 4, 0}));
    EXPECT_EQ(panel.calls[1].values, (std::vector<double>{1, 2, 3, 4, 5}));
    // Plain text: shadow off at (0, 0) in the text colour.
    EXPECT_EQ(panel.calls[2].values, (std::vector<double>{12, 5, 6, 1, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1}));
    // In a recorded drawText, values 4 to 7 are the text colour, 8 the shadow switch, 9 and 10 the
    // shadow offset and 11 to 14 its colour. The wrapped text tests below read the same positions.
    EXPECT_EQ(panel.calls[3].values, (std::vector<double>{12, 5, 6, 1, 1, 0, 0, 1, 1, 2, 3, 0, 0, 1, 1}));
    EXPECT_EQ(panel.calls[3].text, "hi");
}

// --- wrapped text and curves --------------------------------------------------------------------

struct SplitAtBars final : GraphicsClient {
    void wordWrapText(TStringList& lines, const TString& text, const TString&, const TString&, const TString&,
                      int, bool, int) override {
        int start = 0;
        // The loop runs one step past the last character so that the final piece is added too. In
        // "one|two" the bar at 3 yields characters 0 to 3 and the end at 7 yields 4 to 7. The
        // length is tested first, so charAt is not called at the end position. Empty text gives
        // one empty line.
        for (int i = 0; i <= text.length(); ++i) {
            if (i == text.length() || text.charAt(i) == '|') {
                lines.add(text.subString(start, i));
                start = i + 1;
            }
        }
    }
};

// A local player with its view area while `drawing` is set.
struct LocalPlayerWithView final : LocalPlayerView {
    bool drawing = false;
    RectI area{0, 0, 480, 320};
    bool viewArea(RectI& viewArea) override {
        // The caller's rectangle is left untouched when there is no view, matching the default
        // hook.
        if (!drawing) return false;
        viewArea = area;
        return true;
    }
};

class WrappedText : public ::testing::Test {
protected:
    int widthOf(const char* line) {
        // Measured at size 24, the size the drawing calls are recorded with, so expected positions
        // can be worked out from the same widths.
        return getFontTextWidth("arial", 24, "", line, static_cast<int>(strlen(line)));
    }

    panel_test::ArialFolder fonts;
    SplitAtBars client_;
    // Members are built from top to bottom and destroyed in reverse, so each seam is removed
    // before the object it refers to. Declaring client_ or world_ after its seam would break that.
    ScopedSeam<GraphicsClient> client{client_};
    LocalPlayerWithView world_;
    ScopedSeam<LocalPlayerView> world{world_};
    RecordingPanel panel;
    CurrentPanel current{&panel};
};

TEST_F(WrappedText, CentredLinesInTheLocalPlayersView) {
    world_.drawing = true;
    drawWrappedText("one|two|three", "", "c", 200, 100, 0, 0, 0, 0, 0xFFFFFF, 1, 1, 1, true, false, false, 0,
                    0, 0);
    const auto lines = panel.callsOf("drawText");
    ASSERT_EQ(lines.size(), 3u);
    const double ys[] = {76, 92, 108};
    const char* texts[] = {"one", "two", "three"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i].values[2], ys[i]);
        EXPECT_EQ(lines[i].text, texts[i]);
        EXPECT_EQ(lines[i].name, "arial");  // the default face
        EXPECT_EQ(lines[i].values[0], 24);
        EXPECT_EQ(lines[i].values[1], 200 - widthOf(texts[i]) / 2);
    }
    // The clip is the view cut by the panel's clip, and it comes back afterwards.
    const auto clips = panel.callsOf("setClipRect");
    // One call sets the clip and one restores it. Both rectangles are the same here because the
    // view and the panel's earlier clip have the same size.
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0].values, (std::vector<double>{0, 0, 480, 320}));
    EXPECT_EQ(clips[1].values, (std::vector<double>{0, 0, 480, 320}));
}

TEST_F(WrappedText, WithoutABoxOrALocalPlayerNothingIsDrawn) {
    // The box is 0 wide and the view object still has drawing set to false, so there is no area to
    // draw in. Not even a clip change may be recorded.
    drawWrappedText("one|two", "arial", "c", 200, 100, 0, 0, 0, 0, 0xFFFFFF, 1, 1, 1, true, false, false, 0,
                    0, 0);
    EXPECT_TRUE(panel.calls.empty());
}

TEST_F(WrappedText, AlignmentAndTheWrapLimit) {
    struct Case {
        const char* name;
        const char* style;
        int x, boxX, boxWidth;
        bool wrap;
        int expectedX;  // with w the line's width: filled below
    };
    const int w = widthOf("hello");
    ASSERT_GT(w, 0);
    // Without wrapping, the box width is added to x itself and boxX plays no part. With wrapping,
    // the box's right edge is 10 + 200 = 210, so x = 300 is pulled back to 210 - w. The limit at 0
    // comes last, which is why x = -50 ends at 0.
    const Case cases[] = {
        {"left", "", 30, 10, 200, false, 30},
        {"right with a box", "r", 30, 10, 200, false, 30 + 200 - w},
        {"centred with a box", "c", 30, 10, 200, false, 30 - w / 2 + 100},
        {"wrap limits to the box's right", "", 300, 10, 200, true, 10 + 200 - w},
        {"then to at least 0", "", -50, -100, 150, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel.calls.clear();
        drawWrappedText("hello", "arial", c.style, c.x, 20, c.boxX, 0, c.boxWidth, 100, 0xFFFFFF, 1, 1, 1,
                        c.wrap, false, false, 0, 0, 0);
        const auto lines = panel.callsOf("drawText");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].values[1], c.expectedX);
    }
}

TEST_F(WrappedText, ShadowColourFollowsTheBrightnessLimit) {
    struct Case {
        const char* name;
        int colour;
        bool custom;
        std::vector<double> shadow;  // offset x, y, colour r, g, b, a
    };
    // Colours keep red in the lowest byte and blue in the highest of the three. In the cases
    // without a custom shadow, red and green turn to 0 for a bright text colour and to 1
    // otherwise, while blue is carried over: 0x80FF00 keeps 0x80, that is 128 / 255. The limit
    // lies between 224 and 225 for red.
    const Case cases[] = {
        {"bright red gets black", 0x0000FF, false, {1, 1, 0, 0, 0, 1}},
        {"bright green keeps blue", 0x80FF00, false, {1, 1, 0, 0, 128 / 255.0f, 1}},
        {"red at 224 is under the limit", 0x0000E0, false, {1, 1, 1, 1, 0, 1}},
        {"red at 225 is over it", 0x0000E1, false, {1, 1, 0, 0, 0, 1}},
        {"custom shadow", 0x0000FF, true, {3, 4, 0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel.calls.clear();
        // The two flags are opposites here, so each case asks for either the standard shadow or
        // the custom one with offset (3, 4) and colour 0x00FF00.
        drawWrappedText("a", "arial", "", 0, 0, 0, 0, 100, 100, c.colour, 0.5f, 1, 1, false, !c.custom,
                        c.custom, 3, 4, 0x00FF00);
        const auto lines = panel.callsOf("drawText");
        ASSERT_EQ(lines.size(), 1u);
        const auto& v = lines[0].values;
        EXPECT_EQ(v[8], 1);  // shadow on
        // The text is half transparent, yet the expected shadow alpha is 1 in every case.
        EXPECT_EQ(v[7], 0.5f);
        for (int i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(static_cast<float>(v[9 + i]), static_cast<float>(c.shadow[i])) << i;
    }
}

TEST(QuadraticCurve, StraightIsOneLineAndBentIsPiecesInOrder) {
    RecordingPanel panel;
    // The control point lies on the line between the ends, so the curve is already flat and is
    // drawn without splitting.
    drawQuadraticCurve(&panel, 0, 0, 5, 0, 10, 0, 2);
    ASSERT_EQ(panel.calls.size(), 1u);
    EXPECT_EQ(panel.calls[0].values, (std::vector<double>{0, 0, 10, 0, 2}));
    panel.calls.clear();
    drawQuadraticCurve(&panel, 0, 0, 50, 100, 100, 0, 1);
    ASSERT_GT(panel.calls.size(), 4u);
    EXPECT_EQ(panel.calls.front().values[0], 0);
    EXPECT_EQ(panel.calls.front().values[1], 0);
    EXPECT_EQ(panel.calls.back().values[2], 100);
    EXPECT_EQ(panel.calls.back().values[3], 0);
    for (size_t i = 1; i < panel.calls.size(); ++i) {
        // The comparison is exact on purpose: each line must start at the very point where the one
        // before ended, or gaps could show in the drawn curve.
        EXPECT_EQ(panel.calls[i].values[0], panel.calls[i - 1].values[2]);
        EXPECT_EQ(panel.calls[i].values[1], panel.calls[i - 1].values[3]);
    }
}

TEST(QuadraticCurve, NonFiniteAndHugePointsEnd) {
    RecordingPanel panel;
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    drawQuadraticCurve(&panel, 0, 0, nan, 0, 10, 0, 1);
    drawQuadraticCurve(&panel, 0, 0, 5, inf, 10, 0, 1);
    drawQuadraticCurve(nullptr, 0, 0, 5, 5, 10, 0, 1);
    EXPECT_TRUE(panel.calls.empty());
    panel.clip = RectD{};  // nothing pruned: every piece down to the depth limit
    // Halving does not tame such a curve, since 1e300 / 65,536 is still about 1.5e295. The depth
    // limit is what ends the splitting: each level can at most double the pieces.
    drawQuadraticCurve(&panel, -1e300, 0, 0, 1e300, 1e300, 0, 1);
    EXPECT_FALSE(panel.calls.empty());
    EXPECT_LE(panel.calls.size(), size_t{1} << kMaxCurveDepth);
}

// A piece whose three points all lie beyond one side of the clip (widened by the line) is not
// split further: a huge curve crossing the clip draws a few lines instead of 65,536, and the
// lines it leaves out are lines of the unpruned curve that miss the widened clip.
TEST(QuadraticCurve, PiecesOutsideTheClipAreDropped) {
    struct Curve {
        double x0, y0, cx, cy, x1, y1, width;
    };
    const RectD clip{0, 0, 480, 320};
    auto reaches = [&](const std::vector<double>& v) {
        // The margin is the line width, at least 1, plus 2: a width of 1 gives 3 and a width of 40
        // gives 42. A line counts as reaching the clip unless both its ends lie beyond the same
        // side, so one that merely passes a corner still counts.
        const double margin = std::max(v[4], 1.0) + 2;
        return !(
            std::max(v[0], v[2]) < clip.x - margin || std::min(v[0], v[2]) > clip.x + clip.width + margin ||
            std::max(v[1], v[3]) < clip.y - margin || std::min(v[1], v[3]) > clip.y + clip.height + margin);
    };
    // The first two curves really do cross the clip. At the halfway point x = (-1e12 + 2 * 240 +
    // 1e12) / 4 = 120 and y = (1e12 + 2 * (320 - 1e12) + 1e12) / 4 = 160. The one beside the clip
    // is at y = 5e299 when x is 0, so nothing of it may be drawn.
    const struct {
        const char* name;
        Curve curve;
        size_t most;  // lines drawn at most with the clip
    } cases[] = {
        {"huge, through the clip", {-1e12, 1e12, 240, 320 - 1e12, 1e12, 1e12, 1}, 16},
        {"huge, wide, through the clip", {-1e12, 1e12, 240, 320 - 1e12, 1e12, 1e12, 40}, 16},
        {"huge, beside the clip", {-1e300, 0, 0, 1e300, 1e300, 0, 1}, 0},
        {"across the right edge", {400, 100, 700, 300, 400, 200, 3}, 1000},
        {"inside", {0, 0, 50, 100, 100, 0, 1}, 1000},
    };
    for (const auto& k : cases) {
        const Curve& c = k.curve;
        RecordingPanel whole, clipped;
        whole.clip = RectD{};
        clipped.clip = clip;
        drawQuadraticCurve(&whole, c.x0, c.y0, c.cx, c.cy, c.x1, c.y1, c.width);
        drawQuadraticCurve(&clipped, c.x0, c.y0, c.cx, c.cy, c.x1, c.y1, c.width);
        EXPECT_LE(clipped.calls.size(), k.most) << k.name;
        // The clipped lines are the whole curve's in order, less lines that cannot be seen.
        size_t next = 0;
        // Walks both lists at once. A line of the whole curve either equals the next clipped line
        // or was left out, and then it must not reach the clip. Exact equality also shows that
        // dropping pieces does not change how the remaining ones are split.
        for (const auto& call : whole.calls) {
            if (next < clipped.calls.size() && clipped.calls[next].values == call.values) {
                ++next;
            } else {
                EXPECT_FALSE(reaches(call.values)) << k.name;
            }
        }
        // Every clipped line must have been matched; a smaller count would mean a line that is not
        // in the whole curve or is out of order.
        EXPECT_EQ(next, clipped.calls.size()) << k.name;
        if (k.most > 0) {
            EXPECT_FALSE(clipped.calls.empty()) << k.name;
        }
    }

    // The clip is compared in the panel's coordinates, after the drawing transform.
    RecordingPanel panel;
    CurrentPanel current(&panel);
    TTransform2D shift;
    shift.translate(-1e6, 0);
    pushTransform(shift);
    // The shift brings x from 1e6 back to 0, so the curve lands inside the clip although its own
    // coordinates lie far outside. Once the transform is popped, the same call draws nothing.
    drawQuadraticCurve(&panel, 1e6, 0, 1e6 + 50, 100, 1e6 + 100, 0, 1);
    EXPECT_FALSE(panel.callsOf("drawLine").empty());
    popTransform();
    panel.calls.clear();
    drawQuadraticCurve(&panel, 1e6, 0, 1e6 + 50, 100, 1e6 + 100, 0, 1);
    EXPECT_TRUE(panel.calls.empty());
}

// Pieces are judged flat in the panel's pixels, after the drawing transform: a curve drawn
// through a transform splits into as many lines as the same curve drawn where the transform puts
// it, and its lines end where that curve's do. A trillion-sized curve shrunk to a few pixels so
// draws one line, not the 65,536 of the depth limit.
TEST(QuadraticCurve, SplitAsThePanelSeesIt) {
    auto linear = [](double m00, double m01, double m10, double m11, double tx, double ty) {
        TTransform2D t;
        t.m00 = m00;
        t.m01 = m01;
        t.m10 = m10;
        t.m11 = m11;
        t.tx = tx;
        t.ty = ty;
        // Writing the fields directly cannot update the flag, so it is cleared by hand.
        t.identity = false;
        return t;
    };
    const struct {
        const char* name;
        TTransform2D transform;
        double points[6];
        size_t most;  // lines at most
    } cases[] = {
        {"huge, shrunk to a few pixels",
         linear(1e-12, 0, 0, 1e-12, 100, 100),
         {-1e12, 1e12, 0, -1e12, 1e12, 1e12},
         4},
        {"huge, shrunk and turned",
         linear(0, -2e-12, 2e-12, 0, 50, 50),
         {-1e12, 1e12, 0, -1e12, 1e12, 1e12},
         8},
        {"enlarged 8 times", linear(8, 0, 0, 8, 0, 0), {0, 0, 5, 10, 10, 0}, 1000},
        {"squeezed across", linear(0.25, 0, 0, 4, 3, -7), {0, 0, 50, 100, 100, 0}, 1000},
        {"turned", linear(0.6, -0.8, 0.8, 0.6, 0, 0), {10, 10, 60, 110, 110, 10}, 1000},
        {"moved far", linear(1, 0, 0, 1, 1e6, -1e6), {0, 0, 50, 100, 100, 0}, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double* p = c.points;
        double device[6];
        for (int i = 0; i < 6; i += 2) {
            device[i] = p[i];
            device[i + 1] = p[i + 1];
            // Maps the three points in place, giving the same curve as the panel sees it, to be
            // drawn below without a transform.
            c.transform.transformPoint(device[i], device[i + 1]);
        }
        RecordingPanel seen, placed;
        seen.clip = placed.clip = RectD{};  // nothing pruned
        {
            // This block ends before the second curve is drawn, because that curve's points are
            // already mapped and must not be mapped twice.
            CurrentPanel current(&seen);
            pushTransform(c.transform);
            drawQuadraticCurve(&seen, p[0], p[1], p[2], p[3], p[4], p[5], 1);
        }
        drawQuadraticCurve(&placed, device[0], device[1], device[2], device[3], device[4], device[5], 1);
        EXPECT_LE(seen.calls.size(), c.most);
        EXPECT_EQ(seen.calls.size(), placed.calls.size());
        // The loop below uses one index for both lists, so it must not run when their lengths
        // differ.
        if (seen.calls.size() != placed.calls.size()) continue;
        for (size_t i = 0; i < seen.calls.size(); ++i) {
            const auto& v = seen.calls[i].values;
            const auto& w = placed.calls[i].values;
            for (int end = 0; end < 4; end += 2) {
                double x = v[end], y = v[end + 1];
                // The recorder holds the points as they were before the transform, so they are
                // mapped here before being compared. Values 0 and 1 are the start of a line, 2 and
                // 3 its end. The small tolerance allows for rounding, since the two curves are
                // split in different coordinates.
                c.transform.transformPoint(x, y);
                EXPECT_NEAR(x, w[end], 1e-6) << "line " << i;
                EXPECT_NEAR(y, w[end + 1], 1e-6) << "line " << i;
            }
        }
    }
}

TEST(StyleAlignment, Letters) {
    // The results are 0 for centred, 1 for right and -1 when neither letter occurs. With both
    // letters present centring wins, even though the r comes first.
    EXPECT_EQ(getStyleAlignment("rc"), 0);
    EXPECT_EQ(getStyleAlignment("br"), 1);
    EXPECT_EQ(getStyleAlignment("bi"), -1);
    EXPECT_EQ(getStyleAlignment(""), -1);
}

TEST(GraphicsHooks, Defaults) {
    GraphicsClient& client = Seam<GraphicsClient>::defaults();
    EXPECT_EQ(client.defaultFontName(), "arial");
    TStringList lines;
    // The default hook does no wrapping: the whole text comes back as a single line.
    client.wordWrapText(lines, "a b c", "arial", "", " ", 1, true, 12);
    ASSERT_EQ(lines.count(), 1);
    EXPECT_EQ(lines.at(0), "a b c");
    RectI area{1, 2, 3, 4};
    // The defaults report that there is no view and no mask, and they leave the passed variables
    // as they were, so callers can set a fallback beforehand.
    EXPECT_FALSE(Seam<LocalPlayerView>::defaults().viewArea(area));
    EXPECT_EQ(area.x, 1);
    uint32_t mask = 7;
    EXPECT_FALSE(Seam<LocalPlayerView>::defaults().statisticsMask(mask));
    EXPECT_EQ(mask, 7u);
    // Without a main window the screen is empty.
    ASSERT_EQ(mainWindow(), nullptr);
    EXPECT_EQ(client.screenSize().x, 0);
    EXPECT_EQ(client.screenSize().y, 0);
    EXPECT_EQ(Seam<GraphicsSession>::defaults().getWaterHeight(), 0.0);
    EXPECT_TRUE(Seam<GraphicsSettings>::defaults().windowMode().isEmpty());
    EXPECT_EQ(Seam<WindowCanvases>::defaults().canvasForWindow(nullptr), nullptr);
}

}  // namespace

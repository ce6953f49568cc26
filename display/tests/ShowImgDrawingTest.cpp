// Show-images in a frame: where they sort, what each kind hands to the drawing entry points
// (recorded by a panel), the colour effect, sizes, and the polygon hit test.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "anim/TKaniObject.h"
#include "base/TList.h"
#include "display/TShowImg.h"
#include "display/TShowImgValues.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TPanelInterface.h"
#include "graphics/tests/RecordingPanel.h"
#include "level/TServerLevel.h"
#include "player/TPlayer.h"
#include "player/tests/PlayerDrawContext.h"
#include "testing/graphics/MemoryBitmaps.h"

namespace showimg_drawing_test {
namespace {

using testing_support::MemoryBitmaps;

// A recording panel current for the test, a 10 x 10 "red.png" and a viewer whose view sits at
// (100, 50) on the screen, 640 x 480, looking at the map's top-left corner.
class Frame {
public:
    Frame() : saved_(currentDrawingPanel()) {
        setCurrentDrawingPanel(&panel);
        clearTransforms();
        clearColorTransforms();
        clearImageCache();
        images.add("red.png", MemoryBitmaps::solid(10, 10, 0xff0000ffu));
        viewer.viewX = 100;
        viewer.viewY = 50;
        viewer.viewWidth = 640;
        viewer.viewHeight = 480;
        viewer.setViewTransform();
    }
    ~Frame() {
        setCurrentDrawingPanel(saved_);
        clearTransforms();
        clearColorTransforms();
        clearImageCache();
    }

    RecordingPanel panel;
    MemoryBitmaps images;
    TPlayer viewer{1};
    player_test::PlayerDrawContext view{viewer};

private:
    TPanelInterface* saved_;
};

// Values of a kind that note whether a colour effect was on the stack when they drew.
template <class Kind>
class Spy : public Kind {
public:
    using Kind::Kind;
    void draw(DrawContext* viewer) override {
        tinted = getCurrentColorTransform() != nullptr;
        ++draws;
        Kind::draw(viewer);
    }
    bool tinted = false;
    int draws = 0;
};

template <class Kind>
Spy<Kind>* spyOn(TShowImg& showImg) {
    showImg.removeJoinedObject(showImg.values);
    delete showImg.values;
    auto* spy = new Spy<Kind>(&showImg);
    showImg.values = spy;
    showImg.addJoinedObject(spy);
    return spy;
}

void setPoints(TShowImg& showImg, const std::vector<double>& numbers) {
    TString form("#2");
    for (double number : numbers) form += TString(",") + TString(number);
    showImg.writeString(form);
}

TEST(ShowImgDrawing, TheColourEffectFollowsColourAndModeButNeverATextsColour) {
    struct Case {
        const char* what;
        int kind;
        float red;
        int mode;
        bool tinted;
    };
    const Case cases[] = {
        {"white image, mode 0", TShowImg_Values::kImage, 1.0f, 0, false},
        {"white image, mode 1", TShowImg_Values::kImage, 1.0f, 1, false},
        {"white image, mode 2", TShowImg_Values::kImage, 1.0f, 2, true},
        {"half-red image", TShowImg_Values::kImage, 0.5f, 0, true},
        {"white polygon, mode 1", TShowImg_Values::kPoly, 1.0f, 1, false},
        {"white polygon, mode 3", TShowImg_Values::kPoly, 1.0f, 3, true},
        {"half-red text, mode 2", TShowImg_Values::kText, 0.5f, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Frame frame;
        TShowImg showImg;
        showImg.setKind(c.kind);
        TShowImg_Values* spy = nullptr;
        bool* tinted = nullptr;
        int* draws = nullptr;
        if (c.kind == TShowImg_Values::kImage) {
            auto* s = spyOn<TShowImg_Image>(showImg);
            tinted = &s->tinted, draws = &s->draws, spy = s;
        } else if (c.kind == TShowImg_Values::kPoly) {
            auto* s = spyOn<TShowImg_Poly>(showImg);
            tinted = &s->tinted, draws = &s->draws, spy = s;
        } else {
            auto* s = spyOn<TShowImg_Text>(showImg);
            tinted = &s->tinted, draws = &s->draws, spy = s;
        }
        spy->setRed(c.red);
        spy->setMode(c.mode);
        showImg.draw(&frame.view);
        EXPECT_EQ(*draws, 1);
        EXPECT_EQ(*tinted, c.tinted);
        EXPECT_EQ(getCurrentColorTransform(), nullptr) << "the effect is popped";
    }
}

TEST(ShowImgDrawing, AnImageDrawsItsPartOrTheWholeImageAndSizesWithTheZoom) {
    Frame frame;
    TShowImg showImg;
    showImg.layer = 10;
    showImg.setlocalx(20);
    showImg.setlocaly(30);
    showImg.setImageName("red.png");
    TShowImg_Image& image = showImg.image();
    image.zoom = 2.0f;
    // A part without a height is no part: the whole image.
    image.setPartRect(3, 4, 10, 0);
    EXPECT_EQ(image.pixelsize().x, 20);
    EXPECT_EQ(image.pixelsize().y, 20);
    showImg.draw(&frame.view);
    auto draws = frame.panel.callsOf("drawImage");
    ASSERT_EQ(draws.size(), 1u);
    // Screen layer: the view's origin plus the position, zoomed about the picture's centre.
    EXPECT_EQ(draws[0].values, (std::vector<double>{115, 75, 20, 20, 0, 0, 10, 10}));

    image.setPartRect(2, 3, 4, 5);
    frame.panel.calls.clear();
    showImg.draw(&frame.view);
    draws = frame.panel.callsOf("drawImage");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(std::vector<double>(draws[0].values.begin() + 4, draws[0].values.end()),
              (std::vector<double>{2, 3, 4, 5}));

    // No image: the default size and nothing drawn.
    TShowImg empty;
    EXPECT_EQ(empty.getPixelSize().x, 32);
    EXPECT_EQ(empty.getPixelSize().y, 32);
    frame.panel.calls.clear();
    empty.draw(&frame.view);
    EXPECT_TRUE(frame.panel.calls.empty());
}

TEST(ShowImgDrawing, APolygonPicksItsPrimitiveFromPointsAndTexture) {
    struct Case {
        const char* what;
        std::vector<double> points;
        const char* texture;
        float alpha;
        // Per recorded polygon call: mode, count, textured.
        std::vector<std::vector<int>> calls;
    };
    const std::vector<double> triangle{0, 0, 10, 0, 10, 10};
    const std::vector<double> square{0, 0, 10, 0, 10, 10, 0, 10};
    const std::vector<double> pentagon{0, 0, 10, 0, 12, 6, 5, 12, -2, 6};
    const Case cases[] = {
        {"plain triangle", triangle, "", 1.0f, {{6, 3, 0}}},
        {"plain square", square, "", 1.0f, {{6, 4, 0}}},
        {"textured square", square, "red.png", 1.0f, {{6, 4, 1}}},
        {"texture of unknown size", triangle, "missing.png", 1.0f, {}},
        // More than 4 points: drawn untextured (a convex outline as its own fan), the texture
        // left out.
        {"textured pentagon", pentagon, "red.png", 1.0f, {{6, 5, 0}}},
        {"invisible", square, "", 0.0f, {}},
        {"a single point", {4, 4}, "", 1.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Frame frame;
        TShowImg showImg;
        showImg.layer = 10;
        setPoints(showImg, c.points);
        showImg.poly().setTextureName(c.texture);
        showImg.poly().setAlpha(c.alpha);
        showImg.draw(&frame.view);
        const auto calls = frame.panel.callsOf("drawPolygon");
        ASSERT_EQ(calls.size(), c.calls.size());
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].values[0], c.calls[i][0]);
            EXPECT_EQ(calls[i].values[1], c.calls[i][1]);
            EXPECT_EQ(calls[i].hasTextureCoordinates, c.calls[i][2] != 0);
            EXPECT_EQ(calls[i].name.isEmpty(), c.calls[i][2] == 0);
        }
    }
}

// A split-screen view at (100, 50): a world polygon lands on its tiles, the view's origin added
// once after the map-to-view scale; a screen polygon is moved by the origin only.
TEST(ShowImgDrawing, APolygonIsPlacedByTheViewsOriginOnce) {
    Frame frame;
    TShowImg world;
    world.layer = 1;
    setPoints(world, {1, 1, 3, 1, 3, 3, 1, 3});
    world.draw(&frame.view);
    TShowImg_Poly& polygon = world.poly();
    ASSERT_EQ(polygon.screenPoints.size(), 4u);
    ASSERT_NE(polygon.lastTransform, nullptr);
    const Point2D corner =
        polygon.lastTransform->apply({polygon.screenPoints[0].x, polygon.screenPoints[0].y});
    EXPECT_DOUBLE_EQ(corner.x, 100 + 16);
    EXPECT_DOUBLE_EQ(corner.y, 50 + 16);
    EXPECT_EQ(getCurrentTransform(), nullptr) << "the view transform is popped";

    TShowImg screen;
    screen.layer = 10;
    setPoints(screen, {5, 5, 9, 5, 9, 9});
    screen.draw(&frame.view);
    EXPECT_EQ(screen.poly().lastTransform, nullptr);
    EXPECT_FLOAT_EQ(screen.poly().screenPoints[0].x, 105);
    EXPECT_FLOAT_EQ(screen.poly().screenPoints[0].y, 55);
}

TEST(ShowImgDrawing, ContainsPointCountsTheBoundaryAsInside) {
    TShowImg showImg;
    TShowImg_Poly& polygon = showImg.poly();
    polygon.screenPoints = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    struct Case {
        Point2F point;
        bool inside;
    };
    const Case cases[] = {{{5, 5}, true},   {{0, 5}, true},   {{5, 10}, true},  {{10, 10}, true},
                          {{15, 5}, false}, {{-1, 5}, false}, {{5, -1}, false}, {{5, 11}, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(polygon.containsPoint(c.point), c.inside) << c.point.x << "," << c.point.y;
    }

    // The point goes back through the transform the polygon was drawn under.
    polygon.lastTransform = std::make_unique<TTransform2D>();
    polygon.lastTransform->translate(100, 0);
    EXPECT_TRUE(polygon.containsPoint({105, 5}));
    EXPECT_FALSE(polygon.containsPoint({5, 5}));
    polygon.lastTransform.reset();

    polygon.polygonType = 3;
    EXPECT_FALSE(polygon.containsPoint({5, 5}));
    polygon.polygonType = 2;
    polygon.screenPoints = {{0, 0}, {10, 10}};
    EXPECT_FALSE(polygon.containsPoint({5, 5}));
}

// An NPC at local x 6 on the map's level in column 1 stands at map x 70: its show-image, placed
// by owner following, sorts beside it, not a level further right.
TEST(ShowImgDrawing, TheOrderPointCountsTheMapColumnOnce) {
    Frame frame;
    TKaniObject npc;
    npc.mapX = 1;
    npc.setlocalx(6);
    npc.setlocaly(10);
    TServerLevel level(TString("east.kelno"));
    level.mapX = 1;
    TShowImg showImg(&level);
    showImg.owner = &npc;
    showImg.layer = 1;
    showImg.setImageName("red.png");
    showImg.attachToOwner = true;
    showImg.followOwner();
    const Point2F point = showImg.getOrderPoint();
    // 70 + half of 10 pixels in tiles; 10 + the picture's height in tiles.
    EXPECT_FLOAT_EQ(point.x, 70.3125f);
    EXPECT_FLOAT_EQ(point.y, 10.625f);
    EXPECT_LT(std::fabs(point.x - npc.getOrderPoint().x), 2.0f);

    // A polygon sorts by the middle of its x range and its lowest point.
    TShowImg polygon;
    setPoints(polygon, {2, 1, 6, 4, 4, 9});
    const Point2F lowest = polygon.getOrderPoint();
    EXPECT_FLOAT_EQ(lowest.x, 4.0f);
    EXPECT_FLOAT_EQ(lowest.y, 9.0f);
}

TEST(ShowImgDrawing, TextIsCulledOnlyWithoutATransformAndGrowsWithTheZoom) {
    Frame frame;
    TShowImg showImg;
    showImg.layer = 10;
    showImg.setText("", "", "Hello");
    auto* spy = spyOn<TShowImg_Text>(showImg);
    spy->text = "Hello";
    // A box of its own: without one a text is clipped to the local player's view (none here).
    spy->setPartRect(0, 0, 200, 50);
    const int32_t height = spy->pixelsize().y;
    spy->zoom = 2.0f;
    EXPECT_EQ(spy->pixelsize().y, 2 * height);
    spy->zoom = 1.0f;

    showImg.setlocalx(10);
    showImg.setlocaly(10);
    showImg.draw(&frame.view);
    ASSERT_EQ(frame.panel.callsOf("drawText").size(), 1u) << "a text in the view is drawn";

    frame.panel.calls.clear();
    showImg.setlocalx(-2000);
    showImg.draw(&frame.view);
    EXPECT_TRUE(frame.panel.calls.empty()) << "far left of the view";

    TTransform2D moved;
    moved.translate(2000, 0);
    ASSERT_TRUE(pushTransform(moved));
    showImg.draw(&frame.view);
    popTransform();
    EXPECT_EQ(frame.panel.callsOf("drawText").size(), 1u) << "a transform may bring it back";
}

}  // namespace
}  // namespace showimg_drawing_test

// The lit spheres of the 3D looks on the headless GL screen, read back: racks in every look
// (written as pool_rack_<look>.png under $KELNO_TEST_PNG_DIR), the control's offset, the
// lighting, the depth order, the ball textures and their life across graphics resets.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/TList.h"
#include "client/GameState.h"
#include "games/pool/BallRecords.h"
#include "games/pool/TBilliardBall.h"
#include "games/pool/TBilliardBallRenderer.h"
#include "games/pool/tests/PoolImages.h"
#include "games/pool/tests/PoolTestSupport.h"
#include "graphics/LitMesh.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/tests/ScreenTestSupport.h"
#include "testing/graphics/MemoryBitmaps.h"

// Everything below is local to this file (the tests build in unity batches).
namespace pool_spheres_test {

namespace {

using namespace screen_test;
using testing_support::MemoryBitmaps;

struct Rgb {
    int r, g, b;
};

Rgb rgbAt(const Frame565& frame, int x, int y) {
    const uint16_t p = frame[size_t(y) * kGameWidth + size_t(x)];
    return {red5(p) << 3, green6(p) << 2, blue5(p) << 3};
}

bool isBlack(Rgb c) {
    return c.r == 0 && c.g == 0 && c.b == 0;
}

// Something drawn within 6 pixels of (x, y): a lit black ball is black but for its number and
// its highlight, which lie off the centre.
bool drawnAround(const Frame565& frame, int x, int y) {
    for (int dy = -6; dy <= 6; ++dy)
        for (int dx = -6; dx <= 6; ++dx)
            if (!isBlack(rgbAt(frame, x + dx, y + dy))) return true;
    return false;
}

// Mostly the one channel: the others well below it.
bool mostlyRed(Rgb c) {
    return c.r > 60 && c.g * 3 < c.r && c.b * 3 < c.r;
}
bool mostlyGreen(Rgb c) {
    return c.g > 60 && c.r * 3 < c.g && c.b * 3 < c.g;
}
bool mostlyBlue(Rgb c) {
    return c.b > 60 && c.r * 3 < c.b && c.g * 3 < c.b;
}

// Balls the test owns, in a list for the renderer.
struct Balls {
    TBilliardBall& add(float x, float y, int colour, int number = 0) {
        owned.push_back(std::make_unique<TBilliardBall>(int32_t(owned.size()), x, y));
        owned.back()->setColor(colour, false);
        owned.back()->number = number;
        list.add(owned.back().get());
        return *owned.back();
    }
    std::vector<std::unique_ptr<TBilliardBall>> owned;
    TList list;
};

class PoolScreen : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (HasFatalFailure()) return;
        // Earlier suites of this binary drew the same image names on software panels.
        clearImageCache();
        setCurrentDrawingPanel(screen);
        savedReset = graphicsResetTime;
        graphicsResetTime = 0;
    }
    void TearDown() override {
        graphicsResetTime = savedReset;
        setCurrentDrawingPanel(nullptr);
        ScreenTest::TearDown();
    }
    static void clear() {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    MemoryBitmaps images;
    double savedReset = 0;
};

// The images of the demo set's pool look, drawn in memory: shadow, highlight, plain bodies and
// stripes, numbers (a dark digit-like bar, so the turn shows), the star and the Halloween
// pictures.
void addPoolImages(MemoryBitmaps& images) {
    pool_test::addPoolBodyImages(images);
    for (int n = 1; n <= 16; ++n) {
        images.add("billiard_ballnumber" + std::to_string(n) + ".png",
                   MemoryBitmaps::rgba(32, 32, [](int x, int y) {
                       const double dx = x + 0.5 - 16, dy = y + 0.5 - 16;
                       if (dx * dx + dy * dy >= 100) return 0u;
                       return x >= 14 && x < 18 && y >= 10 && y < 22 ? MemoryBitmaps::opaque(0x101010)
                                                                     : MemoryBitmaps::opaque(0xffffff);
                   }));
    }
    images.add("flashicon_star.png", MemoryBitmaps::rgba(14, 14, [](int x, int y) {
                   return std::abs(x - 7) + std::abs(y - 7) < 6 ? MemoryBitmaps::opaque(0xd02020) : 0u;
               }));
    const uint32_t pumpkins[5] = {0xf4f4f0, 0xf08010, 0x40c040, 0x8040c0, 0xc03030};
    for (int k = 0; k < 5; ++k) {
        images.add("halloweenpool_ball" + std::to_string(k) + ".png",
                   MemoryBitmaps::rgba(32, 32, [k, pumpkins](int x, int y) {
                       const double dx = x + 0.5 - 16, dy = y + 0.5 - 16;
                       return dx * dx + dy * dy < 36 ? MemoryBitmaps::opaque(0x101010)
                                                     : MemoryBitmaps::opaque(pumpkins[k]);
                   }));
    }
}

}  // namespace

// The 16-ball rack in every look, at a control offset of (-230, -60) with the cue ball brought
// near: the spheres (one mesh draw per ball) in the 3D looks, flat pictures in "plain"; every
// ball shows at its place plus the offset.
TEST_F(PoolScreen, RacksDrawInEveryLook) {
    addPoolImages(images);
    static const int kColours[16] = {0, 7, 2, 25, 30, 4, 14, 38, 37, 7, 2, 25, 30, 4, 14, 38};
    const Point2I offset{-230, -60};
    for (const char* look : {"3d", "plain", "halloween"}) {
        SCOPED_TRACE(look);
        clear();
        glCalls() = GLCallCounters();
        Balls balls;
        for (const pool::BallRecord& r : pool::readBallRecords(TString(pool_test::breakRack()))) {
            TBilliardBall& ball = balls.add(r.index == 0 ? 400.0f : r.x, r.y, kColours[r.index], r.index);
            ball.setColor(kColours[r.index], TString(look) == TString("halloween"));
            ball.striped = r.index > 8;
            ball.zAngle = 1.2f;
        }
        TBilliardBallRenderer renderer(32.0f, TString(look));
        renderer.draw(offset, balls.list);
        const Frame565 frame = readGameFrame();
        EXPECT_FALSE(testing_support::writePng(std::string("pool_rack_") + look, expand565(frame).data(),
                                               kGameWidth, kGameHeight, 4)
                         .empty());
        const bool spheres = TString(look) != TString("plain");
        EXPECT_EQ(glCalls().drawElements, spheres ? 16 : 0);
        for (const auto& ball : balls.owned) {
            const int x = int(ball->x) + offset.x, y = int(ball->y) + offset.y;
            EXPECT_TRUE(drawnAround(frame, x, y)) << "ball " << ball->ballIndex;
            if (spheres) {
                EXPECT_NE(ball->texture, 0u) << "ball " << ball->ballIndex;
            }
        }
        // Nothing where no ball is.
        EXPECT_TRUE(isBlack(rgbAt(frame, 60, 280)));
    }
}

// The spheres sit at the control's offset plus the ball's place, like every other pass (a
// control at (-35, 0) draws where it always did), lit from above right: the top of a plain red
// ball is brighter than its bottom.
TEST_F(PoolScreen, SpheresFollowTheOffsetAndTheLight) {
    const Point2I offsets[] = {{0, 0}, {100, 50}, {-35, 0}, {-150, -100}};
    for (const Point2I offset : offsets) {
        SCOPED_TRACE(testing::Message() << offset.x << "," << offset.y);
        clear();
        Balls balls;
        balls.add(250, 160, 2);  // red, number 0, no star image: a plain red texture
        TBilliardBallRenderer renderer(32.0f, TString("3d"));
        renderer.draw(offset, balls.list);
        const Frame565 frame = readGameFrame();
        const int x = 250 + offset.x, y = 160 + offset.y;
        const Rgb centre = rgbAt(frame, x, y), top = rgbAt(frame, x, y - 12),
                  bottom = rgbAt(frame, x, y + 12);
        EXPECT_TRUE(mostlyRed(centre)) << centre.r << "," << centre.g << "," << centre.b;
        EXPECT_GT(top.r, bottom.r + 40);
        EXPECT_TRUE(isBlack(rgbAt(frame, x, y + 24)));
        EXPECT_TRUE(isBlack(rgbAt(frame, x + 24, y)));
        if (offset.x != -35 || offset.y != 0) {
            EXPECT_TRUE(isBlack(rgbAt(frame, 250 - 35, 160)));
        }
    }
}

// Each ball sits at its own depth, the later one in the list nearer: where two spheres overlap,
// the nearer surface shows, even of the ball drawn first.
TEST_F(PoolScreen, OverlappingSpheresShowTheNearerSurface) {
    Balls balls;
    balls.add(200, 160, 25);  // blue, drawn first, deeper
    balls.add(216, 160, 2);   // red, drawn later, 5 nearer
    TBilliardBallRenderer renderer(32.0f, TString("3d"));
    renderer.draw({0, 0}, balls.list);
    const Frame565 frame = readGameFrame();
    // At the blue ball's centre its surface is 18 out; the red one's, 16 to the side, about 8.
    EXPECT_TRUE(mostlyBlue(rgbAt(frame, 199, 160)));
    EXPECT_TRUE(mostlyRed(rgbAt(frame, 217, 160)));
}

// Two "red" balls in a row (colour entries 2 and 36) pick different Halloween pictures: each
// shows its own. Textures are painted once; a later frame binds each, makes none.
TEST_F(PoolScreen, BallsInARowShowTheirOwnTextures) {
    images.add("halloweenpool_ball2.png", MemoryBitmaps::solid(8, 8, MemoryBitmaps::opaque(0x00ff00)));
    images.add("halloweenpool_ball4.png", MemoryBitmaps::solid(8, 8, MemoryBitmaps::opaque(0x0000ff)));
    Balls balls;
    balls.add(150, 160, 2).setColor(2, false);
    balls.add(300, 160, 36).setColor(36, false);
    TBilliardBallRenderer renderer(32.0f, TString("halloween"));
    renderer.draw({0, 0}, balls.list);
    EXPECT_EQ(glCalls().genTextures, 2);
    glCalls() = GLCallCounters();
    clear();
    renderer.draw({0, 0}, balls.list);
    const Frame565 frame = readGameFrame();
    EXPECT_TRUE(mostlyGreen(rgbAt(frame, 150, 160)));
    EXPECT_TRUE(mostlyBlue(rgbAt(frame, 300, 160)));
    EXPECT_EQ(glCalls().genTextures, 0);
    EXPECT_EQ(glCalls().bindTexture, 2);
    EXPECT_EQ(glCalls().drawElements, 2);
}

// A graphics reset makes every ball forget its texture name (not deleted: it may be another
// texture's now) and paint it again; a ball deletes the texture it goes with only when the name
// is still its own.
TEST_F(PoolScreen, AGraphicsResetRepaintsAndDeletesOnlyLiveNames) {
    auto balls = std::make_unique<Balls>();
    TBilliardBall& kept = balls->add(150, 160, 2);
    TBilliardBall& lost = balls->add(300, 160, 7);
    TBilliardBallRenderer renderer(32.0f, TString("3d"));
    renderer.draw({0, 0}, balls->list);
    const uint32_t first = kept.texture;
    ASSERT_NE(first, 0u);
    ASSERT_NE(lost.texture, 0u);

    graphicsResetTime = getAbsoluteTime() + 1;
    kept.textureTime = graphicsResetTime + 1;  // painted after the reset
    glCalls() = GLCallCounters();
    {
        // A list without the first ball: only the second is repainted.
        TList second;
        second.add(&lost);
        renderer.draw({0, 0}, second);
    }
    EXPECT_EQ(glCalls().genTextures, 1);
    EXPECT_EQ(glCalls().deleteTextures, 0);
    EXPECT_EQ(kept.texture, first);
    EXPECT_NE(lost.texture, 0u);
    // The repainted name dates from before the fake reset time: it counts as lost too.
    glCalls() = GLCallCounters();
    balls.reset();
    EXPECT_EQ(glCalls().deleteTextures, 1) << "only the name made after the reset";
}

namespace {

// A panel that draws lit meshes by writing down the copies of each pass and hands out texture
// names counting up from 1.
class SphereRecorder : public TDrawingPanelPixelBuffer {
public:
    SphereRecorder() : TDrawingPanelPixelBuffer(nullptr, 8, 8, 2, 0) {}
    bool drawsLitMeshes() const override { return true; }
    uint32_t createMeshTexture(const uint8_t*) override { return ++made; }
    void drawLitMeshes(const LitMesh& mesh, const MeshLighting&, const LitMeshCopy* copies,
                       int count) override {
        indexCount = mesh.indexCount;
        passes.emplace_back(copies, copies + count);
    }
    uint32_t made = 0;
    int indexCount = 0;
    std::vector<std::vector<LitMeshCopy>> passes;
};

}  // namespace

// What the spheres are handed: the 180-triangle mesh; per ball its own texture and a matrix that
// puts it at the offset plus its place, at its depth step (5 around the middle, 10 in
// "halloween"), flattened to 0.925 in y and turned by the transpose of its orientation. A ball
// whose place is not a number is left out but keeps its depth slot; more balls than a pass holds
// take more passes.
TEST(PoolSpheres, EachBallIsPlacedAtItsDepthWithItsOwnTexture) {
    const struct {
        const char* look;
        int balls;
        float step;
        size_t passes;
    } rows[] = {{"3d", 16, 5, 1}, {"halloween", 16, 10, 1}, {"3d", 70, 82.0f / 35, 2}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.look << " " << row.balls);
        SphereRecorder panel;
        TPanelInterface* saved = currentDrawingPanel();
        setCurrentDrawingPanel(&panel);
        Balls balls;
        for (int i = 0; i < row.balls; ++i)
            balls.add(100.0f + float(i % 10) * 30, 80.0f + float(i / 10) * 30, 2);
        balls.owned[3]->y = std::numeric_limits<float>::quiet_NaN();
        TBilliardBallRenderer renderer(32.0f, TString(row.look));
        renderer.draw({7, -9}, balls.list);
        setCurrentDrawingPanel(saved);
        ASSERT_EQ(panel.passes.size(), row.passes);
        EXPECT_EQ(panel.indexCount, 180 * 3);
        std::vector<LitMeshCopy> copies;
        for (const auto& pass : panel.passes) copies.insert(copies.end(), pass.begin(), pass.end());
        ASSERT_EQ(copies.size(), size_t(row.balls - 1));
        EXPECT_EQ(panel.made, uint32_t(row.balls - 1));
        const int half = row.balls / 2;
        for (int i = 0, k = 0; i < row.balls; ++i) {
            if (i == 3) continue;
            const TBilliardBall& ball = *balls.owned[size_t(i)];
            const LitMeshCopy& copy = copies[size_t(k++)];
            EXPECT_EQ(copy.texture, ball.texture);
            EXPECT_FLOAT_EQ(copy.matrix[12], ball.x + 7);
            EXPECT_FLOAT_EQ(copy.matrix[13], ball.y - 9);
            EXPECT_NEAR(copy.matrix[14], row.step * float(i - half), 1e-4) << i;
            const float* o = ball.orientation.m;
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c) {
                    // Column-major (r, c) is the orientation's (c, r), the middle row flattened.
                    EXPECT_FLOAT_EQ(copy.matrix[c * 4 + r], (r == 1 ? 0.925f : 1.0f) * o[c * 4 + r]);
                }
            }
        }
        if (row.balls == 16) {
            EXPECT_FLOAT_EQ(copies.front().matrix[14], -8 * row.step);
            EXPECT_FLOAT_EQ(copies.back().matrix[14], 7 * row.step);
        }
        for (auto& ball : balls.owned) ball->texture = 0;  // the recorder's names are not GL's
    }
}

}  // namespace pool_spheres_test

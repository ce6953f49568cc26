// The ball renderer: the sphere mesh, the painted ball textures, the looks' numbers, and racks
// drawn on the software panel (written as pool_rack_software_<look>.png under
// $KELNO_TEST_PNG_DIR; the 3D looks draw flat there).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "base/TList.h"
#include "games/pool/BallRecords.h"
#include "games/pool/GuiBilliardCtrl.h"
#include "games/pool/TBilliardBall.h"
#include "games/pool/TBilliardBallRenderer.h"
#include "games/pool/TBilliardCalculation.h"
#include "games/pool/tests/PoolImages.h"
#include "games/pool/tests/PoolTestSupport.h"
#include "graphics/GLCalls.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TPanelInterface.h"
#include "testing/graphics/GlesFixture.h"
#include "testing/graphics/MemoryBitmaps.h"

using testing_support::MemoryBitmaps;

namespace {

struct V3 {
    double x, y, z;
};
V3 sub(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

V3 vertex(const TBilliardSphereMesh& mesh, int index) {
    const float* p = &mesh.positions[size_t(index) * 3];
    return {p[0], p[1], p[2]};
}

const uint8_t* texel(const std::vector<uint8_t>& rgb, int x, int y) {
    return &rgb[(size_t(y) * kBallTextureSide + size_t(x)) * 3];
}

}  // namespace

TEST(PoolRenderer, TheSphereMeshIsAClosedBallFacingOutward) {
    TBilliardSphereMesh mesh(32.0f);
    ASSERT_EQ(mesh.indexCount(), 180 * 3);
    EXPECT_LE(mesh.vertexCount(), 264);
    for (int v = 0; v < mesh.vertexCount(); ++v) {
        const V3 p = vertex(mesh, v);
        EXPECT_NEAR(std::sqrt(dot(p, p)), 18.0, 1e-4);
        const float* n = &mesh.normals[size_t(v) * 3];
        EXPECT_NEAR(std::sqrt(double(n[0]) * n[0] + double(n[1]) * n[1] + double(n[2]) * n[2]), 1.0, 1e-5);
    }
    // Each triangle turns clockwise seen from outside (its right-handed normal points inward),
    // as the icosahedron's faces do. Under the GUI's projection, which flips y, a face turns
    // counter-clockwise on the screen exactly when it faces the viewer (z > 0 towards the
    // viewer): culling the back faces leaves the near half.
    int facing = 0, edgeOn = 0;
    for (int t = 0; t < 180; ++t) {
        const V3 a = vertex(mesh, mesh.indices[t * 3]), b = vertex(mesh, mesh.indices[t * 3 + 1]),
                 c = vertex(mesh, mesh.indices[t * 3 + 2]);
        const V3 centre{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
        EXPECT_LT(dot(cross(sub(b, a), sub(c, a)), centre), 0) << "triangle " << t;
        // Screen winding with y flipped: the sign of the 2D cross product of (x, -y).
        const double screen = (b.x - a.x) * -(c.y - a.y) - -(b.y - a.y) * (c.x - a.x);
        if (std::fabs(centre.z) < 1e-3) {
            // Seen edge-on: no area on the screen, nothing to keep.
            ++edgeOn;
            EXPECT_NEAR(screen, 0, 1e-3) << "triangle " << t;
            continue;
        }
        const bool kept = screen > 0;
        if (kept) ++facing;
        EXPECT_EQ(kept, centre.z > 0) << "triangle " << t;
    }
    // The mesh is symmetric through its centre: exactly the near half stays.
    EXPECT_EQ(facing, (180 - edgeOn) / 2);
}

TEST(PoolRenderer, LooksTakeTheirHighlightAndDepthSteps) {
    struct Row {
        const char* look;
        float alpha;
        int balls;
        float first, last;
    };
    const Row rows[] = {
        {"halloween", 0.3f, 16, -80, 70},
        {"3d", 0.4f, 16, -40, 35},
        {"plain", 0.6f, 16, -40, 35},
        {"other", 0.6f, 1, 0, 0},
        {"halloween", 0.3f, 18, -82, 72.888885f},
        {"3d", 0.4f, 40, -82, 77.9f},
    };
    for (const Row& row : rows) {
        TBilliardBallRenderer renderer(32.0f, TString(row.look));
        EXPECT_FLOAT_EQ(renderer.highlightAlpha(), row.alpha) << row.look;
        EXPECT_NEAR(renderer.sphereDepth(0, row.balls), row.first, 1e-4) << row.look << " " << row.balls;
        EXPECT_NEAR(renderer.sphereDepth(row.balls - 1, row.balls), row.last, 1e-4)
            << row.look << " " << row.balls;
        // Every sphere (radius 18) inside the depth range.
        for (int i = 0; i < row.balls; ++i)
            EXPECT_LE(std::fabs(renderer.sphereDepth(i, row.balls)) + 18, 100.0001f);
    }
}

TEST(PoolRenderer, HalloweenPicturesFollowTheColourIndex) {
    const std::pair<int, int> rows[] = {{0, 0}, {1, 0}, {2, 2}, {4, 4}, {7, 3}, {25, 1}, {3, 3}};
    for (const auto& [index, picture] : rows) {
        TBilliardBall ball(0, 0, 0);
        ball.setColor(index, false);
        EXPECT_EQ(halloweenPicture(ball), picture) << index;
    }
}

TEST(PoolRenderer, BallTexturesCarryTheStarOrTheMirroredNumber) {
    MemoryBitmaps images;
    images.add("flashicon_star.png", MemoryBitmaps::solid(20, 20, MemoryBitmaps::opaque(0xffff00)));
    // The number image: left half blue, right half green, so a mirror shows.
    images.add("billiard_ballnumber8.png", MemoryBitmaps::rgba(32, 32, [](int x, int) {
                   return MemoryBitmaps::opaque(x < 16 ? 0x0000ff : 0x00ff00);
               }));
    images.add("billiard_ballnumber9.png", MemoryBitmaps::solid(10, 10, MemoryBitmaps::opaque(0x0000ff)));
    images.add("billiard_ballnumber10.png", MemoryBitmaps::solid(64, 64, MemoryBitmaps::opaque(0x0000ff)));
    std::vector<uint8_t> rgb(size_t(kBallTextureSide) * kBallTextureSide * 3);

    TBilliardBall plain(0, 0, 0);
    plain.setColor(2, false);  // red
    paintBallTexture(plain, TString("3d"), rgb.data());
    EXPECT_EQ(texel(rgb, 0, 0)[0], 230);  // 255 at 90 %, rounded
    EXPECT_EQ(texel(rgb, 0, 0)[1], 0);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const bool star = x >= 25 && x < 39 && y >= 25 && y < 39;
            EXPECT_EQ(texel(rgb, x, y)[1], star ? 255 : 0) << x << "," << y;
        }
    }

    plain.number = 8;
    paintBallTexture(plain, TString("3d"), rgb.data());
    EXPECT_EQ(texel(rgb, 16, 20)[1], 255) << "the number's right half shows on the left";
    EXPECT_EQ(texel(rgb, 47, 20)[2], 255) << "and its left half on the right";
    EXPECT_EQ(texel(rgb, 15, 20)[0], 230);
    EXPECT_EQ(texel(rgb, 48, 20)[0], 230);
    EXPECT_EQ(texel(rgb, 30, 48)[0], 230);

    // Number images of other sizes stay inside the source and the square.
    for (int number : {9, 10}) {
        plain.number = number;
        paintBallTexture(plain, TString("3d"), rgb.data());
        int blue = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (texel(rgb, x, y)[2] == 255) {
                    ++blue;
                    EXPECT_TRUE(x >= 16 && x < 48 && y >= 16 && y < 48) << number << " at " << x << "," << y;
                }
        EXPECT_EQ(blue, number == 9 ? 100 : 32 * 32) << number;
    }

    // Striped: white body, coloured band in columns 11 to 52.
    TBilliardBall striped(1, 0, 0);
    striped.setColor(25, false);
    striped.striped = true;
    paintBallTexture(striped, TString("3d"), rgb.data());
    EXPECT_EQ(texel(rgb, 10, 5)[0], 230);
    EXPECT_EQ(texel(rgb, 11, 5)[2], 230);
    EXPECT_EQ(texel(rgb, 11, 5)[0], 0);
    EXPECT_EQ(texel(rgb, 53, 5)[0], 230);
}

namespace {

// The images of the demo set's pool look, drawn in memory.
void addPoolImages(MemoryBitmaps& images) {
    pool_test::addPoolBodyImages(images);
    for (int n = 1; n <= 16; ++n) {
        images.add("billiard_ballnumber" + std::to_string(n) + ".png", pool_test::disc(16, 0xffffff));
    }
}

}  // namespace

TEST(PoolRenderer, RacksDrawOnTheSoftwarePanel) {
    MemoryBitmaps images;
    addPoolImages(images);
    const char* looks[] = {"3d", "plain", "halloween"};
    static const int kColours[16] = {0, 7, 2, 25, 30, 4, 14, 38, 37, 7, 2, 25, 30, 4, 14, 38};
    for (const char* look : looks) {
        TDrawingPanelPixelBuffer panel(nullptr, 800, 450, 2, 0);
        TPanelInterface* saved = currentDrawingPanel();
        setCurrentDrawingPanel(&panel);
        TList balls;
        std::vector<std::unique_ptr<TBilliardBall>> owned;
        const auto rack = pool::readBallRecords(TString(pool_test::breakRack()));
        for (int i = 0; i < 16; ++i) {
            owned.push_back(std::make_unique<TBilliardBall>(i, rack[size_t(i)].x, rack[size_t(i)].y));
            owned.back()->setColor(kColours[i], false);
            owned.back()->number = i;
            owned.back()->striped = i > 8;
            owned.back()->zAngle = 1.2f;
            balls.add(owned.back().get());
        }
        TBilliardBallRenderer renderer(32.0f, TString(look));
        renderer.draw({0, 0}, balls);
        setCurrentDrawingPanel(saved);
        testing_support::writePanelPng(std::string("pool_rack_software_") + look, panel, 800, 450);
        // The ball at the apex is drawn: its red-ish body shows at its centre.
        const uint32_t apex = testing_support::panelRgbAt(panel, 580, 223);
        EXPECT_NE(apex, 0u) << look;
    }
}

TEST(PoolRenderer, PlainNumbersOutsideTheCapFallBackToTheTopAndManyBallsDrawInBatches) {
    MemoryBitmaps images;
    addPoolImages(images);
    TDrawingPanelPixelBuffer panel(nullptr, 800, 450, 2, 0);
    TPanelInterface* saved = currentDrawingPanel();
    setCurrentDrawingPanel(&panel);
    TList balls;
    std::vector<std::unique_ptr<TBilliardBall>> owned;
    for (int i = 0; i < 70; ++i) {
        owned.push_back(
            std::make_unique<TBilliardBall>(i, 60.0f + float(i % 10) * 70, 60.0f + float(i / 10) * 50));
        owned.back()->number = 1 + i % 16;
        owned.back()->zAngle = 4.0f;
        balls.add(owned.back().get());
    }
    owned[3]->x = std::numeric_limits<float>::quiet_NaN();
    TBilliardBallRenderer renderer(32.0f, TString("plain"));
    renderer.draw({0, 0}, balls);
    setCurrentDrawingPanel(saved);
    EXPECT_EQ(owned[0]->zAngle, 0.0f);
    // The last ball, past two full batches, has its shadow and body.
    EXPECT_NE(testing_support::panelRgbAt(panel, 60 + 9 * 70, 60 + 6 * 50), 0u);
    testing_support::writePanelPng("pool_many_plain", panel, 800, 450);
}

TEST(PoolRenderer, TheBreakPlaysBackFrameByFrame) {
    MemoryBitmaps images;
    addPoolImages(images);
    TBilliardCalculation table;
    table.setBallPositions(TString(pool_test::breakRack()));
    table.targetBall = 0;
    table.targetSpeed = pool_test::kBreakSpeed;
    table.targetAngle = pool_test::kBreakAngle;
    table.emulateShoot();

    GuiBilliardCtrl control;
    control.drawMode = "plain";
    control.setBallColors(
        TString(":0:0;:7:1;:2:2;:25:3;:30:4;:4:5;:14:6;:38:7;:37:8;b:7:9;b:2:10;b:25:11;b:30:12;b:4:13;b:14:"
                "14;b:38:15;"));
    control.setBallPositions(TString(pool_test::breakRack()));
    control.setMoves(table.moves);
    control.startShoot();
    TDrawingPanelPixelBuffer panel(nullptr, 800, 450, 2, 0);
    TPanelInterface* saved = currentDrawingPanel();
    setCurrentDrawingPanel(&panel);
    int frame = 0;
    while (control.playing && frame < table.shootCycles + 2) {
        control.onPreRender();
        if (frame % 10 == 0) {
            std::memset(panel.getPixels(), 0, size_t(panel.getPitch()) * 450);
            control.onRender({0, 0});
            char name[32];
            std::snprintf(name, sizeof name, "pool_break_%02d", frame / 10);
            testing_support::writePanelPng(name, panel, 800, 450);
        }
        ++frame;
    }
    setCurrentDrawingPanel(saved);
    // One move frame per engine frame: the playback ends with the last frame of the list.
    EXPECT_EQ(frame, table.shootCycles - 1);
    EXPECT_EQ(pool_test::str(control.ballPositions()).size() > 0, true);
    EXPECT_EQ(control.pocketBalls.count(), int(table.pocketBalls.size()));
    // Where the playback leaves the balls is where the physics put them, before its grid.
    for (int i = 0; i < control.tableBalls.count(); ++i) {
        const auto* ball = static_cast<TBilliardBall*>(control.tableBalls.get(i));
        bool found = false;
        for (const TBilliardBall* other : table.balls) {
            if (other->ballIndex != ball->ballIndex) continue;
            found = true;
            EXPECT_NEAR(ball->x, other->x, 0.2f) << ball->ballIndex;
            EXPECT_NEAR(ball->y, other->y, 0.2f) << ball->ballIndex;
        }
        EXPECT_TRUE(found) << ball->ballIndex;
    }
}

TEST(PoolRenderer, ABallForgetsItsTextureWithoutCallingGlOffTheScreenPanel) {
    TDrawingPanelPixelBuffer software(nullptr, 8, 8, 2, 0);
    TPanelInterface* saved = currentDrawingPanel();
    setCurrentDrawingPanel(&software);
    const int deletes = glCalls().deleteTextures;
    {
        TBilliardBall ball(0, 0, 0);
        ball.texture = 77;
        releaseBallTexture(ball);
        EXPECT_EQ(ball.texture, 0u);
        ball.texture = 78;  // the destructor releases it the same way
    }
    EXPECT_EQ(glCalls().deleteTextures, deletes);
    setCurrentDrawingPanel(saved);
}

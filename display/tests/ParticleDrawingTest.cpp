// Drawing particles: what an emitter hands to the batch entry (recorded), and where and how the
// particles land, read back from the GL screen and from the software panel; the particle bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "base/MathUtil.h"
#include "base/TList.h"
#include "display/ParticleDrawing.h"
#include "display/TParticleEmitter.h"
#include "display/TShowImg.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/tests/RecordingPanel.h"
#include "graphics/tests/ScreenTestSupport.h"
#include "player/TPlayer.h"
#include "player/tests/PlayerDrawContext.h"
#include "testing/ControllableClock.h"
#include "testing/graphics/GlesFixture.h"
#include "testing/graphics/MemoryBitmaps.h"

namespace particle_drawing_test {
namespace {

using namespace screen_test;
using testing_support::MemoryBitmaps;

constexpr uint32_t kNow = 5000;

// An owner and its emitter; particles are emitted at the origin and then placed by the test.
struct Emitter {
    explicit Emitter(int32_t layer, const char* image = "white.png") {
        owner.layer = layer;
        emitter = new TParticleEmitter(&owner);
        emitter->templateAt(0)->values.image = image;
    }
    ~Emitter() { delete emitter; }

    // n new particles, newest first.
    std::vector<TParticle*> emit(int n, TParticleEmitter* into = nullptr) {
        TParticleEmitter* target = into ? into : emitter;
        target->nrOfParticles = n;
        target->Particles_Emit(Point3F{}, kNow, false);
        std::vector<TParticle*> list;
        for (TParticle* p = target->newest; p; p = p->older) list.push_back(p);
        return list;
    }

    TShowImg owner;
    TParticleEmitter* emitter = nullptr;
};

void place(TParticle* p, float x, float y, ColorF colour = {1, 1, 1, 1}) {
    p->x = x;
    p->y = y;
    p->red = colour.r;
    p->green = colour.g;
    p->blue = colour.b;
    p->alpha = colour.a;
}

// --- what is handed to the batch ----------------------------------------------------------------

class RecordedFrame {
public:
    RecordedFrame() : saved_(currentDrawingPanel()) {
        setCurrentDrawingPanel(&panel);
        clearTransforms();
        clearColorTransforms();
        images.add("white.png", MemoryBitmaps::solid(8, 8, 0xffffffffu));
    }
    ~RecordedFrame() {
        setCurrentDrawingPanel(saved_);
        clearImageCache();
    }
    std::vector<PanelCall> batches() const { return panel.callsOf("drawTriangleBatch"); }

    RecordingPanel panel;
    MemoryBitmaps images;

private:
    TPanelInterface* saved_;
};

// One batch of two triangles a particle, or nothing: with two templates (the particles still
// counted), on a world layer outside a screen context, without an image or an owner.
TEST(ParticleBatch, WhatDrawsABatch) {
    const struct {
        const char* name;
        int32_t layer;
        int32_t layerBase;
        int templates;
        const char* image;
        bool draws;
    } cases[] = {
        {"screen layer", 10, 10, 1, "white.png", true},
        {"screen layer in the world view", 12, 0, 1, "white.png", true},
        {"world layer in a screen context", 1, 10, 1, "white.png", true},
        {"world layer in the world view", 1, 0, 1, "white.png", false},
        {"world layer, offset 9", 1, 9, 1, "white.png", false},
        {"two templates", 10, 10, 2, "white.png", false},
        {"no image", 10, 10, 1, "", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        RecordedFrame frame;
        Emitter e(k.layer, k.image);
        e.owner.viewContext.layerBase = k.layerBase;
        e.emitter->setParticleTypes(k.templates);
        e.emit(3);
        EXPECT_EQ(e.emitter->particleCount, 3);
        e.emitter->Draw_Particles(nullptr);
        const std::vector<PanelCall> batches = frame.batches();
        ASSERT_EQ(batches.size(), k.draws ? 1u : 0u);
        if (k.draws) {
            EXPECT_EQ(batches[0].values, (std::vector<double>{1, 18}));
        }
    }
    RecordedFrame frame;
    Emitter e(10);
    e.emit(2);
    e.emitter->owner = nullptr;
    e.emitter->Draw_Particles(nullptr);
    EXPECT_TRUE(frame.batches().empty()) << "no owner";
}

// A particle whose place is not a number is left out; the rest are drawn.
TEST(ParticleBatch, ParticlesWithoutAPlaceAreLeftOut) {
    RecordedFrame frame;
    Emitter e(10);
    const std::vector<TParticle*> list = e.emit(3);
    list[1]->x = std::numeric_limits<float>::quiet_NaN();
    e.emitter->Draw_Particles(nullptr);
    const std::vector<PanelCall> batches = frame.batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].values[1], 12);
}

// A show-image draws its particles after its own picture, so they lie over it.
// A batch covers at most kMaxParticleBatchCover times the panel's clip, counted where the panel
// puts the particles (their zoom and the drawing transform): particles zoomed over the whole clip
// stop there, small ones and ones outside the clip are all drawn.
TEST(ParticleBatch, ABatchCoversABoundedArea) {
    const int bound = static_cast<int>(kMaxParticleBatchCover);
    const struct {
        const char* name;
        float zoom;
        double transformScale;  // a drawing transform pushed when not 1
        float x;                // every particle's place
        int drawn;
    } cases[] = {
        {"small particles", 1, 1, 0, 200},
        {"each over the clip by its zoom", 200, 1, 0, bound},
        {"each over the clip by the transform", 1, 100, 0, bound},
        {"zoomed but outside the clip", 10, 1, 5000, 200},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        RecordedFrame frame;
        Emitter e(10);
        for (TParticle* p : e.emit(200)) {
            place(p, k.x, 0);
            p->zoom = k.zoom;
        }
        if (k.transformScale != 1) {
            TTransform2D scale;
            scale.scale(k.transformScale);
            pushTransform(scale);
        }
        e.emitter->Draw_Particles(nullptr);
        clearTransforms();
        const std::vector<PanelCall> batches = frame.batches();
        ASSERT_EQ(batches.size(), 1u);
        EXPECT_EQ(batches[0].values[1], 6 * k.drawn);
    }
}

TEST(ParticleBatch, TheShowImageDrawsItsParticlesOverItsPicture) {
    RecordedFrame frame;
    TPlayer viewer{1};
    player_test::PlayerDrawContext view{viewer};
    TShowImg showImg;
    showImg.layer = 10;
    showImg.setImageName("white.png");
    TParticleEmitter* emitter = showImg.getEmitter();
    ASSERT_NE(emitter, nullptr);
    emitter->templateAt(0)->values.image = "white.png";
    emitter->nrOfParticles = 2;
    emitter->Particles_Emit(Point3F{}, kNow, false);
    showImg.draw(&view);
    const std::vector<PanelCall>& calls = frame.panel.calls;
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].operation, "drawImage");
    EXPECT_EQ(calls[1].operation, "drawTriangleBatch");
}

// --- read back ----------------------------------------------------------------------------------

struct Pictures {
    Frame565 gl, software;
};

uint16_t at(const Frame565& frame, int x, int y) {
    return frame[size_t(y) * kGameWidth + x];
}

uint16_t to565(float r, float g, float b) {
    auto field = [](float v, int top) { return int(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * top)); };
    return uint16_t(field(r, 31) << 11 | field(g, 63) << 5 | field(b, 31));
}

const uint16_t kRed = to565(1, 0, 0), kBlue = to565(0, 0, 1), kWhite = to565(1, 1, 1), kBlack = 0;

class ParticleScreen : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        images.add("white.png", MemoryBitmaps::solid(8, 8, 0xffffffffu));
        // 16 x 8: the left half red, the right half blue.
        images.add("halves.png",
                   MemoryBitmaps::rgba(16, 8, [](int x, int) { return x < 8 ? 0xff0000ffu : 0x0000ffffu; }));
        viewer.viewX = 0;
        viewer.viewY = 0;
        viewer.viewWidth = kGameWidth;
        viewer.viewHeight = kGameHeight;
        viewer.setViewTransform();
    }

    // The scene drawn on a software panel and on the screen, each over black.
    Pictures both(const std::function<void()>& scene) {
        Pictures pictures;
        TDrawingPanelPixelBuffer software(nullptr, kGameWidth, kGameHeight, 2, 0);
        for (TPanelInterface* panel :
             {static_cast<TPanelInterface*>(&software), static_cast<TPanelInterface*>(screen)}) {
            setCurrentDrawingPanel(panel);
            pushColorEffect(ColorF{0, 0, 0, 1}, 1);
            Draw_Rectangle(0, 0, kGameWidth, kGameHeight);
            popColorTransform();
            scene();
            clearTransforms();
            clearColorTransforms();
        }
        setCurrentDrawingPanel(nullptr);
        pictures.software = reduceTo565(software);
        pictures.gl = readGameFrame();
        return pictures;
    }

    static void expectAt(const Pictures& pictures, int x, int y, uint16_t expected, const char* what) {
        EXPECT_FALSE(differs(at(pictures.gl, x, y), expected))
            << what << " at " << x << "," << y << ": GL " << describe(at(pictures.gl, x, y)) << ", expected "
            << describe(expected);
        EXPECT_FALSE(differs(at(pictures.software, x, y), expected))
            << what << " at " << x << "," << y << ": software " << describe(at(pictures.software, x, y))
            << ", expected " << describe(expected);
    }

    MemoryBitmaps images;
    TPlayer viewer{1};
    player_test::PlayerDrawContext view{viewer};
};

// Two particles on one place: with "firstinfront" the oldest covers the newest, without it the
// newest covers the oldest.
TEST_F(ParticleScreen, FirstInFrontPutsTheOldestOnTop) {
    for (bool firstInFront : {true, false}) {
        Emitter e(10);
        e.emitter->firstInFront = firstInFront;
        const std::vector<TParticle*> list = e.emit(2);
        place(list[0], 100, 100, {0, 0, 1, 1});  // newest, blue
        place(list[1], 100, 100, {1, 0, 0, 1});  // oldest, red
        const Pictures pictures = both([&] { e.emitter->Draw_Particles(&view); });
        expectAt(pictures, 104, 104, firstInFront ? kRed : kBlue,
                 firstInFront ? "first in front" : "newest in front");
    }
}

// Mode 0 adds to what lies below; mode 7 keeps the blend function an earlier batch set (0 adds,
// 2 darkens by the image's colour).
TEST_F(ParticleScreen, BlendModes) {
    const struct {
        const char* name;
        int before;
        int mode;
        uint16_t expected;
    } cases[] = {
        {"0 adds", -1, 0, to565(0.5f, 0.5f, 1)},
        {"1 covers", -1, 1, to565(0.5f, 0.5f, 0.5f)},
        {"7 after 0 adds", 0, 7, to565(0.5f, 0.5f, 1)},
        {"7 after 2 darkens", 2, 7, to565(0, 0, 0.5f)},
    };
    for (const auto& k : cases) {
        Emitter e(10);
        Emitter earlier(10);
        place(e.emit(1)[0], 100, 100, {0.5f, 0.5f, 0.5f, 1});
        place(earlier.emit(1)[0], 300, 200);
        e.emitter->templateAt(0)->values.mode = k.mode;
        earlier.emitter->templateAt(0)->values.mode = k.before;
        const Pictures pictures = both([&] {
            pushColorEffect(ColorF{0, 0, 1, 1}, 1);
            Draw_Rectangle(90, 90, 30, 30);
            popColorTransform();
            if (k.before >= 0) earlier.emitter->Draw_Particles(&view);
            e.emitter->Draw_Particles(&view);
        });
        expectAt(pictures, 104, 104, k.expected, k.name);
    }
}

// "rotation" pi/2 with "zoom" 2: the 16 x 8 image becomes 16 wide and 32 tall about its centre
// (108, 104), its right (blue) half turned upward.
TEST_F(ParticleScreen, RotationAndZoomTurnAboutTheCentre) {
    Emitter e(10, "halves.png");
    TParticle* p = e.emit(1)[0];
    place(p, 100, 100);
    p->rotation = float(M_PI / 2);
    p->zoom = 2;
    const Pictures pictures = both([&] { e.emitter->Draw_Particles(&view); });
    expectAt(pictures, 108, 92, kBlue, "upper part");
    expectAt(pictures, 108, 116, kRed, "lower part");
    expectAt(pictures, 102, 90, kBlue, "upper left");
    expectAt(pictures, 114, 118, kRed, "lower right");
    expectAt(pictures, 108, 85, kBlack, "above");
    expectAt(pictures, 108, 123, kBlack, "below");
    expectAt(pictures, 96, 104, kBlack, "left, where the unturned image would be");
    expectAt(pictures, 120, 104, kBlack, "right, where the unturned image would be");
}

// The drop emitter's particles are drawn although the emitter has none, and under the
// emitter's own.
TEST_F(ParticleScreen, DropParticlesDrawUnderneath) {
    Emitter e(10);
    TParticleEmitter* drop = e.emitter->getDropEmitter();
    ASSERT_NE(drop, nullptr);
    drop->templateAt(0)->values.image = "white.png";
    place(e.emit(1, drop)[0], 50, 50, {1, 0, 0, 1});
    place(e.emit(1, drop)[0], 200, 100, {1, 0, 0, 1});
    ASSERT_EQ(e.emitter->particleCount, 0);
    Pictures pictures = both([&] { e.emitter->Draw_Particles(&view); });
    expectAt(pictures, 54, 54, kRed, "drop particle alone");
    place(e.emit(1)[0], 200, 100, {0, 0, 1, 1});
    pictures = both([&] { e.emitter->Draw_Particles(&view); });
    expectAt(pictures, 204, 104, kBlue, "own particle over the drop particle");
}

// Particle images keep their pixel size times zoom and stretch on both layer kinds; a screen
// particle sits at its pixel of the view, a world particle where the view shows its tile
// position lifted by its height (16 pixels a tile), also relative to an owner it is attached to.
TEST_F(ParticleScreen, ParticlesLandInTheirLayersSpace) {
    const struct {
        const char* name;
        int32_t layer;
        bool attach;
        Point3F ownerAt;
        Point3F particleAt;
        float zoom, stretchX;
        int left, top, width, height;  // where the white image must be, pixels of the view
    } cases[] = {
        {"screen pixel", 10, false, {}, {100, 50, 7}, 1, 1, 120, 60, 8, 8},
        {"screen, attached", 10, true, {90, 40, 0}, {10, 10, 7}, 1, 1, 120, 60, 8, 8},
        {"world tile", 1, false, {}, {5, 6, 1}, 1, 1, 100, 90, 8, 8},
        {"world, zoomed and stretched", 1, false, {}, {5, 6, 1}, 2, 1.5f, 92, 86, 24, 16},
        {"world, attached", 1, true, {3, 4, 0.5f}, {2, 2, 0.5f}, 1, 1, 100, 90, 8, 8},
    };
    viewer.viewX = 20;
    viewer.viewY = 10;
    for (const auto& k : cases) {
        Emitter e(k.layer);
        e.emitter->attachPosition = k.attach;
        e.owner.setlocalx(k.ownerAt.x);
        e.owner.setlocaly(k.ownerAt.y);
        e.owner.z = k.ownerAt.z;
        TParticle* p = e.emit(1)[0];
        place(p, k.particleAt.x, k.particleAt.y);
        p->z = k.particleAt.z;
        p->zoom = k.zoom;
        p->stretchX = k.stretchX;
        const Pictures pictures = both([&] { e.emitter->Draw_Particles(&view); });
        const int right = k.left + k.width - 1, bottom = k.top + k.height - 1;
        expectAt(pictures, k.left + 1, k.top + 1, kWhite, k.name);
        expectAt(pictures, right - 1, bottom - 1, kWhite, k.name);
        expectAt(pictures, k.left - 2, k.top + 1, kBlack, k.name);
        expectAt(pictures, right + 2, bottom - 1, kBlack, k.name);
        expectAt(pictures, k.left + 1, k.top - 2, kBlack, k.name);
        expectAt(pictures, right - 1, bottom + 2, kBlack, k.name);
    }
}

// One emitter of sparks on a fixed clock, stepped every 50 ms and drawn at 0, 0.5, 1, 1.5 and 2 s,
// on a screen layer (top row) and on a world layer (bottom row): the GL screen and the software
// panel side by side in particles_strip.png.
TEST_F(ParticleScreen, StripOverTwoSeconds) {
    testing_support::ControllableClock clock;
    clock.setSinceStart(10);
    randomSeed = 1234;
    images.add("spark.png", MemoryBitmaps::rgba(8, 8, [](int x, int y) {
                   const int dx = 2 * x - 7, dy = 2 * y - 7;
                   return dx * dx + dy * dy <= 64 ? 0xffffffffu : 0u;
               }));
    constexpr int kCellWidth = kGameWidth / 5, kCellHeight = kGameHeight / 2;
    // Screen pixels per second, and the same in tiles.
    constexpr float kSpeed = 40;
    Emitter screenSparks(10, "spark.png"), worldSparks(1, "spark.png");
    struct Row {
        Emitter* e;
        float speed;
        Point3F at;
    } rows[] = {{&screenSparks, kSpeed, {48, 80, 0}}, {&worldSparks, kSpeed / 16, {3, 5, 0}}};
    for (const Row& row : rows) {
        TParticleEmitter* e = row.e->emitter;
        row.e->owner.setlocalx(row.at.x);
        row.e->owner.setlocaly(row.at.y);
        e->nrOfParticles = 4;
        e->delayMin = e->delayMax = 0.25f;
        e->noClipping = true;
        TParticle& t = e->templateAt(0)->values;
        t.red = 1, t.green = 0.75f, t.blue = 0.25f;
        t.lifetime = 1.5f;
        t.setSpeed(row.speed);
        t.spin = 2;
        // Each spark flies off in a direction of its own and fades over its life.
        ASSERT_NE(e->addLocalModifier("once", 0, 0), nullptr);
        static_cast<TParticleModifier*>(e->localModifiers->get(0))
            ->addVarModifier("angle", "replace", 0, 6.28f);
        TParticleModifier* fade = e->addLocalModifier("range", 0, 1.5f);
        ASSERT_NE(fade, nullptr);
        fade->addVarModifier("alpha", "replace", 1, 0);
    }
    // The columns in two shades, so that a person sees where one ends; both shades come out the
    // same on the screen and on the software panel.
    auto cellColour = [](int column) {
        return column % 2 ? ColorF{0.1f, 0.1f, 0.3f, 1} : ColorF{0.1f, 0.1f, 0.2f, 1};
    };
    TDrawingPanelPixelBuffer software(nullptr, kGameWidth, kGameHeight, 2, 0);
    int coloured[2][2][5] = {};  // panel, row, time
    for (int step = 0; step <= 40; ++step) {
        for (const Row& row : rows) row.e->emitter->Particles_Move();
        if (step % 10 == 0) {
            const int column = step / 10;
            for (int r = 0; r < 2; ++r) {
                for (TPanelInterface* panel :
                     {static_cast<TPanelInterface*>(&software), static_cast<TPanelInterface*>(screen)}) {
                    setCurrentDrawingPanel(panel);
                    viewer.viewX = column * kCellWidth;
                    viewer.viewY = r * kCellHeight;
                    Draw_Clip(viewer.viewX, viewer.viewY, kCellWidth, kCellHeight);
                    pushColorEffect(cellColour(column), 1);
                    Draw_Rectangle(viewer.viewX, viewer.viewY, kCellWidth, kCellHeight);
                    popColorTransform();
                    rows[r].e->emitter->Draw_Particles(&view);
                    Draw_Clip(0, 0, kGameWidth, kGameHeight);
                }
            }
        }
        clock.advanceMilliseconds(50);
    }
    setCurrentDrawingPanel(nullptr);
    const Frame565 pictures[2] = {readGameFrame(), reduceTo565(software)};
    for (int panel = 0; panel < 2; ++panel) {
        for (int y = 0; y < kGameHeight; ++y) {
            for (int x = 0; x < kGameWidth; ++x) {
                const ColorF c = cellColour(x / kCellWidth);
                if (differs(at(pictures[panel], x, y), to565(c.r, c.g, c.b)))
                    ++coloured[panel][y / kCellHeight][x / kCellWidth];
            }
        }
    }
    std::vector<uint8_t> strip(size_t(kGameWidth) * 2 * kGameHeight * 4);
    for (int panel = 0; panel < 2; ++panel) {
        const std::vector<uint8_t> rgba = expand565(pictures[panel]);
        for (int y = 0; y < kGameHeight; ++y) {
            std::copy_n(&rgba[size_t(y) * kGameWidth * 4], kGameWidth * 4,
                        &strip[(size_t(y) * 2 * kGameWidth + size_t(panel) * kGameWidth) * 4]);
        }
    }
    EXPECT_FALSE(
        testing_support::writePng("particles_strip", strip.data(), 2 * kGameWidth, kGameHeight, 4).empty());
    for (int panel = 0; panel < 2; ++panel) {
        for (int r = 0; r < 2; ++r) {
            SCOPED_TRACE(testing::Message() << (panel ? "software" : "GL") << ", row " << r);
            EXPECT_EQ(coloured[panel][r][0], 0) << "nothing before the first emission";
            for (int column = 1; column < 5; ++column) EXPECT_GT(coloured[panel][r][column], 20) << column;
        }
    }
    // Both panels and both layers show the same sparks, give or take their edges.
    for (int column = 1; column < 5; ++column) {
        EXPECT_NEAR(coloured[0][0][column], coloured[1][0][column], 0.2 * coloured[1][0][column] + 10)
            << column;
        EXPECT_NEAR(coloured[1][0][column], coloured[1][1][column], 0.2 * coloured[1][0][column] + 10)
            << column;
    }
}

// --- bounds -------------------------------------------------------------------------------------

// 100 world particles: the newest, the oldest and every tenth decide the bounds (tiles, the
// height drawn upward, the image's size / 16), which always hold the owner.
TEST(ParticleBounds, TakeTheNewestTheOldestAndEveryTenth) {
    RecordedFrame frame;  // "white.png" is 8 x 8: half a tile
    Emitter e(1);
    e.owner.setlocalx(10);
    e.owner.setlocaly(20);
    std::vector<TParticle*> list = e.emit(100);
    ASSERT_EQ(list.size(), 100u);
    for (TParticle* p : list) place(p, 12, 22);
    list[0]->x = -50;    // newest
    list[99]->x = 80;    // oldest
    list[10]->y = 60;    // taken
    list[10]->z = 30;    // drawn upward: top 30
    list[50]->y = -5;    // taken
    list[15]->y = 500;   // skipped
    list[55]->x = -500;  // skipped
    const RectF bounds = e.emitter->getParticleBounds();
    EXPECT_FLOAT_EQ(bounds.x, -50);
    EXPECT_FLOAT_EQ(bounds.y, -5);
    EXPECT_FLOAT_EQ(bounds.x + bounds.width, 80.5f);
    EXPECT_FLOAT_EQ(bounds.y + bounds.height, 30.5f);

    // Particles away from the owner: the owner's place is still inside.
    for (TParticle* p : list) place(p, 40, 50);
    const RectF away = e.emitter->getParticleBounds();
    EXPECT_FLOAT_EQ(away.x, 10);
    EXPECT_FLOAT_EQ(away.y, 20);
    EXPECT_FLOAT_EQ(away.x + away.width, 40.5f);
    EXPECT_FLOAT_EQ(away.y + away.height, 50.5f);

    // Attached: offsets from the owner's place.
    e.emitter->attachPosition = true;
    const RectF attached = e.emitter->getParticleBounds();
    EXPECT_FLOAT_EQ(attached.x + attached.width, 50.5f);
    EXPECT_FLOAT_EQ(attached.y + attached.height, 70.5f);
}

TEST(ParticleBounds, ScreenOwnersAndNoOwner) {
    RecordedFrame frame;
    Emitter e(10);
    e.owner.setlocalx(100);
    e.owner.setlocaly(40);
    place(e.emit(1)[0], 300, 300);
    const RectF screen = e.emitter->getParticleBounds();
    EXPECT_EQ(screen.x, 100);
    EXPECT_EQ(screen.y, 40);
    EXPECT_EQ(screen.width, 0);
    EXPECT_EQ(screen.height, 0);
    e.emitter->owner = nullptr;
    const RectF none = e.emitter->getParticleBounds();
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.width, 0);
}

}  // namespace
}  // namespace particle_drawing_test

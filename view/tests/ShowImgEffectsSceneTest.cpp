// Image show-images under colour effects in a frame as the client draws one, on the software
// panel and on the headless GLES screen: an NPC (hidden, outside the view) holds a row of white
// pictures over a grey band, each with its own colour and effect mode, and both panels draw
// every one of them alike: tinted, faded, darkened, premultiplied and added. Both frames go, the
// GLES one above the software one, into showimg_effects.png under $KELNO_TEST_PNG_DIR.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "actors/TServerNPC.h"
#include "display/TShowImg.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/tests/ScreenTestSupport.h"
#include "level/TServerLevel.h"
#include "player/TPlayer.h"
#include "testing/graphics/GlesFixture.h"
#include "testing/graphics/MemoryBitmaps.h"
#include "view/PlayerView.h"

namespace showimg_effects_test {
namespace {

using screen_test::Frame565;
using screen_test::kGameHeight;
using screen_test::kGameWidth;
using testing_support::MemoryBitmaps;

constexpr int kSize = 32;
constexpr int kPitch = 48;
constexpr int kFirstX = 16;
// The row stands on tile row 4 (pixel 64), over a grey band.
constexpr int kTileY = 4;

struct Effect {
    float red, green, blue, alpha;
    int mode;
    // What the middle of the white picture shows over the grey (0.5).
    float expected[3];
};

// GL's blend of white times the colour over grey, per mode.
constexpr Effect kEffects[] = {
    {1, 0.25f, 0, 1, 1, {1, 0.25f, 0}},               // tinted
    {1, 1, 1, 0.5f, 1, {0.75f, 0.75f, 0.75f}},        // faded
    {0.5f, 1, 0.25f, 1, 2, {0.25f, 0, 0.375f}},       // darkened by the colour
    {0.25f, 0.5f, 0, 0.5f, 3, {0.5f, 0.75f, 0.25f}},  // its colour over the half-faded grey
    {0.5f, 0, 0.5f, 0.5f, 0, {0.75f, 0.5f, 0.75f}},   // added at half strength
};
constexpr int kEffectCount = int(sizeof(kEffects) / sizeof(kEffects[0]));

uint16_t to565(const float c[3]) {
    auto field = [](float v, int top) { return int(v * top + 0.5f); };
    return uint16_t(field(c[0], 31) << 11 | field(c[1], 63) << 5 | field(c[2], 31));
}

class ShowImgEffectsScene : public screen_test::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (HasFatalFailure()) return;
        images.add("white.png", MemoryBitmaps::solid(kSize, kSize, 0xFFFFFFFFu));
        viewer.viewWidth = kGameWidth;
        viewer.viewHeight = kGameHeight;
        viewer.setLevel(&level);
        viewer.levelGrid[4] = &level;
        viewer.drawFlags = TServerLevel::kViewShowsNPCs;
        npc.localx = -40;
        npc.localy = -40;
        npc.visible = false;
        level.npcs.add(static_cast<TKelnoVar*>(&npc));
        for (int i = 0; i < kEffectCount; ++i) {
            made_.push_back(std::make_unique<TShowImg>(&level));
            TShowImg& s = *made_.back();
            s.index = i + 1;
            s.owner = &npc;
            s.localx = (kFirstX + i * kPitch) / 16.0;
            s.localy = kTileY;
            s.writeString(TString("white.png"));
            const Effect& e = kEffects[i];
            s.setMemberFloat(TString("red"), e.red);
            s.setMemberFloat(TString("green"), e.green);
            s.setMemberFloat(TString("blue"), e.blue);
            s.setMemberFloat(TString("alpha"), e.alpha);
            s.setMemberFloat(TString("mode"), e.mode);
            TShowImgList(npc.showImgs).add(&s);
        }
    }

    void TearDown() override {
        npc.showImgs.clear();
        made_.clear();
        level.npcs.clear();
        viewer.setLevel(nullptr);
        viewer.levelGrid.fill(nullptr);
        ScreenTest::TearDown();
    }

    // A grey band under the row, then the frame's draw list.
    void drawFrame() {
        pushColorEffect(ColorF{0.5f, 0.5f, 0.5f, 1}, 1);
        Draw_Rectangle(0, kTileY * 16 - 8, kGameWidth, kSize + 16);
        popColorTransform();
        view.collectFrameDrawObjects();
        view.drawFrameBand(-1e300, 1e300);
    }

    Frame565 draw(TPanelInterface* panel) {
        setCurrentDrawingPanel(panel);
        drawFrame();
        setCurrentDrawingPanel(nullptr);
        return panel == screen ? screen_test::readGameFrame() : Frame565{};
    }

    MemoryBitmaps images;
    TServerLevel level{TString("effects.kelno")};
    TPlayer viewer{1};
    PlayerView& view = PlayerView::of(viewer);
    TServerNPC npc{601};

private:
    std::vector<std::unique_ptr<TShowImg>> made_;
};

TEST_F(ShowImgEffectsScene, BothPanelsDrawEveryEffectAlike) {
    TDrawingPanelPixelBuffer panel(nullptr, kGameWidth, kGameHeight, 2, 0);
    draw(&panel);
    const Frame565 software = screen_test::reduceTo565(panel);
    const Frame565 gl = draw(screen);
    Frame565 both(gl);
    both.insert(both.end(), software.begin(), software.end());
    const std::vector<uint8_t> rgba = screen_test::expand565(both);
    testing_support::writePng("showimg_effects", rgba.data(), kGameWidth, 2 * kGameHeight, 4);

    for (const Frame565* frame : {&gl, &software}) {
        SCOPED_TRACE(frame == &gl ? "GLES" : "software");
        for (int i = 0; i < kEffectCount; ++i) {
            const int x = kFirstX + i * kPitch + kSize / 2, y = kTileY * 16 + kSize / 2;
            const uint16_t middle = (*frame)[size_t(y) * kGameWidth + x];
            EXPECT_FALSE(screen_test::differs(middle, to565(kEffects[i].expected)))
                << "effect " << i << ": " << screen_test::describe(middle) << " instead of "
                << screen_test::describe(to565(kEffects[i].expected));
        }
    }
    screen_test::expectFramesAgree(gl, software);
}

}  // namespace
}  // namespace showimg_effects_test

// Where a kani object's shadow lies when the local player views it on a level of a map with
// heights: the drawing asks the player whether it stands in a level, and only then takes the
// ground under the object, so the shadow of a flying object lies on the hills and in the hollows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "anim/TKaniObject.h"
#include "anim/TKelnoAni.h"
#include "base/TList.h"
#include "base/TStringList.h"
#include "graphics/hooks.h"
#include "level/TServerLevel.h"
#include "player/tests/HeightMapLevel.h"
#include "player/tests/HudTestSupport.h"
#include "player/tests/PlayerDrawContext.h"
#include "testing/ScopedSeam.h"
#include "testing/client/ScopedLocalPlayers.h"

// Everything below is local to this file (the tests build in unity batches).
namespace kani_shadow_test {

namespace {

using hud_test_support::HudScene;
using hud_test_support::kOriginY;
using hud_test_support::kViewY;

// A shadow and a body, both placed at the object's point.
const char* const kFlyer =
    "SINGLEDIRECTION\n"
    "SPRITE 0 shadow.png 0 0 24 12\n"
    "SPRITE 1 body.png 0 0 32 32\n"
    "ANI\n"
    "0 0 0, 1 0 0\n"
    "ANIEND";

std::unique_ptr<TKelnoAni> flyer() {
    auto animation = std::make_unique<TKelnoAni>(TString("flyer"));
    TStringList lines;
    std::string text = kFlyer;
    size_t start = 0;
    for (size_t end = text.find('\n'); start <= text.size(); end = text.find('\n', start)) {
        lines.add(TString(text.substr(start, end == std::string::npos ? end : end - start).c_str()));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    animation->loadFromText(&lines);
    return animation;
}

// The water level the height-mapped ground compares with.
double water = 0;
struct Water final : GraphicsSession {
    double getWaterHeight() override { return water; }
};

// The local player stands in a level of a map with heights; every corner of the level lies at
// one height that a case sets.
class KaniShadow : public HudScene {
protected:
    // The player's view, as far as the drawing asks.
    player_test::PlayerDrawContext view{player};
    KaniShadow() {
        images.add("shadow.png", testing_support::MemoryBitmaps::solid(24, 12, 0x000000ffu));
        images.add("body.png", testing_support::MemoryBitmaps::solid(32, 32, 0xff0000ffu));
        level = new TServerLevel("hollow.nw");
        levelList().add(level);
        map = player_test::addHeightMapHolding(level);
        player.setLevel(level);
        player.levelGrid[4] = level;
        player.currentMap = map;
        player.levelGridSet = true;
    }
    ~KaniShadow() override {
        player.setLevel(nullptr);
        player.levelGrid = {};
        player.currentMap = nullptr;
        clearLevelLists();
        water = 0;
    }

    void setGround(float height) {
        std::fill_n(level->heights, TServerLevel::kHeightSide * TServerLevel::kHeightSide, height);
    }
    // The view pixel row of a map row (the view transform's 16 pixels a tile from the origin).
    static double pixelRow(double tiles) { return kViewY + (tiles - kOriginY) * 16; }

    TServerLevel* map = nullptr;
    TServerLevel* level = nullptr;

private:
    testing_support::ScopedLocalPlayers locals_{&player};
    Water water_;
    ScopedSeam<GraphicsSession> waterSeam_{water_};
};

TEST_F(KaniShadow, AFlyingObjectsShadowLiesOnTheGroundUnderItUnlessWaterCoversIt) {
    const auto animation = flyer();
    constexpr double kX = 22;
    constexpr double kY = 30;
    struct Case {
        const char* name;
        float ground;
        double water;
        bool zGiven;
        double shadowY;  // map rows
    } cases[] = {
        // The hollow lies below height 0 but above the water: the shadow lies down in it.
        {"flying over a dry hollow", -2, -5, true, kY + 2},
        {"flying over a flooded hollow", -2, 0, true, kY},
        {"flying over a hill", 1, 0, true, kY - 1},
        {"standing in a dry hollow", -2, -5, false, kY + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setGround(c.ground);
        water = c.water;
        TKaniObject object(level);
        object.setAniObject(animation.get());
        object.localx = kX;
        object.localy = kY;
        object.zGiven = c.zGiven;
        object.zAbsolute = false;
        object.z = 3;
        panel.calls.clear();
        object.draw(&view);
        const std::vector<PanelCall> drawn = drawnImages();
        ASSERT_EQ(drawn.size(), 2u);
        EXPECT_EQ(drawn[0].name, TString("shadow.png"));
        EXPECT_DOUBLE_EQ(drawn[0].values[1], pixelRow(c.shadowY));
    }
}

}  // namespace

}  // namespace kani_shadow_test

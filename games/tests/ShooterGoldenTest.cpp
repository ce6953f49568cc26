// A played game of the sprite shooter: 200 frames of 50 ms on a 320 × 480 control with the random
// seed 2026, a tilt sequence through the shell's reading store (flat, left, right, near neutral,
// not a number, diagonal), generated ".path" files of which the formation's idle loop arrives
// only at frame 60, while enemies fly. From frame 100 the aliens fire more often and keep more
// shots in the air (the test's own settings) and at frame 140 the ship is left one hit from its end, so it is
// lost before the end. Its trace (sounds, events, file requests, sprites appearing and leaving, enemy states,
// the ship's and shield's points) must match games/tests/ShooterGolden.txt, and a replay in the same process
// must give the same trace. Every 20 frames the control is drawn on the software panel as shooter_NN.png
// under $KELNO_TEST_PNG_DIR. KELNO_REWRITE_GOLDEN=1 writes the golden file anew (read it before committing
// it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "games/tests/ShooterSupport.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TPanelInterface.h"
#include "testing/GoldenText.h"
#include "testing/graphics/GlesFixture.h"

namespace shooter_golden_test {
namespace {

using namespace shooter_test;

constexpr int kWidth = 320;
constexpr int kHeight = 480;
constexpr int kFrames = 200;
constexpr int kPictureEvery = 20;

// The tilt from a frame on: (x, y, z).
struct Tilt {
    int frame;
    float x, y, z;
};
const std::vector<Tilt>& tilts() {
    static const std::vector<Tilt> sequence = {
        {0, 0, 0, -1},
        {30, 0, 0.5f, -0.8f},                                        // left
        {45, 0, -0.5f, -0.8f},                                       // right
        {75, -0.9f, 0.15f, -0.4f},                                   // within a sixteenth of neutral
        {90, std::numeric_limits<float>::quiet_NaN(), 0.5f, -0.8f},  // a broken sensor: level
        {95, 0.3f, 0.4f, -0.85f},                                    // left, steeply
        {120, 0.2f, -0.2f, -0.95f},                                  // right, gently
        {140, 0, 0, -1},
    };
    return sequence;
}

std::string at(float x, float y) {
    return "(" + number(x) + "," + number(y) + ")";
}

// What a sprite is, for the trace; the same text for the same sprite all its life.
std::string describe(const GuiSprite& sprite) {
    if (auto* e = dynamic_cast<const GuiSpriteEnemy*>(&sprite))
        return "enemy type " + std::to_string(e->entry ? e->entry->type : -1) + " hp " +
               std::to_string(e->hitPoints);
    if (auto* b = dynamic_cast<const GuiSpriteBullet*>(&sprite))
        return b->hostile ? "enemy shot" : "player shot";
    if (auto* x = dynamic_cast<const GuiSpriteExplosion*>(&sprite))
        return "explosion " + std::to_string(x->size);
    if (dynamic_cast<const GuiSpriteEffect*>(&sprite)) return "effect " + str(sprite.image);
    return "sprite " + str(sprite.image);
}

class ShooterGolden : public ShooterFixture {
public:
    ShooterGolden() : ShooterFixture(kWidth, kHeight, {"idle16.path"}) {}

    std::vector<std::string> play(bool pictures) {
        restart();
        randomSeed = 2026;
        frameTime = 500.0;
        control->startGame();
        // What the new game put in place is known; everything after it is traced.
        std::map<int32_t, const GuiSprite*> seen;
        for (int32_t i = 0; i < control->slotCount(); ++i)
            if (control->slot(i)) seen[i] = control->slot(i);
        std::map<const GuiSprite*, int> states;
        int shipPoints = 0, shieldPoints = 0;
        size_t tilt = 0;
        for (int f = 0; f < kFrames; ++f) {
            trace().push_back("frame " + std::to_string(f));
            while (tilt < tilts().size() && tilts()[tilt].frame == f) {
                const Tilt& t = tilts()[tilt++];
                shell::setAccelerator(t.x, t.y, t.z);
                trace().push_back("tilt " + number(t.x) + " " + number(t.y) + " " + number(t.z));
            }
            if (f == 60) arrive("idle16.path", true);
            if (f == 100) {
                control->fireChance = 30;
                control->maxEnemyBullets = 30;
            }
            if (f == 140) {
                // A long fight in short: the shield gone and the ship at its last bar.
                GuiSprite* ship = control->playerRecord().ship;
                ship->hitPoints = 40;
                control->hitPlayers({ship->x, ship->y}, control->playerRecord().shield->hitPoints, 0);
                trace().push_back("test: ship 40, the shield used up");
            }
            frame(0.05);

            for (int32_t i = 0; i < control->slotCount(); ++i) {
                const GuiSprite* sprite = control->slot(i);
                auto known = seen.find(i);
                if (known != seen.end() && known->second != sprite) {
                    trace().push_back("gone slot " + std::to_string(i));
                    seen.erase(known);
                }
                if (!sprite || seen.count(i)) continue;
                seen[i] = sprite;
                trace().push_back("new slot " + std::to_string(i) + " " + describe(*sprite) + " at " +
                                  at(sprite->x, sprite->y));
            }
            for (auto it = seen.begin(); it != seen.end();) {
                if (it->first >= control->slotCount()) {
                    trace().push_back("gone slot " + std::to_string(it->first));
                    it = seen.erase(it);
                } else {
                    ++it;
                }
            }
            for (GuiSpriteEnemy* e : spritesOf<GuiSpriteEnemy>()) {
                const int state = static_cast<int>(e->state);
                auto known = states.find(e);
                if (known == states.end() || known->second != state)
                    trace().push_back("enemy " + at(e->entry->start.x, e->entry->start.y) + " state " +
                                      std::to_string(state) + " at " + at(e->x, e->y) + " frame " +
                                      std::to_string(e->frame));
                states[e] = state;
            }
            GuiSpritePlayer& player = control->playerRecord();
            if (player.ship->hitPoints != shipPoints || player.shield->hitPoints != shieldPoints)
                trace().push_back("ship " + std::to_string(player.ship->hitPoints) + " shield " +
                                  std::to_string(player.shield->hitPoints) + " at " + number(player.ship->x));
            shipPoints = player.ship->hitPoints;
            shieldPoints = player.shield->hitPoints;
            if (pictures && (f + 1) % kPictureEvery == 0) draw((f + 1) / kPictureEvery);
        }
        return trace();
    }

    void draw(int number) {
        TDrawingPanelPixelBuffer panel(nullptr, kWidth, kHeight, 2, 0);
        TPanelInterface* saved = currentDrawingPanel();
        setCurrentDrawingPanel(&panel);
        control->onRender({0, 0});
        setCurrentDrawingPanel(saved);
        char name[32];
        std::snprintf(name, sizeof name, "shooter_%02d", number);
        EXPECT_FALSE(testing_support::writePanelPng(name, panel, kWidth, kHeight).empty()) << name;
        // The ship is drawn centred on its place (unless lost), over the background.
        GuiSprite* ship = control->playerRecord().ship;
        if (control->slot(GuiSpriteCtrl::kShipSlot) == ship && ship->x < kWidth) {
            const uint32_t rgb =
                testing_support::panelRgbAt(panel, static_cast<int>(ship->x), static_cast<int>(ship->y) + 8);
            EXPECT_TRUE(rgb == 0x40c0ff || rgb == 0x40ffc0 || rgb == 0xffc040)
                << name << " " << std::hex << rgb;
        }
    }
};

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

TEST_F(ShooterGolden, TheGameMatchesItsGoldenTraceTwice) {
    const std::string first = joined(play(true));
    EXPECT_NE(first.find("event onUpdateScore(10,10)"), std::string::npos);
    EXPECT_NE(first.find("event onPlayerDies()"), std::string::npos);
    EXPECT_NE(first.find("sound skills_enemyappear.wav"), std::string::npos);
    EXPECT_NE(first.find("request idle16.path"), std::string::npos);
    EXPECT_NE(first.find("explosion 1"), std::string::npos);

    EXPECT_EQ(first, joined(play(false))) << "a replay in the same process";

    const std::string path = std::string(KELNO_TEST_SOURCE_DIR) + "/ShooterGolden.txt";
    testing_support::expectMatchesGoldenFile(first, path);
}

}  // namespace
}  // namespace shooter_golden_test

// The mini-games' pictures and paths in the generated data folder (tools/kdemo/GameAssets.cpp): every picture
// decodes at the size the games draw it, and every ".path" file reads back through the games' path reader
// with the segments its text announces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/FileIndex.h"
#include "base/FolderScan.h"
#include "base/TStringList.h"
#include "base/ZipArchive.h"
#include "base/hooks.h"
#include "graphics/images/ImageLoading.h"
#include "graphics/images/TBitmap.h"
#include "scriptlib/TBezierPath.h"
#include "testing/TempDir.h"

namespace game_assets_test {
namespace {

std::string dataFolder() {
    return KELNO_BUILD_DATA_DIR;
}

class GameAssets : public ::testing::Test {
protected:
    GameAssets() : previousBase_(getBaseFolder()), previousUser_(getUserFolder()) {
        setDataFolders(TString(dataFolder().c_str()), TString(user.path().c_str()));
        scanFolderStructure();
    }
    ~GameAssets() override {
        ZipArchive::forgetOpenArchive();
        clearFileIndex();
        setDataFolders(previousBase_, previousUser_);
    }

    testing_support::TempDir user;

private:
    TString previousBase_, previousUser_;
};

TEST_F(GameAssets, PicturesDecodeAtTheirSizes) {
    struct Case {
        const char* name;
        int width, height;
    };
    // The background tiles the control 496 apart and 314 above each other; the health bar's
    // cells stand 16 apart.
    const Case cases[] = {
        {"starvex_background.png", 496, 314},  {"starvex_ship0.png", 32, 32},
        {"starvex_ship1.png", 32, 32},         {"starvex_ship2.png", 32, 32},
        {"starvex_shield.png", 44, 44},        {"starvex_alien0_0.png", 24, 24},
        {"starvex_alien0_23.png", 24, 24},     {"starvex_alien1_18.png", 24, 24},
        {"starvex_alien4.png", 72, 48},        {"starvex_shot0.png", 4, 12},
        {"starvex_shot0_enemy.png", 8, 8},     {"starvex_shotfx.png", 16, 16},
        {"starvex_explosion0_13.png", 24, 24}, {"starvex_explosion1_12.png", 64, 64},
        {"starvex_hp0.png", 12, 12},           {"starvex_hp1.png", 12, 12},
        {"starvex_gameover.png", 256, 64},     {"skilltennis_court.png", 460, 260},
        {"skilltennis_ball.png", 12, 12},      {"skilltennis_ballshadow.png", 12, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TBitmap> bitmap(loadBitmapFile(TString(c.name)));
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->width, c.width);
        EXPECT_EQ(bitmap->height, c.height);
    }
    // Every turn of both aliens and every frame of both explosions, and none past them.
    std::vector<std::string> frames;
    for (int turn = 0; turn < 24; ++turn)
        for (const char* kind : {"0", "1"})
            frames.push_back("starvex_alien" + std::string(kind) + "_" + std::to_string(turn));
    for (int frame = 0; frame < 14; ++frame) frames.push_back("starvex_explosion0_" + std::to_string(frame));
    for (int frame = 0; frame < 13; ++frame) frames.push_back("starvex_explosion1_" + std::to_string(frame));
    for (const std::string& name : frames) {
        std::unique_ptr<TBitmap> bitmap(loadBitmapFile(TString((name + ".png").c_str())));
        EXPECT_NE(bitmap, nullptr) << name;
    }
    EXPECT_EQ(std::unique_ptr<TBitmap>(loadBitmapFile(TString("starvex_explosion0_14.png"))), nullptr);
    EXPECT_EQ(std::unique_ptr<TBitmap>(loadBitmapFile(TString("starvex_explosion1_13.png"))), nullptr);
    EXPECT_EQ(std::unique_ptr<TBitmap>(loadBitmapFile(TString("starvex_alien0_24.png"))), nullptr);
}

TEST_F(GameAssets, PathsReadBackThroughThePathReader) {
    const char* names[] = {"ec10",   "ec10a", "ec12", "ec12a", "ec13", "ec13a", "entryb1", "idle8", "idle16",
                           "idleb1", "ac1",   "ac6",  "ac8",   "ac8a", "dc1",   "dc6",     "dc6a"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        TStringList lines;
        lines.loadText(TString(testing_support::readFileBytes(dataFolder() + "/" + name + ".path").c_str()));
        TBezierPath path(64);
        ASSERT_TRUE(path.loadFromLines(lines, TString(name)));
        EXPECT_GE(path.getSegmentCount(), 1);
        EXPECT_EQ(lines.count(), 2 + 3 * path.getSegmentCount() + 1);
        EXPECT_EQ(path.getPoint(0).x, 0);
        EXPECT_EQ(path.getPoint(0).y, 0);
        // What the game flies: scaled by 0.666, in screen pixels within a screen's reach.
        path.scale(0.666f);
        Point2F end;
        path.getPosition(float(path.getSegmentCount()), end);
        EXPECT_LT(std::fabs(end.x), 480) << end.x;
        EXPECT_LT(std::fabs(end.y), 320) << end.y;
    }
    // Idle paths come back to where they began: an enemy in formation stays in its place.
    for (const char* name : {"idle8", "idle16", "idleb1"}) {
        TStringList lines;
        lines.loadText(TString(testing_support::readFileBytes(dataFolder() + "/" + name + ".path").c_str()));
        TBezierPath path(64);
        ASSERT_TRUE(path.loadFromLines(lines, TString(name)));
        const Point2F last = path.getPoint(3 * path.getSegmentCount());
        EXPECT_NEAR(last.x, 0, 1e-3) << name;
        EXPECT_NEAR(last.y, 0, 1e-3) << name;
    }
    // Entries from the left mirror those from the right.
    TStringList left, right;
    left.loadText(TString(testing_support::readFileBytes(dataFolder() + "/ec12.path").c_str()));
    right.loadText(TString(testing_support::readFileBytes(dataFolder() + "/ec12a.path").c_str()));
    TBezierPath l(64), r(64);
    ASSERT_TRUE(l.loadFromLines(left, TString("ec12")) && r.loadFromLines(right, TString("ec12a")));
    EXPECT_FLOAT_EQ(l.getPoint(3).x, -r.getPoint(3).x);
    EXPECT_LT(r.getPoint(3).x, 0) << "from the right, into the field";
}

// Every sound the shooter's control and the tennis script play is in the set: a 16-bit mono WAV
// at the mixer's 44 100 Hz with something to hear in it.
TEST_F(GameAssets, TheGamesSoundsArePlayableWaves) {
    for (const char* name :
         {"skills_enemyappear.wav", "skills_enemyappear2.wav", "zone_laser.wav", "skills_alienshoot2.wav",
          "zone_bulletfx1.wav", "zone_bulletfx2.wav", "zone_bulletfx3.wav", "zone_explosion3.wav",
          "skilltennis_hit.wav", "skilltennis_bounce.wav"}) {
        const std::string bytes = testing_support::readFileBytes(dataFolder() + "/" + name);
        ASSERT_GT(bytes.size(), 44u) << name;
        auto field = [&](size_t at, int size) {
            uint32_t value = 0;
            for (int i = 0; i < size; ++i) value |= uint32_t(uint8_t(bytes[at + size_t(i)])) << (8 * i);
            return value;
        };
        EXPECT_EQ(bytes.substr(0, 4) + bytes.substr(8, 8), "RIFFWAVEfmt ") << name;
        EXPECT_EQ(field(22, 2), 1u) << name << ": mono";
        EXPECT_EQ(field(24, 4), 44100u) << name;
        EXPECT_EQ(field(34, 2), 16u) << name;
        EXPECT_EQ(field(40, 4), bytes.size() - 44) << name;
        int loudest = 0;
        for (size_t at = 44; at + 1 < bytes.size(); at += 2)
            loudest = std::max(loudest, std::abs(int(int16_t(field(at, 2)))));
        EXPECT_GT(loudest, 8000) << name;
    }
}

}  // namespace
}  // namespace game_assets_test

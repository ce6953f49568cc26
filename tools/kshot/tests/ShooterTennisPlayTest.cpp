// The demo's shooter and tennis court as a player reaches them: the "Games" button, then the
// window's "Shooter" or "Tennis" entry. The shooter's field fits the picture, its lost game shows
// a legible "Play again" whose click starts a new game; a click on the tennis ball returns it over
// the net. With the loopback sound output the runs also record what the games played, and the
// hits are looked for in the mix by their pitch (tools/kdemo/GameAssets.h). Pictures go under
// $KELNO_TEST_PNG_DIR (shooter_*.png, tennis_*.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/SoundLoopback.h"
#include "testing/TempDir.h"
#include "tools/kdemo/GameAssets.h"
#include "tools/kshot/tests/DemoGames.h"
#include "tools/kshot/tests/KshotRun.h"

// Everything below is local to this file (the tests build in unity batches).
namespace kshot_shooter_tennis_test {

namespace {

using namespace kshot_test;

// The shooter's pictures as kdemo draws them (tools/kdemo/GameAssets.cpp), as the screen shows
// them, and the places Shooter.kasm gives its controls.
const Rgb kAlienGreen{66, 211, 90};
const Rgb kFullBar{82, 231, 82};
const Rgb kGameOverYellow{255, 220, 60};
const Rgb kShipHull{214, 223, 239};
const Rgb kField{0, 8, 24};
const Rect kPlayAgain{180, 204, 120, 24};
const Rect kGameOver{112, 128, 256, 64};
const Rect kScore{200, 4, 120, 20};
const Rect kHealthBar{14, 30, 160, 12};

// The shooter's run steps the engine's clocks 8 ms a frame (--clock-ms), so that its time does
// not follow the machine's speed: its ship, which fires at nothing at the field's right edge, is
// lost within about 20 s, some 2500 frames.
constexpr int kShooterClockMs = 8;
constexpr int kLostBy = 3200;

// The mix kshot wrote: 44 100 Hz stereo, a 60th of a second after every frame, or the frame's
// clock step.
constexpr int kMixPerFrame = kLoopbackRate / 60;
constexpr int kShooterMixPerFrame = kLoopbackRate * kShooterClockMs / 1000;

Picture shot(const testing_support::TempDir& folder, const std::string& name,
             std::vector<std::string> arguments) {
    return runShot(folder, name, std::move(arguments));
}

Picture lookAt(const testing_support::TempDir& folder, const std::string& name) {
    Picture picture = readPicture(folder.file(name + ".png"));
    if (!picture.empty()) writeForALook(name, picture);
    return picture;
}

std::string pictureAt(const testing_support::TempDir& folder, int frame, const std::string& name) {
    return std::to_string(frame) + ":" + folder.file(name + ".png");
}

// The mono mix (left and right averaged); empty when the file is not a mix kshot wrote.
std::vector<double> readMix(const std::string& path) {
    const std::string bytes = fileText(path);
    std::vector<double> mix;
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0) return mix;
    for (size_t at = 44; at + 4 <= bytes.size(); at += 4) {
        auto sample = [&](size_t i) {
            return static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                        (static_cast<uint8_t>(bytes[i + 1]) << 8));
        };
        mix.push_back((sample(at) + sample(at + 2)) / 2.0);
    }
    return mix;
}

// The amplitude of the tone `frequency` in 2048 samples of the mix from `start` (a Hann-windowed
// Goertzel filter): a tone of amplitude A reads about A, other pitches next to nothing.
double toneAmplitude(const std::vector<double>& mix, size_t start, double frequency) {
    constexpr int kWindow = 2048;
    constexpr double kPi = 3.14159265358979323846;
    const double k = 2 * std::cos(2 * kPi * frequency / kLoopbackRate);
    double s1 = 0, s2 = 0;
    for (int i = 0; i < kWindow && start + size_t(i) < mix.size(); ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2 * kPi * i / (kWindow - 1));
        const double s0 = mix[start + size_t(i)] * hann + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return 4 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2)) / kWindow;
}

// The first frame in [from, to) whose share of the mix holds the tone louder than `least`; -1.
int firstFrameWithTone(const std::vector<double>& mix, int from, int to, double frequency, double least = 300,
                       int perFrame = kMixPerFrame) {
    for (int frame = from; frame < to; ++frame)
        if (toneAmplitude(mix, size_t(frame) * perFrame, frequency) > least) return frame;
    return -1;
}

// The relative luminance of a colour and the contrast ratio of two, as the accessibility rules
// define them.
double luminance(Rgb c) {
    auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double contrast(Rgb a, Rgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour most pixels of the area have, and how many have it.
Rgb commonest(const Picture& picture, Rect area, int& count) {
    std::vector<std::pair<int, Rgb>> seen;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x) {
            const Rgb c = picture.at(x, y);
            auto it = std::find_if(seen.begin(), seen.end(), [&](const auto& s) {
                return s.second.r == c.r && s.second.g == c.g && s.second.b == c.b;
            });
            if (it == seen.end())
                seen.push_back({1, c});
            else
                ++it->first;
        }
    auto best = std::max_element(seen.begin(), seen.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
    count = best == seen.end() ? 0 : best->first;
    return best == seen.end() ? Rgb{} : best->second;
}

// The bright (text) pixels of an area.
std::vector<bool> brightPixels(const Picture& picture, Rect area) {
    std::vector<bool> bright;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x) {
            const Rgb c = picture.at(x, y);
            bright.push_back(std::min({c.r, c.g, c.b}) > 170);
        }
    return bright;
}

TEST(KshotShooter, TheFieldFitsThePictureAndPlayAgainAfterGameOverStartsANewGame) {
    testing_support::TempDir folder;
    const bool listening = SoundLoopback::available();
    const int again = kLostBy;
    std::vector<std::string> arguments = {"--clock-ms",
                                          std::to_string(kShooterClockMs),
                                          "--frames",
                                          std::to_string(again + 60),
                                          "--click",
                                          kOpenGames,
                                          "--click",
                                          kShooterEntry,
                                          "--click",
                                          std::to_string(kPlayAgain.x + kPlayAgain.width / 2) + "," +
                                              std::to_string(kPlayAgain.y + kPlayAgain.height / 2) + "@" +
                                              std::to_string(again),
                                          "--picture",
                                          pictureAt(folder, 40, "shooter_start"),
                                          "--picture",
                                          pictureAt(folder, 1500, "shooter_formation"),
                                          "--picture",
                                          pictureAt(folder, again - 1, "shooter_game_over")};
    if (listening) arguments.insert(arguments.end(), {"--sound", folder.file("shooter.wav")});
    const Picture after = shot(folder, "shooter_play_again", arguments);
    const Picture start = lookAt(folder, "shooter_start");
    const Picture formation = lookAt(folder, "shooter_formation");
    const Picture over = lookAt(folder, "shooter_game_over");
    ASSERT_FALSE(after.empty());
    ASSERT_FALSE(start.empty());
    ASSERT_FALSE(formation.empty());
    ASSERT_FALSE(over.empty());

    // The field fits the window's frame, whose inside starts at (4, 20): the ship near its bottom,
    // the health bar at its top and the first wave's formation, whose top row flies at y 47 of the
    // field, in view.
    EXPECT_GT(countNear(start, {0, 280, 480, 40}, {kShipHull}), 40);
    EXPECT_EQ(countNear(start, kHealthBar, {kFullBar}), 640) << "ten full bars";
    EXPECT_GT(countNear(formation, {0, 55, 480, 25}, {kAlienGreen}), 200) << "the top row of the formation";

    // The lost game: GAME OVER, and the button under it in a face of its own whose text stands
    // out from it at 4.5:1 or more.
    EXPECT_GT(countNear(over, kGameOver, {kGameOverYellow}), 1000);
    int faceCount = 0;
    const Rgb face = commonest(over, kPlayAgain, faceCount);
    EXPECT_GT(faceCount, kPlayAgain.width * kPlayAgain.height / 2) << "the button's face";
    EXPECT_FALSE(near(face, kField, 24)) << "a face, not the field";
    int legible = 0;
    for (int y = kPlayAgain.y + 3; y < kPlayAgain.y + kPlayAgain.height - 3; ++y)
        for (int x = kPlayAgain.x + 3; x < kPlayAgain.x + kPlayAgain.width - 3; ++x)
            legible += contrast(over.at(x, y), face) >= 4.5;
    EXPECT_GT(legible, 30) << "the text's pixels at 4.5:1 against " << face.r << "," << face.g << ","
                           << face.b;

    // The click on it: a new game, GAME OVER gone, the bar full, the ship back, the score at 0 (the
    // label's text as at the start) and the first wave coming in.
    EXPECT_LT(countNear(after, kGameOver, {kGameOverYellow}), 50);
    EXPECT_EQ(countNear(after, kHealthBar, {kFullBar}), 640);
    EXPECT_GT(countNear(after, {0, 280, 480, 40}, {kShipHull}), 40);
    EXPECT_GT(countNear(after, {0, 0, 480, 280}, {kAlienGreen}), 20);
    const std::vector<bool> scoreAtStart = brightPixels(start, kScore);
    const std::vector<bool> scoreAfter = brightPixels(after, kScore);
    int missing = 0, text = 0;
    for (size_t i = 0; i < scoreAtStart.size(); ++i) {
        text += scoreAtStart[i];
        missing += scoreAtStart[i] && !scoreAfter[i];
    }
    EXPECT_GT(text, 40) << "\"Score: 0\" at the start";
    EXPECT_LE(missing, 3) << "\"Score: 0\" again";

    // The hits on the aliens were heard: one of the strike sounds' pitches in the mix.
    if (!listening) GTEST_SKIP() << "no loopback sound output in this OpenAL";
    const std::vector<double> mix = readMix(folder.file("shooter.wav"));
    ASSERT_EQ(mix.size(), size_t(again + 60) * kShooterMixPerFrame);
    bool heard = false;
    for (double tone : kdemo::kShooterHitTones)
        heard = heard || firstFrameWithTone(mix, 0, again, tone, 300, kShooterMixPerFrame) >= 0;
    EXPECT_TRUE(heard);
}

// The tennis court: the serve comes over the net to the near half; on frame kClick the ball flies
// at (272, 185) of the screen, where the click meets it.
constexpr int kClick = 70;
const char* const kOnTheBall = "272,185@70";
// The net stands on the court's middle line, 140 pixels down the screen: a ball lower on the
// screen than that on the ground is on the near half.
constexpr int kNetY = 140;

// The ball's yellow (the demo's ball picture) in the court's area: the centre of the densest
// 15 x 15 patch of it; (-1, -1) without one.
struct Spot {
    int x = -1, y = -1;
};
Spot findBall(const Picture& picture) {
    std::vector<std::pair<int, int>> yellow;
    for (int y = 34; y < 290; ++y)
        for (int x = 10; x < 466; ++x) {
            const Rgb c = picture.at(x, y);
            if (c.r > 200 && c.g > 180 && c.b < 110) yellow.push_back({x, y});
        }
    Spot best;
    int most = 0;
    for (const auto& [cx, cy] : yellow) {
        int n = 0;
        for (const auto& [x, y] : yellow) n += std::abs(x - cx) <= 7 && std::abs(y - cy) <= 7;
        if (n > most) {
            most = n;
            best = {cx, cy};
        }
    }
    return most >= 20 ? best : Spot{};
}

TEST(KshotTennis, AClickOnTheBallReturnsItAndItsNextBounceIsOnTheFarHalf) {
    testing_support::TempDir folder;
    const bool listening = SoundLoopback::available();
    constexpr int kFrames = kClick + 60;
    auto run = [&](const std::string& name, bool click) {
        std::vector<std::string> arguments = {
            "--frames", std::to_string(kFrames), "--click", kOpenGames, "--click", kTennisEntry};
        if (click) arguments.insert(arguments.end(), {"--click", kOnTheBall});
        for (int frame = kClick; frame <= kFrames; ++frame)
            arguments.insert(arguments.end(),
                             {"--picture", pictureAt(folder, frame, name + std::to_string(frame))});
        if (listening) arguments.insert(arguments.end(), {"--sound", folder.file(name + ".wav")});
        return shot(folder, name, arguments);
    };
    ASSERT_FALSE(run("tennis_missed", false).empty());
    ASSERT_FALSE(run("tennis_returned", true).empty());
    auto ballAt = [&](const std::string& name, int frame) {
        return findBall(readPicture(folder.file(name + std::to_string(frame) + ".png")));
    };
    writeForALook("tennis_returned",
                  readPicture(folder.file("tennis_returned" + std::to_string(kClick + 12) + ".png")));

    // Without the click the ball flies on toward the near baseline; the click sends it back up
    // the screen, over the net.
    const Spot at = ballAt("tennis_missed", kClick);
    ASSERT_GE(at.y, 0);
    EXPECT_GT(ballAt("tennis_missed", kClick + 12).y, at.y + 20);
    EXPECT_LT(ballAt("tennis_returned", kClick + 12).y, kNetY);

    // Where its next bounce lies the pictures alone do not tell (the ball's height shifts it up
    // the screen): the bounce's thud in the mix does. The frame it sounds on shows the ball on the
    // ground over the far half; the racket's pock sounds at the click and not without it.
    if (!listening) GTEST_SKIP() << "no loopback sound output in this OpenAL";
    const std::vector<double> returned = readMix(folder.file("tennis_returned.wav"));
    const std::vector<double> missed = readMix(folder.file("tennis_missed.wav"));
    ASSERT_EQ(returned.size(), size_t(kFrames) * kMixPerFrame);
    EXPECT_GE(firstFrameWithTone(returned, kClick - 2, kClick + 2, kdemo::kTennisHitTone), 0);
    EXPECT_EQ(firstFrameWithTone(missed, kClick - 2, kClick + 2, kdemo::kTennisHitTone), -1);
    const int bounce = firstFrameWithTone(returned, kClick + 4, kFrames - 4, 185);
    ASSERT_GE(bounce, 0) << "a bounce after the return";
    const Spot there = ballAt("tennis_returned", bounce + 2);
    ASSERT_GE(there.y, 0);
    EXPECT_LT(there.y, kNetY) << "frame " << bounce + 2;
    writeForALook("tennis_bounce",
                  readPicture(folder.file("tennis_returned" + std::to_string(bounce + 2) + ".png")));
}

}  // namespace

}  // namespace kshot_shooter_tennis_test

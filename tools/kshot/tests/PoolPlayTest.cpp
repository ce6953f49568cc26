// The demo's pool table played as a player plays it, through taps on the screen: the "Games"
// button, the pool entry, then a shot toward each tap on the table, each tap once the balls of
// the shot before have stopped. One kshot run plays three shots, the player waiting a while
// before the second as players do (long enough for the script objects' collection, which runs
// every 10 s, to come between); its pictures before each tap and at the end show the balls moving
// shot after shot and a ball potted, and what it played on the loopback sound output is listened
// to for the table's pot, roll, rail and hit sounds.
// Pictures go under $KELNO_TEST_PNG_DIR as pool_play_*.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/SoundLoopback.h"
#include "testing/TempDir.h"
#include "tools/kshot/tests/DemoGames.h"
#include "tools/kshot/tests/KshotRun.h"

// Everything below is local to this file (the tests build in unity batches).
namespace kshot_pool_play_test {

namespace {

using namespace kshot_test;

// The taps: the "Games" button, the pool entry, then three shots on the table. Each shot's
// playback takes fewer frames than the gap to the next tap. The break leaves the white ball on
// the left; the second shot sends it down into the bottom middle pocket, from where it comes back
// to its spot; the third pots the solid blue ball 2.
constexpr int kShotFrames[] = {10, 260, 510};
const char* const kShotPlaces[] = {"320,171", "200,250", "400,90"};
constexpr int kLastFrame = 760;
// The player's pause before the second shot.
const char* const kWait = "11000@250";

// The pool window's table picture lies at (4, 26), 472 x 290; its cloth inside the cushions.
const Rect kCloth{4 + 16, 26 + 16, 440, 258};

// The mix kshot writes: 44 100 Hz, 16-bit stereo, 735 sample frames (a 60th of a second) after each frame.
constexpr int kSoundRate = 44100;
constexpr int kSoundPerFrame = kSoundRate / 60;

// The demo's pool sounds (tools/kdemo/DemoSounds.h) and the pitch each rings at.
struct PoolSound {
    const char* file;
    double pitch;
};
const PoolSound kSounds[] = {
    {"billiard_pot.wav", 260.0},
    {"billiard_roll.wav", 150.0},
    {"billiard_rail.wav", 620.0},
    {"billiard_hit.wav", 2300.0},
};

std::string fileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

uint32_t little(const std::string& bytes, size_t at, int size) {
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | uint8_t(bytes[at + size_t(i)]);
    return v;
}

// The samples of a canonical 16-bit PCM WAV file, each frame's channels summed; its rate in `rate`.
std::vector<double> wavSamples(const std::string& path, int& rate) {
    const std::string bytes = fileBytes(path);
    std::vector<double> samples;
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(36, 4, "data") != 0 ||
        little(bytes, 34, 2) != 16)
        return samples;
    const int channels = int(little(bytes, 22, 2));
    rate = int(little(bytes, 24, 4));
    const size_t count = std::min<size_t>(little(bytes, 40, 4), bytes.size() - 44) / 2;
    for (size_t i = 0; i + size_t(channels) <= count; i += size_t(channels)) {
        double sum = 0;
        for (int c = 0; c < channels; ++c) sum += int16_t(little(bytes, 44 + 2 * (i + size_t(c)), 2));
        samples.push_back(sum / 32768.0);
    }
    return samples;
}

// How strongly the samples [from, to) ring at a frequency: the square of their Goertzel sum,
// over the rate squared. For one sound within the stretch that is its level squared times a
// measure of its own, whatever the rate and however long the stretch around it.
double ringAt(const std::vector<double>& samples, size_t from, size_t to, double frequency, int rate) {
    const double c = 2 * std::cos(2 * M_PI * frequency / rate);
    double s1 = 0, s2 = 0;
    for (size_t i = from; i < to && i < samples.size(); ++i) {
        const double s = samples[i] + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return (s1 * s1 + s2 * s2 - c * s1 * s2) / (double(rate) * rate);
}

// The pixels of `area` that differ between two pictures.
int differing(const Picture& a, const Picture& b, Rect area) {
    int n = 0;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x) n += !near(a.at(x, y), b.at(x, y));
    return n;
}

// One run of the three shots, shared by the tests: its pictures one frame before each tap, two
// frames before (the balls at rest since), the last one, and its sound.
class PoolPlay : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new testing_support::TempDir;
        std::vector<std::string> arguments = {
            "--frames", std::to_string(kLastFrame), "--click", kOpenGames, "--click", kPoolEntry, "--wait",
            kWait};
        for (int i = 0; i < 3; ++i) {
            arguments.push_back("--click");
            arguments.push_back(std::string(kShotPlaces[i]) + "@" + std::to_string(kShotFrames[i]));
            for (int before : {1, 2}) {
                arguments.push_back("--picture");
                arguments.push_back(std::to_string(kShotFrames[i] - before) + ":" + pictureFile(i, before));
            }
        }
        // Without the loopback extension kshot cannot listen; the pictures are taken all the same.
        listened_ = SoundLoopback::available();
        if (listened_) arguments.insert(arguments.end(), {"--sound", folder_->file("pool.wav")});
        arguments.insert(arguments.end(), {"-o", folder_->file("end.png")});
        status_ = runKshot(arguments, folder_->file("run.log"));
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }

    static std::string pictureFile(int shot, int before) {
        return folder_->file("shot" + std::to_string(shot + 1) + "_minus" + std::to_string(before) + ".png");
    }
    // The picture one frame before tap `shot` (0 to 2), or at the end for 3.
    static Picture before(int shot, int frames = 1) {
        const std::string path = shot < 3 ? pictureFile(shot, frames) : folder_->file("end.png");
        Picture picture = readPicture(path);
        if (!picture.empty() && frames == 1)
            writeForALook(shot < 3 ? "pool_play_before_shot" + std::to_string(shot + 1) : "pool_play_end",
                          picture);
        return picture;
    }

    void SetUp() override { ASSERT_EQ(status_, 0) << folder_->read("run.log"); }

    static testing_support::TempDir* folder_;
    static int status_;
    static bool listened_;
};

testing_support::TempDir* PoolPlay::folder_ = nullptr;
int PoolPlay::status_ = -1;
bool PoolPlay::listened_ = false;

// The pixels of the cloth in the blue of balls 2 and 10 (tools/kdemo/PoolBombAssets.cpp).
int blueOnTheCloth(const Picture& picture) {
    return countPixels(picture, kCloth, [](Rgb c) { return c.b > c.r + 60 && c.b > c.g + 40; });
}

TEST_F(PoolPlay, EveryShotMovesTheBallsOnceTheOnesBeforeHaveStopped) {
    Picture pictures[4];
    for (int shot = 0; shot <= 3; ++shot) {
        pictures[shot] = before(shot);
        ASSERT_FALSE(pictures[shot].empty()) << shot;
    }
    for (int shot = 0; shot < 3; ++shot) {
        SCOPED_TRACE("shot " + std::to_string(shot + 1));
        // The balls rest before the tap: the frame before it shows what the one before that did.
        const Picture resting = before(shot, 2);
        ASSERT_FALSE(resting.empty());
        EXPECT_EQ(differing(resting, pictures[shot], kCloth), 0);
        // The tap's shot moved balls: the table after it, once they stopped, is another.
        EXPECT_GT(differing(pictures[shot], pictures[shot + 1], kCloth), 400);
    }
    // The third shot pots ball 2: of the blue, the solid ball's face (some 800 pixels) goes, and
    // ball 10's stripe stays.
    const int blueBefore = blueOnTheCloth(pictures[2]);
    const int blueAfter = blueOnTheCloth(pictures[3]);
    EXPECT_GT(blueBefore - blueAfter, 600) << blueBefore << " -> " << blueAfter;
    EXPECT_GT(blueAfter, 200);
}

TEST_F(PoolPlay, TheSoundsOfTheTableAreHeardOnlyOnceItPlays) {
    if (!listened_) GTEST_SKIP() << "OpenAL Soft without ALC_SOFT_loopback";
    int rate = 0;
    const std::vector<double> mix = wavSamples(folder_->file("pool.wav"), rate);
    ASSERT_EQ(rate, kSoundRate);
    ASSERT_EQ(mix.size(), size_t(kLastFrame) * kSoundPerFrame);
    const size_t firstShot = size_t(kShotFrames[0] - 1) * kSoundPerFrame;
    for (const PoolSound& sound : kSounds) {
        SCOPED_TRACE(sound.file);
        int soundRate = 0;
        const std::vector<double> alone =
            wavSamples(std::string(KELNO_BUILD_DATA_DIR) + "/" + sound.file, soundRate);
        ASSERT_FALSE(alone.empty());
        // The file rings at its pitch, so that the mix can be listened to there.
        const double own = ringAt(alone, 0, alone.size(), sound.pitch, soundRate);
        ASSERT_GT(own, 0.0);
        // Nothing plays before the first shot; the shots played the sound at a tenth of its full
        // level or more (a soft hit; the hardest hits and the pots play at full level).
        EXPECT_EQ(ringAt(mix, 0, firstShot, sound.pitch, kSoundRate), 0.0);
        // Listened to in half seconds, so that plays far apart cannot cancel out in one sum.
        double heard = 0;
        for (size_t at = firstShot; at < mix.size(); at += kSoundRate / 4)
            heard = std::max(heard, ringAt(mix, at, at + kSoundRate / 2, sound.pitch, kSoundRate));
        EXPECT_GT(heard, own * 0.01) << heard << " against " << own;
    }
}

}  // namespace

}  // namespace kshot_pool_play_test

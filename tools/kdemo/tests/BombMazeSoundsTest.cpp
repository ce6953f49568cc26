// The bomb maze's sounds in the generated data folder (tools/kdemo/DemoSounds.cpp): each a
// canonical 16-bit mono WAV file at 22 050 Hz that the sound engine takes, the burst the longest
// and loudest of them, since it has to stand out over the steps and the laid bombs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "testing/TempDir.h"

namespace bomb_maze_sounds_test {
namespace {

struct Sound {
    bool ok = false;
    double seconds = 0;
    double loudest = 0;  // the root mean square of the loudest 20 ms
};

Sound readSound(const std::string& name) {
    const std::string bytes = testing_support::readFileBytes(std::string(KELNO_BUILD_DATA_DIR) + "/" + name);
    Sound sound;
    auto u16 = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8;
    };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 8, "WAVEfmt ") != 0 ||
        bytes.compare(36, 4, "data") != 0)
        return sound;
    const uint32_t rate = u32(24), size = u32(40);
    sound.ok = u16(20) == 1 && u16(22) == 1 && rate == 22050 && u16(34) == 16 && size == bytes.size() - 44;
    const size_t samples = size / 2;
    sound.seconds = double(samples) / rate;
    const size_t window = rate / 50;
    for (size_t start = 0; start + window <= samples; start += window / 2) {
        double sum = 0;
        for (size_t i = start; i < start + window; ++i) {
            int16_t value;
            std::memcpy(&value, bytes.data() + 44 + i * 2, 2);
            sum += double(value) * value;
        }
        sound.loudest = std::max(sound.loudest, std::sqrt(sum / double(window)));
    }
    return sound;
}

TEST(BombMazeSounds, TheLaidBombTheBurstAndTheDeathAreShortWavFilesAndTheBurstStandsOut) {
    const Sound laid = readSound("blastomat_laybomb.wav");
    const Sound burst = readSound("blastomat_explosion.wav");
    const Sound death = readSound("blastomat_death.wav");
    const Sound steps = readSound("steps.wav");
    for (const Sound* sound : {&laid, &burst, &death, &steps}) {
        ASSERT_TRUE(sound->ok);
        EXPECT_GT(sound->seconds, 0.04);
        EXPECT_LT(sound->seconds, 1.0);
        EXPECT_GT(sound->loudest, 1000);
    }
    EXPECT_GT(burst.seconds, std::max({laid.seconds, death.seconds, steps.seconds}));
    EXPECT_GT(burst.loudest, 2 * std::max({laid.loudest, steps.loudest}));
}

}  // namespace
}  // namespace bomb_maze_sounds_test

// What the sound tests share: fixture sounds written with libsndfile into a temporary folder,
// the loopback device that mixes into memory, level measurements on the mix, and a fixture that
// puts the sound layer, the options and the folders back after each test. With
// KELNO_TEST_WAV_DIR set, saveMix writes a mix there as a WAV file to listen to.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/FileIndex.h"
#include "base/FolderScan.h"
#include "base/hooks.h"
#include "client/settings/ClientOptions.h"
#include "platform/AudioSession.h"
#include "platform/SoundEffectEngine.h"
#include "platform/SoundLoopback.h"
#include "platform/SoundManager.h"
#include "platform/SoundPlayer.h"
#include "testing/ScopedValue.h"
#include "testing/TempDir.h"

namespace sound_test {

constexpr double kPi = 3.14159265358979323846;
// A frame of the mix is one left and one right sample.
constexpr int kMixRate = kLoopbackRate;

inline int framesOf(double seconds) {
    return static_cast<int>(seconds * kMixRate);
}

// A sine tone, interleaved; every channel carries the same wave.
inline std::vector<int16_t> tone(int rate, int channels, double seconds, double frequency = 440.0,
                                 double amplitude = 0.5) {
    const int frames = static_cast<int>(seconds * rate);
    std::vector<int16_t> samples(static_cast<size_t>(frames * channels));
    for (int i = 0; i < frames; ++i) {
        const double value = amplitude * 32767.0 * std::sin(2 * kPi * frequency * i / rate);
        for (int c = 0; c < channels; ++c)
            samples[static_cast<size_t>(i * channels + c)] = static_cast<int16_t>(value);
    }
    return samples;
}

// Writes samples as a sound file of the libsndfile format (SF_FORMAT_WAV | SF_FORMAT_PCM_16...);
// false when libsndfile cannot write that format.
inline bool writeSound(const std::string& path, int format, int rate, int channels,
                       const std::vector<int16_t>& samples) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
    const bool written = sf_writef_short(file, samples.data(), frames) == frames;
    sf_close(file);
    return written;
}

// A canonical 44-byte-header WAV file of 8-bit unsigned mono samples, byte for byte.
inline std::string wav8Mono(const std::vector<uint8_t>& data, int rate) {
    std::string out;
    auto u32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&out](uint16_t v) {
        out.push_back(static_cast<char>(v & 0xff));
        out.push_back(static_cast<char>(v >> 8));
    };
    out += "RIFF";
    u32(static_cast<uint32_t>(36 + data.size()));
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate));
    u16(1);
    u16(8);
    out += "data";
    u32(static_cast<uint32_t>(data.size()));
    out.append(reinterpret_cast<const char*>(data.data()), data.size());
    return out;
}

// Root mean square of one channel (0 left, 1 right) over frames [from, to) of a stereo mix.
inline double rms(const std::vector<int16_t>& mix, int channel, size_t from, size_t to) {
    to = std::min(to, mix.size() / 2);
    if (from >= to) return 0;
    double sum = 0;
    for (size_t i = from; i < to; ++i) {
        const double v = mix[i * 2 + static_cast<size_t>(channel)];
        sum += v * v;
    }
    return std::sqrt(sum / static_cast<double>(to - from));
}

inline double rmsBoth(const std::vector<int16_t>& mix, size_t from, size_t to) {
    return (rms(mix, 0, from, to) + rms(mix, 1, from, to)) / 2;
}

// The longest run of frames in [from, to) where both channels stay within `threshold`.
inline size_t longestSilentRun(const std::vector<int16_t>& mix, size_t from, size_t to, int threshold = 16) {
    to = std::min(to, mix.size() / 2);
    size_t longest = 0;
    size_t run = 0;
    for (size_t i = from; i < to; ++i) {
        const bool quiet = std::abs(mix[i * 2]) <= threshold && std::abs(mix[i * 2 + 1]) <= threshold;
        run = quiet ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// Writes the mix under $KELNO_TEST_WAV_DIR (nothing without it).
inline void saveMix(const std::string& name, const std::vector<int16_t>& mix) {
    const char* folder = std::getenv("KELNO_TEST_WAV_DIR");
    if (!folder || !*folder) return;
    writeSound(std::string(folder) + "/" + name + ".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, kMixRate, 2, mix);
}

inline TString str(const std::string& text) {
    return TString(text.c_str(), static_cast<int>(text.size()));
}

// The sound layer over the loopback device, a temporary data and user folder and the options;
// everything is put back afterwards, the player's music and effects too.
class SoundFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!SoundLoopback::available()) GTEST_SKIP() << "OpenAL Soft without ALC_SOFT_loopback";
        setDataFolders(str(dir.file("data")), str(dir.file("user")));
        clearFileIndex();
        audioSession() = AudioSessionState();
    }

    void TearDown() override {
        shutdownSound();
        unloadAllSoundEffects();
        effectEngineTeardown();
        if (TSoundPlayer* player = soundPlayer()) {
            player->musicFileName = TString();
            player->musicLooped = false;
        }
        clearFileIndex();
        audioSession() = AudioSessionState();
    }

    // Writes a file under the data folder and enters it into the file index; its full path.
    TString dataFile(const std::string& name, const std::string& bytes) {
        const std::string path = dir.write("data/" + name, bytes);
        registerFileByPath(str(path));
        return str(path);
    }

    // A tone file written with libsndfile under the data folder and indexed; its full path.
    TString toneFile(const std::string& name, int format, int rate, int channels, double seconds,
                     double frequency = 440.0) {
        const std::string path = dir.file("data/" + name);
        dir.write("data/" + name, "");
        EXPECT_TRUE(writeSound(path, format, rate, channels, tone(rate, channels, seconds, frequency)));
        registerFileByPath(str(path));
        return str(path);
    }

    std::vector<int16_t> render(double seconds) {
        std::vector<int16_t> mix;
        loopback.render(framesOf(seconds), mix);
        return mix;
    }

    // Renders in frame-sized steps, running the music step between them as the game does.
    std::vector<int16_t> renderWithMusicSteps(double seconds, double step = 0.02) {
        std::vector<int16_t> mix;
        const int frames = framesOf(seconds);
        const int perStep = framesOf(step);
        for (int done = 0; done < frames; done += perStep) {
            updateSoundPlayer();
            loopback.render(std::min(perStep, frames - done), mix);
        }
        return mix;
    }

    testing_support::TempDir dir;
    ScopedValue<HostState> host_{hostState()};
    ScopedValue<ClientOptions> options_{clientOptions()};
    SoundLoopback loopback;
};

}  // namespace sound_test

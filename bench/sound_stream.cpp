// Sound: the music path and an effect load against libsndfile's own decoding of the same file.
//
//   BM_MusicStreamOgg: 10 s of 44.1 kHz stereo Ogg Vorbis through the music track (decoding, the
//     buffer refills of the frame's music step, queueing) into the loopback device, rendered in
//     20 ms frames, against sf_readf_short of the file alone. Goal: ratio <= 1.3. The device's
//     mixing (a sound card's mixing thread in the program) is timed apart: "ratio" leaves it out,
//     "ratio_with_mix" counts it too.
//   BM_EffectLoadWav8: a 2 s 22.05 kHz 8-bit WAV loaded as an effect (parse, conversion to 16 bit,
//     upload into an OpenAL buffer) and unloaded, against sf_readf_short of the file alone. The
//     ratio is reported.
//
// Both sides run in turn in one process (bench/PairedTiming.h), in thread CPU time: the loopback
// device mixes on the calling thread. Each checks its result before timing.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "PairedTiming.h"
#include "platform/BackgroundTrackMgr.h"
#include "platform/SoundEffectEngine.h"
#include "platform/SoundLoopback.h"

namespace {

constexpr int kMusicRate = 44100;
constexpr double kMusicSeconds = 10.0;
constexpr int kEffectRate = 22050;
constexpr double kEffectSeconds = 2.0;
constexpr int kFrameStep = kLoopbackRate / 50;  // 20 ms

// A file of a few mixed tones (music-like for the encoder), written once into a temporary folder.
std::string writeFixture(const char* name, int format, int rate, int channels, double seconds) {
    static const std::string folder = [] {
        char pattern[] = "/tmp/kelno-bench-sound-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    const std::string path = folder + "/" + name;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return {};
    const int frames = static_cast<int>(rate * seconds);
    std::vector<short> samples(static_cast<size_t>(frames * channels));
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double v = 0.3 * std::sin(2 * M_PI * 220 * t) + 0.2 * std::sin(2 * M_PI * 331 * t) +
                         0.1 * std::sin(2 * M_PI * 1250 * t * (1 + 0.1 * std::sin(t)));
        for (int c = 0; c < channels; ++c)
            samples[static_cast<size_t>(i * channels + c)] = static_cast<short>(v * 32767);
    }
    sf_writef_short(file, samples.data(), frames);
    sf_close(file);
    return path;
}

// The reference: the whole file through sf_readf_short in the music track's fill size.
int64_t referenceDecode(const std::string& path, std::vector<short>& scratch) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return 0;
    const sf_count_t step = static_cast<sf_count_t>(scratch.size()) / info.channels;
    int64_t frames = 0;
    for (;;) {
        const sf_count_t got = sf_readf_short(file, scratch.data(), step);
        if (got <= 0) break;
        frames += got;
        benchmark::DoNotOptimize(scratch.data());
    }
    sf_close(file);
    return frames;
}

// Ours: the music path until the track has played out; the frames rendered. The thread time spent
// mixing goes to mixSeconds.
int64_t streamThroughMusicPath(SoundLoopback& loopback, const std::string& path, std::vector<int16_t>& mix,
                               double& energy, double& mixSeconds) {
    BackgroundTrackMgr track;
    if (track.addTrack(TString(path.c_str()), false, false) != 0) return 0;
    track.startPlayback();
    track.stopPlayback(true);
    int64_t frames = 0;
    energy = 0;
    const int64_t total = static_cast<int64_t>(kMusicSeconds * kLoopbackRate) + kLoopbackRate / 2;
    while (frames < total) {
        track.update();
        mix.clear();
        const double before = bench::threadSeconds();
        loopback.render(kFrameStep, mix);
        mixSeconds += bench::threadSeconds() - before;
        energy += std::abs(mix[mix.size() / 2]);
        frames += kFrameStep;
    }
    return frames;
}

void BM_MusicStreamOgg(benchmark::State& state) {
    SoundLoopback loopback;
    if (effectEngineInit(static_cast<float>(kLoopbackRate)) != kEffectOk) {
        state.SkipWithError("no loopback device");
        return;
    }
    const std::string path =
        writeFixture("music.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, kMusicRate, 2, kMusicSeconds);
    std::vector<short> scratch(static_cast<size_t>(musicBufferSizeFor(kMusicRate, 2).frames * 2));
    std::vector<int16_t> mix;
    double energy = 0;
    double mixSeconds = 0;
    if (referenceDecode(path, scratch) < static_cast<int64_t>(kMusicSeconds * kMusicRate) - kMusicRate / 10 ||
        streamThroughMusicPath(loopback, path, mix, energy, mixSeconds) == 0 || energy <= 0) {
        state.SkipWithError("the fixture did not decode or play");
        effectEngineTeardown();
        return;
    }
    std::vector<double> ours, mixing, reference, ratios, ratiosWithMix;
    for (auto _ : state) {
        mixSeconds = 0;
        const double t0 = bench::threadSeconds();
        benchmark::DoNotOptimize(streamThroughMusicPath(loopback, path, mix, energy, mixSeconds));
        const double t1 = bench::threadSeconds();
        benchmark::DoNotOptimize(referenceDecode(path, scratch));
        const double t2 = bench::threadSeconds();
        ours.push_back(t1 - t0 - mixSeconds);
        mixing.push_back(mixSeconds);
        reference.push_back(t2 - t1);
        if (t2 > t1) {
            ratios.push_back((t1 - t0 - mixSeconds) / (t2 - t1));
            ratiosWithMix.push_back((t1 - t0) / (t2 - t1));
        }
    }
    state.counters["ours_us"] = bench::medianOf(ours) * 1e6;
    state.counters["mix_us"] = bench::medianOf(mixing) * 1e6;
    state.counters["ref_us"] = bench::medianOf(reference) * 1e6;
    state.counters["ratio"] = bench::medianOf(ratios);
    state.counters["ratio_with_mix"] = bench::medianOf(ratiosWithMix);
    effectEngineTeardown();
}
BENCHMARK(BM_MusicStreamOgg)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_EffectLoadWav8(benchmark::State& state) {
    SoundLoopback loopback;
    if (effectEngineInit(static_cast<float>(kLoopbackRate)) != kEffectOk) {
        state.SkipWithError("no loopback device");
        return;
    }
    const std::string path =
        writeFixture("effect8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, kEffectRate, 1, kEffectSeconds);
    const TString name(path.c_str());
    std::vector<short> scratch(static_cast<size_t>(kEffectRate * kEffectSeconds) + 16);
    uint32_t id = 0;
    if (effectEngineLoad(name, id) != kEffectOk ||
        referenceDecode(path, scratch) != static_cast<int64_t>(kEffectRate * kEffectSeconds)) {
        state.SkipWithError("the fixture did not load");
        effectEngineTeardown();
        return;
    }
    effectEngineUnload(id);
    bench::runPairedRounds(
        state, 20,
        [&] {
            effectEngineLoad(name, id);
            effectEngineUnload(id);
        },
        [&] { benchmark::DoNotOptimize(referenceDecode(path, scratch)); });
    effectEngineTeardown();
}
BENCHMARK(BM_EffectLoadWav8)->Iterations(10)->Unit(benchmark::kMicrosecond);

}  // namespace

// Bytes of any sound file (WAV, Ogg, FLAC, AIFF, or none of them), read twice: as an effect,
// decoded whole under the effect cap, and as a music track, its first three fills of the size the
// track's format gives. Must hold: nothing is read outside the bytes, an effect never holds more
// than kMaxEffectBytes of samples, and a fill never more frames than it asked for. Seeds: the
// sound tests' fixtures (8-bit, 16-bit, 24-bit and float WAV, big-endian AIFF, Ogg Vorbis, a
// lying header) in corpus/sound_files/. libvorbis keeps an info block of some broken Ogg streams
// (inside libsndfile's Ogg reader, not ours): run with -detect_leaks=0 and
// ASAN_OPTIONS=detect_leaks=0 (the check at exit).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/BackgroundTrackMgr.h"
#include "platform/SoundFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    SoundReadStatus status = SoundReadStatus::ok;
    if (auto effect = SoundDecoder::openBytes(bytes, static_cast<int64_t>(size), status)) {
        std::vector<int16_t> samples;
        decodeWholeSound(*effect, kMaxEffectBytes, samples);
        if (static_cast<int64_t>(samples.size()) * 2 > kMaxEffectBytes) std::abort();
        if (samples.size() % static_cast<size_t>(effect->format().channels) != 0) std::abort();
    }
    if (auto track = SoundDecoder::openBytes(bytes, static_cast<int64_t>(size), status)) {
        const SoundFormat& format = track->format();
        const MusicBufferSize fill = musicBufferSizeFor(format.rate, format.channels);
        std::vector<int16_t> buffer(static_cast<size_t>(fill.frames * format.channels));
        for (int i = 0; i < kMusicBuffers; ++i) {
            const int64_t got = track->readFrames(buffer.data(), fill.frames);
            if (got < 0 || got > fill.frames) std::abort();
            if (got == 0 && !track->rewind()) break;
        }
    }
    return 0;
}

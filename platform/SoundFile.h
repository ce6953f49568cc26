// Sound files read as 16-bit PCM, for the effect engine (SoundEffectEngine.h) and the music track
// (BackgroundTrackMgr.h).
//
// The decoder reads WAV, Ogg, FLAC, Opus and MP3 through libsndfile's virtual I/O over a source of
// our own: bytes in memory, or an open file read with pread. A read never goes past what the
// source holds, whatever the file's header claims, and every file becomes interleaved signed
// 16-bit samples (8-bit, 24-bit, float and big-endian data alike), so the mixer only ever sees one
// sample type. Only one or two channels at 8 000 to 192 000 Hz are taken; a header that lies
// about its length gives fewer frames or none, never more than the source holds.
//
// No state is shared: each decoder belongs to the thread that uses it (the game thread here).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/TString.h"

// What the engine takes: one or two channels, 8 000 to 192 000 frames a second.
inline constexpr int kMinSoundRate = 8000;
inline constexpr int kMaxSoundRate = 192000;
inline constexpr int kMaxSoundChannels = 2;
// An effect is held decoded in one OpenAL buffer: at most this many bytes of 16-bit samples
// (about 95 s of 44.1 kHz stereo). A larger file stays unloaded.
inline constexpr int64_t kMaxEffectBytes = int64_t{16} * 1024 * 1024;

enum class SoundReadStatus {
    ok,
    // The file is missing, empty or no format the decoder knows.
    unreadable,
    // More than two channels, or a rate outside 8 000..192 000 Hz.
    unsupported,
    // Decoded, it would be larger than the cap.
    tooLarge,
};

struct SoundFormat {
    int rate = 0;
    int channels = 0;
    // The frame count the header claims (may be wrong or unknown: 0 or huge).
    int64_t frames = 0;
    // Bytes of one 16-bit frame.
    int frameBytes() const { return channels * 2; }
};

struct SoundSource;

class SoundDecoder {
public:
    ~SoundDecoder();
    SoundDecoder(const SoundDecoder&) = delete;
    SoundDecoder& operator=(const SoundDecoder&) = delete;

    // A decoder over bytes (copied) or over a file (kept open). Null, with the status, when the
    // data is not a sound the engine takes.
    static std::unique_ptr<SoundDecoder> openBytes(const char* bytes, int64_t count, SoundReadStatus& status);
    static std::unique_ptr<SoundDecoder> openFile(const TString& path, SoundReadStatus& status);

    const SoundFormat& format() const { return format_; }
    // Reads up to `frames` frames of interleaved 16-bit samples; the frames read, 0 at the end or
    // on a decoding error.
    int64_t readFrames(int16_t* samples, int64_t frames);
    // Back to the first frame; false when the decoder cannot seek.
    bool rewind();

private:
    SoundDecoder() = default;
    static std::unique_ptr<SoundDecoder> open(std::unique_ptr<SoundSource> source, SoundReadStatus& status);

    std::unique_ptr<SoundSource> source_;
    void* file_ = nullptr;  // SNDFILE*
    SoundFormat format_;
};

// The whole sound as 16-bit samples, at most maxBytes of them (a larger sound gives tooLarge and
// no samples).
SoundReadStatus decodeWholeSound(SoundDecoder& decoder, int64_t maxBytes, std::vector<int16_t>& samples);

// The status as a short text for log lines.
const char* soundReadStatusText(SoundReadStatus status);

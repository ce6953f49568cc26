// Background music: one OpenAL source (in the effect engine's context, SoundEffectEngine.h) fed by
// a decoder (SoundFile.h). A track is cut into fills of about half a second (kMusicBuffers
// buffers in flight, each between 16 KB and 64 KB); update(), the frame's music step, hands the
// buffers the source has played back to the decoder and queues them again, so no thread and no
// lock is involved. At the end of a track playback moves to the next one in the list, or starts
// the same one again; with stopPlayback(true) it plays out and stops instead. A track with less
// than three buffers of data is decoded once into one buffer and loops from memory.
//
// Slack: three fills of 0.37 s (44.1 kHz stereo at the 64 KB cap) cover a frame that comes about
// 1.1 s late. A longer stall lets the source run dry; the next update refills it and starts it
// again where the music was, so the listener hears a gap, not a skip.
//
// A track whose source or buffers cannot be set up is taken out of the list again. Without a
// device (no context) nothing is set up and every call returns at once.
//
// Life: one manager per piece of music, made by the sound player (SoundPlayer.h), which stops
// and destroys it before the engine's context goes. Game thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/TString.h"
#include "platform/SoundFile.h"

inline constexpr int kMusicBuffers = 3;
inline constexpr int kMusicLargestBuffer = 0x10000;
inline constexpr int kMusicSmallestBuffer = 0x4000;

// The size of one fill of a track: half a second of 16-bit frames, limited to 16..64 KB and cut
// to whole frames.
struct MusicBufferSize {
    int bytes = 0;
    int frames = 0;
};
MusicBufferSize musicBufferSizeFor(int rate, int channels);

// Multiplies every music volume; 1.0 at start.
float& musicMasterVolume();

class BackgroundTrackMgr {
public:
    BackgroundTrackMgr();
    ~BackgroundTrackMgr();
    BackgroundTrackMgr(const BackgroundTrackMgr&) = delete;
    BackgroundTrackMgr& operator=(const BackgroundTrackMgr&) = delete;

    // Opens the file and appends it (addToList false: the list is emptied first); the first
    // track of the list is set up at once. 0 on success, else the effect engine's codes
    // (3 unreadable, 4 unsupported, 5 no device) or an OpenAL error.
    int addTrack(const TString& path, bool addToList, bool loadAtOnce);
    // Starts the source on what is queued.
    int startPlayback();
    // atEnd: the music plays to the end of the last track and stops; otherwise it stops now.
    int stopPlayback(bool atEnd);
    // Music volume 0..1 (times musicMasterVolume()); taken by a source set up later too.
    void setVolume(float volume);
    // The frame's music step: refills what has played, moves between tracks, restarts a source
    // that ran dry.
    void update();

    int trackCount() const { return static_cast<int>(tracks_.size()); }
    float volume() const { return musicVolume_; }
    bool loadsAtOnce() const;
    const MusicBufferSize& bufferSize() const { return size_; }

private:
    struct Track {
        TString path;
        std::unique_ptr<SoundDecoder> decoder;
        SoundFormat format;
        bool loadAtOnce = false;
    };

    int setUpCurrentTrack();
    bool fill(uint32_t buffer);
    bool moveToNextTrack();
    void releaseAudio();
    bool ownsContext() const;

    std::vector<Track> tracks_;
    size_t currentTrack_ = 0;
    float musicVolume_ = 1.0f;
    bool stopAtEnd_ = false;
    bool stopped_ = false;
    // The last track's data is all queued (stopAtEnd_): nothing more is read.
    bool finished_ = false;
    // The next track needs other buffers: the source drains first.
    bool needsNewSetUp_ = false;
    MusicBufferSize size_;
    uint32_t source_ = 0;
    std::vector<uint32_t> buffers_;
    std::vector<int16_t> scratch_;
    const void* context_ = nullptr;
};

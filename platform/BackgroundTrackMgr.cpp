/*
 * Streams a list of music tracks through one OpenAL source, with all work done inside the caller's
 * calls. addTrack opens a file and, for the first track, has setUpCurrentTrack make the source and
 * its buffers; startPlayback then needs that source. Samples go from the decoder through scratch_
 * into a buffer, which fill writes and its caller queues. When a track has no more frames, fill
 * asks moveToNextTrack for more, and the two report back through finished_ and needsNewSetUp_,
 * which update reads on its next steps. OpenAL calls outside set-up are made only while the
 * context the source was made in is current.
 */
#include "platform/BackgroundTrackMgr.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>

#include "base/Log.h"
#include "platform/SoundEffectEngine.h"

namespace {

constexpr const char* kLogCategory = "platform";
constexpr double kSecondsPerFill = 0.5;

// Reading the error also clears it in OpenAL, so callers empty it first with a bare alGetError()
// and the code returned here belongs to their own calls.
int takeAlError() {
    const ALenum error = alGetError();
    return error == AL_NO_ERROR ? 0 : error;
}

ALenum alFormatOf(const SoundFormat& format) {
    return format.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
}

int codeOf(SoundReadStatus status) {
    return status == SoundReadStatus::unreadable ? kEffectUnreadable : kEffectUnsupported;
}

}  // namespace

// Limits in double before the cast, so a huge rate cannot overflow the int. At 44100 Hz stereo
// half a second is 88200 bytes, cut to 65536, or 16384 frames; at 8000 Hz mono it is 8000 bytes,
// raised to 16384, or 8192 frames. A rate of zero or less gives the smallest size.
MusicBufferSize musicBufferSizeFor(int rate, int channels) {
    MusicBufferSize size;
    const int frameBytes = std::max(1, channels) * 2;
    const double halfSecond = static_cast<double>(std::max(0, rate)) * kSecondsPerFill * frameBytes;
    int bytes = static_cast<int>(std::min(halfSecond, static_cast<double>(kMusicLargestBuffer)));
    bytes = std::clamp(bytes, kMusicSmallestBuffer, kMusicLargestBuffer);
    size.frames = bytes / frameBytes;
    size.bytes = size.frames * frameBytes;
    return size;
}

// The value is read only when a source is set up or setVolume runs, so a change here reaches
// playing music at the next of those.
float& musicMasterVolume() {
    static float volume = 1.0f;
    return volume;
}

BackgroundTrackMgr::BackgroundTrackMgr() = default;

BackgroundTrackMgr::~BackgroundTrackMgr() {
    releaseAudio();
}

// OpenAL names are plain numbers that mean something only in their own context; used in another
// one they could hit somebody else's source or buffers.
bool BackgroundTrackMgr::ownsContext() const {
    return context_ && alcGetCurrentContext() == context_;
}

void BackgroundTrackMgr::releaseAudio() {
    // Names made in a context that is gone went with it.
    if (ownsContext()) {
        // The source goes before the buffers, because OpenAL refuses to delete a buffer that is
        // still attached to a source.
        if (source_ != 0) {
            alSourceStop(source_);
            alSourcei(source_, AL_BUFFER, 0);
            alDeleteSources(1, &source_);
        }
        if (!buffers_.empty()) alDeleteBuffers(static_cast<ALsizei>(buffers_.size()), buffers_.data());
        alGetError();
    }
    source_ = 0;
    buffers_.clear();
    context_ = nullptr;
}

// The range check covers the empty list, where index 0 has no track behind it.
bool BackgroundTrackMgr::loadsAtOnce() const {
    return currentTrack_ < tracks_.size() && tracks_[currentTrack_].loadAtOnce;
}

int BackgroundTrackMgr::addTrack(const TString& path, bool addToList, bool loadAtOnce) {
    SoundReadStatus status = SoundReadStatus::ok;
    Track track;
    track.path = path;
    track.decoder = SoundDecoder::openFile(path, status);
    if (!track.decoder) {
        logFailure("Music " + path + " not played: " + soundReadStatusText(status), kLogCategory);
        return codeOf(status);
    }
    track.format = track.decoder->format();
    track.loadAtOnce = loadAtOnce;
    // The list is emptied only after the new file has opened, so a file that fails to open leaves
    // the present music as it was.
    if (!addToList) {
        releaseAudio();
        tracks_.clear();
        currentTrack_ = 0;
        finished_ = stopped_ = needsNewSetUp_ = false;
    }
    tracks_.push_back(std::move(track));
    if (tracks_.size() > 1) {
        // Opened again when its turn comes.
        tracks_.back().decoder.reset();
        return 0;
    }
    // Reached only when the new track is alone in the list, so currentTrack_ is 0 and its decoder
    // is still open.
    const int code = setUpCurrentTrack();
    if (code != 0) {
        releaseAudio();
        tracks_.pop_back();
    }
    return code;
}

int BackgroundTrackMgr::setUpCurrentTrack() {
    if (!effectEngineHasContext()) return kEffectNoDevice;
    Track& track = tracks_[currentTrack_];
    if (source_ == 0) {
        alGetError();
        alGenSources(1, &source_);
        if (const int error = takeAlError(); error != 0) {
            source_ = 0;
            logFailure("No OpenAL source for the music", kLogCategory);
            return error;
        }
        context_ = alcGetCurrentContext();
        // Music is not placed in the world: it plays as it is, at the listener.
        alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source_, AL_POSITION, 0, 0, 0);
    }
    alSourcef(source_, AL_GAIN, musicVolume_ * musicMasterVolume());
    // Stopping and detaching frees the old buffers from the source; without that their deletion
    // would fail.
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);
    if (!buffers_.empty()) alDeleteBuffers(static_cast<ALsizei>(buffers_.size()), buffers_.data());
    buffers_.clear();
    alGetError();

    size_ = musicBufferSizeFor(track.format.rate, track.format.channels);
    scratch_.assign(static_cast<size_t>(size_.frames * track.format.channels), 0);
    // At 44100 Hz stereo the limit is 3 * 65536 = 196608 bytes, so a track under 49152 frames,
    // about 1.1 s, is loaded at once.
    const int64_t claimedBytes = track.format.frames * track.format.frameBytes();
    if (claimedBytes < int64_t{kMusicBuffers} * size_.bytes) track.loadAtOnce = true;
    // One buffer loops from memory only while no other track follows.
    if (tracks_.size() != 1) track.loadAtOnce = false;

    if (track.loadAtOnce) {
        std::vector<int16_t> samples;
        // A header that claims less than there is: the data is streamed after all.
        const int64_t cap = std::max<int64_t>(int64_t{kMusicBuffers} * size_.bytes, claimedBytes);
        if (decodeWholeSound(*track.decoder, std::min(cap, kMaxEffectBytes), samples) ==
            SoundReadStatus::ok) {
            buffers_.resize(1);
            alGenBuffers(1, buffers_.data());
            alBufferData(buffers_[0], alFormatOf(track.format), samples.data(),
                         static_cast<ALsizei>(samples.size() * sizeof(int16_t)), track.format.rate);
            alSourcei(source_, AL_BUFFER, static_cast<ALint>(buffers_[0]));
            alSourcei(source_, AL_LOOPING, stopAtEnd_ ? AL_FALSE : AL_TRUE);
            if (const int error = takeAlError(); error != 0) {
                logFailure("Music " + track.path + " could not be queued", kLogCategory);
                return error;
            }
            return 0;
        }
        track.loadAtOnce = false;
        // The attempt above may have read part of the data, so streaming has to begin again from
        // the first frame.
        if (!track.decoder->rewind()) return kEffectUnreadable;
    }

    // A looping source does not report queued buffers as processed, and update would never get one
    // back to refill.
    alSourcei(source_, AL_LOOPING, AL_FALSE);
    buffers_.resize(kMusicBuffers);
    alGenBuffers(kMusicBuffers, buffers_.data());
    if (const int error = takeAlError(); error != 0) {
        buffers_.clear();
        logFailure("No OpenAL buffers for the music", kLogCategory);
        return error;
    }
    for (uint32_t buffer : buffers_) {
        if (!fill(buffer)) break;
        alSourceQueueBuffers(source_, 1, &buffer);
    }
    if (const int error = takeAlError(); error != 0) {
        logFailure("Music " + track.path + " could not be queued", kLogCategory);
        return error;
    }
    return 0;
}

// Reads the next fill into the buffer; false when there is nothing more to queue now (the end
// of the music, or a track change that needs other buffers).
bool BackgroundTrackMgr::fill(uint32_t buffer) {
    // Two empty reads in a row (a track with no frames at all) end the music instead of spinning.
    for (int emptyReads = 0; emptyReads < 2; ++emptyReads) {
        Track& track = tracks_[currentTrack_];
        // scratch_ holds one fill in the format of the last set-up. It still fits after a track
        // change, because moveToNextTrack returns true only for the same rate and channel count. A
        // missing decoder counts as an empty read.
        const int64_t got = track.decoder ? track.decoder->readFrames(scratch_.data(), size_.frames) : 0;
        if (got > 0) {
            alBufferData(buffer, alFormatOf(track.format), scratch_.data(),
                         static_cast<ALsizei>(got * track.format.frameBytes()), track.format.rate);
            return true;
        }
        // A requested end takes effect only on the last track; earlier ones still lead on to the
        // next.
        if (stopAtEnd_ && currentTrack_ + 1 >= tracks_.size()) {
            finished_ = true;
            return false;
        }
        if (!moveToNextTrack()) return false;
    }
    finished_ = true;
    return false;
}

// After the last track it wraps to the first: with three tracks, index 2 leads to 0. A single
// track is rewound instead of reopened. False means either finished_ or needsNewSetUp_ has been
// set.
bool BackgroundTrackMgr::moveToNextTrack() {
    const size_t next = currentTrack_ + 1 < tracks_.size() ? currentTrack_ + 1 : 0;
    if (next == currentTrack_) {
        if (tracks_[next].decoder && tracks_[next].decoder->rewind()) return true;
        finished_ = true;
        return false;
    }
    const SoundFormat before = tracks_[currentTrack_].format;
    tracks_[currentTrack_].decoder.reset();
    currentTrack_ = next;
    Track& track = tracks_[next];
    SoundReadStatus status = SoundReadStatus::ok;
    track.decoder = SoundDecoder::openFile(track.path, status);
    if (!track.decoder) {
        logFailure("Music " + track.path + " not played: " + soundReadStatusText(status), kLogCategory);
        finished_ = true;
        return false;
    }
    track.format = track.decoder->format();
    // currentTrack_ already names the new track here, while the source still plays buffers of the
    // old one. OpenAL wants one format per queue, so a step from 44100 Hz to 22050 Hz waits for
    // update to set up afresh.
    if (track.format.rate != before.rate || track.format.channels != before.channels) {
        needsNewSetUp_ = true;
        return false;
    }
    return true;
}

int BackgroundTrackMgr::startPlayback() {
    if (source_ == 0 || !ownsContext()) return kEffectNoDevice;
    stopped_ = false;
    alGetError();
    alSourcePlay(source_);
    return takeAlError();
}

int BackgroundTrackMgr::stopPlayback(bool atEnd) {
    if (atEnd) {
        stopAtEnd_ = true;
        // A track loaded at once loops inside OpenAL and never passes through fill, so its looping
        // is switched off directly; a streamed track finds stopAtEnd_ at its next empty read.
        if (source_ != 0 && ownsContext() && loadsAtOnce()) alSourcei(source_, AL_LOOPING, AL_FALSE);
        return 0;
    }
    // Set even without a usable source; it keeps update from restarting the source until
    // startPlayback clears it.
    stopped_ = true;
    if (source_ == 0 || !ownsContext()) return 0;
    alGetError();
    alSourceStop(source_);
    return takeAlError();
}

void BackgroundTrackMgr::setVolume(float volume) {
    musicVolume_ = volume;
    if (source_ != 0 && ownsContext()) alSourcef(source_, AL_GAIN, musicVolume_ * musicMasterVolume());
}

void BackgroundTrackMgr::update() {
    if (source_ == 0 || stopped_ || !ownsContext() || loadsAtOnce()) return;
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed; ++i) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source_, 1, &buffer);
        // A buffer skipped here stays out of the queue, so the queue shrinks and the source comes
        // to a stop by itself.
        if (finished_ || needsNewSetUp_ || !fill(buffer)) continue;
        alSourceQueueBuffers(source_, 1, &buffer);
    }
    ALint queued = 0;
    // Counts as stopped if the query below fails to write a state.
    ALint state = AL_STOPPED;
    alGetSourcei(source_, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (needsNewSetUp_ && state != AL_PLAYING) {
        // The old track's buffers have played out: the next one gets buffers of its own format.
        needsNewSetUp_ = false;
        if (setUpCurrentTrack() == 0) alSourcePlay(source_);
    } else if (state != AL_PLAYING && queued > 0 && !finished_) {
        // The source ran dry (a long frame): it goes on where the music was.
        alSourcePlay(source_);
    }
    alGetError();
}

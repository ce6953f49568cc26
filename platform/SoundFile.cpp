/*
 * Turns sound data into 16-bit samples through libsndfile, which reads by way of the callbacks
 * here. openBytes and openFile each build a SoundSource and pass it to open, which checks size,
 * format, channels and rate before a decoder is handed out. decodeWholeSound then reads such a
 * decoder from where it stands to its end. The decoder owns both the library handle and the
 * source, and the handle must go first.
 */
#include "platform/SoundFile.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

// Where libsndfile reads from: bytes we hold, or an open file. Every read is cut at the size,
// so a header's claims cannot move a read past the data.
struct SoundSource {
    std::string bytes;
    // Below 0 the data is in bytes; otherwise the source owns this descriptor and closes it.
    int fd = -1;
    sf_count_t size = 0;
    sf_count_t position = 0;

    ~SoundSource() {
        if (fd >= 0) ::close(fd);
    }
};

namespace {

sf_count_t sourceLength(void* user) {
    return static_cast<SoundSource*>(user)->size;
}

sf_count_t sourceSeek(sf_count_t offset, int whence, void* user) {
    SoundSource& source = *static_cast<SoundSource*>(user);
    // Stays 0 for SEEK_SET. With size 100, an offset of -10 from SEEK_END gives 90; a target of
    // 500 is accepted, and the next read returns 0. A target below 0 or past INT64_MAX gives -1
    // and leaves position alone.
    sf_count_t base = 0;
    if (whence == SEEK_CUR) base = source.position;
    if (whence == SEEK_END) base = source.size;
    // Saturating: a seek far outside the data only makes the next read empty.
    sf_count_t target = base;
    if (offset > 0 && target > INT64_MAX - offset) return -1;
    target += offset;
    if (target < 0) return -1;
    source.position = target;
    return target;
}

sf_count_t sourceRead(void* out, sf_count_t count, void* user) {
    SoundSource& source = *static_cast<SoundSource*>(user);
    if (count <= 0 || source.position >= source.size) return 0;
    const sf_count_t n = std::min(count, source.size - source.position);
    if (source.fd < 0) {
        std::memcpy(out, source.bytes.data() + source.position, static_cast<size_t>(n));
        source.position += n;
        return n;
    }
    sf_count_t done = 0;
    // pread may return less than asked, so it is repeated; an error or a file that has become
    // shorter ends the loop with what was read so far.
    while (done < n) {
        const ssize_t got = ::pread(source.fd, static_cast<char*>(out) + done, static_cast<size_t>(n - done),
                                    static_cast<off_t>(source.position + done));
        if (got <= 0) break;
        done += got;
    }
    source.position += done;
    return done;
}

// Sounds are opened with SFM_READ, so this only fills the write slot of the callback table.
sf_count_t sourceWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t sourceTell(void* user) {
    return static_cast<SoundSource*>(user)->position;
}

SF_VIRTUAL_IO& virtualIo() {
    static SF_VIRTUAL_IO io{sourceLength, sourceSeek, sourceRead, sourceWrite, sourceTell};
    return io;
}

}  // namespace

SoundDecoder::~SoundDecoder() {
    // Runs before source_ is destroyed, because the library's callbacks still point to it.
    if (file_) sf_close(static_cast<SNDFILE*>(file_));
}

std::unique_ptr<SoundDecoder> SoundDecoder::openBytes(const char* bytes, int64_t count,
                                                      SoundReadStatus& status) {
    auto source = std::make_unique<SoundSource>();
    if (bytes && count > 0) source->bytes.assign(bytes, static_cast<size_t>(count));
    source->size = static_cast<sf_count_t>(source->bytes.size());
    return open(std::move(source), status);
}

std::unique_ptr<SoundDecoder> SoundDecoder::openFile(const TString& path, SoundReadStatus& status) {
    status = SoundReadStatus::unreadable;
    // A zero byte inside the path would make the system open a shorter name than the caller gave.
    if (path.isEmpty() || std::memchr(path.text(), 0, static_cast<size_t>(path.length()))) return nullptr;
    const int fd = ::open(path.text(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    auto source = std::make_unique<SoundSource>();
    // The source owns the descriptor from here on, so the returns below close it.
    source->fd = fd;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
    source->size = static_cast<sf_count_t>(info.st_size);
    return open(std::move(source), status);
}

std::unique_ptr<SoundDecoder> SoundDecoder::open(std::unique_ptr<SoundSource> source,
                                                 SoundReadStatus& status) {
    status = SoundReadStatus::unreadable;
    if (source->size <= 0) return nullptr;
    std::unique_ptr<SoundDecoder> decoder(new SoundDecoder());
    // Moved in before the open, since the library keeps the raw pointer for its later reads.
    decoder->source_ = std::move(source);
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&virtualIo(), SFM_READ, &info, decoder->source_.get());
    if (!file) return nullptr;
    decoder->file_ = file;
    if (info.channels < 1 || info.channels > kMaxSoundChannels || info.samplerate < kMinSoundRate ||
        info.samplerate > kMaxSoundRate) {
        status = SoundReadStatus::unsupported;
        return nullptr;
    }
    // Float samples are scaled to the full 16-bit range instead of being truncated to about 0
    // (compressed formats scale their own output).
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    if (subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE) {
        sf_command(file, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    }
    decoder->format_.rate = info.samplerate;
    decoder->format_.channels = info.channels;
    decoder->format_.frames = info.frames < 0 ? 0 : info.frames;
    status = SoundReadStatus::ok;
    return decoder;
}

int64_t SoundDecoder::readFrames(int16_t* samples, int64_t frames) {
    if (!file_ || frames <= 0) return 0;
    // Counts frames, not samples: the caller's array needs room for frames times the channel
    // count.
    const sf_count_t got = sf_readf_short(static_cast<SNDFILE*>(file_), samples, frames);
    return got > 0 ? got : 0;
}

bool SoundDecoder::rewind() {
    return file_ && sf_seek(static_cast<SNDFILE*>(file_), 0, SEEK_SET) == 0;
}

SoundReadStatus decodeWholeSound(SoundDecoder& decoder, int64_t maxBytes, std::vector<int16_t>& samples) {
    samples.clear();
    const int channels = decoder.format().channels;
    const int64_t maxSamples = maxBytes / 2;
    // Read in steps rather than trusting the header's frame count for one allocation: a header
    // that claims hours of sound over a few bytes costs nothing.
    constexpr int64_t kStepFrames = 16384;
    // 20000 mono frames take two steps: the first brings 16384, the second 3616, and the short
    // step ends the loop with 20000 samples.
    for (;;) {
        const size_t at = samples.size();
        // Reading goes on past a full cap to tell an exact fit from a larger sound. For 16777216
        // bytes maxSamples is 8388608: stereo of just that size fills 256 steps, gets nothing from
        // the next and passes.
        if (static_cast<int64_t>(at) >= maxSamples + 1) break;
        samples.resize(at + static_cast<size_t>(kStepFrames * channels));
        const int64_t got = decoder.readFrames(samples.data() + at, kStepFrames);
        samples.resize(at + static_cast<size_t>(got * channels));
        if (got < kStepFrames) break;
    }
    if (static_cast<int64_t>(samples.size()) > maxSamples) {
        samples.clear();
        // clear alone would keep the memory allocated.
        samples.shrink_to_fit();
        return SoundReadStatus::tooLarge;
    }
    if (samples.empty()) return SoundReadStatus::unreadable;
    return SoundReadStatus::ok;
}

// The limits are written out here as text, so they must be changed together with the constants in
// the header.
const char* soundReadStatusText(SoundReadStatus status) {
    switch (status) {
        case SoundReadStatus::ok:
            return "ok";
        case SoundReadStatus::unreadable:
            return "not a readable sound file";
        case SoundReadStatus::unsupported:
            return "more than two channels or a rate outside 8000..192000 Hz";
        case SoundReadStatus::tooLarge:
            return "larger than 16 MB decoded";
    }
    return "";
}

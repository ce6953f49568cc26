/*
 * Serves reads and writes on a POSIX descriptor and keeps two offsets in step: the logical
 * position, which counts while a range is cached, and descriptorOffset, which counts otherwise.
 * Both read and write first use the cached range, then call leaveCache to hand the logical
 * position over to the descriptor, and finish either directly on the file or by starting a new
 * cached range. Dirty bytes must pass through flush before dropCache, which forgets them without
 * writing. Failures are recorded in status, which later transfers check before they touch the
 * file. A stream is opened once, and close returns it to a state from which it can be opened
 * again.
 */
#include "base/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Works as a mask only because blockSize is a power of two: 8191 has its low 13 bits set.
constexpr uint64_t blockMask = FileStream::blockSize - 1;
constexpr uint64_t maxReported = 0xFFFFFFFFu;

// Gives the last offset inside the block, not the first one after it: 10000 rounds down to 8192
// and gives 16383.
uint64_t blockEndOf(uint64_t offset) {
    return (offset & ~blockMask) + blockMask;
}

// Saturates instead of wrapping, so an offset past 4 GB reads as 4294967295 and not as a small
// number.
uint32_t clampToReported(uint64_t value) {
    return value > maxReported ? static_cast<uint32_t>(maxReported) : static_cast<uint32_t>(value);
}

ssize_t posixWrite(int descriptor, const void* bytes, size_t count, void*) {
    return ::write(descriptor, bytes, count);
}

// A single read or write call moves at most this much (the kernel's own limit is a little
// below 2 GB).
constexpr uint64_t maxTransfer = 1u << 30;

}  // namespace

void FileStream::getBlockStart(uint32_t offset, uint32_t* out) {
    if (out) *out = offset & ~static_cast<uint32_t>(blockMask);
}

void FileStream::getBlockRange(uint32_t offset, uint32_t* outStart, uint32_t* outEnd) {
    if (!outStart || !outEnd) return;
    *outStart = offset & ~static_cast<uint32_t>(blockMask);
    *outEnd = *outStart + static_cast<uint32_t>(blockMask);
}

FileStream::FileStream() : writeFunction(posixWrite) {
    reset();
}

// The result of close is lost here; a caller that must know whether the last bytes were written
// calls close itself first.
FileStream::~FileStream() {
    close();
}

// A null function brings back the POSIX write and drops the context with it. The choice survives
// close and a later open, since reset leaves both fields alone.
void FileStream::setWriteFunction(WriteFunction function, void* context) {
    writeFunction = function ? function : posixWrite;
    writeContext = function ? context : nullptr;
}

void FileStream::reset() {
    status = StreamOk;
    descriptor = -1;
    capabilities = 0;
    dropCache();
    descriptorOffset = -1;
    appending = false;
}

// Discards unwritten bytes silently, so callers flush first. It also zeroes position; a caller
// that still needs the position copies it beforehand.
void FileStream::dropCache() {
    cachedStart = -1;
    position = 0;
    cachedEnd = 0;
    dirty = false;
}

bool FileStream::open(const char* path, int mode) {
    if (capabilities != 0 || descriptor >= 0 || !path) return false;
    dropCache();
    int flags = O_RDONLY;
    uint32_t granted = StreamCapPosition;
    switch (mode) {
        case FileRead:
            granted |= StreamCapRead;
            break;
        case FileWrite:
            flags = O_WRONLY | O_CREAT | O_TRUNC;
            granted |= StreamCapWrite;
            break;
        case FileReadWrite:
            flags = O_RDWR | O_CREAT;
            granted |= StreamCapRead | StreamCapWrite;
            break;
        case FileAppend:
            flags = O_WRONLY | O_CREAT | O_APPEND;
            granted |= StreamCapWrite;
            break;
        // An unlisted mode keeps O_RDONLY but is granted only StreamCapPosition, so read and write
        // both refuse.
        default:
            break;
    }
    int fd = ::open(path, flags | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    descriptor = fd;
    capabilities = granted;
    descriptorOffset = 0;
    appending = mode == FileAppend;
    return true;
}

bool FileStream::close() {
    if (descriptor < 0) return true;
    // The write-back needs the descriptor, so it comes before the close. When it fails, the
    // descriptor is still closed and reset drops the cached bytes.
    bool ok = !dirty || flush();
    if (::close(descriptor) != 0) ok = false;
    reset();
    return ok;
}

// Skips the system call when the descriptor is known to stand at offset already, which keeps
// sequential transfers free of seeks.
bool FileStream::moveDescriptor(uint64_t offset) {
    if (descriptorOffset >= 0 && static_cast<uint64_t>(descriptorOffset) == offset) return true;
    off_t reached = ::lseek(descriptor, static_cast<off_t>(offset), SEEK_SET);
    if (reached < 0) {
        // After a failed seek the offset counts as unknown, so descriptorPosition asks the system
        // next time.
        descriptorOffset = -1;
        return false;
    }
    descriptorOffset = reached;
    return true;
}

bool FileStream::descriptorPosition(uint64_t& offset) {
    if (descriptorOffset < 0) {
        off_t current = ::lseek(descriptor, 0, SEEK_CUR);
        if (current < 0) return false;
        descriptorOffset = current;
    }
    offset = static_cast<uint64_t>(descriptorOffset);
    return true;
}

uint64_t FileStream::readFully(void* dst, uint64_t count, bool& failed) {
    failed = false;
    uint64_t done = 0;
    auto* out = static_cast<uint8_t*>(dst);
    while (done < count) {
        uint64_t chunk = count - done < maxTransfer ? count - done : maxTransfer;
        ssize_t got = ::read(descriptor, out + done, static_cast<size_t>(chunk));
        if (got < 0) {
            if (errno == EINTR) continue;
            failed = true;
            break;
        }
        // Zero means the end of the file, not an error: the caller sees a short count with failed
        // still false.
        if (got == 0) break;
        done += static_cast<uint64_t>(got);
    }
    // Bytes moved before an error count too, because the descriptor has advanced past them.
    if (descriptorOffset >= 0) descriptorOffset += static_cast<int64_t>(done);
    return done;
}

uint64_t FileStream::writeFully(const void* src, uint64_t count) {
    uint64_t done = 0;
    const auto* in = static_cast<const uint8_t*>(src);
    while (done < count) {
        uint64_t chunk = count - done < maxTransfer ? count - done : maxTransfer;
        ssize_t put = writeFunction(descriptor, in + done, static_cast<size_t>(chunk), writeContext);
        if (put < 0 && errno == EINTR) continue;
        // A write that moves nothing ends the loop, which would otherwise spin forever; callers
        // notice the short count.
        if (put <= 0) break;
        done += static_cast<uint64_t>(put);
    }
    // An appending descriptor writes at the end of the file, wherever it stood.
    if (appending) {
        descriptorOffset = -1;
    } else if (descriptorOffset >= 0) {
        descriptorOffset += static_cast<int64_t>(done);
    }
    return done;
}

bool FileStream::flush() {
    if (!(capabilities & StreamCapWrite)) return false;
    if (!dirty) return true;
    if (!isCached()) return false;
    if (!moveDescriptor(static_cast<uint64_t>(cachedStart))) {
        status = StreamIOError;
        return false;
    }
    // Both ends are inclusive, hence the + 1: a range 8200 to 8209 writes 10 bytes starting at
    // cache index 8.
    uint64_t count = cachedEnd - static_cast<uint64_t>(cachedStart) + 1;
    if (writeFully(cache + (static_cast<uint64_t>(cachedStart) & blockMask), count) != count) {
        status = StreamIOError;
        return false;
    }
    // Reached only after a complete write; on failure the range stays dirty and cached.
    dirty = false;
    return true;
}

bool FileStream::leaveCache() {
    if (!isCached()) return true;
    if (dirty && !flush()) return false;
    // Saved before dropCache zeroes it. The seek is needed because a fill or write-back leaves the
    // descriptor just past the cached range, which need not be the logical position.
    uint64_t target = position;
    dropCache();
    if (!moveDescriptor(target)) {
        status = StreamIOError;
        return false;
    }
    return true;
}

bool FileStream::fillBuffer(uint64_t offset) {
    if (descriptor < 0 || dirty) return false;
    if (!moveDescriptor(offset)) {
        status = StreamIOError;
        return false;
    }
    dropCache();
    position = offset;
    if (status == StreamEOS) return true;
    bool failed = false;
    // Bytes land at the index matching their offset: from offset 100 this asks for 8092 bytes,
    // stored from index 100 to 8191.
    uint64_t got = readFully(cache + (offset & blockMask), blockEndOf(offset) - offset + 1, failed);
    if (failed) {
        status = StreamIOError;
        return false;
    }
    // Nothing is cached when the file ends at offset: an empty range cannot be represented.
    if (got > 0) {
        cachedStart = static_cast<int64_t>(offset);
        cachedEnd = offset + got - 1;
    }
    return true;
}

// Takes what the cached range holds, then gets the rest directly or through a newly filled range.
// Bytes copied before a failure stay in dst.
bool FileStream::read(uint32_t size, void* dst) {
    if (!(capabilities & StreamCapRead) || !dst) return false;
    if (size == 0) return true;
    if (status != StreamOk && status != StreamEOS) return false;

    auto* out = static_cast<uint8_t*>(dst);
    uint64_t remaining = size;
    if (isCached()) {
        // Once the range is used up, position is cachedEnd + 1; the test then gives 0.
        uint64_t available = position <= cachedEnd ? cachedEnd - position + 1 : 0;
        uint64_t n = remaining < available ? remaining : available;
        if (n > 0) std::memcpy(out, cache + (position & blockMask), n);
        position += n;
        out += n;
        remaining -= n;
        if (remaining == 0) return true;
        if (!leaveCache()) return false;
    }
    // The end was reached before: the bytes still asked for do not exist.
    if (status == StreamEOS) return false;

    uint64_t start;
    if (!descriptorPosition(start)) {
        status = StreamIOError;
        return false;
    }
    // From offset 8000, 192 bytes end at 8191 and go direct, while 191 bytes end at 8190 and go
    // through the cache.
    if (start + remaining - 1 >= blockEndOf(start)) {
        // Reaches the end of its block: straight from the file, no copy through the cache.
        bool failed = false;
        uint64_t got = readFully(out, remaining, failed);
        if (failed) {
            status = StreamIOError;
            return false;
        }
        if (got < remaining) {
            status = StreamEOS;
            return false;
        }
        return true;
    }

    if (!fillBuffer(start) || !isCached()) {
        // Only StreamOk becomes StreamEOS, so an I/O error set by fillBuffer is kept.
        if (status == StreamOk) status = StreamEOS;
        return false;
    }
    uint64_t available = cachedEnd - position + 1;
    uint64_t n = remaining < available ? remaining : available;
    std::memcpy(out, cache + (position & blockMask), n);
    position += n;
    if (n < remaining) {
        status = StreamEOS;
        return false;
    }
    return true;
}

bool FileStream::write(uint32_t size, const void* src) {
    if (!(capabilities & StreamCapWrite) || !src) return false;
    if (size == 0) return true;
    if (status != StreamOk && status != StreamEOS) return false;

    const auto* in = static_cast<const uint8_t*>(src);
    uint64_t remaining = size;
    if (isCached()) {
        // Room runs to the end of the block, not to cachedEnd, so small consecutive writes grow
        // one range. No gap can arise, as position is never beyond cachedEnd + 1.
        uint64_t blockEnd = blockEndOf(static_cast<uint64_t>(cachedStart));
        uint64_t room = position <= blockEnd ? blockEnd - position + 1 : 0;
        uint64_t n = remaining < room ? remaining : room;
        if (n > 0) {
            std::memcpy(cache + (position & blockMask), in, n);
            position += n;
            if (position - 1 > cachedEnd) cachedEnd = position - 1;
            dirty = true;
            in += n;
            remaining -= n;
        }
        if (remaining == 0) return true;
        if (!leaveCache()) return false;
    }

    uint64_t start;
    if (!descriptorPosition(start)) {
        status = StreamIOError;
        return false;
    }
    if (start + remaining - 1 >= blockEndOf(start)) {
        // Reaches the end of its block: straight to the file.
        if (writeFully(in, remaining) != remaining) {
            status = StreamIOError;
            return false;
        }
        return true;
    }

    // The descriptor does not move until the write-back.
    std::memcpy(cache + (start & blockMask), in, remaining);
    // The range begins at start, not at the block start, so write-back leaves out the stale cache
    // bytes before it. Writing 50 bytes at 100 gives cachedStart 100, cachedEnd 149 and position
    // 150.
    cachedStart = static_cast<int64_t>(start);
    position = start + remaining;
    cachedEnd = position - 1;
    dirty = true;
    return true;
}

// True only when the stream has all the asked bits; asking for none gives false.
bool FileStream::hasCapability(uint32_t bits) const {
    return bits != 0 && (capabilities & bits) == bits;
}

uint32_t FileStream::getPosition() const {
    if (capabilities == 0 || !(capabilities & StreamCapPosition)) return 0;
    if (isCached()) return clampToReported(position);
    if (descriptorOffset >= 0) return clampToReported(static_cast<uint64_t>(descriptorOffset));
    // A const method cannot store the answer in descriptorOffset, so the system is asked again on
    // each call while the offset is unknown.
    off_t current = ::lseek(descriptor, 0, SEEK_CUR);
    return current < 0 ? 0 : clampToReported(static_cast<uint64_t>(current));
}

bool FileStream::setPosition(uint32_t offset) {
    if (capabilities == 0 || !(capabilities & StreamCapPosition)) return false;
    if (isCached() && offset >= static_cast<uint64_t>(cachedStart) && offset <= cachedEnd) {
        position = offset;
        return true;
    }
    if (isCached()) {
        if (dirty && !flush()) return false;
        dropCache();
    }
    if (!moveDescriptor(offset)) {
        status = StreamEOS;
        return false;
    }
    // Dirty bytes were flushed above, so the size already includes them. An offset equal to the
    // size gives StreamEOS, yet the call succeeds.
    status = offset < getStreamSize() ? StreamOk : StreamEOS;
    return true;
}

uint32_t FileStream::getStreamSize() const {
    if (capabilities == 0) return 0;
    struct stat info;
    uint64_t size = 0;
    if (::fstat(descriptor, &info) == 0 && info.st_size > 0) size = static_cast<uint64_t>(info.st_size);
    // Ten bytes cached at the start of an empty file give cachedEnd 9 and so a size of 10,
    // although the system still reports 0.
    if (dirty && cachedEnd + 1 > size) size = cachedEnd + 1;
    return clampToReported(size);
}

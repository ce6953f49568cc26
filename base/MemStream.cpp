/*
 * Reads and writes move one shared position through a block of fixed size. The position never
 * exceeds the size, and the clamping in read, write and setPosition relies on that. Each transfer
 * also records its outcome in the inherited status.
 */
#include "base/MemStream.h"

#include <cstdlib>
#include <cstring>

namespace {

uint32_t capabilitiesFor(bool readable, bool writable) {
    return (readable ? Stream::StreamCapRead : 0u) | (writable ? Stream::StreamCapWrite : 0u);
}

}  // namespace

// When owns is set the block must come from malloc or a relative, as the destructor releases it
// with free().
MemStream::MemStream(uint32_t byteCount, void* bytes, bool readable, bool writable, bool owns)
    : size(bytes ? byteCount : 0),
      data(static_cast<uint8_t*>(bytes)),
      capabilities(capabilitiesFor(readable, writable)),
      ownsData(owns) {
    status = StreamOk;
}

// At least one byte is requested, so a null result means failure even for size 0.
MemStream::MemStream(uint32_t byteCount, bool readable, bool writable)
    : data(static_cast<uint8_t*>(std::calloc(byteCount > 0 ? byteCount : 1, 1))),
      capabilities(capabilitiesFor(readable, writable)),
      ownsData(true) {
    size = data ? byteCount : 0;
    status = StreamOk;
}

MemStream::~MemStream() {
    if (ownsData) std::free(data);
    data = nullptr;
    position = 0;
    status = StreamClosed;
}

void MemStream::reopen(bool readable, bool writable) {
    capabilities = capabilitiesFor(readable, writable);
    position = 0;
    status = StreamOk;
}

bool MemStream::read(uint32_t count, void* dst) {
    // A zero count succeeds before any check, even without the capability, and leaves the status
    // alone.
    if (count == 0) return true;
    if (!(capabilities & StreamCapRead)) {
        status = StreamIllegalCall;
        return false;
    }
    if (!dst) return false;
    // Cannot wrap, since position is at most size. With size 10 and position 8, reading 4 copies 2
    // and returns false.
    uint32_t available = size - position;
    uint32_t n = count < available ? count : available;
    if (n > 0) std::memcpy(dst, data + position, n);
    position += n;
    status = n == count ? StreamOk : StreamEOS;
    return n == count;
}

bool MemStream::write(uint32_t count, const void* src) {
    if (count == 0) return true;
    if (!(capabilities & StreamCapWrite)) {
        status = StreamIllegalCall;
        return false;
    }
    if (!src) return false;
    uint32_t room = size - position;
    uint32_t n = count < room ? count : room;
    if (n > 0) std::memcpy(data + position, src, n);
    position += n;
    // Unlike read, a write that fits exactly reports StreamEOS and still returns true.
    status = position == size ? StreamEOS : StreamOk;
    return n == count;
}

bool MemStream::hasCapability(uint32_t bits) const {
    if (status == StreamClosed || bits == 0) return false;
    // All requested bits must be present, not just one of them.
    return ((capabilities | StreamCapPosition) & bits) == bits;
}

bool MemStream::setPosition(uint32_t offset) {
    if (offset > size) {
        // The position stays where it was, so the stream never reaches outside its memory.
        status = StreamUnknownError;
        return false;
    }
    position = offset;
    status = offset == size ? StreamEOS : StreamOk;
    return true;
}

// MemStream: a stream over a fixed block of memory, either the caller's or its own.
#pragma once

#include <cstdint>

#include "base/Stream.h"

class MemStream : public Stream {
public:
    // Over caller memory; with ownsData the block is released with free() on destruction.
    // A null data pointer counts as an empty block.
    MemStream(uint32_t size, void* data, bool readable, bool writable, bool ownsData);
    // Over a new zero-filled block of size bytes that the stream owns (empty when the
    // allocation fails).
    MemStream(uint32_t size, bool readable, bool writable);
    ~MemStream() override;

    // Capabilities from the flags, position 0, status StreamOk.
    void reopen(bool readable, bool writable);

    // A short read copies the bytes up to the end, sets StreamEOS and gives false; a read
    // that ends exactly at the end is StreamOk. Without StreamCapRead: StreamIllegalCall.
    bool read(uint32_t size, void* dst) override;
    // Copies what fits and gives false when it had to cut; the status is StreamEOS when the
    // position reached the end, else StreamOk. Without StreamCapWrite: StreamIllegalCall.
    bool write(uint32_t size, const void* src) override;
    // StreamCapPosition is always present; nothing is once the stream is closed.
    bool hasCapability(uint32_t bits) const override;
    uint32_t getPosition() const override { return position; }
    // An offset above the size fails with StreamUnknownError and leaves the position; the
    // size itself gives StreamEOS, a smaller offset StreamOk.
    bool setPosition(uint32_t offset) override;
    uint32_t getStreamSize() const override { return size; }

private:
    uint32_t size = 0;
    uint8_t* data = nullptr;
    uint32_t capabilities = 0;
    uint32_t position = 0;
    bool ownsData = false;
};

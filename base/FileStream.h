// FileStream: a file read and written through a one-block write-back cache of 8192 bytes.
//
// The cache holds one range inside one block (the 8192-byte-aligned stretch of the file that
// holds cachedStart); the byte at offset x sits at cache index x mod 8192. Small reads and
// writes go through the cache; a request whose last byte reaches or passes the end of its
// block goes straight to the file, so large transfers are never copied twice. Written bytes
// stay in the cache until a write-back (flush, close, or a move out of the cached range).
//
// A read is true only when every asked byte was copied; a short read copies what the file
// has, sets StreamEOS and gives false. Once StreamIOError is set, read and write refuse until
// close or a setPosition that seeks.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "base/Stream.h"

class FileStream : public Stream {
public:
    enum AccessMode : int {
        FileRead = 0,       // read only
        FileWrite = 1,      // write only, create, truncate
        FileReadWrite = 2,  // read and write, create
        FileAppend = 3,     // write only, create, append
    };

    static constexpr uint32_t blockSize = 8192;

    // The block rule: start (offset rounded down to a multiple of 8192) and end (start + 8191).
    // Each output is stored only when given.
    static void getBlockStart(uint32_t offset, uint32_t* out);
    static void getBlockRange(uint32_t offset, uint32_t* outStart, uint32_t* outEnd);

    FileStream();
    ~FileStream() override;

    // Opens path in one of the AccessMode values (any other mode opens read only); new files
    // get permission bits 0666 before the process mask. Fails when the stream is already open
    // or path is null. The status is not changed.
    bool open(const char* path, int mode);
    // Writes back the cache, closes the descriptor and returns to the closed state. False when
    // the write-back or the close failed (the written bytes may not have reached the file).
    bool close();
    // Writes the cached range to the file when it holds unwritten bytes; the range stays
    // cached. Fails without StreamCapWrite.
    bool flush();

    bool read(uint32_t size, void* dst) override;
    bool write(uint32_t size, const void* src) override;
    bool hasCapability(uint32_t bits) const override;
    uint32_t getPosition() const override;
    // Inside the cached range only the position moves (status unchanged). Otherwise the cache
    // is written back and dropped and the file seeks: StreamOk below the size, StreamEOS at or
    // past it.
    bool setPosition(uint32_t offset) override;
    // The file's size; while unwritten bytes are cached, at least the end of the cached range.
    uint32_t getStreamSize() const override;

    // Every write to the descriptor goes through this function (default: POSIX write). Tests
    // install a probe to count write-backs or to make writes fail.
    using WriteFunction = ssize_t (*)(int descriptor, const void* bytes, size_t count, void* context);
    void setWriteFunction(WriteFunction function, void* context);

private:
    // Every field to the closed state (status StreamOk, nothing cached); the write function
    // stays.
    void reset();
    bool isCached() const { return cachedStart >= 0; }
    // Forgets the cached range (which must be clean).
    void dropCache();
    // Writes back a dirty cache, drops it and puts the descriptor at the logical position.
    bool leaveCache();
    // Caches from offset to the end of its block; caches nothing at StreamEOS or at the end of
    // the file.
    bool fillBuffer(uint64_t offset);
    bool moveDescriptor(uint64_t offset);
    // The descriptor's offset (asked of the system when not known).
    bool descriptorPosition(uint64_t& offset);
    // Loop over partial transfers and return the count moved; a read error sets `failed`.
    uint64_t readFully(void* dst, uint64_t count, bool& failed);
    uint64_t writeFully(const void* src, uint64_t count);

    // Offsets are kept in 64 bits so that arithmetic near the 4 GB mark cannot wrap; the
    // interface reports them in 32 bits.
    int descriptor = -1;
    uint32_t capabilities = 0;
    uint8_t cache[blockSize];
    int64_t cachedStart = -1;  // offset of the first cached byte, -1 when nothing is cached
    uint64_t position = 0;     // the logical position while a range is cached
    uint64_t cachedEnd = 0;    // offset of the last cached byte
    bool dirty = false;        // the cached range holds bytes the file does not have yet

    int64_t descriptorOffset = -1;  // where the descriptor stands, -1 when unknown
    bool appending = false;         // writes land at the end, wherever the descriptor stands
    WriteFunction writeFunction = nullptr;
    void* writeContext = nullptr;
};

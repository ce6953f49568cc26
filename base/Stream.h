// Stream: an abstract byte stream with a status value and capability bits. Subclasses supply
// read, write and positioning; the records built on those two primitives (length-prefixed
// strings, lines, colours) live here.
//
// Sizes and offsets are unsigned 32-bit. Nothing is logged: a failure is a false result plus
// the status value. Streams are not locked; each belongs to one thread at a time.
#pragma once

#include <cstdint>

#include "base/ColorF.h"

class Stream {
public:
    enum Status : int32_t {
        StreamOk = 0,            // no error
        StreamIOError = 1,       // a read, write or seek of the file failed
        StreamEOS = 2,           // the end of the stream was reached
        StreamIllegalCall = 3,   // the operation lacks its capability
        StreamClosed = 4,        // the stream is not usable
        StreamUnknownError = 5,  // a position beyond the end was asked for
    };

    enum Capability : uint32_t {
        StreamCapWrite = 1,
        StreamCapRead = 2,
        StreamCapPosition = 4,
    };

    Stream() = default;
    virtual ~Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // True only when all `size` bytes were copied to dst; a short read copies what there is.
    virtual bool read(uint32_t size, void* dst) = 0;
    // True only when all `size` bytes were taken.
    virtual bool write(uint32_t size, const void* src) = 0;
    // True when `bits` (a set of Capability values) is not empty and every bit is present.
    virtual bool hasCapability(uint32_t bits) const = 0;
    virtual uint32_t getPosition() const = 0;
    virtual bool setPosition(uint32_t offset) = 0;
    virtual uint32_t getStreamSize() const = 0;

    // One length byte n, then n bytes into dst (which holds 256 bytes), zero-terminated.
    // A failed read leaves dst empty and gives false.
    virtual bool readString(char* dst);
    // n = strlen(text) (0 for null), at most maxLength (taken from 0 to 255); writes the byte n
    // and then the n bytes.
    virtual bool writeString(const char* text, int maxLength);

    // A 32-bit little-endian length, then that many bytes into dst (which holds maxLength + 1
    // bytes), zero-terminated. A length above maxLength sets StreamIOError and reads no more;
    // any failure leaves dst empty and gives false.
    bool readLongString(uint32_t maxLength, char* dst);
    // n = min(strlen(text), maxLength) as 32 bits little-endian, then the n bytes.
    bool writeLongString(uint32_t maxLength, const char* text);

    // The text's bytes, then CR LF.
    bool writeLine(const char* text);
    // Reads one byte at a time into buffer until a line feed, a failed read or size - 1 stored
    // characters; every carriage return is dropped; the text is always zero-terminated.
    // False when no byte was read (the end of the stream, or size 1) or size is 0.
    bool readLine(char* buffer, uint32_t size);

    // Four bytes R, G, B, A: each the channel x 255 plus 0.5, truncated (negative and NaN give
    // 0), low 8 bits kept.
    bool writeColor(const ColorF& colour);
    // Four bytes R, G, B, A; each channel = byte x (1/255).
    bool readColor(ColorF& colour);
    // Four single-byte writes or reads in order; true only when all four succeeded. A byte
    // that could not be read reads as 0.
    bool writeColorBytes(const uint8_t bytes[4]);
    bool readColorBytes(uint8_t bytes[4]);

    // "StreamOk" ... "StreamUnknownError" for 0 to 5, else "Invalid Stream::Status".
    static const char* getStatusName(int status);

    Status status = StreamClosed;
};

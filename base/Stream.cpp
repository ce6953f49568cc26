/*
 * Builds strings, lines and colour records from the virtual read and write, so a subclass
 * supplying those two gets the records as well. String records put the length first, and the
 * readers check or bound it before filling the caller's buffer. A record takes several calls, and
 * a failure part way does not move the stream back. The only status set here is StreamIOError for
 * an overlong length; other failures leave it to read and write.
 */
#include "base/Stream.h"

#include <cstring>

namespace {

constexpr uint8_t carriageReturn = 13;
constexpr uint8_t lineFeed = 10;

uint8_t colourChannelToByte(float channel) {
    // The product is taken in single precision and the half added in double precision, as the
    // stored colours have always been rounded; NaN and negative values give 0.
    double scaled = static_cast<double>(channel * 255.0f) + 0.5;
    // The negated comparison also catches NaN, for which every ordering comparison is false.
    if (!(scaled > 0.0)) return 0;
    // Limited before the cast, because converting a double outside the range of uint32_t is
    // undefined.
    uint32_t whole = scaled >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(scaled);
    // Wraps instead of saturating: 1.0 gives 255.5 and so 255, but 2.0 gives 510.5, then 510, and
    // so 254.
    return static_cast<uint8_t>(whole & 0xFFu);
}

}  // namespace

bool Stream::readString(char* dst) {
    if (!dst) return false;
    uint8_t length = 0;
    if (!read(1, &length)) {
        dst[0] = 0;
        return false;
    }
    if (length > 0 && !read(length, dst)) {
        dst[0] = 0;
        return false;
    }
    // The length is at most 255, so the terminator fits in the last of the 256 bytes.
    dst[length] = 0;
    return true;
}

bool Stream::writeString(const char* text, int maxLength) {
    // The length travels in one byte, so the limit is taken from 0 to 255.
    if (maxLength < 0) maxLength = 0;
    if (maxLength > 255) maxLength = 255;
    size_t n = text ? std::strlen(text) : 0;
    if (n > static_cast<size_t>(maxLength)) n = static_cast<size_t>(maxLength);
    uint8_t length = static_cast<uint8_t>(n);
    if (!write(1, &length)) return false;
    return n == 0 || write(length, text);
}

bool Stream::readLongString(uint32_t maxLength, char* dst) {
    if (!dst) return false;
    dst[0] = 0;
    uint8_t bytes[4];
    if (!read(4, bytes)) return false;
    // Shifts make the result independent of the processor's byte order: 2C 01 00 00 gives 44 + 256
    // = 300.
    uint32_t length = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                      (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    // Tested before any text is read, so an overlong length cannot overrun dst; its four bytes are
    // already consumed.
    if (length > maxLength) {
        status = StreamIOError;
        return false;
    }
    if (length > 0 && !read(length, dst)) {
        dst[0] = 0;
        return false;
    }
    dst[length] = 0;
    return true;
}

bool Stream::writeLongString(uint32_t maxLength, const char* text) {
    size_t n = text ? std::strlen(text) : 0;
    if (n > maxLength) n = maxLength;
    uint32_t length = static_cast<uint32_t>(n);
    uint8_t bytes[4] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                        static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
    if (!write(4, bytes)) return false;
    return length == 0 || write(length, text);
}

bool Stream::writeLine(const char* text) {
    size_t n = text ? std::strlen(text) : 0;
    if (n > 0xFFFFFFFFu) return false;
    if (n > 0 && !write(static_cast<uint32_t>(n), text)) return false;
    static const char lineEnd[2] = {'\r', '\n'};
    return write(2, lineEnd);
}

bool Stream::readLine(char* buffer, uint32_t size) {
    if (!buffer || size == 0) return false;
    uint32_t stored = 0;
    // Tells a blank line (true, empty text) from the end of the stream (false, empty text).
    bool readAny = false;
    // One byte is kept for the terminator. A longer line continues in the next call: with size 4,
    // "abcdef" and its line feed come out as "abc", "def" and an empty line.
    while (stored < size - 1) {
        uint8_t c;
        if (!read(1, &c)) break;
        readAny = true;
        if (c == carriageReturn) continue;
        if (c == lineFeed) break;
        buffer[stored++] = static_cast<char>(c);
    }
    buffer[stored] = 0;
    return readAny;
}

bool Stream::writeColor(const ColorF& colour) {
    const uint8_t bytes[4] = {colourChannelToByte(colour.r), colourChannelToByte(colour.g),
                              colourChannelToByte(colour.b), colourChannelToByte(colour.a)};
    return writeColorBytes(bytes);
}

bool Stream::readColor(ColorF& colour) {
    uint8_t bytes[4];
    bool ok = readColorBytes(bytes);
    const float scale = 1.0f / 255.0f;
    colour.r = static_cast<float>(bytes[0]) * scale;
    colour.g = static_cast<float>(bytes[1]) * scale;
    colour.b = static_cast<float>(bytes[2]) * scale;
    colour.a = static_cast<float>(bytes[3]) * scale;
    return ok;
}

bool Stream::writeColorBytes(const uint8_t bytes[4]) {
    bool all = true;
    // The write stands before the &&, so later bytes are still attempted after one fails.
    for (int i = 0; i < 4; ++i) all = write(1, &bytes[i]) && all;
    return all;
}

bool Stream::readColorBytes(uint8_t bytes[4]) {
    bool all = true;
    for (int i = 0; i < 4; ++i) {
        if (!read(1, &bytes[i])) {
            // readColor converts all four bytes whatever the result, so each needs a defined
            // value.
            bytes[i] = 0;
            all = false;
        }
    }
    return all;
}

const char* Stream::getStatusName(int status) {
    // Indexed by the Status value, so the order must follow the enum.
    static const char* const names[] = {"StreamOk",          "StreamIOError", "StreamEOS",
                                        "StreamIllegalCall", "StreamClosed",  "StreamUnknownError"};
    if (status < 0 || status >= static_cast<int>(sizeof(names) / sizeof(names[0]))) {
        return "Invalid Stream::Status";
    }
    return names[status];
}

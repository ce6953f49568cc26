/*
 * Translates between UTF-8 byte sequences and text with one byte per character, walks UTF-8 one
 * code point at a time and checks its structure. Both decoding loops classify a lead byte, take
 * its payload bits and shift in six bits per continuation byte; they drop malformed input and go
 * on instead of reporting it. The validator keeps its own lead-byte chain because it also admits
 * five- and six-byte sequences, whose lead bytes the decoders skip. No state is kept between
 * calls; the walking position belongs to the caller.
 */
#include "base/TextEncoding.h"

#include <cstring>

namespace {

bool isContinuation(uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

// Number of continuation bytes a lead byte of at most four bytes announces; -1 for a byte that
// cannot start a sequence here (a continuation byte, 0xF8 to 0xFF).
int continuationCount(uint8_t lead) {
    if (lead < 0x80) return 0;
    if ((lead & 0xE0) == 0xC0) return 1;
    if ((lead & 0xF0) == 0xE0) return 2;
    if ((lead & 0xF8) == 0xF0) return 3;
    return -1;
}

// continuations indexes the table unchecked, so the caller must turn away -1 first. 0xC3 with one
// continuation byte gives 0xC3 & 0x1F = 0x03.
uint32_t leadBits(uint8_t lead, int continuations) {
    static const uint8_t masks[4] = {0x7F, 0x1F, 0x0F, 0x07};
    return lead & masks[continuations];
}

}  // namespace

TString utf8ToLatin1(const char* bytes) {
    TString result;
    if (!bytes) return result;
    size_t inputLength = std::strlen(bytes);
    if (inputLength == 0) return result;
    // The result is never longer than the input.
    const auto* in = reinterpret_cast<const uint8_t*>(bytes);
    result.setLength(static_cast<int>(inputLength > INT32_MAX ? INT32_MAX : inputLength));
    char* out = result.mutableBytes();
    if (!out) return TString();
    size_t n = 0;
    size_t limit = static_cast<size_t>(result.length());
    size_t i = 0;
    while (i < inputLength && n < limit) {
        uint8_t lead = in[i];
        if (lead < 0x80) {
            size_t runEnd = i + 1;
            while (runEnd < inputLength && in[runEnd] < 0x80) ++runEnd;
            std::memcpy(out + n, in + i, runEnd - i);
            n += runEnd - i;
            i = runEnd;
            continue;
        }
        ++i;
        int continuations = continuationCount(lead);
        if (continuations < 0) continue;  // stray continuation byte or 0xF8..0xFF
        uint32_t codePoint = leadBits(lead, continuations);
        bool complete = true;
        for (int k = 0; k < continuations; ++k) {
            if (i >= inputLength) {  // the zero byte ends the text
                complete = false;
                break;
            }
            uint8_t byte = in[i++];
            if (!isContinuation(byte)) {  // dropped together with the sequence
                complete = false;
                break;
            }
            // For 0xC3 0xA9 this makes (0x03 << 6) | 0x29 = 0xE9.
            codePoint = (codePoint << 6) | (byte & 0x3F);
        }
        // The mask keeps the low byte: U+20AC, read from 0xE2 0x82 0xAC, is stored as 0xAC.
        if (complete) out[n++] = static_cast<char>(codePoint & 0xFF);
    }
    result.setLength(static_cast<int>(n));
    return result;
}

TString latin1ToUtf8(const TString& text) {
    int length = text.length();
    const auto* in = reinterpret_cast<const uint8_t*>(text.text());
    int high = 0;
    // The top bit is 1 just for bytes from 0x80 up, so high counts the extra bytes the result
    // needs.
    for (int i = 0; i < length; ++i) high += in[i] >> 7;
    if (high == 0) return text;

    // The sum is taken in 64 bits, since length + high as an int could overflow.
    if (static_cast<int64_t>(length) + high > INT32_MAX - 64) return TString();  // beyond any string's size
    TString result;
    result.setLength(length + high);
    char* out = result.mutableBytes();
    if (!out || result.length() != length + high) return TString();
    int n = 0;
    for (int i = 0; i < length; ++i) {
        uint8_t byte = in[i];
        if (byte < 0x80) {
            out[n++] = static_cast<char>(byte);
        } else {
            // byte >> 6 is 2 or 3 here, so the lead byte is 0xC2 or 0xC3: 0xE9 becomes 0xC3 0xA9.
            out[n++] = static_cast<char>(0xC0 + (byte >> 6));
            out[n++] = static_cast<char>(0x80 + (byte & 0x3F));
        }
    }
    return result;
}

uint32_t utf8NextCodePoint(const char** cursor) {
    if (!cursor || !*cursor) return 0;
    const auto* p = reinterpret_cast<const uint8_t*>(*cursor);
    uint32_t result = 0;
    for (;;) {
        uint8_t lead = *p;
        if (lead == 0) break;
        ++p;
        int continuations = continuationCount(lead);
        if (continuations < 0) continue;
        uint32_t codePoint = leadBits(lead, continuations);
        bool complete = true;
        for (int k = 0; k < continuations; ++k) {
            uint8_t byte = *p;
            if (byte == 0) {  // stay on the terminating zero
                complete = false;
                break;
            }
            // The byte is consumed before it is tested, so 0xC3 'A' 'B' yields 'B' and the 'A' is
            // lost.
            ++p;
            if (!isContinuation(byte)) {
                complete = false;
                break;
            }
            codePoint = (codePoint << 6) | (byte & 0x3F);
        }
        if (complete) {
            result = codePoint;
            break;
        }
    }
    *cursor = reinterpret_cast<const char*>(p);
    return result;
}

// The text's length sets the bounds, so a zero byte inside counts as a one-byte sequence. Code
// point values are not computed; just the pattern of the bytes is checked.
bool isValidUtf8(const TString& text) {
    int length = text.length();
    const auto* in = reinterpret_cast<const uint8_t*>(text.text());
    int i = 0;
    while (i < length) {
        uint8_t lead = in[i++];
        int continuations;
        if (lead < 0x80)
            continuations = 0;
        else if ((lead & 0xE0) == 0xC0)
            continuations = 1;
        else if ((lead & 0xF0) == 0xE0)
            continuations = 2;
        else if ((lead & 0xF8) == 0xF0)
            continuations = 3;
        else if ((lead & 0xFC) == 0xF8)
            continuations = 4;
        else if ((lead & 0xFE) == 0xFC)
            continuations = 5;
        else
            return false;
        // i moves with k and ends on the next lead byte; a text that stops inside a sequence fails
        // at i >= length.
        for (int k = 0; k < continuations; ++k, ++i)
            if (i >= length || !isContinuation(in[i])) return false;
    }
    return true;
}

// The byte layout of compiled script code (".code"): a sequence of segments, each a 4-byte
// type, a 4-byte payload length and the payload; all integers big-endian. The reader is
// CodeReader, the writer CodeWriter.
#pragma once

#include <cstdint>

#include "base/TString.h"

namespace code_format {

// Segment types.
constexpr uint32_t segmentHeader = 1;     // the handled built-in events, one 4-byte word
constexpr uint32_t segmentFunctions = 2;  // 4-byte first command, name, NUL; repeated
constexpr uint32_t segmentStrings = 3;    // NUL-terminated strings
constexpr uint32_t segmentCode = 4;       // opcodes and operand prefixes

// Operand prefixes of the code segment: they give the current command its operand.
constexpr uint8_t prefixString8 = 240;     // string index, 1 byte unsigned
constexpr uint8_t prefixString16 = 241;    // string index, 2 bytes unsigned
constexpr uint8_t prefixString32 = 242;    // string index, 4 bytes signed (negative: ignored)
constexpr uint8_t prefixNumber8 = 243;     // number, 1 byte signed
constexpr uint8_t prefixNumber16 = 244;    // number, 2 bytes signed
constexpr uint8_t prefixNumber32 = 245;    // number, 4 bytes signed
constexpr uint8_t prefixNumberText = 246;  // number as decimal text up to a NUL

constexpr bool isPrefix(uint8_t byte) {
    return byte >= prefixString8 && byte <= prefixNumberText;
}

}  // namespace code_format

// Appends a 4-byte big-endian integer.
void scriptstream_writeint(TString& out, unsigned int value);

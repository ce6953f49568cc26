// Operand encodings of compiled code: the canonical form the script writer produces for a number
// or a string index, the forms a forced prefix gives, and the reading of a prefix as the loader
// reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kasm {

// One operand prefix (240 to 246) as the loader reads it.
struct DecodedOperand {
    uint8_t prefix = 0;
    bool isIndex = false;    // 240 to 242: a string-table index
    int64_t index = 0;       // the index (242 reads it signed)
    double number = 0;       // 243 to 246: the number
    std::string text;        // 246: the text before its NUL
    size_t length = 0;       // bytes taken, the prefix byte included
    bool cut = false;        // the operand runs past the payload: it reads as 0 and ends the segment
    bool terminated = true;  // 246: its NUL is there
};

class OperandCodec {
public:
    // Big-endian 32-bit words, as every integer of the format is written.
    static void appendU32(std::string& out, uint32_t value);
    static uint32_t readU32(std::string_view bytes, size_t pos);

    // The writer's encoding of a number operand: whole numbers (within 0.0001) as 243, 244 or 245
    // by size, other values as 246 with their text.
    static void appendNumber(std::string& out, double value);
    // True when the writer drops the operand altogether: a whole 0 on the call opcode.
    static bool writerOmits(uint8_t opcode, double value);
    // The writer's encoding of a string-table index: 240, 241 or 242 by size.
    static void appendStringIndex(std::string& out, uint32_t index);

    // The text a 246 operand carries for a value. Magnitudes up to 2147483647 use the engine's
    // number text; larger ones, infinities and NaN use the shortest "C" text that reads back to
    // the same value, because the engine's number text clamps large magnitudes and prints NaN
    // as 0.
    static std::string numberText(double value);

    // A number written with the given prefix. False, with a message, when the value does not fit
    // that prefix.
    static bool appendForcedNumber(std::string& out, uint8_t prefix, double value, std::string& error);
    // A string index written with the given prefix (240 to 242). False when it does not fit.
    static bool appendForcedIndex(std::string& out, uint8_t prefix, uint32_t index, std::string& error);

    // Reads the prefix at bytes[pos] with its operand bytes, as the loader does.
    static DecodedOperand decode(std::string_view bytes, size_t pos);
    // The whole number of a value as the writer takes it, floor(value + 0.0001), when the value
    // lies within 0.0001 of it and it is inside the signed 32-bit range.
    static bool wholeNumber(double value, int64_t& whole);
};

}  // namespace kasm

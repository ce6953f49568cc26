/*
 * Converts operands between values and the bytes of compiled code. A caller that writes either
 * lets appendNumber or appendStringIndex choose the prefix from the value, or names one through
 * the forced variants, which check the range first. Fixed-width operands from both ways are
 * written by appendBytes, while 246 carries text and a NUL. decode reads all of these forms back.
 * Nothing is kept between calls, and a refused value leaves the output string as it was.
 */
#include "tools/kasm/OperandCodec.h"

#include <charconv>
#include <cmath>

#include "base/TString.h"

namespace kasm {

namespace {

constexpr double int32Low = -2147483648.0;
constexpr double int32High = 2147483647.0;

// Only the low count bytes are written, high byte first, so the caller must have checked the
// range. Negative values go out in two's complement: -2 in two bytes is FF FE.
void appendBytes(std::string& out, uint8_t prefix, int64_t value, int count) {
    out += static_cast<char>(prefix);
    uint32_t bits = static_cast<uint32_t>(static_cast<int32_t>(value));
    for (int i = count - 1; i >= 0; --i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

// Width of the fixed-size operands; the default serves 242 and 245. 246 has no fixed width and is
// dealt with before this is called.
size_t operandBytes(uint8_t prefix) {
    switch (prefix) {
        case 240:
        case 243:
            return 1;
        case 241:
        case 244:
            return 2;
        default:
            return 4;
    }
}

}  // namespace

void OperandCodec::appendU32(std::string& out, uint32_t value) {
    for (int i = 3; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint32_t OperandCodec::readU32(std::string_view bytes, size_t pos) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<uint8_t>(bytes[pos + i]);
    return value;
}

bool OperandCodec::wholeNumber(double value, int64_t& whole) {
    // Adding the tolerance before the floor catches values just below a whole number: 2.99995
    // becomes 3, as does 3.00005, while 2.5 is refused. The range test has to precede the cast,
    // which is undefined for a double too large for int64_t.
    double n = std::floor(value + 0.0001);
    // NaN and the infinities fail the first test.
    if (!(std::fabs(n - value) <= 0.0001) || n < int32Low || n > int32High) return false;
    whole = static_cast<int64_t>(n);
    return true;
}

bool OperandCodec::writerOmits(uint8_t opcode, double value) {
    int64_t whole = 0;
    return opcode == 6 && wholeNumber(value, whole) && whole == 0;
}

void OperandCodec::appendNumber(std::string& out, double value) {
    int64_t n = 0;
    if (wholeNumber(value, n)) {
        // The limits are symmetric, so -128 takes 244 (F4 FF 80) though 243 could hold it; 127 is
        // F3 7F and 32768 is F5 00 00 80 00.
        if (n >= -127 && n <= 127)
            appendBytes(out, 243, n, 1);
        else if (n >= -32767 && n <= 32767)
            appendBytes(out, 244, n, 2);
        else
            appendBytes(out, 245, n, 4);
        return;
    }
    out += static_cast<char>(246);
    out += numberText(value);
    out += '\0';
}

void OperandCodec::appendStringIndex(std::string& out, uint32_t index) {
    if (index < 256)
        appendBytes(out, 240, index, 1);
    else if (index < 65536)
        appendBytes(out, 241, index, 2);
    else
        appendBytes(out, 242, static_cast<int32_t>(index), 4);
}

std::string OperandCodec::numberText(double value) {
    if (std::fabs(value) <= int32High) {
        TString text(value);
        return std::string(text.text(), static_cast<size_t>(text.length()));
    }
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

bool OperandCodec::appendForcedNumber(std::string& out, uint8_t prefix, double value, std::string& error) {
    if (prefix == 246) {
        out += static_cast<char>(246);
        out += numberText(value);
        out += '\0';
        return true;
    }
    int64_t n = 0;
    if (!wholeNumber(value, n)) {
        error = "prefix " + std::to_string(prefix) + " needs a whole number";
        return false;
    }
    int64_t low = 0, high = 0;
    // These are the full ranges of the operand bytes, wider than the limits in appendNumber: 243
    // accepts -128 here, but not 128.
    switch (prefix) {
        case 240:
            low = 0, high = 255;
            break;
        case 241:
            low = 0, high = 65535;
            break;
        case 242:
            low = INT32_MIN, high = INT32_MAX;
            break;
        case 243:
            low = -128, high = 127;
            break;
        case 244:
            low = -32768, high = 32767;
            break;
        default:
            low = INT32_MIN, high = INT32_MAX;
            break;
    }
    if (n < low || n > high) {
        error = std::to_string(n) + " does not fit prefix " + std::to_string(prefix);
        return false;
    }
    appendBytes(out, prefix, n, static_cast<int>(operandBytes(prefix)));
    return true;
}

bool OperandCodec::appendForcedIndex(std::string& out, uint8_t prefix, uint32_t index, std::string& error) {
    // 242 holds any 32-bit index, and the prefixes above it carry numbers, not indexes.
    if ((prefix == 240 && index > 255) || (prefix == 241 && index > 65535) || prefix > 242) {
        error = "string index " + std::to_string(index) + " does not fit prefix " + std::to_string(prefix);
        return false;
    }
    appendBytes(out, prefix, static_cast<int32_t>(index), static_cast<int>(operandBytes(prefix)));
    return true;
}

// pos must lie inside bytes, or rest wraps around. length tells the caller how far to move on: F6
// 30 2E 35 00 takes 5 bytes, and F4 FF at the very end is cut and takes 2.
DecodedOperand OperandCodec::decode(std::string_view bytes, size_t pos) {
    DecodedOperand d;
    d.prefix = static_cast<uint8_t>(bytes[pos]);
    d.isIndex = d.prefix <= 242;
    size_t rest = bytes.size() - pos - 1;
    if (d.prefix == 246) {
        size_t end = bytes.find('\0', pos + 1);
        d.terminated = end != std::string_view::npos;
        if (!d.terminated) end = bytes.size();
        d.text.assign(bytes.data() + pos + 1, end - pos - 1);
        d.number = TString(d.text.data(), static_cast<int>(d.text.size())).toDouble();
        d.length = end - pos + (d.terminated ? 1 : 0);
        return d;
    }
    size_t count = operandBytes(d.prefix);
    if (rest < count) {
        d.cut = true;
        d.length = rest + 1;
        return d;
    }
    uint32_t bits = 0;
    for (size_t i = 0; i < count; ++i) bits = (bits << 8) | static_cast<uint8_t>(bytes[pos + 1 + i]);
    int64_t value = 0;
    // The sign is settled here: FF is 255 after 240 but -1 after 243.
    switch (d.prefix) {
        case 240:
        case 241:
            value = bits;
            break;
        case 243:
            value = static_cast<int8_t>(bits);
            break;
        case 244:
            value = static_cast<int16_t>(bits);
            break;
        default:
            value = static_cast<int32_t>(bits);
            break;
    }
    if (d.isIndex)
        d.index = value;
    else
        d.number = static_cast<double>(value);
    d.length = count + 1;
    return d;
}

}  // namespace kasm

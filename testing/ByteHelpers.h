// Byte strings for tests of binary formats: written as hex with quoted texts, shown as hex, and
// segments framed by hand so a reader is never checked against its own writer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace testing_support {

// Bytes from a pattern such as `14 F6 "0.5" 00`: hex pairs and quoted texts (no escapes).
inline std::string bytesOf(std::string_view pattern) {
    std::string out;
    size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c == ' ') {
            ++i;
        } else if (c == '"') {
            const size_t end = pattern.find('"', i + 1);
            out.append(pattern.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            out += static_cast<char>(std::stoi(std::string(pattern.substr(i, 2)), nullptr, 16));
            i += 2;
        }
    }
    return out;
}

// "14 F3 03": every byte as two upper-case hex digits.
inline std::string hex(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        if (!out.empty()) out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Four bytes, most significant first.
inline std::string word(uint32_t value) {
    std::string out;
    for (int i = 3; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

// A segment as written: type and true payload length, then the payload.
inline std::string segment(uint32_t type, std::string_view payload) {
    return word(type) + word(static_cast<uint32_t>(payload.size())) + std::string(payload);
}

}  // namespace testing_support

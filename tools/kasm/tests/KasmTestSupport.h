// Small helpers for the assembler tests: byte strings written as hex with quoted texts, and a
// segment splitter of their own so the tests do not read bytes through the code under test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/kasm/Kasm.h"

namespace kasm_test {

// Bytes from a spec such as `14 F6 "0.5" 00`: hex pairs and quoted texts (no escapes).
inline std::string bytesOf(std::string_view spec) {
    std::string out;
    size_t i = 0;
    while (i < spec.size()) {
        char c = spec[i];
        if (c == ' ') {
            ++i;
        } else if (c == '"') {
            size_t end = spec.find('"', i + 1);
            out.append(spec.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            out += static_cast<char>(std::stoi(std::string(spec.substr(i, 2)), nullptr, 16));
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
        auto b = static_cast<uint8_t>(c);
        if (!out.empty()) out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

inline std::string word(uint32_t value) {
    std::string out;
    for (int i = 3; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

// A segment as written: header and payload.
inline std::string segment(uint32_t type, std::string_view payload) {
    return word(type) + word(static_cast<uint32_t>(payload.size())) + std::string(payload);
}

struct Segment {
    uint32_t type;
    uint32_t declared;
    std::string payload;
};

// Splits well-framed bytes into their segments (payloads cut at the end of the data).
inline std::vector<Segment> segmentsOf(std::string_view bytes) {
    std::vector<Segment> out;
    auto read = [&](size_t pos) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(bytes[pos + i]);
        return v;
    };
    size_t pos = 0;
    while (bytes.size() - pos >= 8) {
        Segment s{read(pos), read(pos + 4), {}};
        pos += 8;
        size_t take = std::min<size_t>(s.declared, bytes.size() - pos);
        s.payload.assign(bytes.substr(pos, take));
        pos += take;
        out.push_back(std::move(s));
    }
    return out;
}

inline std::string assembleOk(std::string_view source) {
    kasm::AssembleResult result = kasm::assemble(source);
    EXPECT_TRUE(result.ok) << result.error << "\nsource:\n" << source;
    return result.bytes;
}

// The payload of the first code segment of the assembled source.
inline std::string codeOf(std::string_view source) {
    for (const Segment& s : segmentsOf(assembleOk(source)))
        if (s.type == 4) return s.payload;
    ADD_FAILURE() << "no code segment for:\n" << source;
    return {};
}

// The payload of the first string segment of the assembled source.
inline std::string stringsOf(std::string_view source) {
    for (const Segment& s : segmentsOf(assembleOk(source)))
        if (s.type == 3) return s.payload;
    ADD_FAILURE() << "no string segment for:\n" << source;
    return {};
}

}  // namespace kasm_test

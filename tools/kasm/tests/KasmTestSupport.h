// Small helpers for the assembler tests: byte strings written as hex with quoted texts, and a
// segment splitter of their own so the tests do not read bytes through the code under test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "testing/ByteHelpers.h"
#include "tools/kasm/Kasm.h"

namespace kasm_test {

using testing_support::bytesOf;
using testing_support::hex;
using testing_support::segment;
using testing_support::word;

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

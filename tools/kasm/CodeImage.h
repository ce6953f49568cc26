// Compiled script bytes split into segments and commands the way the loader frames them, with
// the byte positions kept so that every byte can be shown again as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/kasm/OperandCodec.h"

namespace kasm {

struct ImagePrefix {
    size_t offset = 0;  // within the segment payload
    DecodedOperand operand;
};

struct ImageCommand {
    size_t offset = 0;  // of the opcode byte, within the segment payload
    uint8_t opcode = 0;
    int index = 0;  // command index counted over every code segment
    std::vector<ImagePrefix> prefixes;
};

struct ImageSegment {
    // Bytes after the last whole segment header: written as they are.
    bool raw = false;
    uint32_t type = 0;
    uint32_t declaredLength = 0;
    size_t payloadOffset = 0;  // within the whole byte string
    size_t payloadLength = 0;
    // Code segments: prefixes before the first command (the loader drops them), then commands.
    std::vector<ImagePrefix> dropped;
    std::vector<ImageCommand> commands;

    bool isCode() const { return !raw && type == 4; }
};

class CodeImage {
public:
    static CodeImage parse(std::string_view bytes);

    // The strings of a string-table payload: NUL-terminated, the last one possibly without it.
    static std::vector<std::string> splitStrings(std::string_view payload);
    // Commands of a code payload and the prefixes before the first one; counting starts at
    // firstIndex.
    static void parseCode(std::string_view payload, int firstIndex, std::vector<ImagePrefix>& dropped,
                          std::vector<ImageCommand>& commands);

    std::string_view payload(const ImageSegment& segment) const {
        return std::string_view(bytes_).substr(segment.payloadOffset, segment.payloadLength);
    }

    std::vector<ImageSegment> segments;
    int commandCount = 0;
    bool hasCode = false;

private:
    std::string bytes_;
};

}  // namespace kasm

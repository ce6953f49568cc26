/*
 * Walks a byte string header by header and splits each code payload into opcodes and the operand
 * prefixes that follow them. parse hands parseCode the running commandCount, so command indexes
 * continue from one code segment to the next. Short input is not rejected: it becomes a raw tail
 * or a clipped payload.
 */
#include "tools/kasm/CodeImage.h"

#include "tools/kasm/OpcodeTable.h"

namespace kasm {

// A closing NUL adds no empty string, but two NULs in a row do: "a\0\0b" gives "a", "" and "b".
std::vector<std::string> CodeImage::splitStrings(std::string_view payload) {
    std::vector<std::string> strings;
    size_t pos = 0;
    while (pos < payload.size()) {
        size_t end = payload.find('\0', pos);
        if (end == std::string_view::npos) {
            strings.emplace_back(payload.substr(pos));
            break;
        }
        strings.emplace_back(payload.substr(pos, end - pos));
        pos = end + 1;
    }
    return strings;
}

void CodeImage::parseCode(std::string_view payload, int firstIndex, std::vector<ImagePrefix>& dropped,
                          std::vector<ImageCommand>& commands) {
    size_t pos = 0;
    int index = firstIndex;
    bool haveCommand = false;
    while (pos < payload.size()) {
        auto byte = static_cast<uint8_t>(payload[pos]);
        if (!OpcodeTable::isPrefix(byte)) {
            ImageCommand command;
            command.offset = pos;
            command.opcode = byte;
            command.index = index++;
            commands.push_back(std::move(command));
            haveCommand = true;
            ++pos;
            continue;
        }
        // An operand belongs to the opcode before it. pos moves on by the decoded length, so that
        // must be at least 1 for the loop to advance.
        ImagePrefix prefix;
        prefix.offset = pos;
        prefix.operand = OperandCodec::decode(payload, pos);
        pos += prefix.operand.length;
        (haveCommand ? commands.back().prefixes : dropped).push_back(std::move(prefix));
    }
}

CodeImage CodeImage::parse(std::string_view bytes) {
    CodeImage image;
    image.bytes_.assign(bytes);
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t remaining = bytes.size() - pos;
        ImageSegment segment;
        if (remaining < 8) {
            // No room for a whole header: the loader stops here; the bytes stay as they are.
            segment.raw = true;
            segment.payloadOffset = pos;
            segment.payloadLength = remaining;
            image.segments.push_back(std::move(segment));
            break;
        }
        segment.type = OperandCodec::readU32(bytes, pos);
        segment.declaredLength = OperandCodec::readU32(bytes, pos + 4);
        pos += 8;
        segment.payloadOffset = pos;
        // A length reaching past the end is clipped while declaredLength keeps the stored value:
        // in 20 bytes declaring 100, the payload is 12.
        segment.payloadLength = std::min<size_t>(segment.declaredLength, bytes.size() - pos);
        pos += segment.payloadLength;
        if (segment.isCode()) {
            parseCode(bytes.substr(segment.payloadOffset, segment.payloadLength), image.commandCount,
                      segment.dropped, segment.commands);
            image.commandCount += static_cast<int>(segment.commands.size());
            image.hasCode = true;
        }
        image.segments.push_back(std::move(segment));
    }
    return image;
}

}  // namespace kasm

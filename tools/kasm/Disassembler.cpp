/*
 * Renders a parsed CodeImage as assembler text and tests candidates by assembling them and
 * comparing the bytes. The constructor first gathers the string table and label positions, because
 * a jump may point forward and a function entry may precede the code it names; the render methods
 * only read that state. Whatever the usual notation would not reproduce is written with a forced
 * prefix or as raw bytes, which keeps the result byte-exact.
 */
#include "tools/kasm/Disassembler.h"

#include "tools/kasm/EventNames.h"
#include "tools/kasm/Kasm.h"
#include "tools/kasm/OpcodeTable.h"
#include "tools/kasm/OperandCodec.h"
#include "tools/kasm/TextForm.h"

namespace kasm {

namespace {

constexpr size_t commentColumn = 40;
constexpr size_t bytesPerLine = 16;

std::string labelName(int64_t index) {
    return "L" + std::to_string(index);
}

// Comments start at column 40; text already that long or longer gets a single space instead.
void addLine(std::string& out, const std::string& text, const std::string& comment = {}) {
    std::string line = text;
    if (!comment.empty()) {
        if (line.size() < commentColumn)
            line.resize(commentColumn, ' ');
        else
            line += ' ';
        line += "; " + comment;
    }
    out += line;
    out += '\n';
}

std::string opcodeText(uint8_t opcode) {
    const OpcodeInfo* info = OpcodeTable::find(opcode);
    return info ? std::string(info->mnemonic) : "op " + std::to_string(opcode);
}

std::string hexByte(uint8_t b) {
    static const char digits[] = "0123456789ABCDEF";
    return std::string{digits[b >> 4], digits[b & 15]};
}

}  // namespace

Disassembler::Disassembler(std::string_view bytes) : bytes_(bytes), image_(CodeImage::parse(bytes)) {
    for (const ImageSegment& segment : image_.segments) {
        if (segment.raw || segment.type != 3) continue;
        for (std::string& text : CodeImage::splitStrings(image_.payload(segment))) {
            // emplace keeps the first index of a repeated text: for "a", "b", "a" the map holds
            // a=0 and b=1. It must run before the push_back, which moves the text away and changes
            // the size used as index.
            firstIndex_.emplace(text, strings_.size());
            strings_.push_back(std::move(text));
        }
    }
    // Labels are written only by renderCode, so without a code segment none may be collected.
    if (!image_.hasCode) return;
    for (const ImageSegment& segment : image_.segments) {
        int64_t target = 0;
        for (const ImageCommand& command : segment.commands)
            if (labelTarget(segment, command, target)) labels_.insert(target);
        if (segment.raw || segment.type != 2) continue;
        size_t used = 0;
        // An index equal to commandCount is accepted and means the position after the last
        // command. Larger ones get no label and are printed as numbers by functionTarget.
        for (const FunctionEntry& entry : parseFunctions(image_.payload(segment), used))
            if (entry.index <= static_cast<uint32_t>(image_.commandCount)) labels_.insert(entry.index);
    }
}

std::string Disassembler::run() {
    auto roundTrips = [this](const std::string& text) {
        AssembleResult result = assemble(text, "disassembly");
        return result.ok && result.bytes == bytes_;
    };
    std::string text;
    // The candidates go from most readable to most literal. The bytes-only form is the last resort
    // and is returned without the comparison.
    if (renderPlainForm(text) && roundTrips(text)) return text;
    text = renderSegments();
    if (roundTrips(text)) return text;
    return renderBytesOnly();
}

// --- pieces ----------------------------------------------------------------------------------

bool Disassembler::regular(const ImageCommand& command) {
    // True when the operand fits on the command's line: none at all, or a single one that is
    // complete. Otherwise renderCode prints its bytes separately.
    if (command.prefixes.size() > 1) return false;
    if (command.prefixes.empty()) return true;
    const DecodedOperand& operand = command.prefixes[0].operand;
    return !operand.cut && operand.terminated;
}

bool Disassembler::labelTarget(const ImageSegment& segment, const ImageCommand& command,
                               int64_t& target) const {
    const OpcodeInfo* info = OpcodeTable::find(command.opcode);
    if (!info || info->operand != OperandKind::Label || command.prefixes.size() != 1 || !regular(command))
        return false;
    const ImagePrefix& prefix = command.prefixes[0];
    // String indexes and prefix 246 have their own notation in renderOperand.
    if (prefix.operand.isIndex || prefix.operand.prefix == 246) return false;
    std::string canonical;
    // A label carries only a number, not the way it was encoded. It is used only if appendNumber
    // gives exactly the stored bytes; any other encoding is left to renderOperand, which can force
    // the prefix.
    OperandCodec::appendNumber(canonical, prefix.operand.number);
    if (canonical != image_.payload(segment).substr(prefix.offset, prefix.operand.length)) return false;
    target = static_cast<int64_t>(prefix.operand.number);
    // With 5 commands the targets 0 to 5 are valid, 5 being the end of the code.
    return target >= 0 && target <= image_.commandCount;
}

std::string Disassembler::renderOperand(const ImageSegment& segment, const ImageCommand& command) const {
    // The command must have a prefix; renderCode calls this only for regular commands that do.
    const ImagePrefix& prefix = command.prefixes[0];
    const DecodedOperand& operand = prefix.operand;
    std::string_view written = image_.payload(segment).substr(prefix.offset, operand.length);
    std::string forced = " !" + std::to_string(operand.prefix);
    std::string canonical;
    if (operand.isIndex) {
        // Quoted text can stand for only one index, so it is used only for the first entry with
        // that text. With the table "a", "b", "a", operand 2 is written as the number 2 with its
        // forced prefix. The range tests must come before the lookups.
        bool named = operand.index >= 0 && operand.index < static_cast<int64_t>(strings_.size()) &&
                     firstIndex_.at(strings_[static_cast<size_t>(operand.index)]) ==
                         static_cast<size_t>(operand.index);
        if (!named) return std::to_string(operand.index) + forced;
        OperandCodec::appendStringIndex(canonical, static_cast<uint32_t>(operand.index));
        return TextForm::quote(strings_[static_cast<size_t>(operand.index)]) +
               (canonical == written ? "" : forced);
    }
    int64_t target = 0;
    if (labelTarget(segment, command, target)) return labelName(target);
    // If the writer would leave this number out, canonical stays empty and cannot match the stored
    // bytes, so the operand is printed with a forced prefix instead of being lost.
    if (!OperandCodec::writerOmits(command.opcode, operand.number))
        OperandCodec::appendNumber(canonical, operand.number);
    if (canonical == written) return TextForm::formatNumber(operand.number);
    if (operand.prefix == 246) return TextForm::quote(operand.text) + forced;
    return TextForm::formatNumber(operand.number) + forced;
}

std::string Disassembler::functionTarget(uint32_t index) const {
    // Must use the same limits as the constructor, otherwise the text could name a label that
    // renderCode never places.
    if (image_.hasCode && index <= static_cast<uint32_t>(image_.commandCount)) return labelName(index);
    return std::to_string(index);
}

std::string Disassembler::eventsLine(uint32_t word) {
    std::string line = "        .events";
    uint32_t unnamed = 0;
    for (int id = 0; id < 32; ++id) {
        if (!(word & (1u << id))) continue;
        std::string_view name = EventNames::name(id);
        if (name.empty()) {
            // Bits without a name are collected into one hex number at the end of the line:
            // 0x40001 becomes "playerenters 0x40000". A zero word is written as 0x0, so the
            // directive always has an argument.
            unnamed |= 1u << id;
            continue;
        }
        line += ' ';
        line += name;
    }
    if (unnamed || word == 0) {
        char buffer[16];
        snprintf(buffer, sizeof buffer, " 0x%X", unnamed);
        line += buffer;
    }
    return line;
}

void Disassembler::bytesLines(std::string_view bytes, std::string& out, const char* comment) {
    // Empty input writes no line. The comment, which may be null, goes on the first line only.
    for (size_t pos = 0; pos < bytes.size(); pos += bytesPerLine) {
        std::string line = "        .bytes";
        for (size_t i = pos; i < bytes.size() && i < pos + bytesPerLine; ++i)
            line += " " + hexByte(static_cast<uint8_t>(bytes[i]));
        addLine(out, line, pos == 0 && comment ? comment : "");
    }
}

std::vector<Disassembler::FunctionEntry> Disassembler::parseFunctions(std::string_view payload,
                                                                      size_t& used) {
    std::vector<FunctionEntry> entries;
    size_t pos = 0;
    // An entry is a four-byte index and a NUL-terminated name, so at least 5 bytes. pos never
    // passes the end, which keeps the unsigned subtraction from wrapping. Reading stops at the
    // first incomplete entry, and used tells the caller where: an entry named "ab" plus 2 stray
    // bytes gives 7.
    while (payload.size() - pos >= 4) {
        size_t end = payload.find('\0', pos + 4);
        if (end == std::string_view::npos) break;
        FunctionEntry entry;
        entry.index = OperandCodec::readU32(payload, pos);
        entry.name.assign(payload.substr(pos + 4, end - pos - 4));
        entries.push_back(std::move(entry));
        pos = end + 1;
    }
    used = pos;
    return entries;
}

void Disassembler::renderFunctions(std::string_view payload, std::string& out) {
    size_t used = 0;
    for (const FunctionEntry& entry : parseFunctions(payload, used))
        addLine(out, "        .func " + TextForm::quote(entry.name) + " " + functionTarget(entry.index));
    if (used < payload.size()) bytesLines(payload.substr(used), out, "an entry cut short");
}

void Disassembler::renderCode(const ImageSegment& segment, bool lastCode, std::string& out) {
    std::string_view payload = image_.payload(segment);
    // These operands have no command line to stand on, so everything before the first opcode is
    // written as bytes.
    if (!segment.dropped.empty()) {
        size_t end = segment.commands.empty() ? payload.size() : segment.commands[0].offset;
        bytesLines(payload.substr(0, end), out, "operands before the first command: dropped");
    }
    for (size_t c = 0; c < segment.commands.size(); ++c) {
        const ImageCommand& command = segment.commands[c];
        if (labels_.count(command.index)) addLine(out, labelName(command.index) + ":");
        std::string line = "        " + opcodeText(command.opcode);
        bool plain = regular(command);
        if (plain && !command.prefixes.empty()) line += " " + renderOperand(segment, command);
        addLine(out, line, std::to_string(command.index));
        // Only the opcode was printed above. Its operand bytes run up to the next opcode or the
        // payload's end; prefixes[0] exists because a command without prefixes counts as regular.
        if (!plain) {
            size_t from = command.prefixes[0].offset;
            size_t to = c + 1 < segment.commands.size() ? segment.commands[c + 1].offset : payload.size();
            bytesLines(payload.substr(from, to - from), out, "operand bytes as written");
        }
    }
    // The end label belongs after the last code segment only; written after each one it would be
    // defined twice and at wrong positions.
    if (lastCode && labels_.count(image_.commandCount)) addLine(out, labelName(image_.commandCount) + ":");
}

// --- the three forms -------------------------------------------------------------------------

bool Disassembler::renderPlainForm(std::string& out) {
    const std::vector<ImageSegment>& segments = image_.segments;
    if (segments.empty()) {
        out.clear();
        return true;
    }
    // The plain form has no segment headers, so it is tried only for types 1, 2, 3, 4 in that
    // order, with true lengths, a four-byte header payload and a function table without leftovers.
    if (segments.size() != 4) return false;
    for (uint32_t i = 0; i < 4; ++i) {
        const ImageSegment& s = segments[i];
        if (s.raw || s.type != i + 1 || s.declaredLength != s.payloadLength) return false;
    }
    if (segments[0].payloadLength != 4) return false;
    size_t used = 0;
    parseFunctions(image_.payload(segments[1]), used);
    if (used != segments[1].payloadLength) return false;

    out.clear();
    uint32_t word = OperandCodec::readU32(image_.payload(segments[0]), 0);
    if (word) addLine(out, eventsLine(word));
    renderFunctions(image_.payload(segments[1]), out);
    // The string segment is not written here. If assembling the text does not bring back the same
    // table, the comparison in run fails and explicit segments are used.
    renderCode(segments[3], true, out);
    return true;
}

std::string Disassembler::renderSegments() {
    std::string out;
    size_t lastCode = 0;
    for (size_t s = 0; s < image_.segments.size(); ++s)
        if (image_.segments[s].isCode()) lastCode = s;
    bool stopped = false;
    for (size_t s = 0; s < image_.segments.size(); ++s) {
        const ImageSegment& segment = image_.segments[s];
        std::string_view payload = image_.payload(segment);
        if (segment.raw) {
            addLine(out, ".segment raw", "no room for another segment header");
            bytesLines(payload, out, nullptr);
            continue;
        }
        std::string head = ".segment " + std::to_string(segment.type);
        // The length is spelled out only when it disagrees with the bytes present, as in a clipped
        // last segment.
        if (segment.declaredLength != segment.payloadLength)
            head += " len=" + std::to_string(segment.declaredLength);
        static const char* const kinds[] = {"", "header", "function table", "string table", "code"};
        bool known = segment.type >= 1 && segment.type <= 4;
        std::string comment = known ? kinds[segment.type] : "unknown type: reading stops here";
        // Tested before stopped is set, so the first unknown segment keeps its own comment and
        // only later ones say "not read". Their contents are still printed, since the bytes must
        // come back.
        if (stopped) comment = "not read";
        if (!known) stopped = true;
        addLine(out, head, comment);
        // A header payload of another size falls through to the plain bytes at the end.
        if (segment.type == 1 && payload.size() == 4) {
            addLine(out, eventsLine(OperandCodec::readU32(payload, 0)));
        } else if (segment.type == 2) {
            renderFunctions(payload, out);
        } else if (segment.type == 3) {
            size_t pos = 0;
            for (const std::string& text : CodeImage::splitStrings(payload)) {
                pos += text.size();
                // Tells whether a NUL follows the string. For "a\0b", "a" ends at 1 of 3 and gets
                // 00, while "b" ends at 3 and does not.
                bool terminated = pos < payload.size();
                addLine(out, "        .bytes " + TextForm::quote(text) + (terminated ? " 00" : ""));
                pos += terminated ? 1 : 0;
            }
        } else if (segment.type == 4) {
            renderCode(segment, s == lastCode, out);
        } else {
            bytesLines(payload, out, nullptr);
        }
    }
    return out;
}

std::string Disassembler::renderBytesOnly() {
    // Uses no labels, strings or opcodes, and gives every length even when it matches the payload.
    std::string out = "; shown as bytes only\n";
    for (const ImageSegment& segment : image_.segments) {
        if (segment.raw)
            addLine(out, ".segment raw");
        else
            addLine(out, ".segment " + std::to_string(segment.type) +
                             " len=" + std::to_string(segment.declaredLength));
        bytesLines(image_.payload(segment), out, nullptr);
    }
    return out;
}

}  // namespace kasm

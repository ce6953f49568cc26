/*
 * Turns assembly text into the bytes of a script image in two stages. Reading stores each line as
 * items grouped in sections and writes no bytes, so a label may be used above its definition.
 * Laying out then arranges the sections, numbers the strings, and writes the whole image again and
 * again until the label values used in it agree with the command indexes counted from it. A step
 * that fails records its message through fail and returns false, which travels up to run; the
 * caller then gets the error and its line, and no bytes.
 */
#include "tools/kasm/Assembler.h"

#include <cmath>
#include <set>

#include "tools/kasm/CodeImage.h"
#include "tools/kasm/EventNames.h"
#include "tools/kasm/OpcodeTable.h"
#include "tools/kasm/OperandCodec.h"
#include "tools/kasm/TextForm.h"

namespace kasm {

namespace {

// Label values change the size of operands, which can (through raw bytes that swallow them)
// change where commands start; the layout is repeated until the values stop changing.
constexpr int maxLayoutPasses = 32;

// Dereferences the lookup without a check, so it is only for mnemonics known to be in the opcode
// table, such as the fixed names that callf, callm and .proc expand to.
uint8_t opcodeOf(const char* mnemonic) {
    return OpcodeTable::find(mnemonic)->number;
}

bool isBlank(char c) {
    // The carriage return counts as blank because run cuts lines at the newline alone; text with
    // CRLF line ends reads the same as text with LF.
    return c == ' ' || c == '\t' || c == '\r';
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Expects a character that isHexDigit accepted: whatever is not a digit or a lower-case letter is
// taken for A to F. 'c' gives 12.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

}  // namespace

Assembler::Assembler(std::string_view fileName) : fileName_(fileName) {}

// Only the first message is kept, so a caller further up may fail again without hiding the real
// cause. The result is false in every case, which lets callers write "return fail(...)".
bool Assembler::fail(int line, const std::string& message) {
    if (error_.empty()) {
        errorLine_ = line;
        error_ = fileName_ + ":" + std::to_string(line) + ": " + message;
    }
    return false;
}

// Resets the sections but not the line count, the labels or the first error, so each text needs an
// Assembler of its own.
AssembleResult Assembler::run(std::string_view text) {
    AssembleResult result;
    // Section 0 always exists and collects what stands before the first .segment; outputSections
    // relies on it.
    sections_.assign(1, Section{});
    size_t pos = 0;
    bool ok = true;
    // With <= the empty rest after a final newline is read as one more line, which adds no items,
    // and an empty text still goes through the loop once.
    while (ok && pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        ++line_;
        ok = parseLine(text.substr(pos, end - pos));
        pos = end + 1;
    }
    // Labels and strings can be resolved only now, when all lines have been read.
    if (ok) ok = finish(result.bytes);
    if (!ok) {
        result.bytes.clear();
        result.error = error_;
        result.line = errorLine_;
        return result;
    }
    result.ok = true;
    return result;
}

// --- reading ---------------------------------------------------------------------------------

bool Assembler::tokenize(std::string_view line, std::vector<Token>& tokens) {
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (isBlank(c)) {
            ++i;
            continue;
        }
        // A semicolon starts a comment only here, between tokens or right after a word; inside
        // quotes it belongs to the text.
        if (c == ';') break;
        Token token;
        if (c == '"') {
            // A backslash jumps over the character after it, so an escaped quote does not close
            // the text. If the backslash is the last character of the line, j lands beyond the
            // end, which the >= below reports as a missing quote.
            size_t j = i + 1;
            while (j < line.size() && line[j] != '"') j += line[j] == '\\' ? 2 : 1;
            if (j >= line.size()) return fail(line_, "a text has no closing quote");
            std::string error;
            if (!TextForm::unquote(line.substr(i + 1, j - i - 1), token.value, error))
                return fail(line_, error);
            token.quoted = true;
            i = j + 1;
        } else {
            // A quote ends a word even without a blank between them: abc"def" gives the word abc
            // and then the text def. A word holds at least one character, because the blank, the
            // semicolon and the quote were handled above.
            size_t j = i;
            while (j < line.size() && !isBlank(line[j]) && line[j] != ';' && line[j] != '"') ++j;
            token.value.assign(line.substr(i, j - i));
            i = j;
        }
        tokens.push_back(std::move(token));
    }
    return true;
}

// Reads one line as any number of labels followed by at most one statement. The labels become
// items ahead of the statement's own, so they mark the place where it begins.
bool Assembler::parseLine(std::string_view line) {
    std::vector<Token> tokens;
    if (!tokenize(line, tokens)) return false;
    size_t t = 0;
    // The size test leaves a lone ":" to be treated as a mnemonic. The quoted test keeps a text
    // that ends in a colon from defining a label.
    while (t < tokens.size() && !tokens[t].quoted && tokens[t].value.size() > 1 &&
           tokens[t].value.back() == ':') {
        std::string name = tokens[t].value.substr(0, tokens[t].value.size() - 1);
        double number = 0;
        // A name that also reads as a number is refused, because parseOperand tries numbers first
        // and could never refer to such a label.
        if (!TextForm::isName(name) || TextForm::parseNumber(name, number))
            return fail(line_, "'" + name + "' is not a label name");
        if (labelLines_.count(name))
            return fail(line_, "label '" + name + "' is already defined on line " +
                                   std::to_string(labelLines_[name]));
        labelLines_[name] = line_;
        Item item;
        item.type = Item::Type::Label;
        // A label has no bytes of its own; this field carries its name to emitSection.
        item.bytes = name;
        addItem(std::move(item));
        ++t;
    }
    if (t == tokens.size()) return true;
    if (tokens[t].quoted) return fail(line_, "a statement starts with a mnemonic or a directive, not a text");
    const std::string& head = tokens[t].value;
    std::vector<Token> args(tokens.begin() + static_cast<std::ptrdiff_t>(t) + 1, tokens.end());
    if (head[0] == '.') return parseDirective(head, args);

    // op gives the opcode by number, so it also reaches opcodes without a mnemonic. Prefix bytes
    // are refused, since a decoder would take them for the start of an operand.
    if (head == "op") {
        if (args.empty() || args[0].quoted) return fail(line_, "op needs an opcode number");
        int64_t opcode = 0;
        if (!parseWhole(args[0].value, 0, 255, opcode, "an opcode")) return false;
        if (OpcodeTable::isPrefix(static_cast<uint8_t>(opcode)))
            return fail(line_, "byte " + args[0].value + " is an operand prefix, not an opcode; use .bytes");
        // Starting at 1 skips the opcode number, which is still in args.
        return parseCommand(static_cast<uint8_t>(opcode), args, 1);
    }
    // Shorthands for a call by name: callm "foo" becomes name "foo", member, call, and callf "foo"
    // is the same without member.
    if (head == "callf" || head == "callm") {
        if (args.size() != 1 || !args[0].quoted) return fail(line_, head + " needs one quoted function name");
        Operand name;
        name.kind = Operand::Kind::Text;
        name.text = args[0].value;
        // Texts are stored with a NUL as terminator, so one inside would cut the text in two.
        if (name.text.find('\0') != std::string::npos)
            return fail(line_, "a text operand cannot hold a NUL byte");
        addCommand(opcodeOf("name"), name);
        if (head == "callm") addCommand(opcodeOf("member"));
        addCommand(opcodeOf("call"));
        return true;
    }
    const OpcodeInfo* info = OpcodeTable::find(head);
    if (!info) return fail(line_, "unknown mnemonic '" + head + "'");
    return parseCommand(info->number, args, 0);
}

// Reads a whole number within low and high, both included. The number passes through a double,
// which holds every 32-bit value exactly, and the comparison with floor turns away fractions such
// as 1.5. On failure value keeps what it had.
bool Assembler::parseWhole(const std::string& word, int64_t low, int64_t high, int64_t& value,
                           const char* what) {
    double number = 0;
    if (!TextForm::parseNumber(word, number) || number != std::floor(number) ||
        number < static_cast<double>(low) || number > static_cast<double>(high))
        return fail(line_, std::string(what) + " is a whole number from " + std::to_string(low) + " to " +
                               std::to_string(high) + ", not '" + word + "'");
    value = static_cast<int64_t>(number);
    return true;
}

// Tries the forms in a fixed order: quoted text, number, label name. A label is accepted only if
// the opcode table says that this opcode takes one, so an opcode unknown to the table gets none.
// Whether the label exists is checked later, in labelValue.
bool Assembler::parseOperand(uint8_t opcode, const Token& token, Operand& operand) {
    if (token.quoted) {
        operand.kind = Operand::Kind::Text;
        operand.text = token.value;
        return true;
    }
    if (TextForm::parseNumber(token.value, operand.number)) {
        operand.kind = Operand::Kind::Number;
        return true;
    }
    if (TextForm::isName(token.value)) {
        const OpcodeInfo* info = OpcodeTable::find(opcode);
        if (!info || info->operand != OperandKind::Label)
            return fail(line_,
                        "opcode " + std::to_string(opcode) + " takes no label ('" + token.value + "')");
        operand.kind = Operand::Kind::Label;
        operand.text = token.value;
        return true;
    }
    return fail(line_, "cannot read the operand '" + token.value + "'");
}

// Takes at most one operand and at most one forced prefix, in either order. The prefix is written
// as "!" and a number from 240 to 246; 0 can therefore stand for no prefix.
bool Assembler::parseCommand(uint8_t opcode, const std::vector<Token>& args, size_t first) {
    Operand operand;
    int64_t prefix = 0;
    for (size_t i = first; i < args.size(); ++i) {
        const Token& arg = args[i];
        if (!arg.quoted && arg.value.size() > 1 && arg.value[0] == '!') {
            if (prefix) return fail(line_, "more than one forced prefix");
            if (!parseWhole(arg.value.substr(1), 240, 246, prefix, "a forced prefix")) return false;
            continue;
        }
        if (operand.kind != Operand::Kind::None) return fail(line_, "more than one operand");
        if (!parseOperand(opcode, arg, operand)) return false;
    }
    // A prefix byte only says how the operand after it is encoded, so it means nothing alone.
    if (prefix && operand.kind == Operand::Kind::None) return fail(line_, "a forced prefix needs an operand");
    if (operand.kind == Operand::Kind::Text) {
        if (operand.text.find('\0') != std::string::npos)
            return fail(line_, "a text operand cannot hold a NUL byte");
        if (prefix >= 243 && prefix <= 245)
            return fail(line_, "prefix " + std::to_string(prefix) + " takes a number, not a text");
    }
    addCommand(opcode, std::move(operand), static_cast<uint8_t>(prefix));
    return true;
}

void Assembler::addCommand(uint8_t opcode) {
    addCommand(opcode, Operand());
}

void Assembler::addCommand(uint8_t opcode, Operand operand, uint8_t prefix) {
    Item item;
    item.type = Item::Type::Command;
    item.opcode = opcode;
    item.operand = std::move(operand);
    item.prefix = prefix;
    addItem(std::move(item));
}

void Assembler::addItem(Item item) {
    // The line is stored with the item because errors found during layout come up when line_
    // already stands at the end of the text.
    item.line = line_;
    sections_.back().items.push_back(std::move(item));
}

bool Assembler::parseDirective(const std::string& name, const std::vector<Token>& args) {
    // Event names and numbers may be mixed, and all of them are combined with OR. A name whose id
    // is 3 sets bit 3, so together with the number 1 the word is 9.
    if (name == ".events") {
        Item item;
        item.type = Item::Type::Events;
        for (const Token& arg : args) {
            // A quoted argument gets -1 like an unknown name, and the check below then rejects it.
            int id = arg.quoted ? -1 : EventNames::find(arg.value);
            if (id >= 0) {
                item.word |= 1u << id;
                continue;
            }
            double number = 0;
            if (arg.quoted || !TextForm::parseNumber(arg.value, number))
                return fail(line_, "'" + arg.value + "' is neither an event name nor a number");
            int64_t word = 0;
            if (!parseWhole(arg.value, 0, 0xFFFFFFFFLL, word, "an event word")) return false;
            item.word |= static_cast<uint32_t>(word);
        }
        addItem(std::move(item));
        return true;
    }
    if (name == ".func") {
        if (args.size() != 2 || !args[0].quoted || args[1].quoted)
            return fail(line_, ".func needs a quoted stored name and a label or command index");
        Item item;
        item.type = Item::Type::Func;
        item.bytes = args[0].value;
        if (item.bytes.find('\0') != std::string::npos)
            return fail(line_, "a function name cannot hold a NUL byte");
        // A word that reads as a number goes to the other branch, so a label is assumed only when
        // the number reading fails.
        if (TextForm::isName(args[1].value) && !TextForm::parseNumber(args[1].value, item.operand.number)) {
            item.operand.kind = Operand::Kind::Label;
            item.operand.text = args[1].value;
        } else {
            int64_t index = 0;
            // The range covers signed and unsigned 32-bit values alike, since emitSection stores
            // just the low 32 bits: -1 and 4294967295 give the same four bytes.
            if (!parseWhole(args[1].value, INT32_MIN, 0xFFFFFFFFLL, index, "a function's command index"))
                return false;
            item.operand.kind = Operand::Kind::Number;
            item.operand.number = static_cast<double>(index);
        }
        addItem(std::move(item));
        return true;
    }
    if (name == ".bytes") {
        Item item;
        item.type = Item::Type::Bytes;
        for (const Token& arg : args) {
            // A quoted text adds its bytes as they are, without a terminator. In a string segment
            // the NUL has to be written out, for example as 00.
            if (arg.quoted) {
                item.bytes += arg.value;
                continue;
            }
            const std::string& hex = arg.value;
            // One digit makes one byte, while longer words are read in pairs and need an even
            // length: "a" gives 0A, "0a0B" gives 0A 0B, and "abc" is refused.
            bool ok = !hex.empty() && (hex.size() <= 2 || hex.size() % 2 == 0);
            for (char c : hex) ok = ok && isHexDigit(c);
            if (!ok) return fail(line_, "'" + hex + "' is not a hex byte");
            if (hex.size() == 1) {
                item.bytes += static_cast<char>(hexValue(hex[0]));
                continue;
            }
            for (size_t i = 0; i < hex.size(); i += 2)
                item.bytes += static_cast<char>(hexValue(hex[i]) * 16 + hexValue(hex[i + 1]));
        }
        addItem(std::move(item));
        return true;
    }
    if (name == ".proc") {
        // The callee's side of a call: the parameter names go on the stack with the first one on
        // top, so they are pushed from the last to the first.
        addCommand(opcodeOf("mark"));
        // Testing before the decrement lets the unsigned index count down to 0 without wrapping.
        // For ".proc a b" the commands are mark, name "b", name "a", bind, base; without
        // parameters just mark, bind, base.
        for (size_t i = args.size(); i-- > 0;) {
            if (!args[i].quoted && !TextForm::isName(args[i].value))
                return fail(line_, "'" + args[i].value + "' is not a parameter name");
            Operand parameter;
            parameter.kind = Operand::Kind::Text;
            parameter.text = args[i].value;
            if (parameter.text.find('\0') != std::string::npos)
                return fail(line_, "a text operand cannot hold a NUL byte");
            addCommand(opcodeOf("name"), std::move(parameter));
        }
        addCommand(opcodeOf("bind"));
        addCommand(opcodeOf("base"));
        return true;
    }
    if (name == ".segment") {
        Section section;
        section.line = line_;
        if (args.empty() || args.size() > 2 || args[0].quoted)
            return fail(line_, ".segment needs a type (or raw) and optionally len=N");
        if (args[0].value == "raw") {
            if (args.size() != 1) return fail(line_, "a raw section has no header and so no length");
            section.raw = true;
        } else {
            int64_t type = 0;
            if (!parseWhole(args[0].value, 0, 0xFFFFFFFFLL, type, "a segment type")) return false;
            section.type = static_cast<uint32_t>(type);
            if (args.size() == 2) {
                // rfind from position 0 matches only at the start of the word, so this is a test
                // for the prefix "len=".
                if (args[1].quoted || args[1].value.rfind("len=", 0) != 0)
                    return fail(line_, "expected len=N after the segment type");
                int64_t length = 0;
                if (!parseWhole(args[1].value.substr(4), 0, 0xFFFFFFFFLL, length, "a declared length"))
                    return false;
                section.hasLength = true;
                // This value replaces the real size in the segment header and nothing else: the
                // payload is neither cut nor padded to fit it.
                section.declaredLength = static_cast<uint32_t>(length);
            }
        }
        explicitStarted_ = true;
        // From here on addItem puts everything into this section, until the next .segment.
        sections_.push_back(std::move(section));
        return true;
    }
    return fail(line_, "unknown directive '" + name + "'");
}

// --- laying out ------------------------------------------------------------------------------

std::vector<Assembler::Section> Assembler::outputSections() {
    // Splits section 0 into segments 1 to 4: event words, functions, strings and code. Sections
    // opened with .segment follow unchanged in the order written, so their items stay together
    // even where the implicit part would have sorted them apart.
    std::vector<Section> out;
    const Section& part = sections_[0];
    Section header, functions, strings, code;
    header.type = 1;
    functions.type = 2;
    strings.type = 3;
    code.type = 4;
    Item word;
    word.type = Item::Type::Events;
    bool content = false;
    for (const Item& item : part.items) {
        switch (item.type) {
            case Item::Type::Events:
                // Several .events lines before the first .segment merge into one header word.
                word.word |= item.word;
                break;
            case Item::Type::Func:
                functions.items.push_back(item);
                content = true;
                break;
            case Item::Type::Label:
                code.items.push_back(item);
                // A label alone does not count as content, so a text that holds only labels gives
                // an empty image.
                break;
            default:
                code.items.push_back(item);
                content = true;
                break;
        }
    }
    // The writer gives nothing at all for a script without commands, header bits and functions;
    // labels in such a part name command 0.
    if (content || word.word != 0) {
        header.items.push_back(word);
        out.push_back(std::move(header));
        // The string segment goes out empty on purpose: being the first empty one, it is where
        // buildStringTable puts the automatic table.
        out.push_back(std::move(functions));
        out.push_back(std::move(strings));
        out.push_back(std::move(code));
    } else {
        // These labels end up in no section, so no layout pass will give them a value; this 0 is
        // final.
        for (const Item& item : code.items) labelValues_[item.bytes] = 0;
    }
    for (size_t i = 1; i < sections_.size(); ++i) out.push_back(sections_[i]);
    return out;
}

// Gives every string its number before any command is written. Written string segments are
// collected first, then the texts that none of them holds go into the first empty string segment,
// and at last the strings of all segments are numbered in output order.
bool Assembler::buildStringTable(std::vector<Section>& sections) {
    auto isStrings = [](const Section& s) { return !s.raw && s.type == 3; };
    std::set<std::string> declared;
    int candidate = -1;
    for (size_t s = 0; s < sections.size(); ++s) {
        if (!isStrings(sections[s])) continue;
        // Empty means without items, so a string segment that holds just a label does not receive
        // the automatic table.
        if (sections[s].items.empty()) {
            if (candidate < 0) candidate = static_cast<int>(s);
            continue;
        }
        std::string payload;
        for (const Item& item : sections[s].items) {
            if (item.type == Item::Type::Label) continue;
            if (item.type != Item::Type::Bytes) return fail(item.line, "a string segment holds only .bytes");
            payload += item.bytes;
        }
        for (std::string& text : CodeImage::splitStrings(payload)) declared.insert(std::move(text));
    }

    // The automatic table: every text operand that no written string segment holds, in order of
    // first use, as the writer collects them.
    std::vector<std::string> automatic;
    std::set<std::string> seen;
    int firstLine = 0;
    for (const Section& section : sections) {
        for (const Item& item : section.items) {
            // Prefix 246 puts the text itself into the code, so it needs no place in the table.
            if (item.type != Item::Type::Command || item.operand.kind != Operand::Kind::Text ||
                item.prefix == 246)
                continue;
            const std::string& text = item.operand.text;
            // The insert both tests and records: a text used by three commands enters the table
            // once, at its first use.
            if (declared.count(text) || !seen.insert(text).second) continue;
            if (automatic.empty()) firstLine = item.line;
            automatic.push_back(text);
        }
    }
    if (!automatic.empty()) {
        if (candidate < 0)
            return fail(firstLine,
                        "the text " + TextForm::quote(automatic[0]) +
                            " is in no string segment (an empty .segment 3 takes the automatic table)");
        Item table;
        table.type = Item::Type::Bytes;
        for (const std::string& text : automatic) {
            table.bytes += text;
            table.bytes += '\0';
        }
        sections[static_cast<size_t>(candidate)].items.push_back(std::move(table));
    }

    // The numbering runs on through all string segments. emplace keeps the first index of a
    // repeated text, yet index still advances: strings a, b, a, c give a=0, b=1, c=3, so indexes
    // match positions.
    uint32_t index = 0;
    for (const Section& section : sections) {
        if (!isStrings(section)) continue;
        std::string payload;
        for (const Item& item : section.items)
            if (item.type == Item::Type::Bytes) payload += item.bytes;
        for (std::string& text : CodeImage::splitStrings(payload))
            stringIndex_.emplace(std::move(text), index++);
    }
    return true;
}

// Gives the number to write for an operand, be it a literal or a label. During layout a label's
// value is the one from the previous pass and may still be wrong. Existence is checked in
// labelLines_, because the lookup in labelValues_ would add a missing name with 0.
bool Assembler::labelValue(const Operand& operand, int line, double& value) {
    if (operand.kind != Operand::Kind::Label) {
        value = operand.number;
        return true;
    }
    if (!labelLines_.count(operand.text)) return fail(line, "unknown label '" + operand.text + "'");
    value = static_cast<double>(labelValues_[operand.text]);
    return true;
}

bool Assembler::emitCommand(const Item& item, std::string& out) {
    out += static_cast<char>(item.opcode);
    const Operand& operand = item.operand;
    std::string error;
    if (operand.kind == Operand::Kind::None) return true;
    if (operand.kind == Operand::Kind::Text) {
        if (item.prefix == 246) {
            out += static_cast<char>(246);
            out += operand.text;
            out += '\0';
            return true;
        }
        // at() relies on buildStringTable having run, which sees to it that each text without
        // prefix 246 has an index.
        uint32_t index = stringIndex_.at(operand.text);
        if (item.prefix == 0) {
            OperandCodec::appendStringIndex(out, index);
            return true;
        }
        // Forced encodings can refuse a value; fail then records the reason with the item's line
        // and its false becomes the result.
        return OperandCodec::appendForcedIndex(out, item.prefix, index, error) || fail(item.line, error);
    }
    double value = 0;
    if (!labelValue(operand, item.line, value)) return false;
    // A forced prefix is handled before the writerOmits test, so the number stays in the bytes
    // even where it would otherwise be left out.
    if (item.prefix)
        return OperandCodec::appendForcedNumber(out, item.prefix, value, error) || fail(item.line, error);
    // For some values the opcode stands alone with no operand bytes. A label's value can thus
    // change the length of the code, which is one reason for the repeated passes.
    if (!OperandCodec::writerOmits(item.opcode, value)) OperandCodec::appendNumber(out, value);
    return true;
}

bool Assembler::emitSection(const Section& section, std::string& payload,
                            std::map<std::string, size_t>& labelOffsets) {
    for (const Item& item : section.items) {
        switch (item.type) {
            case Item::Type::Command:
                if (!emitCommand(item, payload)) return false;
                break;
            case Item::Type::Bytes:
                payload += item.bytes;
                break;
            case Item::Type::Events:
                OperandCodec::appendU32(payload, item.word);
                break;
            case Item::Type::Func: {
                double index = 0;
                if (!labelValue(item.operand, item.line, index)) return false;
                // Goes through int64_t because converting a negative double straight to an
                // unsigned type is undefined.
                OperandCodec::appendU32(payload, static_cast<uint32_t>(static_cast<int64_t>(index)));
                payload += item.bytes;
                payload += '\0';
                break;
            }
            case Item::Type::Label:
                // The offset of whatever byte comes next; a label at the end of the section gets
                // the payload's full size. finish turns offsets into command indexes.
                labelOffsets[item.bytes] = payload.size();
                break;
        }
    }
    return true;
}

// Searches for a fixed point: each pass writes all payloads with the current label values, counts
// the commands in the result and derives new values. Bytes are accepted only when the two agree,
// so what is returned was written with the values it implies.
bool Assembler::finish(std::string& bytes) {
    std::vector<Section> sections = outputSections();
    if (!buildStringTable(sections)) return false;
    // Labels start from 0 as a first guess. emplace leaves alone those that outputSections has
    // already settled.
    for (const auto& [name, line] : labelLines_) labelValues_.emplace(name, 0);

    std::vector<std::string> payloads(sections.size());
    for (int pass = 0; pass < maxLayoutPasses; ++pass) {
        std::map<std::string, int64_t> next = labelValues_;
        int64_t commandsBefore = 0;
        for (size_t s = 0; s < sections.size(); ++s) {
            std::map<std::string, size_t> offsets;
            payloads[s].clear();
            if (!emitSection(sections[s], payloads[s], offsets)) return false;
            bool isCode = !sections[s].raw && sections[s].type == 4;
            std::vector<ImagePrefix> dropped;
            std::vector<ImageCommand> commands;
            // Commands are counted by decoding the finished bytes and not by counting items,
            // because .bytes in a code segment may hold commands or swallow the ones after them.
            if (isCode) CodeImage::parseCode(payloads[s], 0, dropped, commands);
            for (const auto& [name, offset] : offsets) {
                int64_t inside = 0;
                // A label names the first command that does not start before it. With commands at
                // offsets 0, 3 and 5, a label at offset 5 gets 2; if earlier code segments held 10
                // commands, it gets 12.
                while (inside < static_cast<int64_t>(commands.size()) && commands[inside].offset < offset)
                    ++inside;
                // Outside code segments the list of commands is empty, so a label there takes the
                // number of commands that came before its section.
                next[name] = commandsBefore + inside;
            }
            commandsBefore += static_cast<int64_t>(commands.size());
        }
        // Without labels both maps are empty and the first pass is accepted.
        if (next == labelValues_) {
            bytes.clear();
            for (size_t s = 0; s < sections.size(); ++s) {
                // A normal segment starts with its type and length, four bytes each; a raw section
                // is its payload and nothing more.
                if (!sections[s].raw) {
                    OperandCodec::appendU32(bytes, sections[s].type);
                    OperandCodec::appendU32(bytes, sections[s].hasLength
                                                       ? sections[s].declaredLength
                                                       : static_cast<uint32_t>(payloads[s].size()));
                }
                bytes += payloads[s];
            }
            return true;
        }
        labelValues_ = std::move(next);
    }
    // Reached only with at least one label, as the first pass succeeds otherwise, so begin() is
    // valid. The line reported is that of the first label in the map, which need not be the one
    // that keeps moving.
    return fail(labelLines_.begin()->second, "the labels do not settle on command indexes");
}

}  // namespace kasm

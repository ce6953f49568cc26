// Operand encodings: what the assembler writes for numbers and string indexes (the script
// writer's canonical forms), what a forced prefix writes, and how prefixes read back.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/TString.h"
#include "tools/kasm/Kasm.h"
#include "tools/kasm/OperandCodec.h"
#include "tools/kasm/tests/KasmTestSupport.h"

using namespace kasm_test;

namespace {

// Pins down operand bytes in both directions. The encoding tests assemble short sources and
// compare the code segment with a hex pattern, first for the encodings the assembler picks itself
// and then for those forced with "!prefix". The reading test hands prefix bytes straight to
// OperandCodec::decode, and the last test disassembles hand-built segments and assembles the text
// again. Prefixes 240 to 242 carry a string index in one, two or four bytes, 243 to 245 a signed
// number in the same widths, and 246 a text ended by NUL. Values are stored with the high byte
// first.
struct EncodingCase {
    const char* name;
    const char* source;
    const char* code;  // the code segment, as a bytesOf pattern
};

TEST(KasmOperands, WriterForms) {
    // The one-byte and two-byte forms stop at -127 and -32767, one short of what their bits could
    // hold, so -128 becomes F4 FF 80 and -32768 becomes F5 FF FF 80 00. The four-byte form uses
    // its full range down to -2147483648. Fractions very close to a whole number are written as
    // that number, and a 0 operand is dropped for call but kept for pushn and loop.
    const std::vector<EncodingCase> cases = {
        {"3 in one byte", "pushn 3", "14 F3 03"},
        {"0 is written on pushn", "pushn 0", "14 F3 00"},
        {"127 and -127 are the one-byte ends", "pushn 127\npushn -127", "14 F3 7F 14 F3 81"},
        {"-128 takes two bytes", "pushn -128", "14 F4 FF 80"},
        {"128 takes two bytes", "pushn 128", "14 F4 00 80"},
        {"32767 and -32767 are the two-byte ends", "pushn 32767\npushn -32767", "14 F4 7F FF 14 F4 80 01"},
        {"-32768 takes four bytes", "pushn -32768", "14 F5 FF FF 80 00"},
        {"32768 takes four bytes", "pushn 32768", "14 F5 00 00 80 00"},
        {"the signed 32-bit ends", "pushn 2147483647\npushn -2147483648",
         "14 F5 7F FF FF FF 14 F5 80 00 00 00"},
        {"2.99995 is whole 3", "pushn 2.99995", "14 F3 03"},
        {"3.00005 is whole 3", "pushn 3.00005", "14 F3 03"},
        {"-0.00005 is whole 0", "pushn -0.00005", "14 F3 00"},
        {"0.5 as text", "pushn 0.5", "14 F6 \"0.5\" 00"},
        {"negative fraction as text", "pushn -1.25", "14 F6 \"-1.25\" 00"},
        {"a third keeps nine digits", "pushn 0.3333333333333", "14 F6 \"0.333333333\" 00"},
        {"hexadecimal literal", "pushn 0x401", "14 F4 04 01"},
        {"call with 0 has no operand", "call 0", "06"},
        {"call with almost 0 has no operand", "call 0.00004", "06"},
        {"call with 1 keeps it", "call 1", "06 F3 01"},
        {"call without operand", "call", "06"},
        {"loop counter", "loop 0", "09 F3 00"},
        {"string operand indexes the table", "pushs \"a\"\nname \"b\"\npushs \"a\"",
         "15 F0 00 16 F0 01 15 F0 00"},
        {"empty text is a string too", "pushs \"\"", "15 F0 00"},
        {"an operand on an opcode that reads none", "add 5", "3C F3 05"},
    };
    for (const EncodingCase& c : cases) EXPECT_EQ(hex(codeOf(c.source)), hex(bytesOf(c.code))) << c.name;
}

// Index sizes switch at 256 and 65536 strings.
TEST(KasmOperands, StringIndexWidths) {
    std::string source;
    // Every string is different, so command i gets string index i; a repeated string would reuse
    // its earlier index and shift the later ones.
    for (int i = 0; i <= 65536; ++i) source += "pushs \"s" + std::to_string(i) + "\"\n";
    std::string code = codeOf(source);
    // Counts back from the end, where the last commands have known sizes: index 65536 takes six
    // bytes and index 65535 the four before them.
    auto commandAt = [&](size_t offsetFromEnd, size_t length) {
        return hex(code.substr(code.size() - offsetFromEnd, length));
    };
    // The tail is: ... 300 ... 65535 (F1 FF FF), 65536 (F2 00 01 00 00).
    EXPECT_EQ(commandAt(6, 6), "15 F2 00 01 00 00");
    EXPECT_EQ(commandAt(10, 4), "15 F1 FF FF");
    // Commands 0 to 255 take 3 bytes, the rest up to 65535 take 4.
    EXPECT_EQ(hex(code.substr(255 * 3, 3)), "15 F0 FF");
    // The first 256 commands fill 768 bytes, so index 256 starts there and is the first to need
    // the two-byte form.
    EXPECT_EQ(hex(code.substr(256 * 3, 4)), "15 F1 01 00");
    // Index 300 lies 44 four-byte commands further on, at offset 944, and 0x012C is 300.
    EXPECT_EQ(hex(code.substr(256 * 3 + 44 * 4, 4)), "15 F1 01 2C");  // index 300
}

// Numbers outside the signed 32-bit range cannot go into 245, and the engine's number text
// clamps them; they are written as a text that reads back to the very same value.
TEST(KasmOperands, LargeNumbersReadBackExactly) {
    // Holds the first whole numbers beyond each 32-bit end, fractions just past those ends, and
    // the extremes of double.
    const std::vector<double> values = {2147483648.0,
                                        -2147483649.0,
                                        4294967296.0,
                                        2147483647.5,
                                        -2147483648.5,
                                        1e20,
                                        -3e9,
                                        123456789012.25,
                                        1.7976931348623157e308,
                                        std::numeric_limits<double>::infinity(),
                                        -std::numeric_limits<double>::infinity()};
    for (double value : values) {
        char literal[64];
        // Seventeen significant digits are enough to restore any finite double exactly, so a
        // mismatch below comes from the assembler or the reader and not from this literal.
        // Infinities print as inf and -inf.
        snprintf(literal, sizeof literal, "%.17g", value);
        std::string code = codeOf(std::string("pushn ") + literal);
        // Opcode, prefix and closing NUL make three bytes at least; the check has to come before
        // the indexing and the subtraction below.
        ASSERT_GE(code.size(), 3u) << literal;
        ASSERT_EQ(static_cast<uint8_t>(code[1]), 246) << literal;
        ASSERT_EQ(code.back(), '\0') << literal;
        std::string text = code.substr(2, code.size() - 3);
        // The comparison is exact on purpose: a tolerance would hide digits lost in the written
        // text.
        EXPECT_EQ(TString(text.data(), static_cast<int>(text.size())).toDouble(), value)
            << literal << " as " << text;
    }
    // NaN is tested apart from the list because it never compares equal to itself, so the exact
    // comparison above would fail even for a correct result.
    std::string code = codeOf("pushn nan");
    EXPECT_EQ(hex(code), hex(bytesOf("14 F6 \"nan\" 00")));
    EXPECT_TRUE(std::isnan(TString("nan").toDouble()));
}

TEST(KasmOperands, ForcedPrefixes) {
    // A forced prefix overrides the usual choice of width: -128 fits one byte as F3 80, although
    // the assembler would pick two by itself. It also keeps the 0 of call, and lets pushs take a
    // bare index that need not name a string. Label l stands for command 0, hence the four zero
    // bytes.
    const std::vector<EncodingCase> cases = {
        {"245 on a small number", "pushn 3 !245", "14 F5 00 00 00 03"},
        {"244 on a small number", "pushn 3 !244", "14 F4 00 03"},
        {"243 on -1", "pushn -1 !243", "14 F3 FF"},
        {"243 on -128", "pushn -128 !243", "14 F3 80"},
        {"246 on a whole number", "pushn 3 !246", "14 F6 \"3\" 00"},
        {"246 with its own text", "pushn \"0.0\" !246", "14 F6 \"0.0\" 00"},
        {"a text forced to 246 is not a string", "pushs \"x\" !246", "15 F6 \"x\" 00"},
        {"241 on a string", "pushs \"a\" !241", "15 F1 00 00"},
        {"242 on a string", "pushs \"a\" !242", "15 F2 00 00 00 00"},
        {"240 with a bare index", "pushs 5 !240", "15 F0 05"},
        {"242 with a negative index", "pushs -1 !242", "15 F2 FF FF FF FF"},
        {"call keeps a forced 0", "call 0 !243", "06 F3 00"},
        {"a label forced wide", "l: jmp l !245", "01 F5 00 00 00 00"},
    };
    for (const EncodingCase& c : cases) EXPECT_EQ(hex(codeOf(c.source)), hex(bytesOf(c.code))) << c.name;
    // Text forced to 246 stays out of the automatic string table.
    EXPECT_EQ(hex(stringsOf("pushs \"x\" !246\npushs \"y\"")), hex(bytesOf("\"y\" 00")));
}

// The length includes the prefix, and also the NUL of a text: F6 "0.5" 00 is five bytes. For a cut
// operand it covers only the bytes present, so F4 FF gives 2, and the value is expected to be 0.
struct ReadCase {
    const char* name;
    const char* bytes;  // a prefix with its operand, as a bytesOf pattern
    bool isIndex;
    double value;  // number, or string index
    size_t length;
    bool cut;
};

TEST(KasmOperands, ReadingPrefixes) {
    const std::vector<ReadCase> cases = {
        {"243 03", "F3 03", false, 3, 2, false},
        {"244 FF FE", "F4 FF FE", false, -2, 3, false},
        {"243 FF", "F3 FF", false, -1, 2, false},
        {"245", "F5 FF FF FF FE", false, -2, 5, false},
        {"246 text", "F6 \"0.5\" 00", false, 0.5, 5, false},
        {"246 zero text", "F6 \"0\" 00", false, 0, 3, false},
        {"246 0.0 reads as not a number", "F6 \"0.0\" 00", false, -1, 5, false},
        {"240", "F0 07", true, 7, 2, false},
        {"241 01 2C", "F1 01 2C", true, 300, 3, false},
        {"242 negative", "F2 FF FF FF FF", true, -1, 5, false},
        {"244 cut by the end", "F4 FF", false, 0, 2, true},
        {"245 cut after the prefix", "F5", false, 0, 1, true},
        {"241 cut", "F1 01", true, 0, 2, true},
    };
    for (const ReadCase& c : cases) {
        std::string bytes = bytesOf(c.bytes);
        kasm::DecodedOperand d = kasm::OperandCodec::decode(bytes, 0);
        EXPECT_EQ(d.isIndex, c.isIndex) << c.name;
        // Only the field that isIndex selects is compared; the index is widened to double so that
        // one expected value serves both kinds.
        EXPECT_EQ(d.isIndex ? static_cast<double>(d.index) : d.number, c.value) << c.name;
        EXPECT_EQ(d.length, c.length) << c.name;
        EXPECT_EQ(d.cut, c.cut) << c.name;
    }
    // A 246 text runs to the end of the payload when its NUL is missing.
    kasm::DecodedOperand open = kasm::OperandCodec::decode(bytesOf("F6 \"12\""), 0);
    // A missing NUL is reported through terminated and not through cut, and the number is still
    // read. The length of 3 is the prefix and two digits.
    EXPECT_FALSE(open.terminated);
    EXPECT_FALSE(open.cut);
    EXPECT_EQ(open.number, 12);
    EXPECT_EQ(open.length, 3u);
}

// The disassembler shows the writer's forms as plain operands and everything else forced, so
// the text says which encodings were unusual.
TEST(KasmOperands, DisassemblyShowsTheEncoding) {
    struct Case {
        const char* code;
        const char* line;
    };
    // Each line is judged by whether assembling its plain form would give the same bytes. The text
    // "0.50" has to be quoted and forced because plain 0.5 is written without the last zero, and
    // index 9 stays a number because the table holds just one string.
    const std::vector<Case> cases = {
        {"14 F3 03", "pushn 3"},
        {"14 F4 FF FE", "pushn -2 !244"},
        {"14 F3 FF", "pushn -1"},
        {"14 F6 \"0.5\" 00", "pushn 0.5"},
        {"14 F6 \"0.50\" 00", "pushn \"0.50\" !246"},
        {"14 F6 \"3\" 00", "pushn \"3\" !246"},
        {"06 F3 00", "call 0 !243"},
        {"15 F1 00 00", "pushs \"a\" !241"},
        {"15 F0 09", "pushs 9 !240"},
        {"FA", "op 250"},
    };
    for (const Case& c : cases) {
        // The string segment gives index 0 the text "a", which the pushs case with prefix 241
        // needs in order to show a string.
        std::string bytes = segment(3, "a") + segment(4, bytesOf(c.code));
        std::string text = kasm::disassembleRaw(bytes);
        // The spaces on both sides stop "pushn 3" from matching "pushn 30". They also require the
        // disassembler to put a space after the command, so trimming its lines would break this
        // test.
        EXPECT_NE(text.find(std::string(" ") + c.line + " "), std::string::npos) << c.line << " in\n" << text;
        EXPECT_EQ(hex(assembleOk(text)), hex(bytes)) << text;
    }
}

}  // namespace

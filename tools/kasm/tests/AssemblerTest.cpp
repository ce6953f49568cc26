// The assembler's text form: the default segments, directives, labels across code segments,
// explicit segments and error reports.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/kasm/Kasm.h"
#include "tools/kasm/tests/KasmTestSupport.h"

using namespace kasm_test;

namespace {

// playerenters is bit 0 and mousedown bit 10, hence the header word 0x401. The label greet stands
// before the third command, so the function table and the jump both carry 2. Strings are numbered
// in order of first use: the name gets 0 and the pushs text 1, each referred to by F0 and that
// number.
TEST(KasmAssembler, DefaultSegmentsAreWrittenInWriterOrder) {
    std::string bytes = assembleOk(R"(
        .events playerenters mousedown
        .func "public.greet" greet
        .func "weapon.onFire" 0
        name "playerenters"     ; 0
        jf greet                ; 1
greet:  pushs "world"           ; 2
        ret
    )");
    std::string expected = segment(1, word(0x401)) +
                           segment(2, word(2) + "public.greet" + std::string(1, '\0') + word(0) +
                                          "weapon.onFire" + std::string(1, '\0')) +
                           segment(3, bytesOf("\"playerenters\" 00 \"world\" 00")) +
                           segment(4, bytesOf("16 F0 00 04 F3 02 15 F0 01 07"));
    EXPECT_EQ(hex(bytes), hex(expected));
}

// Comments, labels and a header word of 0 give nothing to write, so the result has no segments at
// all instead of four empty ones.
TEST(KasmAssembler, EmptyScriptIsEmpty) {
    EXPECT_EQ(assembleOk(""), "");
    EXPECT_EQ(assembleOk("; only a comment\n\n.events\n"), "");
    EXPECT_EQ(assembleOk(".events 0\nstart:\n"), "");
    // One header bit alone is a script: all four segments are written.
    EXPECT_EQ(hex(assembleOk(".events 0x1")),
              hex(segment(1, word(1)) + segment(2, "") + segment(3, "") + segment(4, "")));
}

// A named event sets bit 1 << id, and names and numbers on one line are combined: playerenters
// with 0x80000000 gives 0x80000001. Bits from 27 up have no name and can be set only by number.
// MouseDown checks that letter case is ignored.
TEST(KasmAssembler, EventNamesAndNumbers) {
    struct Case {
        const char* events;
        uint32_t word;
    };
    const std::vector<Case> cases = {
        {"playerenters", 1u << 0},
        {"mousedown", 1u << 10},
        {"MouseDown", 1u << 10},
        {"actionprojectile2", 1u << 17},
        {"playerleaves", 1u << 21},
        {"washit", 1u << 22},
        {"shapetrigger", 1u << 25},
        {"playanimation", 1u << 26},
        {"playerenters mousedown", 0x401},
        {"0x401", 0x401},
        {"1025", 0x401},
        {"0xFFFFFFFF", 0xFFFFFFFF},
        {"playerenters 0x80000000", 0x80000001},
    };
    for (const Case& c : cases) {
        std::vector<Segment> segments = segmentsOf(assembleOk(std::string(".events ") + c.events));
        // Fatal, because the next line reads segments[0], which an empty vector does not have.
        ASSERT_FALSE(segments.empty()) << c.events;
        EXPECT_EQ(hex(segments[0].payload), hex(word(c.word))) << c.events;
    }
    // Several lines add up.
    EXPECT_EQ(hex(segmentsOf(assembleOk(".events playerenters\n.events mouseup"))[0].payload),
              hex(word(0x801)));
}

// An entry is the index word followed by the name and a NUL, though the source has the name first.
// fire names command 1, after the pop. Numbers are not held against the length of the code: 7
// stands although there are only two commands, and -1 gives the same word as 0xFFFFFFFF.
TEST(KasmAssembler, FunctionEntries) {
    std::string bytes = assembleOk(R"(
        .func "public.fire" fire
        .func "publicsoap.get" 7
        .func "neg" -1
        .func "big" 0xFFFFFFFF
        pop
fire:   ret
    )");
    std::string zero(1, '\0');
    EXPECT_EQ(hex(segmentsOf(bytes)[1].payload),
              hex(word(1) + "public.fire" + zero + word(7) + "publicsoap.get" + zero + word(0xFFFFFFFF) +
                  "neg" + zero + word(0xFFFFFFFF) + "big" + zero));
}

// In hex, 17 is mark, 16 name, 33 bind, 0A base, 23 member and 06 call. The string table is
// compared as well as the code, because an expansion also adds its names there, in the order it
// pushes them.
TEST(KasmAssembler, ExpansionsOfProcAndCalls) {
    struct Case {
        const char* name;
        const char* source;
        const char* code;
        const char* strings;
    };
    const std::vector<Case> cases = {
        {"proc with one parameter", ".proc who", "17 16 F0 00 33 0A", "\"who\" 00"},
        // The first parameter ends up on top, so the names are pushed last to first.
        {"proc with two parameters", ".proc a b", "17 16 F0 00 16 F0 01 33 0A", "\"b\" 00 \"a\" 00"},
        {"proc without parameters", ".proc", "17 33 0A", ""},
        {"callf", "callf \"greet\"", "16 F0 00 06", "\"greet\" 00"},
        {"callm", "callm \"f\"", "16 F0 00 23 06", "\"f\" 00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hex(codeOf(c.source)), hex(bytesOf(c.code))) << c.name;
        EXPECT_EQ(hex(stringsOf(c.source)), hex(bytesOf(c.strings))) << c.name;
    }
    // A label on an expansion names its first command.
    EXPECT_EQ(hex(codeOf("jmp f\nf: .proc x")), hex(bytesOf("01 F3 01 17 16 F0 00 33 0A")));
}

TEST(KasmAssembler, RawBytes) {
    EXPECT_EQ(hex(codeOf(".bytes F6 \"0.5\" 00")), hex(bytesOf("F6 \"0.5\" 00")));
    // Hex digits may be joined or alone: F4FF is two bytes and 1 is 01. The escapes in the text
    // become the bytes 00 and 22, and no NUL is added at its end.
    EXPECT_EQ(hex(codeOf(".bytes F4FF 1 \"a\\x00\\\"\"")), hex(bytesOf("F4 FF 01 61 00 22")));
    // op takes numbers that have no mnemonic, here 250 and 0, and encodes its operand as usual: 20
    // with 7 gives the same bytes as pushn 7.
    EXPECT_EQ(hex(codeOf("op 250\nop 0\nop 20 7")), hex(bytesOf("FA 00 14 F3 07")));
}

// Labels are command indexes as the loader counts them: over every code segment, and after raw
// bytes have started or swallowed commands.
TEST(KasmAssembler, LabelsCountLoadedCommands) {
    struct Case {
        const char* name;
        const char* source;
        const char* jumpOperand;  // the bytes after the first command's opcode
    };
    // With .bytes 20 20 the jump is command 0 and the raw pops are 1 and 2, so x is 3. With F4 the
    // two pop bytes become its operand, so ret is command 1. Segments of type 3 and 9 add nothing,
    // whereas the count runs on from one type 4 segment to the next.
    const std::vector<Case> cases = {
        {"end of the code", "jmp end\npop\nend:", "F3 02"},
        {"label alone on a line names the next command", "jt x\nx:\n\n pop", "F3 01"},
        {"raw bytes that start commands count", "jmp x\n.bytes 20 20\nx: ret", "F3 03"},
        // The F4 becomes a second operand of the jump and takes the two pops with it.
        {"raw bytes that swallow commands", "jmp x\n.bytes F4\npop\npop\nx: ret", "F3 01 F4 20 20"},
        {"across code segments", ".segment 4\njmp x\npop\n.segment 3\n.segment 4\npop\nx: ret", "F3 03"},
        {"a prefix opening a segment starts no command",
         ".segment 4\njmp x\n.segment 4\n.bytes F3 05\nx: ret", "F3 01"},
        {"other segments do not count", ".segment 4\njmp x\n.segment 9\npop\npop\n.segment 4\nx: ret",
         "F3 01"},
    };
    for (const Case& c : cases) {
        std::string code;
        std::string bytes = assembleOk(c.source);
        // The first code segment holds the jump in each case; later ones only move the label.
        for (const Segment& s : segmentsOf(bytes))
            if (s.type == 4) {
                code = s.payload;
                break;
            }
        // substr(1, ...) throws on an empty string, so a missing code segment has to end the test
        // here.
        ASSERT_FALSE(code.empty()) << c.name;
        std::string operand = bytesOf(c.jumpOperand);
        EXPECT_EQ(hex(code.substr(1, operand.size())), hex(operand)) << c.name;
    }
    EXPECT_EQ(hex(codeOf("top: pop\njmp top")), hex(bytesOf("20 01 F3 00")));
    // Labels in a part with nothing to write name command 0.
    EXPECT_EQ(hex(assembleOk("start:\n.segment 4\njt start")), hex(segment(4, bytesOf("02 F3 00"))));
}

// A length given by len= is written as it stands, even when it disagrees with the payload:
// 0xFFFFFFFF over two bytes, 0 over one. Those expectations therefore spell the header out with
// word().
TEST(KasmAssembler, ExplicitSegments) {
    struct Case {
        const char* name;
        const char* source;
        std::string bytes;
    };
    // With two string segments, x and y already hold 0 and 1, so z, put into the first empty
    // segment, gets 2, while y is reused as 1. An unused default part writes nothing, so most
    // outputs begin with an explicit segment; a single pop before .segment 9 brings in all four
    // default segments, with a header word of 0.
    const std::vector<Case> cases = {
        {"declared length", ".segment 3 len=0xFFFFFFFF\n.bytes \"ab\"", word(3) + word(0xFFFFFFFF) + "ab"},
        {"declared zero length", ".segment 4 len=0\npop", word(4) + word(0) + bytesOf("20")},
        {"unknown types", ".segment 9\n.bytes 01\n.segment 0", segment(9, bytesOf("01")) + segment(0, "")},
        {"raw bytes without a header", ".segment 1\n.events 5\n.segment raw\n.bytes 00 00 00",
         segment(1, word(5)) + bytesOf("00 00 00")},
        {"repeats and any order", ".segment 4\npop\n.segment 1\n.segment 4\nret",
         segment(4, bytesOf("20")) + segment(1, "") + segment(4, bytesOf("07"))},
        {"header word and entries inside any segment", ".segment 2\n.func \"f\" 1\n.events 2",
         segment(2, word(1) + "f" + std::string(1, '\0') + word(2))},
        // Code before its strings: the indexes still name the table that follows.
        {"code before strings", ".segment 4\npushs \"a\"\n.segment 3",
         segment(4, bytesOf("15 F0 00")) + segment(3, bytesOf("\"a\" 00"))},
        // Two string segments form one table; only the first empty one is filled automatically.
        {"two string segments",
         ".segment 3\n.bytes \"x\" 00 \"y\" 00\n.segment 3\n.segment 3\n.segment 4\npushs \"z\"\npushs \"y\"",
         segment(3, bytesOf("\"x\" 00 \"y\" 00")) + segment(3, bytesOf("\"z\" 00")) + segment(3, "") +
             segment(4, bytesOf("15 F0 02 15 F0 01"))},
        {"a repeated string is found at its first place",
         ".segment 3\n.bytes \"a\" 00 \"a\" 00\n.segment 4\npushs \"a\"",
         segment(3, bytesOf("\"a\" 00 \"a\" 00")) + segment(4, bytesOf("15 F0 00"))},
        {"last string without its NUL", ".segment 3\n.bytes \"a\" 00 \"b\"\n.segment 4\npushs \"b\"",
         segment(3, bytesOf("\"a\" 00 \"b\"")) + segment(4, bytesOf("15 F0 01"))},
        // The default part goes out first, then the explicit segments as written.
        {"default part before explicit segments", "pop\n.segment 9",
         segment(1, word(0)) + segment(2, "") + segment(3, "") + segment(4, bytesOf("20")) + segment(9, "")},
    };
    for (const Case& c : cases) EXPECT_EQ(hex(assembleOk(c.source)), hex(c.bytes)) << c.name;
}

TEST(KasmAssembler, ErrorsNameFileAndLine) {
    struct Case {
        const char* name;
        const char* source;
        int line;
        const char* message;  // a part of the message
    };
    // Several cases sit one step past a limit: 128 for prefix 243, 256 for prefix 240, opcode 256,
    // prefix 239 and an event word of 2^32. An unknown label is reported on the line that uses it,
    // a duplicate on its second definition with the first one named. Empty lines count.
    const std::vector<Case> cases = {
        {"unknown mnemonic", "pop\n  fly 3", 2, "unknown mnemonic 'fly'"},
        {"unknown label", "pop\n\njmp nowhere", 3, "unknown label 'nowhere'"},
        {"unknown label in .func", ".func \"f\" nowhere\npop", 1, "unknown label 'nowhere'"},
        {"duplicate label", "a: pop\na: pop", 2, "already defined on line 1"},
        {"label on an opcode without one", "x: pushn x", 1, "takes no label"},
        {"open text", "pushs \"abc", 1, "no closing quote"},
        {"unknown escape", "pushs \"a\\q\"", 1, "unknown escape"},
        {"short hex escape", "pushs \"a\\x4\"", 1, "two hex digits"},
        {"NUL in a string operand", "pushs \"a\\x00b\"", 1, "NUL"},
        {"bad hex byte", ".bytes F4 G1", 1, "not a hex byte"},
        {"three hex digits", ".bytes 123", 1, "not a hex byte"},
        {"prefix byte as opcode", "op 243", 1, "operand prefix"},
        {"opcode out of range", "op 256", 1, "from 0 to 255"},
        {"prefix out of range", "pushn 3 !239", 1, "from 240 to 246"},
        {"prefix without operand", "pop !243", 1, "needs an operand"},
        {"number prefix on a text", "pushs \"a\" !243", 1, "takes a number"},
        {"value too wide for the prefix", "\n\npushn 128 !243", 3, "does not fit prefix 243"},
        {"fraction on a whole prefix", "pushn 0.5 !245", 1, "whole number"},
        {"index too wide for the prefix", "pushn 256 !240", 1, "does not fit prefix 240"},
        {"two operands", "pushn 1 2", 1, "more than one operand"},
        {"unknown event", ".events playerjumps", 1, "neither an event name nor a number"},
        {"event word too wide", ".events 0x100000000", 1, "event word"},
        {".func without index", ".func \"f\"", 1, ".func needs"},
        {"unknown directive", ".data 1", 1, "unknown directive"},
        {"bad segment length", ".segment 4 size=3", 1, "len=N"},
        {"raw with a length", ".segment raw len=3", 1, "no header"},
        {"commands in a string segment", ".segment 3\npop", 2, "only .bytes"},
        {"text with no string segment", ".segment 4\npushs \"a\"", 2, "in no string segment"},
        {"statement starting with a text", "\"abc\"", 1, "starts with a mnemonic"},
        {"callf without a text", "callf greet", 1, "quoted function name"},
    };
    for (const Case& c : cases) {
        kasm::AssembleResult result = kasm::assemble(c.source, "demo.kasm");
        EXPECT_FALSE(result.ok) << c.name;
        // A failed run must not hand out the bytes assembled before the error.
        EXPECT_TRUE(result.bytes.empty()) << c.name;
        EXPECT_EQ(result.line, c.line) << c.name << ": " << result.error;
        std::string prefix = "demo.kasm:" + std::to_string(c.line) + ": ";
        // rfind from position 0 can match only at the start, so this checks that the message
        // begins with file and line.
        EXPECT_EQ(result.error.rfind(prefix, 0), 0u) << c.name << ": " << result.error;
        EXPECT_NE(result.error.find(c.message), std::string::npos) << c.name << ": " << result.error;
    }
}

}  // namespace

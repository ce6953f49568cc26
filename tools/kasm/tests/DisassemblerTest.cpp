// The raw disassembly: readable text that assembles back to exactly the bytes it came from.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/kasm/Kasm.h"
#include "tools/kasm/tests/KasmTestSupport.h"

using namespace kasm_test;

namespace {

// Checks that the text made by kasm::disassembleRaw turns back into the bytes it was made from.
// The two round-trip tests get bytes either by assembling fixed sources or from a seeded
// generator, disassemble them, assemble that text again and compare both byte strings in hex. The
// third test looks for chosen lines in the disassembly of one sample, since a perfect round trip
// alone would not prove the text readable. That sample is shared with the fixed cases, so an edit
// to it can shift the label numbers expected there.
const char* const formExample = R"(
; [label:] mnemonic [operand]        ';' starts a comment
.events playerenters mousedown       ; header word: event names or a number (.events 0x401)
.func  "public.greet"  greet         ; function-table entry: raw stored name, label of its first command
        name  "playerenters"         ; event test
        num
        jf    skip
        mark                         ; greet("world"): mark, then the arguments from last to first
        pushs "world"
        callf "greet"                ; = name "greet"; call     (callm "f" = name "f"; member; call)
        pop
skip:   jmp   end
greet:  .proc who                    ; = mark; name "who"; bind; base
        name  "who"
        str
        ret
end:    pushn 3 !245                 ; malformed input: force a prefix (240-246)
        op    250                    ; any opcode byte
        .bytes F4 FF                 ; raw bytes (a cut 244 operand)
.segment 3 len=0xFFFFFFFF            ; explicit segment, declared length; .segment 9 = unknown type
)";

struct RoundTripCase {
    const char* name;
    const char* source;
    bool plain;  // the disassembly needs no explicit segments
};

TEST(KasmDisassembler, AssemblerOutputsRoundTrip) {
    // The cases from "code before strings" on use layouts that need explicit segments. With len=1
    // before twelve bytes, for example, a reader that follows declared lengths takes 01 as the
    // payload, 02 to 09 as the next type and length, and has 0A 0B 0C left over.
    const std::vector<RoundTripCase> cases = {
        {"the text form's example", formExample, false},
        {"plain script",
         ".events playerenters 0x80000000\n.func \"public.f\" f\n.func \"weapon.onfire\" 99\n"
         "pushn 0.5\npushn -128\npushn 4294967296\npushn nan\npushn -inf\ncall 0\ncall 2\n"
         "f: pushs \"a\\\"b\\\\c\\n\\x01\\xFF\"\nloop 0\njt f\nwith f\nforeach end\nstl 3\nldl 1023\n"
         "inrange 2\nop 200\nop 255\nop 0\nend:",
         true},
        {"plain script with forced prefixes and raw bytes",
         "pushn 3 !244\npushs \"x\" !242\npushs 7 !240\npushn \"0.0\" !246\ncall 0 !243\n.bytes F3 01 F4 "
         "00\npop\n"
         ".bytes F6 \"1\"",
         true},
        {"a jump past the end stays a number", "jmp 5\npop", true},
        {"only header bits", ".events 0x40000", true},
        {"only a function entry", ".func \"f\" 0", true},
        {"code before strings", ".segment 4\npushs \"a\"\npushs \"b\"\n.segment 3", false},
        {"two string segments with a repeat",
         ".segment 3\n.bytes \"a\" 00 \"b\" 00\n.segment 3\n.bytes \"a\" 00 \"c\"\n.segment 4\npushs 2 "
         "!240\npushs \"c\"",
         false},
        {"prefix opening a second code segment",
         ".segment 4\njmp x\n.segment 4\n.bytes F3 05\nx: ret\n.segment 4\n.bytes F4", false},
        {"unknown segments and what follows",
         ".segment 9\n.bytes 01 02\n.segment 4\npop\n.segment 0 len=3\n.bytes 01 02 03", false},
        {"declared length too short", ".segment 9 len=1\n.bytes 01 02 03 04 05 06 07 08 09 0A 0B 0C", false},
        {"trailing bytes", ".segment 1\n.events 1\n.segment raw\n.bytes 00 00 00 04 00 00", false},
        {"cut function entries",
         ".segment 2\n.func \"a\" 1\n.bytes 00 00 00 02 \"b\"\n.segment 2\n.bytes 00 00", false},
        {"header of other lengths", ".segment 1\n.bytes 01\n.segment 1\n.events 3\n.bytes 09", false},
        {"default part then a declared length", "pop\n.segment 3 len=0xFFFFFFFF\n.bytes \"ab\"", false},
    };
    for (const RoundTripCase& c : cases) {
        std::string bytes = assembleOk(c.source);
        std::string text = kasm::disassembleRaw(bytes);
        kasm::AssembleResult again = kasm::assemble(text);
        // Stops the whole test, because the bytes of a failed assembly say nothing; the
        // comparisons below only record a failure and let the later cases run.
        ASSERT_TRUE(again.ok) << c.name << ": " << again.error << "\n" << text;
        EXPECT_EQ(hex(again.bytes), hex(bytes)) << c.name << "\n" << text;
        // Checks both directions: a plain case must show no .segment at all, and every other case
        // must show at least one. A string containing ".segment" in a plain source would therefore
        // fail here.
        EXPECT_EQ(text.find(".segment") == std::string::npos, c.plain) << c.name << "\n" << text;
    }
}

TEST(KasmDisassembler, ReadableForm) {
    std::string text = kasm::disassembleRaw(assembleOk(formExample));
    // Labels are numbered by command index, counted from 0 after the short forms are expanded.
    // callf gives two commands and .proc four, so skip lands on 8, greet on 9 and end on 16.
    for (const char* line :
         {".events playerenters mousedown", ".func \"public.greet\" L9", "jf L8", "jmp L16", "pushn 3 !245",
          "op 250", ".bytes F4 FF", ".segment 3 len=4294967295"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    // The label stands right before the command it names.
    EXPECT_NE(text.find("L9:\n        mark"), std::string::npos) << text;
    EXPECT_EQ(kasm::disassembleRaw(""), "");
}

// Any bytes at all give text that assembles back to them: random bytes, and framed segments
// with payloads made of opcodes, prefixes and NULs.
TEST(KasmDisassembler, AnyBytesRoundTrip) {
    // The fixed seed makes every run produce the same inputs, so a failing round can be repeated.
    // Adding or removing a call to next() changes all the inputs after it.
    uint32_t state = 12345;
    auto next = [&state]() {
        // Unsigned arithmetic wraps at 32 bits, which this generator relies on; the result is
        // taken from the upper bits and lies between 0 and 32767.
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFF;
    };
    // The characters at the end let the bytes after an F6 prefix form texts that read as numbers,
    // such as 0.5, as well as texts that do not.
    const uint8_t interesting[] = {0x00, 0x01, 0x06, 0x14, 0x15, 0x16, 0x20, 0xC8, 0xF0, 0xF1, 0xF2,
                                   0xF3, 0xF4, 0xF5, 0xF6, 0xFA, 0xFF, '0',  '.',  '5',  'a'};
    for (int round = 0; round < 400; ++round) {
        std::string bytes;
        // One round in four, 100 of the 400, uses unframed bytes of length 0 to 39; the others
        // build one to five segments.
        if (round % 4 == 0) {
            size_t length = next() % 40;
            for (size_t i = 0; i < length; ++i) bytes += static_cast<char>(next() & 0xFF);
        } else {
            int segments = 1 + static_cast<int>(next() % 5);
            for (int s = 0; s < segments; ++s) {
                // Type 4 fills three of the eight slots, so code segments come up more often than
                // other types.
                static const uint32_t types[] = {1, 2, 3, 4, 4, 4, 9, 0};
                std::string payload;
                size_t length = next() % 24;
                for (size_t i = 0; i < length; ++i)
                    payload += static_cast<char>(interesting[next() % sizeof interesting]);
                uint32_t declared = static_cast<uint32_t>(payload.size());
                // About one segment in eight gets a length unrelated to its payload: 0xFFFFFFFF in
                // a quarter of those, otherwise 0 to 29. Too small a value leaves payload bytes to
                // be read as a header, and too large a one reaches into the segments that follow.
                if (next() % 8 == 0) declared = next() % 4 == 0 ? 0xFFFFFFFF : next() % 30;
                bytes += word(types[next() % 8]) + word(declared) + payload;
            }
            // Cuts up to five bytes off the end in about a fifth of the framed rounds, so the data
            // can stop inside an operand or a segment header.
            if (next() % 5 == 0) bytes.resize(bytes.size() - std::min<size_t>(bytes.size(), next() % 6));
        }
        std::string text = kasm::disassembleRaw(bytes);
        kasm::AssembleResult again = kasm::assemble(text);
        ASSERT_TRUE(again.ok) << again.error << "\n" << text;
        ASSERT_EQ(hex(again.bytes), hex(bytes)) << text;
        // The segment form always works; the bare-bytes form is only a safety net.
        ASSERT_EQ(text.find("; shown as bytes only"), std::string::npos) << text;
    }
}

}  // namespace

// Writing compiled scripts back to bytes: operand forms, segment layout, and the round trip
// load(save(load(x))) = load(x).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "vm/CodeFormat.h"
#include "vm/Opcodes.h"
#include "vm/tests/CodeTestSupport.h"

namespace {

using namespace code_test;

// The tests go two ways: some fill a script with commands directly and check the exact bytes
// written, others load bytes, save them and load again. The first kind pins the format, the second
// shows that a script means the same after saving.
class CodeWriter : public CompiledScriptTest {};

// The payload of the first segment of that type in well-framed bytes.
std::string payloadOf(const std::string& bytes, uint32_t type) {
    size_t pos = 0;
    auto read = [&](size_t at) {
        uint32_t v = 0;
        // Reads a word with its high byte first. The cast to an unsigned byte matters where char
        // is signed: 80 would otherwise be extended with ones and overwrite the bits read before
        // it.
        for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
        return v;
    };
    // The subtraction is unsigned, so pos must never pass the end; a length larger than the rest
    // would make it wrap. This is why the bytes have to be well framed.
    while (bytes.size() - pos >= 8) {
        const uint32_t t = read(pos);
        const uint32_t length = read(pos + 4);
        if (t == type) return bytes.substr(pos + 8, length);
        pos += 8 + length;
    }
    // Differs from the empty string that a segment with no payload gives, so a missing segment
    // isn't mistaken for an empty one.
    return "(none)";
}

std::string savedCodeOf(std::vector<TScriptCom> commands) {
    TCompiledScript script{TString()};
    script.code = std::move(commands);
    // Only the payload of segment 4 is returned, so the tests see string indexes but not the table
    // they point into.
    return hex(payloadOf(testing_support::bytes(script.saveCode()), 4));
}

TScriptCom numberCommand(uint8_t opcode, double number) {
    TScriptCom command(opcode);
    command.setNumber(number);
    return command;
}

TEST_F(CodeWriter, Numbers) {
    struct Row {
        const char* name;
        uint8_t opcode;
        double number;
        const char* expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The shortest form that fits is chosen: one byte up to 127, two up to 32767, then four. The
    // limits are the same on both sides of zero, so -128 takes two bytes and -32768 four, though
    // each would fit a smaller signed form. Fractions, NaN and larger values go out as text, such
    // as "3e+09" for 3e9. A zero is written for command 20 but left out for command 6.
    const std::vector<Row> rows = {
        {"3", 20, 3, "14 F3 03"},
        {"127", 20, 127, "14 F3 7F"},
        {"-127", 20, -127, "14 F3 81"},
        {"-128 takes two bytes", 20, -128, "14 F4 FF 80"},
        {"32767", 20, 32767, "14 F4 7F FF"},
        {"-32768 takes four bytes", 20, -32768, "14 F5 FF FF 80 00"},
        {"2147483647", 20, 2147483647.0, "14 F5 7F FF FF FF"},
        {"-2147483648", 20, -2147483648.0, "14 F5 80 00 00 00"},
        {"2.0 is 2", 20, 2.0, "14 F3 02"},
        {"0.5 as text", 20, 0.5, "14 F6 30 2E 35 00"},
        {"-2.25 as text", 20, -2.25, "14 F6 2D 32 2E 32 35 00"},
        {"0 on pushn", 20, 0, "14 F3 00"},
        {"0 on call is not written", 6, 0, "06"},
        {"2 on call", 6, 2, "06 F3 02"},
        // Beyond the 32-bit range the number goes out as a text that reads back exactly.
        {"3e9", 20, 3e9, "14 F6 33 65 2B 30 39 00"},
        {"-2147483649", 20, -2147483649.0, "14 F6 2D 32 31 34 37 34 38 33 36 34 39 00"},
        {"2147483647.5", 20, 2147483647.5, "14 F6 32 31 34 37 34 38 33 36 34 37 2E 35 00"},
        {"NaN", 20, nan, "14 F6 6E 61 6E 00"},
        // The engine's number form cuts 1.23456789 to 1.234567889; the exact form keeps it.
        {"more than the engine form keeps", 20, 1.23456789, "14 F6 31 2E 32 33 34 35 36 37 38 39 00"},
        {"0.3", 20, 0.3, "14 F6 30 2E 33 00"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(savedCodeOf({numberCommand(row.opcode, row.number)}), row.expected) << row.name;
}

// A number near a whole number but not whole goes out as a text and reads back unchanged.
TEST_F(CodeWriter, NumbersNearWholeNumbersKeepTheirValue) {
    // Each value lies just beside a whole number, so a writer that compared with a tolerance would
    // store 3 for 2.99999.
    for (const double number : {2.99999, 3.00005, 0.00001, -0.00001, -7.99999999, 1e-300, 2147483646.99999}) {
        TCompiledScript script{TString()};
        script.code = {numberCommand(20, number)};
        auto back = load(testing_support::bytes(script.saveCode()));
        ASSERT_EQ(back->code.size(), 1u);
        // Compared exactly and not as nearly equal, because the text has to give back the very
        // same double.
        EXPECT_EQ(back->code[0].number, number) << number;
        // The first five characters are the opcode and its prefix, so this checks that the text
        // form was chosen whatever digits follow.
        EXPECT_EQ(hex(payloadOf(testing_support::bytes(script.saveCode()), 4)).substr(0, 5), "14 F6")
            << number;
    }
}

TEST_F(CodeWriter, StringIndexes) {
    // 301 different texts: the last one has index 300.
    std::vector<TScriptCom> code;
    // Texts get their index in order of first use, so text i has index i. The range passes 255,
    // where an index no longer fits in one byte.
    for (int i = 0; i <= 300; ++i) {
        TScriptCom command(vm::opPushs);
        command.setText(TString(i));
        code.push_back(command);
    }
    // A text used again keeps its first index.
    TScriptCom again(vm::opName);
    // "5" was the sixth text added, so it must come back as index 5 and not as a new index 301.
    again.setText("5");
    code.push_back(again);
    const std::string saved = savedCodeOf(code);
    EXPECT_EQ(saved.substr(0, 8), "15 F0 00");
    // The border between the two widths: index 255 is still F0 FF, and 256 is F1 01 00.
    EXPECT_NE(saved.find("15 F0 FF 15 F1 01 00"), std::string::npos);
    // Twenty characters are the last seven bytes in hex: index 300 as 01 2C, followed by the
    // repeated text with index 5.
    EXPECT_EQ(saved.substr(saved.size() - 20), "15 F1 01 2C 16 F0 05");
}

TEST_F(CodeWriter, FusedCommandsGoOutAsRead) {
    struct Row {
        const char* name;
        const char* code;
        const char* saved;
    };
    // Loading replaces the opcode of a fused command and keeps the one it was read with, and
    // saving writes the latter. In "14 F3 05 3C 32" the 14 therefore comes back, not the fused
    // value.
    const std::vector<Row> rows = {
        {"ref, store", "2F 2D F3 03", "2F 2D F3 03"},
        {"constant, add, assign", "14 F3 05 3C 32", "14 F3 05 3C 32"},
        {"name, member, ref, store", "16 F0 00 23 2F 2D F3 01", "16 F0 00 23 2F 2D F3 01"},
        // Fused values that were read as bytes stay as they were, and bytes without operation.
        {"fused bytes as read", "D8 C8 F3 01 EF 2D F3 01", "D8 C8 F3 01 EF 2D F3 01"},
        {"bytes without operation", "00 0C F7 FF FA F3 02", "00 0C F7 FF FA F3 02"},
    };
    for (const Row& row : rows) {
        auto script = load(stringTable({"x"}) + seg(4, row.code));
        EXPECT_EQ(hex(payloadOf(testing_support::bytes(script->saveCode()), 4)), row.saved) << row.name;
    }
}

TEST_F(CodeWriter, EmptyScript) {
    TCompiledScript script{TString()};
    // A script with no content gives no bytes at all rather than four empty segments, so saving
    // the result of loading "" gives "" again.
    EXPECT_TRUE(script.saveCode().isEmpty());
    EXPECT_TRUE(load("")->saveCode().isEmpty());
    // A header word alone is not empty.
    script.headerEvents = 1;
    // Once there is something to save, the four segments are written in order of type, the empty
    // ones included.
    EXPECT_EQ(hex(testing_support::bytes(script.saveCode())),
              hex(seg(1, "00 00 00 01") + seg(2, "") + seg(3, "") + seg(4, "")));
}

TEST_F(CodeWriter, Layout) {
    auto script = load(seg(1, "00 00 04 01") +
                       functionTable({entry(2, "public.fire"), entry(0, "walk"), entry(1, "weapon.onhit"),
                                      entry(2, "publicsoap.get")}) +
                       stringTable({"hello", "unused"}) + seg(4, "15 F0 00 16 F0 00 06"));
    // The function entries keep the order in which they were read, with the event function in its
    // place among the plain ones and the access prefixes put back. They are not sorted by
    // instruction, as 2, 0, 1, 2 shows. The string table is rebuilt from the texts in use:
    // "unused" is gone, and "hello", used twice, is there once.
    const std::string expected = seg(1, "00 00 04 01") +
                                 functionTable({entry(2, "public.fire"), entry(0, "walk"),
                                                entry(1, "weapon.onhit"), entry(2, "publicsoap.get")}) +
                                 stringTable({"hello"}) + seg(4, "15 F0 00 16 F0 00 06");
    EXPECT_EQ(hex(testing_support::bytes(script->saveCode())), hex(expected));

    TString out("x");
    scriptstream_writeint(out, 0x01020384u);
    // The word is added behind what the string already holds, here the 78 of "x", with its high
    // byte first.
    EXPECT_EQ(hex(testing_support::bytes(out)), "78 01 02 03 84");
}

TEST_F(CodeWriter, RoundTrip) {
    struct Row {
        const char* name;
        std::string bytes;
    };
    // The saved bytes may differ from these. "14 F5 00 00 00 03", for example, can come back in
    // the one-byte form, so the rows are compared by what a load makes of them. The row with a
    // text and then a number needs both to survive, since describe() also shows the value that is
    // no longer the operand.
    const std::vector<Row> rows = {
        {"empty", ""},
        {"greeting", seg(1, "00 00 04 01") + functionTable({entry(7, "public.greet")}) +
                         stringTable({"playerenters", "world", "greet", "who"}) +
                         seg(4,
                             "16 F0 00 21 04 F3 06 17 15 F0 01 16 F0 02 06 20 01 F3 0A 17 16 F0 03 33 0A 16 "
                             "F0 03 22 07")},
        {"every fusion",
         seg(4, "14 F3 05 3C 32 14 F3 02 48 2E F3 01 34 20 2E F3 02 21 2F 2D F3 04 3D 32 14 F3 01 83")},
        {"name sequences",
         stringTable({"a"}) + seg(4, "16 F0 00 23 21 16 F0 00 23 2F 2D F3 01 16 F0 00 23 2F 3C 16 F0 00 24")},
        {"fused and empty bytes as read", seg(4, "00 D8 C8 F3 01 E9 F0 F7 FF")},
        {"numbers",
         seg(4,
             "14 F6 \"0.25\" 00 14 F6 \"-1.5\" 00 14 F6 \"5000000000\" 00 14 F6 \"-1e15\" 00 "
             "14 F6 \"1e300\" 00 14 F6 \"nan\" 00 14 F6 \"inf\" 00 14 F5 80 00 00 00 14 F5 7F FF FF FF")},
        {"forced wide prefixes",
         seg(4, "14 F5 00 00 00 03 14 F4 00 01 15 F2 00 00 00 00") + stringTable({"s"})},
        {"a text then a number on one command",
         stringTable({"t"}) + seg(4, "14 F0 00 F3 07 2F F0 00 2D F3 02")},
        {"handlers and events", functionTable({entry(0, "weapon.onfire"), entry(1, "onplayerlogin"),
                                               entry(1, "universe.onplayerlogin"), entry(2, "onMouseDown"),
                                               entry(3, "public.onConnectionDropped"), entry(4, ".nameless"),
                                               entry(5, "f"), entry(6, "F"), entry(7, "publicsoap.soap")}) +
                                    seg(4, "18 18 18 18 18 18 18 18")},
        {"loop counters and a jump over everything", seg(4, "01 F3 05 09 F3 03 18 09 18")},
        {"cut input",
         seg(4, "14 F3 01 3C") + seg(4, "F3 02 14 F4 01") + segment(2, entry(3, "g") + bytesOf("00"))},
        {"fractions the engine form cannot keep",
         seg(4, "14 F6 \"1.23456789\" 00 14 F6 \"0.1234567891234\" 00")},
        {"numbers near whole numbers",
         seg(4, "14 F6 \"2.99999\" 00 14 F6 \"0.00001\" 00 14 F6 \"-3.00004\" 00")},
        // An object named "public" or "publicsoap" keeps its event functions.
        {"event functions of objects named public",
         functionTable(
             {entry(1, "public.public.greet"), entry(2, "public.publicsoap.greet"), entry(3, "public.f")}) +
             seg(4, "18 18 18 18")},
    };
    for (const Row& row : rows) {
        auto first = load(row.bytes);
        const TString saved = first->saveCode();
        auto second = load(testing_support::bytes(saved));
        // The description covers commands, functions, event functions, header, handler bits and
        // the main-code decision, so a loss in any of these shows up as a difference in the text.
        EXPECT_EQ(describe(*second), describe(*first)) << row.name;
        // Writing again gives the same bytes.
        EXPECT_EQ(hex(testing_support::bytes(second->saveCode())), hex(testing_support::bytes(saved)))
            << row.name;
    }
}

// Malformed bytes: every load is safe, load(save(load(x))) = load(x), and saving again gives the
// same bytes.
TEST_F(CodeWriter, RoundTripOfMalformedBytes) {
    // The starting program has all four segment types, jumps, calls, a chain that fuses, a number
    // as text, a loop counter and the byte FA, so random edits can land in many kinds of content.
    const std::string valid =
        seg(1, "00 00 04 01") +
        functionTable({entry(7, "public.greet"), entry(1, "weapon.onfire"), entry(2, "onplayerlogin")}) +
        stringTable({"playerenters", "world", "greet"}) +
        seg(4,
            "16 F0 00 21 04 F3 06 17 15 F0 01 16 F0 02 06 20 14 F3 05 3C 32 2F 2D F3 02 14 F6 \"2.5\" 00 09 "
            "FA 07");
    // The fixed seed makes each run produce the same edits, so the round number in a failure
    // message leads back to the same bytes.
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = valid;
        // One to four edits, each applied to the result of the one before.
        const int edits = 1 + static_cast<int>(random() % 4);
        // An edit can leave the string empty, and the next one would then take a remainder by
        // zero, so the loop stops there.
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            // The position is always inside the string, which makes it valid for each of the four
            // edits below.
            const size_t at = random() % bytes.size();
            switch (random() % 4) {
                case 0:
                    bytes[at] = static_cast<char>(random());
                    break;
                case 1:
                    // Cuts the program off at this point; position 0 leaves nothing.
                    bytes.resize(at);
                    break;
                case 2:
                    bytes.insert(at, 1, static_cast<char>(random()));
                    break;
                default:
                    // Removes one to eight bytes. Near the end std::string removes just what is
                    // left, so the count needs no limit here.
                    bytes.erase(at, 1 + random() % 8);
                    break;
            }
        }
        // The first load may drop or repair parts of the damaged bytes, so the original bytes are
        // not compared with anything. From the first save on, nothing may change any more: two
        // further loads and one further save have to agree.
        auto first = load(bytes);
        const TString saved = first->saveCode();
        auto second = load(testing_support::bytes(saved));
        const TString savedAgain = second->saveCode();
        auto third = load(testing_support::bytes(savedAgain));
        // Stops at the first failing round and prints the edited bytes, so that the case can be
        // turned into a row of its own.
        ASSERT_EQ(describe(*second), describe(*first)) << "round " << round << ": " << hex(bytes);
        ASSERT_EQ(describe(*third), describe(*second)) << "round " << round << ": " << hex(bytes);
        // Equal descriptions could still hide a different encoding of the same script, so the
        // bytes are compared as well.
        ASSERT_EQ(hex(testing_support::bytes(savedAgain)), hex(testing_support::bytes(saved)))
            << "round " << round;
    }
}

}  // namespace

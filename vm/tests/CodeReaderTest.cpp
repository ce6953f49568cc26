// Reading compiled script bytes: operands, segment framing, function names and the main-code
// decision.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "vm/Opcodes.h"
#include "vm/tests/CodeTestSupport.h"

namespace {

using namespace code_test;

// Each test builds its bytes by hand, passes them to the fixture's load() and looks at the
// resulting script, mostly through describe() and opcodesOf(). No bytes come from saveCode(), so
// an error shared by reader and writer can't hide here.
class CodeReader : public CompiledScriptTest {};

// Three strings "s0" "s1" "s2" before the code.
std::string withStrings(const std::string& codeSpec) {
    // The strings come first because an index is resolved while the code is read. With the
    // segments swapped, the operands would have no text, as a row in Framing shows.
    return stringTable({"s0", "s1", "s2"}) + seg(4, codeSpec);
}

TEST_F(CodeReader, Operands) {
    struct Row {
        const char* name;
        const char* code;
        std::string expected;  // the first command, described
    };
    // Codes are hex and the expected text is decimal: 14 is command 20. Prefixes F0, F1 and F2
    // carry a string index of one, two or four bytes, F3, F4 and F5 a signed number of those
    // widths, and F6 a text ending in NUL. Bytes run from high to low, so F4 FF FE is -2. A prefix
    // applies to the command before it, and a later one changes the operand kind but leaves the
    // other value in place, shown as t= or m=.
    const std::vector<Row> rows = {
        {"one signed byte", "14 F3 03", "20 n=3"},
        {"one signed byte, negative", "14 F3 FF", "20 n=-1"},
        {"two signed bytes", "14 F4 FF FE", "20 n=-2"},
        {"four signed bytes", "14 F5 80 00 00 00", "20 n=-2147483648"},
        {"number text", "14 F6 \"0.5\" 00", "20 n=0.5"},
        {"number text 0.0 reads -1", "14 F6 \"0.0\" 00", "20 n=-1"},
        {"number text without its NUL at the end", "14 F6 \"12\"", "20 n=12"},
        {"string index, one byte", "15 F0 02", "21 s=s2"},
        {"string index, two bytes", "15 F1 00 01", "21 s=s1"},
        {"string index, four bytes", "15 F2 00 00 00 01", "21 s=s1"},
        {"string index naming no string", "15 F0 03", "21"},
        {"negative four-byte index is ignored", "15 F2 FF FF FF FF", "21"},
        {"a later number prefix wins", "14 F0 01 F3 07", "20 n=7 t=s1"},
        {"a later string prefix wins", "14 F3 07 F0 01", "20 s=s1 m=7"},
        {"a prefix with no command is dropped", "F3 05 14", "20"},
        {"operand cut by the end reads 0", "14 F4 FF", "20 n=0"},
        {"string index cut by the end reads index 0", "15 F2 00 00", "21 s=s0"},
        {"bytes 247 to 255 start commands", "FA F3 01", "250 n=1"},
    };
    for (const Row& row : rows) {
        auto script = load(withStrings(row.code));
        // Asserted rather than expected, since the next line reads the first command.
        ASSERT_FALSE(script->code.empty()) << row.name;
        EXPECT_EQ(describe(script->code[0]), row.expected) << row.name;
    }
}

// A number operand is also kept as the command index it names, which the jumps go to: whole
// numbers toward zero, saturated to 32 bits; no operand names 0.
TEST_F(CodeReader, NumberOperandsNameTheirCommandIndex) {
    struct Row {
        const char* code;
        int32_t target;
    };
    // The fraction is cut off, so 2.9 gives 2 and -2.9 gives -2, where rounding down would give
    // -3. 1e30 doesn't fit in 32 bits and stops at the largest value instead of being converted
    // out of range.
    const std::vector<Row> rows = {
        {"01 F3 03", 3},
        {"01 F6 \"2.9\" 00", 2},
        {"01 F6 \"-2.9\" 00", -2},
        {"01 F5 80 00 00 00", std::numeric_limits<int32_t>::min()},
        {"01 F6 \"1e30\" 00", std::numeric_limits<int32_t>::max()},
        {"01", 0},
    };
    for (const Row& row : rows) {
        auto script = load(withStrings(row.code));
        ASSERT_FALSE(script->code.empty()) << row.code;
        EXPECT_EQ(script->code[0].jumpTarget, row.target) << row.code;
    }
}

TEST_F(CodeReader, ACutOperandEndsOnlyItsSegment) {
    // The first code segment ends inside the 244's operand; the second is read as usual.
    auto script = load(seg(4, "14 F4 FF") + seg(4, "F3 05 18 19"));
    // F4 needs two bytes and one is left, so the number is 0 and that segment ends. F3 05 opens
    // the second segment with no command before it there, so it is dropped: command 20 keeps 0 and
    // 24 gets no operand.
    EXPECT_EQ(opcodesOf(*script), (std::vector<std::string>{"20 n=0", "24", "25"}));
}

TEST_F(CodeReader, APrefixOpeningASecondCodeSegmentIsDropped) {
    auto script = load(seg(4, "14 F3 01") + seg(4, "F3 05 18"));
    // The last command of the first segment keeps 1 and does not take the 5, so a prefix never
    // reaches back across a segment border.
    EXPECT_EQ(opcodesOf(*script), (std::vector<std::string>{"20 n=1", "24"}));
}

TEST_F(CodeReader, EqualTextsOfTwoScriptsShareOneBuffer) {
    auto first = load(stringTable({"sharedName", "other"}) + seg(4, "15 F0 00"));
    auto second = load(stringTable({"x", "sharedName"}) + seg(4, "15 F0 01"));
    ASSERT_EQ(first->code.size(), 1u);
    ASSERT_EQ(second->code.size(), 1u);
    // The text sits at index 1 in one table and index 0 in the other, so the sharing has to come
    // from the text itself and not from its position. Both scripts are still alive at this point.
    EXPECT_TRUE(first->code[0].text.sharesBufferWith(second->code[0].text));
}

TEST_F(CodeReader, EmptyBytes) {
    auto script = load("");
    EXPECT_TRUE(script->code.empty());
    EXPECT_FALSE(script->hasCode());
    // A script without commands counts as having no main code, just like one whose first jump
    // skips everything.
    EXPECT_EQ(script->noMainCode, 1);
    EXPECT_EQ(script->headerEvents, 0u);
    EXPECT_EQ(script->functionCount(), 0);
}

TEST_F(CodeReader, Framing) {
    struct Row {
        const char* name;
        std::string bytes;
        std::vector<std::string> commands;
        uint32_t header;
    };
    // Commands 24, 25 and 26 serve as a marker after the bytes under test: if reading goes on
    // where it should stop, they turn up in the result.
    const std::string code123 = seg(4, "18 19 1A");
    // A segment is a type word, a length word and the payload. A length cut short still makes a
    // segment, here an empty header that replaces 7 with 0, while a cut type makes none and 7
    // stays. In the type 5 row, fusing turns command 20 into 200, keeps 20 as the opcode it was
    // read with, and leaves 60 in place.
    const std::vector<Row> rows = {
        {"type 0 stops the reading", seg(1, "00 00 00 05") + segment(0, "") + code123, {}, 5},
        {"type 5 stops the reading; earlier code stays and is fused",
         seg(4, "14 F3 01 3C") + segment(5, "xx") + code123,
         {"200<20 n=1", "60"},
         0},
        {"code before its strings loses its string operands",
         seg(4, "15 F0 00 16 F0 01") + stringTable({"a", "b"}),
         {"21", "22"},
         0},
        {"two string segments form one table",
         stringTable({"a"}) + stringTable({"b"}) + seg(4, "15 F0 01"),
         {"21 s=b"},
         0},
        {"two code segments append", seg(4, "18") + code123, {"24", "24", "25", "26"}, 0},
        {"a declared length of 0xFFFFFFFF takes the rest",
         word(4) + word(0xFFFFFFFFu) + bytesOf("18 19"),
         {"24", "25"},
         0},
        {"a declared length beyond the end takes the rest", word(4) + word(100) + bytesOf("18"), {"24"}, 0},
        {"a length cut by the end gives an empty last segment",
         seg(1, "00 00 00 07") + word(1) + bytesOf("00 00"),
         {},
         0},
        {"fewer than 4 bytes for a type are ignored", seg(1, "00 00 00 07") + bytesOf("00 00 01"), {}, 7},
        {"a short header gives 0", seg(1, "00 00 01"), {}, 0},
        {"header bytes after the first four are ignored", seg(1, "00 00 04 01 FF FF"), {}, 0x401},
        {"the last header counts", seg(1, "00 00 00 01") + seg(1, "00 00 00 02"), {}, 2},
        {"the last string may lack its NUL",
         segment(3, std::string("a\0b", 3)) + seg(4, "15 F0 01"),
         {"21 s=b"},
         0},
    };
    for (const Row& row : rows) {
        auto script = load(row.bytes);
        // Commands and header are compared for each row, so a row about one of them also shows
        // that the other was not disturbed.
        EXPECT_EQ(opcodesOf(*script), row.commands) << row.name;
        EXPECT_EQ(script->headerEvents, row.header) << row.name;
    }
}

TEST_F(CodeReader, AFunctionEntryCutInsideItsIndexEndsTheSegment) {
    // After the cut entry the segment's remaining bytes are not read; the next segment is.
    auto script = load(segment(2, entry(2, "f") + bytesOf("00 00")) + seg(1, "00 00 00 09"));
    // An entry is a four-byte index, a name and a NUL. Two bytes are left for the second entry,
    // which is still added, with index 0 and an empty name, so the count is 2. The header value 9
    // shows that reading went on with the next segment.
    ASSERT_EQ(script->functionCount(), 2);
    EXPECT_EQ(testing_support::bytes(script->functionAt(0)->name), "f");
    EXPECT_EQ(script->functionAt(0)->instruction, 2);
    EXPECT_TRUE(script->functionAt(1)->name.isEmpty());
    EXPECT_EQ(script->functionAt(1)->instruction, 0);
    EXPECT_EQ(script->headerEvents, 9u);
}

TEST_F(CodeReader, FunctionNames) {
    auto script = load(functionTable({entry(1, "public.fire"), entry(2, "publicsoap.get"), entry(3, "walk"),
                                      entry(4, "weapon.onFire"), word(5) + "last"}));
    struct Expected {
        std::string name;
        int instruction;
        int access;
    };
    // Five entries give four functions. The prefix "public." is removed and gives access 1,
    // "publicsoap." gives 2, and a plain name has 0. The last name ends with the segment instead
    // of a NUL.
    const std::vector<Expected> expected = {{"fire", 1, 1}, {"get", 2, 2}, {"walk", 3, 0}, {"last", 5, 0}};
    ASSERT_EQ(script->functionCount(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const TScriptFunction* f = script->functionAt(static_cast<int>(i));
        EXPECT_EQ(testing_support::bytes(f->name), expected[i].name);
        EXPECT_EQ(f->instruction, expected[i].instruction);
        EXPECT_EQ(f->accessLevel, expected[i].access);
        // Each function points back to the script that holds it.
        EXPECT_EQ(f->script, script.get());
    }
    // weapon.onFire is an event function only.
    EXPECT_EQ(script->findFunction("weapon.onFire"), nullptr);
    ASSERT_EQ(script->eventFunctionCount(), 1);
    const TEventFunction* event = script->eventFunctionAt(0);
    EXPECT_EQ(testing_support::bytes(event->objectName), "weapon");
    EXPECT_EQ(testing_support::bytes(event->eventName), "onFire");
    EXPECT_EQ(testing_support::bytes(event->name), "weapon.onFire");
    // The entry had no "public." in front, yet its event function gets public access, unlike the
    // plain function "walk", which has 0.
    EXPECT_EQ(event->accessLevel, TScriptFunction::accessPublic);
    EXPECT_EQ(event->instruction, 4);
}

TEST_F(CodeReader, HandlerNames) {
    struct Row {
        const char* name;
        uint32_t nameEvents;
        std::vector<std::string> eventFunctions;  // "object/event"
    };
    // The leading "on" must be lower case, so Onmousedown matches nothing, but the rest is
    // compared without case. A built-in event sets the bit of its id: mousedown is id 10, giving
    // 1u << 10. A universe event sets no bit and instead adds an event function that keeps the
    // spelling of the handler.
    const std::vector<Row> rows = {
        {"onPlayerEnters", 1u << 0, {}},
        {"onMouseDown", 1u << 10, {}},
        {"onmousedown", 1u << 10, {}},
        {"onMOUSEDOWN", 1u << 10, {}},
        {"onPlayAnimation", 1u << 26, {}},
        {"Onmousedown", 0, {}},
        {"oncustom", 0, {}},
        // Ids 18 to 20, 23 and 24 have empty names, which no function name matches.
        {"on", 0, {}},
        {"onConnectionDropped", 0, {"universe/onConnectionDropped"}},
        {"onplayerlogin", 0, {"universe/onplayerlogin"}},
        {"onSelectedContact", 0, {"universe/onSelectedContact"}},
    };
    for (const Row& row : rows) {
        auto script = load(functionTable({entry(0, row.name)}));
        EXPECT_EQ(script->nameEvents, row.nameEvents) << row.name;
        std::vector<std::string> events;
        for (int i = 0; i < script->eventFunctionCount(); ++i) {
            const TEventFunction* f = script->eventFunctionAt(i);
            events.push_back(testing_support::bytes(f->objectName) + "/" +
                             testing_support::bytes(f->eventName));
        }
        EXPECT_EQ(events, row.eventFunctions) << row.name;
        // The function itself is always there.
        EXPECT_NE(script->findFunction(row.name), nullptr) << row.name;
    }
}

TEST_F(CodeReader, OneEventFunctionPerObjectEventAndInstruction) {
    auto same = load(functionTable({entry(3, "onplayerlogin"), entry(3, "Universe.onPlayerLogin")}));
    // The object and event names are compared without case, so both entries mean the same handler
    // at instruction 3 and one is kept. The dotted entry adds no plain function, so the function
    // count is also 1.
    EXPECT_EQ(same->eventFunctionCount(), 1);
    EXPECT_EQ(same->functionCount(), 1);
    auto elsewhere = load(functionTable({entry(3, "onplayerlogin"), entry(4, "universe.onplayerlogin")}));
    // The same two names at instructions 3 and 4 are two handlers, and both stay.
    EXPECT_EQ(elsewhere->eventFunctionCount(), 2);
}

TEST_F(CodeReader, NoMainCode) {
    struct Row {
        const char* name;
        const char* code;
        int noMainCode;
    };
    // Main code is missing when the first command is a jump whose target is at or past the command
    // count. "01 F3 03 18 18" has three commands, so target 3 leaves nothing to run, while target
    // 2 still reaches the last one. A jump without a number, or with NaN, doesn't count, nor does
    // a jump further down.
    const std::vector<Row> rows = {
        {"a jump to the command count", "01 F3 03 18 18", 1}, {"a jump past the end", "01 F4 01 00 18", 1},
        {"a jump inside the code", "01 F3 02 18 18", 0},      {"a jump without operand", "01 18", 0},
        {"a NaN jump target", "01 F6 \"nan\" 00 18", 0},      {"another first command", "18 01 F3 00", 0},
    };
    for (const Row& row : rows) {
        auto script = load(seg(4, row.code));
        EXPECT_EQ(script->noMainCode, row.noMainCode) << row.name;
    }
}

TEST_F(CodeReader, LoadingReplacesTheCodeAndKeepsTheJoins) {
    // Declared before the script, so it is destroyed after the script that has joined it.
    TCompiledScript cls("Base");
    auto script = load(functionTable({entry(0, "onmousedown"), entry(0, "a.b")}) + seg(1, "00 00 00 01") +
                       seg(4, "09 F3 05 18 09"));
    ASSERT_TRUE(script->addJoinedClass(&cls));
    // Set by hand so that the second load has something to clear.
    script->finished = 1;
    // The positions are command indexes, not byte offsets. The bytes 09 F3 05 18 09 hold three
    // commands, and the 9s among them are commands 0 and 2.
    EXPECT_EQ(script->loopCounterPositions, (std::vector<int32_t>{0, 2}));

    // These bytes have no header and no function table, so whatever remains of either afterwards
    // would have come from the first load.
    script->loadCode(code(seg(4, "18")));
    EXPECT_EQ(opcodesOf(*script), (std::vector<std::string>{"24"}));
    EXPECT_EQ(script->functionCount(), 0);
    EXPECT_EQ(script->eventFunctionCount(), 0);
    EXPECT_EQ(script->nameEvents, 0u);
    EXPECT_EQ(script->headerEvents, 0u);
    EXPECT_TRUE(script->loopCounterPositions.empty());
    EXPECT_EQ(script->finished, 0);
    // The joined class is not part of the bytes, so a new load must not drop it.
    EXPECT_EQ(script->joinedClasses->count(), 1);
    EXPECT_NE(script->mainFunction, nullptr);
    EXPECT_TRUE(script->hasCode());
}

}  // namespace

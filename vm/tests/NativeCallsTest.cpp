// Calls from compiled code into native functions: the typed argument slots filled by signature
// letters, the typed results, the argument count, protected natives and methods.
#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "script/ScriptNative.h"
#include "script/TKelnoVar.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "script/TScriptUniverseProperties.h"
#include "vm/tests/InterpTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace native_calls_test {

namespace {

// What the recording natives saw: one text per slot, "letter:value".
std::vector<std::string>& seen() {
    // The vector lives for the whole process, so what one call recorded stays here until
    // recordSlots or a test clears it.
    static std::vector<std::string> slots;
    return slots;
}
int& callCount() {
    // Unlike seen(), this count adds up over calls until a test or the fixture sets it back to 0,
    // so it tells a native that was refused from one that ran without slots.
    static int calls = 0;
    return calls;
}

// Tells a temporary made for the call from an object that existed before it. An unnamed temporary
// holding "two" reads "tmp =two", a temporary array of "two" and 3 reads "tmp [two|3]", and an
// object named runner without a value reads "runner=".
std::string describeObject(TKelnoVar* object) {
    if (!object) return "null";
    std::string text = object->objectKind == TKelnoVar::objectTemporary ? "tmp " : "";
    if (object->arrayMarker == TKelnoVar::arrayMarkerArray) {
        text += "[";
        for (int i = 0; i < object->getArraySize(); ++i) {
            if (i > 0) text += "|";
            // Each element is read as a text whatever its type, so a number 3 shows as "3".
            text += object->getArrayCellString(i).text();
        }
        return text + "]";
    }
    return text + object->name.text() + "=" + object->readString().text();
}

// std::to_string writes six decimals, so 2.5 arrives as "2.500000" and leaves as "2.5". For 12 the
// zeros go first, giving "12.", and then the point. Because the loop stops at the point, the zeros
// of a whole number such as 10 stay.
std::string numberText(double value) {
    std::string text = std::to_string(value);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

// The letter stored in the slot decides which of its fields is read, so a slot filled under the
// wrong letter shows up as a different text. X and o both fall to the default and are read as
// objects.
std::string describe(const TNativeValue& slot) {
    // A slot whose letter was not set shows as "?", where a zero character would be hard to see in
    // a failure message.
    std::string text(1, slot.letter ? slot.letter : '?');
    text += ":";
    switch (slot.letter) {
        case 'b':
        case 'i':
        case 'u':
            // The three whole number letters share one field, which has to hold both -2 for i and
            // 4294967295 for u.
            return text + std::to_string(slot.integer);
        case 'd':
        case 'f':
            return text + numberText(slot.number);
        case 'c':
        case 's':
            return text + slot.text.text();
        default:
            return text + describeObject(slot.object);
    }
}

// Keeps the slots of the latest call only, but counts every call. Its result 1 matters to the
// tests: a number result of 1 shows that the native ran, while a refused call leaves 0.
TNativeValue recordSlots(std::span<const TNativeValue> args) {
    seen().clear();
    for (const TNativeValue& slot : args) seen().push_back(describe(slot));
    ++callCount();
    return TNativeValue::ofNumber(1);
}

// Results: every one of these natives gives the same 32-bit word, or a text, a bool word or an
// object, to be read by its entry's result letter.
TNativeValue allBitsSet(std::span<const TNativeValue>) {
    // Read as u this word is 4294967295, read as i it is -1.
    return TNativeValue::ofUInt(0xffffffffu);
}
TNativeValue highByteOnly(std::span<const TNativeValue>) {
    // The word is not 0 but its low byte is, so a result letter b must give 0; a plain test of the
    // whole word against 0 would give 1.
    return TNativeValue::ofUInt(0x100);
}
TNativeValue lowByteSet(std::span<const TNativeValue>) {
    // The low byte is 1 and a higher bit is set as well: b must give 1, not 257.
    return TNativeValue::ofUInt(0x101);
}
TNativeValue sevenAsNumber(std::span<const TNativeValue>) {
    // The fraction shows that f passes the number on unrounded, and the value other than 0 shows
    // that v ignores it.
    return TNativeValue::ofNumber(7.25);
}
TNativeValue noText(std::span<const TNativeValue>) {
    // Only the letter is set. This is a text result to which no characters were given, unlike one
    // made from an empty text.
    TNativeValue value;
    value.letter = 'c';
    return value;
}
TNativeValue someText(std::span<const TNativeValue>) {
    return TNativeValue::ofText("made");
}
TNativeValue theUniverse(std::span<const TNativeValue>) {
    return TNativeValue::ofObject(currentUniverse);
}
// A text made by the call, 100 bytes of it.
TNativeValue longText(std::span<const TNativeValue>) {
    // Twice the text budget of 50 that ACallMadeAgainByItsCommandAnswersAsTheFirst sets.
    return TNativeValue::ofText(TString(std::string(100, 'x').c_str()));
}

// Global functions of these tests, registered once for the process.
void registerNatives() {
    // The initializer of a local static runs once, so each fixture can call this function without
    // adding the entries again.
    static const bool registered = [] {
        TScriptUniverseProperties* globals = TScriptUniverseProperties::get();
        struct Entry {
            const char* name;
            char result;
            const char* signature;
            TNativeFunction function;
        };
        // Each row gives the name, the result letter, the argument letters and the native. The
        // same native stands under several signatures, so differences in the recorded slots come
        // from the letters alone.
        const Entry entries[] = {
            {"nc_ss", 'd', "ss", recordSlots},    {"nc_ix", 'd', "iX", recordSlots},
            {"nc_ii", 'd', "ii", recordSlots},    {"nc_bb", 'd', "bb", recordSlots},
            {"nc_uuu", 'd', "uuu", recordSlots},  {"nc_dvd", 'd', "dvd", recordSlots},
            {"nc_fco", 'd', "fco", recordSlots},  {"nc_d", 'd', "d", recordSlots},
            {"nc_u_word", 'u', "", allBitsSet},   {"nc_i_word", 'i', "", allBitsSet},
            {"nc_b_high", 'b', "", highByteOnly}, {"nc_b_low", 'b', "", lowByteSet},
            {"nc_void", 'v', "", sevenAsNumber},  {"nc_f", 'f', "", sevenAsNumber},
            {"nc_c_null", 'c', "", noText},       {"nc_s", 's', "", someText},
            {"nc_o", 'o', "", theUniverse},       {"zerazuzev_probe", 'd', "", recordSlots},
            {"nc_long", 's', "", longText},
        };
        for (const Entry& e : entries) {
            // The new entry is not kept here; the programs and tests reach it by its name.
            if (!globals->findProperty(e.name))
                new TScriptProperty(e.name, e.result, e.signature, e.function);
        }
        // The built-in library may bring its own.
        if (!globals->findProperty("sendtext")) new TScriptProperty("sendtext", 'v', "ssX", recordSlots);
        return true;
    }();
    (void)registered;
}

// A class of native objects with one method taking 20 numbers.
TProperties& gadgetClass() {
    static TProperties* table = [] {
        auto* t = new TProperties("NativeCallsGadget", "TKelnoVar");
        // With the object in front, twenty letters ask for 21 slots, one more than the 20 that a
        // call fills.
        t->addMethod("twenty", 'd', "dddddddddddddddddddd", recordSlots);
        t->addMethod("two", 'd', "dd", recordSlots);
        return t;
    }();
    return *table;
}

// kasm lines that leave a call group for name with the arguments (kasm push lines, first
// argument first) on the stack and call it, returning the result.
std::string callProgram(const std::string& name, const std::vector<std::string>& arguments,
                        const std::string& receiver = "") {
    // The marker goes below the arguments and bounds the call group. For f with the arguments 1
    // and 2 the lines are mark, push 2, push 1, callf "f", ret.
    std::string program = "mark\n";
    // Walks the list backwards so that the first argument is pushed last and lies on top of the
    // others.
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) program += *it + "\n";
    if (receiver.empty()) {
        program += "callf \"" + name + "\"\n";
    } else {
        // The receiver is pushed as a name and turned into an object before the method call, so it
        // lies above the arguments.
        program += "name \"" + receiver + "\"\nobj\ncallm \"" + name + "\"\n";
    }
    return program + "ret";
}

class NativeCalls : public vm_test::InterpFixture {
protected:
    NativeCalls() {
        // Registration comes before any program is loaded. The record and the count are emptied
        // because they outlive the fixture of the test before.
        registerNatives();
        seen().clear();
        callCount() = 0;
    }

    // Runs the call; the run must return the call's value.
    const TScriptStackCell* call(const std::string& name, const std::vector<std::string>& arguments,
                                 const std::string& receiver = "") {
        load(callProgram(name, arguments, receiver));
        EXPECT_EQ(runMain(), 3);
        // The marker, the arguments and the receiver must all be gone, with just the result in the
        // bottom cell.
        EXPECT_EQ(machine.topIndex, 0);
        // This points into the machine's own stack, so read it before the next call, which reuses
        // the cell.
        return machine.topCell;
    }
};

TEST_F(NativeCalls, ArgumentSlotsFollowTheSignatureLetters) {
    struct Case {
        const char* name;
        const char* function;
        std::vector<std::string> arguments;
        std::vector<std::string> slots;
    };
    // For i, 1.99999 + 0.0001 is 2.00009, whose floor is 2, while -1.5 + 0.0001 is -1.4999, whose
    // floor is -2. By the same rule 0.5 is 0 for b. In the joined texts "a,b" gets quotes because
    // its comma would otherwise split it into two tokens. The v inside "dvd" makes no slot, so 1,
    // 2, 3 arrive as 1 and 3.
    const std::vector<Case> cases = {
        {"surplus texts join the last text as tokens",
         "nc_ss",
         {"pushs \"first\"", "pushs \"plain\"", "pushs \"a,b\""},
         {"s:first", "s:plain,\"a,b\""}},
        {"X without an argument is null", "nc_ix", {"pushn 5"}, {"i:5", "X:null"}},
        {"X with one argument is a temporary variable",
         "nc_ix",
         {"pushn 5", "pushs \"two\""},
         {"i:5", "X:tmp =two"}},
        {"X with two arguments is a temporary array in order",
         "nc_ix",
         {"pushn 5", "pushs \"two\"", "pushn 3"},
         {"i:5", "X:tmp [two|3]"}},
        {"i reads floor(x + 0.0001)", "nc_ii", {"pushn 1.99999", "pushn -1.5"}, {"i:2", "i:-2"}},
        {"i saturates and takes NaN as 0", "nc_ii", {"pushn 1e20", "pushn nan"}, {"i:2147483647", "i:0"}},
        {"b reads a text as a number first", "nc_bb", {"pushs \"0\"", "pushs \"1\""}, {"b:0", "b:1"}},
        {"b is 1 for any whole number but 0", "nc_bb", {"pushn 0.5", "pushn -3"}, {"b:0", "b:1"}},
        {"u stays inside the unsigned range",
         "nc_uuu",
         {"pushn -1", "pushn 4294967295", "pushn 1e20"},
         {"u:0", "u:4294967295", "u:4294967295"}},
        {"an unknown letter uses up its argument",
         "nc_dvd",
         {"pushn 1", "pushn 2", "pushn 3"},
         {"d:1", "d:3"}},
        {"f c and o", "nc_fco", {"pushn 2.5", "pushn 12", "name \"runner\""}, {"f:2.5", "c:12", "o:runner="}},
        {"o of a number is null", "nc_fco", {"pushn 0", "pushs \"\"", "pushn 4"}, {"f:0", "c:", "o:null"}},
        {"surplus after a number is dropped", "nc_d", {"pushn 1", "pushn 2"}, {"d:1"}},
        {"sendtext with two arguments gets null for X",
         "sendtext",
         {"pushs \"a\"", "pushs \"b\""},
         {"s:a", "s:b", "X:null"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a call that never reached its native would be compared with the slots of
        // the case before.
        seen().clear();
        const TScriptStackCell* result = call(c.function, c.arguments);
        EXPECT_EQ(seen(), c.slots);
        // A global function gets no object; the call's value replaces the group ('v' gives 0).
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->kind, TScriptStackCell::kindNumber);
        EXPECT_EQ(result->number, std::string(c.function) == "sendtext" ? 0 : 1);
        // The message after << is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(world.debugMessages().empty()) << world.debugMessages().front();
    }
}

TEST_F(NativeCalls, ResultsAreReadByTheEntrysResultLetter) {
    struct Case {
        const char* name;
        const char* function;
        int kind;
        double number;
        const char* text;
    };
    // The number column counts only for number cells and the text column only for text cells; the
    // other one is a filler.
    const std::vector<Case> cases = {
        {"u: all 32 bits", "nc_u_word", TScriptStackCell::kindNumber, 4294967295.0, ""},
        {"i: the same word", "nc_i_word", TScriptStackCell::kindNumber, -1, ""},
        {"b: only the low byte counts", "nc_b_high", TScriptStackCell::kindNumber, 0, ""},
        {"b: a set low byte is 1", "nc_b_low", TScriptStackCell::kindNumber, 1, ""},
        {"v: 0 whatever came back", "nc_void", TScriptStackCell::kindNumber, 0, ""},
        {"f: the number", "nc_f", TScriptStackCell::kindNumber, 7.25, ""},
        {"c: no characters give the empty text", "nc_c_null", TScriptStackCell::kindText, 0, ""},
        {"s: the text", "nc_s", TScriptStackCell::kindText, 0, "made"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TScriptStackCell* result = call(c.function, {});
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->kind, c.kind);
        if (c.kind == TScriptStackCell::kindNumber) {
            EXPECT_EQ(result->number, c.number);
        }
        if (c.kind == TScriptStackCell::kindText) {
            EXPECT_EQ(std::string(result->text.text()), c.text);
        }
    }
    // The object result stands outside the table because it is compared by pointer with the
    // universe of this run.
    const TScriptStackCell* object = call("nc_o", {});
    ASSERT_EQ(object->kind, TScriptStackCell::kindObject);
    EXPECT_EQ(object->object(), currentUniverse);
}

// The needed count leaves out X: sendtext has the letters ssX but asks for 2.
TEST_F(NativeCalls, TooFewArgumentsAreRefusedWithTheCounts) {
    const TScriptStackCell* result = call("sendtext", {"pushs \"a\""});
    EXPECT_EQ(result->number, 0);
    // The refusal comes before the native is entered, so a native can rely on its required slots.
    EXPECT_EQ(callCount(), 0);
    ASSERT_EQ(world.debugMessages().size(), 1u);
    EXPECT_EQ(world.debugMessages()[0], "Not enough parameters for sendtext (2 needed, 1 given)");

    // A method names its class.
    TKelnoVar* gadget = world.addObject("gadget");
    // The class table is what lets callm find "two" on this object.
    gadget->classTable = &gadgetClass();
    world.clearDebugMessages();
    // The object itself is in neither count: "dd" needs 2 and 1 was given, although the native
    // would get three slots.
    call("two", {"pushn 1"}, "gadget");
    EXPECT_EQ(callCount(), 0);
    ASSERT_EQ(world.debugMessages().size(), 1u);
    EXPECT_EQ(world.debugMessages()[0],
              "Not enough parameters for NativeCallsGadget.two (2 needed, 1 given)");
}

TEST_F(NativeCalls, MethodsGetTheirObjectAndAtMostNineteenArguments) {
    TKelnoVar* gadget = world.addObject("gadget");
    gadget->classTable = &gadgetClass();
    // Gives the object a value, so that its slot reads "gadget=g" and not just its name.
    gadget->writeString("g");
    std::vector<std::string> arguments;
    // The numbers 1 to 21 are one more than the signature takes and two more than fit beside the
    // object; 20 and 21 are dropped.
    for (int i = 1; i <= 21; ++i) arguments.push_back("pushn " + std::to_string(i));
    call("twenty", arguments, "gadget");
    ASSERT_EQ(seen().size(), 20u);
    EXPECT_EQ(seen().front(), "o:gadget=g");
    EXPECT_EQ(seen()[1], "d:1");
    EXPECT_EQ(seen().back(), "d:19");
}

// The entry is registered like the others, with nothing but its name to set it apart. A runner
// without rights gets the message of an unknown function, so the answer does not reveal that the
// native exists.
TEST_F(NativeCalls, ProtectedNativesAnswerOnlyObjectsWithRights) {
    const TScriptStackCell* result = call("zerazuzev_probe", {});
    EXPECT_EQ(result->number, 0);
    EXPECT_EQ(callCount(), 0);
    ASSERT_EQ(world.debugMessages().size(), 1u);
    EXPECT_EQ(world.debugMessages()[0], "Function zerazuzev_probe not found");

    // The rights are looked up on the object that runs the script; the same call then reaches the
    // native.
    runner->setProtectedObject(1);
    world.clearDebugMessages();
    result = call("zerazuzev_probe", {});
    EXPECT_EQ(result->number, 1);
    EXPECT_EQ(callCount(), 1);
    EXPECT_TRUE(world.debugMessages().empty());
}

TEST_F(NativeCalls, UnknownNamesAreReportedWhileMissingFunctionsAreLogged) {
    call("nosuchthing", {"pushn 1"});
    ASSERT_EQ(world.debugMessages().size(), 1u);
    EXPECT_EQ(world.debugMessages()[0], "Function nosuchthing not found");

    // Turning the switch off silences the message only: the call still leaves 0, so the script's
    // stack keeps its shape.
    runner->setLogMissingFunctions(false);
    world.clearDebugMessages();
    const TScriptStackCell* result = call("nosuchthing", {"pushn 1"});
    EXPECT_EQ(result->number, 0);
    EXPECT_TRUE(world.debugMessages().empty());
}

// The second run of the same code calls each native from its commands' caches at once (no name
// pushed, the slots filled straight from number arguments): every slot, result, message and
// status is the first run's.
TEST_F(NativeCalls, ACallMadeAgainByItsCommandAnswersAsTheFirst) {
    struct Case {
        const char* name;
        const char* function;
        std::vector<std::string> arguments;
    };
    const std::vector<Case> cases = {
        {"numbers for d", "nc_d", {"pushn 2.5"}},
        {"numbers for i, saturated and NaN", "nc_ii", {"pushn 1e20", "pushn nan"}},
        {"numbers for b and u", "nc_uuu", {"pushn -1", "pushn 0.5", "pushn 1e20"}},
        {"texts for b", "nc_bb", {"pushs \"0\"", "pushs \"1\""}},
        {"a number then a text for i", "nc_ii", {"pushn 3", "pushs \"4.5\""}},
        {"an unknown letter between numbers", "nc_dvd", {"pushn 1", "pushs \"x\"", "pushn 3"}},
        {"surplus numbers", "nc_d", {"pushn 1", "pushn 2"}},
        {"X", "nc_ix", {"pushn 5", "pushs \"two\"", "pushn 3"}},
        {"too few arguments", "sendtext", {"pushs \"a\""}},
        {"a protected native", "zerazuzev_probe", {}},
        {"no such function", "nosuchthing", {"pushn 1"}},
        {"a text beyond the text budget", "nc_long", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loading once outside the run loop is the point of the test: a second load would bring
        // new commands whose caches are empty.
        load(callProgram(c.function, c.arguments));
        // Small enough for the 100 characters of nc_long to exceed it, and larger than the other
        // texts here.
        runner->scriptState->textBudget = 50;
        std::vector<std::vector<std::string>> runs;
        for (int run = 0; run < 2; ++run) {
            seen().clear();
            callCount() = 0;
            world.clearDebugMessages();
            // The elements of a braced list are evaluated from left to right, so the run has
            // finished when the call count is read. As arguments of an ordinary function call
            // their order would not be fixed.
            std::vector<std::string> outcome = {"status " + std::to_string(runMain()),
                                                "calls " + std::to_string(callCount())};
            outcome.insert(outcome.end(), seen().begin(), seen().end());
            for (const std::string& cell : stack()) outcome.push_back(cell);
            outcome.insert(outcome.end(), world.debugMessages().begin(), world.debugMessages().end());
            runs.push_back(outcome);
            // Comes after the outcome was copied, since it empties the stack, and lets the second
            // run begin as the first did.
            machine.reset();
        }
        // This proves only that both runs agree; what the values must be is checked by the tests
        // above.
        EXPECT_EQ(runs[0], runs[1]);
        // The budget belongs to the runner's state, which the next case uses again.
        runner->scriptState->textBudget = TScriptState::defaultTextBudget;
    }
}

// A method whose object died while the call group waited (in a nested run, where no forgetting
// reaches this machine) calls nothing; a global function needs no object.
TEST_F(NativeCalls, AMethodWithoutItsObjectCallsNothing) {
    struct Case {
        const char* name;
        bool method;
        int calls;
    };
    for (const Case& c :
         std::vector<Case>{{"method of a dead object", true, 0}, {"global function", false, 1}}) {
        SCOPED_TRACE(c.name);
        callCount() = 0;
        auto* owner = new TKelnoVar("gone");
        owner->classTable = &gadgetClass();
        // Both entries get the same two numbers: "two" takes both, while nc_d takes the upper one,
        // 2, and drops the surplus 1.
        TScriptProperty* entry = c.method ? gadgetClass().findProperty("two")
                                          : TScriptUniverseProperties::get()->findProperty("nc_d");
        machine.setCurrentObjects(runner, "", nullptr);
        // Builds by hand the group that a compiled call would leave: marker, arguments, then the
        // function on top with its object.
        machine.pushMarker();
        machine.pushNumber(1);
        machine.pushNumber(2);
        TScriptStackCell* function = machine.pushCell();
        function->kind = TScriptStackCell::kindResolvedMember;
        function->property = entry;
        function->setObject(owner);
        // The object must die after it was put in the cell and before the call. The cell keeps its
        // kind and its entry, but its object now reads as null.
        delete owner;
        TString error;
        // False comes back in both cases, so it does not tell whether the native ran; the call
        // count does.
        EXPECT_FALSE(machine.callFunction(error));
        EXPECT_EQ(callCount(), c.calls);
        EXPECT_EQ(machine.topIndex, 0);
        EXPECT_EQ(machine.topCell->kind, TScriptStackCell::kindNumber);
        // One column serves both checks, because recordSlots returns 1 when it runs and a skipped
        // call leaves 0.
        EXPECT_EQ(machine.topCell->number, c.calls);
        machine.reset();
    }
}

}  // namespace

}  // namespace native_calls_test

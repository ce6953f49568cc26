/*
 * Checks how script property entries turn the script's numbers, texts and objects into the native
 * type an entry's letter stands for, and back. The accessors are lambdas that read and write one
 * shared record, so a test sets the record, goes through an entry and then looks at what the
 * accessor received. Entries without a setter get tests of their own: a write goes into the object
 * the getter gives, or it is dropped. The fixture adds a universe, a running object and a
 * recording machine, because a dropped write is reported only when these are in place. The last
 * test calls the number conversions directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "script/ScriptConversions.h"
#include "script/ScriptSwitches.h"
#include "script/TKelnoVar.h"
#include "script/TProperties.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "script/tests/ScriptMachineDouble.h"
#include "testing/LogCapture.h"

// Everything below is local to this file (the tests build in unity batches).
namespace t_script_property_test {

namespace {

// The native side of the test class: one value of every native type, what the last accessor
// call received, and how many setter calls there were.
struct NativeStore {
    bool b = false;
    std::string c;
    double d = 0;
    float f = 0;
    int i = 0;
    TKelnoVar* o = nullptr;
    TString s;
    unsigned u = 0;
    TKelnoVar* self = nullptr;
    int sets = 0;
};
// The accessor lambdas capture nothing, so this global is their only link to a test. Both table
// structs below reset it in their constructors, so a test has to fill it after it has built its
// table.
NativeStore store;

// What a setter last received, as text, so that rows of every letter compare alike.
std::string stored(char letter) {
    switch (letter) {
        case 'b':
            return store.b ? "true" : "false";
        case 'c':
            return store.c;
        case 'd':
            // Goes through TString so that the expected column can hold the short text: 2.99995
            // stays "2.99995", where std::to_string would give "2.999950".
            return TString(store.d).text();
        case 'f':
            return TString(static_cast<double>(store.f)).text();
        case 'i':
            return std::to_string(store.i);
        case 'o':
            // The "object " prefix keeps a null pointer apart from an object whose name happens to
            // be "null".
            return store.o ? std::string("object ") + store.o->name.text() : "null";
        case 's':
            return store.s.text();
        case 'u':
            return std::to_string(store.u);
        default:
            return "?";
    }
}

// A table with one read-write property of every letter, named after the letter, plus 'z', an
// unknown letter with accessors of type double.
struct LetterTable {
    TProperties table{"TClassTestLetters", ""};

    LetterTable() {
        store = NativeStore();
        // The comma expression notes the receiving object first and then yields the value, so one
        // return does both. The return type is deduced from the last operand, and it has to be the
        // type that belongs to the letter.
        table.addProperty(
            "b", 'b', [](TKelnoVar* o) { return (store.self = o, store.b); },
            [](TKelnoVar* o, bool v) { store.self = o, store.b = v, ++store.sets; });
        // The pointer given out belongs to store.c and is good only until that string next
        // changes, so a read has to be finished before the next row sets a new text.
        table.addProperty(
            "c", 'c', [](TKelnoVar* o) { return (store.self = o, store.c.c_str()); },
            [](TKelnoVar* o, const char* v) { store.self = o, store.c = v, ++store.sets; });
        table.addProperty(
            "d", 'd', [](TKelnoVar* o) { return (store.self = o, store.d); },
            [](TKelnoVar* o, double v) { store.self = o, store.d = v, ++store.sets; });
        table.addProperty(
            "f", 'f', [](TKelnoVar* o) { return (store.self = o, store.f); },
            [](TKelnoVar* o, float v) { store.self = o, store.f = v, ++store.sets; });
        table.addProperty(
            "i", 'i', [](TKelnoVar* o) { return (store.self = o, store.i); },
            [](TKelnoVar* o, int v) { store.self = o, store.i = v, ++store.sets; });
        table.addProperty(
            "o", 'o', [](TKelnoVar* o) { return (store.self = o, store.o); },
            [](TKelnoVar* o, TKelnoVar* v) { store.self = o, store.o = v, ++store.sets; });
        table.addProperty(
            "s", 's', [](TKelnoVar* o) { return (store.self = o, store.s); },
            [](TKelnoVar* o, const TString& v) { store.self = o, store.s = v, ++store.sets; });
        table.addProperty(
            "u", 'u', [](TKelnoVar* o) { return (store.self = o, store.u); },
            [](TKelnoVar* o, unsigned v) { store.self = o, store.u = v, ++store.sets; });
        testing_support::LogCapture quiet;  // the unknown letter's accessors are logged as mismatched
        // The accessors work on store.d and count their calls, so a test can tell "was not called"
        // from "was called with an unlucky value".
        table.addProperty(
            "z", 'z', [](TKelnoVar* o) { return (store.self = o, store.d); },
            [](TKelnoVar* o, double v) { store.self = o, store.d = v, ++store.sets; });
    }
    // Relies on the constructor naming each property after its letter: the one-character name is
    // the lookup key.
    TScriptProperty* entry(char letter) { return table.findProperty(TString(letter)); }
};

// The caller owns the result; the tests here put it into a unique_ptr at once.
TKelnoVar* numberVar(double value, const char* name = "n") {
    auto* var = new TKelnoVar(name);
    var->writeFloat(value);
    return var;
}
TKelnoVar* textVar(const char* value, const char* name = "t") {
    auto* var = new TKelnoVar(name);
    var->writeString(value);
    return var;
}

// Each row sets one native value and reads it through the same entry as number, text and object.
// Text letters get their number by parsing, so "0x10" reads as 16 and "abc" as -1, while the text
// itself comes back unchanged.
TEST(PropertyLetters, ReadsConvertByTheLetter) {
    LetterTable letters;
    TKelnoVar obj("obj");
    // The text is also a valid number, so one object serves both reads through the 'o' entry: 7.5
    // as a number and "7.5" as text.
    std::unique_ptr<TKelnoVar> target(textVar("7.5", "target"));

    struct Row {
        const char* name;
        char letter;
        // Run just before the reads, because the rows share one store. The row for 'z' sets
        // store.d to 3, so its expected 0 shows that the getter was not asked at all.
        std::function<void()> setUp;
        double number;
        std::string text;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Row> rows = {
        {"b true", 'b', [] { store.b = true; }, 1, "true"},
        {"b false", 'b', [] { store.b = false; }, 0, "false"},
        {"c number text", 'c', [] { store.c = "12.5"; }, 12.5, "12.5"},
        {"c not a number", 'c', [] { store.c = "abc"; }, -1, "abc"},
        {"d", 'd', [] { store.d = 2.5; }, 2.5, "2.5"},
        {"d tiny keeps its digits", 'd', [] { store.d = 0.00005; }, 0.00005, "0.00005"},
        {"d NaN prints 0", 'd', [nan] { store.d = nan; }, nan, "0"},
        {"f widened", 'f', [] { store.f = 0.25f; }, 0.25, "0.25"},
        {"i", 'i', [] { store.i = -42; }, -42, "-42"},
        {"u top bit set stays positive", 'u', [] { store.u = 4294967295u; }, 4294967295.0, "4294967295"},
        {"s", 's', [] { store.s = "0x10"; }, 16, "0x10"},
        {"o reads the object's value", 'o', [&] { store.o = target.get(); }, 7.5, "7.5"},
        {"o null", 'o', [] { store.o = nullptr; }, 0, ""},
        {"unknown letter", 'z', [] { store.d = 3; }, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.setUp();
        TScriptProperty* entry = letters.entry(row.letter);
        // NaN is not equal to itself, so the plain comparison below would fail even for the right
        // result.
        if (std::isnan(row.number)) {
            EXPECT_TRUE(std::isnan(entry->readFloat(&obj)));
        } else {
            // An exact comparison is fine here: 0.25 and 4294967295 have exact doubles, and a
            // double such as 0.00005 should pass through the 'd' entry without any arithmetic.
            EXPECT_EQ(entry->readFloat(&obj), row.number);
        }
        EXPECT_EQ(entry->readString(&obj), row.text.c_str());
        // Compares the pointer itself: the 'o' entry hands out the very object in the store, and
        // entries of other letters give null even when their value is set.
        EXPECT_EQ(entry->readObject(&obj), row.letter == 'o' ? store.o : nullptr);
    }
}

// Each row sends one value by one of the three write routes and compares what the setter received.
// An object is read in the form the letter needs: the one holding 2.99995 arrives as 3 for 'i', as
// "2.99995" for 'c' and as the object itself for 'o'.
TEST(PropertyLetters, WritesConvertByTheLetter) {
    LetterTable letters;
    TKelnoVar obj("obj");
    // Takes the default name "n", which the row "o object" expects as "object n".
    std::unique_ptr<TKelnoVar> number(numberVar(2.99995));
    std::unique_ptr<TKelnoVar> text(textVar("false"));
    std::unique_ptr<TKelnoVar> negative(numberVar(-0.5));
    const double nan = std::numeric_limits<double>::quiet_NaN();

    // Tells which of the three value fields of a row counts; the other two are only filler.
    enum class Kind { number, text, object };
    struct Row {
        const char* name;
        char letter;
        Kind kind;
        double number;
        const char* text;
        TKelnoVar* object;
        std::string expected;
    };
    // Small numbers differ by direction. Reading 0.00005 from a 'd' entry as text keeps its
    // digits, but the same number written into a text letter arrives as "0". The expected text of
    // the float limit is computed, not typed, so that it goes through the same formatting as
    // stored().
    const std::vector<Row> rows = {
        {"b number", 'b', Kind::number, 0.5, "", nullptr, "true"},
        {"b zero", 'b', Kind::number, 0, "", nullptr, "false"},
        {"b NaN", 'b', Kind::number, nan, "", nullptr, "false"},
        {"b text false", 'b', Kind::text, 0, "false", nullptr, "false"},
        {"b text true", 'b', Kind::text, 0, "true", nullptr, "true"},
        {"b text 2", 'b', Kind::text, 0, "2", nullptr, "true"},
        {"b text 0", 'b', Kind::text, 0, "0", nullptr, "false"},
        {"b text abc reads -1", 'b', Kind::text, 0, "abc", nullptr, "true"},
        {"b object", 'b', Kind::object, 0, "", text.get(), "false"},
        {"c tiny number", 'c', Kind::number, 0.00005, "", nullptr, "0"},
        {"c number", 'c', Kind::number, 2.5, "", nullptr, "2.5"},
        {"c text", 'c', Kind::text, 0, "hello", nullptr, "hello"},
        {"c object", 'c', Kind::object, 0, "", number.get(), "2.99995"},
        {"d text", 'd', Kind::text, 0, "1.25", nullptr, "1.25"},
        {"d object", 'd', Kind::object, 0, "", number.get(), "2.99995"},
        {"f number", 'f', Kind::number, 0.5, "", nullptr, "0.5"},
        {"f beyond the float range", 'f', Kind::number, 1e300, "", nullptr,
         TString(static_cast<double>(std::numeric_limits<float>::max())).text()},
        {"i 2.99995 is 3", 'i', Kind::number, 2.99995, "", nullptr, "3"},
        {"i -0.5 is -1", 'i', Kind::number, -0.5, "", nullptr, "-1"},
        {"i NaN", 'i', Kind::number, nan, "", nullptr, "0"},
        {"i 1e20", 'i', Kind::number, 1e20, "", nullptr, "2147483647"},
        {"i -1e20", 'i', Kind::number, -1e20, "", nullptr, "-2147483648"},
        {"i text", 'i', Kind::text, 0, "12", nullptr, "12"},
        {"i text not a number", 'i', Kind::text, 0, "abc", nullptr, "-1"},
        {"i object", 'i', Kind::object, 0, "", number.get(), "3"},
        {"o number", 'o', Kind::number, 5, "", nullptr, "null"},
        {"o text", 'o', Kind::text, 0, "n", nullptr, "null"},
        {"o object", 'o', Kind::object, 0, "", number.get(), "object n"},
        {"o null object", 'o', Kind::object, 0, "", nullptr, "null"},
        {"s tiny number", 's', Kind::number, 0.00005, "", nullptr, "0"},
        {"s negative tiny number", 's', Kind::number, -0.00005, "", nullptr, "0"},
        {"s number", 's', Kind::number, 2.5, "", nullptr, "2.5"},
        {"s NaN", 's', Kind::number, nan, "", nullptr, "0"},
        {"s text", 's', Kind::text, 0, "a b", nullptr, "a b"},
        {"s object", 's', Kind::object, 0, "", text.get(), "false"},
        {"u fraction dropped", 'u', Kind::number, 3.7, "", nullptr, "3"},
        {"u negative", 'u', Kind::number, -5, "", nullptr, "0"},
        {"u NaN", 'u', Kind::number, nan, "", nullptr, "0"},
        {"u 1e20", 'u', Kind::number, 1e20, "", nullptr, "4294967295"},
        {"u text", 'u', Kind::text, 0, "4000000000", nullptr, "4000000000"},
        {"u object negative", 'u', Kind::object, 0, "", negative.get(), "0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh record for each row, so that the count checked below belongs to this row's write
        // alone.
        store = NativeStore();
        store.o = &obj;  // so that a null write shows
        TScriptProperty* entry = letters.entry(row.letter);
        switch (row.kind) {
            case Kind::number:
                entry->writeFloat(&obj, row.number);
                break;
            case Kind::text:
                entry->writeString(&obj, row.text);
                break;
            case Kind::object:
                entry->writeObject(&obj, row.object);
                break;
        }
        EXPECT_EQ(stored(row.letter), row.expected);
        // Many rows expect "false" or "0", which an untouched store would show as well. The count
        // proves that the setter ran, and that it ran just once.
        EXPECT_EQ(store.sets, 1);
        EXPECT_EQ(store.self, &obj);
    }
}

// For a value letter a null object carries no value, so the setter is not called. The letter 'o'
// is left out of the loop because null is a proper value there and does reach the setter.
TEST(PropertyLetters, NullObjectValuesAndUnknownLettersPassNothing) {
    LetterTable letters;
    TKelnoVar obj("obj");
    for (char letter : std::string("bcdfisuz")) {
        SCOPED_TRACE(letter);
        store = NativeStore();
        letters.entry(letter)->writeObject(&obj, nullptr);
        EXPECT_EQ(store.sets, 0);
    }
    std::unique_ptr<TKelnoVar> value(numberVar(3));
    store = NativeStore();
    // The values written here are ordinary ones that other letters accept, so the count of 0 can
    // only come from the letter.
    TScriptProperty* unknown = letters.entry('z');
    unknown->writeFloat(&obj, 3);
    unknown->writeString(&obj, "3");
    unknown->writeObject(&obj, value.get());
    EXPECT_EQ(store.sets, 0);
    EXPECT_EQ(unknown->readObject(&obj), nullptr);
}

// The accessors use double while the letter says 'i'. The entry is still created, but it acts as
// if it had no accessors: the getter would give 2.5, so the reads of 0 and of empty text show that
// it is left alone.
TEST(PropertyLetters, AnAccessorOfAnotherTypeThanTheLetterIsNeverCalled) {
    TProperties table("TClassTestMismatch", "");
    testing_support::LogCapture log;
    TScriptProperty* entry = table.addProperty(
        "wrong", 'i', [](TKelnoVar*) { return 2.5; }, [](TKelnoVar*, double) { ++store.sets; });
    // One text for the getter and one for the setter, as both have the wrong type.
    EXPECT_EQ(log.texts().size(), 2u);
    // No table struct is built here to reset the store, so sets could still hold the count of an
    // earlier test.
    store = NativeStore();
    TKelnoVar obj("obj");
    EXPECT_EQ(entry->readFloat(&obj), 0);
    EXPECT_EQ(entry->readString(&obj), "");
    entry->writeFloat(&obj, 1);
    entry->writeString(&obj, "1");
    EXPECT_EQ(store.sets, 0);
}

TEST(PropertyLetters, ANullGetterReadsAsNothing) {
    TProperties table("TClassTestNoGetter", "");
    // Uses the letter 'o' because it is the one that could give an object; without a getter even
    // that read has to come back as null.
    TScriptProperty* entry = table.addProperty("w", 'o', nullptr, [](TKelnoVar*, TKelnoVar*) {});
    TKelnoVar obj("obj");
    EXPECT_EQ(entry->readFloat(&obj), 0);
    EXPECT_EQ(entry->readString(&obj), "");
    EXPECT_EQ(entry->readObject(&obj), nullptr);
}

// Read-only entries: a read-only 'o' entry whose getter gives an object, and a read-only
// number.
struct ReadOnlyTable {
    TProperties table{"TClassTestReadOnly", ""};
    TScriptProperty* objectEntry;
    TScriptProperty* numberEntry;
    // Resets the shared store, so a test sets store.o or store.d after building this table; values
    // set before it are lost.
    ReadOnlyTable() {
        store = NativeStore();
        // The null setter is what makes the entry read-only.
        objectEntry = table.addProperty(
            "target", 'o', [](TKelnoVar*) { return store.o; }, nullptr);
        numberEntry = table.addProperty(
            "y", 'd', [](TKelnoVar*) { return store.d; }, nullptr);
    }
};

// Without a setter, the write lands in the object that the getter returns, as if the script had
// written to that object directly. A text with commas also becomes an array there: "x,y,z" gives
// three elements.
TEST(ReadOnlyProperty, AnObjectPropertyTakesTheWriteIntoItsObject) {
    ReadOnlyTable t;
    TKelnoVar obj("obj");
    TKelnoVar target("target");
    store.o = &target;
    std::unique_ptr<TKelnoVar> number(numberVar(4));
    std::unique_ptr<TKelnoVar> text(textVar("a,b"));
    TKelnoVar source("source");
    std::unique_ptr<TKelnoVar> referred(textVar("deep"));
    // The source holds no text of its own, only a reference. After the write the target has to
    // read as the text found behind it, "deep".
    source.setReference(referred.get());

    struct Row {
        const char* name;
        std::function<void()> write;
        std::string text;
        int elements;
    };
    // The rows run in this order on one target, so each write also has to clear away the one
    // before: after "x,y,z" with three elements, the number 4 must bring the element count back to
    // 0.
    const std::vector<Row> rows = {
        {"number", [&] { t.objectEntry->writeFloat(&obj, 2.5); }, "2.5", 0},
        {"text", [&] { t.objectEntry->writeString(&obj, "x,y,z"); }, "x,y,z", 3},
        {"number value", [&] { t.objectEntry->writeObject(&obj, number.get()); }, "4", 0},
        {"text value", [&] { t.objectEntry->writeObject(&obj, text.get()); }, "a,b", 2},
        {"reference value", [&] { t.objectEntry->writeObject(&obj, &source); }, "deep", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.write();
        EXPECT_EQ(target.readString(), row.text.c_str());
        EXPECT_EQ(target.getArraySize(), row.elements);
    }
    // A null value is no write at all.
    t.objectEntry->writeObject(&obj, nullptr);
    // "deep" is what the last row left behind, so a row added at the end of the table changes the
    // text expected here.
    EXPECT_EQ(target.readString(), "deep");
}

// There is neither a setter nor an object to take the value, so all three write routes are dropped
// and the stored 9 is read back instead of the written 1.
TEST(ReadOnlyProperty, ANumberPropertyIgnoresWrites) {
    ReadOnlyTable t;
    TKelnoVar obj("obj");
    store.d = 9;
    std::unique_ptr<TKelnoVar> value(numberVar(1));
    t.numberEntry->writeFloat(&obj, 1);
    t.numberEntry->writeString(&obj, "1");
    t.numberEntry->writeObject(&obj, value.get());
    EXPECT_EQ(t.numberEntry->readFloat(&obj), 9);
    // Without a target object the read-only 'o' entry ignores writes too.
    t.objectEntry->writeFloat(&obj, 1);
    // The table's constructor has reset store.o to null, so the getter has no object to offer as
    // the target.
    EXPECT_EQ(t.objectEntry->readObject(&obj), nullptr);
}

// The report of a write to a read-only property, against the recording machine.
struct ReportFixture : testing::Test {
    // Built with the fixture, so it is in place before SetUp asks the machine services for a
    // machine.
    script_testing::ScriptMachineDouble machine;
    ReadOnlyTable t;
    TScriptUniverse* universe = nullptr;
    TKelnoVar* running = nullptr;
    TKelnoVar obj{"X"};

    void SetUp() override {
        // The tests rely on the universe made next being the current one, which a universe left
        // over from an earlier test would prevent.
        ASSERT_EQ(currentUniverse, nullptr);
        universe = new TScriptUniverse;
        universe->machine = machineServices().newScriptMachine();
        running = universe->createVar("runner");
        // Without a script state the running object would not count, and no write would be
        // reported.
        running->createScriptState();
        universe->machine->currentObject = running;
        scriptlogwritetoreadonly = true;
    }
    void TearDown() override {
        // This is a global, so it is cleared whatever the test has left in it.
        copyInProgress = false;
        delete universe;
    }
};

// The first row is the control with everything in place. Each later row takes away a single
// condition, so a missing report can be put down to that condition.
TEST_F(ReportFixture, IsSentOnlyWhileEveryConditionHolds) {
    struct Row {
        const char* name;
        std::function<void()> change;
        std::function<void()> undo;
        bool reported;
    };
    // Kept so that a row can detach these two and put them back; nothing is freed in between.
    TScriptState* state = running->scriptState;
    TScriptMachine* machineOfUniverse = universe->machine;
    const std::vector<Row> rows = {
        {"all conditions", [] {}, [] {}, true},
        {"switch off", [] { scriptlogwritetoreadonly = false; }, [] { scriptlogwritetoreadonly = true; },
         false},
        {"deep copy running", [] { copyInProgress = true; }, [] { copyInProgress = false; }, false},
        {"no running object", [&] { machineOfUniverse->currentObject = nullptr; },
         [&] { machineOfUniverse->currentObject = running; }, false},
        {"running object without state", [&] { running->scriptState = nullptr; },
         [&] { running->scriptState = state; }, false},
        {"no machine", [&] { universe->machine = nullptr; }, [&] { universe->machine = machineOfUniverse; },
         false},
        {"no universe", [&] { currentUniverse = nullptr; }, [&] { currentUniverse = universe; }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the recorded calls for the count below. The diagnostics are compared with their
        // size just before the write, so reports from earlier rows do not matter.
        machine.clearCalls();
        size_t before = machine.diagnostics().size();
        row.change();
        t.numberEntry->writeFloat(&obj, 5);
        // Comes before the checks, because a failing ASSERT leaves the test at once and would
        // leave the globals changed.
        row.undo();
        ASSERT_EQ(machine.diagnostics().size(), before + (row.reported ? 1 : 0));
        if (row.reported) {
            EXPECT_EQ(machine.diagnostics().back(), "Write to read-only var X.y (5)");
            // The message belongs to the running object, whose script did the write, and not to
            // obj, which was only written to.
            EXPECT_EQ(machine.count("scriptDebugMessage", running), 1);
        }
    }
}

// The report shows the value in the form the script wrote it, before any conversion: the entry is
// a number, yet "some text" appears as it is.
TEST_F(ReportFixture, ShowsTheValueAsWritten) {
    std::unique_ptr<TKelnoVar> value(textVar("a,b"));
    t.numberEntry->writeFloat(&obj, 2.5);
    t.numberEntry->writeString(&obj, "some text");
    t.numberEntry->writeObject(&obj, value.get());
    t.numberEntry->writeObject(&obj, nullptr);  // no value: nothing to report
    t.objectEntry->writeFloat(&obj, 1);         // an 'o' entry without a target object
    // Comparing the whole list also checks the order of the reports and that the null write added
    // none.
    EXPECT_EQ(machine.diagnostics(), (std::vector<std::string>{
                                         "Write to read-only var X.y (2.5)",
                                         "Write to read-only var X.y (some text)",
                                         "Write to read-only var X.y (a,b)",
                                         "Write to read-only var X.target (1)",
                                     }));
}

TEST_F(ReportFixture, AGlobalVariableIsCalledWithoutAnObjectThroughTheUniverse) {
    // Global entries stay in the global table for the rest of the run.
    static TScriptProperty* global = new TScriptProperty(
        "classTestGlobalNumber", 'd', [](TKelnoVar* o) { return (store.self = o, 6.0); },
        [](TKelnoVar* o, double v) { store.self = o, store.d = v; });
    store = NativeStore();
    // Set to an object first, so that the null which the getter records can be seen.
    store.self = &obj;
    EXPECT_EQ(global->readFloat(universe), 6);
    EXPECT_EQ(store.self, nullptr);
    global->writeFloat(universe, 1.5);
    EXPECT_EQ(store.self, nullptr);
    // The object was already null after the read, so this value is the proof that the setter ran.
    EXPECT_EQ(store.d, 1.5);
    // Through any other object the object is passed.
    global->readString(&obj);
    EXPECT_EQ(store.self, &obj);

    TKelnoVar* owner = nullptr;
    // The entry was built without a table and is still found through the universe, which makes it
    // a global one. The upper-case spelling shows that the lookup ignores case.
    EXPECT_EQ(universe->findProperty("CLASSTESTGLOBALNUMBER", owner), global);
}

// This kind of entry takes a text as the name of an object, looks it up in the universe and passes
// the object on. A plain 'o' entry passes null for any text, as the row "o text" above shows.
TEST_F(ReportFixture, AcceptStringPropertyPassesTheNamedObject) {
    TProperties table("TClassTestProfiles", "");
    TScriptProperty* profile = table.addAcceptStringProperty(
        "profile", 'o', [](TKelnoVar*) { return store.o; },
        [](TKelnoVar* o, TKelnoVar* v) { store.self = o, store.o = v, ++store.sets; });
    TKelnoVar* named = universe->createVar("MyProfile");
    store = NativeStore();

    struct Row {
        const char* text;
        TKelnoVar* expected;
    };
    for (const Row& row : {Row{"MyProfile", named}, Row{"NoSuchProfile", nullptr}, Row{"", nullptr}}) {
        SCOPED_TRACE(row.text);
        // obj is not the expected result of any row, so a setter that was skipped would show even
        // where null is expected.
        store.o = &obj;
        profile->writeString(&obj, row.text);
        EXPECT_EQ(store.o, row.expected);
        EXPECT_EQ(store.self, &obj);
    }
    // The store is reset once before the loop, so this is one call per row: an unknown or empty
    // name still reaches the setter, with null.
    EXPECT_EQ(store.sets, 3);
    // Number and object writes are the base entry's.
    profile->writeFloat(&obj, 1);
    EXPECT_EQ(store.o, nullptr);
    profile->writeObject(&obj, named);
    EXPECT_EQ(store.o, named);

    // Without a setter nothing happens and nothing is reported.
    TScriptProperty* readOnly = table.addAcceptStringProperty("fixed", 'o', nullptr, nullptr);
    readOnly->writeString(&obj, "MyProfile");
    // The fixture meets the conditions for a report, so the empty list shows a real difference
    // from a plain read-only entry.
    EXPECT_TRUE(machine.diagnostics().empty());
}

TEST(AcceptStringProperty, WithoutAUniversePassesNull) {
    // With a universe left over from another test the name would be looked up there, and the case
    // without one would not be tested.
    ASSERT_EQ(currentUniverse, nullptr);
    TProperties table("TClassTestProfilesAlone", "");
    TScriptProperty* profile = table.addAcceptStringProperty(
        "profile", 'o', nullptr, [](TKelnoVar*, TKelnoVar* v) { store.o = v, ++store.sets; });
    TKelnoVar obj("obj");
    store = NativeStore();
    store.o = &obj;
    profile->writeString(&obj, "anything");
    EXPECT_EQ(store.o, nullptr);
    EXPECT_EQ(store.sets, 1);
}

// The two integer conversions round differently. The signed one goes down, with a small allowance
// for values just below an integer: -0.5 gives -1, but 2.99995 gives 3 and -0.00005 gives 0. The
// unsigned one drops the fraction, so 2.99995 gives 2, and turns negative values into 0.
TEST(ScriptConversions, SaturateAndTreatNaNAsZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* name;
        double value;
        // The smallest value is written as -2147483647 - 1 in the rows, because 2147483648 does
        // not fit an int and the literal would get a wider type before the minus applies.
        int32_t asInt;
        uint32_t asUInt;
    };
    const std::vector<Row> rows = {
        {"zero", 0, 0, 0},
        {"just below an integer", 2.99995, 3, 2},
        {"minus a half", -0.5, -1, 0},
        {"minus a tiny bit", -0.00005, 0, 0},
        {"NaN", nan, 0, 0},
        {"infinity", inf, 2147483647, 4294967295u},
        {"minus infinity", -inf, -2147483647 - 1, 0},
        {"1e20", 1e20, 2147483647, 4294967295u},
        {"-1e20", -1e20, -2147483647 - 1, 0},
        {"int max", 2147483647.0, 2147483647, 2147483647u},
        {"above int max", 3000000000.5, 2147483647, 3000000000u},
        {"int min", -2147483648.0, -2147483647 - 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(scriptNumberToInt(row.value), row.asInt);
        EXPECT_EQ(scriptNumberToUInt(row.value), row.asUInt);
    }
    EXPECT_EQ(scriptNumberToFloat(nan), 0.0f);
    // A finite number outside the range stops at the largest float, while infinity stays infinity.
    // The integer conversions have no infinity and stop at their limit in both cases.
    EXPECT_EQ(scriptNumberToFloat(-1e300), -std::numeric_limits<float>::max());
    EXPECT_EQ(scriptNumberToFloat(inf), std::numeric_limits<float>::infinity());
    EXPECT_EQ(scriptNumberToFloat(0.5), 0.5f);
}

}  // namespace

}  // namespace t_script_property_test

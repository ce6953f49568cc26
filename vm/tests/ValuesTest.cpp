// The value conversions of the machine's cells: whole numbers, texts, numbers and objects of
// every cell kind, the comparison of the two top values, assignment into the variable a cell
// stands for, native-call argument preparation and increments.
#include <gtest/gtest.h>
#include <strings.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "script/ScriptConversions.h"
#include "script/TKelnoVar.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "testing/StringHelpers.h"
#include "vm/EngineSetup.h"
#include "vm/ScriptValues.h"
#include "vm/TScriptMachineImpl.h"
#include "vm/TScriptStackCell.h"
#include "vm/tests/OwnMachineTest.h"

namespace {

using testing_support::bytes;

// A class-table entry whose accessors are plain fields, recording what is written to it.
class FieldProperty : public TScriptProperty {
public:
    // The letter goes into typeLetter, which readObject below tests: only 'o' hands out an object.
    // The text and number accessors ignore it, so a test can fill any field.
    explicit FieldProperty(char letter) : TScriptProperty("field") { typeLetter = letter; }
    double readFloat(TKelnoVar*) override { return number; }
    TString readString(TKelnoVar*) override { return text; }
    // Null for every letter but 'o', even when object is set. A text property therefore yields no
    // object here, and the conversion has to work from its text instead.
    TKelnoVar* readObject(TKelnoVar*) override { return typeLetter == 'o' ? object : nullptr; }
    void writeFloat(TKelnoVar*, double value) override {
        number = value;
        // Each writer appends a token ending in ";", so comparing the whole string shows which
        // accessor was called and also that it was called just once.
        writes += "number;";
    }
    void writeString(TKelnoVar*, const TString& value) override {
        text = value;
        // The text goes into the record along with its kind, so one comparison covers both the
        // accessor chosen and the value passed.
        writes += "text " + bytes(value) + ";";
    }
    void writeObject(TKelnoVar*, TKelnoVar* value) override {
        object = value;
        writes += "object;";
    }

    double number = 0;
    TString text;
    TKelnoVar* object = nullptr;
    // Grows with each write and is not cleared by any accessor; a test that assigns twice through
    // the same property clears it in between.
    std::string writes;
};

// A universe of its own with a machine running in it, and an object "scope" whose variables the
// named members of the tests address.
class CoreValues : public vm_test::OwnMachineTest {
protected:
    // A native object whose value is itself, as script objects are.
    static void makeObjectValue(TKelnoVar& object) {
        // Both fields are needed: objectKind says what sort of object it is, valueKind says that
        // its value is an object and not a text or number.
        object.objectKind = TKelnoVar::objectNative;
        object.valueKind = TKelnoVar::valueObject;
    }
    // A null scopeObject makes the cell a bare name, which is looked up in the running scopes.
    // With an object, the name is a member of that object.
    TScriptStackCell* pushNamed(const char* name, TKelnoVar* scopeObject) {
        TScriptStackCell* cell = machine->pushCell();
        cell->kind = TScriptStackCell::kindNamedMember;
        cell->text = name;
        cell->setObject(scopeObject);
        return cell;
    }
    // The cell stores the plain property pointer, so the property must outlive the cell. The owner
    // may be null, which stands for a property of nothing.
    TScriptStackCell* pushMember(FieldProperty* property, TKelnoVar* owner) {
        TScriptStackCell* cell = machine->pushCell();
        cell->kind = TScriptStackCell::kindResolvedMember;
        cell->setObject(owner);
        cell->property = property;
        return cell;
    }

    TKelnoVar scope{"scope"};
};

// The rule is floor(value + 0.0001), held within the int32 range. The small addition lets a result
// that rounding left just under a whole number count as that number.
TEST(CoreWholeNumbers, AreTheFloorOfTheNumberPlusATenThousandthSaturated) {
    struct Case {
        const char* name;
        double value;
        int32_t expected;
    };
    // 2.99995 + 0.0001 = 3.00005 gives 3, but 2.9998 + 0.0001 = 2.9999 gives 2. For -0.5 the sum
    // is -0.4999, whose floor is -1, where cutting off the fraction would give 0. NaN and values
    // beyond the range need their own answers because C++ leaves casting them to int undefined.
    const std::vector<Case> cases = {
        {"negative half", -0.5, -1},
        {"just below three", 2.99995, 3},
        {"not close enough to three", 2.9998, 2},
        {"negative whole", -3, -3},
        {"zero", 0, 0},
        {"NaN", std::nan(""), 0},
        {"huge", 1e300, INT32_MAX},
        {"hugely negative", -1e300, INT32_MIN},
        {"infinity", std::numeric_limits<double>::infinity(), INT32_MAX},
        {"just past the range", 2147483648.0, INT32_MAX},
        {"bottom of the range", -2147483648.0, INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(scriptNumberToInt(c.value), c.expected) << c.name;
}

TEST_F(CoreValues, CellsBecomeTexts) {
    TKelnoVar textObject("textObject");
    textObject.writeString("held");
    scope.createVar("greeting")->writeString("hello");
    struct Case {
        const char* name;
        std::function<void()> push;
        const char* expected;
    };
    // The pushes are wrapped in lambdas so that each cell is made only when its case runs; the
    // conversion then always works on the single cell at the top. Numbers closer to zero than a
    // ten-thousandth read as "0", without a minus sign.
    const std::vector<Case> cases = {
        {"tiny number", [&] { machine->pushNumber(0.00005); }, "0"},
        {"tiny negative number", [&] { machine->pushNumber(-0.00009); }, "0"},
        {"fraction", [&] { machine->pushNumber(2.5); }, "2.5"},
        {"whole number", [&] { machine->pushNumber(-12); }, "-12"},
        {"null object", [&] { machine->pushObject(nullptr); }, ""},
        {"object", [&] { machine->pushObject(&textObject); }, "held"},
        {"marker", [&] { machine->pushMarker(); }, ""},
        {"named member", [&] { pushNamed("greeting", &scope); }, "hello"},
        {"missing member", [&] { pushNamed("absent", &scope); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.push();
        // The conversion returns the text and also rewrites the cell in place, whatever kind it
        // had before. The create flag is false here, which the check on "absent" after the loop
        // relies on.
        EXPECT_EQ(bytes(vm::toString(machine->topCell, machine, false)), c.expected);
        EXPECT_EQ(machine->topCell->kind, TScriptStackCell::kindText);
        machine->pop();
    }
    // Without the create flag a missing member stays missing; with it, it is made.
    EXPECT_EQ(scope.findVar("absent"), nullptr);
    // The same name again, now with the create flag set: even a plain read then leaves a new
    // variable in the scope.
    pushNamed("absent", &scope);
    vm::toString(machine->topCell, machine, true);
    EXPECT_NE(scope.findVar("absent"), nullptr);
}

TEST_F(CoreValues, CellsBecomeNumbers) {
    TKelnoVar numberObject("numberObject");
    numberObject.writeFloat(6.5);
    scope.createVar("count")->writeFloat(4);
    FieldProperty property('d');
    property.number = 8;
    struct Case {
        const char* name;
        std::function<void()> push;
        double expected;
    };
    // Kinds without a value, such as a marker, a null object or a property without owner, give 0.
    // Text that is no number gives -1, so a result of 0 does not cover every unusable input.
    const std::vector<Case> cases = {
        {"number", [&] { machine->pushNumber(3); }, 3},
        {"numeric text", [&] { machine->pushText("2.5"); }, 2.5},
        {"other text (the engine reads it as -1)", [&] { machine->pushText("abc"); }, -1},
        {"null object", [&] { machine->pushObject(nullptr); }, 0},
        {"object", [&] { machine->pushObject(&numberObject); }, 6.5},
        {"marker", [&] { machine->pushMarker(); }, 0},
        {"named member", [&] { pushNamed("count", &scope); }, 4},
        {"resolved property", [&] { pushMember(&property, &scope); }, 8},
        {"property of nothing", [&] { pushMember(&property, nullptr); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.push();
        EXPECT_EQ(vm::toNumber(machine->topCell, machine, false), c.expected);
        // Like toString, toNumber turns the cell itself into its result: later code sees a number
        // cell and no longer the member or object it came from.
        EXPECT_EQ(machine->topCell->kind, TScriptStackCell::kindNumber);
        EXPECT_EQ(machine->topCell->number, c.expected);
        machine->pop();
    }
}

// A member whose scope object has died stands for nothing; it is never looked up as a bare name
// of the running scopes instead (where a global of the same name would answer).
TEST_F(CoreValues, AMemberOfADeadScopeObjectStandsForNothing) {
    // The global is the trap: if the dead member were looked up as a bare name, the result would
    // be 9 instead of 0.
    universe->createVar("x")->writeFloat(9);
    auto* dying = new TKelnoVar("dying");
    TScriptStackCell cell;  // not on the running stack: nobody clears it
    cell.kind = TScriptStackCell::kindNamedMember;
    cell.text = "x";
    cell.setObject(dying);
    // The cell has to notice the death and also remember that it once had a scope. Otherwise it
    // would look the same as the bare name tested below.
    delete dying;
    // The create flag is true on purpose: even when missing variables may be made, a dead scope
    // gives 0.
    EXPECT_EQ(vm::toNumber(&cell, machine, true), 0);

    // Kind and text are set again because the conversion above turned the cell into a number cell.
    cell.kind = TScriptStackCell::kindNamedMember;
    cell.text = "x";
    cell.setObject(nullptr);  // a bare name does reach the global
    EXPECT_EQ(vm::toNumber(&cell, machine, false), 9);
}

TEST_F(CoreValues, TextPropertiesHoldingListsServeAsObjects) {
    TKelnoVar target("target");
    makeObjectValue(target);
    FieldProperty objectProperty('o');
    objectProperty.object = &target;
    FieldProperty textProperty('s');
    struct Case {
        const char* name;
        FieldProperty* property;
        const char* text;
        bool temporaryArray;  // a new temporary holding the text
    };
    // A comma or quotes make the text count as a list, and it is then wrapped in a new temporary.
    // "abc" and the empty text are no lists and give null.
    const std::vector<Case> cases = {
        {"comma list", &textProperty, "a,b,c", true},
        {"quoted text", &textProperty, "\"x y\"", true},
        {"plain text", &textProperty, "abc", false},
        {"empty text", &textProperty, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.property->text = c.text;
        // Taken anew for each case, because a temporary made by an earlier case may still be
        // counted after its cell is popped.
        const int temporariesBefore = machine->temporaryCount();
        pushMember(c.property, &scope);
        TKelnoVar* result = vm::toObject(machine->topCell, machine, false);
        // The cell becomes an object cell even when the result is null, so the kind alone does not
        // tell whether there is an object.
        EXPECT_EQ(machine->topCell->kind, TScriptStackCell::kindObject);
        EXPECT_EQ(machine->topCell->object(), result);
        if (c.temporaryArray) {
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(bytes(result->readString()), c.text);
            EXPECT_EQ(machine->temporaryCount(), temporariesBefore + 1);
        } else {
            EXPECT_EQ(result, nullptr);
        }
        machine->pop();
    }
    // With letter 'o' the property hands out its object directly, so the result is target itself
    // and not a temporary built from text.
    pushMember(&objectProperty, &scope);
    EXPECT_EQ(vm::toObject(machine->topCell, machine, false), &target);
    machine->pushNumber(1);
    EXPECT_EQ(vm::toObject(machine->topCell, machine, false), nullptr);
    EXPECT_EQ(machine->topCell->kind, TScriptStackCell::kindObject);
}

TEST_F(CoreValues, CompareTopComparesTheTwoTopValues) {
    // The order of declaration matters: declarators are initialised from left to right, so older
    // gets the smaller creationSerial, which the object cases below depend on.
    TKelnoVar older("Older"), newer("newer");
    makeObjectValue(older);
    makeObjectValue(newer);
    using Push = std::function<void()>;
    // These helpers return a push to be run later. The value is copied into the lambda, since the
    // helper's parameter is gone by the time the case runs.
    auto number = [&](double value) -> Push { return [=, this] { machine->pushNumber(value); }; };
    auto text = [&](const char* value) -> Push { return [=, this] { machine->pushText(value); }; };
    auto object = [&](TKelnoVar* value) -> Push { return [=, this] { machine->pushObject(value); }; };
    struct Case {
        const char* name;
        Push left;
        Push right;
        int expected;
    };
    // The result is the left value against the right one. 1 and 1.00005 differ by 0.00005, under
    // the tolerance of 0.0001, and count as equal; 1 and 1.0002 do not. The expected value for
    // differing texts comes from strcasecmp itself, because the C library fixes only its sign. An
    // object compares by creationSerial against numbers and other objects, but by its name against
    // a text.
    const std::vector<Case> cases = {
        {"numbers within a ten-thousandth", number(1), number(1.00005), 0},
        {"smaller number", number(1), number(1.0002), -1},
        {"greater number", number(1.0002), number(1), 1},
        {"texts ignoring case", text("ABC"), text("abc"), 0},
        {"texts give the raw comparison", text("abc"), text("ABD"), ::strcasecmp("abc", "ABD")},
        {"null against zero", object(nullptr), number(0), 0},
        {"numeric text against number", text("5"), number(5.00001), 0},
        {"number against greater text", number(4), text("5"), -1},
        {"same object", object(&older), object(&older), 0},
        {"older object first", object(&older), object(&newer), -1},
        {"newer object first", object(&newer), object(&older), 1},
        {"object against its identity", object(&newer), number(newer.creationSerial), 0},
        {"object against zero", object(&older), number(0), 1},
        {"text against object name", text("older"), object(&older), 0},
        {"object name against text", object(&newer), text("NEWER"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.left();
        c.right();
        EXPECT_EQ(machine->compareTop(), c.expected);
        // The right value is popped; the left one stays.
        EXPECT_EQ(machine->topIndex, 0);
        machine->pop();
    }
    // Serials above zero keep a living object from comparing equal to 0, which is what a null
    // object counts as.
    EXPECT_GT(older.creationSerial, 0u);
    EXPECT_LT(older.creationSerial, newer.creationSerial);

    // With fewer than two values nothing is compared or popped.
    machine->pushNumber(1);
    // The 0 is also the answer for equal values, so the caller must know that two values are
    // there.
    EXPECT_EQ(machine->compareTop(), 0);
    EXPECT_EQ(machine->topIndex, 0);
}

TEST_F(CoreValues, CompareTopWithNumberKeepsTheTop) {
    // On an empty stack the answer is 0, the same as for equal values.
    EXPECT_EQ(machine->compareTopWithNumber(1), 0);
    machine->pushText("3");
    // The text "3" is read as a number first, and the difference of 0.00005 lies within the
    // tolerance. Asking three times in a row works because the top is not popped.
    EXPECT_EQ(machine->compareTopWithNumber(3.00005), 0);
    EXPECT_EQ(machine->compareTopWithNumber(4), -1);
    EXPECT_EQ(machine->compareTopWithNumber(2), 1);
    EXPECT_EQ(machine->topIndex, 0);
}

TEST_F(CoreValues, AssignTopWritesThroughTheTargetAndPopsBoth) {
    TKelnoVar holder("holder");
    makeObjectValue(holder);
    // Registered so that the bare name "holder" can be found below; declaring the variable alone
    // does not put it among this universe's objects.
    universe->addObject(&holder);
    FieldProperty objectProperty('o');
    FieldProperty numberProperty('d');

    // A bare name that names no object, into an object property: the name is written as text.
    pushMember(&objectProperty, &scope);
    pushNamed("nosuchobject", nullptr);
    // The target is pushed first and the value second, so the value lies on top. A topIndex of -1
    // afterwards means that the stack is empty.
    machine->assignTop();
    EXPECT_EQ(machine->topIndex, -1);
    EXPECT_EQ(objectProperty.writes, "text nosuchobject;");

    // A bare name that names an object gives the object.
    objectProperty.writes.clear();
    pushMember(&objectProperty, &scope);
    pushNamed("holder", nullptr);
    machine->assignTop();
    EXPECT_EQ(objectProperty.writes, "object;");
    EXPECT_EQ(objectProperty.object, &holder);

    // Values by kind into a property and into variables (made when missing).
    pushMember(&numberProperty, &scope);
    machine->pushNumber(2.5);
    machine->assignTop();
    EXPECT_EQ(numberProperty.writes, "number;");
    EXPECT_EQ(numberProperty.number, 2.5);

    pushNamed("made", &scope);
    machine->pushText("value");
    machine->assignTop();
    ASSERT_NE(scope.findVar("made"), nullptr);
    EXPECT_EQ(bytes(scope.findVar("made")->readString()), "value");

    // A number target stands for nothing: nothing is written, both are popped.
    machine->pushNumber(1);
    machine->pushText("lost");
    machine->assignTop();
    EXPECT_EQ(machine->topIndex, -1);

    // holder is a local of this test while the universe belongs to the fixture and lives longer,
    // so it is taken out before it goes out of scope.
    universe->removeObject(&holder);
}

TEST_F(CoreValues, AssignNumberToTopWritesAndPops) {
    pushNamed("n", &scope);
    // The number comes as an argument, so the target is the only cell to pop. The variable "n"
    // does not exist yet and is made by the assignment.
    machine->assignNumberToTop(7);
    EXPECT_EQ(machine->topIndex, -1);
    ASSERT_NE(scope.findVar("n"), nullptr);
    EXPECT_EQ(scope.findVar("n")->readFloat(), 7);
    machine->assignNumberToTop(1);  // empty stack: nothing
    EXPECT_EQ(machine->topIndex, -1);
}

TEST_F(CoreValues, PreparedArgumentsFollowTheSignature) {
    TKelnoVar target("target");
    makeObjectValue(target);
    // A variable that refers to target, so that the 'o' letter below has to go through a named
    // member to reach the object.
    scope.createVar("ref")->writeObject(&target);

    // Extra arguments after a last text argument join it as a token list.
    machine->pushMarker();
    // Arguments are pushed last one first: cell 0 is the marker, cell 1 "d", cell 2 "b c" and cell
    // 3 the first argument "a".
    machine->pushText("d");
    machine->pushText("b c");
    machine->pushText("a");
    machine->prepareArguments("s", 0);
    // Only the marker still counts as on the stack, but the cells above it keep their converted
    // contents and are read with cellAt.
    EXPECT_EQ(machine->topIndex, 0);
    // The joined list replaces the text of the first argument's cell. "b c" is quoted because of
    // its space, so that it stays one token.
    EXPECT_EQ(bytes(machine->cellAt(3)->text), "a,\"b c\",d");
    machine->reset();

    // Letters convert their argument in order; the cells stay in place.
    machine->pushMarker();
    pushNamed("ref", &scope);
    machine->pushNumber(7);
    machine->pushText("2.5");
    // Read from the top down: 'd' turns cell 3 from "2.5" into 2.5, 's' turns cell 2 from 7 into
    // "7", and 'o' turns cell 1 into target. For 'v' no argument is left.
    machine->prepareArguments("dsov", 0);
    EXPECT_EQ(machine->topIndex, 0);
    EXPECT_EQ(machine->cellAt(3)->kind, TScriptStackCell::kindNumber);
    EXPECT_EQ(machine->cellAt(3)->number, 2.5);
    EXPECT_EQ(machine->cellAt(2)->kind, TScriptStackCell::kindText);
    EXPECT_EQ(bytes(machine->cellAt(2)->text), "7");
    EXPECT_EQ(machine->cellAt(1)->kind, TScriptStackCell::kindObject);
    EXPECT_EQ(machine->cellAt(1)->object(), &target);
    machine->reset();

    // X gathers the rest: one value into a variable, several into an array in argument order.
    machine->pushMarker();
    machine->pushText("only");
    machine->prepareArguments("X", 0);
    ASSERT_EQ(machine->cellAt(1)->kind, TScriptStackCell::kindObject);
    ASSERT_NE(machine->cellAt(1)->object(), nullptr);
    EXPECT_EQ(bytes(machine->cellAt(1)->object()->readString()), "only");
    // The gathered variable is a temporary of the machine, so the test does not delete it.
    EXPECT_EQ(machine->cellAt(1)->object()->objectKind, TKelnoVar::objectTemporary);
    machine->reset();

    machine->pushMarker();
    machine->pushObject(&target);
    machine->pushText("two");
    machine->pushNumber(1);
    machine->prepareArguments("X", 0);
    // The array takes the place of the first argument, which is the topmost cell 3. Index 0 is
    // therefore the number pushed last, and index 2 is the target pushed first.
    TKelnoVar* gathered = machine->cellAt(3)->object();
    ASSERT_NE(gathered, nullptr);
    ASSERT_EQ(gathered->getArraySize(), 3);
    EXPECT_EQ(gathered->getArrayCellFloat(0), 1);
    EXPECT_EQ(bytes(gathered->getArrayCellString(1)), "two");
    EXPECT_EQ(gathered->getArrayCellObject(2), &target);
    // One array for all three values. It also shows that the reset before this case let go of the
    // temporary made for "only".
    EXPECT_EQ(machine->temporaryCount(), 1);
}

TEST_F(CoreValues, IncrementChangesTheCellOrItsVariable) {
    scope.createVar("count")->writeFloat(4);
    FieldProperty property('d');
    property.number = 10;

    pushNamed("count", &scope);
    vm::increment(machine->topCell, machine);
    EXPECT_EQ(scope.findVar("count")->readFloat(), 5);
    // The variable goes from 4 to 5 and the cell still stands for the variable, now resolved,
    // instead of becoming a plain number.
    EXPECT_EQ(machine->topCell->kind, TScriptStackCell::kindResolvedMember);

    pushMember(&property, &scope);
    vm::decrement(machine->topCell, machine);
    // The property is changed through its own accessors, from 10 to 9; nothing is pushed for the
    // result.
    EXPECT_EQ(property.number, 9);

    machine->pushNumber(2);
    vm::increment(machine->topCell, machine);
    // A number cell has no variable behind it, so the cell itself goes from 2 to 3 and keeps its
    // kind.
    EXPECT_EQ(machine->topCell->kind, TScriptStackCell::kindNumber);
    EXPECT_EQ(machine->topCell->number, 3);

    // A marker stands for nothing.
    machine->pushMarker();
    vm::increment(machine->topCell, machine);
    // The marker is overwritten by a member without object, so a cell that still has to serve as a
    // marker must not be incremented.
    EXPECT_EQ(machine->topCell->kind, TScriptStackCell::kindResolvedMember);
    EXPECT_EQ(machine->topCell->object(), nullptr);
}

}  // namespace

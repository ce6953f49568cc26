/*
 * Checks what becomes of elements, variables and references when one script value is assigned to,
 * copied onto or wrapped around another. The tests prepare a source and a target, run writeObject,
 * copyFrom, copyVarsFrom, clone or dropArray, and then look at both sides. Pointer identity tells
 * a moved or shared object from a copied one, and the count on a link tells who still refers to an
 * object. The fixtures keep a machine double in place while values exist, and one of them adds a
 * source with script state. Containers free what was put into them, so the tests delete by hand
 * just the objects that stand alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/TStringList.h"
#include "script/ScriptSwitches.h"
#include "script/TKelnoVar.h"
#include "script/TKelnoVarLink.h"
#include "script/TKelnoVarProperties.h"
#include "script/TProperties.h"
#include "script/TScript.h"
#include "script/TScriptMachine.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "script/TVarWrapper.h"
#include "script/hooks.h"
#include "script/tests/ElementTexts.h"
#include "script/tests/ScriptMachineDouble.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"

// Everything below is local to this file (the tests build in unity batches).
namespace t_kelno_var_copy_test {

using script_testing::RecordingScriptMachine;
using script_testing::ScriptMachineDouble;

using script_testing::elementTexts;

namespace {

// Takes the length from the text itself, so a zero character inside it does not cut the comparison
// short.
std::string str(const TString& text) {
    return std::string(text.text(), text.length());
}

// The caller owns the result until it is put into a variable table or deleted. The kind matters in
// two ways here: a native source is referred to and not copied, and a native variable stays when
// script variables are cleared.
TKelnoVar* makeNative(const TString& name) {
    auto* native = new TKelnoVar(name);
    native->objectKind = TKelnoVar::objectNative;
    return native;
}

class TKelnoVarCopyTest : public ::testing::Test {
protected:
    // As a fixture member the double exists before a test body makes its first value, and it goes
    // after the locals of that body are destroyed.
    ScriptMachineDouble machine;
};

// --- assignment by object kind ---------------------------------------------------------------------

TEST_F(TKelnoVarCopyTest, PlainArrayIsCopiedIntoNewIndependentElements) {
    TKelnoVar source("source");
    source.addNamedString("first", "a");
    // Just the second element carries a variable of its own, which shows that the copy reaches
    // below an element's text.
    source.addNamedString("second", "b")->createVar("inner")->writeFloat(4);
    source.addNamedString("third", "c");
    TKelnoVar target("target");
    // The two old elements have to go: the target ends with three elements, not five.
    target.writeString("old,values");

    target.writeObject(&source);

    ASSERT_EQ(target.getArraySize(), 3);
    EXPECT_EQ(elementTexts(target), (std::vector<std::string>{"a", "b", "c"}));
    const char* names[] = {"first", "second", "third"};
    for (int i = 0; i < 3; ++i) {
        TKelnoVar* copied = target.getArrayCellObject(i);
        EXPECT_NE(copied, source.getArrayCellObject(i)) << "element " << i << " must be a new object";
        EXPECT_EQ(str(copied->name), names[i]);
        EXPECT_EQ(copied->parent, &target);
    }
    ASSERT_NE(target.getArrayCellObject(1)->findVar("inner"), nullptr);
    EXPECT_EQ(target.getArrayCellObject(1)->findVar("inner")->readFloat(), 4);

    // The two arrays go their own ways from now on, in both directions.
    source.setArrayCellString(0, "changed");
    // The copy took 4 from this variable; writing 9 to the source afterwards must not show
    // through, as it would if the two elements shared one variable table.
    source.getArrayCellObject(1)->findVar("inner")->writeFloat(9);
    target.setArrayCellString(2, "mine");
    EXPECT_EQ(elementTexts(target), (std::vector<std::string>{"a", "b", "mine"}));
    EXPECT_EQ(target.getArrayCellObject(1)->findVar("inner")->readFloat(), 4);
    EXPECT_EQ(str(source.getArrayCellString(2)), "c");
    // Writing a single cell must also renew the joined text, so the a,b,c that was copied now
    // reads a,b,mine.
    EXPECT_EQ(str(target.readString()), "a,b,mine");
}

TEST_F(TKelnoVarCopyTest, NativeSourceGivesAReferenceThatReadsNothingOnceTheNativeDies) {
    TKelnoVar* native = makeNative("gadget");
    native->objectKind = TKelnoVar::objectPlain;  // so that it takes a value
    native->writeFloat(7);
    // Native again before the assignment, since the kind the source has at that moment decides
    // between a reference and a copy.
    native->objectKind = TKelnoVar::objectNative;
    TKelnoVar holder("holder");
    holder.writeString("a,b");
    holder.createVar("script")->writeFloat(1);

    holder.writeObject(native);

    EXPECT_EQ(holder.valueKind, TKelnoVar::valueObject);
    ASSERT_NE(holder.reference, nullptr);
    EXPECT_EQ(holder.readObject(), native);
    // The 7 was written to the native, so the holder can answer with it just by reading through
    // its reference.
    EXPECT_EQ(holder.readFloat(), 7);
    EXPECT_EQ(holder.getArraySize(), 0) << "the old elements went";
    EXPECT_EQ(holder.findVar("script"), nullptr) << "the old script variables went";

    // The holder gets no call that clears its reference. Its reads must notice by themselves that
    // the object is gone and give 0, empty text and null, without touching the freed memory.
    delete native;
    EXPECT_EQ(holder.readFloat(), 0);
    EXPECT_EQ(str(holder.readString()), "");
    EXPECT_EQ(holder.readObject(), nullptr);
}

TEST_F(TKelnoVarCopyTest, TemporaryGivesUpItsElementsAndVariables) {
    TKelnoVar temporary;
    temporary.objectKind = TKelnoVar::objectTemporary;
    temporary.writeString("x,y,z");
    temporary.createVar("carried")->writeString("along");
    // Collected before the assignment, because the temporary gives up its list there. Finding the
    // same three pointers in the target is what proves a move.
    std::vector<TKelnoVar*> before;
    for (int i = 0; i < 3; ++i) before.push_back(temporary.getArrayCellObject(i));

    TKelnoVar target("target");
    target.writeString("1,2");
    // The target starts with one native and one script variable, so the test can follow both when
    // the tables change hands: the script variable must be gone from the target, the native must
    // turn up in the temporary.
    TKelnoVar* native = makeNative("kept");
    target.ownVariables()->add(native);
    target.createVar("dropped");

    target.writeObject(&temporary);

    ASSERT_EQ(target.getArraySize(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(target.getArrayCellObject(i), before[i]) << "element " << i << " moved, not copied";
        EXPECT_EQ(before[i]->parent, &target);
    }
    EXPECT_EQ(str(target.readString()), "x,y,z");
    ASSERT_NE(target.findVar("carried"), nullptr);
    EXPECT_EQ(str(target.findVar("carried")->readString()), "along");
    EXPECT_EQ(target.findVar("dropped"), nullptr);

    // Nothing may stay behind here: if the temporary still listed the moved elements, both objects
    // would free them on leaving the scope.
    EXPECT_EQ(temporary.elementList(), nullptr);
    EXPECT_EQ(temporary.getArraySize(), 0);
    EXPECT_EQ(temporary.findVar("carried"), nullptr);
    // The target's native variable went with the swapped table; the temporary's frame frees it.
    EXPECT_EQ(temporary.findVar("kept"), native);
}

TEST_F(TKelnoVarCopyTest, TemporaryReferringToAnObjectMakesTheTargetReferToIt) {
    TKelnoVar x("x");
    TKelnoVar y("y");
    TKelnoVar target("target");
    target.setReference(&y);
    // The target holds the one count on y. Replacing its reference takes that count to 0, which
    // the last check of this test relies on.
    ASSERT_EQ(y.ownLink()->referenceCount, 1);
    TKelnoVar temporary;
    temporary.objectKind = TKelnoVar::objectTemporary;
    temporary.setReference(&x);

    target.writeObject(&temporary);

    EXPECT_EQ(target.readObject(), &x);
    // Comparing the links, and not just the objects behind them, shows that the target joined the
    // link the temporary already used: one count for each of them makes 2.
    EXPECT_EQ(target.reference, x.ownLink());
    EXPECT_EQ(x.ownLink()->referenceCount, 2) << "shared with the temporary";
    EXPECT_EQ(y.ownLink(), nullptr) << "the previous reference was dropped with its last count";
}

TEST_F(TKelnoVarCopyTest, SourceThatIsOrRefersToTheTargetLeavesItReadingAsItself) {
    // If the target simply took over a reference that leads back to it, it would refer to itself
    // and no read could arrive at a value. The table tries this with a plain source, with a
    // temporary one and with the target as its own source.
    struct Case {
        const char* name;
        uint8_t sourceKind;
        bool sourceIsTarget;
    };
    const Case cases[] = {
        {"self-assignment", TKelnoVar::objectPlain, true},
        {"plain source referring to the target", TKelnoVar::objectPlain, false},
        {"temporary source referring to the target", TKelnoVar::objectTemporary, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKelnoVar target("target");
        target.writeString("a,b");
        TKelnoVar source("source");
        source.objectKind = c.sourceKind;
        // The source refers to the target in the self-assignment row as well, although it is not
        // the operand there. Being declared after the target, it is destroyed first and gives back
        // its count while the target still exists.
        source.setReference(&target);
        TKelnoVar* from = c.sourceIsTarget ? &target : &source;

        target.writeObject(from);

        EXPECT_EQ(target.readObject(), &target);
        if (c.sourceIsTarget) {
            // Self-assignment must be noticed before old content is dropped; otherwise the
            // elements to be copied would already be gone.
            EXPECT_EQ(elementTexts(target), (std::vector<std::string>{"a", "b"}));
        } else {
            EXPECT_EQ(target.reference, nullptr);
            ASSERT_NE(target.ownLink(), nullptr);
            EXPECT_EQ(target.ownLink()->referenceCount, 1) << "only the source still counts";
        }
    }
}

TEST_F(TKelnoVarCopyTest, NullSourceDropsElementsVariablesAndReferenceButKeepsTheValue) {
    struct Case {
        const char* name;
        void (*apply)(TKelnoVar&);
    };
    // Both entry points have to treat null alike, so they run through the same checks.
    const Case cases[] = {
        {"copyFrom", [](TKelnoVar& v) { v.copyFrom(nullptr); }},
        {"writeObject", [](TKelnoVar& v) { v.writeObject(nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKelnoVar parent("parent");
        TKelnoVar* v = parent.insertArrayCellFloat(-1, 5);
        v->insertArrayCell(-1, new TKelnoVar("one"));
        v->insertArrayCell(-1, new TKelnoVar("two"));
        // Kind and number are set by hand after the insertions. The object then has two elements
        // and the number 5 at once, and the test can tell which of them a null source removes.
        v->valueKind = TKelnoVar::valueNumber;
        v->number = 5;
        v->createVar("script")->writeFloat(1);
        TKelnoVar* native = makeNative("native");
        v->ownVariables()->add(native);
        // Reading builds the parent's joined text and marks it valid. Without this step textValid
        // could be 0 from the start, and the final check would prove nothing.
        parent.readString();
        ASSERT_EQ(parent.textValid, 1);

        c.apply(*v);

        EXPECT_EQ(v->readFloat(), 5);
        EXPECT_EQ(v->getArraySize(), 0);
        EXPECT_EQ(v->findVar("script"), nullptr);
        EXPECT_EQ(v->findVar("native"), native) << "native variables stay";
        EXPECT_EQ(parent.textValid, 0) << "the array above must rebuild its text";
    }
}

// --- copyFrom ---------------------------------------------------------------------------------------

TEST_F(TKelnoVarCopyTest, CopyKeepsNativeVariablesCopiesTheRestAndDropsOldScriptVariables) {
    TKelnoVar source("source");
    source.createVar("a")->writeString("from a");
    source.createVar("b")->writeString("from b");
    TKelnoVar target("target");
    TKelnoVar* nativeB = makeNative("b");
    // The native has the same name as a source variable. The source's b must neither replace it
    // nor write its text into it.
    target.ownVariables()->add(nativeB);
    target.createVar("c")->writeString("old");

    target.copyFrom(&source);

    EXPECT_EQ(target.findVar("b"), nativeB);
    EXPECT_EQ(str(nativeB->readString()), "") << "the native keeps its own value";
    ASSERT_NE(target.findVar("a"), nullptr);
    EXPECT_NE(target.findVar("a"), source.findVar("a"));
    EXPECT_EQ(str(target.findVar("a")->readString()), "from a");
    EXPECT_EQ(target.findVar("c"), nullptr);
    // The two are the native b and the copied a: c was dropped, and b did not get a second entry.
    EXPECT_EQ(target.variables->count(), 2);
}

// Two objects with script states; the source has a compiled script that joined two classes.
class TKelnoVarCopyStatefulTest : public TKelnoVarCopyTest {
protected:
    void SetUp() override {
        // The state comes first because setMaxLoopLimit has no effect on an object without one.
        // The limit of 500 and the switched-off logging differ from the 10000 and true of an
        // untouched object with a state, so a setting that fails to travel is noticed.
        source.createScriptState();
        source.setTimeout(3);
        source.setMaxLoopLimit(500);
        source.setLogMissingFunctions(false);
        auto* script = new TScript("");
        // The class list is an ordinary variable of the compiled script. Its text is what the copy
        // hands to setJoinedClasses for the target.
        script->createVar("joinedclasses")->writeString("a,b");
        source.setCompiledScript(script);
        source.setPaused(true);
    }
    // Belongs to the derived fixture, so it is destroyed before the machine double in the base.
    TKelnoVar source{"source"};
};

TEST_F(TKelnoVarCopyStatefulTest, ScriptStateFieldsTravelAndInitializedStaysQuiet) {
    TScriptUniverse universe;
    universe.machine = new RecordingScriptMachine;
    TKelnoVar runner("runner");
    runner.createScriptState();
    // A running object with a state gives diagnostics somewhere to go, and the flag set next asks
    // for reports about writes to read-only properties. Without both, the empty diagnostics list
    // checked further down would say little.
    universe.machine->currentObject = &runner;
    scriptlogwritetoreadonly = true;

    TKelnoVar target("target");
    target.createScriptState();
    ASSERT_FALSE(target.isScriptInitialized());
    ASSERT_TRUE(source.isScriptInitialized());

    target.copyFrom(&source);
    // Reset before the runner leaves the scope: it is declared after the universe and so is
    // destroyed first, which would leave the machine with a dangling pointer.
    universe.machine->currentObject = nullptr;

    EXPECT_DOUBLE_EQ(target.getTimeout(), 3);
    EXPECT_TRUE(target.isPaused());
    EXPECT_EQ(target.getMaxLoopLimit(), 500);
    EXPECT_FALSE(target.getLogMissingFunctions());
    EXPECT_EQ(machine.count("setJoinedClasses", &target), 1);
    ASSERT_FALSE(machine.calls().empty());
    // The count has shown that there is one such call; the loop picks it out from the other
    // recorded calls to compare its argument.
    for (const auto& call : machine.calls()) {
        if (call.what == "setJoinedClasses") {
            EXPECT_EQ(call.first, "a,b");
        }
    }
    EXPECT_FALSE(target.isScriptInitialized());
    EXPECT_TRUE(machine.diagnostics().empty()) << "the refused read-only property is not reported";
    EXPECT_EQ(target.findVar("initialized"), nullptr) << "properties never become variables";
}

TEST_F(TKelnoVarCopyStatefulTest, NameTravelsOnlyWhereTheNamePropertyAcceptsIt) {
    struct Case {
        const char* name;
        const char* targetName;
        bool element;
        const char* expected;
    };
    // The name property takes a new name if the object has none yet or is an array element. A
    // free-standing object that has a name refuses it, so a copy does not rename it.
    const Case cases[] = {
        {"named object keeps its name", "target", false, "target"},
        {"unnamed object takes the name", "", false, "source"},
        {"array element takes the name", "cell", true, "source"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKelnoVar array("array");
        // Made on the heap because the owner differs by row: as an element it is freed by the
        // array, otherwise the test deletes it after the checks.
        TKelnoVar* target = new TKelnoVar(c.targetName);
        if (c.element) {
            array.insertArrayCell(-1, target);
        }
        target->createScriptState();
        target->copyFrom(&source);
        EXPECT_EQ(str(target->name), c.expected);
        if (!c.element) delete target;
    }
}

// While no script runs, the error list property hands out an array nobody else frees: the copy
// owns it. The leak checker of the sanitizer build catches an array left behind.
TEST(TKelnoVarCopyWithoutMachineTest, ErrorListReadForTheCopyIsFreed) {
    // Created without an argument, unlike a seam that is given an implementation, so the copy runs
    // with no machine services to take charge of the array it reads.
    ScopedSeam<MachineServices> none;
    TKelnoVar source("source");
    source.createScriptState();
    source.scriptState->scriptErrors = new TStringList;
    source.scriptState->scriptErrors->add("line 1: oops");
    // A class without the property: the value lands in a variable of that name.
    static TProperties* const bare = new TProperties("KelnoVarCopyTestBare", "");
    TKelnoVar target;
    // Must be set before the copy: the class table decides whether a copied value goes to a
    // property or becomes a variable.
    target.classTable = bare;

    target.copyFrom(&source);

    ASSERT_NE(target.findVar("scripterrors"), nullptr) << "a class without the property gets a variable";
    EXPECT_EQ(str(target.findVar("scripterrors")->getArrayCellString(0)), "line 1: oops");
}

// An array assigned into one of its own elements (or a variable of one): the element takes the
// array as it was, and nothing ends up owning itself (the leak checker sees any cycle).
TEST_F(TKelnoVarCopyTest, AssigningAnObjectIntoItsOwnContentsTakesASnapshot) {
    // A plain source is normally copied and a temporary one moved. Moving the array into its own
    // element would make the element own its parent, so the temporary has to be copied here too.
    for (uint8_t kind : {TKelnoVar::objectPlain, TKelnoVar::objectTemporary}) {
        SCOPED_TRACE(kind == TKelnoVar::objectPlain ? "plain" : "temporary");
        auto* array = new TKelnoVar("a");
        array->objectKind = kind;
        array->insertArrayCellFloat(-1, 1);
        array->insertArrayCellFloat(-1, 2);
        TKelnoVar* first = array->getArrayCellObject(0);
        first->writeObject(array);
        // Still two elements, with first in its old place: even the temporary keeps its content
        // when the receiver lies inside it.
        ASSERT_EQ(array->getArraySize(), 2);
        EXPECT_EQ(array->getArrayCellObject(0), first);
        ASSERT_EQ(first->getArraySize(), 2);
        // The element holds 1 and 2, the values from before the assignment. Had the copy seen its
        // own half-written result, cell 0 would already be an array.
        EXPECT_EQ(first->getArrayCellFloat(0), 1);
        EXPECT_EQ(first->getArrayCellFloat(1), 2);

        // The receiver now lies one step deeper, in a variable of an element, so comparing the
        // source with the receiver's direct parent would not be enough to notice the overlap.
        TKelnoVar* deep = array->getArrayCellObject(1)->createVar("x");
        deep->writeObject(array);
        EXPECT_EQ(deep->getArraySize(), 2);
        delete array;
    }
}

TEST_F(TKelnoVarCopyTest, DeepNestingIsCutWithoutExhaustingTheStack) {
    // Far deeper than the native stack could follow one frame per level.
    constexpr int depth = 200000;
    // Built from the bottom up, so that no insertion walks a long chain of parents.
    auto* root = new TKelnoVar("level");
    root->writeString("bottom");
    for (int i = 0; i < depth; ++i) {
        auto* outer = new TKelnoVar("level");
        outer->insertArrayCell(-1, root);
        root = outer;
    }

    // Opened after the chain is built, so the captured lines come from the copy and not from the
    // construction.
    testing_support::LogCapture log;
    TKelnoVar* copy = root->clone();

    bool logged = false;
    for (const std::string& line : log.texts()) logged |= line.find("256 nested levels") != std::string::npos;
    EXPECT_TRUE(logged);
    int copiedDepth = 0;
    for (TKelnoVar* v = copy; v->getArraySize() > 0; v = v->getArrayCellObject(0)) ++copiedDepth;
    // The range leaves a few levels of play for where the counting starts, but the copy may not go
    // deeper than the 256 levels named in the log line.
    EXPECT_GE(copiedDepth, 250);
    EXPECT_LE(copiedDepth, 256);
    delete copy;
    // Also part of the check: taking down a chain of 200000 levels must not use one stack frame
    // per level either.
    delete root;
}

// --- copyVarsFrom, dropArray, text entries -------------------------------------------------------------

TEST_F(TKelnoVarCopyTest, CopyVarsFromReplacesOnlyPlainVariables) {
    TKelnoVar source("source");
    // The names cover the possible meetings: shared is on both sides, added just on the source,
    // gone just on the target, and each side has a native with a name of its own.
    source.createVar("shared")->writeString("new");
    source.createVar("added")->writeFloat(2);
    source.ownVariables()->add(makeNative("sourceNative"));
    TKelnoVar target("target");
    target.writeString("keep,me");
    TKelnoVar* ownNative = makeNative("ownNative");
    target.ownVariables()->add(ownNative);
    target.createVar("shared")->writeString("old");
    target.createVar("gone");

    target.copyVarsFrom(&source);

    EXPECT_EQ(target.findVar("ownNative"), ownNative);
    ASSERT_NE(target.findVar("shared"), nullptr);
    EXPECT_EQ(str(target.findVar("shared")->readString()), "new");
    ASSERT_NE(target.findVar("added"), nullptr);
    EXPECT_EQ(target.findVar("added")->readFloat(), 2);
    EXPECT_EQ(target.findVar("gone"), nullptr);
    EXPECT_EQ(target.findVar("sourceNative"), nullptr) << "native variables of the source are not copied";
    EXPECT_EQ(elementTexts(target), (std::vector<std::string>{"keep", "me"})) << "the value is not touched";

    // Null acts like a source without variables. The target held ownNative, shared and added, so
    // the count falls from 3 to 1.
    target.copyVarsFrom(nullptr);
    EXPECT_EQ(target.variables->count(), 1) << "null clears all but the natives";
}

TEST_F(TKelnoVarCopyTest, DropArrayDeletesTheListAndKeepsTheText) {
    TKelnoVar v("v");
    v.writeString("a,b");
    // Reading first makes sure the joined text is up to date, so nothing is lost when the elements
    // it was built from are deleted.
    v.readString();
    v.dropArray();
    EXPECT_EQ(v.elementList(), nullptr);
    EXPECT_EQ(v.arrayMarker, 0);
    EXPECT_EQ(v.textValid, 1);
    EXPECT_EQ(str(v.readString()), "a,b");
    // A value that never had a list must accept the call too and still count its text as valid.
    TKelnoVar empty;
    empty.dropArray();
    EXPECT_EQ(empty.textValid, 1);
}

TEST_F(TKelnoVarCopyTest, TextEntriesHaveTheShapeOfAnXmlTextElement) {
    TKelnoVar v("v");
    // The comma is deliberate: writeString would split such a text into two cells, while an entry
    // has to give it back whole.
    v.addTextEntry("title", "Hello, world");
    ASSERT_EQ(v.getArraySize(), 1);
    TKelnoVar* entry = v.getArrayCellObject(0);
    EXPECT_EQ(str(entry->name), "title");
    ASSERT_EQ(entry->getArraySize(), 1);
    EXPECT_EQ(str(entry->getArrayCellObject(0)->name), "text");
    // The name is found in spite of the different case, and the text comes from the inner element,
    // two levels below v.
    EXPECT_EQ(str(v.getTextEntry("TITLE")), "Hello, world");
    EXPECT_EQ(str(v.getTextEntry("missing")), "");
    v.addArrayMember("bare");
    EXPECT_EQ(str(v.getTextEntry("bare")), "") << "an element without a text element gives nothing";

    TKelnoVar* native = makeNative("native");
    native->addTextEntry("title", "x");
    EXPECT_EQ(native->getArraySize(), 0);
    delete native;
}

// --- TVarWrapper ------------------------------------------------------------------------------------

TEST_F(TKelnoVarCopyTest, WrapperOfAnObjectWithoutVariablesSharesTheTableMadeForIt) {
    // The wrapped object has never held a variable: the two must still show one table, whichever
    // of them adds the first variable.
    TKelnoVar wrapped("wrapped");
    // Wrapping has to create the missing table in the wrapped object at once. If each side made
    // its own table later, a variable added through one would stay invisible to the other.
    auto* wrapper = new TVarWrapper(&wrapped);
    ASSERT_TRUE(wrapped.hasOwnVariables());
    EXPECT_EQ(wrapper->variables.get(), wrapped.variables.get());
    wrapper->setVarPath("a=1");
    ASSERT_NE(wrapped.findVar("a"), nullptr);
    EXPECT_EQ(wrapped.findVar("a")->readFloat(), 1);
    wrapped.setVarPath("b=2");
    EXPECT_EQ(wrapper->findVar("b"), wrapped.findVar("b"));
    delete wrapper;
    EXPECT_EQ(wrapped.variables->count(), 2) << "deleting the wrapper leaves the table to its owner";
}

TEST_F(TKelnoVarCopyTest, WrapperShowsAndChangesTheWrappedVariablesAndLeavesThemWhenDeleted) {
    TKelnoVar wrapped("wrapped");
    wrapped.createVar("a")->writeFloat(1);
    TKelnoVar* native = makeNative("native");
    wrapped.ownVariables()->add(native);

    auto* wrapper = new TVarWrapper(&wrapped);
    EXPECT_EQ(str(wrapper->name), "wrapped");
    EXPECT_EQ(wrapper->objectKind, TKelnoVar::objectNative);
    EXPECT_EQ(wrapper->findVar("a"), wrapped.findVar("a"));
    // The caller owns the returned list. The table holds a and the native, but with these
    // arguments just the script variable is named.
    TStringList* names = wrapper->listVarNames(false, true, false);
    ASSERT_EQ(names->count(), 1);
    EXPECT_EQ(str(names->at(0)), "a");
    delete names;

    // One path makes two levels: b in the shared table, then c inside b.
    wrapper->setVarPath("b.c=2");
    ASSERT_NE(wrapped.findVar("b"), nullptr);
    EXPECT_EQ(wrapped.findVar("b")->findVar("c")->readFloat(), 2);
    wrapper->writeFloat(5);
    EXPECT_EQ(wrapper->readFloat(), 0) << "value writes on the wrapper are ignored";

    // Clearing through the wrapper empties the wrapped object's own table in place.
    wrapper->clearScriptVars();
    EXPECT_EQ(wrapped.findVar("a"), nullptr);
    EXPECT_EQ(wrapped.findVar("native"), native);
    // Written after the clearing on purpose. Had the wrapper switched to a new table, d would be
    // stored there and would vanish with the wrapper.
    wrapper->setVarPath("d=4");

    delete wrapper;
    ASSERT_NE(wrapped.findVar("d"), nullptr);
    EXPECT_EQ(wrapped.findVar("d")->readFloat(), 4);
    EXPECT_EQ(wrapped.findVar("native"), native);
}

}  // namespace

}  // namespace t_kelno_var_copy_test

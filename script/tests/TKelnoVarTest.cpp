/*
 * Exercises one script variable object through its whole life: values and their cached texts,
 * arrays of child elements, references, destruction, assignment and event delivery. Writes decide
 * the value kind and may build an element list, reads make the text lazily, and a change in an
 * element marks the texts of the arrays above it stale. References go through a link object shared
 * by everyone who refers to the same target, so a reader can outlive the target and then reads
 * nothing. Many cases look directly at fields such as textValid, extras and reference, because the
 * rules they check do not show in the values read. Tests about named objects, orphaned links or
 * the current player run with an open universe, the others mostly without one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "script/TKelnoVar.h"
#include "script/TKelnoVarLink.h"
#include "script/TKelnoVarProperties.h"
#include "script/TProperties.h"
#include "script/TScriptMachine.h"
#include "script/TScriptUniverse.h"
#include "script/tests/ElementTexts.h"
#include "script/tests/ScriptMachineDouble.h"
#include "testing/script/TestUniverse.h"

// Everything below is local to this file (the tests build in unity batches).
namespace t_kelno_var_test {

using script_testing::RecordingScriptMachine;
using script_testing::ScriptMachineDouble;

using script_testing::elementTexts;

namespace {

// Copies by length, so the result does not depend on a terminator, and gives the expectations a
// type that gtest can compare and print.
std::string str(const TString& text) {
    return std::string(text.text(), text.length());
}

// A class table whose native objects accept value writes.
TProperties* writableTable() {
    // Built on the first call and never deleted, so it outlives each variable that a test points
    // at it.
    static TProperties* const table = [] {
        auto* t = new TProperties("TKelnoVarTestWritable", "TKelnoVar");
        // This flag separates the two kinds of native: with it set isReadOnly() is false, while a
        // native with the default table refuses value writes.
        t->writesAllowed = 1;
        return t;
    }();
    return table;
}

class KelnoVarTest : public ::testing::Test {
protected:
    // As a fixture member it exists before the test body starts and is destroyed only after the
    // body's local variables are gone.
    ScriptMachineDouble machine;
};

// A current universe with a recording machine, torn down after each test.
class KelnoVarUniverseTest : public KelnoVarTest {
protected:
    void SetUp() override { universe = testUniverse.open(new RecordingScriptMachine); }
    // Runs as well after the test that takes the universe out with release() and deletes it, so
    // close() also has to cope with holding none.
    void TearDown() override {
        testUniverse.close();
        EXPECT_EQ(currentUniverse, nullptr);
    }
    testing_support::TestUniverse testUniverse;
    TScriptUniverse* universe = nullptr;
};

// --- plain values ------------------------------------------------------------------------------

TEST_F(KelnoVarTest, NewObjectReadsAsNothingAndItself) {
    TKelnoVar v("v");
    EXPECT_EQ(v.readFloat(), 0);
    EXPECT_EQ(str(v.readString()), "");
    // An object that refers to nothing is its own object value; nullptr is kept for a reference
    // whose target is gone or cannot be reached.
    EXPECT_EQ(v.readObject(), &v);
    EXPECT_EQ(v.valueKind, TKelnoVar::valueNone);
    EXPECT_EQ(v.tickStamp(), -1);
    EXPECT_EQ(v.eventVariables, 0);
    EXPECT_EQ(v.classTable, TKelnoVarProperties::get());
    EXPECT_EQ(str(v.getObjectType()), "TKelnoVar");
    EXPECT_NE(v.variables, nullptr);
    EXPECT_EQ(v.scriptState, nullptr);
}

// The rarely set fields live in a record of their own, so that a plain variable stays small: the
// everyday work of a member (value writes, copies, array cells, its step's tick stamp, referring to
// other objects) makes none, and each field reads its default until set.
TEST_F(KelnoVarTest, RareFieldsMakeTheirRecordOnlyWhenSet) {
    TKelnoVar v("v");
    TKelnoVar other("other");
    v.writeFloat(3);
    v.writeString("text");
    v.insertArrayCellFloat(-1, 1);
    v.setMemberFloat("x", 2);
    // Unpinning something that was never pinned must not create the record just to store a zero.
    v.unpin();
    v.setTickStamp(5);
    EXPECT_EQ(v.tickStamp(), 5);
    // Minus one is the unset stamp. It is put back here so that the read after the pins below can
    // show that making the record leaves the stamp alone.
    v.setTickStamp(-1);
    TKelnoVar holder;
    holder.setReference(&other);
    std::unique_ptr<TKelnoVar> copy(v.clone());
    EXPECT_EQ(v.extras, nullptr);
    EXPECT_EQ(copy->extras, nullptr);
    EXPECT_EQ(holder.extras, nullptr) << "the referring side keeps only its reference";
    EXPECT_EQ(v.pinCount(), 0);
    EXPECT_EQ(v.sortKey(), nullptr);
    EXPECT_EQ(v.joinedObjects(), nullptr);
    EXPECT_EQ(v.ownLink(), nullptr);

    // The referred-to object keeps its link in the record, and the last reference takes it away.
    ASSERT_NE(other.extras, nullptr);
    EXPECT_EQ(holder.reference, other.ownLink());
    holder.clearReference();
    EXPECT_EQ(other.ownLink(), nullptr);

    v.pin();
    v.pin();
    ASSERT_NE(v.extras, nullptr);
    EXPECT_EQ(v.pinCount(), 2);
    EXPECT_EQ(v.tickStamp(), -1);
    // Three unpins against two pins: the count goes 2, 1, 0 and then stays at 0.
    v.unpin();
    v.unpin();
    v.unpin();
    EXPECT_EQ(v.pinCount(), 0) << "unpinning never goes below nothing";
    v.setTickStamp(7);
    EXPECT_EQ(v.tickStamp(), 7);
    // The source has its record by now, unlike at the first clone, so this shows that cloning does
    // not carry the record over.
    std::unique_ptr<TKelnoVar> later(v.clone());
    EXPECT_EQ(later->extras, nullptr) << "pins and ticks belong to the object, not to its value";
}

TEST_F(KelnoVarTest, NumberTexts) {
    struct Case {
        const char* name;
        double value;
        const char* text;
    };
    // Magnitudes under 0.0001 are written as a plain 0 without a sign, so -0.00009 gives "0" and
    // not "-0", while 0.0001 itself keeps its digits. Not-a-number also reads "0", yet the value
    // kind stays number in each case.
    const std::vector<Case> cases = {
        {"tiny positive", 0.00005, "0"},
        {"tiny negative", -0.00009, "0"},
        {"fraction", 2.5, "2.5"},
        {"negative integer", -3, "-3"},
        {"just above the tiny range", 0.0001, "0.0001"},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKelnoVar v;
        v.writeFloat(c.value);
        EXPECT_EQ(v.valueKind, TKelnoVar::valueNumber);
        EXPECT_EQ(str(v.readString()), c.text);
    }
}

TEST_F(KelnoVarTest, NumberTextIsMadeOnceAndKeptUntilTheNextWrite) {
    TKelnoVar v;
    v.writeFloat(2.5);
    EXPECT_TRUE(v.text.isEmpty()) << "the text is made on the first read, not on the write";
    EXPECT_EQ(v.readFloat(), 2.5);
    TString first = v.readString();
    TString second = v.readString();
    // Equal characters would not reveal a rebuild, so the check is that both reads share one
    // buffer.
    EXPECT_TRUE(first.sharesBufferWith(second)) << "a second read rebuilt the text";
    v.writeFloat(7);
    // The text "2.5" was cached before this write; returning it here would mean that the write had
    // not made it stale.
    EXPECT_EQ(str(v.readString()), "7");
}

TEST_F(KelnoVarTest, WriteStringTable) {
    struct Case {
        const char* name;
        const char* text;
        uint8_t arrayMarker;
        std::vector<std::string> elements;
        double number;
    };
    // A text becomes a list when it has a comma or quotes and no blank outside quotes: "x," is a
    // list of one, but "a b,c" stays plain text because of its blank. A text that is no number
    // reads -1, whereas the empty text reads 0. A list is read as a number by its whole text, so
    // "a,b,c" gives -1.
    const std::vector<Case> cases = {
        {"comma list", "a,b,c", 3, {"a", "b", "c"}, -1},
        {"one token with trailing comma", "x,", 3, {"x"}, -1},
        {"quoted text with a blank", "\"a b\"", 3, {"a b"}, -1},
        {"plain word", "abc", 0, {}, -1},
        {"blank inside an unquoted token", "a b,c", 0, {}, -1},
        {"number text", "5", 0, {}, 5},
        {"zero", "0", 0, {}, 0},
        {"hexadecimal", "0x10", 0, {}, 16},
        {"true", "true", 0, {}, 1},
        {"empty", "", 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKelnoVar v;
        v.writeString(c.text);
        // List texts count as text too; an array built by inserting cells has the kind valueObject
        // instead.
        EXPECT_EQ(v.valueKind, TKelnoVar::valueText);
        EXPECT_EQ(v.arrayMarker, c.arrayMarker);
        EXPECT_EQ(elementTexts(v), c.elements);
        // An empty vector cannot tell an empty list from no list at all, so the missing list is
        // checked separately.
        if (c.elements.empty()) {
            EXPECT_EQ(v.elementList(), nullptr);
        }
        EXPECT_EQ(v.readFloat(), c.number);
        EXPECT_EQ(str(v.readString()), c.text) << "the written text is the cached text";
        for (int i = 0; i < v.getArraySize(); ++i) {
            EXPECT_EQ(static_cast<TKelnoVar*>(v.elementList()->get(i))->parent, &v);
        }
    }
}

// The comma inside the quotes does not split the outer list, which therefore has two elements and
// not three. The quoted content is parsed by the same rules, so "b,c" turns the second element
// into an array of its own.
TEST_F(KelnoVarTest, QuotedTokenBecomesNestedArray) {
    TKelnoVar v;
    v.writeString("a,\"b,c\"");
    ASSERT_EQ(v.getArraySize(), 2);
    TKelnoVar* inner = v.getArrayCellObject(1);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(elementTexts(*inner), (std::vector<std::string>{"b", "c"}));
}

TEST_F(KelnoVarTest, ArrayTextOverLongerArrayReusesElementObjects) {
    TKelnoVar v;
    v.writeString("1,2,3,4,5");
    ASSERT_EQ(v.getArraySize(), 5);
    std::vector<void*> before;
    // Only the first three are remembered, because the shorter text has no tokens for slots 3 and
    // 4 and their objects do not survive the write.
    for (int i = 0; i < 3; ++i) before.push_back(v.elementList()->get(i));

    v.writeString("a,b,c");
    ASSERT_EQ(v.getArraySize(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(v.elementList()->get(i), before[i]) << "element " << i;
    EXPECT_EQ(elementTexts(v), (std::vector<std::string>{"a", "b", "c"}));
    // The two surplus elements are deleted; LeakSanitizer reports them otherwise.
}

// Both writes must leave no list at all, unlike clearArray(), which keeps an empty one. The number
// and the plain text are tried separately because each has to drop the elements and reset the
// marker.
TEST_F(KelnoVarTest, NumberOrPlainTextOverArrayDropsTheElements) {
    TKelnoVar v;
    v.writeString("a,b");
    v.writeFloat(3);
    EXPECT_EQ(v.elementList(), nullptr);
    EXPECT_EQ(v.arrayMarker, 0);
    EXPECT_EQ(str(v.readString()), "3");

    v.writeString("a,b");
    v.writeString("plain");
    EXPECT_EQ(v.elementList(), nullptr);
    EXPECT_EQ(v.arrayMarker, 0);
}

// --- array texts and invalidation ----------------------------------------------------------

TEST_F(KelnoVarTest, ElementChangeInvalidatesEveryArrayAboveUntilRead) {
    TKelnoVar outer;
    outer.writeString("\"a,b,c\",z");
    TKelnoVar* inner = outer.getArrayCellObject(0);
    ASSERT_NE(inner, nullptr);
    ASSERT_EQ(inner->getArraySize(), 3);
    auto* leaf = static_cast<TKelnoVar*>(inner->elementList()->get(1));
    // A list text is cached as it was written, so both levels start out valid without any rebuild;
    // the quoted part serves as the inner array's text.
    EXPECT_EQ(outer.textValid, 1);
    EXPECT_EQ(inner->textValid, 1);

    // The write lands in the element, whose own text is thereby current, and the staleness climbs
    // from there: first the inner array, then the outer one.
    inner->setArrayCellString(1, "q r");
    EXPECT_EQ(leaf->textValid, 1);
    EXPECT_EQ(inner->textValid, 0);
    EXPECT_EQ(outer.textValid, 0);

    EXPECT_EQ(str(inner->readString()), "a,\"q r\",c");
    EXPECT_EQ(inner->textValid, 1);
    EXPECT_EQ(outer.textValid, 0) << "reading the inner array does not revalidate the outer one";
    // The inner text a,"q r",c contains commas, so it is quoted as a whole and each quote inside
    // it is doubled. That doubling lets the outer text be split again at the right comma.
    EXPECT_EQ(str(outer.readString()), "\"a,\"\"q r\"\",c\",z");
    EXPECT_EQ(outer.textValid, 1);

    // Writing the value an element already holds leaves the cached texts alone.
    leaf->writeString("q r");
    EXPECT_EQ(outer.textValid, 1);
}

TEST_F(KelnoVarTest, RebuiltTextRules) {
    TKelnoVar one;
    one.insertArrayCellString(-1, "x");
    // Without the comma the text would be "x", which writeString takes for a plain word, and the
    // array would be lost when its text is written back.
    EXPECT_EQ(str(one.readString()), "x,") << "one element keeps a trailing comma";

    TKelnoVar withNull;
    withNull.writeString("a,b");
    // Going straight to the list bypasses the variable, so nothing marks the cached text "a,b"
    // stale; invalidateString() has to be called by hand afterwards.
    withNull.elementList()->insert(1, nullptr);
    withNull.invalidateString();
    EXPECT_EQ(str(withNull.readString()), "a,,b") << "a null slot adds nothing between its commas";

    TKelnoVar emptied;
    emptied.writeString("a,b");
    emptied.clearArray();
    EXPECT_NE(emptied.elementList(), nullptr);
    EXPECT_EQ(str(emptied.readString()), "");

    TKelnoVar numbers;
    numbers.insertArrayCellFloat(-1, 0.5);
    numbers.insertArrayCellFloat(-1, 2);
    numbers.insertArrayCellString(-1, "");
    // The quotes keep an empty text apart from a null slot, which leaves nothing between its
    // commas.
    EXPECT_EQ(str(numbers.readString()), "0.5,2,\"\"");
}

TEST_F(KelnoVarTest, NativeObjectNeverRebuildsItsText) {
    TKelnoVar v;
    // The list has to be written while the object is still plain, so that it has both elements and
    // a cached text before it becomes native. The writable table is needed too, or the cell write
    // below would be refused and nothing would go stale.
    v.writeString("a,b");
    v.objectKind = TKelnoVar::objectNative;
    v.classTable = writableTable();
    v.setArrayCellString(0, "z");
    EXPECT_EQ(v.textValid, 0);
    EXPECT_EQ(str(v.getArrayCellString(0)), "z");
    // The cell already holds "z", but a native object returns its last text even though textValid
    // is 0.
    EXPECT_EQ(str(v.readString()), "a,b");
}

// --- references ----------------------------------------------------------------------------------

TEST_F(KelnoVarTest, ReferenceReadsTheTargetUntilItIsDestroyed) {
    TKelnoVar target("t");
    target.writeFloat(4);
    TKelnoVar ref;
    ref.setReference(&target);
    EXPECT_EQ(ref.valueKind, TKelnoVar::valueObject);
    EXPECT_EQ(ref.readFloat(), 4);
    EXPECT_EQ(str(ref.readString()), "4");
    EXPECT_EQ(ref.readObject(), &target);
    ASSERT_NE(target.ownLink(), nullptr);
    EXPECT_EQ(ref.reference, target.ownLink());
    // The link carries the target's name itself; a universe files orphaned links under that name
    // once the target is gone.
    EXPECT_EQ(str(target.ownLink()->name), "t");

    target.destroy();
    EXPECT_EQ(ref.readFloat(), 0);
    EXPECT_EQ(str(ref.readString()), "");
    // A dead target gives nullptr and not the reference itself, so callers can tell it from a
    // variable that never referred to anything.
    EXPECT_EQ(ref.readObject(), nullptr);
}

TEST_F(KelnoVarTest, LastReferenceDeletesTheLink) {
    // The count is static and may include links from elsewhere, so the checks compare with this
    // starting value and not with zero.
    const int linksBefore = TKelnoVarLink::liveCount();
    // On the heap, because it has to die while b still refers to it.
    auto* target = new TKelnoVar("t");
    {
        TKelnoVar a;
        TKelnoVar b;
        a.setReference(target);
        b.setReference(target);
        EXPECT_EQ(TKelnoVarLink::liveCount(), linksBefore + 1) << "references share one link";
        EXPECT_EQ(target->ownLink()->referenceCount, 2);
        a.setReference(target);
        EXPECT_EQ(target->ownLink()->referenceCount, 2)
            << "referring to the same target again counts nothing";
        a.clearReference();
        EXPECT_EQ(target->ownLink()->referenceCount, 1);

        delete target;  // the link now has no target and waits for b
        EXPECT_EQ(TKelnoVarLink::liveCount(), linksBefore + 1);
        EXPECT_EQ(b.readObject(), nullptr);
    }
    // Leaving the block destroyed b, which took the count from 1 to 0 and deleted the link that no
    // longer had a target.
    EXPECT_EQ(TKelnoVarLink::liveCount(), linksBefore);

    TKelnoVar alive("alive");
    {
        TKelnoVar c;
        c.setReference(&alive);
        c.writeFloat(1);  // every write drops the reference
        EXPECT_EQ(c.reference, nullptr);
    }
    EXPECT_EQ(alive.ownLink(), nullptr) << "the last reference takes the link from a live target too";
    EXPECT_EQ(TKelnoVarLink::liveCount(), linksBefore);
}

TEST_F(KelnoVarTest, SetReferenceToSelfOrNull) {
    TKelnoVar v;
    v.writeFloat(3);
    // A self reference is ignored outright: the number stays and no link is made. Accepting it
    // would create a cycle of one step.
    v.setReference(&v);
    EXPECT_EQ(v.valueKind, TKelnoVar::valueNumber);
    EXPECT_EQ(v.readFloat(), 3);
    EXPECT_EQ(v.ownLink(), nullptr);

    // Null is not ignored: it replaces the number by an object value without a target, which then
    // reads as the variable itself.
    v.setReference(nullptr);
    EXPECT_EQ(v.valueKind, TKelnoVar::valueObject);
    EXPECT_EQ(v.readObject(), &v);

    // A reference whose target died is dropped by setReference(null) as well.
    auto* target = new TKelnoVar;
    TKelnoVar w;
    w.setReference(target);
    delete target;
    // Until here w reads nullptr through a link with no target. Letting go of that link is what
    // makes w read as itself again.
    w.setReference(nullptr);
    EXPECT_EQ(w.reference, nullptr);
    EXPECT_EQ(w.readObject(), &w);
}

TEST_F(KelnoVarTest, ReferencesAreFollowedToTheEnd) {
    TKelnoVar c("c");
    c.writeString("end");
    TKelnoVar b;
    b.setReference(&c);
    TKelnoVar a;
    a.setReference(&b);
    EXPECT_EQ(a.readObject(), &c);
    EXPECT_EQ(str(a.readString()), "end");
    // The number is read from the last object in the chain too, and "end" is no number, hence -1
    // and not 0.
    EXPECT_EQ(a.readFloat(), -1);
}

// Following a to b and back to a would never end, so all three kinds of read must notice the loop
// and give their empty result. Once b lets go, the chain ends at b and a reads it normally.
TEST_F(KelnoVarTest, ReferenceCycleReadsAsNothingInsteadOfOverflowing) {
    TKelnoVar a;
    TKelnoVar b;
    a.setReference(&b);
    b.setReference(&a);
    EXPECT_EQ(a.readObject(), nullptr);
    EXPECT_EQ(a.readFloat(), 0);
    EXPECT_EQ(str(a.readString()), "");
    b.clearReference();
    EXPECT_EQ(a.readObject(), &b);
}

// --- destroy and delete -----------------------------------------------------------------------

TEST_F(KelnoVarUniverseTest, DestroyDetachesTheObjectEverywhere) {
    auto* obj = new TKelnoVar("obj");
    // The state, the sort key and the reference below give destroy() something to detach in each
    // place that is checked afterwards.
    obj->createScriptState();
    obj->ensureSortKey();
    TKelnoVar ref;
    ref.setReference(obj);
    // Fetched beforehand because ownLink() is null after destroy(). The link itself stays alive as
    // long as ref holds it.
    TKelnoVarLink* link = obj->ownLink();
    TKelnoVar other("other");
    currentPlayer = obj;
    basePlayer = obj;
    currentNPC = obj;
    baseNPC = &other;

    obj->destroy();
    EXPECT_EQ(obj->destroyed, 1);
    EXPECT_EQ(machine.count("onObjectDestroyed", obj), 1);
    EXPECT_EQ(machine.count("forgetObject", obj), 1);
    EXPECT_EQ(obj->ownLink(), nullptr);
    EXPECT_EQ(link->target, nullptr);
    EXPECT_EQ(universe->orphanedLinks->find("obj"), link);
    EXPECT_EQ(obj->sortKey(), nullptr);
    EXPECT_EQ(currentPlayer, nullptr);
    EXPECT_EQ(basePlayer, nullptr);
    EXPECT_EQ(currentNPC, nullptr);
    EXPECT_EQ(baseNPC, &other) << "a pointer to another object stays";
    // This global points at a local variable, so it must not outlast the test body.
    baseNPC = nullptr;

    // The orphaned link leaves the table when its last reference goes.
    delete obj;
    ref.clearReference();
    EXPECT_EQ(universe->orphanedLinks->count(), 0);
}

TEST_F(KelnoVarUniverseTest, DestroyingANativeObjectOnlyTakesItOutOfTheNamedObjects) {
    auto* native = new TKelnoVar("native");
    native->objectKind = TKelnoVar::objectNative;
    auto* plain = new TKelnoVar("plain");
    universe->ownVariables()->add(native);
    universe->ownVariables()->add(plain);

    native->destroy();
    plain->destroy();
    EXPECT_EQ(universe->findVar("native"), nullptr);
    EXPECT_EQ(universe->findVar("plain"), plain) << "plain objects stay where their owner keeps them";
    EXPECT_EQ(native->name, "native") << "the object itself is still alive";
    // Once out of the named objects the native has no other holder, so the test frees it. The
    // plain one is still listed and must not be deleted here.
    delete native;
}

TEST_F(KelnoVarUniverseTest, DeletingAnObjectTakesItOutOfTheActiveList) {
    auto* obj = new TKelnoVar;
    TKelnoVar other;
    universe->activeList->add(obj);
    universe->activeList->add(&other);
    // The destructor goes by this flag to decide whether it must leave the active list, so the
    // test sets it by hand after adding the object.
    obj->inActiveList = 1;
    delete obj;
    ASSERT_EQ(universe->activeList->count(), 1);
    EXPECT_EQ(universe->activeList->get(0), &other);
    // Not flagged as listed, so it would stay behind when it goes out of scope; the universe's
    // teardown reads what its list holds.
    universe->activeList->remove(&other);
}

TEST_F(KelnoVarUniverseTest, UniverseTeardownKeepsLinksThatValuesOutsideStillHold) {
    const int linksBefore = TKelnoVarLink::liveCount();
    auto* outside = new TKelnoVar;
    auto* named = new TKelnoVar("named");
    universe->ownVariables()->add(named);
    outside->setReference(named);
    // Second case: the target dies first, which orphans its link, and then the only holder dies,
    // which must take the link out of the universe's table before teardown reads it.
    auto* gone = new TKelnoVar("gone");
    auto* holder = new TKelnoVar;
    holder->setReference(gone);
    delete gone;
    delete holder;
    EXPECT_EQ(universe->orphanedLinks->count(), 0);

    // The universe is taken from its helper and deleted within the test, so that what remains
    // afterwards can be checked. Its named object dies with it, and the one link left is the one
    // that outside still holds.
    delete testUniverse.release();
    universe = nullptr;
    EXPECT_EQ(currentUniverse, nullptr);
    EXPECT_EQ(outside->readObject(), nullptr);
    EXPECT_EQ(TKelnoVarLink::liveCount(), linksBefore + 1);
    delete outside;
    EXPECT_EQ(TKelnoVarLink::liveCount(), linksBefore);
}

TEST_F(KelnoVarTest, DeletingTheCurrentUniverseClearsThePointer) {
    auto* first = new TScriptUniverse;
    EXPECT_EQ(currentUniverse, first);
    auto* second = new TScriptUniverse;
    EXPECT_EQ(currentUniverse, first) << "only the first universe becomes current";
    // Deleting a universe that is not current must leave the pointer alone; only the current one
    // clears it.
    delete second;
    EXPECT_EQ(currentUniverse, first);
    delete first;
    EXPECT_EQ(currentUniverse, nullptr);
}

TEST_F(KelnoVarTest, DestroyWithoutUniverseLeavesTheLinkToItsReferences) {
    const int linksBefore = TKelnoVarLink::liveCount();
    auto* obj = new TKelnoVar("obj");
    TKelnoVar ref;
    ref.setReference(obj);
    // There is no table of orphaned links to enter here, so the link is kept by the count of its
    // references alone, and clearing the last one must delete it.
    delete obj;
    EXPECT_EQ(ref.readObject(), nullptr);
    ref.clearReference();
    EXPECT_EQ(TKelnoVarLink::liveCount(), linksBefore);
}

TEST_F(KelnoVarTest, ElementDeletedFromOutsideLeavesItsArray) {
    TKelnoVar array;
    array.writeString("a,b,c");
    // The element's destructor has to find its array and take itself out; otherwise the list would
    // keep a dangling pointer that the array's own cleanup would meet.
    delete static_cast<TKelnoVar*>(array.elementList()->get(1));
    EXPECT_EQ(elementTexts(array), (std::vector<std::string>{"a", "c"}));
}

TEST_F(KelnoVarTest, ScriptRenameRule) {
    struct Case {
        const char* name;
        const char* oldName;
        bool element;
        bool renamed;
    };
    const std::vector<Case> cases = {
        {"unnamed object", "", false, true},
        {"named element", "old", true, true},
        {"named object", "old", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKelnoVar array;
        auto* v = new TKelnoVar(c.oldName);
        // Inserting hands the object to the array, which frees it at the end of the round. The
        // test deletes only those it did not insert.
        if (c.element) array.insertArrayCell(-1, v);
        EXPECT_EQ(v->setScriptName("new"), c.renamed);
        EXPECT_EQ(str(v->name), c.renamed ? "new" : c.oldName);
        if (!c.element) delete v;
    }
}

// --- read-only natives ------------------------------------------------------------------------

class ReadOnlyNativeTest : public KelnoVarTest, public ::testing::WithParamInterface<bool> {};

// Runs the same writes on a native with and without the writable table. A refused write must leave
// the value exactly as it was, so the read-only run keeps seeing "a,b", whose texts all read -1 as
// numbers.
TEST_P(ReadOnlyNativeTest, ValueWritesDependOnTheClassTable) {
    const bool writable = GetParam();
    TKelnoVar v("native");
    // Written before the object becomes native, because the read-only variant would refuse it
    // afterwards.
    v.writeString("a,b");
    v.objectKind = TKelnoVar::objectNative;
    if (writable) v.classTable = writableTable();
    EXPECT_EQ(v.isReadOnly(), !writable);

    TKelnoVar source;
    source.writeFloat(9);

    v.setArrayCellString(0, "x");
    v.setArrayCellFloat(1, 5);
    EXPECT_EQ(str(v.getArrayCellString(0)), writable ? "x" : "a");
    EXPECT_EQ(v.getArrayCellFloat(1), writable ? 5 : -1);
    v.setArrayCellObject(0, &source);
    EXPECT_EQ(v.getArrayCellFloat(0), writable ? 9 : -1);
    // A refused insert reports itself by returning nullptr, while a refused cell write gives no
    // sign.
    EXPECT_EQ(v.insertArrayCellFloat(-1, 1) != nullptr, writable);
    EXPECT_EQ(v.insertArrayCellString(-1, "s") != nullptr, writable);
    EXPECT_EQ(v.insertArrayCellObject(-1, &source) != nullptr, writable);
    v.deleteArrayCell(0);
    // Two elements plus three inserts minus one delete make four; when writes are refused the two
    // from the start remain.
    EXPECT_EQ(v.getArraySize(), writable ? 4 : 2);

    v.writeString("c,d,e");
    EXPECT_EQ(v.getArraySize(), writable ? 3 : 2);
    v.writeFloat(3);
    EXPECT_EQ(v.readFloat(), writable ? 3 : -1);
    v.writeObject(&source);
    EXPECT_EQ(v.readFloat(), writable ? 9 : -1);
}

INSTANTIATE_TEST_SUITE_P(WritesAllowed, ReadOnlyNativeTest, ::testing::Bool());

// --- cells ---------------------------------------------------------------------------------------

TEST_F(KelnoVarTest, CellsOutOfRangeReadNeutralAndInsertsAppend) {
    TKelnoVar v;
    EXPECT_EQ(v.getArrayCellFloat(0), 0);
    EXPECT_EQ(str(v.getArrayCellString(-1)), "");
    EXPECT_EQ(v.getArrayCellObject(3), nullptr);
    v.setArrayCellFloat(0, 1);  // nothing to write into
    v.deleteArrayCell(0);
    EXPECT_EQ(v.getArraySize(), 0);

    // Any index outside the array appends: 5 puts "b" behind "a" and -1 puts "c" last, while 0 on
    // a filled array inserts in front. The very first insert also creates the list.
    v.insertArrayCellString(0, "a");
    v.insertArrayCellString(5, "b");
    v.insertArrayCellString(-1, "c");
    v.insertArrayCellString(0, "first");
    EXPECT_EQ(elementTexts(v), (std::vector<std::string>{"first", "a", "b", "c"}));
    EXPECT_EQ(v.valueKind, TKelnoVar::valueObject);
    EXPECT_EQ(v.arrayMarker, TKelnoVar::arrayMarkerArray);
}

TEST_F(KelnoVarTest, DeletingANativeCellOnlyDetachesIt) {
    TKelnoVar array;
    auto* native = new TKelnoVar("n");
    native->objectKind = TKelnoVar::objectNative;
    array.insertArrayCell(-1, native);
    array.deleteArrayCell(0);
    EXPECT_EQ(array.getArraySize(), 0);
    // The link upwards has to be cleared, since a deleted element takes itself out of the array
    // its parent names.
    EXPECT_EQ(native->parent, nullptr);
    delete native;
}

TEST_F(KelnoVarTest, ArrayCannotHoldItselfOrAnArrayAboveIt) {
    TKelnoVar outer;
    outer.writeString("\"a,b\",c");
    TKelnoVar* inner = outer.getArrayCellObject(0);
    // Either insert would close a loop in which an array owns itself, so both are refused and
    // inner keeps just "a" and "b".
    inner->insertArrayCell(-1, &outer);
    inner->insertArrayCell(-1, inner);
    EXPECT_EQ(inner->getArraySize(), 2);
}

// --- assignment ----------------------------------------------------------------------------------

TEST_F(KelnoVarTest, AssignmentByObjectKind) {
    // Plain: a deep copy that does not follow later changes of the source.
    TKelnoVar plain("p");
    plain.writeString("a,b,c");
    plain.createVar("member")->writeFloat(2);
    TKelnoVar copy;
    copy.writeObject(&plain);
    EXPECT_EQ(elementTexts(copy), (std::vector<std::string>{"a", "b", "c"}));
    ASSERT_NE(copy.findVar("member"), nullptr);
    EXPECT_EQ(copy.findVar("member")->readFloat(), 2);
    // The source is changed after the copy to show that the elements were duplicated; comparing
    // texts alone would not reveal shared objects.
    plain.setArrayCellString(0, "z");
    EXPECT_EQ(str(copy.getArrayCellString(0)), "a");
    EXPECT_NE(copy.elementList()->get(0), plain.elementList()->get(0));

    // Native: a reference.
    TKelnoVar native("n");
    native.objectKind = TKelnoVar::objectNative;
    TKelnoVar ref;
    ref.writeObject(&native);
    EXPECT_EQ(ref.readObject(), &native);

    // Temporary: the elements move, keeping their identity.
    TKelnoVar temp;
    temp.objectKind = TKelnoVar::objectTemporary;
    temp.writeString("x,y");
    void* first = temp.elementList()->get(0);
    TKelnoVar moved;
    moved.writeObject(&temp);
    EXPECT_EQ(temp.elementList(), nullptr);
    ASSERT_EQ(moved.getArraySize(), 2);
    EXPECT_EQ(moved.elementList()->get(0), first);
    // Moved elements must be pointed at their new array, or later changes in them would be
    // reported to the emptied temporary.
    EXPECT_EQ(static_cast<TKelnoVar*>(first)->parent, &moved);

    // Self-assignment changes nothing.
    copy.writeObject(&copy);
    // Clearing the target before copying would empty the source as well, so the three elements
    // show that the case is caught first.
    EXPECT_EQ(copy.getArraySize(), 3);
}

TEST_F(KelnoVarTest, ClearDropsValueElementsAndVariables) {
    TKelnoVar target;
    TKelnoVar v;
    v.writeString("a,b");
    v.createVar("x");
    v.clear();
    EXPECT_EQ(v.valueKind, TKelnoVar::valueNone);
    EXPECT_EQ(v.elementList(), nullptr);
    EXPECT_EQ(v.arrayMarker, 0);
    EXPECT_EQ(v.variables->count(), 0);
    v.setReference(&target);
    v.clear();
    // Clearing also lets go of a reference, and as v held the only one, the link disappears from
    // the living target.
    EXPECT_EQ(target.ownLink(), nullptr);
}

TEST_F(KelnoVarTest, OperationsWithoutVariableTableGiveNeutralResults) {
    TKelnoVar v;
    // A fresh object reads the shared empty table, which is not its own to delete.
    v.variables = nullptr;
    // Without a table createVar() makes none and returns nullptr, so callers have to check the
    // result. The clearing and moving calls below must simply do nothing.
    EXPECT_EQ(v.createVar("x"), nullptr);
    EXPECT_EQ(v.findVar("x"), nullptr);
    v.clearVars();
    v.clearScriptVars();
    THashList other;
    v.moveObjectVarsTo(&other);
    EXPECT_EQ(other.count(), 0);

    TKelnoVar source;
    source.writeString("a,b");
    source.createVar("member")->writeFloat(1);
    v.copyFrom(&source);
    EXPECT_EQ(elementTexts(v), (std::vector<std::string>{"a", "b"}));
    ASSERT_NE(v.findVar("member"), nullptr) << "a copy brings its own table";
}

TEST_F(KelnoVarTest, ClearScriptVarsKeepsNativeVariables) {
    TKelnoVar v;
    TKelnoVar* native = v.createVar("native");
    native->objectKind = TKelnoVar::objectNative;
    v.createVar("plain");
    v.clearScriptVars();
    // Both the entry and the object survive: the same pointer is found again, while the plain
    // variable beside it is gone.
    EXPECT_EQ(v.findVar("native"), native);
    EXPECT_EQ(v.findVar("plain"), nullptr);
    EXPECT_EQ(v.variables->count(), 1);
}

// --- events through the script state --------------------------------------------------------

TEST_F(KelnoVarTest, EventsReachTheScriptState) {
    TKelnoVar obj("obj");
    // With no script state yet, this event is dropped before it reaches the machine, which is why
    // the count of built-in events further down is 1 and not 2.
    obj.receiveEvent(static_cast<script_event>(3));
    EXPECT_EQ(obj.scriptState, nullptr) << "built-in events make no state";

    // A named event, in contrast, creates the state on demand and queues into it.
    obj.receiveEvent("hello");
    ASSERT_NE(machine.stateOf(&obj), nullptr);
    EXPECT_EQ(machine.count("queueEvent", &obj), 1);
    EXPECT_TRUE(obj.hasPendingWork());

    obj.receiveEvent(static_cast<script_event>(3));
    EXPECT_EQ(machine.count("queueBuiltinEvent", &obj), 1);

    obj.setPaused(true);
    EXPECT_FALSE(obj.hasPendingWork()) << "pausing empties the queue";
    obj.receiveEvent("ignored");
    // The machine was still called for this event, but nothing was queued while the object is
    // paused.
    EXPECT_EQ(obj.scriptState->eventQueue.count(), 0);

    // A reference delivers to its target; a destroyed object takes nothing.
    TKelnoVar ref;
    ref.setReference(&obj);
    obj.setPaused(false);
    ref.receiveEvent("forwarded");
    // Three calls are counted for obj: "hello", "ignored" during the pause, and "forwarded"
    // through the reference. The reference gets no state of its own, and after destroy() the count
    // stays at 3.
    EXPECT_EQ(machine.count("queueEvent", &obj), 3);
    EXPECT_EQ(ref.scriptState, nullptr);
    obj.destroy();
    obj.receiveEvent("late");
    EXPECT_EQ(machine.count("queueEvent", &obj), 3);
    EXPECT_FALSE(obj.hasPendingWork());
}

}  // namespace

}  // namespace t_kelno_var_test

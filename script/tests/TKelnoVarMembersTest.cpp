/*
 * Exercises the tree of named variables that hangs below a script object: writing along dotted
 * paths, looking up native properties before variables, listing, saving and loading lines,
 * clearing, and nesting far deeper than the native stack. Most tests run a table of rows, build an
 * object for the row, apply one call and compare the outcome as plain vectors of strings. The
 * helpers at the top do that conversion, either sorted or in the order the list came in, and find
 * a variable by its path. Native properties come from tables built here, some of which last for
 * the whole process, so a test that alters entries builds a table of its own or undoes the change
 * when it ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/TStringList.h"
#include "script/TKelnoVar.h"
#include "script/TKelnoVarProperties.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/tests/ScriptMachineDouble.h"
#include "testing/LogCapture.h"

// Everything below is local to this file (the tests build in unity batches).
namespace t_kelno_var_members_test {

using script_testing::ScriptMachineDouble;

namespace {

// Copies by the stored length and gives a type that gtest can compare and print.
std::string str(const TString& text) {
    return std::string(text.text(), text.length());
}

// For checks where the iteration order of the variable table must not matter; linesOf keeps the
// order for checks where it does.
std::vector<std::string> sortedLines(const TStringList& list) {
    std::vector<std::string> lines;
    for (int i = 0; i < list.count(); ++i) lines.push_back(str(list.at(i)));
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The sorted lines whose name (the text before "=") is one of names: the base class table may
// gain listed properties of its own that these tests know nothing of.
std::vector<std::string> linesNamed(const std::vector<std::string>& lines,
                                    const std::vector<std::string>& names) {
    std::vector<std::string> kept;
    for (const std::string& line : lines) {
        // A line without "=" counts as a name in full: find gives npos, and substr(0, npos) is the
        // whole line.
        if (std::find(names.begin(), names.end(), line.substr(0, line.find('='))) != names.end())
            kept.push_back(line);
    }
    // Because of this sort, a caller learns nothing about the order of the lines it passed in;
    // that needs a check of its own.
    std::sort(kept.begin(), kept.end());
    return kept;
}

// Keeps the list's own order, so a comparison also fails when the right lines come in the wrong
// sequence.
std::vector<std::string> linesOf(const TStringList& list) {
    std::vector<std::string> lines;
    for (int i = 0; i < list.count(); ++i) lines.push_back(str(list.at(i)));
    return lines;
}

// The variable at a dotted path below root; null when any step is missing.
TKelnoVar* varAt(TKelnoVar& root, const std::string& path) {
    // For "a.b" the first pass finds the dot at 1, looks up "a" and moves start to 2; the second
    // finds no dot, looks up "b" and stops. A missing step sets current to null, which ends the
    // loop and is also the result.
    TKelnoVar* current = &root;
    size_t start = 0;
    while (current) {
        const size_t dot = path.find('.', start);
        const std::string part =
            path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        current = current->findVar(TString(part.c_str()));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return current;
}

// Covers one level only, without the variables below and without native properties. The sort is by
// bytes, so upper case comes before lower case, and expected lists have to be written in that
// order.
std::vector<std::string> varNames(TKelnoVar& object) {
    std::vector<std::string> names;
    THashListIterator it(object.variables);
    while (THashListObject* item = it.next()) names.push_back(str(item->name));
    std::sort(names.begin(), names.end());
    return names;
}

// An object with native properties: "speed" (number, writable), "label" (text, read-only) and
// the method "jump".
class Probe : public TKelnoVar {
public:
    // The table is attached after the base constructor has run. Its getters and setters cast the
    // object to Probe, so a table from probeTable belongs on Probe objects only.
    explicit Probe(TProperties* table, const TString& name = TString()) : TKelnoVar(name) {
        classTable = table;
    }
    double speed = 0;
    std::string label = "probe";
};

// Gives the "jump" entry something to point at; the listing tests care that the method exists, not
// what it returns.
TNativeValue noop(std::span<const TNativeValue>) {
    return TNativeValue();
}

// Builds a new table at each call, which the caller then holds. The lambdas capture nothing and
// reach the fields through the object passed in, so one table can serve many probes. The null
// setter is what makes "label" read-only.
TProperties* probeTable(const char* className) {
    auto* table = new TProperties(className, "");
    table->addProperty(
        "speed", 'd', [](TKelnoVar* o) -> double { return static_cast<Probe*>(o)->speed; },
        [](TKelnoVar* o, double v) { static_cast<Probe*>(o)->speed = v; });
    table->addProperty(
        "label", 's', [](TKelnoVar* o) -> TString { return TString(static_cast<Probe*>(o)->label.c_str()); },
        nullptr);
    table->addMethod("jump", 'v', "i", noop);
    return table;
}

// Made at the first call and kept until the process ends, so all its users see the same entries. A
// test that changes an entry, as the names listing does with "label", must take a table from
// probeTable instead.
TProperties* sharedProbeTable() {
    static TProperties* const table = probeTable("MembersTestProbe");
    return table;
}

// A native variable that would take value writes if anything wrote to it.
TKelnoVar* writableNative(const TString& name) {
    // One table shared by all these natives. With writesAllowed set, a value that stays unchanged
    // in a test shows that the caller held back, not that the variable refused the write.
    static TProperties* const writable = [] {
        auto* t = new TProperties("MembersTestWritableNative", "");
        t->writesAllowed = 1;
        return t;
    }();
    auto* native = new TKelnoVar(name);
    native->objectKind = TKelnoVar::objectNative;
    native->classTable = writable;
    // The 42 is a marker: tests read it back to prove that nothing reached the variable.
    native->writeFloat(42);
    return native;
}

class MembersTest : public ::testing::Test {
protected:
    // As a fixture member it is built before the test body and outlives the body's local objects.
    // It also owns the temporaries that calls such as saveVarsToArray hand out, which is why the
    // tests don't delete them.
    ScriptMachineDouble machine;
};

// --- setVarPath and lines -------------------------------------------------------------------------

TEST_F(MembersTest, SetVarPathTable) {
    // One variable to look up after the write. valueKind tells a stored number from a text, number
    // and text are what the two reads give, and elements is the array size, 0 for a plain value.
    struct Expect {
        const char* path;
        uint8_t valueKind;
        double number;
        const char* text;
        int elements;
    };
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> topLevel;
        std::vector<Expect> expected;
    };
    const uint8_t none = TKelnoVar::valueNone, num = TKelnoVar::valueNumber, txt = TKelnoVar::valueText;
    // The number column also fixes how texts read as numbers: the empty text gives 0, while
    // "hello" and "a,b" give -1. Storing "0" leaves an empty text, so that row expects the text
    // kind and not the number kind.
    const std::vector<Case> cases = {
        {"path makes every level",
         "a.b.c=5",
         {"a"},
         {{"a", none, 0, "", 0}, {"a.b", none, 0, "", 0}, {"a.b.c", num, 5, "5", 0}}},
        {"0 stores the empty text", "x=0", {"x"}, {{"x", txt, 0, "", 0}}},
        {"1 stores the number", "x=1", {"x"}, {{"x", num, 1, "1", 0}}},
        {"other numbers", "x=-2.5", {"x"}, {{"x", num, -2.5, "-2.5", 0}}},
        {"hexadecimal number", "x=0x10", {"x"}, {{"x", num, 16, "16", 0}}},
        {"word", "x=hello", {"x"}, {{"x", txt, -1, "hello", 0}}},
        {"comma list becomes an array", "x=a,b", {"x"}, {{"x", txt, -1, "a,b", 2}}},
        {"flag without =", "flag", {"flag"}, {{"flag", num, 1, "1", 0}}},
        {"dotted flag sets the leaf", "p.q", {"p"}, {{"p", none, 0, "", 0}, {"p.q", num, 1, "1", 0}}},
        {"names are trimmed, the value is not", " s . t = x", {"s"}, {{"s.t", txt, -1, " x", 0}}},
        {"empty name before =", "=5", {}, {}},
        {"empty name before .", ".x", {}, {}},
        {"empty inner name", "a..b=1", {"a"}, {{"a", none, 0, "", 0}}},
        {"blank text", "   ", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKelnoVar root;
        root.setVarPath(c.text);
        // Checked even for rows that expect no variables, so "=5" or ".x" would fail here if it
        // left an unnamed one behind. For "a..b=1" the level before the empty name is still made.
        EXPECT_EQ(varNames(root), c.topLevel);
        for (const Expect& e : c.expected) {
            SCOPED_TRACE(e.path);
            TKelnoVar* var = varAt(root, e.path);
            // A failed ASSERT leaves the whole test, so the rows after it don't run; the two
            // traces name the row and the path where it stopped.
            ASSERT_NE(var, nullptr);
            EXPECT_EQ(var->valueKind, e.valueKind);
            EXPECT_EQ(var->readFloat(), e.number);
            EXPECT_EQ(str(var->readString()), e.text);
            EXPECT_EQ(var->getArraySize(), e.elements);
        }
    }
}

TEST_F(MembersTest, SetVarPathReusesExistingVariables) {
    TKelnoVar root;
    root.setVarPath("a.b=1");
    TKelnoVar* a = root.findVar("a");
    root.setVarPath("a.c=2");
    // Compares addresses: the second path has to go through the same "a", or the pointer and the
    // "b" below it would be lost.
    EXPECT_EQ(root.findVar("a"), a);
    EXPECT_EQ(varNames(*a), (std::vector<std::string>{"b", "c"}));
    root.setVarPath("a.b=3");
    EXPECT_EQ(varAt(root, "a.b")->readFloat(), 3);
    EXPECT_EQ(a->variables->count(), 2) << "a second write made a second variable";
}

TEST_F(MembersTest, NativeOrTemporaryVariableOnThePathReceivesNothing) {
    // Both kinds have to stop the path, whether they are its last name or a step on the way to
    // another one.
    for (const uint8_t kind : {TKelnoVar::objectNative, TKelnoVar::objectTemporary}) {
        SCOPED_TRACE(kind);
        TKelnoVar root;
        TKelnoVar* held = writableNative("sock");
        held->objectKind = kind;
        root.ownVariables()->add(held);
        // Covers the four shapes of a line: a value for the variable itself, a flag for it, and
        // the same two for a child below it. The same variable is used for all four, so a leak
        // from one line would show in those after it as well.
        for (const char* text : {"sock=5", "sock", "sock.x=5", "sock.x"}) {
            SCOPED_TRACE(text);
            root.setVarPath(text);
            EXPECT_EQ(held->readFloat(), 42);
            // Looks for children, which the marker value could not reveal: "sock.x=5" would leave
            // 42 in place even if it had made "x".
            EXPECT_EQ(held->variables->count(), 0);
        }
    }
}

TEST_F(MembersTest, SetMemberFromLine) {
    struct Case {
        const char* name;
        const char* line;
        double speed;
        std::vector<std::string> vars;
        const char* checkPath;
        const char* checkText;
    };
    // The name before "=" is compared with the properties as it stands, and trimming happens later
    // on the variable path. So " speed =7" misses the property, whose field stays 0, and makes a
    // variable "speed" holding 7. In "eq=a=b" the value keeps the second "=".
    const std::vector<Case> cases = {
        {"dotted name without = sets the leaf to 1", "a.b", 0, {"a"}, "a.b", "1"},
        {"property by its name", "speed=4.5", 4.5, {}, nullptr, nullptr},
        {"property name ignores case", "SPEED=2", 2, {}, nullptr, nullptr},
        {"padded name is no property but a trimmed variable", " speed =7", 0, {"speed"}, "speed", "7"},
        {"other names through the path", "x.y=hello", 0, {"x"}, "x.y", "hello"},
        {"only the first = splits", "eq=a=b", 0, {"eq"}, "eq", "a=b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new probe for each row starts with speed 0 and no variables, so a 0 in the speed
        // column means that the property was not touched.
        Probe probe(sharedProbeTable());
        probe.setMemberFromLine(c.line);
        EXPECT_EQ(probe.speed, c.speed);
        EXPECT_EQ(varNames(probe), c.vars);
        if (c.checkPath) {
            TKelnoVar* var = varAt(probe, c.checkPath);
            ASSERT_NE(var, nullptr);
            EXPECT_EQ(str(var->readString()), c.checkText);
        }
    }
}

TEST_F(MembersTest, SaveVarsToListWritesTextsOnlyAndSkipsNatives) {
    TKelnoVar root;
    root.setVarPath("a.b.c=5");
    root.setVarPath("t=hello");
    // Stores the empty text, so "e" exists but must give no line.
    root.setVarPath("e=0");
    TKelnoVar* native = writableNative("n");
    root.ownVariables()->add(native);
    native->createVar("inside")->writeFloat(1);
    // A reference to a native is skipped like the native itself, whereas "q" below refers to a
    // plain variable and is saved with that variable's text under its own name.
    root.createVar("r")->setReference(native);
    TKelnoVar plain("p");
    plain.writeString("plain text");
    root.createVar("q")->setReference(&plain);

    TStringList lines;
    root.saveVarsToList(&lines, TString());
    EXPECT_EQ(sortedLines(lines), (std::vector<std::string>{"a.b.c=5", "q=plain text", "t=hello"}));

    TStringList prefixed;
    // The saved object's own name is not part of the lines. Saving "a" with the prefix "pre."
    // turns a.b.c into "pre.b.c"; a caller who wants the name in there has to put it in the
    // prefix.
    root.findVar("a")->saveVarsToList(&prefixed, "pre.");
    EXPECT_EQ(linesOf(prefixed), (std::vector<std::string>{"pre.b.c=5"}));
    // plain is declared after root and so is destroyed first; the reference is let go while both
    // still exist.
    root.findVar("q")->clearReference();
}

TEST_F(MembersTest, SaveVarsToListWritesAVariableWithTextAndItsChildren) {
    TKelnoVar root;
    root.setVarPath("a=1");
    root.setVarPath("a.b=2");
    // An array is written back as its comma list, in the same form that setVarPath reads.
    root.setVarPath("a.b.c=x,y");
    TStringList lines;
    root.saveVarsToList(&lines, TString());
    EXPECT_EQ(linesOf(lines), (std::vector<std::string>{"a=1", "a.b=2", "a.b.c=x,y"}))
        << "a variable's line comes before the lines of its own variables";
}

// --- member lookup ----------------------------------------------------------------------------

TEST_F(MembersTest, FindPropertySearchesTheTableThenJoinedObjectsDepthFirst) {
    // Each getter returns a number of its own, so the value read tells which table the entry came
    // from. "alpha" and "gamma" exist twice on purpose: 1 and not 6 proves that the own table
    // wins, 3 and not 4 that the search goes down through the first joined object before it turns
    // to the second.
    TProperties own("MembersJoinOwn", "");
    TProperties first("MembersJoinFirst", "");
    TProperties nested("MembersJoinNested", "");
    TProperties second("MembersJoinSecond", "");
    own.addProperty(
        "alpha", 'd', [](TKelnoVar*) -> double { return 1; }, nullptr);
    first.addProperty(
        "beta", 'd', [](TKelnoVar*) -> double { return 2; }, nullptr);
    nested.addProperty(
        "gamma", 'd', [](TKelnoVar*) -> double { return 3; }, nullptr);
    second.addProperty(
        "gamma", 'd', [](TKelnoVar*) -> double { return 4; }, nullptr);
    second.addProperty(
        "delta", 'd', [](TKelnoVar*) -> double { return 5; }, nullptr);
    second.addProperty(
        "alpha", 'd', [](TKelnoVar*) -> double { return 6; }, nullptr);

    TKelnoVar object("object"), joinedFirst("first"), joinedNested("nested"), joinedSecond("second");
    object.classTable = &own;
    joinedFirst.classTable = &first;
    joinedNested.classTable = &nested;
    joinedSecond.classTable = &second;
    // The joins form a tree: object has first and second, in that order, and nested hangs below
    // first.
    object.addJoinedObject(&joinedFirst);
    object.addJoinedObject(&joinedSecond);
    joinedFirst.addJoinedObject(&joinedNested);

    struct Case {
        const char* name;
        TKelnoVar* owner;
        double value;
    };
    const std::vector<Case> cases = {
        {"ALPHA", &object, 1},  // the own table first, ignoring case
        {"beta", &joinedFirst, 2},
        {"gamma", &joinedNested, 3},  // through the first joined object before the second
        {"delta", &joinedSecond, 5},
        {"missing", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The owner argument works both ways. It goes in as the object to search and comes back as
        // the object whose table held the entry, or null when nothing was found. The entry has to
        // be read with that owner, not with the object the search began at.
        TKelnoVar* owner = &object;
        TScriptProperty* entry = object.findProperty(c.name, owner);
        EXPECT_EQ(owner, c.owner);
        EXPECT_EQ(entry != nullptr, c.owner != nullptr);
        if (entry) {
            EXPECT_EQ(entry->readFloat(owner), c.value);
        }
        TKelnoVar* hashedOwner = &object;
        // The hashed lookup expects the hash of the lower-case name; the name itself may keep its
        // case, as "ALPHA" does here.
        const TString lower = TString(c.name).toLower();
        EXPECT_EQ(object.findPropertyHashed(getNameHash(lower), c.name, hashedOwner), entry);
        EXPECT_EQ(hashedOwner, c.owner);
    }

    // A join cycle ends the search instead of recursing for ever.
    joinedNested.addJoinedObject(&object);
    // The joins now run object, first, nested and back to object, and a missing name is the case
    // that has to visit all of them.
    TKelnoVar* owner = &object;
    EXPECT_EQ(object.findProperty("missing", owner), nullptr);
    EXPECT_EQ(owner, nullptr);
}

TEST_F(MembersTest, JoinedListHoldsEachObjectOnceAndGoesWhenEmpty) {
    TKelnoVar object, other;
    // Null and the object itself are ignored, and neither may leave an empty list behind, since
    // callers can tell "no joins" by the null list.
    object.addJoinedObject(nullptr);
    object.addJoinedObject(&object);
    EXPECT_EQ(object.joinedObjects(), nullptr);
    object.addJoinedObject(&other);
    object.addJoinedObject(&other);
    ASSERT_NE(object.joinedObjects(), nullptr);
    EXPECT_EQ(object.joinedObjects()->count(), 1);
    TList collected;
    // The collection begins with the object itself, so one joined object gives two entries.
    object.collectJoined(&collected);
    ASSERT_EQ(collected.count(), 2);
    EXPECT_EQ(collected.get(0), &object);
    EXPECT_EQ(collected.get(1), &other);
    object.removeJoinedObject(&other);
    EXPECT_EQ(object.joinedObjects(), nullptr);
    // The extras record stays for its other fields; a join made again is found again.
    object.ensureSortKey();
    EXPECT_EQ(object.joinedObjects(), nullptr);
    object.addJoinedObject(&other);
    ASSERT_NE(object.joinedObjects(), nullptr);
    EXPECT_EQ(object.joinedObjects()->get(0), &other);
}

TEST_F(MembersTest, MemberReadsAndWritesTakeAPropertyBeforeAVariable) {
    Probe probe(sharedProbeTable());
    // The property holds 3 and a variable of the same name holds 99, so each read or write below
    // shows which of the two it reached.
    probe.speed = 3;
    probe.createVar("speed")->writeFloat(99);
    probe.createVar("other")->writeString("var text");

    EXPECT_EQ(str(probe.getMemberString("speed")), "3");
    EXPECT_EQ(probe.getMemberFloat("Speed"), 3);
    EXPECT_EQ(str(probe.getMemberString("other")), "var text");
    // A name that is neither a property nor a variable reads as the empty text or 0.
    EXPECT_EQ(str(probe.getMemberString("missing")), "");
    EXPECT_EQ(probe.getMemberFloat("missing"), 0);

    probe.setMemberFloat("speed", 8);
    EXPECT_EQ(probe.speed, 8);
    EXPECT_EQ(probe.findVar("speed")->readFloat(), 99);
    probe.setMemberFloat("other", 5);
    EXPECT_EQ(probe.findVar("other")->readFloat(), 5);
    // An unknown name makes a new variable; the write to "other" before it reused the existing
    // one.
    probe.setMemberFloat("fresh", 6);
    ASSERT_NE(probe.findVar("fresh"), nullptr);
    EXPECT_EQ(probe.findVar("fresh")->readFloat(), 6);

    probe.setMemberString("speed", "12");
    EXPECT_EQ(probe.speed, 12);
    probe.setMemberString("label", "ignored");
    EXPECT_EQ(probe.label, "probe") << "a read-only property takes no write";
    EXPECT_EQ(probe.findVar("label"), nullptr) << "nor does the write fall through to a variable";
    // A dotted name is taken as a path, and the level "deep" is made on the way.
    probe.setMemberString("deep.name", "text");
    EXPECT_EQ(str(varAt(probe, "deep.name")->readString()), "text");
}

// --- the variable table made at the first variable -----------------------------------------------

TEST_F(MembersTest, ObjectsShareTheEmptyTableUntilTheirFirstVariable) {
    TKelnoVar a("a");
    TKelnoVar b("b");
    const THashList* shared = TKelnoVar::sharedEmptyVariables();
    // Compares addresses, not contents: an empty table of the object's own would look the same but
    // would defeat the sharing.
    EXPECT_EQ(a.variables.get(), shared);
    EXPECT_EQ(b.variables.get(), shared);
    EXPECT_FALSE(a.hasOwnVariables());
    EXPECT_EQ(a.ownVariablesIfMade(), nullptr);

    // Reading, walking, clearing and moving make no table.
    EXPECT_EQ(a.findVar("x"), nullptr);
    TStringList lines;
    a.saveVarsToList(&lines, TString());
    EXPECT_EQ(lines.count(), 0);
    EXPECT_TRUE(varNames(a).empty());
    a.clearVars();
    a.clearScriptVars();
    a.clearEmptyVars();
    // Moving, copying and cloning from objects without variables are the cases where a table could
    // be made by accident, although nothing has to be stored.
    THashList other;
    a.moveObjectVarsTo(&other);
    a.copyVarsFrom(&b);
    a.copyFrom(&b);
    EXPECT_EQ(a.variables.get(), shared);

    // The first variable makes the object's own table and takes a stamp (the name caches see the
    // table replaced); the shared table and the other object are untouched.
    const uint64_t before = THashList::lastStamp();
    a.setVarPath("x=1");
    EXPECT_TRUE(a.hasOwnVariables());
    EXPECT_NE(a.variables.get(), shared);
    EXPECT_GT(THashList::lastStamp(), before);
    // The shared table serves all objects without variables, so a single entry added to it would
    // appear in "b" and in the rest of them.
    EXPECT_EQ(shared->count(), 0);
    EXPECT_EQ(b.variables.get(), shared);
    EXPECT_EQ(b.findVar("x"), nullptr);

    // Emptied again, the object keeps its own table.
    const THashList* own = a.variables;
    a.clearVars();
    EXPECT_EQ(a.variables.get(), own);
    EXPECT_EQ(own->count(), 0);
}

TEST_F(MembersTest, MembersWhoseOwnVariablesComeLaterBehaveAsBefore) {
    // A holder's members start without tables of their own (as the members of objects kept in an
    // array do); each row gives some of them variables later, takes them away, copies, saves and
    // loads, and compares the lines with those of the same steps on objects that had their tables
    // made first, as every object had them before.
    struct Step {
        const char* name;
        // A plain function pointer, so the step lambdas capture nothing and work on the holder
        // passed in. That lets the same step run on both objects.
        void (*run)(TKelnoVar& holder);
        std::vector<std::string> lines;
    };
    // The steps build on each other, so a row's lines hold only after all rows before it. Copying
    // "dx" over "x", for example, gives x=2 and takes away the x.unit that the step before had
    // added.
    const std::vector<Step> steps = {
        {"members made",
         [](TKelnoVar& h) {
             h.setVarPath("x=1");
             h.setVarPath("dx=2");
             h.setVarPath("label=hi");
         },
         {"dx=2", "label=hi", "x=1"}},
        {"a member's own variables added later",
         [](TKelnoVar& h) {
             h.setVarPath("x.unit=px");
             h.setVarPath("x.scale.factor=3");
         },
         {"dx=2", "label=hi", "x=1", "x.scale.factor=3", "x.unit=px"}},
        {"a member's own variables deleted",
         [](TKelnoVar& h) { h.findVar("x")->clearScriptVars(); },
         {"dx=2", "label=hi", "x=1"}},
        {"and added again",
         [](TKelnoVar& h) { h.setVarPath("x.unit=em"); },
         {"dx=2", "label=hi", "x=1", "x.unit=em"}},
        {"a member without variables copied over one with them",
         [](TKelnoVar& h) { h.findVar("x")->copyFrom(h.findVar("dx")); },
         {"dx=2", "label=hi", "x=2"}},
        {"a member with variables copied over one without",
         [](TKelnoVar& h) {
             h.setVarPath("dx.max=9");
             h.findVar("label")->copyFrom(h.findVar("dx"));
         },
         {"dx=2", "dx.max=9", "label=2", "label.max=9", "x=2"}},
        {"saved and loaded into the holder",
         [](TKelnoVar& h) {
             // A temporary of the machine, which frees it.
             h.loadVarsFromArray(h.saveVarsToArray(false));
         },
         {"dx=2", "dx.max=9", "label=2", "label.max=9", "x=2"}},
        {"empty members cleared",
         [](TKelnoVar& h) {
             h.setVarPath("y.z");
             h.findVar("y")->findVar("z")->writeFloat(0);
             h.clearEmptyVars();
         },
         {"dx=2", "dx.max=9", "label=2", "label.max=9", "x=2"}},
    };
    TKelnoVar lazy("lazy");
    TKelnoVar eager("eager");
    // Every object below eager gets its table before anything else happens to it.
    auto madeFirst = [](TKelnoVar& holder) {
        // Uses a list of pending objects instead of recursion. ownVariables has to come before the
        // walk over variables, because until then the pointer may still lead to the shared empty
        // table.
        std::vector<TKelnoVar*> pending{&holder};
        while (!pending.empty()) {
            TKelnoVar* object = pending.back();
            pending.pop_back();
            object->ownVariables();
            object->variables->forEachObject(
                [&pending](THashListObject* item) { pending.push_back(static_cast<TKelnoVar*>(item)); });
        }
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Repeated before each step, since the step before may have made members that have no
        // table yet. The lazy object is left alone; that difference is what the test compares.
        madeFirst(eager);
        step.run(lazy);
        step.run(eager);
        TStringList lazyLines;
        TStringList eagerLines;
        lazy.saveVarsToList(&lazyLines, TString());
        eager.saveVarsToList(&eagerLines, TString());
        std::vector<std::string> expected = step.lines;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sortedLines(lazyLines), expected);
        // The same order too: a table made late iterates as one made early.
        EXPECT_EQ(linesOf(lazyLines), linesOf(eagerLines));
    }
    // A fresh copy's members without variables take no table of their own.
    TKelnoVar* copy = lazy.clone();
    ASSERT_NE(copy->findVar("x"), nullptr);
    // "x" has no variables by now and "dx" still has "max", so the copy shows both cases side by
    // side.
    EXPECT_FALSE(copy->findVar("x")->hasOwnVariables());
    EXPECT_TRUE(copy->findVar("dx")->hasOwnVariables());
    TStringList copyLines;
    copy->saveVarsToList(&copyLines, TString());
    TStringList lazyLines;
    lazy.saveVarsToList(&lazyLines, TString());
    EXPECT_EQ(linesOf(copyLines), linesOf(lazyLines));
    delete copy;
}

TEST_F(MembersTest, ObjectWithoutVariableTableTakesNoMembers) {
    TKelnoVar object;
    // Takes the table pointer away and leaves null, a state in which writes, saving, clearing and
    // searching must all do nothing.
    const THashList* table = std::exchange(object.variables, nullptr);
    object.setVarPath("a.b=1");
    object.setMemberFloat("x", 1);
    object.setMemberFromLine("y=2");
    TStringList lines;
    object.saveVarsToList(&lines, TString());
    object.clearEmptyVars();
    EXPECT_EQ(lines.count(), 0);
    EXPECT_FALSE(object.containsObject(&object));
    // Put back before the object is destroyed. The count then shows that none of the writes found
    // its way into the table after all.
    object.variables = table;
    EXPECT_EQ(table->count(), 0);
}

// --- listings -----------------------------------------------------------------------------------

TEST_F(MembersTest, ListVarNamesTable) {
    // A table of its own, because the next line changes an entry that other tests share through
    // sharedProbeTable.
    TProperties* table = probeTable("MembersNamesProbe");
    table->findProperty("label")->listed = 1;
    TProperties joinedTable("MembersNamesJoined", "");
    joinedTable.addProperty(
        "Zeta", 'd', [](TKelnoVar*) -> double { return 0; }, nullptr);
    // Also a property of the probe, so the expected lists, which name "speed" once, prove that
    // duplicates are merged.
    joinedTable.addProperty(
        "speed", 'd', [](TKelnoVar*) -> double { return 0; }, nullptr);
    TScriptProperty* unlisted = joinedTable.addProperty(
        "unlisted", 'd', [](TKelnoVar*) -> double { return 0; }, nullptr);
    unlisted->listed = 0;

    Probe probe(table);
    TKelnoVar joined;
    joined.classTable = &joinedTable;
    probe.addJoinedObject(&joined);
    probe.createVar("Beta");
    probe.createVar("alpha");
    probe.ownVariables()->add(writableNative("Sock"));

    struct Case {
        const char* name;
        bool staticVars, dynamicVars, editOnly;
        std::vector<std::string> names;
    };
    // Names are ordered without regard to case. Properties come out in lower case, so "Zeta" is
    // listed as "zeta", while variables keep the case they were made with. The method "jump" and
    // the unlisted property appear in no row. With editOnly the read-only "label" and "zeta" drop
    // out, but the native variable stays.
    const std::vector<Case> cases = {
        {"everything", true, true, false, {"alpha", "Beta", "label", "Sock", "speed", "zeta"}},
        {"static: listed properties and natives", true, false, false, {"label", "Sock", "speed", "zeta"}},
        {"dynamic: plain variables", false, true, false, {"alpha", "Beta"}},
        {"editable properties only", true, false, true, {"Sock", "speed"}},
        {"nothing asked", false, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The caller owns the returned list; the unique_ptr frees it even when a check fails.
        std::unique_ptr<TStringList> names(probe.listVarNames(c.staticVars, c.dynamicVars, c.editOnly));
        EXPECT_EQ(linesOf(*names), c.names);
    }
    delete table;
}

// The base class table temporarily carries a listed property, as the base class's script
// interface does, so that listVarLines has defaults to leave out.
class VarLinesTest : public MembersTest {
protected:
    void SetUp() override {
        // This is the table of the base class itself, shared by the whole process, so whatever is
        // added here has to be taken out again in TearDown.
        base = TKelnoVarProperties::get();
        baseEntry = base->addProperty(
            "memberstestlevel", 'd',
            [](TKelnoVar* o) -> double {
                // Uses find so that reading an object without an entry gives 0 and doesn't add
                // one.
                auto it = levels.find(o);
                return it == levels.end() ? 0 : it->second;
            },
            [](TKelnoVar* o, double v) { levels[o] = v; });
        derived = new TProperties("MembersLinesDerived", "TKelnoVar");
        derived->addProperty(
            "power", 'd', [](TKelnoVar*) -> double { return 0; }, nullptr);
        derived->addProperty(
            "name", 's', [](TKelnoVar* o) -> TString { return o->name; }, nullptr);
        derived->addProperty(
            "initialized", 'b', [](TKelnoVar*) -> bool { return true; }, nullptr);
        derived
            ->addProperty(
                "memo", 's', [](TKelnoVar*) -> TString { return "a,b"; }, nullptr)
            ->listed = 1;
        // Comes after the derived entries are in place and ties the table to the base class it
        // names, which is how "memberstestlevel" reaches objects of the derived class.
        derived->resolveParent();
    }
    void TearDown() override {
        delete derived;
        // The entry is taken out of the table first and deleted afterwards, so the base table
        // doesn't keep a pointer to freed memory.
        base->remove(baseEntry);
        delete baseEntry;
        levels.clear();
    }
    // Static because the getter and setter lambdas capture nothing. The keys are object addresses,
    // so entries have to go along with their objects.
    static inline std::map<TKelnoVar*, double> levels;
    // Includes "name" and "initialized", which no expected list contains; without them here, the
    // filter would hide the fact that they were listed by mistake.
    const std::vector<std::string> ownNames = {
        "memberstestlevel", "power", "name", "initialized", "memo", "v.w", "a.b", "z"};
    TProperties* base = nullptr;
    TScriptProperty* baseEntry = nullptr;
    TProperties* derived = nullptr;
};

TEST_F(VarLinesTest, BaseClassPropertiesAtTheirDefaultsAreLeftOut) {
    struct Case {
        const char* name;
        double level;
        std::vector<std::string> lines;
    };
    // "power" is 0 as well and yet is written, because leaving out defaults applies to the base
    // class's properties and "power" belongs to the derived class.
    const std::vector<Case> cases = {
        {"base property at its default", 0, {"memo=a,b", "power=0", "v.w=3"}},
        {"base property changed", 7, {"memberstestlevel=7", "memo=a,b", "power=0", "v.w=3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKelnoVar object("named");
        object.classTable = derived;
        levels[&object] = c.level;
        object.setVarPath("v.w=3");
        std::unique_ptr<TStringList> lines(object.listVarLines());
        EXPECT_EQ(linesNamed(linesOf(*lines), ownNames), c.lines);
        // The next row's object may get the same address and would otherwise find this row's
        // level.
        levels.erase(&object);
    }
}

TEST_F(VarLinesTest, SaveAndLoadThroughAnArray) {
    TKelnoVar object("named");
    object.classTable = derived;
    object.setVarPath("z=last");
    object.setVarPath("a.b=first");
    // The result is a temporary that the machine frees, so it isn't deleted here.
    TKelnoVar* sorted = object.saveVarsToArray(true);
    ASSERT_NE(sorted, nullptr);
    std::vector<std::string> texts;
    for (int i = 0; i < sorted->getArraySize(); ++i) texts.push_back(str(sorted->getArrayCellString(i)));
    // The order has to be checked on the raw texts, since linesNamed sorts what it returns. The
    // comparison ignores case, unlike the byte order used for the expected lists.
    EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) {
        return compareStringsNoCase(TString(a.c_str()), TString(b.c_str())) < 0;
    }));
    EXPECT_EQ(linesNamed(texts, ownNames),
              (std::vector<std::string>{"a.b=first", "memo=a,b", "power=0", "z=last"}));
    EXPECT_EQ(sorted->objectKind, TKelnoVar::objectTemporary);
}

TEST_F(MembersTest, LoadVarsFromArrayReplacesScriptVariables) {
    Probe probe(sharedProbeTable());
    probe.setVarPath("old=1");
    TKelnoVar* native = writableNative("sock");
    probe.ownVariables()->add(native);
    // The lines live in one of the variables that the load replaces.
    TKelnoVar* lines = probe.createVar("lines");
    // Reads as an array of four cells; the quotes keep "t=x y" together as one cell and are not
    // part of it.
    lines->writeString("a.b=2,flag,speed=4,\"t=x y\"");
    // The old script variables go, "lines" among them, so the pointer must not be used after this
    // call, and the load has to have the lines in hand before it wipes them. The native "sock"
    // survives, and "speed=4" goes to the property.
    probe.loadVarsFromArray(lines);
    EXPECT_EQ(varNames(probe), (std::vector<std::string>{"a", "flag", "sock", "t"}));
    EXPECT_EQ(varAt(probe, "a.b")->readFloat(), 2);
    EXPECT_EQ(probe.findVar("flag")->readFloat(), 1);
    EXPECT_EQ(str(probe.findVar("t")->readString()), "x y");
    EXPECT_EQ(probe.speed, 4);
    EXPECT_EQ(probe.findVar("sock"), native);

    probe.loadVarsFromArray(nullptr);
    EXPECT_EQ(varNames(probe), (std::vector<std::string>{"a", "flag", "sock", "t"}))
        << "no array wipes nothing";
}

TEST_F(MembersTest, ReadOnlyNativeLoadsNothing) {
    TKelnoVar native;
    // Unlike writableNative, this one gets no table that allows writes, so the load must neither
    // wipe "kept" nor add "a" and "b".
    native.objectKind = TKelnoVar::objectNative;
    native.createVar("kept")->writeFloat(1);
    TKelnoVar lines;
    lines.writeString("a=1,b=2");
    native.loadVarsFromArray(&lines);
    EXPECT_EQ(varNames(native), (std::vector<std::string>{"kept"}));
}

// --- clearing -----------------------------------------------------------------------------------

TEST_F(MembersTest, ClearEmptyVarsKeepsOnlyVariablesWithContent) {
    TKelnoVar root;
    TKelnoVar target("target");
    root.createVar("reference")->setReference(&target);
    TKelnoVar* emptyArray = root.createVar("emptyArray");
    emptyArray->insertArrayCellFloat(0, 1);
    // Leaves an array with no cells but with its element list, which counts as content: the
    // variable is kept.
    emptyArray->deleteArrayCell(0);
    ASSERT_NE(emptyArray->elementList(), nullptr);
    root.createVar("none");
    root.setVarPath("zero=0");
    // The path write stored an empty text, so this second write is needed to test the number 0 as
    // well; "emptyText" covers the text case.
    root.findVar("zero")->writeFloat(0);
    root.setVarPath("emptyText=0");
    root.setVarPath("text=hi");
    root.setVarPath("number=3");
    root.setVarPath("keptParent.child=5");
    root.setVarPath("goneParent.child.grandchild");
    // Empties the leaf of a chain. With the grandchild gone the child is empty, and then the
    // parent, so one call has to clear from the bottom up.
    root.findVar("goneParent")->findVar("child")->findVar("grandchild")->clear();
    root.setVarPath("mixed.keep=1");
    root.findVar("mixed")->createVar("drop");
    // A reference alone is no content, at the top level or further down, so this one goes and
    // "keep" stays.
    root.findVar("mixed")->createVar("dropRef")->setReference(&target);
    root.setVarPath("arrayChild.child");
    root.findVar("arrayChild")->findVar("child")->clear();
    root.findVar("arrayChild")->findVar("child")->insertArrayCellFloat(0, 1);
    root.ownVariables()->add(writableNative("native"));
    TKelnoVar* nativeEmpty = writableNative("nativeEmpty");
    // A native stays even with no value at all.
    nativeEmpty->clear();
    root.ownVariables()->add(nativeEmpty);

    root.clearEmptyVars();
    EXPECT_EQ(varNames(root), (std::vector<std::string>{"arrayChild", "emptyArray", "keptParent", "mixed",
                                                        "native", "nativeEmpty", "number", "text"}));
    EXPECT_EQ(varNames(*root.findVar("mixed")), (std::vector<std::string>{"keep"}));
    EXPECT_EQ(varNames(*root.findVar("keptParent")), (std::vector<std::string>{"child"}));
}

TEST_F(MembersTest, ClearEmptyVarsDoesNotLookIntoVariablesThatKeepThemselves) {
    TKelnoVar root;
    root.setVarPath("text=hi");
    // The parent has a text and stays for that reason, so the clearing doesn't go on to its
    // children, and the empty child remains.
    root.findVar("text")->createVar("empty");
    root.clearEmptyVars();
    EXPECT_EQ(varNames(*root.findVar("text")), (std::vector<std::string>{"empty"}));
}

// --- deep nesting ---------------------------------------------------------------------------------

// Scripts can nest variables far deeper than the native stack; a recursion per level would
// overflow it under every walk below.
TEST_F(MembersTest, DeeplyNestedVariablesAreWalkedWithoutRecursion) {
    constexpr int depth = 50000;
    std::string path;
    path.reserve(depth * 2 + 4);
    // Gives "v" followed by 49999 times ".v", 99999 characters for 50000 levels.
    for (int i = 0; i < depth; ++i) path += i ? ".v" : "v";
    auto* root = new TKelnoVar("root");
    root->setVarPath(TString((path + "=5").c_str()));
    TKelnoVar* leaf = root;
    for (int i = 0; i < depth; ++i) leaf = leaf->findVar("v");
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->readFloat(), 5);

    TStringList lines;
    root->saveVarsToList(&lines, TString());
    ASSERT_EQ(lines.count(), 1);
    EXPECT_EQ(str(lines.at(0)), path + "=5");

    EXPECT_TRUE(root->containsObject(leaf));
    TKelnoVar stranger;
    EXPECT_FALSE(root->containsObject(&stranger));

    // Nothing survives once the leaf is emptied: the whole chain goes.
    root->clearEmptyVars();
    // The 5 in the leaf keeps all the levels above it.
    EXPECT_EQ(root->variables->count(), 1);
    leaf->clear();
    // Frees the leaf along with the chain, so the pointer must not be used from here on; the chain
    // is built anew for the copy below.
    root->clearEmptyVars();
    EXPECT_EQ(root->variables->count(), 0);

    root->setVarPath(TString((path + "=5").c_str()));
    {
        // Has to be in place before the clone, whose message about the depth limit it collects.
        testing_support::LogCapture log;
        std::unique_ptr<TKelnoVar> copy(root->clone());
        bool logged = false;
        for (const std::string& line : log.texts())
            logged |= line.find("256 nested levels") != std::string::npos;
        EXPECT_TRUE(logged);
        int copiedDepth = 0;
        for (TKelnoVar* var = copy->findVar("v"); var; var = var->findVar("v")) ++copiedDepth;
        // Cloning stops at a limit instead of copying all 50000 levels. The bounds are loose so
        // that the test doesn't depend on whether the top object counts as a level.
        EXPECT_GT(copiedDepth, 200);
        EXPECT_LT(copiedDepth, 300);
    }
    // Destroying the chain is one more walk over 50000 levels that must not recurse.
    delete root;
}

// The variable takes the holder as it was before the assignment: one level, not a copy that
// keeps meeting itself.
TEST_F(MembersTest, VariableAssignedFromItsHolderTakesItOnce) {
    TKelnoVar holder("holder");
    holder.setVarPath("x=1");
    TKelnoVar* inner = holder.createVar("inner");
    testing_support::LogCapture log;
    // The holder contains "inner" itself, so the source must be taken before "inner" changes. The
    // result is inner.x with 1 and an inner.inner that has no further "inner" below it.
    inner->writeObject(&holder);
    EXPECT_EQ(varAt(holder, "inner.x")->readFloat(), 1);
    TKelnoVar* copied = inner->findVar(TString("inner"));
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->findVar(TString("inner")), nullptr);
    // An empty log shows that the copy ended by itself and not by reaching the depth limit.
    EXPECT_TRUE(log.texts().empty());
}

}  // namespace

}  // namespace t_kelno_var_members_test

/*
 * Exercises the class tables that map script names to property and method entries, from filling a
 * table to merging it with its parent's table. Most tests build tables on the stack, add entries,
 * run resolveParent or resolveAllParents, and then check lookups, counts and the owner pointer,
 * which tells an inherited entry from one the table declared. Tables enter a shared registry under
 * their class name, so each test uses its own names and relies on destruction to take them out
 * again. The last tests cover the global table used by the script universe and the registry of
 * object creators, which is also searched by exact name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "base/THashList.h"
#include "base/TList.h"
#include "script/ScriptSwitches.h"
#include "script/TKelnoVar.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/TScriptUniverseProperties.h"
#include "script/hooks.h"
#include "script/tests/ScriptMachineDouble.h"

// Everything below is local to this file (the tests build in unity batches).
namespace t_properties_test {

namespace {

// A property with neither accessor would otherwise resolve to the global-function form.
static_assert(!std::is_constructible_v<TScriptProperty, const char*, char, std::nullptr_t, std::nullptr_t>);
// With a table in front, two null pointers could equally be read as a signature and a function, so
// this form needs the same guard.
static_assert(!std::is_constructible_v<TScriptProperty, TProperties*, const char*, char, std::nullptr_t,
                                       std::nullptr_t>);

// Shared getter for tests that compare entries and not the values they yield; its double result
// goes with the type letter 'd'.
double zero(TKelnoVar*) {
    return 0;
}

// Who owns the entry a table finds under a name: the owner's class name, or "-" when absent.
std::string ownerOf(const TProperties& table, const char* name) {
    // The lookup also returns inherited entries, and those still point to the table that declared
    // them. The entry must have an owner, and that table must still be alive, because its name is
    // read here.
    TScriptProperty* entry = table.findProperty(name);
    return entry ? entry->owner->name.text() : "-";
}

// The returned list is the caller's to delete, while the entries in it stay with their tables.
// Collecting the names in a set keeps the checks independent of list order.
std::set<std::string> ownNames(TProperties& table) {
    std::unique_ptr<TList> own(table.getOwnProperties());
    std::set<std::string> names;
    for (int i = 0; i < own->count(); ++i)
        names.insert(static_cast<TScriptProperty*>(own->get(i))->getName().text());
    return names;
}

// A small class hierarchy: A declares x, shared and hideme; B (child of A) declares shared,
// y and hides hideme; C (child of B) declares hideme again; D (child of B) declares nothing.
// Tables are destroyed children first, as inherited entries belong to the parents.
struct Hierarchy {
    // Members are destroyed in reverse order of declaration, here d, c, b, a, so parents must stay
    // declared before their children. The parent named for a matches no table in this fixture,
    // which ends the chain there.
    TProperties a{"TClassTestA", "TClassTestNone"};
    TProperties b{"TClassTestB", "TClassTestA"};
    TProperties c{"TClassTestC", "TClassTestB"};
    TProperties d{"TClassTestD", "TClassTestB"};

    Hierarchy() {
        a.addProperty("x", 'd', zero, nullptr);
        a.addProperty("shared", 'd', zero, nullptr);
        a.addProperty("hideMe", 'd', zero, nullptr);
        b.addProperty("shared", 'd', zero, nullptr);
        b.addProperty("y", 'd', zero, nullptr);
        // Written in another case than the "hideMe" that a declares, so hiding has to ignore case
        // too. It only stops inheritance into b and, through b, into its children.
        b.hideProperty("HIDEME");
        c.addProperty("hideme", 'd', zero, nullptr);
    }
    ~Hierarchy() = default;
};

TEST(ClassTableMerge, ChildSeesParentEntriesItsOwnOverridesAndHiddenNames) {
    Hierarchy h;
    // Merging the grandchild first merges its ancestors on the way.
    h.c.resolveParent();
    // By now b is already merged through c, so d must be able to take its entries from a parent
    // that is finished.
    h.d.resolveParent();

    struct Row {
        const char* entry;
        std::string inA, inB, inC, inD;
    };
    const std::vector<Row> rows = {
        {"x", "TClassTestA", "TClassTestA", "TClassTestA", "TClassTestA"},
        {"shared", "TClassTestA", "TClassTestB", "TClassTestB", "TClassTestB"},
        {"y", "-", "TClassTestB", "TClassTestB", "TClassTestB"},
        {"hideme", "TClassTestA", "-", "TClassTestC", "-"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entry);
        EXPECT_EQ(ownerOf(h.a, row.entry), row.inA);
        EXPECT_EQ(ownerOf(h.b, row.entry), row.inB);
        EXPECT_EQ(ownerOf(h.c, row.entry), row.inC);
        EXPECT_EQ(ownerOf(h.d, row.entry), row.inD);
    }
    // Counts include inherited entries: b holds its own shared and y plus x from a, which makes 3,
    // and c holds its own hideme plus x, shared and y, which makes 4. An override takes the place
    // of the parent's entry and does not add to the count.
    EXPECT_EQ(h.a.count(), 3);
    EXPECT_EQ(h.b.count(), 3);
    EXPECT_EQ(h.c.count(), 4);
    EXPECT_EQ(h.b.hiddenNames, nullptr);  // consumed by the merge

    EXPECT_EQ(ownNames(h.a), (std::set<std::string>{"x", "shared", "hideme"}));
    // The own list goes by owner and not by presence: b finds three entries, but x belongs to a
    // and is left out.
    EXPECT_EQ(ownNames(h.b), (std::set<std::string>{"shared", "y"}));
    EXPECT_EQ(ownNames(h.c), (std::set<std::string>{"hideme"}));
    EXPECT_TRUE(ownNames(h.d).empty());
}

TEST(ClassTableMerge, MergingTwiceOrThroughTheRegistryChangesNothing) {
    Hierarchy h;
    h.b.resolveParent();
    TScriptProperty* shared = h.b.findProperty("shared");
    int count = h.b.count();

    // The first merge used up b's list of hidden names, so a second real pass would have nothing
    // left to keep hideme out. The merged mark has to turn this call into a no-op.
    h.b.resolveParent();
    TProperties::resolveAllParents();

    EXPECT_EQ(h.b.count(), count);
    EXPECT_EQ(h.b.findProperty("shared"), shared);
    EXPECT_EQ(h.b.findProperty("hideme"), nullptr);
    // Merging only carries entries downwards, so the parent keeps its three.
    EXPECT_EQ(h.a.count(), 3);
}

TEST(ClassTableMerge, OneCallMergesEveryRegisteredTable) {
    Hierarchy h;
    TProperties::resolveAllParents();
    // The order in which the registry is walked does not matter, because merging a table first
    // merges its ancestors. Even a is marked, although its parent is not found.
    for (TProperties* table : {&h.a, &h.b, &h.c, &h.d}) EXPECT_EQ(table->merged, 1) << table->name.text();
    EXPECT_EQ(ownerOf(h.d, "x"), "TClassTestA");
}

TEST(ClassTableMerge, ScriptStartUpMergesTheTables) {
    script_testing::ScriptMachineDouble machine;
    TProperties a("TClassTestStartA", "");
    TProperties b("TClassTestStartB", "TClassTestStartA");
    a.addProperty("fromparent", 'd', zero, nullptr);
    // Nothing here calls resolveParent, so the marks and the inherited entry checked below can
    // only come from start-up. Both tables are made and filled before it runs.
    machineServices().initScripting();
    EXPECT_EQ(b.merged, 1);
    EXPECT_EQ(ownerOf(b, "fromparent"), "TClassTestStartA");
}

TEST(ClassTableMerge, ParentCycleAndMissingParentEnd) {
    TProperties p("TClassTestCycleP", "TClassTestCycleQ");
    TProperties q("TClassTestCycleQ", "TClassTestCycleP");
    TProperties lone("TClassTestLone", "TClassTestNoSuchClass");
    TProperties self("TClassTestSelf", "TClassTestSelf");
    p.addProperty("p", 'd', zero, nullptr);
    q.addProperty("q", 'd', zero, nullptr);
    lone.addProperty("own", 'd', zero, nullptr);
    self.addProperty("own", 'd', zero, nullptr);

    // Getting past this call is itself a check: p must be marked before its parent is visited, or
    // p and q would keep merging each other without end. The outcome depends on where the merge
    // starts; here p ends up with both entries.
    p.resolveParent();
    lone.resolveParent();
    self.resolveParent();

    // q was merged inside p's merge and found p already marked, so it keeps only its own entry.
    EXPECT_EQ(ownerOf(p, "q"), "TClassTestCycleQ");
    EXPECT_EQ(ownerOf(p, "p"), "TClassTestCycleP");
    EXPECT_EQ(ownerOf(q, "p"), "-");
    EXPECT_EQ(q.merged, 1);
    // A parent that is not registered adds nothing and is no error, and a table that names itself
    // finds itself already marked, so both counts stay at 1.
    EXPECT_EQ(lone.count(), 1);
    EXPECT_EQ(self.count(), 1);
}

TEST(ClassTableRegistry, FindsTablesByExactClassName) {
    TProperties table("TClassTestRegistered", "");
    EXPECT_EQ(TProperties::find("TClassTestRegistered"), &table);
    // Class names are matched with their case, unlike the entry names inside a table.
    EXPECT_EQ(TProperties::find("tclasstestregistered"), nullptr);
    EXPECT_EQ(TProperties::find("TClassTestNeverMade"), nullptr);
    // An empty parent name is how tables in these tests say that they have no parent, so looking
    // it up must give null.
    EXPECT_EQ(TProperties::find(""), nullptr);
}

TEST(ClassTableRegistry, ADestroyedTableLeavesTheRegistry) {
    {
        // The registry refers to a table on the stack, so unless the destructor takes it out,
        // later lookups and merges would touch dead storage.
        TProperties table("TClassTestShortLived", "");
        table.addProperty("gone", 'd', zero, nullptr);
    }
    EXPECT_EQ(TProperties::find("TClassTestShortLived"), nullptr);
    // Merging every table must not reach it.
    TProperties::resolveAllParents();
}

TEST(ClassTableLookup, NamesAreLowerCasedOnceAndFoundIgnoringCase) {
    TProperties table("TClassTestLookup", "");
    TScriptProperty* canMove = table.addProperty("canMove", 'b', nullptr, [](TKelnoVar*, bool) {});
    TScriptProperty* visible = table.addProperty(
        "Visible", 'b', [](TKelnoVar*) { return true; }, nullptr);
    EXPECT_EQ(canMove->getName(), "canmove");

    struct Row {
        const char* asked;
        TScriptProperty* expected;
    };
    const std::vector<Row> rows = {
        {"visible", visible}, {"Visible", visible}, {"VISIBLE", visible}, {"canmove", canMove},
        {"CANMOVE", canMove}, {"canMove", canMove}, {"visibl", nullptr},  {"", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.asked);
        EXPECT_EQ(table.findProperty(row.asked), row.expected);
        // The hash is taken from the name as asked, so "VISIBLE" and "visible" must hash alike for
        // this to find the entry.
        EXPECT_EQ(table.findPropertyHashed(getNameHash(TString(row.asked)), row.asked), row.expected);
    }
}

TEST(ClassTableBuilding, AddPropertyReplacesAndAddMethodReuses) {
    TProperties table("TClassTestBuild", "");
    table.addProperty("speed", 'd', zero, nullptr);
    // The earlier entry is deleted (a double free or leak shows under ASan).
    TScriptProperty* speed = table.addProperty(
        "SPEED", 'i', [](TKelnoVar*) { return 4; }, [](TKelnoVar*, int) {});
    // "SPEED" and "speed" are one name, so the second call replaced the entry and the count stays
    // at 1.
    EXPECT_EQ(table.count(), 1);
    EXPECT_EQ(table.findProperty("speed"), speed);
    EXPECT_EQ(speed->typeLetter, 'i');
    EXPECT_EQ(speed->listed, 1);
    EXPECT_EQ(speed->editable, 1);
    EXPECT_EQ(speed->owner, &table);

    // Returns the number of arguments it was given, which lets the call at the end of the test
    // show that all slots arrived.
    auto native = [](std::span<const TNativeValue> args) {
        return TNativeValue::ofInt(static_cast<int>(args.size()));
    };
    // Unlike addProperty, this keeps the existing object and fills in its method side, so pointers
    // to it remain valid and the property's accessors survive.
    TScriptProperty* method = table.addMethod("Speed", 'i', "iX", native);
    EXPECT_EQ(method, speed);  // reused: one entry both reads and calls
    EXPECT_TRUE(method->isProperty());
    EXPECT_TRUE(method->isMethod());
    EXPECT_EQ(method->signature, "iX");
    EXPECT_EQ(method->resultLetter, 'i');

    TScriptProperty* jump = table.addMethod("jump", 'v', "", native);
    EXPECT_FALSE(jump->isProperty());
    EXPECT_EQ(jump->owner, &table);
    EXPECT_EQ(table.count(), 2);

    // The uniform native call: typed slots in, one typed result out.
    std::vector<TNativeValue> args(3);
    // The stored function is called directly, so the empty signature of jump plays no part and
    // three slots go straight through.
    EXPECT_EQ(jump->function(args).asInt(), 3);
}

TEST(ClassTableBuilding, AfterTheMergeAddingLeavesTheParentsEntriesAlone) {
    TProperties parent("TClassTestLateParent", "");
    TProperties child("TClassTestLateChild", "TClassTestLateParent");
    TScriptProperty* inherited = parent.addProperty("value", 'd', zero, nullptr);
    parent.addMethod("run", 'v', "", nullptr);
    child.resolveParent();

    // After the merge, child finds the parent's own entries under both names. Replacing "value"
    // must not delete an object the parent owns, and reusing "run" would change the parent's
    // result letter from 'v' to 'd', so both calls have to make new entries.
    TScriptProperty* own = child.addProperty("value", 'i', nullptr, nullptr);
    TScriptProperty* run = child.addMethod("run", 'd', "d", nullptr);
    EXPECT_NE(own, inherited);
    EXPECT_EQ(parent.findProperty("value"), inherited);
    EXPECT_EQ(inherited->typeLetter, 'd');
    EXPECT_EQ(parent.findProperty("run")->resultLetter, 'v');
    EXPECT_EQ(run->owner, &child);
}

TEST(ScriptPropertyForms, ListedAndEditableFollowTheConstructorForm) {
    TProperties table("TClassTestForms", "");
    auto get = [](TKelnoVar*) { return 1.0; };
    auto set = [](TKelnoVar*, double) {};
    auto fn = [](std::span<const TNativeValue>) { return TNativeValue(); };

    struct Row {
        const char* name;
        TScriptProperty* entry;
        int listed, editable;
        TProperties* owner;
    };
    // The constructor forms that are given a table add themselves to it, while a null table leaves
    // the entry detached. Editable follows the presence of a setter. Listed depends on the form: a
    // write-only property is listed when made by addProperty, but not when made by the constructor
    // with a description.
    std::vector<Row> rows = {
        {"addProperty read-only", table.addProperty("ro", 'd', get, nullptr), 1, 0, &table},
        {"addProperty write-only", table.addProperty("wo", 'd', nullptr, set), 1, 1, &table},
        {"table property read-only", new TScriptProperty(&table, "tro", 'd', get, nullptr), 1, 0, &table},
        {"table property write-only", new TScriptProperty(&table, "two", 'd', nullptr, set, "described"), 0,
         1, &table},
        {"table function", new TScriptProperty(&table, "tfn", 'd', "dd", fn), 0, 0, &table},
        {"detached property", new TScriptProperty(nullptr, "none", 'd', get, set), 1, 1, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.entry->listed, row.listed);
        EXPECT_EQ(row.entry->editable, row.editable);
        EXPECT_EQ(row.entry->owner, row.owner);
        if (row.owner) {
            EXPECT_EQ(table.findProperty(row.entry->getName()), row.entry);
        }
    }
    // The function form leaves the property type letter at 0 and keeps its argument letters in the
    // signature. The fixed indices here and below rely on the order of the rows.
    EXPECT_EQ(rows[4].entry->typeLetter, 0);
    EXPECT_EQ(rows[4].entry->signature, "dd");
    delete rows[5].entry;  // the table owns and deletes the others
}

TEST(GlobalTable, GlobalEntriesLiveInTheUniverseTableThatNeverTakesParentEntries) {
    // Global entries are never removed; these few stay for the rest of the test run.
    auto* variable = new TScriptProperty("classTestGlobalValue", 'd', zero, nullptr);
    // Without a table argument the entry goes into the global table, which is why these objects
    // are created with new and not deleted here.
    auto* function =
        new TScriptProperty("classTestGlobalFn", 's', "s", nullptr, "a described global function");

    // Asked before get, so a non-null result shows that the table was already in place once global
    // entries had been made.
    TScriptUniverseProperties* global = TScriptUniverseProperties::existing();
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(TScriptUniverseProperties::get(), global);
    EXPECT_EQ(global->name, "TScriptUniverse");
    EXPECT_EQ(global->parentName, "TKelnoVar");
    // The table names a parent but already counts as merged, which is how the resolveParent call
    // below can leave it unchanged.
    EXPECT_EQ(global->merged, 1);
    EXPECT_EQ(TProperties::find("TScriptUniverse"), global);

    struct Row {
        TScriptProperty* entry;
        const char* name;
        int listed, editable;
    };
    for (const Row& row :
         {Row{variable, "classtestglobalvalue", 1, 0}, Row{function, "classtestglobalfn", 0, 0}}) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.entry->owner, global);
        EXPECT_EQ(global->findProperty(row.name), row.entry);
        EXPECT_EQ(row.entry->listed, row.listed);
        EXPECT_EQ(row.entry->editable, row.editable);
    }

    // An entry of the script object's table does not reach the global table through a merge.
    TProperties* base = TProperties::find("TKelnoVar");
    ASSERT_NE(base, nullptr);
    base->addProperty("classtestbaseonly", 'd', zero, nullptr);
    int count = global->count();
    // (Only the global table is merged here: other tables must not pick the entry up.)
    global->resolveParent();
    EXPECT_EQ(global->count(), count);
    EXPECT_EQ(global->findProperty("classtestbaseonly"), nullptr);
    TScriptProperty* added = base->findProperty("classtestbaseonly");
    // This table is shared with the other tests, so the extra entry has to go. Removing only
    // detaches it and deleting is a separate step, done second so that the table never holds a
    // dead pointer.
    base->remove(added);
    delete added;
}

TEST(GlobalTable, TheUniverseUsesTheGlobalTable) {
    TScriptUniverse universe;
    EXPECT_EQ(universe.classTable, TScriptUniverseProperties::get());
    // Filled in by the lookup with the object on which the name was found, here the universe
    // itself.
    TKelnoVar* owner = nullptr;
    EXPECT_NE(universe.findProperty("scriptlogwritetoreadonly", owner), nullptr);
    EXPECT_EQ(owner, &universe);
}

TKelnoVar* makeFoo(const TString& name) {
    return new TKelnoVar(name);
}
// The added mark shows which of the two functions ran: "b" comes back as "b!".
TKelnoVar* makeBar(const TString& name) {
    return new TKelnoVar(name + "!");
}

TEST(CreatorRegistry, FindsTypeNamesExactly) {
    // Constructing a creator registers it under its type name, and it stays findable for as long
    // as the object lives.
    TObjectCreator foo("TClassTestFoo", makeFoo);
    TObjectCreator bar("TClassTestBar", makeBar);

    struct Row {
        const char* asked;
        TObjectCreator* expected;
    };
    for (const Row& row :
         {Row{"TClassTestFoo", &foo}, Row{"TClassTestBar", &bar}, Row{"tclasstestfoo", nullptr},
          Row{"TCLASSTESTFOO", nullptr}, Row{"TClassTestFo", nullptr}, Row{"", nullptr}}) {
        SCOPED_TRACE(row.asked);
        EXPECT_EQ(TObjectCreator::find(row.asked), row.expected);
    }
    // The creator function returns a new object that belongs to the caller.
    std::unique_ptr<TKelnoVar> made(TObjectCreator::find("TClassTestBar")->function("b"));
    EXPECT_EQ(made->name, "b!");
}

TEST(CreatorRegistry, ADestroyedCreatorIsNoLongerFound) {
    { TObjectCreator gone("TClassTestGone", makeFoo); }
    EXPECT_EQ(TObjectCreator::find("TClassTestGone"), nullptr);
}

}  // namespace

}  // namespace t_properties_test

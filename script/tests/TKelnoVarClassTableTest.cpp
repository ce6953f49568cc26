/*
 * Exercises the script class table of TKelnoVar: the entries it registers, and what happens to an
 * object when a script reads, writes or calls through them. Tests find an entry by name through
 * the object's own lookup, then use its read and write functions or run its native function, so a
 * failure can lie in the table wiring as well as in the object. A machine double records what
 * reaches the script machine, and tests compare those records with the state left on the object.
 * Tests that depend on which object is running, or on lookup by object name, use the second
 * fixture, which opens a universe around each test. Many tests loop over a table of cases and
 * build new objects for each one, because the presence of a script state is often the very thing
 * being checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/TStringList.h"
#include "script/TKelnoVar.h"
#include "script/TKelnoVarProperties.h"
#include "script/TProperties.h"
#include "script/TScript.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "script/tests/ElementTexts.h"
#include "script/tests/ScriptMachineDouble.h"
#include "testing/script/TestUniverse.h"

// Everything below is local to this file (the tests build in unity batches).
namespace t_kelno_var_class_table_test {

using script_testing::DoubleQueuedEvent;
using script_testing::RecordingScriptMachine;
using script_testing::RecordingScriptState;
using script_testing::ScriptMachineDouble;

using script_testing::elementTexts;

namespace {

// Copies by length into a standard string, so comparisons in the tests go by content and a
// mismatch is printed as text.
std::string str(const TString& text) {
    return std::string(text.text(), text.length());
}

// The lookup also reports an owner through its reference argument, which the tests don't need. The
// result is null for an unknown name, so callers either check it or rely on the entry being
// registered.
TScriptProperty* entryOf(TKelnoVar& obj, const char* name) {
    TKelnoVar* owner = nullptr;
    return obj.findProperty(TString(name), owner);
}

// Calls a method through the object's class table, the way the machine does: the object
// first, then the converted arguments.
TNativeValue call(TKelnoVar& obj, const char* name, std::initializer_list<TNativeValue> args = {}) {
    // A fatal gtest assertion can't be used in a function that returns a value, so a failed lookup
    // is recorded with ADD_FAILURE and an empty value goes back. The test then continues, and its
    // later checks on the result may fail too.
    TScriptProperty* entry = entryOf(obj, name);
    if (!entry || !entry->function) {
        ADD_FAILURE() << "no method " << name;
        return {};
    }
    // Slot 0 is the object itself, so a method with signature "ss" gets three slots. Nothing here
    // converts or counts the arguments: each test must pass them in the kinds and order the method
    // expects.
    std::vector<TNativeValue> slots{TNativeValue::ofObject(&obj)};
    slots.insert(slots.end(), args.begin(), args.end());
    return entry->function(slots);
}

TNativeValue text(const char* value) {
    return TNativeValue::ofText(TString(value));
}

// gtest builds a new fixture for each test, so recorded calls don't carry over between tests.
// Objects declared in a test body are destroyed before this member, so the machine double is still
// there when they go.
class TKelnoVarClassTableTest : public ::testing::Test {
protected:
    ScriptMachineDouble machine;
};

// A current universe whose machine runs no script until a test says so.
class TKelnoVarClassTableUniverseTest : public TKelnoVarClassTableTest {
protected:
    void SetUp() override { universe = testUniverse.open(new RecordingScriptMachine); }
    void TearDown() override { testUniverse.close(); }
    // Stores a plain pointer. Tests set it back to null before the object is destroyed, and null
    // stands for no running script.
    void runScriptOf(TKelnoVar* object) { universe->machine->currentObject = object; }
    // An object registered under its name; the universe deletes it.
    TKelnoVar* named(const char* name) {
        auto* object = new TKelnoVar(name);
        universe->addObject(object);
        return object;
    }
    testing_support::TestUniverse testUniverse;
    TScriptUniverse* universe = nullptr;
};

// --- the entries ---------------------------------------------------------------------------------

TEST_F(TKelnoVarClassTableTest, EntriesComeInRegistrationOrderWithTheirLetters) {
    // One row serves both kinds of entry. A null signature selects the property checks, while an
    // empty string is a method without arguments, so the two must not be swapped. The writable
    // flag is read for properties only.
    struct Row {
        const char* name;
        char letter;
        const char* signature;  // null for a property
        bool writable = false;
    };
    // The order matters, since each row is compared with the registered entry at the same index.
    // The eight properties come first; the count in the getfunctions test below relies on that
    // number, so a new property has to be reflected there as well.
    const Row expected[] = {
        {"name", 's', nullptr, true},
        {"initialized", 'b', nullptr, false},
        {"ispaused", 'b', nullptr, true},
        {"joinedclasses", 'o', nullptr, true},
        {"maxlooplimit", 'i', nullptr, true},
        {"scripterrors", 'o', nullptr, false},
        {"scriptlogmissingfunctions", 'b', nullptr, true},
        {"timeout", 'd', nullptr, true},
        {"addArrayMember", 'o', "s"},
        {"addnamedstring", 'o', "ss"},
        {"addarray", 'v', "o"},
        {"cancelevents", 'v', "s"},
        {"catchevent", 'v', "sss"},
        {"clearvars", 'v', ""},
        {"clearemptyvars", 'v', ""},
        {"copyfrom", 'v', "o"},
        {"getArrayMember", 'o', "s"},
        {"getvarnames", 'o', ""},
        {"getdynamicvarnames", 'o', ""},
        {"getstaticvarnames", 'o', ""},
        {"geteditvarnames", 'o', ""},
        {"getfunctions", 'o', ""},
        {"hasfunction", 'b', "s"},
        {"ignoreevent", 'v', "ss"},
        {"ignoreevents", 'v', "s"},
        {"insertarray", 'v', "io"},
        {"isinclass", 'b', "s"},
        {"join", 'v', "s"},
        {"leave", 'v', "s"},
        {"loadlines", 'v', "s"},
        {"loadstring", 'v', "s"},
        {"loadvars", 'v', "s"},
        {"loadvarsfromarray", 'v', "o"},
        {"loadfolder", 'v', "si"},
        {"loadini", 'v', "s"},
        {"loadxml", 'v', "s"},
        {"loadxmlfromstring", 'v', "s"},
        {"objecttype", 's', ""},
        {"scheduleevent", 'v', "dsX"},
        {"savelines", 'v', "si"},
        {"savestring", 'v', "si"},
        {"savevars", 'v', "si"},
        {"savevarstoarray", 'o', "b"},
        {"savexml", 'v', "si"},
        {"savexmltostring", 's', ""},
        {"settimer", 'v', "d"},
        {"sortascending", 'v', ""},
        {"sortdescending", 'v', ""},
        {"sortbyvalue", 'v', "ssb"},
        {"subarray2", 'o', "iiii"},
        {"timershow", 'v', ""},
        {"trigger", 'v', "sX"},
    };
    const auto registered = TKelnoVarProperties::entries();
    // Stops the test on a size mismatch, because the loop below indexes both lists with the same
    // i.
    ASSERT_EQ(registered.size(), std::size(expected));
    TKelnoVarProperties* table = TKelnoVarProperties::get();
    EXPECT_EQ(table->count(), static_cast<int>(std::size(expected)));
    EXPECT_EQ(str(table->name), "TKelnoVar");
    EXPECT_EQ(str(table->parentName), "");
    EXPECT_EQ(table->writesAllowed, 0);
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Row& row = expected[i];
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(registered[i].name, row.name) << "position " << i;
        // The position is checked in the registration list and the details in the built table, so
        // an entry that is listed but never reaches the table, or reaches it under another owner,
        // is caught.
        TScriptProperty* entry = table->findProperty(TString(row.name));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->owner, table);
        if (!row.signature) {
            // Properties carry their type in typeLetter and methods in resultLetter. The listed
            // flag follows the same split: 1 for a property, 0 for a method, which is what keeps
            // method names out of the variable listings.
            EXPECT_EQ(entry->typeLetter, row.letter);
            EXPECT_EQ(entry->function, nullptr);
            EXPECT_EQ(entry->listed, 1);
            EXPECT_EQ(entry->editable, row.writable ? 1 : 0);
        } else {
            EXPECT_EQ(entry->resultLetter, row.letter);
            EXPECT_EQ(str(entry->signature), row.signature);
            EXPECT_NE(entry->function, nullptr);
            EXPECT_EQ(entry->listed, 0);
        }
    }
    // joinedclasses needs its own entry class, as a write to it has to reach the machine; a plain
    // entry with the same letter would pass the loop above.
    EXPECT_NE(dynamic_cast<TJoinedClassesProperty*>(table->findProperty("joinedclasses")), nullptr);
}

TEST_F(TKelnoVarClassTableTest, MethodNamesAreFoundIgnoringCase) {
    TKelnoVar obj("obj");
    TScriptProperty* entry = entryOf(obj, "addArrayMember");
    ASSERT_NE(entry, nullptr);
    // Comparing pointers shows that every spelling leads to the same entry and not to a second one
    // with equal contents.
    EXPECT_EQ(entryOf(obj, "ADDARRAYMEMBER"), entry);
    EXPECT_EQ(entryOf(obj, "addarraymember"), entry);
    TKelnoVar* added = call(obj, "ADDARRAYMEMBER", {text("first")}).asObject();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(str(added->name), "first");
    EXPECT_EQ(obj.findElementByName("first"), added);
}

TEST_F(TKelnoVarClassTableTest, ObjectTypeIsAMethodAndAnUnlistedReadOnlyProperty) {
    TKelnoVar obj("obj");
    EXPECT_EQ(str(call(obj, "objecttype").asText()), "TKelnoVar");
    // The one entry has two roles: its function answers the call, and its type letter with
    // readString answers a property read.
    TScriptProperty* entry = entryOf(obj, "objecttype");
    EXPECT_EQ(entry->typeLetter, 's');
    EXPECT_EQ(str(entry->readString(&obj)), "TKelnoVar");
    EXPECT_EQ(entry->listed, 0);
    // The write has to be ignored without an error, leaving the type name as it was.
    entry->writeString(&obj, "Other");
    EXPECT_EQ(str(obj.getObjectType()), "TKelnoVar");
    // The caller owns the returned list, hence the delete below.
    TStringList* names = obj.listVarNames(true, true, false);
    EXPECT_EQ(names->indexOf("objecttype"), -1) << "unlisted entries stay out of the listings";
    delete names;
}

// --- properties ----------------------------------------------------------------------------------

TEST_F(TKelnoVarClassTableTest, MaxLoopLimitIsClampedAndNeedsAScriptState) {
    struct Case {
        const char* name;
        bool withState;
        double written;
        int expected;
    };
    // Values are held between 100 and 1000000: 50 becomes 100, 2000000 becomes 1000000, and 2500
    // stays. Without a script state there is nowhere to keep the limit, so the written 500 is
    // dropped and the read gives 10000.
    const Case cases[] = {
        {"below the floor", true, 50, 100},
        {"above the ceiling", true, 2000000, 1000000},
        {"inside the range", true, 2500, 2500},
        {"without script state", false, 500, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKelnoVar obj("obj");
        if (c.withState) obj.createScriptState();
        TScriptProperty* entry = entryOf(obj, "maxlooplimit");
        entry->writeFloat(&obj, c.written);
        EXPECT_EQ(entry->readFloat(&obj), c.expected);
        EXPECT_EQ(obj.scriptState != nullptr, c.withState) << "writing makes no state";
    }
}

TEST_F(TKelnoVarClassTableTest, TimerMakesAStateOnlyForAPositiveTime) {
    struct Case {
        const char* name;
        bool throughProperty;
        double seconds;
        bool stateMade;
    };
    // Zero and negative times on an object without a state must leave it without one, and the
    // timeout then reads 0. Both routes, the method and the property, follow the same rule for 0
    // and 2.
    const Case cases[] = {
        {"settimer(0)", false, 0, false}, {"settimer(-1)", false, -1, false}, {"settimer(2)", false, 2, true},
        {"timeout = 0", true, 0, false},  {"timeout = 2", true, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKelnoVar obj("obj");
        if (c.throughProperty) {
            entryOf(obj, "timeout")->writeFloat(&obj, c.seconds);
        } else {
            call(obj, "settimer", {TNativeValue::ofNumber(c.seconds)});
        }
        EXPECT_EQ(obj.scriptState != nullptr, c.stateMade);
        EXPECT_DOUBLE_EQ(entryOf(obj, "timeout")->readFloat(&obj), c.stateMade ? c.seconds : 0);
    }
    // With a state, 0 clears the timeout.
    TKelnoVar obj("obj");
    call(obj, "settimer", {TNativeValue::ofNumber(2)});
    // timershow raises the timeout flag on the state that settimer(2) has just made, so the order
    // of these two calls matters.
    call(obj, "timershow");
    EXPECT_EQ(obj.getTimeoutFlag(), 1);
    call(obj, "settimer", {TNativeValue::ofNumber(0)});
    EXPECT_EQ(obj.getTimeout(), 0);
}

TEST_F(TKelnoVarClassTableTest, NameIsWrittenOnlyWhereTheRenameRuleAllows) {
    TKelnoVar named("named");
    TKelnoVar unnamed;
    TKelnoVar array("array");
    TKelnoVar* element = array.addArrayMember("cell");
    // All three objects get the same write. The one constructed with a name keeps it, while the
    // unnamed object and the array element take the new one, even though the element already had
    // the name "cell".
    for (TKelnoVar* obj : {&named, &unnamed, element}) entryOf(*obj, "name")->writeString(obj, "renamed");
    EXPECT_EQ(str(named.name), "named");
    EXPECT_EQ(str(unnamed.name), "renamed");
    EXPECT_EQ(str(element->name), "renamed");
    EXPECT_EQ(str(entryOf(named, "name")->readString(&named)), "named");
}

TEST_F(TKelnoVarClassTableTest, StateFlagsReadNeutralWithoutAStateAndAreStoredWithOne) {
    TKelnoVar obj("obj");
    // Before a state exists, flags read 0 and objects read null. The write that follows must not
    // create a state as a side effect.
    EXPECT_EQ(entryOf(obj, "scriptlogmissingfunctions")->readFloat(&obj), 0);
    EXPECT_EQ(entryOf(obj, "initialized")->readFloat(&obj), 0);
    EXPECT_EQ(entryOf(obj, "scripterrors")->readObject(&obj), nullptr);
    EXPECT_EQ(entryOf(obj, "joinedclasses")->readObject(&obj), nullptr);
    entryOf(obj, "scriptlogmissingfunctions")->writeFloat(&obj, 1);
    EXPECT_EQ(obj.scriptState, nullptr);

    obj.createScriptState();
    EXPECT_EQ(entryOf(obj, "scriptlogmissingfunctions")->readFloat(&obj), 1) << "on by default";
    // A text write to a boolean property is interpreted, so the word "false" turns the flag off
    // and doesn't count as true for being non-empty.
    entryOf(obj, "scriptlogmissingfunctions")->writeString(&obj, "false");
    EXPECT_FALSE(obj.getLogMissingFunctions());
    entryOf(obj, "initialized")->writeFloat(&obj, 1);
    EXPECT_FALSE(obj.isScriptInitialized()) << "read-only";

    // initialized is derived from the script and not stored: it turns 1 once a compiled script is
    // set, and goes back to 0 when that script is marked finished.
    obj.setCompiledScript(new TScript(""));
    EXPECT_EQ(entryOf(obj, "initialized")->readFloat(&obj), 1);
    obj.scriptState->compiledScript->finished = 1;
    EXPECT_EQ(entryOf(obj, "initialized")->readFloat(&obj), 0);

    // The error list is put straight into the state, so no script has to fail. Reading the
    // property gives a temporary array object built from the list, with one element per error
    // line.
    obj.scriptState->scriptErrors = new TStringList;
    obj.scriptState->scriptErrors->add("first error");
    TKelnoVar* errors = entryOf(obj, "scripterrors")->readObject(&obj);
    ASSERT_NE(errors, nullptr);
    EXPECT_EQ(errors->objectKind, TKelnoVar::objectTemporary);
    EXPECT_EQ(elementTexts(errors), std::vector<std::string>{"first error"});
}

TEST_F(TKelnoVarClassTableTest, PausingThroughThePropertyEmptiesTheEventQueue) {
    TKelnoVar obj("obj");
    // Receiving an event is enough to give the object a state with one queued entry. The assertion
    // guards the later check, which would otherwise pass on a queue that had been empty all along.
    obj.receiveEvent("pending");
    ASSERT_EQ(machine.stateOf(&obj)->eventQueue.count(), 1);
    // Pausing drops the pending event instead of holding it back, so "pending" isn't there to be
    // delivered when the object is unpaused below.
    entryOf(obj, "ispaused")->writeFloat(&obj, 1);
    EXPECT_TRUE(obj.isPaused());
    EXPECT_EQ(machine.stateOf(&obj)->eventQueue.count(), 0);
    entryOf(obj, "ispaused")->writeString(&obj, "false");
    EXPECT_FALSE(obj.isPaused());
}

// --- joined classes ------------------------------------------------------------------------------

TEST_F(TKelnoVarClassTableTest, WritingJoinedClassesMakesAStateOnlyForAList) {
    struct Case {
        const char* name;
        bool asObject;
        const char* value;
        bool stateMade;
    };
    // Text and array object must end in the same single machine call with "a,b". Empty text makes
    // neither a state nor a call.
    const Case cases[] = {
        {"text list", false, "a,b", true},
        {"empty text", false, "", false},
        {"array object", true, "a,b", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The machine double lives through all rounds while obj is rebuilt, possibly at the same
        // address. Without clearing, a call from an earlier round could be counted for the new
        // object.
        machine.clearCalls();
        TKelnoVar obj("obj");
        TScriptProperty* entry = entryOf(obj, "joinedclasses");
        if (c.asObject) {
            TKelnoVar value;
            // Writing text with a comma turns the value into an array, here with the elements a
            // and b, which gives the object route its list.
            value.writeString(c.value);
            entry->writeObject(&obj, &value);
        } else {
            entry->writeString(&obj, c.value);
        }
        EXPECT_EQ(obj.scriptState != nullptr, c.stateMade);
        EXPECT_EQ(machine.count("setJoinedClasses", &obj), c.stateMade ? 1 : 0);
        if (c.stateMade) {
            for (const auto& recorded : machine.calls()) {
                if (recorded.what == "setJoinedClasses") {
                    EXPECT_EQ(recorded.first, "a,b");
                }
            }
        }
    }
    TKelnoVar obj("obj");
    entryOf(obj, "joinedclasses")->writeObject(&obj, nullptr);
    EXPECT_EQ(obj.scriptState, nullptr) << "null does nothing";
}

TEST_F(TKelnoVarClassTableUniverseTest, JoinNeedsARunningObjectWithTheRights) {
    struct Case {
        const char* name;
        bool running;
        int runningLevel;
        int targetLevel;
        bool joins;
    };
    // The join goes through when the running object's protection level is at least the target's: 1
    // onto 1 and 2 onto 0 pass, 0 onto 1 doesn't. With no running object it is refused even though
    // both levels are 0.
    const Case cases[] = {
        {"no running object", false, 0, 0, false},
        {"running level 0 onto level 1", true, 0, 1, false},
        {"same level", true, 1, 1, true},
        {"higher level onto lower", true, 2, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        machine.clearCalls();
        TKelnoVar runner("runner");
        runner.protectionLevel = static_cast<uint8_t>(c.runningLevel);
        TKelnoVar target("target");
        target.protectionLevel = static_cast<uint8_t>(c.targetLevel);
        runScriptOf(c.running ? &runner : nullptr);
        call(target, "join", {text("someclass")});
        // Cleared before the runner leaves scope at the end of the round, as the machine would
        // otherwise keep a pointer to a destroyed object.
        runScriptOf(nullptr);
        EXPECT_EQ(machine.count("joinClass", &target), c.joins ? 1 : 0);
        // A refused join must leave no trace, so the target doesn't get a state either.
        EXPECT_EQ(target.scriptState != nullptr, c.joins);
    }

    // The engine's own join and leave need no running object.
    TKelnoVar target("target");
    // Level 3 with nothing running would refuse the scripted join. Calling joinClass directly
    // skips that rule, and leave goes through from the table as well.
    target.protectionLevel = 3;
    target.joinClass("engineclass");
    call(target, "leave", {text("oldclass")});
    EXPECT_EQ(machine.count("joinClass", &target), 1);
    EXPECT_EQ(machine.count("addClassToLeave", &target), 1);
}

// --- events ----------------------------------------------------------------------------------------

TEST_F(TKelnoVarClassTableTest, ScheduleEventRefusesNegativeDelays) {
    TKelnoVar obj("obj");
    // The delay is refused before anything is set up, so the object still has no state. A delay of
    // 0, used below, is valid and does enter the schedule.
    call(obj, "scheduleevent", {TNativeValue::ofNumber(-1), text("later"), TNativeValue::ofObject(nullptr)});
    EXPECT_EQ(obj.scriptState, nullptr);

    TKelnoVar params;
    params.writeString("p,q");
    call(obj, "scheduleevent", {TNativeValue::ofNumber(0), text("now"), TNativeValue::ofObject(&params)});
    RecordingScriptState* state = machine.stateOf(&obj);
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(state->schedule.size(), 1u);
    EXPECT_EQ(state->schedule[0].name, "now");
    EXPECT_EQ(elementTexts(state->schedule[0].params), (std::vector<std::string>{"p", "q"}));

    // Cancelling ignores case: "NOW" removes the event scheduled as "now".
    call(obj, "cancelevents", {text("NOW")});
    EXPECT_TRUE(state->schedule.empty());
}

TEST_F(TKelnoVarClassTableTest, TriggerWrapsASingleValueAndPassesArraysAsTheyAre) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table can't capture anything; each one
        // works only on the value passed to it.
        void (*fill)(TKelnoVar&);
        bool passNull;
        std::vector<std::string> expected;  // texts of the delivered parameters
        bool delivered;                     // a parameter array arrives at all
    };
    // A single value arrives as an array of one, so 5 is delivered as {"5"}, while "x,y" is
    // already an array and arrives as x and y without another layer around it. A value that was
    // never written counts as no parameters, the same as null.
    const Case cases[] = {
        {"number", [](TKelnoVar& v) { v.writeFloat(5); }, false, {"5"}, true},
        {"text", [](TKelnoVar& v) { v.writeString("hello"); }, false, {"hello"}, true},
        {"array", [](TKelnoVar& v) { v.writeString("x,y"); }, false, {"x", "y"}, true},
        {"value of kind none", [](TKelnoVar&) {}, false, {}, false},
        {"no parameters", [](TKelnoVar&) {}, true, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKelnoVar obj("obj");
        TKelnoVar value;
        c.fill(value);
        call(obj, "trigger", {text("ping"), TNativeValue::ofObject(c.passNull ? nullptr : &value)});
        RecordingScriptState* state = machine.stateOf(&obj);
        ASSERT_NE(state, nullptr);
        ASSERT_EQ(state->queuedEvents().size(), 1u);
        DoubleQueuedEvent* event = state->queuedEvents()[0];
        EXPECT_EQ(event->event, "ping");
        EXPECT_EQ(event->function, "");
        if (!c.delivered) {
            // Either form of absence is accepted, a null pointer or a value of kind none, so the
            // test doesn't tie the method to one of them.
            EXPECT_EQ(event->params == nullptr || event->params->valueKind == TKelnoVar::valueNone, true);
            continue;
        }
        ASSERT_NE(event->params, nullptr);
        EXPECT_EQ(elementTexts(event->params), c.expected);
    }
}

TEST_F(TKelnoVarClassTableUniverseTest, SelfTriggerReachesCatchersOtherTriggersOnlyTheOwnScript) {
    struct Case {
        const char* name;
        const char* objectName;
        bool runsItself;
        int watcherEvents;
        int selfEvents;
        bool activated;
    };
    // Catchers are reached only when the emitter's own script is running and the emitter isn't
    // named unknown_object. In each case the emitter still queues the event for itself once; it
    // enters the active list only in the first.
    const Case cases[] = {
        {"own running script", "emitter", true, 1, 1, true},
        {"another object's script", "emitter", false, 0, 1, false},
        {"unknown_object on itself", "unknown_object", true, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKelnoVar* emitter = named(c.objectName);
        TKelnoVar* watcher = named("watcher");
        TKelnoVar* other = named("other");
        // Registers the catch by object name and not by pointer, which is why the objects must be
        // known to the universe first.
        call(*watcher, "catchevent", {text(c.objectName), text("ping"), text("onPing")});

        runScriptOf(c.runsItself ? emitter : other);
        // Only the event name is passed, so trigger runs here with one slot fewer than its
        // signature "sX" describes.
        call(*emitter, "trigger", {text("ping")});
        runScriptOf(nullptr);

        RecordingScriptState* watcherState = machine.stateOf(watcher);
        int watcherEvents = 0;
        for (DoubleQueuedEvent* event : watcherState->queuedEvents()) {
            // A caught event carries the handler named in catchevent, whereas the emitter's own
            // event in the test above has an empty function name.
            EXPECT_EQ(event->function, "onPing");
            ++watcherEvents;
        }
        EXPECT_EQ(watcherEvents, c.watcherEvents);
        ASSERT_NE(machine.stateOf(emitter), nullptr);
        EXPECT_EQ(static_cast<int>(machine.stateOf(emitter)->queuedEvents().size()), c.selfEvents);
        EXPECT_EQ(emitter->inActiveList != 0, c.activated);
        // Being the running object doesn't make other a receiver, not even in the second case,
        // where its script does the triggering.
        EXPECT_EQ(machine.count("queueEvent", other), 0);

        // The objects leave the active list and the universe before they are deleted, so neither
        // keeps a dangling pointer, and the next case can register the names watcher and other
        // again.
        for (TKelnoVar* object : {emitter, watcher, other}) {
            object->removeFromActiveList();
            universe->removeObject(object);
            delete object;
        }
    }
}

// --- arrays and listings ---------------------------------------------------------------------------

TEST_F(TKelnoVarClassTableTest, Subarray2TakesTheCellsOfTheSelectedRowsAndColumns) {
    TKelnoVar grid("grid");
    for (const char* row : {"a,b", "c,d", "e,f"}) {
        TKelnoVar cells;
        cells.writeString(row);
        // Index -1 appends, so the rows keep the order of the loop and the grid becomes a,b / c,d
        // / e,f.
        grid.insertArrayCellObject(-1, &cells);
    }
    // The first pair, 1 and -1, takes the rows from index 1 to the end; the second, 0 and 1, takes
    // one column from index 0. That leaves c and e, each in a row array of its own, so the result
    // is still two-dimensional.
    TKelnoVar* result = call(grid, "subarray2",
                             {TNativeValue::ofInt(1), TNativeValue::ofInt(-1), TNativeValue::ofInt(0),
                              TNativeValue::ofInt(1)})
                            .asObject();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->objectKind, TKelnoVar::objectTemporary);
    ASSERT_EQ(result->getArraySize(), 2);
    EXPECT_EQ(elementTexts(result->getArrayCellObject(0)), std::vector<std::string>{"c"});
    EXPECT_EQ(elementTexts(result->getArrayCellObject(1)), std::vector<std::string>{"e"});
}

TEST_F(TKelnoVarClassTableTest, GetFunctionsLeavesOutInternalMethods) {
    // Built once and kept for the whole process, so repeating the test doesn't create a second
    // table of the same name, and the table outlives the object that points to it.
    static TProperties* const derived = [] {
        auto* table = new TProperties("ClassTableTestDerived", "TKelnoVar");
        table->addMethod("zerazuzev_internal", 'v', "",
                         [](std::span<const TNativeValue>) { return TNativeValue{}; });
        table->addMethod("visible", 'v', "s", [](std::span<const TNativeValue>) { return TNativeValue{}; });
        // Links the table to the parent given by name. getfunctions itself is an inherited method,
        // so the call below depends on this step.
        table->resolveParent();
        return table;
    }();
    TKelnoVar obj("obj");
    obj.classTable = derived;
    TKelnoVar* list = call(obj, "getfunctions").asObject();
    ASSERT_NE(list, nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < list->getArraySize(); ++i) names.push_back(str(list->getArrayCellObject(i)->name));
    auto has = [&](const char* name) { return std::find(names.begin(), names.end(), name) != names.end(); };
    EXPECT_TRUE(has("visible"));
    // The search is case-sensitive, so this also shows that the listing gives names in lower case:
    // the entry was registered as addArrayMember.
    EXPECT_TRUE(has("addarraymember"));
    EXPECT_TRUE(has("trigger"));
    EXPECT_FALSE(has("zerazuzev_internal"));
    // The base table has 52 entries; without its 8 properties that leaves 44 methods, and
    // "visible" makes 45. A hidden name slipping into the list would give 46.
    EXPECT_EQ(names.size(), TKelnoVarProperties::entries().size() - 8 + 1)
        << "every method but the hidden one";

    EXPECT_TRUE(call(obj, "hasfunction", {text("Visible")}).asBool());
    EXPECT_FALSE(call(obj, "hasfunction", {text("nosuchfunction")}).asBool());
}

TEST_F(TKelnoVarClassTableTest, VariableNameListingsAreTemporarySortedArrays) {
    TKelnoVar obj("obj");
    obj.createVar("Zeta");
    obj.createVar("alpha");
    // A variable of native kind must show up in the full and the editable listing but not in the
    // dynamic one, which is limited here to the two made by createVar.
    auto* native = new TKelnoVar("middle");
    native->objectKind = TKelnoVar::objectNative;
    obj.ownVariables()->add(native);

    TKelnoVar* dynamicNames = call(obj, "getdynamicvarnames").asObject();
    ASSERT_NE(dynamicNames, nullptr);
    EXPECT_EQ(dynamicNames->objectKind, TKelnoVar::objectTemporary);
    // The order ignores case. By byte value, "Zeta" would come before "alpha".
    EXPECT_EQ(elementTexts(dynamicNames), (std::vector<std::string>{"alpha", "Zeta"}));

    std::vector<std::string> all = elementTexts(call(obj, "getvarnames").asObject());
    EXPECT_EQ(all.size(), 8u + 3u) << "the eight listed properties and every variable";
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const std::string& a, const std::string& b) {
        // Repeats the case-insensitive order for the check. The cast to unsigned char is needed
        // because tolower is undefined for negative values other than EOF.
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
        });
    }));

    std::vector<std::string> editable = elementTexts(call(obj, "geteditvarnames").asObject());
    // initialized is listed but read-only, so it drops out here, while the writable joinedclasses
    // stays.
    EXPECT_EQ(std::find(editable.begin(), editable.end(), "initialized"), editable.end());
    EXPECT_NE(std::find(editable.begin(), editable.end(), "joinedclasses"), editable.end());
    EXPECT_NE(std::find(editable.begin(), editable.end(), "middle"), editable.end());
}

TEST_F(TKelnoVarClassTableTest, ArrayAndVariableMethodsReachTheObject) {
    TKelnoVar obj("obj");
    call(obj, "addnamedstring", {text("k"), text("v")});
    TKelnoVar more;
    more.writeString("b,a");
    call(obj, "addarray", {TNativeValue::ofObject(&more)});
    call(obj, "insertarray", {TNativeValue::ofInt(0), TNativeValue::ofObject(&more)});
    // addnamedstring leaves v, addarray appends b and a, and insertarray puts another b and a at
    // index 0, which gives b, a, v, b, a. The source array can be used twice because neither call
    // empties it.
    EXPECT_EQ(elementTexts(&obj), (std::vector<std::string>{"b", "a", "v", "b", "a"}));
    call(obj, "sortdescending");
    EXPECT_EQ(elementTexts(&obj), (std::vector<std::string>{"v", "b", "b", "a", "a"}));
    // The element keeps its name k through the sort and is found by "K", since element names
    // ignore case too.
    EXPECT_EQ(call(obj, "getArrayMember", {text("K")}).asObject(), obj.findElementByName("k"));

    TKelnoVar lines;
    lines.writeString("x=1,y.z=2");
    call(obj, "loadvarsfromarray", {TNativeValue::ofObject(&lines)});
    EXPECT_EQ(obj.getMemberFloat("x"), 1);
    TKelnoVar* saved = call(obj, "savevarstoarray", {TNativeValue::ofBool(true)}).asObject();
    // The dotted line is stored as a nested variable and comes back with its full path. The array
    // elements still held by obj don't appear among the saved lines.
    EXPECT_EQ(elementTexts(saved), (std::vector<std::string>{"x=1", "y.z=2"}));

    TKelnoVar source;
    source.createVar("only")->writeFloat(3);
    call(obj, "copyfrom", {TNativeValue::ofObject(&source)});
    // Copying replaces the variables instead of merging them, so x from the earlier load is gone
    // and only the source's variable is there.
    EXPECT_EQ(obj.findVar("x"), nullptr);
    EXPECT_EQ(obj.getMemberFloat("only"), 3);
    call(obj, "clearvars");
    EXPECT_EQ(obj.findVar("only"), nullptr);
}

}  // namespace

}  // namespace t_kelno_var_class_table_test

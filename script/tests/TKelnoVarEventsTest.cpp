/*
 * Tests how a script object raises and receives events, keeps timers and script settings, enters
 * the universe's active list, and finds, lists and calls functions. A raised event passes from the
 * target's catcher table to the script state of the catcher, where the double keeps it in a queue;
 * the tests read that queue and count machine calls to learn what was built. Tests that need a
 * universe use the second fixture, the others run with the machine double alone. Setting
 * currentObject on the universe's machine plays the part of a running script, and it is set back
 * to null before the object it points to is gone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/TStringList.h"
#include "script/TKelnoVar.h"
#include "script/TProperties.h"
#include "script/TScript.h"
#include "script/TScriptFunction.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "script/tests/ScriptMachineDouble.h"
#include "testing/ScopedSeam.h"
#include "testing/script/TestUniverse.h"

// Everything below is local to this file (the tests build in unity batches).
namespace t_kelno_var_events_test {

using script_testing::DoubleEventObject;
using script_testing::DoubleQueuedEvent;
using script_testing::RecordingScriptMachine;
using script_testing::RecordingScriptState;
using script_testing::ScriptMachineDouble;

namespace {

// Built from pointer and length, so the result does not depend on a terminating zero.
std::string str(const TString& text) {
    return std::string(text.text(), text.length());
}

// Body for methods that are just looked up or listed; no test here calls it.
TNativeValue noop(std::span<const TNativeValue>) {
    return TNativeValue();
}

// A compiled script with a function table of its own; it finds functions there, then in its
// joined classes.
class TestScript : public TScript {
public:
    // The function table is made here because findFunction and addFunction use it without a null
    // check. The rights level is what a lookup compares when one function replaces another.
    explicit TestScript(const TString& name, int rights = 0) : TScript(name) {
        rightsLevel = rights;
        functions = new THashList;
    }
    ~TestScript() override {
        delete functions;
        // Frees the list and not the scripts in it: a joined script stays with whoever made it and
        // may live on the stack.
        delete joinedClasses;
    }
    TScriptFunction* addFunction(const TString& functionName, uint8_t access) {
        // The function is tied to this script, and through it to the script's rights level.
        auto* function = new TScriptFunction(functionName, this, access);
        functions->add(function);
        return function;
    }
    void join(TScript* other) {
        // Made on first use, so a script that joined nothing keeps the null that findFunction
        // tests for.
        if (!joinedClasses) joinedClasses = new TList;
        joinedClasses->add(other);
    }
    // The script's own functions win, whatever the case of the name. After that the joined classes
    // are asked in the order they were joined, each through its own findFunction, so the search
    // goes down into their classes as well. Classes must not join each other in a circle, or the
    // search for a missing name would not end.
    TScriptFunction* findFunction(const TString& functionName) override {
        if (auto* own = static_cast<TScriptFunction*>(functions->findNoCase(functionName))) return own;
        for (int i = 0; joinedClasses && i < joinedClasses->count(); ++i) {
            if (TScriptFunction* joined =
                    static_cast<TScript*>(joinedClasses->get(i))->findFunction(functionName))
                return joined;
        }
        return nullptr;
    }
};

class EventsTest : public ::testing::Test {
protected:
    // The catcher table of target, with catcher registered for eventName.
    DoubleEventObject* watch(TKelnoVar& target, TKelnoVar& catcher, const char* eventName) {
        TScriptState* state = target.createScriptState();
        // A table that is already there is kept, so watching the same target again adds a catcher
        // and does not throw away the earlier ones.
        if (!state->eventObject) state->eventObject = new DoubleEventObject(target.name);
        // The cast holds because this fixture puts nothing but doubles into eventObject.
        auto* catchers = static_cast<DoubleEventObject*>(state->eventObject);
        catchers->addCatcher(eventName, &catcher, "handler");
        return catchers;
    }
    // A catcher that never got a state yields an empty list, so a test can ask for the size
    // without creating one. The events stay with the state; the pointers must not be used after
    // the catcher is gone.
    std::vector<DoubleQueuedEvent*> received(TKelnoVar& catcher) {
        RecordingScriptState* state = machine.stateOf(&catcher);
        return state ? state->queuedEvents() : std::vector<DoubleQueuedEvent*>{};
    }

    ScriptMachineDouble machine;
};

// A current universe with a recording machine.
class EventsUniverseTest : public EventsTest {
protected:
    // The universe is opened before the test body and closed in TearDown, which runs before any
    // fixture member is destroyed, so the machine double is still there when the universe goes.
    void SetUp() override { universe = testUniverse.open(new RecordingScriptMachine); }
    void TearDown() override { testUniverse.close(); }
    testing_support::TestUniverse testUniverse;
    // Just a view of what testUniverse holds, usable between SetUp and TearDown.
    TScriptUniverse* universe = nullptr;
};

// --- raising events -------------------------------------------------------------------------------

TEST_F(EventsTest, NobodyWatchingBuildsNothing) {
    struct Case {
        const char* name;
        bool withState;
    };
    float xyz[3] = {1, 2, 3};
    TKelnoVar argument;
    for (const Case& c : {Case{"no script state", false}, Case{"a state without catcher table", true}}) {
        SCOPED_TRACE(c.name);
        TKelnoVar target("target");
        if (c.withState) target.createScriptState();
        // Cleared after the state is made, because making it goes through the machine and would
        // otherwise be counted as a newScriptState call.
        machine.clearCalls();
        // From here on the event is raised in each form: empty format, mixed letters, a pointer to
        // floats, an object, a text as the name, ready parameters and a list of texts. None of
        // them may build a parameter array or a state when nobody listens.
        target.triggerEvent("onNothing", "");
        target.triggerEvent("onNothing", "isi", 1, "text", 2);
        target.triggerEvent("onNothing", "p", xyz);
        target.triggerEvent("onNothing", "o", &argument);
        target.triggerEvent(TString("onNothing"), "d", 1.5);
        target.triggerEventParams("onNothing", &argument);
        const TString texts[] = {"onNothing", "a"};
        target.triggerEventTexts(2, texts);
        EXPECT_EQ(machine.count("newArrayVar"), 0);
        EXPECT_EQ(machine.count("newScriptState"), 0);
        EXPECT_EQ(machine.count("dispatchEvent"), 0);
        EXPECT_FALSE(target.hasEventCatchers("onNothing"));
    }
}

TEST_F(EventsTest, FormatLettersPackTheArguments) {
    // What one parameter element holds: a number, a text, or an array of texts.
    struct Param {
        char kind;  // 'n' number, 't' text, 'a' array
        double number;
        std::string text;
        std::vector<std::string> cells;
    };
    struct Case {
        const char* name;
        std::function<void(TKelnoVar&)> raise;
        std::vector<Param> params;
        bool noParams;
    };
    // Static, because the lambdas in the table capture nothing and can therefore name static
    // variables but no locals. The three numbers have exact binary forms, so their texts can be
    // compared letter by letter.
    static float xyz[3] = {1.5f, -2, 0.25f};
    static TKelnoVar argument("argument");
    argument.writeString("obj");
    // Three rows deserve a closer look. For u, 0xFFFFFFFF has to arrive as 4294967295 and not as
    // -1. For bb, 7 turns into 1 and 0 stays 0. For ixi with the arguments 1 and 2, the x must not
    // take an argument: if it did, it would swallow the 2 and the last i would read beyond the
    // arguments passed.
    const std::vector<Case> cases = {
        {"isi: number, text, number",
         [](TKelnoVar& t) { t.triggerEvent("onTest", "isi", 3, "hello", -4); },
         {{'n', 3, "", {}}, {'t', 0, "hello", {}}, {'n', -4, "", {}}},
         false},
        {"p: one three-element array",
         [](TKelnoVar& t) { t.triggerEvent("onTest", "p", xyz); },
         {{'a', 0, "1.5,-2,0.25", {"1.5", "-2", "0.25"}}},
         false},
        {"b of 7 arrives as 1",
         [](TKelnoVar& t) { t.triggerEvent("onTest", "bb", 7, 0); },
         {{'n', 1, "", {}}, {'n', 0, "", {}}},
         false},
        {"u reads the 32 bits unsigned",
         [](TKelnoVar& t) { t.triggerEvent("onTest", "u", 0xFFFFFFFFu); },
         {{'n', 4294967295.0, "", {}}},
         false},
        {"d and f",
         [](TKelnoVar& t) { t.triggerEvent("onTest", "df", 2.5, 1.25f); },
         {{'n', 2.5, "", {}}, {'n', 1.25, "", {}}},
         false},
        {"c and a null s",
         [](TKelnoVar& t) { t.triggerEvent("onTest", "cs", "chars", static_cast<const char*>(nullptr)); },
         {{'t', 0, "chars", {}}, {'t', 0, "", {}}},
         false},
        {"o copies the object",
         [](TKelnoVar& t) { t.triggerEvent("onTest", "o", &argument); },
         {{'t', 0, "obj", {}}},
         false},
        {"unknown letters take no argument",
         [](TKelnoVar& t) { t.triggerEvent("onTest", "ixi", 1, 2); },
         {{'n', 1, "", {}}, {'n', 2, "", {}}},
         false},
        {"text name",
         [](TKelnoVar& t) { t.triggerEvent(TString("onTest"), "i", 9); },
         {{'n', 9, "", {}}},
         false},
        {"empty format sends no parameters", [](TKelnoVar& t) { t.triggerEvent("onTest", ""); }, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKelnoVar target("target"), catcher("catcher");
        // Registered in capitals but raised as onTest: the names match without regard to case, and
        // the queued event keeps the spelling of the raise.
        watch(target, catcher, "ONTEST");
        EXPECT_TRUE(target.hasEventCatchers("onTest"));
        machine.clearCalls();
        c.raise(target);
        // One array for the whole parameter list. This holds for the p row as well, although its
        // single element is an array itself.
        EXPECT_EQ(machine.count("newArrayVar"), c.noParams ? 0 : 1);
        std::vector<DoubleQueuedEvent*> events = received(catcher);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0]->event, "onTest");
        EXPECT_EQ(events[0]->function, "handler");
        TKelnoVar* params = events[0]->params;
        if (c.noParams) {
            EXPECT_EQ(params, nullptr);
            // Without a parameter array there are no elements to compare, so the row ends here.
            continue;
        }
        ASSERT_NE(params, nullptr);
        ASSERT_EQ(params->getArraySize(), static_cast<int>(c.params.size()));
        for (size_t i = 0; i < c.params.size(); ++i) {
            SCOPED_TRACE(i);
            const Param& p = c.params[i];
            TKelnoVar* element = params->getArrayCellObject(static_cast<int>(i));
            ASSERT_NE(element, nullptr);
            switch (p.kind) {
                case 'n':
                    EXPECT_EQ(element->valueKind, TKelnoVar::valueNumber);
                    EXPECT_EQ(element->readFloat(), p.number);
                    break;
                case 't':
                    EXPECT_EQ(element->valueKind, TKelnoVar::valueText);
                    EXPECT_EQ(str(element->readString()), p.text);
                    break;
                default: {
                    // The joined text alone would not do, since a plain text could read the same;
                    // the cells compared below prove that there are three separate elements.
                    EXPECT_EQ(str(element->readString()), p.text);
                    std::vector<std::string> cells;
                    for (int k = 0; k < element->getArraySize(); ++k)
                        cells.push_back(str(element->getArrayCellString(k)));
                    EXPECT_EQ(cells, p.cells);
                }
            }
        }
    }
}

TEST_F(EventsTest, ValueRaisesOnTheObjectItStandsForWhileItLives) {
    auto* target = new TKelnoVar("target");
    TKelnoVar catcher("catcher"), value("value");
    // The catcher is registered on the target, while the events are raised on the value that
    // refers to it.
    watch(*target, catcher, "onHit");
    value.setReference(target);
    value.triggerEvent("onHit", "i", 1);
    EXPECT_EQ(received(catcher).size(), 1u);
    EXPECT_TRUE(value.hasEventCatchers("onHit"));

    // Marks the object as destroyed but leaves its memory alone until the delete at the end. The
    // reference still leads to an existing object, so it is the mark that has to stop the events.
    target->destroy();
    machine.clearCalls();
    value.triggerEvent("onHit", "i", 1);
    value.triggerEventParams("onHit", nullptr);
    const TString texts[] = {"onHit"};
    value.triggerEventTexts(1, texts);
    EXPECT_EQ(machine.count("dispatchEvent"), 0);
    EXPECT_EQ(machine.count("newArrayVar"), 0);
    EXPECT_FALSE(value.hasEventCatchers("onHit"));
    // Still the one event from before the destruction.
    EXPECT_EQ(received(catcher).size(), 1u);
    delete target;
}

TEST_F(EventsTest, ReadyParametersStayTheCallers) {
    TKelnoVar target("target"), catcher("catcher");
    watch(target, catcher, "onText");
    TKelnoVar params;
    params.writeString("a,b");
    target.triggerEventParams("onText", &params);
    // The parameters live on this stack and are read again after the raise, so the raise may
    // neither take them over nor empty them.
    EXPECT_EQ(str(params.readString()), "a,b");

    // The first entry is the event's name and the others are its parameters: a count of 3 gives an
    // array of two.
    const TString texts[] = {"onText", "x y", "z"};
    target.triggerEventTexts(0, texts);
    EXPECT_EQ(received(catcher).size(), 1u) << "a count below 1 raises nothing";
    target.triggerEventTexts(3, texts);
    std::vector<DoubleQueuedEvent*> events = received(catcher);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(str(events[0]->params->readString()), "a,b");
    ASSERT_NE(events[1]->params, nullptr);
    // Two cells, and the space in the first one does not split it.
    EXPECT_EQ(events[1]->params->getArraySize(), 2);
    EXPECT_EQ(str(events[1]->params->getArrayCellString(0)), "x y");
    EXPECT_EQ(str(events[1]->params->getArrayCellString(1)), "z");
}

// --- receiving events -----------------------------------------------------------------------------

TEST_F(EventsTest, ReceiveEventForms) {
    struct Case {
        const char* name;
        bool builtin;
        bool withState;
        bool handles;
        bool destroyed;
        bool queued;
        bool stateAfter;
    };
    // The rows follow three rules: a named event creates a missing state, a built-in event needs a
    // state whose script handles it, and a destroyed object accepts neither kind.
    const std::vector<Case> cases = {
        {"named event makes the state", false, false, false, false, true, true},
        {"named event with a state", false, true, false, false, true, true},
        {"built-in event without state does nothing", true, false, true, false, false, false},
        {"built-in event the script handles", true, true, true, false, true, true},
        {"built-in event the script does not handle", true, true, false, false, false, true},
        {"destroyed object takes no named event", false, false, false, true, false, false},
        {"destroyed object takes no built-in event", true, true, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKelnoVar object("object");
        if (c.withState) {
            auto* state = static_cast<RecordingScriptState*>(object.createScriptState());
            // The mask has one bit per built-in event: all 32 bits set handles everything, 0
            // handles nothing.
            state->handledEvents = c.handles ? 0xFFFFFFFFu : 0;
        }
        // Comes after the state is made, since the last row expects that state to be there still
        // when the event has been refused.
        if (c.destroyed) object.destroy();
        if (c.builtin) {
            object.receiveEvent(static_cast<script_event>(3));
        } else {
            object.receiveEvent(TString("onPing"));
        }
        EXPECT_EQ(object.scriptState != nullptr, c.stateAfter);
        EXPECT_EQ(received(object).size(), c.queued ? 1u : 0u);
        // A state made by the named event handles everything by default.
        EXPECT_EQ(object.hasEventHandler(static_cast<script_event>(3)),
                  c.stateAfter && (!c.withState || c.handles));
    }
}

TEST_F(EventsTest, ReceiveEventThroughAReferenceQueuesOnTheTarget) {
    TKelnoVar target("target"), value("value");
    value.setReference(&target);
    value.receiveEvent(TString("onPing"));
    // The state needed for queuing is made on the target; the value that merely refers to it stays
    // without one.
    EXPECT_EQ(value.scriptState, nullptr);
    EXPECT_EQ(received(target).size(), 1u);
}

// --- timers and script state ------------------------------------------------------------------

TEST_F(EventsTest, TimeoutsMakeAStateOnlyWhenTheyMeanSomething) {
    struct Case {
        const char* name;
        std::function<void(TKelnoVar&)> act;
        bool state;
        double timeout;
        int flag;
    };
    // Zero, negative and NaN timeouts must not create a state on a bare object. NaN needs its own
    // row because it compares false with every number, so a plain test for values at or below 0
    // would let it pass. In the last row the state exists already: the zero clears both the 3
    // seconds and the flag but leaves the state in place.
    const std::vector<Case> cases = {
        {"setTimeout(0)", [](TKelnoVar& o) { o.setTimeout(0); }, false, 0, 0},
        {"negative timeout", [](TKelnoVar& o) { o.setTimeout(-1); }, false, 0, 0},
        {"NaN timeout", [](TKelnoVar& o) { o.setTimeout(std::nan("")); }, false, 0, 0},
        {"positive timeout", [](TKelnoVar& o) { o.setTimeout(2); }, true, 2, 0},
        {"setTimeoutFlag(0)", [](TKelnoVar& o) { o.setTimeoutFlag(0); }, false, 0, 0},
        {"setTimeoutFlag(1)", [](TKelnoVar& o) { o.setTimeoutFlag(1); }, true, 0, 1},
        {"zero timeout on an existing state clears it",
         [](TKelnoVar& o) {
             o.setTimeout(3);
             o.setTimeoutFlag(1);
             o.setTimeout(0);
         },
         true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKelnoVar object;
        c.act(object);
        EXPECT_EQ(object.scriptState != nullptr, c.state);
        // Both getters answer 0 when there is no state, so the same checks fit every row.
        EXPECT_EQ(object.getTimeout(), c.timeout);
        EXPECT_EQ(object.getTimeoutFlag(), c.flag);
    }
}

TEST_F(EventsTest, ScheduleEventRefusesDestroyedObjectsAndNegativeDelays) {
    TKelnoVar object;
    EXPECT_EQ(object.scheduleEvent(-1, "later", nullptr), nullptr);
    EXPECT_EQ(object.scheduleEvent(std::nan(""), "later", nullptr), nullptr);
    // Looked at before the accepted call below, which does make a state: a refused delay must
    // leave no trace on the object.
    EXPECT_EQ(object.scriptState, nullptr);
    EXPECT_NE(object.scheduleEvent(0.5, "later", nullptr), nullptr);
    EXPECT_TRUE(object.hasPendingWork());
    TKelnoVar gone;
    gone.destroy();
    // The delay of 1 is valid, so the refusal can come just from the object being destroyed.
    EXPECT_EQ(gone.scheduleEvent(1, "later", nullptr), nullptr);
    EXPECT_EQ(gone.scriptState, nullptr);
}

TEST_F(EventsTest, ScriptStateProperties) {
    TKelnoVar bare;
    // 10000 is the answer for an object without a state, and since there is nowhere to store
    // another limit, the write that follows has no effect.
    EXPECT_EQ(bare.getMaxLoopLimit(), 10000);
    bare.setMaxLoopLimit(50);
    EXPECT_EQ(bare.getMaxLoopLimit(), 10000) << "without state the limit stays";
    EXPECT_EQ(bare.scriptState, nullptr);
    EXPECT_FALSE(bare.isScriptInitialized());
    EXPECT_FALSE(bare.hasScriptCode());
    EXPECT_EQ(bare.getJoinedClassesVar(), nullptr);
    EXPECT_EQ(bare.getScriptErrorsArray(), nullptr);
    EXPECT_FALSE(bare.getLogMissingFunctions());

    struct Case {
        int written;
        int read;
    };
    TKelnoVar object;
    object.createScriptState();
    // The limit is held between 100 and 1000000: 50 and -7 are raised to 100, 5000000 is lowered
    // to 1000000, and 500 lies inside and stays.
    for (const Case& c : {Case{50, 100}, Case{5000000, 1000000}, Case{500, 500}, Case{-7, 100}}) {
        SCOPED_TRACE(c.written);
        object.setMaxLoopLimit(c.written);
        EXPECT_EQ(object.getMaxLoopLimit(), c.read);
    }
    // A new state logs missing functions from the start, whereas the object without a state above
    // answers false.
    EXPECT_TRUE(object.getLogMissingFunctions());
    object.setLogMissingFunctions(false);
    EXPECT_FALSE(object.getLogMissingFunctions());

    auto* script = new TestScript("own");
    script->createVar("joinedclasses")->writeString("a,b");
    // Changes one element and leaves the stored text behind as a,b. The check further down reads
    // the text field directly and not through readString, so getJoinedClassesVar itself has to
    // renew it to a,c.
    script->findVar("joinedclasses")->setArrayCellString(1, "c");
    object.setCompiledScript(script);
    EXPECT_TRUE(object.isScriptInitialized());
    // A script filled by hand counts as initialized without having any code, so the two questions
    // have separate answers.
    EXPECT_FALSE(object.hasScriptCode());
    ASSERT_NE(object.getJoinedClassesVar(), nullptr);
    EXPECT_EQ(str(object.getJoinedClassesVar()->text), "a,c") << "the text is brought up to date";
    // Setting this one field is enough to end the initialized state; the script itself stays
    // attached.
    script->finished = 1;
    EXPECT_FALSE(object.isScriptInitialized());

    object.scriptState->scriptErrors = new TStringList;
    object.scriptState->scriptErrors->add("first");
    object.scriptState->scriptErrors->add("second");
    TKelnoVar* errors = object.getScriptErrorsArray();
    ASSERT_NE(errors, nullptr);
    EXPECT_EQ(errors->getArraySize(), 2);
    EXPECT_EQ(errors->objectKind, TKelnoVar::objectTemporary);
}

// --- the active list ----------------------------------------------------------------------------

TEST_F(EventsUniverseTest, WeaponsGoFirstExceptDuringTheUniversePass) {
    TProperties weaponTable("EventsTestWeapon", "");
    // Tells the active list which class table marks weapons. An object counts as one when its
    // classTable is this table, which is how weapon and late are set up below.
    struct WeaponTable : ScriptActors {
        TProperties* table;
        explicit WeaponTable(TProperties* t) : table(t) {}
        TProperties* weaponClassTable() override { return table; }
    } actors(&weaponTable);
    // Declared after the table and the actors, so the seam is undone before either of them is
    // destroyed.
    ScopedSeam<ScriptActors> actorSeam(actors);
    TKelnoVar a("a"), b("b"), weapon("weapon"), late("late"), gone("gone");
    weapon.classTable = &weaponTable;
    late.classTable = &weaponTable;
    TList* list = universe->activeList;

    // Adding a and b gives a, b. The weapon is then put in front of them, so the list reads
    // weapon, a, b.
    a.addToActiveList();
    b.addToActiveList();
    weapon.addToActiveList();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->get(0), &weapon);
    EXPECT_EQ(list->get(1), &a);
    EXPECT_EQ(list->get(2), &b);

    // Plays a universe that is walking through its list. An insertion at the front would push each
    // entry one place back during the walk, so even a weapon has to go to the end.
    universe->running = 1;
    late.addToActiveList();
    universe->running = 0;
    EXPECT_EQ(list->get(3), &late) << "while the universe walks its list, weapons are appended";

    a.addToActiveList();
    EXPECT_EQ(list->count(), 4) << "a listed object is not added twice";

    gone.destroy();
    gone.addToActiveList();
    EXPECT_EQ(gone.inActiveList, 0);
    EXPECT_EQ(list->count(), 4);

    // Listed but not flagged: only the flag is set.
    b.inActiveList = 0;
    b.addToActiveList();
    EXPECT_EQ(b.inActiveList, 1);
    EXPECT_EQ(list->count(), 4);

    // Put straight into the list, past the check for duplicates. It now reads weapon, a, b, late,
    // a, and removing both entries of a leaves 3.
    list->add(&a);
    a.removeFromActiveList();
    EXPECT_EQ(list->indexOf(&a), -1) << "every occurrence goes";
    EXPECT_EQ(a.inActiveList, 0);
    EXPECT_EQ(list->count(), 3);
}

TEST_F(EventsTest, ActiveListNeedsAUniverse) {
    TKelnoVar object;
    // This fixture opens no universe, so there is no list to enter, and the flag must not claim
    // that the object is in one.
    object.addToActiveList();
    EXPECT_EQ(object.inActiveList, 0);
}

// --- functions --------------------------------------------------------------------------------

TEST_F(EventsUniverseTest, LessPrivilegedReplacementIsIgnored) {
    struct Case {
        const char* name;
        int rights;        // of the replacing function's script; -1: no script
        bool running;      // a script is running (diagnostics have a sink)
        bool replacement;  // the replacement is the answer
        bool diagnostic;
    };
    // The diagnostic needs a running script to receive it, so without one the same refusal is
    // silent. A replacement that belongs to no script is refused as well, but without a report
    // even while a script runs.
    const std::vector<Case> cases = {
        {"lower rights while a script runs", 1, true, false, true},
        {"lower rights with no script running", 1, false, false, false},
        {"equal rights", 2, true, true, false},
        {"higher rights", 3, true, true, false},
        {"function without script", -1, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKelnoVar object("npc");
        // The object's protection and its own script both stand at 2, which makes a replacing
        // script with rights 1 less privileged, one with 2 equal and one with 3 higher.
        object.setProtectedObject(2);
        auto* own = new TestScript("own", 2);
        TScriptFunction* defaultFunction = own->addFunction("attack", TScriptFunction::accessPublic);
        object.setCompiledScript(own);
        TestScript replacingScript("replacing", c.rights < 0 ? 0 : c.rights);
        TScriptFunction replacement("attack", c.rights < 0 ? nullptr : &replacingScript,
                                    TScriptFunction::accessPublic);
        // A variable named like the function and referring to another function is what replaces
        // it. The different capital shows that the names are matched without regard to case.
        object.createVar("Attack")->setReference(&replacement);
        TKelnoVar caller("caller");
        // The caller needs a state because the report is addressed to it.
        caller.createScriptState();
        universe->machine->currentObject = c.running ? &caller : nullptr;
        // Diagnostics pile up over the rows, so a new one is recognized by the growth of the list.
        const size_t before = machine.diagnostics().size();

        TScriptFunction* found = object.findFunction("attack");
        EXPECT_EQ(found, c.replacement ? &replacement : defaultFunction);
        const bool reported = machine.diagnostics().size() > before;
        EXPECT_EQ(reported, c.diagnostic);
        if (reported) {
            EXPECT_EQ(machine.diagnostics().back(),
                      "Function npc.attack has been overwritten with a less privileged script, using default "
                      "function");
            EXPECT_EQ(machine.calls().back().object, &caller) << "to the running script's state";
        }
        universe->machine->currentObject = nullptr;
        // Lets go of the replacement while it still exists: it is declared after the object and is
        // therefore destroyed first.
        object.findVar("Attack")->clearReference();
    }
    TKelnoVar bare;
    // An object without script, class table or variables answers null, for an empty name as well
    // as for an unknown one.
    EXPECT_EQ(bare.findFunction(""), nullptr);
    EXPECT_EQ(bare.findFunction("attack"), nullptr);
}

TEST_F(EventsUniverseTest, HasFunctionHidesProtectedFunctionsFromOthers) {
    TProperties table("EventsHasFunction", "");
    table.addMethod("move", 'v', "dd", noop);
    // A property sits in the same class table as the method, to show that a lookup for functions
    // passes over it.
    table.addProperty(
        "speed", 'd', [](TKelnoVar*) -> double { return 0; }, nullptr);
    TKelnoVar object("object"), other("other");
    object.classTable = &table;
    auto* script = new TestScript("own");
    script->addFunction("shout", TScriptFunction::accessPublic);
    script->addFunction("soap", TScriptFunction::accessPublicSoap);
    script->addFunction("secret", TScriptFunction::accessProtected);
    object.setCompiledScript(script);

    struct Case {
        const char* name;
        const char* function;
        TKelnoVar* running;
        bool visible;
    };
    // Native methods and both public kinds are visible whoever runs. A protected function shows
    // itself just when the running object is the one being asked, so neither another object nor an
    // idle machine gets to see it.
    const std::vector<Case> cases = {
        {"native method", "MOVE", nullptr, true},
        {"a property is no function", "speed", nullptr, false},
        {"public", "shout", &other, true},
        {"publicsoap", "soap", nullptr, true},
        {"protected, nobody running", "secret", nullptr, false},
        {"protected, another object running", "secret", &other, false},
        {"protected, the object itself running", "secret", &object, true},
        {"missing", "nothing", &object, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        universe->machine->currentObject = c.running;
        EXPECT_EQ(object.hasFunction(c.function), c.visible);
    }
    // The universe outlives this test body, so its machine must not keep a pointer to one of the
    // locals.
    universe->machine->currentObject = nullptr;
}

TEST_F(EventsTest, ListFunctionsGivesNativeMethodsThenScriptFunctions) {
    TProperties table("EventsListOwn", "");
    table.addMethod("move", 'v', "dsX", noop);
    // Has no entry in the expected table below, so listing it would fail the test; the same goes
    // for the property added after the methods.
    table.addMethod("zerazuzev_hidden", 'v', "", noop);
    table.addMethod("all", 'v', "bcdfiuoz", noop);
    table.addProperty(
        "speed", 'd', [](TKelnoVar*) -> double { return 0; }, nullptr);
    TProperties joinedTable("EventsListJoined", "");
    joinedTable.addMethod("look", 'v', "o", noop);
    TKelnoVar object("object"), joined("joined");
    object.classTable = &table;
    joined.classTable = &joinedTable;
    // The joined object contributes the native methods of its own class table.
    object.addJoinedObject(&joined);
    auto* script = new TestScript("own");
    script->addFunction("open", TScriptFunction::accessPublic);
    script->addFunction("close", TScriptFunction::accessProtected);
    TestScript joinedClass("class");
    joinedClass.addFunction("ring", TScriptFunction::accessPublicSoap);
    script->join(&joinedClass);
    object.setCompiledScript(script);

    TKelnoVar* list = object.listFunctions();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->objectKind, TKelnoVar::objectTemporary);
    struct Entry {
        std::string parameters;
        std::string scope;
    };
    // Each known letter gives a word, followed by a comma unless it is the last letter of the
    // format. In dsX the s is not last, so its comma is written; the X then adds nothing, which
    // leaves float, string and a trailing comma. The format o has one letter and gives object
    // alone. Script functions carry no format and show three dots.
    const std::map<std::string, Entry> expected = {
        {"move", {"float, string, ", "public"}},
        {"all", {"bool, string, float, float, integer, integer, object, ", "public"}},
        {"look", {"object", "public"}},
        {"open", {"...", "public"}},
        {"close", {"...", "protected"}},
        {"ring", {"...", "publicsoap"}},
    };
    std::vector<std::string> names;
    for (int i = 0; i < list->getArraySize(); ++i) {
        TKelnoVar* entry = list->getArrayCellObject(i);
        const std::string name = str(entry->name);
        SCOPED_TRACE(name);
        names.push_back(name);
        EXPECT_EQ(str(entry->readString()), name);
        auto it = expected.find(name);
        // Stops at an unexpected name, because the iterator is used in the next lines.
        ASSERT_NE(it, expected.end());
        EXPECT_EQ(str(entry->findVar("parameters")->readString()), it->second.parameters);
        EXPECT_EQ(str(entry->findVar("scope")->readString()), it->second.scope);
    }
    // Has to hold before going on, since the checks below reach up to the sixth name.
    ASSERT_EQ(names.size(), 6u);
    // Own methods, then the joined object's, then the script's functions, then its classes'.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.begin() + 2),
              (std::set<std::string>{"move", "all"}));
    EXPECT_EQ(names[2], "look");
    // Compared as sets again: the order within one table is left open, and just the order of the
    // groups is fixed.
    EXPECT_EQ(std::set<std::string>(names.begin() + 3, names.begin() + 5),
              (std::set<std::string>{"open", "close"}));
    EXPECT_EQ(names[5], "ring");
}

TEST_F(EventsTest, CallFunctionRunsTheCompiledScriptsFunction) {
    TKelnoVar bare;
    // Without a compiled script each form gives its own empty answer: null, an empty text or 0.
    EXPECT_EQ(bare.callFunction("anything", nullptr), nullptr);
    EXPECT_EQ(str(bare.callFunctionText("anything", "i", 1)), "");
    EXPECT_EQ(bare.callFunctionNumber("anything", ""), 0);

    TKelnoVar object("object");
    auto* script = new TestScript("own");
    script->addFunction("run", TScriptFunction::accessPublic);
    object.setCompiledScript(script);
    machine.clearCalls();
    // The name is looked up before the machine is involved, so a missing function produces no
    // machine call.
    EXPECT_EQ(object.callFunction("missing", nullptr), nullptr);
    EXPECT_EQ(machine.count("callFunction"), 0);
    // The same function is called in four forms: ready parameters, a format with a text result, an
    // empty format with a number result, and one text as the parameters. Just the second and
    // fourth need an array built, since null and an empty format pass none; this gives 4 calls and
    // 2 arrays.
    object.callFunction("run", nullptr);
    object.callFunctionText("run", "is", 1, "two");
    object.callFunctionNumber("run", "");
    // This form hands its result to the caller, who has to delete it.
    delete object.callFunctionWithText("run", "a,b");
    EXPECT_EQ(machine.count("callFunction", &object), 4);
    EXPECT_EQ(machine.count("newArrayVar"), 2) << "one parameter array for the format, one for the text";
}

}  // namespace

}  // namespace t_kelno_var_events_test

/*
 * Tests the ranking of script objects by the CPU time they used, from single insertions up to the
 * printed lines. Records enter the universe's current table, a rebuild turns that table into the
 * finished period and ranks its records in a global list, and printing reads that list. The list
 * holds bare pointers to records it does not own, so tests with records of their own empty it
 * before those go. The fixture resets the shared globals, sets the time through a controllable
 * clock and replaces the source of the per-function lines with a fake.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/THashList.h"
#include "base/TStringList.h"
#include "script/ScriptCpuTopList.h"
#include "script/ScriptSwitches.h"
#include "script/TScript.h"
#include "script/TScriptExecutionStats.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "script/tests/ScriptMachineDouble.h"
#include "testing/ControllableClock.h"
#include "testing/StringHelpers.h"

// Everything below is local to this file (the tests build in unity batches).
namespace script_cpu_top_list_test {

namespace {

using script_testing::ScriptMachineDouble;
using testing_support::bytes;
using testing_support::ControllableClock;
using testing_support::itemsOf;

const char* const heading = "Top 50 of npcs taken most CPU time:";
const char* const startNotice = "Started the script function profiling, it will be displayed on next call.";

// The times of the list's entries, in list order.
std::vector<double> topListTimes() {
    std::vector<double> times;
    for (int i = 0; i < scriptCpuTopList.count(); ++i) {
        // The list hands out untyped pointers; the cast holds because only execution records are
        // inserted.
        times.push_back(static_cast<TScriptExecutionStats*>(scriptCpuTopList.get(i))->time);
    }
    return times;
}

// Calls of the per-function line source: the script and the indent.
struct ProfileCall {
    TScript* script;
    std::string indent;
};
// Filled by the fake below and emptied in SetUp, so a test sees only its own calls.
std::vector<ProfileCall> profileCalls;

// Notes the call and adds one fixed line, which shows where function lines land in the output. A
// script named herocode with an indent of two blanks gives "  herocode.onTimeout: 40 %".
void fakeProfileLines(TScript* script, TStringList* list, const TString& indent) {
    profileCalls.push_back({script, bytes(indent)});
    list->add(indent + bytes(script->name).c_str() + ".onTimeout: 40 %");
}

class ScriptCpuTopList : public ::testing::Test {
protected:
    void SetUp() override {
        scriptCpuTopList.clear();
        // Zero lies far before the clock's start of 700000000, so the first update finds a rebuild
        // due.
        scriptCpuTopListRebuildTime = 0;
        // Read before the profiling switch is touched: TearDown puts this value back, and the null
        // list test compares against it.
        savedStart = functionProfilingStart;
        setFunctionProfiling(false);
        profileCalls.clear();
        setScriptProfileLinesFunction(fakeProfileLines);
        universe = new TScriptUniverse;
    }
    void TearDown() override {
        // Emptied first, because its entries point at records that go with the universe.
        scriptCpuTopList.clear();
        delete universe;
        // The objects belong to the fixture, so they are deleted here and not by the universe.
        for (TKelnoVar* obj : objects) delete obj;
        setScriptProfileLinesFunction(nullptr);
        functionProfilingStart = savedStart;
        scriptCpuTopListRebuildTime = 0;
    }

    // An object named `name` whose record in the current period holds `seconds`.
    TKelnoVar* measured(const std::string& name, double seconds) {
        auto* obj = new TKelnoVar(TString(name.c_str()));
        // TearDown deletes whatever is listed here, so a test that deletes an object itself must
        // take it out first.
        objects.push_back(obj);
        auto* record = new TScriptExecutionStats(obj);
        record->time = seconds;
        universe->executionStats->add(record);
        return obj;
    }
    // Gives obj a script state with a compiled script of that name.
    static void giveScript(TKelnoVar* obj, const char* scriptName) {
        obj->createScriptState()->compiledScript = new TScript(scriptName);
    }
    std::vector<std::string> printed(bool withFunctions) {
        TStringList list;
        printScriptCpuTopList(&list, withFunctions);
        return itemsOf(list);
    }

    ScriptMachineDouble machine;
    ControllableClock clock{700000000.0};
    TScriptUniverse* universe = nullptr;
    std::vector<TKelnoVar*> objects;
    double savedStart = 0;
};

TEST_F(ScriptCpuTopList, RanksRecordsLargestFirstAndKeepsFifty) {
    struct Row {
        const char* name;
        std::vector<double> insertedTimes;
        std::vector<double> expectedTimes;
    };
    std::vector<double> sixty;
    // 37 and 60 share no factor, so each value from 1 to 60 turns up exactly once: i = 1 gives 38,
    // i = 2 gives 15.
    for (int i = 0; i < 60; ++i) sixty.push_back((i * 37 % 60) + 1);  // 1..60, mixed order
    std::vector<double> largestFifty;
    for (int t = 60; t >= 11; --t) largestFifty.push_back(t);
    std::vector<double> fiftyOnes(50, 1.0);

    const std::vector<Row> rows = {
        {"sixty distinct times keep the fifty largest", sixty, largestFifty},
        {"fewer than fifty keep all", {0.5, 3, 2, 0}, {3, 2, 0.5, 0}},
        {"none", {}, {}},
        {"a record that beats none of a full list is left out",
         [&] {
             // The further 1.0 only ties with the last entry and 0.5 is smaller, so the fifty
             // times stay as they were.
             std::vector<double> v(fiftyOnes);
             v.push_back(1.0);
             v.push_back(0.5);
             return v;
         }(),
         fiftyOnes},
        {"a larger record pushes the smallest out",
         [&] {
             // 2.0 beats all fifty ones: it goes to the front, one 1.0 drops off the end and the
             // count stays at 50.
             std::vector<double> v(fiftyOnes);
             v.push_back(2.0);
             return v;
         }(),
         [&] {
             std::vector<double> v(49, 1.0);
             v.insert(v.begin(), 2.0);
             return v;
         }()},
    };
    for (const Row& row : rows) {
        scriptCpuTopList.clear();
        // These records live for one pass of the loop only, which is why the list is emptied again
        // at the end of the pass.
        std::vector<std::unique_ptr<TScriptExecutionStats>> records;
        for (double t : row.insertedTimes) {
            records.push_back(std::make_unique<TScriptExecutionStats>(nullptr));
            records.back()->time = t;
            insertIntoScriptCpuTopList(records.back().get());
        }
        EXPECT_EQ(topListTimes(), row.expectedTimes) << row.name;
        scriptCpuTopList.clear();
    }
    insertIntoScriptCpuTopList(nullptr);
    EXPECT_EQ(scriptCpuTopList.count(), 0) << "null is ignored";
}

// With times 1, 1, 2, 1 for a, b, c, d the order must be c, a, b, d: a new record passes smaller
// times but not equal ones. Pointers are compared here, since equal times could not tell the
// records apart.
TEST_F(ScriptCpuTopList, EqualTimesKeepTheEarlierRecordFirst) {
    TScriptExecutionStats a(nullptr), b(nullptr), c(nullptr), d(nullptr);
    a.time = 1;
    b.time = 1;
    c.time = 2;
    d.time = 1;
    for (TScriptExecutionStats* record : {&a, &b, &c, &d}) insertIntoScriptCpuTopList(record);
    const std::vector<void*> expected = {&c, &a, &b, &d};
    std::vector<void*> order;
    for (int i = 0; i < scriptCpuTopList.count(); ++i) order.push_back(scriptCpuTopList.get(i));
    EXPECT_EQ(order, expected);
    // The records are locals and are gone when TearDown runs, so the list must let go of them
    // here.
    scriptCpuTopList.clear();
}

TEST_F(ScriptCpuTopList, RebuildRotatesTheUniversesTablesAndRanksTheFinishedPeriod) {
    // The times run from 0 to 5.9. The fifty largest belong to npc10 up to npc59, hence 5.9 at the
    // front and 1.0 at the back.
    for (int i = 0; i < 60; ++i) measured("npc" + std::to_string(i), i * 0.1);
    THashList* finished = universe->executionStats;
    auto* stale = new THashList;
    universe->previousExecutionStats = stale;  // freed by the rebuild (ASan checks it is not leaked)

    rebuildScriptCpuTopList();
    EXPECT_EQ(universe->previousExecutionStats, finished);
    ASSERT_NE(universe->executionStats, nullptr);
    EXPECT_NE(universe->executionStats, finished);
    EXPECT_EQ(universe->executionStats->count(), 0);

    const std::vector<double> times = topListTimes();
    ASSERT_EQ(times.size(), 50u);
    EXPECT_DOUBLE_EQ(times.front(), 5.9);
    EXPECT_DOUBLE_EQ(times.back(), 1.0);
    // Ascending when read backwards means largest first in list order.
    EXPECT_TRUE(std::is_sorted(times.rbegin(), times.rend()));

    rebuildScriptCpuTopList();
    EXPECT_EQ(scriptCpuTopList.count(), 0) << "the empty period leaves an empty list";
}

TEST_F(ScriptCpuTopList, UpdateRebuildsAtOnceThenEveryTenSeconds) {
    std::vector<double> rebuildsAt;
    const double start = clock.absoluteTime();
    THashList* seen = universe->executionStats;
    for (int frame = 0; frame <= 200; ++frame) {  // 25 s at 8 frames a second (exact binary steps)
        updateScriptCpuTopList();
        // A rebuild installs a new table while the finished one stays alive as the previous one,
        // so the two addresses differ and a change marks a rebuild.
        if (universe->executionStats != seen) {
            seen = universe->executionStats;
            rebuildsAt.push_back(clock.absoluteTime() - start);
        }
        // Frame 80 falls exactly on 10 s and frame 160 on 20 s; with a rounded step the exact
        // comparison below could fail.
        clock.advance(0.125);
    }
    EXPECT_EQ(rebuildsAt, (std::vector<double>{0, 10, 20}));
}

// The share is the time divided by ten seconds: 2.5 s gives 25 % and 0.125 s gives 1.25 %. An
// object with time 0 still gets its line.
TEST_F(ScriptCpuTopList, LinesShowTheShareOfTheTenSecondPeriod) {
    measured("hero", 2.5);
    measured("guard", 0.125);
    measured("idle", 0);
    rebuildScriptCpuTopList();

    EXPECT_EQ(printed(false),
              (std::vector<std::string>{heading, "1. 25 % hero", "2. 1.25 % guard", "3. 0 % idle"}));
    EXPECT_FALSE(functionProfilingEnabled) << "without functions the profiling switch is left alone";
    EXPECT_TRUE(profileCalls.empty());
}

TEST_F(ScriptCpuTopList, WithFunctionsEachScriptAddsItsLinesAndProfilingStarts) {
    TKelnoVar* hero = measured("hero", 2.5);
    giveScript(hero, "herocode");
    measured("plain", 1.0);  // no script state
    TKelnoVar* gone = measured("gone", 0.5);
    giveScript(gone, "gonecode");
    rebuildScriptCpuTopList();
    // Without this TearDown would delete the object a second time.
    objects.erase(std::find(objects.begin(), objects.end(), gone));
    delete gone;  // its record now refers to nothing

    EXPECT_EQ(printed(true), (std::vector<std::string>{heading, "1. 25 % hero", "  herocode.onTimeout: 40 %",
                                                       "2. 10 % plain", "3. 5 % gone", startNotice}));
    // Only hero has both a living object and a script. The deleted object keeps its name and share
    // in the output but gets no function lines.
    ASSERT_EQ(profileCalls.size(), 1u);
    EXPECT_EQ(profileCalls[0].script, hero->scriptState->compiledScript);
    EXPECT_EQ(profileCalls[0].indent, "  ");
    EXPECT_TRUE(functionProfilingEnabled);
    EXPECT_EQ(functionProfilingStart, clock.absoluteTime());

    // Moves the time on, so that a start left over from the first call would no longer match.
    clock.advance(4);
    const std::vector<std::string> again = printed(true);
    EXPECT_EQ(std::count(again.begin(), again.end(), startNotice), 0) << "announced only when it starts";
    EXPECT_EQ(functionProfilingStart, clock.absoluteTime()) << "every call starts a new period";
}

TEST_F(ScriptCpuTopList, ANullListDoesNothing) {
    measured("hero", 1);
    rebuildScriptCpuTopList();
    // Functions are asked for, yet without a list to print to the call must neither switch
    // profiling on nor move its start.
    printScriptCpuTopList(nullptr, true);
    EXPECT_FALSE(functionProfilingEnabled);
    EXPECT_EQ(functionProfilingStart, savedStart);
}

TEST_F(ScriptCpuTopList, AReplacedUniverseLeavesNoEntriesBehind) {
    measured("hero", 1);
    rebuildScriptCpuTopList();
    ASSERT_EQ(scriptCpuTopList.count(), 1);

    delete universe;  // frees the records the list pointed at
    universe = new TScriptUniverse;
    // The record of hero went with the first universe, so printing must not show it even though no
    // rebuild has run since.
    EXPECT_EQ(printed(false), std::vector<std::string>{heading});
    EXPECT_EQ(scriptCpuTopList.count(), 0);

    delete universe;
    // Cleared so that TearDown's delete has nothing left to free.
    universe = nullptr;
    rebuildScriptCpuTopList();  // no universe: nothing happens
    EXPECT_EQ(printed(false), std::vector<std::string>{heading});
}

}  // namespace

}  // namespace script_cpu_top_list_test

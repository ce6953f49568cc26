/*
 * Ranks script objects by CPU time using two tables of the universe: one collects the running
 * period, the other holds the finished period, whose records the list points at.
 * updateScriptCpuTopList starts a rebuild when the period is over; the rebuild swaps the tables
 * and ranks the finished records one by one. Printing can come much later, so it first checks that
 * the finished table is still the one the list was built from.
 */
#include "script/ScriptCpuTopList.h"

#include "base/Clock.h"
#include "base/THashList.h"
#include "base/TStringList.h"
#include "script/ScriptSwitches.h"
#include "script/TKelnoVar.h"
#include "script/TScript.h"
#include "script/TScriptExecutionStats.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"

TList scriptCpuTopList;
double scriptCpuTopListRebuildTime = 0;

namespace {

constexpr int kTopListSize = 50;
constexpr double kPeriodSeconds = 10.0;

// The table the list was built from; its records are what the list points at.
const THashList* rankedTable = nullptr;

ScriptProfileLinesFunction profileLinesFunction = nullptr;

TScriptExecutionStats* entryAt(int index) {
    return static_cast<TScriptExecutionStats*>(scriptCpuTopList.get(index));
}

// The list points into a table that still exists only while the current universe keeps it as
// its previous statistics; otherwise it is emptied before anything reads it.
bool topListIsCurrent() {
    if (scriptCpuTopList.isEmpty()) return true;
    if (currentUniverse && currentUniverse->previousExecutionStats == rankedTable) return true;
    scriptCpuTopList.clear();
    rankedTable = nullptr;
    return false;
}

void appendProfileLines(TScriptExecutionStats* record, TStringList* list) {
    if (!record->object) return;
    TKelnoVar* target = record->object->readObject();
    // Only a variable that leads on to another object is followed; one that yields itself or null
    // has no script to list here.
    if (!target || target == record->object) return;
    TScriptState* state = target->scriptState;
    if (!state || !state->compiledScript) return;
    (profileLinesFunction ? profileLinesFunction : TScript::getProfileLines)(state->compiledScript, list,
                                                                             "  ");
}

}  // namespace

void updateScriptCpuTopList() {
    const double now = getAbsoluteTime();
    // Counted from the last rebuild, not on a fixed grid: after one at 100 the next is due at 110,
    // and if the call comes at 113, the one after is due at 123.
    if (now >= scriptCpuTopListRebuildTime + kPeriodSeconds) {
        scriptCpuTopListRebuildTime = now;
        rebuildScriptCpuTopList();
    }
}

void rebuildScriptCpuTopList() {
    TScriptUniverse* universe = currentUniverse;
    if (!universe) return;
    // The list has to be emptied before the table is deleted, because its entries are records of
    // that table.
    scriptCpuTopList.clear();
    delete universe->previousExecutionStats;
    universe->previousExecutionStats = universe->executionStats;
    universe->executionStats = new THashList;
    rankedTable = universe->previousExecutionStats;
    if (!rankedTable) return;
    THashListIterator it(rankedTable);
    while (THashListObject* record = it.next()) {
        insertIntoScriptCpuTopList(static_cast<TScriptExecutionStats*>(record));
    }
}

void insertIntoScriptCpuTopList(TScriptExecutionStats* record) {
    if (!record) return;
    const int count = scriptCpuTopList.count();
    for (int i = 0; i < kTopListSize && i < count; ++i) {
        // With times 5, 3, 1 in the list, a new 3 passes the equal entry and goes in before the 1.
        if (entryAt(i)->time < record->time) {
            scriptCpuTopList.insert(i, record);
            while (scriptCpuTopList.count() > kTopListSize) scriptCpuTopList.removeAt(kTopListSize);
            return;
        }
    }
    if (count < kTopListSize) scriptCpuTopList.add(record);
}

void printScriptCpuTopList(TStringList* list, bool withFunctions) {
    if (!list) return;
    list->add("Top 50 of npcs taken most CPU time:");
    if (topListIsCurrent()) {
        TString line;
        for (int i = 0; i < scriptCpuTopList.count(); ++i) {
            TScriptExecutionStats* record = entryAt(i);
            line.clear();
            line += i + 1;
            line += ". ";
            // A time of 0.25 prints as 0.25 * 100 / 10 = 2.5.
            line += record->time * 100 / kPeriodSeconds;
            line += " % ";
            line += record->logName;
            list->add(line);
            if (withFunctions) appendProfileLines(record, list);
        }
    }
    if (withFunctions) {
        if (!functionProfilingEnabled) {
            setFunctionProfiling(true);
            list->add("Started the script function profiling, it will be displayed on next call.");
        }
        // Moved on only after the lines above were appended, so they are produced while the
        // earlier start time still stands.
        functionProfilingStart = getAbsoluteTime();
    }
}

ScriptProfileLinesFunction setScriptProfileLinesFunction(ScriptProfileLinesFunction function) {
    ScriptProfileLinesFunction previous = profileLinesFunction;
    profileLinesFunction = function;
    return previous;
}

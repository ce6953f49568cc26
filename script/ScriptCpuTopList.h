// The script CPU top list: every 10 seconds the script objects are ranked by the script time
// they used in the finished period, and the 50 largest are kept, largest first. The chat
// command "showscriptstats" and the server's statistics request print it, optionally with
// the per-function shares of each object's script.
//
// The records belong to the current universe's previousExecutionStats; the list only points at
// them. Game thread only, no locks.
#pragma once

#include "base/TList.h"
#include "base/TString.h"

class TScript;
class TScriptExecutionStats;
class TStringList;

// At most 50 TScriptExecutionStats*, largest time first; not owned.
extern TList scriptCpuTopList;
// getAbsoluteTime of the last rebuild; 0 at start.
extern double scriptCpuTopListRebuildTime;

// Once per frame: rebuilds when at least 10 s have passed since the last rebuild (the first
// call rebuilds at once).
void updateScriptCpuTopList();
// Without a current universe nothing happens. Otherwise the universe's previous statistics go
// (with their records), the current table becomes the previous one, a new empty table takes
// its place, and every record of the finished period is ranked into the list.
void rebuildScriptCpuTopList();
// Ranks one record: it goes before the first entry whose time is smaller, and entries beyond
// 50 drop out; without such an entry it is appended while the list holds fewer than 50. Equal
// times keep the earlier record first. Null is ignored.
void insertIntoScriptCpuTopList(TScriptExecutionStats* record);
// Appends "Top 50 of npcs taken most CPU time:" and one line per entry, "<n>. <percent of the
// 10-second period> % <log name>". With withFunctions each entry is followed by its object's
// per-function lines (indent of two blanks), function profiling is switched on when it is off
// (adding "Started the script function profiling, it will be displayed on next call.") and
// its period starts now. A null list does nothing. Entries whose records are no longer the
// current universe's previous statistics (the universe was replaced since the rebuild) are
// not printed.
void printScriptCpuTopList(TStringList* list, bool withFunctions);

// Where the per-function lines of a compiled script come from: TScript::getProfileLines unless
// replaced (tests). Returns the function installed before; null puts the default back.
using ScriptProfileLinesFunction = void (*)(TScript* script, TStringList* list, const TString& indent);
ScriptProfileLinesFunction setScriptProfileLinesFunction(ScriptProfileLinesFunction function);

// The names of the built-in script events and of the events the engine raises on the universe.
//
// A compiled script declares that it handles built-in event id i by bit i of its header word or
// by a function named "on" + the event's name; a function "on" + a universe event's name also
// catches that event of the universe object. Both tables are made once (by installVm(), or
// on first use) and never change.
#pragma once

#include "base/TString.h"
#include "script/ScriptEvent.h"

class TStringList;

// The name of built-in event id 0 to 26 (lower case); empty for an id without a name and for
// any id out of range.
const TString& scriptEventName(int id);
// The id whose name equals name exactly (lower case); -1 for none. An empty name names no
// event, although several ids have an empty name.
int findScriptEvent(const TString& name);

// The 51 universe events, lower case, in their fixed order.
const TStringList& universeEventNames();
// True when name (lower case) is one of them.
bool isUniverseEvent(const TString& name);

// The script engine's start and the small constructors of script variables that the whole
// program uses: arrays from lists, texts and string lists, temporary variables, reference
// variables, and the release of a variable.
//
// A variable asked for as temporary is temporary (object kind 2) only while a script machine
// runs in the current universe: that machine owns it and frees it with its other temporaries.
// Otherwise it is plain (object kind 0) and belongs to the caller, who releases it with
// releaseVar. Arrays are general arrays (array marker 3) with their own element list.
//
// The machine's services (vm/Install.h) answer the object model's calls of script/hooks.h
// (newArrayVar, newArrayVarFromString, newArrayVarFromStringList, releaseVar, initScripting)
// with these, and with them spendCopyElements, through which the natives that copy arrays spend
// the running machine's element budget.
// Game thread only.
#pragma once

#include "base/TString.h"

class TKelnoVar;
class TList;
class TStringList;

// The shared constant "true": a native variable holding the number 1, made by initScripting;
// null before.
extern TKelnoVar* trueObject;

// initScripting (script/hooks.h), once installed: makes the first universe when
// there is none, makes trueObject unless it exists, and merges every registered class table with
// its parents. The client's start-up and the creation of the local player both call it; the
// second call creates nothing new.

// The reverse of initScripting: deletes trueObject and the current universe. The class tables
// stay: they are made once for the life of the process and are referred to by pointers that
// outlive any script world.
void shutdownScripting();

// A new array filled from text by TKelnoVar::writeString: a token list such as a,b,c gives one
// element per token; any other text becomes exactly one element (characters below 30 dropped).
TKelnoVar* newArrayVarFromString(const TString& text, bool temporary);
// A new array with one element per object of the list, in order, each assigned by the object
// model's rules (plain values copied, references shared, native objects referred to, temporary
// objects moved). A null list gives an empty array.
TKelnoVar* newArrayVarFromList(TList* list, bool temporary);
// A new list (the caller deletes it) with the text of every element in order; a null array gives
// an empty list.
TStringList* arrayVarToStringList(TKelnoVar* array);
// A new unnamed variable without value, temporary while a machine runs.
TKelnoVar* newTempVar();
// Null for a null target; else a new variable named like the target that refers to it.
TKelnoVar* newReferenceVar(TKelnoVar* target, bool temporary);

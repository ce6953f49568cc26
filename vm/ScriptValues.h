// The conversions every opcode applies to value cells: a cell becomes a reference to the variable
// it stands for, a plain value, a number, a text or an object, in place; and the text form of
// script numbers. Indexes, counts, sizes, bit operations and modes read numbers through
// scriptNumberToInt (script/ScriptConversions.h). The comparisons, assignments and argument
// preparation that work on the machine's stack are TScriptMachineImpl members (compareTop,
// assignTop, prepareArguments), defined beside these.
//
// Names are looked up through the machine's name resolution; "create" asks it to make a
// variable that does not exist yet.
#pragma once

#include <cstdint>

#include "base/TString.h"

class TKelnoVar;
class TScriptMachineImpl;
class TScriptProperty;
struct TScriptStackCell;

namespace vm {

// Two numbers are equal for the comparisons when they differ by no more than this.
constexpr double numberTolerance = 0.0001;
// -1, 0 or 1 as left is below, within the tolerance of, or above right.
inline int compareScriptNumbers(double left, double right) {
    if (right > left + numberTolerance) return -1;
    if (left > right + numberTolerance) return 1;
    return 0;
}

// The text form of a script number: "0" for magnitudes below 0.0001, else the engine's number
// form.
TString numberText(double value);

// Makes the cell a resolved member (kind 5): a text or named member is looked up, an object cell
// refers to its object itself, a marker or number to nothing. A resolved member stays.
void makeReference(TScriptStackCell* cell, TScriptMachineImpl* machine, bool create);
// Where a cell leads, as makeReference finds it (making a missing variable when `create`), into
// locals, leaving the cell as it is: a target or callee used once and dropped costs no link record
// for its owner that way. Without a machine names stand for nothing.
void targetOf(const TScriptStackCell* cell, TScriptMachineImpl* machine, bool create,
              TScriptProperty*& property, TKelnoVar*& object);
// Makes the cell a plain value (number, text or object) without creating variables: an object
// cell reads its object, a named or resolved member reads the variable, a marker or nothing
// reads as the number 0.
void resolve(TScriptStackCell* cell, TScriptMachineImpl* machine);
// Make the cell a number, a text or an object and give that value.
double toNumber(TScriptStackCell* cell, TScriptMachineImpl* machine, bool create);
const TString& toString(TScriptStackCell* cell, TScriptMachineImpl* machine, bool create);
TKelnoVar* toObject(TScriptStackCell* cell, TScriptMachineImpl* machine, bool create);

// What a member found by name resolution reads as: through its class-table entry when there is
// one, else the variable itself; nothing reads as 0, the empty text or null. The object read
// follows toObject: a text entry holding a comma list (or a quoted text) gives a new temporary
// array of it.
double numberOfMember(TScriptProperty* property, TKelnoVar* object);
TString textOfMember(TScriptProperty* property, TKelnoVar* object);
TKelnoVar* objectOfMember(TScriptProperty* property, TKelnoVar* object);
// A number cell changes its own number; any other cell changes the variable it stands for
// (looked up, created when missing). A cell that stands for nothing changes nothing.
void increment(TScriptStackCell* cell, TScriptMachineImpl* machine);
void decrement(TScriptStackCell* cell, TScriptMachineImpl* machine);

}  // namespace vm

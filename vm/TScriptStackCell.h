// TScriptStackCell: one value cell of the script machine's stack, a small tagged record holding
// a number, a text, an object, a name still to be looked up (named member) or a member found by
// name (resolved member), or marking the start of a call's arguments (marker).
//
// A cell holds its object through a weak handle: an object that dies while a cell holds it reads
// as null there, never as freed memory. A cell owns none of its objects. Only the fields that
// belong to the cell's kind are meaningful; the others may keep stale values.
#pragma once

#include <cstdint>

#include "base/TString.h"
#include "vm/TVarHandle.h"

class TKelnoVar;
class TScriptProperty;
struct TScriptCom;

struct TScriptStackCell {
    // kind values.
    static constexpr int kindMarker = 0;
    static constexpr int kindNumber = 1;
    static constexpr int kindText = 2;
    static constexpr int kindObject = 3;
    static constexpr int kindNamedMember = 4;
    static constexpr int kindResolvedMember = 5;

    // The object of kinds 3 to 5 (the value, the scope object of a named member, the owner of a
    // resolved member or the variable itself); null when none, when it has died, and for the other
    // kinds: pushes leave the handle of what the cell held before, and reading that would make a
    // result depend on which commands ran through the cell earlier.
    TKelnoVar* object() const { return kind >= kindObject ? objectHandle.get() : nullptr; }
    void setObject(TKelnoVar* value) { objectHandle.set(value); }

    int kind = kindNumber;
    double number = 0;
    // The text of kind 2; the member name of kind 4.
    TString text;
    TVarHandle objectHandle;
    // The class-table entry of a resolved member; null when the member is a dynamic variable.
    TScriptProperty* property = nullptr;
    // The naming command that pushed a named member, with vm::lastStamp() then: its lookup goes
    // through the command's cache while no code was loaded or freed since (a load or clear takes
    // a stamp) and the cell's text is still the command's (the same buffer). Null for none.
    const TScriptCom* command = nullptr;
    uint64_t codeStamp = 0;
    // The neighbours on the machine's stack (towards the top and towards the bottom).
    TScriptStackCell* up = nullptr;
    TScriptStackCell* down = nullptr;
};

namespace vm {

// Number 0; the object, property and text let go; up and down stay.
void clearCell(TScriptStackCell* cell);
// The target takes the source's kind and that kind's fields (texts are shared); a null source
// makes the target the number 0.
void copyCell(TScriptStackCell* target, const TScriptStackCell* source);
// The value of a variable by its value kind: number, text, or the object it stands for (the
// target of a reference); nothing gives the number 0.
void loadCellFromVar(TScriptStackCell* cell, TKelnoVar* var);
// Writes a number, text or object cell into the variable by the variable's own assignment
// rules; other kinds and a null variable change nothing.
void storeCellToVar(const TScriptStackCell* cell, TKelnoVar* var);
// Reads a member through its class-table entry by the entry's type letter (b d f i u number,
// c s text, o object); any other letter, or a missing entry or object, gives the number 0.
void loadCellFromProperty(TScriptStackCell* cell, TScriptProperty* property, TKelnoVar* object);

}  // namespace vm

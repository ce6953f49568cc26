// Native calls: the argument count, the rights check, the typed slots and the typed result.
#include "vm/NativeCalls.h"

#include <memory>
#include <new>

#include "script/ScriptConversions.h"
#include "script/ScriptNative.h"
#include "script/TKelnoVar.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/TScriptUniverseProperties.h"
#include "vm/Interpreter.h"
#include "vm/TScriptMachineImpl.h"
#include "vm/TScriptStackCell.h"

namespace vm {

namespace {

// Natives whose names begin so are reserved to objects with rights (names are kept lower-case).
const TString protectedPrefix("zerazuzev_");

double cellNumber(const TScriptStackCell* cell) {
    return cell && cell->kind == TScriptStackCell::kindNumber ? cell->number : 0;
}

// The object an 'o' or 'X' cell passes: the object it holds, read as object.
TKelnoVar* cellObject(const TScriptStackCell* cell) {
    if (!cell || cell->kind != TScriptStackCell::kindObject) return nullptr;
    TKelnoVar* object = cell->object();
    return object ? object->readObject() : nullptr;
}

// The letters that pass a value; any other uses up its argument and passes nothing.
bool passesValue(char letter) {
    switch (letter) {
        case 'b':
        case 'c':
        case 'd':
        case 'f':
        case 'i':
        case 'o':
        case 's':
        case 'u':
        case 'X':
            return true;
        default:
            return false;
    }
}

// Fills one slot from a prepared argument cell (for a letter that passes a value).
void fillSlot(TNativeValue& slot, char letter, const TScriptStackCell* cell, bool given) {
    switch (letter) {
        case 'b':
            slot.letter = 'b';
            slot.integer = scriptNumberToInt(cellNumber(cell)) != 0 ? 1 : 0;
            return;
        case 'i':
            slot.letter = 'i';
            slot.integer = scriptNumberToInt(cellNumber(cell));
            return;
        case 'u':
            // The whole-number reading, like 'i', but kept inside the unsigned range.
            slot.letter = 'u';
            slot.integer = scriptNumberToUInt(std::floor(cellNumber(cell) + 0.0001));
            return;
        case 'd':
        case 'f':
            slot.letter = letter;
            slot.number = cellNumber(cell);
            return;
        case 'c':
        case 's':
            slot.letter = letter;
            if (cell && cell->kind == TScriptStackCell::kindText) slot.text = cell->text;
            return;
        case 'o':
            slot.letter = 'o';
            slot.object = cellObject(cell);
            return;
        case 'X':
            slot.letter = 'X';
            slot.object = given ? cellObject(cell) : nullptr;
            return;
        default:
            return;
    }
}

void storeResult(TScriptStackCell* cell, char letter, const TNativeValue& result) {
    switch (letter) {
        case 'd':
        case 'f':
            cell->kind = TScriptStackCell::kindNumber;
            cell->number = result.number;
            return;
        case 's':
        case 'c':
            cell->kind = TScriptStackCell::kindText;
            cell->text = result.text;
            return;
        case 'b':
            cell->kind = TScriptStackCell::kindNumber;
            cell->number = (result.integer & 0xff) != 0 ? 1 : 0;
            return;
        case 'i':
            cell->kind = TScriptStackCell::kindNumber;
            cell->number = result.asInt();
            return;
        case 'u':
            cell->kind = TScriptStackCell::kindNumber;
            cell->number = result.asUInt();
            return;
        case 'o':
            cell->kind = TScriptStackCell::kindObject;
            cell->property = nullptr;
            cell->setObject(result.object);
            return;
        default:
            cell->kind = TScriptStackCell::kindNumber;
            cell->number = 0;
            return;
    }
}

TString notEnoughText(const TScriptProperty& entry, int required, int given) {
    TString text("Not enough parameters for ");
    const TProperties* globals = TScriptUniverseProperties::existing();
    if (entry.owner && entry.owner != globals) {
        text += entry.owner->name;
        text += '.';
    }
    text += entry.getName();
    text += " (";
    text += required;
    text += " needed, ";
    text += given;
    text += " given)";
    return text;
}

}  // namespace

int requiredArgumentCount(const TString& signature) {
    const int length = signature.length();
    return length > 0 && signature.charAt(length - 1) == 'X' ? length - 1 : length;
}

bool isProtectedNative(const TScriptProperty& entry) {
    return entry.getName().startsWith(protectedPrefix);
}

NativeCallOutcome callNativeEntry(TScriptMachineImpl& machine, TScriptProperty* entry, TKelnoVar* object,
                                  int markerIndex, TString& errorText) {
    const TString& signature = entry->signature;
    const int required = requiredArgumentCount(signature);
    const int given = machine.topIndex - markerIndex;
    if (given < required) {
        errorText = notEnoughText(*entry, required, given);
        return NativeCallOutcome::notEnough;
    }
    if (isProtectedNative(*entry)) {
        TKelnoVar* owner = machine.thiso();
        if (!owner || owner->protectionLevel == 0) return NativeCallOutcome::refused;
    }
    const int top = machine.topIndex;
    machine.prepareArguments(signature, markerIndex);
    cutStackTo(machine, markerIndex);
    machine.callNative(object, entry->function, entry->resultLetter, signature, top);
    return NativeCallOutcome::called;
}

}  // namespace vm

void TScriptMachineImpl::callNative(TKelnoVar* object, TNativeFunction native, char resultLetter,
                                    const TString& signature, int top) {
    const int markerIndex = topIndex;
    // Only the slots in use are made: a call usually passes a few of the twenty.
    alignas(TNativeValue) unsigned char storage[sizeof(TNativeValue) * maxNativeArguments];
    auto* slots = reinterpret_cast<TNativeValue*>(storage);
    int count = 0;
    if (object && object != currentUniverse)
        new (&slots[count++]) TNativeValue(TNativeValue::ofObject(object));
    const int letters = signature.length();
    for (int i = 0; i < letters && count < maxNativeArguments; ++i) {
        const char letter = signature.charAt(i);
        if (!vm::passesValue(letter)) continue;
        const int position = top - i;
        // Cells above the marker were given; 'X' alone may stand beyond them.
        const bool given = position > markerIndex;
        vm::fillSlot(*new (&slots[count++]) TNativeValue(), letter, given ? cellAt(position) : nullptr,
                     given);
    }
    const TNativeValue result =
        native ? native(std::span<const TNativeValue>(slots, static_cast<size_t>(count))) : TNativeValue();
    std::destroy_n(slots, count);
    // The native may have run scripts on other machines; this stack is back at the marker.
    vm::cutStackTo(*this, markerIndex);
    if (topCell) vm::storeResult(topCell, resultLetter, result);
}

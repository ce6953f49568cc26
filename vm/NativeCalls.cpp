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
#include "script/TypeLetters.h"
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

// Fills one slot from a prepared argument cell, by what the letter reads as and its narrowing; a
// letter that reads as nothing leaves the slot empty.
void fillSlot(TNativeValue& slot, char letter, const TScriptStackCell* cell, bool given) {
    const TypeLetterFacts& facts = typeLetterFacts(letter);
    switch (facts.reads) {
        case LetterReads::number: {
            slot.letter = letter;
            const double number = cellNumber(cell);
            switch (facts.narrowing) {
                case LetterNarrowing::boolean:
                    slot.integer = scriptNumberToInt(number) != 0 ? 1 : 0;
                    return;
                case LetterNarrowing::integer:
                    slot.integer = scriptNumberToInt(number);
                    return;
                case LetterNarrowing::unsignedInteger:
                    // The whole-number reading, like 'i', but kept inside the unsigned range.
                    slot.integer = scriptNumberToUInt(std::floor(number + 0.0001));
                    return;
                default:
                    // 'f' is passed as a double too: the native narrows it if it wants.
                    slot.number = number;
                    return;
            }
        }
        case LetterReads::text:
            slot.letter = letter;
            if (cell && cell->kind == TScriptStackCell::kindText) slot.text = cell->text;
            return;
        case LetterReads::object:
            slot.letter = letter;
            slot.object = cellObject(cell);
            return;
        case LetterReads::restAsObject:
            slot.letter = letter;
            slot.object = given ? cellObject(cell) : nullptr;
            return;
        case LetterReads::nothing:
            return;
    }
}

void storeResult(TScriptStackCell* cell, char letter, const TNativeValue& result) {
    const TypeLetterFacts& facts = typeLetterFacts(letter);
    switch (facts.reads) {
        case LetterReads::number:
            cell->kind = TScriptStackCell::kindNumber;
            switch (facts.narrowing) {
                case LetterNarrowing::boolean:
                    cell->number = (result.integer & 0xff) != 0 ? 1 : 0;
                    return;
                case LetterNarrowing::integer:
                    cell->number = result.asInt();
                    return;
                case LetterNarrowing::unsignedInteger:
                    cell->number = result.asUInt();
                    return;
                default:
                    cell->number = result.number;
                    return;
            }
        case LetterReads::text:
            cell->kind = TScriptStackCell::kindText;
            cell->text = result.text;
            return;
        case LetterReads::object:
            cell->kind = TScriptStackCell::kindObject;
            cell->property = nullptr;
            cell->setObject(result.object);
            return;
        case LetterReads::restAsObject:
        case LetterReads::nothing:
            cell->kind = TScriptStackCell::kindNumber;
            cell->number = 0;
            return;
    }
}

TString notEnoughText(const TScriptProperty& entry, int required, int given) {
    // A method is named with its class; a global function alone.
    TString name;
    const TProperties* globals = TScriptUniverseProperties::existing();
    if (entry.owner && entry.owner != globals) {
        name += entry.owner->name;
        name += '.';
    }
    name += entry.getName();
    return scriptErrorText(ScriptError::notEnoughParameters, {name, required, given});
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
        // A letter that reads as nothing uses up its argument and passes nothing.
        if (letterReads(letter) == LetterReads::nothing) continue;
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

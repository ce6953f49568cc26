// Native calls: the argument count, the rights check, the typed slots and the typed result.
#include "vm/NativeCalls.h"

#include <array>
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
#include "vm/ClientFunctionGate.h"
#include "vm/Interpreter.h"
#include "vm/TScriptMachineImpl.h"
#include "vm/TScriptStackCell.h"

namespace vm {

namespace {

// Natives whose names begin so are reserved to objects with rights, and some of them to the
// built-in scripts (names are kept lower-case).
const TString& protectedPrefix() {
    static const TString& prefix = *new TString("zerazuzev_");
    return prefix;
}

double cellNumber(const TScriptStackCell* cell) {
    return cell && cell->kind == TScriptStackCell::kindNumber ? cell->number : 0;
}

// The object an 'o' or 'X' cell passes: the object it holds, read as object.
TKelnoVar* cellObject(const TScriptStackCell* cell) {
    if (!cell || cell->kind != TScriptStackCell::kindObject) return nullptr;
    TKelnoVar* object = cell->object();
    return object ? object->readObject() : nullptr;
}

// How a value of each letter travels in a native slot, from the letter table: what it reads as
// and its narrowing, as one byte per letter so that a slot is filled or a result stored with one
// dispatch.
enum class SlotRule : uint8_t { none, boolean, integer, unsignedInteger, number, text, object, rest };

constexpr SlotRule slotRuleOf(const TypeLetterFacts& facts) {
    switch (facts.reads) {
        case LetterReads::number:
            switch (facts.narrowing) {
                case LetterNarrowing::boolean:
                    return SlotRule::boolean;
                case LetterNarrowing::integer:
                    return SlotRule::integer;
                case LetterNarrowing::unsignedInteger:
                    return SlotRule::unsignedInteger;
                default:
                    // 'f' is passed as a double too: the native narrows it if it wants.
                    return SlotRule::number;
            }
        case LetterReads::text:
            return SlotRule::text;
        case LetterReads::object:
            return SlotRule::object;
        case LetterReads::restAsObject:
            return SlotRule::rest;
        case LetterReads::nothing:
            break;
    }
    return SlotRule::none;
}

constexpr std::array<SlotRule, 256> makeSlotRules() {
    std::array<SlotRule, 256> rules{};
    for (int letter = 0; letter < 256; ++letter) {
        rules[static_cast<size_t>(letter)] = slotRuleOf(typeLetterFacts(static_cast<char>(letter)));
    }
    return rules;
}

constexpr std::array<SlotRule, 256> slotRules = makeSlotRules();

SlotRule slotRule(char letter) {
    return slotRules[static_cast<unsigned char>(letter)];
}

// Fills one slot from a prepared argument cell (for a letter whose rule is not none).
void fillSlot(TNativeValue& slot, char letter, SlotRule rule, const TScriptStackCell* cell, bool given) {
    slot.letter = letter;
    switch (rule) {
        case SlotRule::boolean:
            slot.integer = scriptNumberToInt(cellNumber(cell)) != 0 ? 1 : 0;
            return;
        case SlotRule::integer:
            slot.integer = scriptNumberToInt(cellNumber(cell));
            return;
        case SlotRule::unsignedInteger:
            // The whole-number reading, like 'i', but kept inside the unsigned range.
            slot.integer = scriptNumberToUInt(std::floor(cellNumber(cell) + 0.0001));
            return;
        case SlotRule::number:
            slot.number = cellNumber(cell);
            return;
        case SlotRule::text:
            if (cell && cell->kind == TScriptStackCell::kindText) slot.text = cell->text;
            return;
        case SlotRule::object:
            slot.object = cellObject(cell);
            return;
        case SlotRule::rest:
            slot.object = given ? cellObject(cell) : nullptr;
            return;
        case SlotRule::none:
            return;
    }
}

void storeResult(TScriptStackCell* cell, char letter, const TNativeValue& result) {
    switch (slotRule(letter)) {
        case SlotRule::boolean:
            cell->kind = TScriptStackCell::kindNumber;
            cell->number = (result.integer & 0xff) != 0 ? 1 : 0;
            return;
        case SlotRule::integer:
            cell->kind = TScriptStackCell::kindNumber;
            cell->number = result.asInt();
            return;
        case SlotRule::unsignedInteger:
            cell->kind = TScriptStackCell::kindNumber;
            cell->number = result.asUInt();
            return;
        case SlotRule::number:
            cell->kind = TScriptStackCell::kindNumber;
            cell->number = result.number;
            return;
        case SlotRule::text:
            cell->kind = TScriptStackCell::kindText;
            cell->text = result.text;
            return;
        case SlotRule::object:
            cell->kind = TScriptStackCell::kindObject;
            cell->property = nullptr;
            cell->setObject(result.object);
            return;
        case SlotRule::rest:
        case SlotRule::none:
            cell->kind = TScriptStackCell::kindNumber;
            cell->number = 0;
            return;
    }
}

// Whether every letter of the signature reads a number or nothing and every argument it reads
// is a number cell (given: the arguments lie above markerIndex, the first on top): the
// preparation would then change no cell.
bool numbersAsTheyLie(const TScriptMachineImpl& machine, const TString& signature, int markerIndex) {
    const int letters = signature.length();
    const char* text = signature.text();
    int position = machine.topIndex;
    for (int i = 0; i < letters && position > markerIndex; ++i, --position) {
        const SlotRule rule = slotRule(text[i]);
        if (rule == SlotRule::none) continue;
        if (rule != SlotRule::boolean && rule != SlotRule::integer && rule != SlotRule::unsignedInteger &&
            rule != SlotRule::number)
            return false;
        const TScriptStackCell* cell = machine.cellAt(position);
        if (!cell || cell->kind != TScriptStackCell::kindNumber) return false;
    }
    return true;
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
    return entry.getName().startsWith(protectedPrefix());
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
        // Which scripts may call which of these: vm/ClientFunctionGate.h.
        TKelnoVar* owner = machine.thiso();
        if (!owner || !clientFunctionAllowed(entry->getName(), owner->protectionLevel))
            return NativeCallOutcome::refused;
    }
    return runNativeEntry(machine, *entry, object, markerIndex);
}

NativeCallOutcome runNativeEntry(TScriptMachineImpl& machine, const TScriptProperty& entry, TKelnoVar* object,
                                 int markerIndex) {
    const TString& signature = entry.signature;
    const int top = machine.topIndex;
    // Number arguments for letters that read numbers (or nothing) need no preparing: the slots
    // take them as they lie.
    if (!numbersAsTheyLie(machine, signature, markerIndex)) machine.prepareArguments(signature, markerIndex);
    cutStackTo(machine, markerIndex);
    if (machine.callNative(object, entry.function, entry.resultLetter, signature, top))
        return NativeCallOutcome::called;
    reportBudget(
        machine,
        machine.nativeOverBudget ? ScriptError::elementBudgetExceeded : ScriptError::textBudgetExceeded,
        entry.getName().text(), machine.instructionIndex - 1);
    machine.nativeOverBudget = true;
    return NativeCallOutcome::overBudget;
}

}  // namespace vm

bool TScriptMachineImpl::callNative(TKelnoVar* object, TNativeFunction native, char resultLetter,
                                    const TString& signature, int top) {
    const int markerIndex = topIndex;
    // The temporaries made from here on are the native's: an array it gives back among them was
    // made for this call.
    const size_t temporariesBefore = temporaries.size();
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
        const vm::SlotRule rule = vm::slotRule(letter);
        if (rule == vm::SlotRule::none) continue;
        const int position = top - i;
        // Cells above the marker were given; 'X' alone may stand beyond them.
        const bool given = position > markerIndex;
        vm::fillSlot(*new (&slots[count++]) TNativeValue(), letter, rule, given ? cellAt(position) : nullptr,
                     given);
    }
    const TNativeValue result =
        native ? native(std::span<const TNativeValue>(slots, static_cast<size_t>(count))) : TNativeValue();
    std::destroy_n(slots, count);
    // The native may have run scripts on other machines; this stack is back at the marker.
    vm::cutStackTo(*this, markerIndex);
    if (!withinBudgets(result, resultLetter, temporariesBefore)) {
        if (topCell) vm::storeResult(topCell, 'i', TNativeValue::ofInt(0));
        return false;
    }
    if (topCell) vm::storeResult(topCell, resultLetter, result);
    return true;
}

bool TScriptMachineImpl::withinBudgets(const TNativeValue& result, char resultLetter,
                                       size_t temporariesBefore) {
    // A copy the native made was refused already (the spendCopyElements hook).
    if (nativeOverBudget) return false;
    switch (vm::slotRule(resultLetter)) {
        case vm::SlotRule::text: {
            // A text that nothing else holds was built by the native: what it wrote counts.
            if (!result.text.holdsOnlyReference()) return true;
            const int64_t bytes = result.text.length();
            if (bytes > textLeft) return false;
            textLeft -= bytes;
            return true;
        }
        case vm::SlotRule::object: {
            // An array made during the call counts its elements, as the commands that make arrays do.
            TKelnoVar* made = result.object;
            if (!made || made->objectKind != TKelnoVar::objectTemporary) return true;
            for (size_t i = temporariesBefore; i < temporaries.size(); ++i) {
                if (temporaries[i] != made) continue;
                if (takeElementsOfCopy(made)) return true;
                nativeOverBudget = true;
                return false;
            }
            return true;
        }
        default:
            return true;
    }
}

// Members of objects that share a class: the lookup of a member name in one object after another
// (mobs[i].x over every i), through the naming command's cache.
//
// A command's member entry (vm::NameCache) remembers the holder it was last found good for. The
// objects of a list change at every run of the command, so that entry alone misses each time;
// what they share is their class table (and having no joined objects). A member's full lookup
// searches the holder's class table first, then its joined objects, then its own variables: when
// the entry found a variable (not a class entry) in a holder whose class table is the one this
// holder has, with the stamp it had then, and this holder has no joined objects either, the
// class table and the joins still have nothing of that name, and the lookup's answer is whatever
// the holder's own variables hold under it. So only that one table is searched, and a variable
// found there is the full lookup's answer; a name the table lacks goes to the full lookup (which
// may create it). The entry then stands for the new holder, as a full lookup would have left it.
//
// Nothing is kept alive or trusted beyond the stamps: the variable comes from the live table of
// the holder asked about, and every later quick hit on it needs the same holder with no stamp
// taken since (vm::takeCommandNameQuick).
#pragma once

#include <cstdint>

#include "base/THashList.h"
#include "base/TList.h"
#include "script/TKelnoVar.h"
#include "script/TProperties.h"
#include "vm/TScriptCom.h"

class TScriptMachineImpl;

namespace vm {

// The holder's variable of the command's name through the entry's class proof, or null (the
// caller then looks the name up in full). holder: a live object as TKelnoVar::readObject gives it.
// The last few variables found so are remembered with the holder, the name's text buffer and
// THashList::lastStamp(): the same member of the same object asked again by another command of
// the same name (the read and the write of mobs[i].x) takes it while no stamp moved, which proves
// the holder's tables unchanged and the holder alive (its death drops its variable table, which
// takes a stamp).
TKelnoVar* memberOfSameClass(NameCache& entry, const TScriptCom& command, TKelnoVar* holder);

// The holder's own variable table when the entry's class proof holds for holder (see the top):
// the full lookup of the command's name in holder answers what that table answers. Null when the
// proof does not hold. stamp: THashList::lastStamp().
inline const THashList* provenTable(const NameCache& entry, const TKelnoVar* holder, uint64_t stamp) {
    if (entry.member != NameCache::Member::holderVariable) return nullptr;
    const TList* joined = holder->joinedObjects();
    if (joined && joined->count() > 0) return nullptr;
    if (!entry.holderClass.same(holder->classTable.get(), entry.memberLastStamp == stamp)) return nullptr;
    return holder->variables;
}

// The command's name in a holder's variable table: read from the inline entry the command last
// found the name in when that entry still answers for it (the elements of a list, their members
// made in the same order), else looked up, the entry it was found in then kept for the next
// holder.
[[gnu::always_inline]] inline TKelnoVar* findMemberVariable(const NameCache& entry, const TScriptCom& command,
                                                            const THashList* variables) {
    if (THashListObject* found =
            variables->findAtInlineNode(entry.memberNodeHint, command.textHash, command.text))
        return static_cast<TKelnoVar*>(found);
    auto* variable = static_cast<TKelnoVar*>(variables->findHashed(command.textHash, command.text));
    // A variable found by its text alone (its name another buffer) is never answered at a node.
    entry.memberNodeHint = variable && variable->name.sharesBufferWith(command.text)
                               ? static_cast<int8_t>(variables->inlineNodeIndexOf(variable, command.textHash))
                               : int8_t{-1};
    return variable;
}

// memberOfSameClass's answer through the class proof alone, recording nothing.
[[gnu::always_inline]] inline TKelnoVar* sameClassMember(const NameCache& entry, const TScriptCom& command,
                                                         const TKelnoVar* holder, uint64_t stamp) {
    const THashList* variables = provenTable(entry, holder, stamp);
    return variables ? findMemberVariable(entry, command, variables) : nullptr;
}

// The object that element index of array reads as for a member access, when reading it runs no
// other class's code and makes nothing: an array of the plain class (not native) whose elements
// are objects already (no number buffer, whose first element request would make them), an index
// inside the list and an element that is, or refers to, a live object. Null for anything else,
// which the element command reads in full (readElement).
inline TKelnoVar* elementObjectInPlace(TKelnoVar* array, int32_t index) {
    const TList* elements = array->elementObjects();
    if (!elements || static_cast<uint32_t>(index) >= static_cast<uint32_t>(elements->count())) return nullptr;
    if (array->objectKind == TKelnoVar::objectNative || !array->isPlainClass()) return nullptr;
    auto* element = static_cast<TKelnoVar*>(elements->get(index));
    if (!element) return nullptr;
    // TKelnoVar::readObject (no class overrides it): an element that refers to no other object is
    // the object itself.
    if (element->valueKind != TKelnoVar::valueObject || !element->reference) return element;
    return element->readObject();
}

// memberVariableInPlace's full lookup (resolveCommandName, no creation), out of line.
TKelnoVar* memberVariableLookedUp(TScriptMachineImpl* machine, const TScriptCom& command, TKelnoVar* holder);

// The variable a member command finds in holder (no creation) when it is a variable of the plain
// class that refers to no other object, whose number is read in place: through the entry's last
// holder, the class proof (sameClassMember, recording nothing: over a list the next access is
// another object's) or the full lookup. Null for anything else (a class entry, a missing name, a
// variable of another class or holding a reference), which the command reads in full. For the
// element-member steps, which run only with the caches on. stamp: THashList::lastStamp().
// Inlined where it is called: out of line, saving and restoring the registers of a call cost as
// much as the lookup.
[[gnu::always_inline]] inline TKelnoVar* memberVariableInPlace(TScriptMachineImpl* machine,
                                                               const TScriptCom& command, TKelnoVar* holder,
                                                               uint64_t stamp) {
    if (const NameCache* entry = command.nameCache) {
        TKelnoVar* variable = nullptr;
        if (entry->memberHolder == holder && entry->memberLastStamp == stamp) {
            variable = entry->memberPlainVariable;
        } else if ((variable = sameClassMember(*entry, command, holder, stamp)) &&
                   !variable->isPlainClass()) {
            return nullptr;
        }
        if (variable)
            return variable->valueKind == TKelnoVar::valueObject && variable->reference ? nullptr : variable;
    }
    return memberVariableLookedUp(machine, command, holder);
}

inline TKelnoVar* memberVariableInPlace(TScriptMachineImpl* machine, const TScriptCom& command,
                                        TKelnoVar* holder) {
    return memberVariableInPlace(machine, command, holder, THashList::lastStamp());
}

}  // namespace vm

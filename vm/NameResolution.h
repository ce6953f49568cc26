// Name resolution: turns the names that compiled code uses for variables into the class property
// or the dynamic variable they stand for, within the scopes of a running script machine, and the
// two entry points that reach a variable by path from outside a run (makevar, setFlagVar).
//
// A name resolves to a pair: a class property with the object that owns it, or a dynamic
// variable with no property, or nothing (both null). Resolution never fails loudly: whoever asks
// treats nothing as the number 0, the empty text or null.
//
// Scopes of a machine, searched in this order for a bare name: the scope keywords ("temp",
// "params", "this", "thiso", "player", "playero", "level", the running event's own name,
// "client", "clientr", "serverr", "join", "leave"; exact, case-sensitive), the object chain
// (newest first), one call frame, thiso's class properties, the current level and the universe.
// With the create flag a name found nowhere becomes a dynamic variable of the last scope.
//
// The lookups compare name hashes before texts: a caller that keeps a name's getNameHash (a
// compiled command does) passes it and no hash is computed; the keyword hashes are computed
// once. Resolving a name that exists allocates nothing.
//
// Bare names found after the call frame (in thiso's class, or the universe's class or
// variables) and members of an object are remembered per name with the stamps of the tables
// searched (base/THashList.h); a later search takes the remembered result while those stamps
// stand, and searches in full otherwise. A compiled naming command does the same in a cache of
// its own (vm::NameCache, through resolveCommandName), which also keeps a name found among the
// newest frame's recorded parameters by position, so that every depth of a recursion hits, and a
// name found in the level; the global caches serve the lookups that come without a command. The
// caches change no result; tests switch them off to compare.
//
// The machine's members resolveName and resolveCell (vm/TScriptMachineImpl.h) are defined in
// NameResolution.cpp on top of the functions below. Game thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "base/THashList.h"
#include "base/TString.h"
#include "script/TKelnoVar.h"
#include "script/TProperties.h"
#include "script/TScriptMachine.h"
#include "script/TScriptUniverse.h"
#include "vm/TCallStackEntry.h"
#include "vm/TScriptCom.h"
#include "vm/TScriptMachineImpl.h"

class TScriptProperty;
struct TScriptStackCell;

namespace vm {

// resolveName with the name's hash given (getNameHash(name)). property and object are set to
// null first. A null machine resolves an unscoped name in the universe alone.
void resolveNameHashed(TScriptMachineImpl* machine, TKelnoVar* scope, const TString& name, uint32_t hash,
                       bool create, TScriptProperty*& property, TKelnoVar*& object);

// Gives the name caches of code's commands back to the pool (the code is about to go).
void releaseNameCaches(std::vector<TScriptCom>& code);

// resolveNameHashed for the name of a compiled command, through the command's cache when it has
// one: a bare name without a scope, a member of scope's object with one. True when the cache gave
// the result: then the name was found where it is, and a lookup with creation finds the same.
bool resolveCommandName(TScriptMachineImpl* machine, const TScriptCom& command, TKelnoVar* scope, bool create,
                        TScriptProperty*& property, TKelnoVar*& object);

// Whether the resolution caches are used; read through resolutionCaches() elsewhere, and set
// through setResolutionCaches (which takes a stamp).
extern bool resolutionCachesOnFlag;

// Whether the name is the running event's own (which reads as true before any variable).
// Whether a bare name of this text may be remembered by its command's cache: not empty, no scope
// keyword, no "::". Such a name is searched in the object chain, then the newest frame that is not
// binding, before anything else but the running event's name.
bool isCacheableBareName(const TString& text, uint32_t hash);

// The texts compared, for isEventName's names of the event name's length.
KELNO_CALL_OUTLINE bool sameAsEventName(const TString& eventName, const TString& name);

// Inlined into the parameter reads of an event's run, which ask it at every read: the lengths
// decide most names at once, and only a name of the event name's length is compared out of line.
KELNO_CALL_INLINE bool isEventName(const TScriptMachineImpl* machine, const TString& name) {
    const TString& eventName = machine->eventName;
    const int length = eventName.length();
    return length != 0 && length == name.length() && sameAsEventName(eventName, name);
}

// Whether the machine's parameterReadsHold answers for a name of this text: for every name while
// the running code names the event nowhere, else for every name but the event's.
KELNO_CALL_INLINE bool parameterReadsHoldForName(const TScriptMachineImpl* machine, const TString& name) {
    return machine->parameterReadsHold && !(machine->eventNamedInCode && isEventName(machine, name));
}

// parameterReadsHoldForName for a naming command: a read marked as bound (TScriptCom::
// boundPosition) compares its name with the event's only while the event's name is one the code
// reads so (TScriptMachineImpl::eventBoundInCode).
KELNO_CALL_INLINE bool parameterReadsHoldForCommand(const TScriptMachineImpl* machine,
                                                    const TScriptCom& command) {
    if (!machine->parameterReadsHold) return false;
    if (command.boundPosition) return !machine->eventBoundInCode || !isEventName(machine, command.text);
    return !machine->eventNamedInCode || !isEventName(machine, command.text);
}

// For an entry of a bare name found after the frame, with thiso read as itself (no reference):
// thiso searches as the one the entry was found with did. Setting thiso moves the scope
// generation and takes no stamp, so an entry found good again at a new generation (after a call,
// a return, a new run) may meet another object: its class table must be the one that did not
// have the name (or had it, for a class entry), with no joins and no event variables, as the full
// guard asks (a change to any of them of the same object takes a stamp).
inline bool thisoAsSearched(const TScriptMachineImpl* machine, const NameCache& entry) {
    const TKelnoVar* self = machine->thiso();
    if ((self ? self->classTable.get() : nullptr) != entry.thisoClass.table) return false;
    if (!self) return true;
    const TList* joined = self->joinedObjects();
    return self->eventVariables == 0 && !(joined && joined->count() > 0);
}

// The generation at which an entry found good now stands: the machine's scope generation for a
// variable found in the newest frame, which a call or return replaces; for a name found after the
// frame, the generation that the interpreter's own calls and returns keep
// (TScriptMachineImpl::outerScopeGeneration), so that a method's body and its caller's loop keep
// their hits across the call.
inline uint64_t generationFoundGood(const TScriptMachineImpl* machine, const NameCache& entry) {
    return entry.bare == NameCache::Bare::frameVariable ? machine->scopeGeneration
                                                        : machine->outerScopeGeneration;
}

// Whether the machine's part of the guard stands for the entry as it was last found good (its
// stamp aside): the machine's scopes are as they were then; or, for a name found after the frame,
// every scope but the newest frame is (outerScopeGeneration), and that frame, not binding, has the
// table that did not have the name (none without a frame). Values of either generation are drawn
// from one counter and never reused, and only names found after the frame take the outer one, so
// no value matches the wrong machine or kind. A parameter's entry never stands so (its
// generation stays 0). Both tests inline: a method's body takes the outer one at every name of
// every call, where the call and return around a test out of line cost as much as the test.
inline bool outerScopeStands(const TScriptMachineImpl* machine, const NameCache& entry) {
    if (entry.scopeGeneration != machine->outerScopeGeneration || entry.bare < NameCache::Bare::thisoClass)
        return false;
    const TCallStackEntry* frame = machine->currentFrame;
    if (!frame) return entry.frameVariables.table == nullptr;
    return frame->variables.get() == entry.frameVariables.table && !frame->bindingParameters;
}
inline bool scopeStands(const TScriptMachineImpl* machine, const NameCache& entry) {
    return entry.scopeGeneration == machine->scopeGeneration || outerScopeStands(machine, entry);
}

// For an entry of a name found after the frame, a stamp having moved since it was last found
// good: whether the scopes after the frame (frame: the newest, not binding) still stand as the
// entry saw them, told by the serial that one shared look per stamp gives them
// (NameResolution.cpp); the entry then takes the stamp as found good.
bool outerScopesStandFor(TScriptMachineImpl* machine, const TCallStackEntry* frame, NameCache& entry);

// The hits that need no table's stamp (no table anywhere took one since the entry was checked
// last) or none at all (a parameter of the newest frame), inline in the commands that name
// things; everything else goes to resolveCommandName. Same answers as resolveNameHashed.
//
// Every change that can move where a name resolves without changing a table (an object's class
// table, joined objects, variable table or eventVariables, the current player, NPC or universe,
// a level, the level and actor seams) takes a stamp from the tables' counter as well
// (base/THashList.h: Stamped): while THashList::lastStamp() is what the entry saw, none of them
// changed, and what the entry remembers of thiso, the level and the universe stands.
inline bool takeCommandNameQuick(TScriptMachineImpl* machine, const TScriptCom& command, TKelnoVar* scope,
                                 TScriptProperty*& property, TKelnoVar*& object) {
    NameCache* entry = command.nameCache;
    // Switching the caches takes a stamp, and no entry is found good again while they are off:
    // every comparison with the stamp below fails then.
    if (!entry) return false;
    if (scope) {
        // TKelnoVar::readObject's own first test (no class overrides it): a holder that is no
        // reference is itself.
        if (scope->valueKind == TKelnoVar::valueObject && scope->reference) return false;
        // The holder the entry was last found good for (null while none), no stamp since: its
        // class table, joined objects and variable table are the ones searched then.
        if (scope != entry->memberHolder || entry->memberLastStamp != THashList::lastStamp()) return false;
        if (entry->member == NameCache::Member::holderClass) {
            property = entry->memberProperty;
            object = scope;
            return true;
        }
        property = nullptr;
        object = entry->memberVariable;
        return true;
    }
    // Two comparisons in the common case: the machine's scopes are as they were when the entry
    // was last found good (no frame pushed, popped or binding, no chain, the same event name,
    // thiso and this), and no stamp was taken since. An empty entry and a parameter's never stand
    // so (their generation stays 0).
    if (entry->bareLastStamp != THashList::lastStamp() || !scopeStands(machine, *entry)) {
        if (entry->bare == NameCache::Bare::none || !resolutionCachesOnFlag || machine->chainCount() != 0)
            return false;
        if (isEventName(machine, command.text)) return false;
        TCallStackEntry* frame = machine->frameAt(machine->frameCount() - 1);
        if (frame && frame->bindingParameters) return false;
        if (entry->bare == NameCache::Bare::frameParameter) {
            // By position: the frame differs at every depth of a recursion.
            if (!frame || entry->parameterPosition != 0) return false;
            TKelnoVar* var = frame->recordedParameter(0, command.text);
            if (!var) return false;
            property = nullptr;
            object = var;
            return true;
        }
        if (entry->bareLastStamp != THashList::lastStamp() && !outerScopesStandFor(machine, frame, *entry))
            return false;
        // The newest frame is the one searched (for a variable found there) or has the table that
        // did not have the name.
        if (entry->bare == NameCache::Bare::frameVariable && (!frame || frame != entry->frame)) return false;
        if ((frame ? frame->variables.get() : nullptr) != entry->frameVariables.table) return false;
        if (entry->bare != NameCache::Bare::frameVariable && !thisoAsSearched(machine, *entry)) return false;
        entry->scopeGeneration = generationFoundGood(machine, *entry);
    }
    // A variable (found in the frame, the level or the universe) is the entry's variable, null
    // for every other kind.
    TKelnoVar* variable = entry->variable;
    if (entry->bare == NameCache::Bare::frameVariable) {
        property = nullptr;
        object = variable;
        return true;
    }
    // Found after the frame. thiso held by reference is followed anew at each lookup: the
    // object it refers to changes with no stamp.
    TKelnoVar* thiso = machine->thiso();
    if (thiso && thiso->valueKind == TKelnoVar::valueObject && thiso->reference) return false;
    if (variable) {
        property = nullptr;
        object = variable;
        return true;
    }
    switch (entry->bare) {
        case NameCache::Bare::thisoClass:
            if (!thiso) return false;
            property = entry->property;
            object = thiso;
            return true;
        case NameCache::Bare::levelClass:
            property = entry->property;
            object = entry->level;
            return true;
        case NameCache::Bare::universeClass:
            property = entry->property;
            object = currentUniverse;
            return true;
        default:
            return false;
    }
}

// A bare name's hit on a variable of the plain class in the fewest instructions, for the
// interpreter's steps: the entry was found good at the machine's scope generation (or the outer
// one, see scopeStands) with no stamp taken since (see takeCommandNameQuick), it remembers a
// variable of the plain class (found in the newest frame, the level or the universe), and thiso holds no
// reference (which matters for a name found after the frame only; any reference is taken for one). Null for
// anything else, which takeCommandNameQuick decides in full. stamp: THashList::lastStamp(), for a step that
// asks more than one entry.
inline TKelnoVar* bareVariableHit(const TScriptMachineImpl* machine, const TScriptCom& command,
                                  uint64_t stamp) {
    const NameCache* entry = command.nameCache;
    if (!entry || entry->bareLastStamp != stamp || !scopeStands(machine, *entry)) return nullptr;
    // thiso's reference read where thiso keeps it: the generation that stands proves thiso neither
    // set anew nor gone since the entry was found good, but not that it came to refer to an
    // object meanwhile (which takes no stamp).
    if (*machine->thisoReference) return nullptr;
    return entry->plainVariable;
}

inline TKelnoVar* bareVariableHit(const TScriptMachineImpl* machine, const TScriptCom& command) {
    return bareVariableHit(machine, command, THashList::lastStamp());
}

// bareVariableHit once the interpreter's own call or return moved the scope generation (a method
// body naming its object's variable, the caller's loop naming its own after the return): the
// machine's part of takeCommandNameQuick's guard asked at once, inline. No object chain, not the
// running event's name, and the newest frame (if any) not binding (parameterReadsHoldForName says
// all three at once); that frame is the one searched for a variable found there, else has the table
// that did not have the name (none without a frame). With no stamp taken since the entry was remembered, that
// table still lacks it and every table after it is as it was. Found good, the entry takes the machine's
// generation, so the next read is a plain hit. Null for anything else (takeCommandNameQuick
// decides in full). stamp: THashList::lastStamp().
inline TKelnoVar* bareVariableAfterCall(TScriptMachineImpl* machine, const TScriptCom& command,
                                        uint64_t stamp) {
    NameCache* entry = command.nameCache;
    if (!entry || entry->bareLastStamp != stamp || !entry->plainVariable) return nullptr;
    // Null with no frame (a main function's run).
    const TCallStackEntry* frame = machine->currentFrame;
    if (!parameterReadsHoldForName(machine, command.text) &&
        ((frame && frame->bindingParameters) || machine->chainCount() != 0 ||
         isEventName(machine, command.text)))
        return nullptr;
    if ((frame ? frame->variables.get() : nullptr) != entry->frameVariables.table) return nullptr;
    // As bareVariableHit: thiso's reference, which moves no generation.
    if (*machine->thisoReference) return nullptr;
    if (entry->bare == NameCache::Bare::frameVariable) {
        if (!frame || frame != entry->frame) return nullptr;
    } else if (!thisoAsSearched(machine, *entry)) {
        return nullptr;
    }
    entry->scopeGeneration = generationFoundGood(machine, *entry);
    return entry->plainVariable;
}

// A member's hit on a variable of the plain class of holder, a live object that is no reference
// (as TKelnoVar::readObject gives it): the member entry was last found good for this holder with
// no stamp taken since and remembers such a variable. Null for anything else.
inline TKelnoVar* memberVariableHit(const TScriptCom& command, const TKelnoVar* holder, uint64_t stamp) {
    const NameCache* entry = command.nameCache;
    if (!entry || entry->memberHolder != holder || entry->memberLastStamp != stamp) return nullptr;
    return entry->memberPlainVariable;
}

inline TKelnoVar* memberVariableHit(const TScriptCom& command, const TKelnoVar* holder) {
    return memberVariableHit(command, holder, THashList::lastStamp());
}

inline bool resolveCommandNameQuick(TScriptMachineImpl* machine, const TScriptCom& command, TKelnoVar* scope,
                                    bool create, TScriptProperty*& property, TKelnoVar*& object) {
    if (takeCommandNameQuick(machine, command, scope, property, object)) return true;
    return resolveCommandName(machine, command, scope, create, property, object);
}

// Splits a dotted path: every part but the last is resolved with creation (the first from the
// machine's scopes, each further one inside the object reached so far), and the object reached
// is given with the last part's name. A single name gives no object and the name. A leading '.'
// or two '.' in a row give no object and an empty name; so does a part that reaches no object,
// so that the last name is never looked up in the machine's scopes instead.
void resolvePath(TScriptMachineImpl* machine, const TString& path, TKelnoVar*& object, TString& lastName);

// With a non-empty stack: the top cell's text becomes, through resolvePath, a named member of
// the object reached (when there is a last name) or an object cell of that object.
void resolveTopName(TScriptMachineImpl* machine);

// The object that the top cell or the resolved pair designates. An object cell on top gives its
// object (true even when null). Otherwise: with a property, its object value when the property's
// type letter is 'o' (true), false for any other letter; without one, false for a null object,
// else the object read as object (true).
bool getMemberObject(TScriptMachineImpl* machine, TScriptProperty* property, TKelnoVar* object,
                     TKelnoVar*& result);

// The level the script name "level" stands for: the current player's; else, for a weapon NPC,
// the local player's; else the current NPC's.
TKelnoVar* currentLevel();

// Whether the resolution caches are used (on unless switched off). Switching takes a stamp
// (THashList::nextStamp): no entry found good before stands after.
void setResolutionCaches(bool on);
bool resolutionCaches();

}  // namespace vm

// The variable a path names, from outside a run, made on demand: the first part chooses the
// start ("this" and "thiso" of the universe's running machine, "player", "playero", "client",
// "clientr" and "serverr" of playero, any other name a variable of player), each further part a
// variable of the object reached (made when missing). A '.' at the end is ignored; a leading '.'
// or two '.' in a row give null, as does a start that does not exist.
TKelnoVar* makevar(const TString& path);

// Stores a flag that the server sent: "name" (the number 1) or "name=value" (the value as text;
// "0" and the empty value store the empty text; with on false the value is "0"). The player
// pointers become the local player and the NPC pointers null, and stay so. Only a plain variable
// takes the value; a client-variable holder is written without reporting back to the server.
void setFlagVar(const TString& text, bool on);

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
// stand, and searches in full otherwise. The caches change no result; tests switch them off to
// compare.
//
// The machine's members resolveName and resolveCell (vm/TScriptMachineImpl.h) are defined in
// NameResolution.cpp on top of the functions below. Game thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "base/THashList.h"
#include "base/TString.h"

class TKelnoVar;
class TScriptMachineImpl;
class TScriptProperty;
struct TScriptCom;
struct TScriptStackCell;

namespace vm {

// A table as a search saw it: its address and its stamp then.
struct TableStamp {
    const THashList* table = nullptr;
    uint64_t stamp = 0;

    void take(const THashList* from) {
        table = from;
        stamp = from ? from->stamp() : 0;
    }
    // The same table with the same stamp; while no table anywhere has taken a stamp since the
    // search (noStampSince), the address alone decides.
    bool same(const THashList* now, bool noStampSince) const {
        return now == table && (noStampSince || !now || now->stamp() == stamp);
    }
};

// The resolution cache of one naming command (opcode 22 as read, fused or not), kept in a side
// array of its compiled script that every load builds anew (makeNameCaches). It remembers where
// the command's name was found the last time, as a bare name and as a member of an object, with
// the stamps of every table that search looked at; a later run of the command takes the result
// while they stand. It keeps nothing alive: what it gives back is reached through a table that
// still has the remembered stamp (removing a variable moves its table's stamp before it is freed).
struct NameCache {
    // Where a bare name was found (none: nothing remembered).
    enum class Bare : uint8_t { none, frameParameter, frameVariable, thisoClass, universeClass, universeVariable };
    enum class Member : uint8_t { none, holderClass, holderVariable };

    // Decided at load: a bare lookup of the name may be remembered (a name that is no scope
    // keyword, has no "::" and is not empty).
    bool bareCacheable = false;

    Bare bare = Bare::none;
    // The recorded parameter position of a name found among the newest frame's parameters.
    uint8_t parameterPosition = 0;
    // THashList::lastStamp() when the bare search was remembered.
    uint64_t bareLastStamp = 0;
    // The newest frame searched (a variable found there) and its table.
    const TKelnoVar* frame = nullptr;
    TableStamp frameVariables;
    // The running event's name then (kept, so that its buffer is not taken by another text).
    TString eventName;
    TableStamp thisoClass;
    const TKelnoVar* level = nullptr;
    TableStamp levelClass;
    TableStamp levelVariables;
    const TKelnoVar* universe = nullptr;
    TableStamp universeClass;
    TableStamp universeVariables;
    TScriptProperty* property = nullptr;
    TKelnoVar* variable = nullptr;

    Member member = Member::none;
    uint64_t memberLastStamp = 0;
    TableStamp holderClass;
    TableStamp holderVariables;
    TScriptProperty* memberProperty = nullptr;
    TKelnoVar* memberVariable = nullptr;
};

// Gives every naming command of code its cache in caches (made anew, one entry per command);
// every other command none.
void makeNameCaches(std::vector<TScriptCom>& code, std::vector<NameCache>& caches);

// resolveNameHashed for the name of a compiled command, through the command's cache when it has
// one: a bare name without a scope, a member of scope's object with one. True when the cache gave
// the result: then the name was found where it is, and a lookup with creation finds the same.
bool resolveCommandName(TScriptMachineImpl* machine, const TScriptCom& command, TKelnoVar* scope, bool create,
                        TScriptProperty*& property, TKelnoVar*& object);

// resolveName with the name's hash given (getNameHash(name)). property and object are set to
// null first. A null machine resolves an unscoped name in the universe alone.
void resolveNameHashed(TScriptMachineImpl* machine, TKelnoVar* scope, const TString& name, uint32_t hash,
                       bool create, TScriptProperty*& property, TKelnoVar*& object);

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

// Whether the resolution caches are used (on unless switched off).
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

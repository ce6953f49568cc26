// Name lookups over a machine's scopes: the machine's own resolveName and resolveCell, and the
// functions of NameResolution.h that take the machine as their first argument (resolvePath,
// resolveTopName, getMemberObject, and resolveNameHashed for callers that keep a name's hash, as
// compiled commands do).
#include "vm/NameResolution.h"

#include <new>
#include <type_traits>
#include <vector>

#include "base/Profiler.h"
#include "base/THashList.h"
#include "script/TKelnoVar.h"
#include "script/TProperties.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "vm/EngineSetup.h"
#include "vm/MemberCache.h"
#include "vm/Opcodes.h"
#include "vm/Stamps.h"
#include "vm/TCallStackEntry.h"
#include "vm/TScriptCom.h"
#include "vm/TScriptMachineImpl.h"
#include "vm/TScriptStackCell.h"
#include "vm/hooks.h"

namespace {

// --- scope keywords ------------------------------------------------------------------------------

enum Keyword {
    keywordTemp,
    keywordParams,
    keywordThis,
    keywordThiso,
    keywordPlayer,
    keywordPlayero,
    keywordLevel,
    keywordClient,
    keywordClientr,
    keywordServerr,
    keywordJoin,
    keywordLeave,
    keywordCount,
    keywordNone = -1
};

// The keywords with their name hashes, computed once when the program starts.
struct KeywordTable {
    KeywordTable() {
        static const char* const texts[keywordCount] = {"temp",    "params",  "this",  "thiso",
                                                        "player",  "playero", "level", "client",
                                                        "clientr", "serverr", "join",  "leave"};
        for (int i = 0; i < keywordCount; ++i) {
            names[i] = texts[i];
            hashes[i] = getNameHash(names[i]);
            hashBits |= 1u << (hashes[i] & 31);
        }
    }
    TString names[keywordCount];
    uint32_t hashes[keywordCount];
    // Bit (hash & 31) of every keyword: most ordinary names leave the table after one test.
    uint32_t hashBits = 0;
};

const KeywordTable keywords;

// Keywords are 4 to 7 bytes long; any other name skips the table at once.
constexpr int shortestKeyword = 4;
constexpr int longestKeyword = 7;

// The keyword the name is (exact, case-sensitive: the hash folds case, the text does not).
Keyword keywordOf(const TString& name, uint32_t hash) {
    const int length = name.length();
    if (length < shortestKeyword || length > longestKeyword) return keywordNone;
    if (!(keywords.hashBits >> (hash & 31) & 1u)) return keywordNone;
    for (int i = 0; i < keywordCount; ++i) {
        if (keywords.hashes[i] == hash && keywords.names[i] == name) return static_cast<Keyword>(i);
    }
    return keywordNone;
}

// --- lookups ---------------------------------------------------------------------------------------

TKelnoVar* asObject(TKelnoVar* var) {
    return var ? var->readObject() : nullptr;
}

TKelnoVar* findVariable(TKelnoVar* holder, uint32_t hash, const TString& name) {
    if (!holder || !holder->variables) return nullptr;
    return static_cast<TKelnoVar*>(holder->variables->findHashed(hash, name));
}

// The object's class properties (its table and joined classes), then its dynamic variables.
bool findMember(TKelnoVar* holder, uint32_t hash, const TString& name, TScriptProperty*& property,
                TKelnoVar*& object) {
    if (!holder) return false;
    TKelnoVar* owner = nullptr;
    if (TScriptProperty* entry = holder->findPropertyHashed(hash, name, owner)) {
        property = entry;
        object = owner;
        return true;
    }
    if (TKelnoVar* var = findVariable(holder, hash, name)) {
        object = var;
        return true;
    }
    return false;
}

bool findClassProperty(TKelnoVar* holder, uint32_t hash, const TString& name, TScriptProperty*& property,
                       TKelnoVar*& object) {
    if (!holder) return false;
    TKelnoVar* owner = nullptr;
    TScriptProperty* entry = holder->findPropertyHashed(hash, name, owner);
    if (!entry) return false;
    property = entry;
    object = owner;
    return true;
}

// The last scope of every search: a member of the scope, else a new variable of it with the
// create flag, else (for the universe) playero's variable of that name.
void lookupInScope(TKelnoVar* scope, uint32_t hash, const TString& name, bool create,
                   TScriptProperty*& property, TKelnoVar*& object) {
    if (!scope) return;
    if (findMember(scope, hash, name, property, object)) return;
    if (create) {
        object = scope->createVar(name);
        return;
    }
    if (scope == currentUniverse && basePlayer) object = findVariable(asObject(basePlayer), hash, name);
}

using vm::currentLevel;

// currentLevel() without a call while there is no player and no NPC to ask. With one, the level
// is read through the level hooks (the command caches' quick hits need not: a change of the level
// takes a stamp, see levelsChanged in vm/hooks.h).
inline TKelnoVar* currentLevelQuick() {
    return currentPlayer || currentNPC ? currentLevel() : nullptr;
}

// Objects made by action-script objects carry the same flag.
bool isActionScriptObject(TKelnoVar* object) {
    return object && object->eventVariables != 0;
}

// A dotted path's parts may not be empty; a single '.' at the very end is allowed by makevar
// only, which cuts it before asking.
bool hasEmptyPart(const TString& path) {
    const int length = path.length();
    if (length == 0 || path.charAt(0) == '.') return true;
    for (int i = 1; i < length; ++i) {
        if (path.charAt(i) == '.' && path.charAt(i - 1) == '.') return true;
    }
    return false;
}

// The variable of that name of holder, made when missing; null when holder keeps no variables.
TKelnoVar* variableOf(TKelnoVar* holder, const TString& name) {
    if (!holder) return nullptr;
    if (TKelnoVar* var = holder->findVar(name)) return var;
    return holder->createVar(name);
}

// --- resolution caches -------------------------------------------------------------------------------
//
// A name looked up again and again (a loop's variables, a member read in a loop) is remembered
// with where it was found and with the stamps of every table the search looked at on its way;
// a later search of the same name (the same text buffer, which the entry keeps alive, so that no
// other name can take its address) takes the remembered result while every one of those tables
// still carries its stamp. Stamps move at each add, remove and clear and are never reused, so a
// variable added or removed, a property registered or removed, or an object deleted and another
// made at its address all miss. Joined objects are not followed: a search that meets any falls
// back to the full walk. Entries hold no object: what they give back is reached again through
// the live table that still has the remembered stamp.

using vm::TableStamp;

bool hasJoins(const TKelnoVar* object) {
    if (!object) return false;
    const TList* joined = object->joinedObjects();
    return joined && joined->count() > 0;
}

// Where an entry's name was found: in thiso's class table, in the universe's class table, or as
// one of the universe's variables (bare names); as a class entry or a variable of the holder
// (members).
enum class Found : uint8_t { thisoClass, universeClass, universeVariable, holderClass, holderVariable };

struct BareNameEntry : vm::ScopeStamps {
    TString name;
    Found found = Found::thisoClass;
    // THashList::lastStamp() when the entry was made.
    uint64_t lastStamp = 0;
    TScriptProperty* property = nullptr;
    TKelnoVar* variable = nullptr;
};

struct MemberEntry {
    TString name;
    Found found = Found::holderClass;
    // THashList::lastStamp() when the entry was made.
    uint64_t lastStamp = 0;
    TableStamp holderClass;
    TableStamp holderVariables;
    TScriptProperty* property = nullptr;
    TKelnoVar* variable = nullptr;
};

constexpr uint32_t cacheSlots = 256;

// Storage made at compile time and never destroyed: the caches are 52 KB of zeros that cost no
// page until a name lands in them. Built at start-up or torn down at exit, they wrote or read
// every page of it, which took a headless script run as long as a few thousand instructions a
// page on machines where a page fault is dear.
template <typename T>
union LastingStorage {
    constexpr LastingStorage() : value() {}
    ~LastingStorage() {}
    T value;
};
constinit LastingStorage<BareNameEntry[cacheSlots]> bareNameStorage;
constinit LastingStorage<MemberEntry[cacheSlots]> memberStorage;

// Indexed by the name's hash; the scripts run on the game thread only.
BareNameEntry (&bareNameCache)[cacheSlots] = bareNameStorage.value;
MemberEntry (&memberCache)[cacheSlots] = memberStorage.value;

// The objects a bare name's search looks at after the frame, as they stand.
struct BareScopes {
    TKelnoVar* self;
    TKelnoVar* level;
    TKelnoVar* universe;
    // Joined objects somewhere: not cached.
    bool cacheable() const { return !hasJoins(self) && !hasJoins(level) && !hasJoins(universe); }
};

// Remembers the scopes as they stand (the universe is there: callers check).
void takeScopes(vm::ScopeStamps& stamps, const BareScopes& scopes) {
    stamps.thisoClass.take(scopes.self ? scopes.self->classTable : nullptr);
    stamps.level = scopes.level;
    stamps.levelClass.take(scopes.level ? scopes.level->classTable : nullptr);
    stamps.levelVariables.take(scopes.level ? scopes.level->variables : nullptr);
    stamps.universe = scopes.universe;
    stamps.universeClass.take(scopes.universe->classTable);
    stamps.universeVariables.take(scopes.universe->variables);
}

bool takeBareName(const BareScopes& scopes, const TString& name, uint32_t hash, TScriptProperty*& property,
                  TKelnoVar*& object) {
    const BareNameEntry& entry = bareNameCache[hash & (cacheSlots - 1)];
    if (!entry.name.sharesBufferWith(name) || name.isEmpty()) return false;
    if (!scopes.cacheable()) return false;
    // In a loop that only reads and writes variables no table changes at all: one comparison
    // then stands for the stamps of every table below.
    const bool unchanged = entry.lastStamp == THashList::lastStamp();
    if (!entry.thisoClass.same(scopes.self ? scopes.self->classTable : nullptr, unchanged)) return false;
    if (entry.level != scopes.level || entry.universe != scopes.universe) return false;
    if (scopes.level && (!entry.levelClass.same(scopes.level->classTable, unchanged) ||
                         !entry.levelVariables.same(scopes.level->variables, unchanged))) {
        return false;
    }
    if (!scopes.universe || !entry.universeClass.same(scopes.universe->classTable, unchanged)) return false;
    switch (entry.found) {
        case Found::thisoClass:
            if (!scopes.self) return false;
            property = entry.property;
            object = scopes.self;
            return true;
        case Found::universeClass:
            property = entry.property;
            object = scopes.universe;
            return true;
        case Found::universeVariable:
            if (!entry.universeVariables.same(scopes.universe->variables, unchanged)) return false;
            object = entry.variable;
            return true;
        default:
            return false;
    }
}

void keepBareName(const BareScopes& scopes, const TString& name, uint32_t hash, Found found,
                  TScriptProperty* property, TKelnoVar* variable) {
    if (!vm::resolutionCachesOnFlag || !scopes.universe || !scopes.cacheable()) return;
    BareNameEntry& entry = bareNameCache[hash & (cacheSlots - 1)];
    entry.name = name;
    entry.found = found;
    takeScopes(entry, scopes);
    entry.property = property;
    entry.variable = variable;
    entry.lastStamp = THashList::lastStamp();
}

bool takeMember(TKelnoVar* holder, const TString& name, uint32_t hash, TScriptProperty*& property,
                TKelnoVar*& object) {
    const MemberEntry& entry = memberCache[hash & (cacheSlots - 1)];
    if (!entry.name.sharesBufferWith(name) || name.isEmpty() || hasJoins(holder)) return false;
    const bool unchanged = entry.lastStamp == THashList::lastStamp();
    if (!entry.holderClass.same(holder->classTable, unchanged)) return false;
    if (entry.found == Found::holderClass) {
        property = entry.property;
        object = holder;
        return true;
    }
    // The holder's own table, with the stamp it had: no object made at the address of a
    // deleted one has that table (making that one's table takes a stamp).
    if (!entry.holderVariables.same(holder->variables, unchanged) || !holder->variables) return false;
    object = entry.variable;
    return true;
}

void keepMember(TKelnoVar* holder, const TString& name, uint32_t hash, Found found, TScriptProperty* property,
                TKelnoVar* variable) {
    if (!vm::resolutionCachesOnFlag || hasJoins(holder)) return;
    MemberEntry& entry = memberCache[hash & (cacheSlots - 1)];
    entry.name = name;
    entry.found = found;
    entry.holderClass.take(holder->classTable);
    entry.holderVariables.take(holder->variables);
    entry.property = property;
    entry.variable = variable;
    entry.lastStamp = THashList::lastStamp();
}

// --- command caches --------------------------------------------------------------------------------
//
// A naming command's own cache (vm::NameCache) answers the same question the global caches above
// answer, for that command alone, and more of it: a name found among the newest frame's recorded
// parameters is taken from whichever frame is the newest (so each depth of a recursion hits), and
// a name found after the frame needs the frame's table as it was. The global caches still serve
// the lookups that come without a command (a name cell resolved on assignment, resolveName).

// The newest frame, which a bare name's search looks into; null when there is none. *usable
// false when the search would look elsewhere (a frame binding its parameters, a null entry).
TCallStackEntry* newestFrame(const TScriptMachineImpl* machine, bool& usable) {
    const int count = machine->frameCount();
    usable = true;
    if (count == 0) return nullptr;
    TCallStackEntry* frame = machine->frameAt(count - 1);
    if (!frame || frame->bindingParameters) usable = false;
    return frame;
}

// The scopes a bare name's search looks at after the frame, as last seen, shared by every
// command's cache. A stamp taken anywhere (a run's parameter array made, an object made) sends
// each entry found after the frame to check its tables one by one, though they rarely changed:
// code that runs each command once per run (a long unrolled body, an event's handler) would pay
// that check at every command. Instead the scopes are looked at once per stamp, and given a serial
// that stays while every table keeps its address and stamp (and the level and universe stay): an
// entry that saw the tables under a serial holds them while the serial stands. The pointers are
// only compared, never followed, and only while no stamp was taken (making an object takes one).
struct OuterScopes {
    // THashList::lastStamp() when last looked at, with the thiso and newest frame's table it was
    // looked at for (both change with no stamp).
    uint64_t stamp = 0;
    const TKelnoVar* thiso = nullptr;
    const THashList* frameTable = nullptr;
    // What was seen; the serial stays while all of it is seen again.
    vm::TableStamp frameVariables;
    vm::ScopeStamps scopes;
    // 0 while the scopes are none an entry may be held under (joined objects, an action-script
    // thiso, no universe, a thiso held by reference).
    uint64_t serial = 0;
};

OuterScopes outerScopes;
uint64_t outerScopesSerials = 0;

bool sameTable(const vm::TableStamp& seen, const THashList* now) {
    return seen.same(now, false);
}

// The serial of the scopes after the frame as they stand for the machine (frame: its newest
// frame, which is not binding); 0 when an entry may not be held under them.
uint64_t outerScopesSerial(TScriptMachineImpl* machine, const TCallStackEntry* frame) {
    TKelnoVar* thiso = machine->thiso();
    // A reference is followed anew at each lookup: the object it refers to changes with no stamp.
    if (thiso && thiso->valueKind == TKelnoVar::valueObject && thiso->reference) return 0;
    const THashList* frameTable = frame ? frame->variables.get() : nullptr;
    OuterScopes& seen = outerScopes;
    const uint64_t stamp = THashList::lastStamp();
    // The level and the universe change with no stamp too (a player taken to a level already
    // loaded, in the middle of a run).
    TKelnoVar* level = currentLevelQuick();
    TKelnoVar* universe = currentUniverse;
    if (seen.stamp == stamp && seen.thiso == thiso && seen.frameTable == frameTable &&
        seen.scopes.level == level && seen.scopes.universe == universe)
        return seen.serial;
    const bool searchable = universe && !isActionScriptObject(thiso) && !hasJoins(thiso) &&
                            !hasJoins(level) && !hasJoins(universe);
    const bool same = searchable && seen.serial != 0 && sameTable(seen.frameVariables, frameTable) &&
                      sameTable(seen.scopes.thisoClass, thiso ? thiso->classTable.get() : nullptr) &&
                      seen.scopes.level == level &&
                      sameTable(seen.scopes.levelClass, level ? level->classTable.get() : nullptr) &&
                      sameTable(seen.scopes.levelVariables, level ? level->variables.get() : nullptr) &&
                      seen.scopes.universe == universe &&
                      sameTable(seen.scopes.universeClass, universe->classTable.get()) &&
                      sameTable(seen.scopes.universeVariables, universe->variables.get());
    seen.stamp = stamp;
    seen.thiso = thiso;
    seen.frameTable = frameTable;
    if (same) return seen.serial;
    if (!searchable) {
        seen.serial = 0;
        return 0;
    }
    seen.frameVariables.take(frameTable);
    takeScopes(seen.scopes, BareScopes{thiso, level, universe});
    seen.serial = ++outerScopesSerials;
    return seen.serial;
}

// Whether the entry's tables (found after the frame) are the ones outerScopesSerial last saw.
bool entryMatchesOuterScopes(const vm::NameCache& entry) {
    const OuterScopes& seen = outerScopes;
    const vm::ScopeStamps& scopes = seen.scopes;
    auto same = [](const vm::TableStamp& a, const vm::TableStamp& b) {
        return a.table == b.table && a.stamp == b.stamp;
    };
    return same(entry.frameVariables, seen.frameVariables) && same(entry.thisoClass, scopes.thisoClass) &&
           entry.level == scopes.level && same(entry.levelClass, scopes.levelClass) &&
           same(entry.levelVariables, scopes.levelVariables) && entry.universe == scopes.universe &&
           same(entry.universeClass, scopes.universeClass) &&
           same(entry.universeVariables, scopes.universeVariables);
}

// Notes the serial under which the entry's tables stand, right after they were found standing
// (or taken) for the machine's scopes as they are.
void noteOuterScopes(TScriptMachineImpl* machine, const TCallStackEntry* frame, vm::NameCache& entry) {
    const uint64_t serial = outerScopesSerial(machine, frame);
    entry.scopesSerial = serial != 0 && entryMatchesOuterScopes(entry) ? serial : 0;
}

// What an entry found after the frame gives, its tables standing for self (thiso read as
// object), the level and the universe.
bool outerResult(const vm::NameCache& entry, TKelnoVar* self, TKelnoVar* level, TKelnoVar* universe,
                 TScriptProperty*& property, TKelnoVar*& object) {
    switch (entry.bare) {
        case vm::NameCache::Bare::thisoClass:
            if (!self) return false;
            property = entry.property;
            object = self;
            return true;
        case vm::NameCache::Bare::levelClass:
            if (!level) return false;
            property = entry.property;
            object = level;
            return true;
        case vm::NameCache::Bare::levelVariable:
            if (!level) return false;
            object = entry.variable;
            return true;
        case vm::NameCache::Bare::universeClass:
            property = entry.property;
            object = universe;
            return true;
        case vm::NameCache::Bare::universeVariable:
            object = entry.variable;
            return true;
        default:
            return false;
    }
}

bool takeCommandBare(TScriptMachineImpl* machine, vm::NameCache& entry, const TString& name,
                     TScriptProperty*& property, TKelnoVar*& object) {
    if (entry.bare == vm::NameCache::Bare::none || !machine || machine->chainCount() != 0) return false;
    if (vm::isEventName(machine, name)) return false;
    bool usable = true;
    TCallStackEntry* frame = newestFrame(machine, usable);
    if (!usable) return false;
    const bool unchanged = entry.bareLastStamp == THashList::lastStamp();
    switch (entry.bare) {
        case vm::NameCache::Bare::frameParameter: {
            if (!frame) return false;
            // The first recorded position of that name, as the search takes it.
            for (int i = 0; i < entry.parameterPosition; ++i) {
                if (frame->recordedParameter(i, name)) return false;
            }
            TKelnoVar* var = frame->recordedParameter(entry.parameterPosition, name);
            if (!var) return false;
            object = var;
            return true;
        }
        case vm::NameCache::Bare::frameVariable:
            if (frame != entry.frame || !frame || !entry.frameVariables.same(frame->variables, unchanged)) {
                return false;
            }
            entry.bareLastStamp = THashList::lastStamp();
            object = entry.variable;
            return true;
        default:
            break;
    }
    // Found after the frame: the frame's table must be the one that did not have it, and every
    // table after it the one that was searched.
    TKelnoVar* thiso = machine->thiso();
    if (entry.scopesSerial != 0 && entry.scopesSerial == outerScopesSerial(machine, frame)) {
        // The shared look found them as the entry saw them (thiso read as itself).
        entry.bareLastStamp = THashList::lastStamp();
        return outerResult(entry, thiso, outerScopes.scopes.level, currentUniverse, property, object);
    }
    TKelnoVar* self = asObject(thiso);
    TKelnoVar* level = currentLevelQuick();
    TKelnoVar* universe = currentUniverse;
    if ((frame ? frame->variables : nullptr) != entry.frameVariables.table ||
        (self ? self->classTable : nullptr) != entry.thisoClass.table || level != entry.level ||
        universe != entry.universe || !universe || universe->classTable != entry.universeClass.table) {
        return false;
    }
    if (isActionScriptObject(thiso) || hasJoins(self) || hasJoins(level) || hasJoins(universe)) return false;
    if (level &&
        (level->classTable != entry.levelClass.table || level->variables != entry.levelVariables.table)) {
        return false;
    }
    const bool sameUniverseVariables = universe->variables == entry.universeVariables.table;
    if (entry.bare == vm::NameCache::Bare::universeVariable && !sameUniverseVariables) return false;
    if (!unchanged) {
        // The same tables; their stamps one by one.
        if (!entry.frameVariables.same(entry.frameVariables.table, false) ||
            !entry.thisoClass.same(entry.thisoClass.table, false) ||
            !entry.levelClass.same(entry.levelClass.table, false) ||
            !entry.levelVariables.same(entry.levelVariables.table, false) ||
            !entry.universeClass.same(entry.universeClass.table, false)) {
            return false;
        }
        const bool variablesStand =
            sameUniverseVariables && entry.universeVariables.same(universe->variables, false);
        if (entry.bare == vm::NameCache::Bare::universeVariable && !variablesStand) return false;
        // Every stamp the entry holds found standing: the entry is as good as new, and the next
        // hit needs the one global comparison again (a run that starts anew moves some stamps,
        // and would otherwise leave every entry checking table by table).
        if (variablesStand) {
            entry.bareLastStamp = THashList::lastStamp();
            noteOuterScopes(machine, frame, entry);
        }
    }
    return outerResult(entry, self, level, universe, property, object);
}

// What the full search of a bare name saw, for the command's cache.
struct BareSearch {
    TScriptMachineImpl* machine = nullptr;
    // The frame searched, when it is the newest (else the search is not remembered).
    TCallStackEntry* frame = nullptr;
    bool frameIsNewest = false;
};

void keepCommandBare(vm::NameCache* entry, const BareSearch& search, const BareScopes* scopes,
                     vm::NameCache::Bare found, int position, TScriptProperty* property,
                     TKelnoVar* variable) {
    if (!entry || !vm::resolutionCachesOnFlag || !entry->bareCacheable || !search.frameIsNewest) return;
    if (search.machine->chainCount() != 0) return;
    entry->bare = vm::NameCache::Bare::none;
    // Found good by the quick guard first (vm/NameResolution.h).
    entry->scopeGeneration = 0;
    entry->scopesSerial = 0;
    entry->property = nullptr;
    entry->variable = nullptr;
    entry->plainVariable = nullptr;
    entry->frame = search.frame;
    entry->frameVariables.take(search.frame ? search.frame->variables : nullptr);
    if (scopes) {
        if (!scopes->universe || !scopes->cacheable()) return;
        takeScopes(*entry, *scopes);
    }
    entry->parameterPosition = static_cast<uint8_t>(position);
    entry->property = property;
    entry->variable = variable;
    entry->plainVariable = variable && variable->isPlainClass() ? variable : nullptr;
    entry->bareLastStamp = THashList::lastStamp();
    entry->bare = found;
    if (scopes) noteOuterScopes(search.machine, search.frame, *entry);
}

bool takeCommandMember(vm::NameCache& entry, const TScriptCom& command, TKelnoVar* holder,
                       TScriptProperty*& property, TKelnoVar*& object) {
    if (entry.member == vm::NameCache::Member::none || hasJoins(holder)) return false;
    const bool unchanged = entry.memberLastStamp == THashList::lastStamp();
    if (!entry.holderClass.same(holder->classTable, unchanged)) return false;
    if (entry.member == vm::NameCache::Member::holderClass) {
        // The class table decides alone (a holder of the same class hits too): found as it was,
        // the entry is as good as new for this holder (see takeCommandBare).
        entry.memberHolder = holder;
        entry.memberLastStamp = THashList::lastStamp();
        property = entry.memberProperty;
        object = holder;
        return true;
    }
    if (!holder->variables) return false;
    if (!entry.holderVariables.same(holder->variables, unchanged)) {
        // Another object of the same class (the next of a list): its own table decides.
        if (TKelnoVar* variable = vm::memberOfSameClass(entry, command, holder)) {
            object = variable;
            return true;
        }
        return false;
    }
    entry.memberHolder = holder;
    entry.memberLastStamp = THashList::lastStamp();
    object = entry.memberVariable;
    return true;
}

void keepCommandMember(vm::NameCache* entry, TKelnoVar* holder, TScriptProperty* property,
                       TKelnoVar* variable) {
    if (!vm::resolutionCachesOnFlag || hasJoins(holder)) return;
    entry->member = property ? vm::NameCache::Member::holderClass : vm::NameCache::Member::holderVariable;
    entry->holderClass.take(holder->classTable);
    entry->holderVariables.take(holder->variables);
    entry->memberProperty = property;
    entry->memberVariable = property ? nullptr : variable;
    entry->memberPlainVariable =
        entry->memberVariable && entry->memberVariable->isPlainClass() ? entry->memberVariable : nullptr;
    entry->memberHolder = holder;
    entry->memberLastStamp = THashList::lastStamp();
}

// The search itself; with an entry, what it finds is remembered there instead of in the global
// caches.
// Made twice: without a command (entry null throughout, the bookkeeping for it compiled away)
// and with one.
// The member part of the search, in the object a scope reads as (holder, live).
void resolveInHolder(TKelnoVar* holder, const TString& name, uint32_t hash, bool create,
                     TScriptProperty*& property, TKelnoVar*& object, vm::NameCache* entry) {
    if (!entry && vm::resolutionCachesOnFlag && takeMember(holder, name, hash, property, object)) return;
    if (findMember(holder, hash, name, property, object)) {
        if (entry) {
            keepCommandMember(entry, holder, property, object);
        } else {
            keepMember(holder, name, hash, property ? Found::holderClass : Found::holderVariable, property,
                       property ? nullptr : object);
        }
        return;
    }
    if (create) {
        object = holder->createVar(name);
        return;
    }
    if (holder == currentUniverse && basePlayer) object = findVariable(asObject(basePlayer), hash, name);
}

template <bool withCommand>
void resolveIn(TScriptMachineImpl* machine, TKelnoVar* scope, const TString& name, uint32_t hash, bool create,
               TScriptProperty*& property, TKelnoVar*& object, vm::NameCache* entry) {
    if constexpr (!withCommand) entry = nullptr;
    property = nullptr;
    object = nullptr;
    if (name.isEmpty()) return;
    if (scope) {
        TKelnoVar* holder = scope->readObject();
        if (holder) resolveInHolder(holder, name, hash, create, property, object, entry);
        return;
    }

    TKelnoVar* thiso = machine ? machine->thiso() : nullptr;
    const bool actionScript = isActionScriptObject(thiso);

    // Scope keywords, in their order; the running event's own name sits between "level" and
    // "client".
    const Keyword keyword = keywordOf(name, hash);
    switch (keyword) {
        case keywordTemp:
            if (machine && machine->currentFrame) {
                object = machine->currentFrame;
            } else {
                object = currentUniverse;
            }
            return;
        case keywordParams:
            object = machine ? machine->params : nullptr;
            return;
        case keywordThis:
            object = machine ? asObject(machine->thisObject()) : nullptr;
            return;
        case keywordThiso:
            object = asObject(thiso);
            return;
        case keywordPlayer:
            object = asObject(currentPlayer);
            return;
        case keywordPlayero:
            object = asObject(basePlayer);
            return;
        case keywordLevel:
            if (actionScript) break;
            object = currentLevel();
            return;
        default:
            break;
    }
    if (machine && !machine->eventName.isEmpty() && name == machine->eventName) {
        object = trueObject;
        return;
    }
    switch (keyword) {
        case keywordClient:
        case keywordClientr:
        case keywordServerr:
            lookupInScope(asObject(basePlayer), hash, name, create, property, object);
            return;
        case keywordJoin:
        case keywordLeave:
            lookupInScope(asObject(thiso), hash, name, create, property, object);
            return;
        default:
            break;
    }

    BareSearch search;
    search.machine = machine;
    if (!machine) entry = nullptr;
    if (machine) {
        // The objects that scope blocks entered, newest first.
        for (int i = machine->chainCount() - 1; i >= 0; --i) {
            if (findMember(asObject(machine->chainAt(i)), hash, name, property, object)) return;
        }
        // One frame: the newest that is not binding its parameters (argument names belong to the
        // caller's frame).
        search.frameIsNewest = true;
        for (int i = machine->frameCount() - 1; i >= 0; --i) {
            TCallStackEntry* frame = machine->frameAt(i);
            if (!frame || frame->bindingParameters) {
                if constexpr (withCommand) search.frameIsNewest = false;
                continue;
            }
            if constexpr (withCommand) search.frame = frame;
            if (TKelnoVar* var = frame->recordedParameter(name)) {
                object = var;
                if (entry) {
                    for (int p = 0; p < TCallStackEntry::recordedParameterLimit; ++p) {
                        if (TKelnoVar* recorded = frame->recordedParameter(p, name)) {
                            if (recorded == var) {
                                keepCommandBare(entry, search, nullptr, vm::NameCache::Bare::frameParameter,
                                                p, nullptr, nullptr);
                            }
                            break;
                        }
                    }
                }
                return;
            }
            if (TKelnoVar* var = findVariable(frame, hash, name)) {
                object = var;
                keepCommandBare(entry, search, nullptr, vm::NameCache::Bare::frameVariable, 0, nullptr, var);
                return;
            }
            break;
        }
    }
    const BareScopes scopes{asObject(thiso), currentLevel(), currentUniverse};
    if (!entry && !actionScript && vm::resolutionCachesOnFlag &&
        takeBareName(scopes, name, hash, property, object))
        return;
    if (actionScript) entry = nullptr;
    if (findClassProperty(scopes.self, hash, name, property, object)) {
        if (entry) {
            keepCommandBare(entry, search, &scopes, vm::NameCache::Bare::thisoClass, 0, property, nullptr);
        } else if (!actionScript) {
            keepBareName(scopes, name, hash, Found::thisoClass, property, nullptr);
        }
        return;
    }
    if (findMember(scopes.level, hash, name, property, object)) {
        if (entry) {
            keepCommandBare(entry, search, &scopes,
                            property ? vm::NameCache::Bare::levelClass : vm::NameCache::Bare::levelVariable,
                            0, property, property ? nullptr : object);
        }
        return;
    }
    if (actionScript) {
        // An action-script object keeps what its scripts make for themselves.
        if (findClassProperty(currentUniverse, hash, name, property, object)) return;
        lookupInScope(thiso, hash, name, create, property, object);
        return;
    }
    // The universe, as lookupInScope searches it, remembering where the name was found.
    TKelnoVar* universe = scopes.universe;
    if (!universe) return;
    if (findClassProperty(universe, hash, name, property, object)) {
        if (entry) {
            keepCommandBare(entry, search, &scopes, vm::NameCache::Bare::universeClass, 0, property, nullptr);
        } else {
            keepBareName(scopes, name, hash, Found::universeClass, property, nullptr);
        }
        return;
    }
    TKelnoVar* variable = findVariable(universe, hash, name);
    if (!variable && create) variable = universe->createVar(name);
    if (variable) {
        object = variable;
        if (entry) {
            keepCommandBare(entry, search, &scopes, vm::NameCache::Bare::universeVariable, 0, nullptr,
                            variable);
        } else {
            keepBareName(scopes, name, hash, Found::universeVariable, nullptr, variable);
        }
        return;
    }
    if (basePlayer) object = findVariable(asObject(basePlayer), hash, name);
}

}  // namespace

namespace {

bool hasDoubleColon(const TString& text) {
    const char* bytes = text.text();
    const int length = text.length();
    for (int i = 1; i < length; ++i) {
        if (bytes[i] == ':' && bytes[i - 1] == ':') return true;
    }
    return false;
}

// Entries in blocks that are never freed (the game thread makes and frees code all the time; the
// pool stays as large as the most commands that resolved names at once). An entry is made in its
// block when first taken, the next one in order: a fresh process touches only the pages of the
// entries its code uses, not the whole 62-KB block.
struct NameCachePool {
    static constexpr size_t blockSize = 256;
    static_assert(std::is_trivially_destructible_v<vm::NameCache>, "entries are never destroyed");
    std::vector<void*> blocks;
    // Entries of the newest block not yet made.
    size_t unmade = 0;
    std::vector<vm::NameCache*> free;

    vm::NameCache* take() {
        if (!free.empty()) {
            vm::NameCache* entry = free.back();
            free.pop_back();
            *entry = vm::NameCache();
            return entry;
        }
        if (unmade == 0) {
            blocks.push_back(::operator new(sizeof(vm::NameCache) * blockSize));
            unmade = blockSize;
        }
        auto* slot = static_cast<vm::NameCache*>(blocks.back()) + (blockSize - unmade--);
        return new (slot) vm::NameCache();
    }
};

NameCachePool& nameCachePool() {
    static NameCachePool* pool = new NameCachePool;
    return *pool;
}

}  // namespace

bool vm::sameAsEventName(const TString& eventName, const TString& name) {
    return eventName.sharesBufferWith(name) || eventName == name;
}

bool vm::outerScopesStandFor(TScriptMachineImpl* machine, const TCallStackEntry* frame, NameCache& entry) {
    if (entry.bare < NameCache::Bare::thisoClass || entry.scopesSerial == 0 ||
        entry.scopesSerial != outerScopesSerial(machine, frame))
        return false;
    entry.bareLastStamp = THashList::lastStamp();
    return true;
}

bool vm::isCacheableBareName(const TString& text, uint32_t hash) {
    return !text.isEmpty() && keywordOf(text, hash) == keywordNone && !hasDoubleColon(text);
}

// --- resolution in a machine's scopes ----------------------------------------------------------------

void vm::resolveNameHashed(TScriptMachineImpl* machine, TKelnoVar* scope, const TString& name, uint32_t hash,
                           bool create, TScriptProperty*& property, TKelnoVar*& object) {
    resolveIn<false>(machine, scope, name, hash, create, property, object, nullptr);
}

bool vm::resolveCommandName(TScriptMachineImpl* machine, const TScriptCom& command, TKelnoVar* scope,
                            bool create, TScriptProperty*& property, TKelnoVar*& object) {
    NameCache* entry = nullptr;
    if (vm::resolutionCachesOnFlag && command.nameFlags) {
        entry = command.nameCache;
        if (!entry) {
            // The command's first lookup: it gets its cache now, empty.
            entry = nameCachePool().take();
            entry->bareCacheable = vm::isCacheableBareName(command.text, command.textHash);
            command.nameCache = entry;
        }
    }
    if (scope) {
        // The object the scope reads as is read once, and reading it may run a class's own code,
        // which may load, clear or delete code, this command's among it (its text and its cache
        // freed): the name is kept first, and the command's cache is used after the read only
        // while the code stamp stands.
        const TString name = command.text;
        const uint32_t hash = command.textHash;
        const uint64_t codeStamp = vm::lastStamp();
        property = nullptr;
        object = nullptr;
        if (name.isEmpty()) return false;
        TKelnoVar* holder = scope->readObject();
        if (!holder) return false;
        if (vm::lastStamp() != codeStamp) entry = nullptr;
        if (entry && takeCommandMember(*entry, command, holder, property, object)) return true;
        resolveInHolder(holder, name, hash, create, property, object, entry);
        return false;
    }
    if (entry) {
        property = nullptr;
        object = nullptr;
        if (takeCommandBare(machine, *entry, command.text, property, object)) return true;
    }
    if (entry) {
        resolveIn<true>(machine, scope, command.text, command.textHash, create, property, object, entry);
    } else {
        resolveIn<false>(machine, scope, command.text, command.textHash, create, property, object, nullptr);
    }
    return false;
}

void vm::releaseNameCaches(std::vector<TScriptCom>& code) {
    NameCachePool& pool = nameCachePool();
    for (TScriptCom& command : code) {
        if (!command.nameCache) continue;
        pool.free.push_back(command.nameCache);
        command.nameCache = nullptr;
    }
}

bool vm::resolutionCachesOnFlag = true;

void vm::setResolutionCaches(bool on) {
    vm::resolutionCachesOnFlag = on;
    THashList::nextStamp();
}

bool vm::resolutionCaches() {
    return vm::resolutionCachesOnFlag;
}

void TScriptMachineImpl::resolveName(TKelnoVar* scope, const TString& name, bool create,
                                     TScriptProperty*& property, TKelnoVar*& object) {
    vm::resolveNameHashed(this, scope, name, getNameHash(name), create, property, object);
}

void TScriptMachineImpl::resolveCell(TScriptStackCell* cell, bool create) {
    if (!cell) return;
    TScriptProperty* property = nullptr;
    TKelnoVar* object = nullptr;
    switch (cell->kind) {
        case TScriptStackCell::kindResolvedMember:
            return;
        case TScriptStackCell::kindText:
            resolveName(nullptr, cell->text, create, property, object);
            break;
        case TScriptStackCell::kindNamedMember:
            if (!heldObjectDied(cell->objectHandle))
                resolveName(cell->object(), cell->text, create, property, object);
            break;
        case TScriptStackCell::kindObject:
            object = cell->object();
            break;
        default:
            break;
    }
    cell->kind = TScriptStackCell::kindResolvedMember;
    cell->property = property;
    cell->setObject(object);
}

// --- paths -------------------------------------------------------------------------------------------

void vm::resolvePath(TScriptMachineImpl* machine, const TString& path, TKelnoVar*& object,
                     TString& lastName) {
    object = nullptr;
    int dot = path.indexOf('.');
    if (dot < 0) {
        lastName = path;
        return;
    }
    lastName = TString();
    // Checked before anything is made: a path that cannot be reached creates nothing on its way.
    if (hasEmptyPart(path)) return;
    TKelnoVar* reached = nullptr;
    int start = 0;
    while (dot >= 0) {
        const TString part = path.subString(start, dot);
        TScriptProperty* property = nullptr;
        TKelnoVar* holder = nullptr;
        resolveNameHashed(machine, reached, part, getNameHash(part), true, property, holder);
        if (property) {
            reached = holder ? property->readObject(holder) : nullptr;
        } else {
            reached = asObject(holder);
        }
        // Nothing to hold the rest: the path names nothing (rather than the last name in the
        // machine's own scopes).
        if (!reached) return;
        start = dot + 1;
        dot = path.indexOf('.', start);
    }
    object = reached;
    lastName = path.subString(start);
}

void vm::resolveTopName(TScriptMachineImpl* machine) {
    if (!machine || machine->topIndex < 0 || !machine->topCell) return;
    TScriptStackCell* cell = machine->topCell;
    if (cell->kind != TScriptStackCell::kindText) return;
    TKelnoVar* object = nullptr;
    TString lastName;
    resolvePath(machine, cell->text, object, lastName);
    if (!lastName.isEmpty()) {
        cell->kind = TScriptStackCell::kindNamedMember;
        cell->text = lastName;
    } else {
        cell->kind = TScriptStackCell::kindObject;
    }
    cell->setObject(object);
}

bool vm::getMemberObject(TScriptMachineImpl* machine, TScriptProperty* property, TKelnoVar* object,
                         TKelnoVar*& result) {
    result = nullptr;
    if (machine && machine->topIndex >= 0 && machine->topCell &&
        machine->topCell->kind == TScriptStackCell::kindObject) {
        result = asObject(machine->topCell->object());
        return true;
    }
    if (property) {
        if (property->typeLetter != 'o') return false;
        result = object ? property->readObject(object) : nullptr;
        return true;
    }
    if (!object) return false;
    result = object->readObject();
    return true;
}

// --- from outside a run ----------------------------------------------------------------------------------

TKelnoVar* makevar(const TString& path) {
    PROFILE_SECTION("Scripts_makevar");
    int end = path.length();
    if (end > 0 && path.charAt(end - 1) == '.') --end;
    const TString body = end == path.length() ? path : path.subString(0, end);
    if (hasEmptyPart(body)) return nullptr;

    int dot = body.indexOf('.');
    const TString first = dot < 0 ? body : body.subString(0, dot);
    TKelnoVar* reached = nullptr;
    if (first == "this" || first == "thiso") {
        TScriptMachineImpl* machine =
            currentUniverse ? TScriptMachineImpl::from(currentUniverse->machine) : nullptr;
        if (machine) reached = asObject(first == "this" ? machine->thisObject() : machine->thiso());
    } else if (first == "player") {
        reached = asObject(currentPlayer);
    } else if (first == "playero") {
        reached = asObject(basePlayer);
    } else if (first == "client" || first == "clientr" || first == "serverr") {
        reached = variableOf(asObject(basePlayer), first);
    } else {
        reached = variableOf(asObject(currentPlayer), first);
    }
    while (reached && dot >= 0) {
        const int start = dot + 1;
        dot = body.indexOf('.', start);
        reached = variableOf(reached, body.subString(start, dot < 0 ? body.length() : dot));
    }
    return reached;
}

void setFlagVar(const TString& text, bool on) {
    const int equals = text.indexOf('=');
    const TString name = equals < 0 ? text : text.subString(0, equals);
    TString value = equals < 0 ? TString("1") : text.subString(equals + 1);
    if (!on) value = "0";

    // The flags belong to the local player; the pointers stay so (callers run outside scripts).
    currentNPC = nullptr;
    baseNPC = nullptr;
    currentPlayer = scriptLocalPlayers().localPlayer();
    basePlayer = currentPlayer;

    TKelnoVar* target = makevar(name);
    if (!target || target->objectKind != TKelnoVar::objectPlain) return;
    // A client-variable holder reports its own writes to the server; a flag came from there.
    const bool quiet = localPlayerWeapons().isClientVar(target);
    if (value == "1") {
        if (quiet) {
            target->TKelnoVar::writeFloat(1);
        } else {
            target->writeFloat(1);
        }
        return;
    }
    const TString stored = value == "0" ? TString() : value;
    if (quiet) {
        target->TKelnoVar::writeString(stored);
    } else {
        target->writeString(stored);
    }
}

TKelnoVar* vm::currentLevel() {
    if (TKelnoVar* level = vmLevels().levelOf(currentPlayer)) return level;
    if (!currentNPC) return nullptr;
    if (scriptActors().isServerWeapon(currentNPC)) {
        if (TKelnoVar* level = vmLevels().levelOf(scriptLocalPlayers().localPlayer())) return level;
    }
    return vmLevels().levelOf(currentNPC);
}

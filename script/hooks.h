// What the script object model, and the folders built on it, need of subsystems built later:
// one seam (base/Seam.h) or table per providing subsystem (those whose entries no lower folder
// calls). MachineServices is provided by installVm().
//
// Every call to the table goes through the forwarding function below it, which gives the safe
// answer while the provider has not landed. Only the provider's install<Folder>() writes its
// table; tests swap tables with testing/ScopedHooks.h. Game thread only.
#pragma once

#include <cstdint>

#include "base/Seam.h"
#include "base/THashList.h"
#include "base/TString.h"

class TKelnoVar;
class TList;
class TProperties;
class TScript;
class TScriptMachine;
class TScriptState;
class TStringList;

// --- the script machine (vm/) ---------------------------------------------------------------
// Until it is installed, script states and machines are the inert bases, arrays are plain arrays
// that the caller owns and diagnostics are discarded.

class MachineServices {
public:
    virtual ~MachineServices() = default;
    // Makes the script state of an object. Default: the inert TScriptState.
    virtual TScriptState* newScriptState(TKelnoVar* owner);
    // Makes a script machine. Default: the inert TScriptMachine.
    virtual TScriptMachine* newScriptMachine();
    // Makes a compiled script: a class's under its name, an object's own with an empty name.
    // Default: the inert TScript.
    virtual TScript* newScript(const TString& name);
    // A new unnamed empty array. A temporary one belongs to the running call frame; without a
    // running interpreter (the default) every array belongs to the caller.
    virtual TKelnoVar* newArrayVar(bool temporary);
    // A new array whose elements are the comma-separated parts of text; a text that is no token
    // list becomes one element. Default: such an array from newArrayVar.
    virtual TKelnoVar* newArrayVarFromString(const TString& text);
    // A new array with one text element per list entry, in order; a null list gives an empty
    // array. Default: such an array from newArrayVar.
    virtual TKelnoVar* newArrayVarFromStringList(TStringList* list, bool temporary);
    // Lets go of an object (may be null: nothing). Default: an object in the active list is only
    // destroyed (the universe tick deletes it later); any other object is deleted.
    virtual void releaseVar(TKelnoVar* obj);
    // Script start-up, once before any script: creates the universe when there is none and merges
    // every registered class table with its parents. Repeating it creates and merges nothing new.
    virtual void initScripting();
    // The sink of script diagnostics (the state may be null). Default: the text is discarded.
    virtual void scriptDebugMessage(TScriptState* state, const TString& text) {}
    // Stores code of a kind ("class") under a name in the offline script cache while the
    // offline-cache option is on. Default: nothing.
    virtual void storeOfflineScript(const TString& kind, const TString& name, const TString& code) {}
    // Takes the elements that a native's deep copy of source (may be null: nothing to take) is
    // about to make (TKelnoVar::elementsOfCopy) from the running run's element budget: false,
    // with nothing taken, when the run may not make that many; the native then copies nothing
    // and the machine ends the run as the native returns. Default: true (no run counts).
    virtual bool spendCopyElements(const TKelnoVar* source) { return true; }
    // The bytes of text the running run may still build, so that code building a text whose size
    // it cannot know beforehand (an array's joined text, a saved tree) stops once it passes them.
    // Default: no limit (no run counts).
    virtual int64_t textBytesLeft() { return INT64_MAX; }
    // Takes bytes built outside the interpreter's commands (an array's joined text) from the
    // running run's text budget: false, with nothing taken, when the run may not build that many;
    // the run is then reported and ends after its command. Default: true.
    virtual bool spendTextBytes(int64_t bytes) { return true; }
    // Takes count elements made outside the interpreter's commands (a text split into an array
    // as it is written) from the running run's element budget: false, with nothing taken, when
    // the run may not make that many; the run is then reported and ends after its command.
    // Default: true.
    virtual bool spendElements(int64_t count) { return true; }
};
inline MachineServices& machineServices() {
    return Seam<MachineServices>::get();
}

// --- players, NPCs and weapons, the local player(s) -----------------------------------------
// Until they land nothing is a player, an NPC or a weapon, there is no local player, no weapon
// class table and no player to be found.

struct ActorHooks {
    // Identity. Whether the object is a player script object: an NPC, though built on the player
    // class, answers false here and true to isServerNPC, since the machine treats the two apart
    // (a player becomes the current player, an NPC the current object and NPC).
    bool (*isServerPlayer)(TKelnoVar* object) = nullptr;
    bool (*isServerNPC)(TKelnoVar* object) = nullptr;
    // A weapon NPC (an NPC whose weapon flag is set). It and localPlayer decide a weapon's level
    // and so where bare names are looked up: setting either takes a stamp (base/THashList.h).
    Stamped<bool (*)(TKelnoVar* object)> isServerWeapon;
    // Whether the object holds a player's client variables (its own writers report changes to
    // the server).
    bool (*isClientVar)(TKelnoVar* object) = nullptr;
    // The class table that weapon script objects carry; objects are compared with it by
    // identity. Default: null (no object is a weapon).
    TProperties* weaponClassTable = nullptr;

    // Player and NPC fields. Defaults: 0, empty, nothing.
    int32_t (*playerId)(TKelnoVar* player) = nullptr;
    TString (*playerAccount)(TKelnoVar* player) = nullptr;
    TString (*playerCommunityName)(TKelnoVar* player) = nullptr;
    TString (*playerLevelName)(TKelnoVar* player) = nullptr;
    // A player's position as its x and y properties give it: tiles in its level plus 64 times
    // the level's column (x) or row (y) on the world map.
    double (*playerX)(TKelnoVar* player) = nullptr;
    double (*playerY)(TKelnoVar* player) = nullptr;
    // Sets an NPC's event-player id: the id of the player that the event being run concerns, -1
    // when none.
    void (*setNpcEventPlayerId)(TKelnoVar* npc, int32_t id) = nullptr;
    // An NPC's parameter text when the NPC carries one (its companion field is not 0 and the
    // text is not empty), else empty.
    TString (*npcParameterText)(TKelnoVar* npc) = nullptr;

    // The local player(s). The user's own player, or null.
    Stamped<TKelnoVar* (*)()> localPlayer;
    // Every local player (TKelnoVar* items, not owned by the caller), in creation order.
    TList* (*localPlayerList)() = nullptr;
    // A local player's enabled-features word.
    uint32_t (*enabledFeatures)(TKelnoVar* player) = nullptr;
    // A local player's weapon list (TKelnoVar* weapon objects, in order; not owned by the
    // caller).
    TList* (*playerWeapons)(TKelnoVar* player) = nullptr;
    // Gives a local player the weapon of that name: an existing one is reset and given the
    // attributes, else a new weapon object is registered in the script universe, appended to the
    // player's weapon list and selected.
    TKelnoVar* (*addWeapon)(TKelnoVar* player, const TString& name, const TString& attributes) = nullptr;

    // Finding players. A player is present when it is on a level or has a level name; accounts
    // compare exactly. From the current universe's allplayers (null without a universe): the
    // first present player with that account, else the last one with it; with presentOnly, only
    // a present one.
    TKelnoVar* (*findPlayerByAccount)(const TString& account, bool presentOnly) = nullptr;
    // findPlayerByAccount, and when that gives null the first one among the client's known
    // players (with presentOnly, the first present one).
    TKelnoVar* (*findAnyPlayerByAccount)(const TString& account, bool presentOnly) = nullptr;
    // The first player with that id in allplayers, then among the client's known players.
    TKelnoVar* (*findAnyPlayerById)(int32_t id) = nullptr;
};

ActorHooks& actorHooks();

// Each gives the default answer for a null object or when its hook is not set.
bool isServerPlayer(TKelnoVar* object);
bool isServerNPC(TKelnoVar* object);
bool isServerWeapon(TKelnoVar* object);
bool isClientVar(TKelnoVar* object);
TProperties* weaponClassTable();
int32_t playerId(TKelnoVar* player);
TString playerAccount(TKelnoVar* player);
TString playerCommunityName(TKelnoVar* player);
TString playerLevelName(TKelnoVar* player);
double playerX(TKelnoVar* player);
double playerY(TKelnoVar* player);
void setNpcEventPlayerId(TKelnoVar* npc, int32_t id);
TString npcParameterText(TKelnoVar* npc);
// Named apart from the local-player subsystem's own `localPlayer` pointer.
TKelnoVar* localPlayerObject();
// Never null: without a hook (or when the hook gives null) an empty list.
TList* localPlayerList();
uint32_t getEnabledFeatures(TKelnoVar* player);
// Never null: without a hook (or when the hook gives null) an empty list.
TList* playerWeapons(TKelnoVar* player);
// The weapon given to the player; null for a null player or without a hook.
TKelnoVar* addPlayerWeapon(TKelnoVar* player, const TString& name, const TString& attributes);
TKelnoVar* findPlayerByAccount(const TString& account, bool presentOnly);
TKelnoVar* findAnyPlayerByAccount(const TString& account, bool presentOnly);
TKelnoVar* findAnyPlayerById(int32_t id);

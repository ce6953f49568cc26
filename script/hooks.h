// What the script object model, and the folders built on it, need of subsystems built later: one
// seam (base/Seam.h) per providing subsystem (those whose methods no lower folder calls).
// MachineServices is provided by installVm(), ScriptActors by installActors(), ScriptLocalPlayers
// by installClient(), LocalPlayerWeapons by installPlayer() and PlayerLookups by installNet().
// Tests swap providers with testing/ScopedSeam.h. Game thread only.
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
    // The function-profiling switch (script/ScriptSwitches.h) was set: every live machine takes
    // note of it. Default: nothing (the inert machines keep no note).
    virtual void functionProfilingSwitched() {}
};
inline MachineServices& machineServices() {
    return Seam<MachineServices>::get();
}

// --- players, NPCs and weapons (actors/) ---------------------------------------------------
// Until they land nothing is a player, an NPC or a weapon and there is no weapon class table.
// Every object is a script value of any kind, as the callers hold it (a script argument, the
// current player or NPC, an event's target, an element of the universe's player arrays): each
// method tests the object's kind and answers its default for one (may be null) that is none of
// them.

class ScriptActors {
public:
    // Which object is a weapon decides a weapon's level and so where bare names resolve:
    // installing another provider takes a stamp (base/Seam.h).
    static constexpr bool kInstallTakesStamp = true;

    virtual ~ScriptActors() = default;
    // Identity. Whether the object is a player script object: an NPC, though built on the player
    // class, answers false here and true to isServerNPC, since the machine treats the two apart
    // (a player becomes the current player, an NPC the current object and NPC). Default: false.
    virtual bool isServerPlayer(TKelnoVar* object) { return false; }
    virtual bool isServerNPC(TKelnoVar* object) { return false; }
    // A weapon NPC (an NPC whose weapon flag is set). Default: false.
    virtual bool isServerWeapon(TKelnoVar* object) { return false; }
    // The class table that weapon script objects carry; objects are compared with it by
    // identity. Default: null (no object is a weapon).
    virtual TProperties* weaponClassTable() { return nullptr; }

    // Player and NPC fields. Defaults: 0, empty, nothing.
    virtual int32_t playerId(TKelnoVar* player) { return 0; }
    virtual TString playerAccount(TKelnoVar* player) { return TString(); }
    virtual TString playerCommunityName(TKelnoVar* player) { return TString(); }
    virtual TString playerLevelName(TKelnoVar* player) { return TString(); }
    // A player's position as its x and y properties give it: tiles in its level plus 64 times
    // the level's column (x) or row (y) on the world map.
    virtual double playerX(TKelnoVar* player) { return 0; }
    virtual double playerY(TKelnoVar* player) { return 0; }
    // A player's enabled-features word.
    virtual uint32_t enabledFeatures(TKelnoVar* player) { return 0; }
    // Sets an NPC's event-player id: the id of the player that the event being run concerns, -1
    // when none.
    virtual void setNpcEventPlayerId(TKelnoVar* npc, int32_t id) {}
    // An NPC's parameter text when the NPC carries one (its companion field is not 0 and the
    // text is not empty), else empty.
    virtual TString npcParameterText(TKelnoVar* npc) { return TString(); }
};
inline ScriptActors& scriptActors() {
    return Seam<ScriptActors>::get();
}

// --- the local player(s) (client/) ---------------------------------------------------------
// The local players as script values: what scripts see of them, what the machine keeps as its
// current player, what the players' searches hand back. The provider (client/) lies below the
// players' own class; the world code turns one into its local player with client/hooks.h's
// LocalPlayerWorld::asLocalPlayer (ownLocalPlayer for the user's own).

class ScriptLocalPlayers {
public:
    // The local player decides a weapon's level and so where bare names resolve: installing
    // another provider takes a stamp (base/Seam.h).
    static constexpr bool kInstallTakesStamp = true;

    virtual ~ScriptLocalPlayers() = default;
    // The user's own player (a script value), or null. Default: null.
    virtual TKelnoVar* localPlayer() { return nullptr; }
    // Every local player (TKelnoVar* items, script values, not owned by the caller), in creation
    // order; never null. Default: an empty list nobody adds to.
    virtual TList* localPlayerList();
};
inline ScriptLocalPlayers& scriptLocalPlayers() {
    return Seam<ScriptLocalPlayers>::get();
}

// --- the local player's weapons and client variables (player/) -----------------------------
// The local player is the one ScriptLocalPlayers gives (every caller asks about that one, so the
// provider takes it there); without one the list is empty and no weapon is given.

class LocalPlayerWeapons {
public:
    virtual ~LocalPlayerWeapons() = default;
    // The local player's weapon list (its weapon script objects as TKelnoVar* items, in order;
    // not owned by the caller); never null. Default: an empty list nobody adds to.
    virtual TList* playerWeapons();
    // Gives the local player the weapon of that name: an existing one is reset and given the
    // attributes, else a new weapon object is registered in the script universe, appended to the
    // player's weapon list and selected. The weapon given (a script value: the caller loads and
    // runs its code), or null. Default: null.
    virtual TKelnoVar* addWeapon(const TString& name, const TString& attributes) { return nullptr; }
    // Whether the object is one of a local player's client variables, whose own writes report to
    // the server (a value the server set is stored past them). Default: false.
    virtual bool isClientVar(TKelnoVar* object) { return false; }
};
inline LocalPlayerWeapons& localPlayerWeapons() {
    return Seam<LocalPlayerWeapons>::get();
}

// --- finding players (net/) ----------------------------------------------------------------
// A player is present when it is on a level or has a level name; accounts compare exactly. The
// player found is a script value: script functions hand it back to scripts. Defaults: null (no
// player is found).

class PlayerLookups {
public:
    virtual ~PlayerLookups() = default;
    // From the current universe's allplayers (null without a universe): the first present player
    // with that account, else the last one with it; with presentOnly, only a present one.
    virtual TKelnoVar* findPlayerByAccount(const TString& account, bool presentOnly) { return nullptr; }
    // findPlayerByAccount, and when that gives null the first one among the client's known
    // players (with presentOnly, the first present one).
    virtual TKelnoVar* findAnyPlayerByAccount(const TString& account, bool presentOnly) { return nullptr; }
    // The first player with that id in allplayers, then among the client's known players.
    virtual TKelnoVar* findAnyPlayerById(int32_t id) { return nullptr; }
};
inline PlayerLookups& playerLookups() {
    return Seam<PlayerLookups>::get();
}

// The script world that the tests of the machine and of the library run machines in.
//
// While a VmTestWorld lives:
// - the machine is installed (installVm), and a fresh universe (a TestUniverse) is the current universe
//   (initScripting has run: trueObject exists);
// - the actor, local-player and levels seams answer from the world's fakes: the objects made with addPlayer,
//   addNpc and addWeapon are players, NPCs and weapon NPCs, setLevel gives them a level, and
//   setLocalPlayer chooses the local player;
// - every scriptDebugMessage is recorded (debugMessages, through WorldMachineServices);
// - every engine clock reads the world's ControllableClock.
// Its destructor deletes the universe (with the objects registered in it) and what the world made
// itself, clears the four current-object pointers and puts back the hooks, the clock and the
// current universe that were there before. One world at a time.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/TString.h"
#include "script/TKelnoVar.h"
#include "script/hooks.h"
#include "testing/ControllableClock.h"
#include "testing/ScopedSeam.h"
#include "testing/script/ForwardingScriptActors.h"
#include "testing/script/TestUniverse.h"
#include "testing/vm/ForwardingLevels.h"
#include "vm/Install.h"
#include "vm/hooks.h"

class TScriptMachine;
class TScriptUniverse;

namespace testing_support {

// A holder of client variables: its own writers count the changes they would report to the
// server; the plain TKelnoVar writers (qualified calls) do not.
class RecordingClientVar : public TKelnoVar {
public:
    explicit RecordingClientVar(const TString& name) : TKelnoVar(name) {}
    void writeFloat(double value) override;
    void writeString(const TString& value) override;

    int reportedWrites = 0;
};

// The machine's services as installVm() gives them, their diagnostics recorded in the world
// that lives (debugMessages).
class WorldMachineServices : public VmMachineServices {
public:
    void scriptDebugMessage(TScriptState* state, const TString& text) override;
};

// The living world's players, NPCs and weapon NPCs; the rest answer as
// before the world. A test that fakes more actor answers derives from it.
class WorldActors : public ForwardingScriptActors {
public:
    bool isServerPlayer(TKelnoVar* object) override;
    bool isServerNPC(TKelnoVar* object) override;
    bool isServerWeapon(TKelnoVar* object) override;
};

// The living world's client-variable holders besides those answered before the world; the weapon
// lists answer as before the world.
class WorldClientVars : public LocalPlayerWeapons {
public:
    explicit WorldClientVars(LocalPlayerWeapons& previous) : previous_(previous) {}
    TList* playerWeapons() override { return previous_.playerWeapons(); }
    TKelnoVar* addWeapon(const TString& name, const TString& attributes) override {
        return previous_.addWeapon(name, attributes);
    }
    bool isClientVar(TKelnoVar* object) override;

private:
    LocalPlayerWeapons& previous_;
};

// The living world's local player; the list answers as before the world.
class WorldLocalPlayers : public ForwardingLocalPlayers {
public:
    TKelnoVar* localPlayer() override;
};

class VmTestWorld {
public:
    VmTestWorld();
    ~VmTestWorld();
    VmTestWorld(const VmTestWorld&) = delete;
    VmTestWorld& operator=(const VmTestWorld&) = delete;

    TScriptUniverse* universe() const { return universe_.get(); }
    ControllableClock& clock() { return clock_; }

    // A plain object of that name registered among the universe's named objects (the universe
    // owns it).
    TKelnoVar* addObject(const TString& name);
    // Registered objects that the VM hooks take for a player, an NPC, a weapon NPC.
    TKelnoVar* addPlayer(const TString& name);
    TKelnoVar* addNpc(const TString& name);
    TKelnoVar* addWeapon(const TString& name);
    // A level object (not registered; the world owns it).
    TKelnoVar* addLevel(const TString& name);
    // The level a player or NPC is in (null: none).
    void setLevel(TKelnoVar* actor, TKelnoVar* level);
    // The object the hooks give as the local player (null: none).
    void setLocalPlayer(TKelnoVar* player) {
        localPlayer_ = player;
        // A weapon is in the local player's level: levels changed.
        levelsChanged();
    }
    // A client-variable holder stored as holder's dynamic variable of that name (the holder owns
    // it).
    RecordingClientVar* addClientVar(TKelnoVar* holder, const TString& name);

    // The texts given to scriptDebugMessage, in order.
    const std::vector<std::string>& debugMessages() const { return debugMessages_; }
    void clearDebugMessages() { debugMessages_.clear(); }

private:
    friend class WorldMachineServices;
    friend class WorldActors;
    friend class WorldLocalPlayers;

    // The world's levels answer levelOf; the rest answer as before the world.
    class WorldLevels : public ForwardingLevels {
    public:
        TKelnoVar* levelOf(TKelnoVar* object) override;
    };

    static inline VmTestWorld* active_ = nullptr;

    ControllableClock clock_;
    WorldMachineServices services_;
    ScopedSeam<MachineServices> servicesSeam_{services_};
    WorldActors worldActors_;
    ScopedSeam<ScriptActors> actorSeam_{worldActors_};
    WorldClientVars worldClientVars_{localPlayerWeapons()};
    ScopedSeam<LocalPlayerWeapons> clientVarSeam_{worldClientVars_};
    WorldLocalPlayers worldLocalPlayers_;
    ScopedSeam<ScriptLocalPlayers> localPlayerSeam_{worldLocalPlayers_};
    WorldLevels worldLevels_;
    ScopedSeam<VmLevels> levelSeam_{worldLevels_};
    TestUniverse universe_;
    std::unordered_set<TKelnoVar*> players_;
    std::unordered_set<TKelnoVar*> npcs_;
    std::unordered_set<TKelnoVar*> weapons_;
    std::unordered_map<TKelnoVar*, TKelnoVar*> levels_;
    std::vector<std::unique_ptr<TKelnoVar>> ownedLevels_;
    TKelnoVar* localPlayer_ = nullptr;
    std::vector<std::string> debugMessages_;
};

// While it lives, the machine is the current universe's running machine, as during a run (the
// machine stays the caller's); the previous one is put back afterwards.
class RunningMachine {
public:
    explicit RunningMachine(TScriptMachine* machine);
    ~RunningMachine();
    RunningMachine(const RunningMachine&) = delete;
    RunningMachine& operator=(const RunningMachine&) = delete;

private:
    TScriptMachine* previous_ = nullptr;
};

}  // namespace testing_support

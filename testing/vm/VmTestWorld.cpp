/*
 * Builds a script world for tests and answers the engine's hooks from it. The actor, level,
 * local-player and message fakes reach the living world through the static active_, which the
 * constructor sets and the destructor clears; with no world alive they answer false or null, or
 * drop the message. An object's role is its membership in the world's sets, not its class; client
 * variables are the exception, told by their class.
 */
#include "testing/vm/VmTestWorld.h"

#include <cassert>

#include "script/TScriptMachine.h"
#include "script/TScriptUniverse.h"
#include "vm/Install.h"

namespace testing_support {

void RecordingClientVar::writeFloat(double value) {
    // Counts calls, not changes: writing the value already held counts too.
    ++reportedWrites;
    TKelnoVar::writeFloat(value);
}

void RecordingClientVar::writeString(const TString& value) {
    ++reportedWrites;
    TKelnoVar::writeString(value);
}

VmTestWorld::VmTestWorld() {
    assert(!active_ && "one VmTestWorld at a time");
    active_ = this;
    // The machine's own services come in; the recording ones go on top of them until the world
    // goes, when what answered before the world comes back.
    installVm();
    Seam<MachineServices>::install(&services_);

    currentPlayer = basePlayer = currentNPC = baseNPC = nullptr;
    universe_.open();
    machineServices().initScripting();
}

VmTestWorld::~VmTestWorld() {
    // The universe deletes its registered objects, so the global pointers are cleared first;
    // active_ goes last, so a hook asked during the teardown still finds this world.
    currentPlayer = basePlayer = currentNPC = baseNPC = nullptr;
    universe_.close();
    ownedLevels_.clear();
    active_ = nullptr;
}

TKelnoVar* VmTestWorld::addObject(const TString& name) {
    auto* object = new TKelnoVar(name);
    universe_.get()->addObject(object);
    return object;
}

TKelnoVar* VmTestWorld::addPlayer(const TString& name) {
    TKelnoVar* player = addObject(name);
    players_.insert(player);
    return player;
}

TKelnoVar* VmTestWorld::addNpc(const TString& name) {
    TKelnoVar* npc = addObject(name);
    npcs_.insert(npc);
    return npc;
}

TKelnoVar* VmTestWorld::addWeapon(const TString& name) {
    // Going through addNpc makes isServerNPC and isServerWeapon both true for a weapon.
    TKelnoVar* weapon = addNpc(name);
    weapons_.insert(weapon);
    return weapon;
}

TKelnoVar* VmTestWorld::addLevel(const TString& name) {
    ownedLevels_.push_back(std::make_unique<TKelnoVar>(name));
    return ownedLevels_.back().get();
}

void VmTestWorld::setLevel(TKelnoVar* actor, TKelnoVar* level) {
    if (level) {
        levels_[actor] = level;
    } else {
        // levelOf gives null for an actor it does not find, so no entry means no level.
        levels_.erase(actor);
    }
    // The level of an object changed: as the level's provider must, it says so.
    levelsChanged();
}

RecordingClientVar* VmTestWorld::addClientVar(TKelnoVar* holder, const TString& name) {
    auto* var = new RecordingClientVar(name);
    holder->ownVariables()->add(var);
    return var;
}

void WorldMachineServices::scriptDebugMessage(TScriptState*, const TString& text) {
    if (VmTestWorld::active_) VmTestWorld::active_->debugMessages_.emplace_back(text.text(), text.length());
}

bool WorldActors::isServerPlayer(TKelnoVar* object) {
    return VmTestWorld::active_ && VmTestWorld::active_->players_.count(object) > 0;
}

bool WorldActors::isServerNPC(TKelnoVar* object) {
    return VmTestWorld::active_ && VmTestWorld::active_->npcs_.count(object) > 0;
}

bool WorldActors::isServerWeapon(TKelnoVar* object) {
    return VmTestWorld::active_ && VmTestWorld::active_->weapons_.count(object) > 0;
}

TKelnoVar* VmTestWorld::WorldLevels::levelOf(TKelnoVar* object) {
    if (!active_) return nullptr;
    auto found = active_->levels_.find(object);
    return found == active_->levels_.end() ? nullptr : found->second;
}

TKelnoVar* WorldLocalPlayers::localPlayer() {
    return VmTestWorld::active_ ? VmTestWorld::active_->localPlayer_ : nullptr;
}

bool WorldClientVars::isClientVar(TKelnoVar* object) {
    return dynamic_cast<RecordingClientVar*>(object) != nullptr || previous_.isClientVar(object);
}

RunningMachine::RunningMachine(TScriptMachine* machine) {
    // Without a current universe nothing is swapped and previous_ stays null.
    if (!currentUniverse) return;
    previous_ = currentUniverse->machine;
    currentUniverse->machine = machine;
}

RunningMachine::~RunningMachine() {
    // Writes to whichever universe is current now, so the one seen by the constructor must still
    // be current for its machine to come back.
    if (currentUniverse) currentUniverse->machine = previous_;
}

}  // namespace testing_support

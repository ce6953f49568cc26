// Test support for NPC scripts: NPCs made with their attribute and colour arrays and freed with
// the world, the NPC table's entries by name, and calls of its functions as the script machine
// makes them (the NPC first, then the arguments by the signature's letters).
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "actors/TServerNPC.h"
#include "actors/tests/PlayerTestWorld.h"
#include "anim/tests/KaniTestWorld.h"
#include "script/ScriptNative.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"

namespace npc_script_test {

inline TScriptProperty* npcEntry(const char* name) {
    TScriptProperty* property = TServerNPC::table()->findProperty(TString(name));
    EXPECT_NE(property, nullptr) << name;
    return property;
}

// Calls the NPC function with the arguments; its result.
inline TNativeValue callNpc(TServerNPC& npc, const char* name,
                            std::initializer_list<TNativeValue> args = {}) {
    TScriptProperty* method = npcEntry(name);
    if (!method || !method->function) return {};
    std::vector<TNativeValue> slots{TNativeValue::ofObject(&npc)};
    slots.insert(slots.end(), args.begin(), args.end());
    return method->function(slots);
}

class NpcWorld {
public:
    NpcWorld() = default;
    ~NpcWorld() {
        for (TServerNPC* npc : npcs_) kani_test::KaniWorld::dismantle(*npc);
        for (auto it = npcs_.rbegin(); it != npcs_.rend(); ++it) delete *it;
    }
    NpcWorld(const NpcWorld&) = delete;
    NpcWorld& operator=(const NpcWorld&) = delete;

    // An image NPC (or a character NPC) freed with the world.
    TServerNPC& npc(int id = 5, bool character = false) {
        auto* npc = new TServerNPC(id);
        kani_test::KaniWorld::giveValues(*npc);
        npc->isCharacter = character;
        npcs_.push_back(npc);
        return *npc;
    }

    actors_test::PlayerWorld players;

private:
    std::vector<TServerNPC*> npcs_;
};

}  // namespace npc_script_test

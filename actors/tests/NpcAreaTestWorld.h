// Test support for NPC areas, hits and drawing: NPCs in an open level with their attribute and
// colour arrays, freed before the level; images made in memory; an NPC that records the named
// events it is told.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actors/TServerNPC.h"
#include "anim/tests/KaniTestWorld.h"
#include "graphics/ImageCache.h"
#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"
#include "testing/graphics/MemoryBitmaps.h"

namespace npc_area_test {

// Records the named events (the hit's "washitnpc") instead of queueing them.
class RecordingNpc : public TServerNPC {
public:
    using TServerNPC::TServerNPC;
    void receiveEvent(const TString& event) override { events.emplace_back(event.text()); }
    using TServerNPC::receiveEvent;
    std::vector<std::string> events;
};

class NpcWorld {
public:
    NpcWorld() {
        clearImageCache();
        level.setLayerCount(1);
        for (int16_t& cell : level.layerAt(0)->tiles) cell = 0;
    }
    ~NpcWorld() {
        for (auto& npc : npcs_) kani_test::KaniWorld::dismantle(*npc);
        npcs_.clear();
        clearImageCache();
    }
    NpcWorld(const NpcWorld&) = delete;
    NpcWorld& operator=(const NpcWorld&) = delete;

    // A visible NPC of the level at a level-local position, freed with the world.
    RecordingNpc& npc(double x, double y, int32_t id = 5) {
        auto npc = std::make_unique<RecordingNpc>(id);
        kani_test::KaniWorld::giveValues(*npc);
        npc->level = &level;
        npc->localx = npc->drawX = x;
        npc->localy = npc->drawY = y;
        npcs_.push_back(std::move(npc));
        return *npcs_.back();
    }

    // The level outlives its NPCs (they leave its trees when they die).
    TServerLevel level{TString("npcs.lvl")};
    kani_test::KaniWorld kani;
    testing_support::MemoryBitmaps images;

private:
    std::vector<std::unique_ptr<RecordingNpc>> npcs_;
};

}  // namespace npc_area_test

// Test support for NPCs: one world that makes NPCs, players and levels with their attribute and
// colour arrays and frees them in order (NPCs first, then players, then levels); an open level
// for NPCs placed by position; images made in memory; animations in the animation cache; one
// local player seen through the script layer's local-player entries; and a recording stand-in for
// the local player's carried NPC and sparring start. Also the NPC table's entries by name, calls
// of its functions as the script machine makes them, and NPCs that record what they are told.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "anim/TKelnoAni.h"
#include "anim/tests/KaniTestWorld.h"
#include "base/TList.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "client/tests/ForwardingPlayerWorld.h"
#include "graphics/ImageCache.h"
#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"
#include "script/ScriptNative.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/hooks.h"
#include "testing/PlayerTokens.h"
#include "testing/ScopedSeam.h"
#include "testing/client/ScopedLocalPlayers.h"
#include "testing/graphics/MemoryBitmaps.h"

namespace actors_test {

// Records the named events (the hit's "washitnpc") instead of queueing them.
class RecordingNpc : public TServerNPC {
public:
    using TServerNPC::TServerNPC;
    void receiveEvent(const TString& event) override { events.emplace_back(event.text()); }
    using TServerNPC::receiveEvent;
    std::vector<std::string> events;
};

// Counts the activation hooks and the built-in events; each still does what the NPC does.
class CountingNpc : public TServerNPC {
public:
    using TServerNPC::TServerNPC;
    void onActivate() override {
        ++activations;
        TServerNPC::onActivate();
    }
    void onDeactivate() override {
        ++deactivations;
        TServerNPC::onDeactivate();
    }
    void setActive(bool on) override {
        if (on) ++setActiveTrue;
        TServerNPC::setActive(on);
    }
    void receiveEvent(script_event event) override {
        builtinEvents.push_back(static_cast<int>(event));
        TServerNPC::receiveEvent(event);
    }
    using TServerNPC::receiveEvent;
    int activations = 0;
    int deactivations = 0;
    int setActiveTrue = 0;
    std::vector<int> builtinEvents;
};

// The entry of the NPC's script table (a test failure when it is missing).
inline TScriptProperty* npcEntry(const char* name) {
    TScriptProperty* property = TServerNPC::table()->findProperty(TString(name));
    EXPECT_NE(property, nullptr) << name;
    return property;
}

// Calls the NPC function with the arguments, as the script machine does (the NPC first, then
// the arguments by the signature's letters); its result.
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
    NpcWorld() {
        current() = this;
        clearImageCache();
        openLevel.setLayerCount(1);
        for (int16_t& cell : openLevel.layerAt(0)->tiles) cell = 0;
        // The kani world's stand-in for an animation's script object is no NPC: NPC tests make
        // the real one, and take the real local player's part of it.
    }

    ~NpcWorld() {
        for (auto it = npcs_.rbegin(); it != npcs_.rend(); ++it) {
            kani_test::KaniWorld::dismantle(**it);
            delete *it;
        }
        // The players' teardown asks for the local player: it must not see one that died.
        locals_.set(nullptr);
        localCarries = nullptr;
        for (auto it = players_.rbegin(); it != players_.rend(); ++it) {
            kani_test::KaniWorld::dismantle(**it);
            delete *it;
        }
        for (TServerLevel* level : levels_) {
            levelList().remove(level);
            mapList().remove(level);
        }
        for (auto it = levels_.rbegin(); it != levels_.rend(); ++it) delete *it;
        clearImageCache();
        current() = nullptr;
    }

    NpcWorld(const NpcWorld&) = delete;
    NpcWorld& operator=(const NpcWorld&) = delete;

    // An NPC (or a subclass of it; a character NPC when asked) freed with the world unless a test
    // deletes it first through release().
    template <typename Npc = TServerNPC>
    Npc& npc(int id = 5, bool character = false) {
        auto* n = new Npc(id);
        kani_test::KaniWorld::giveValues(*n);
        n->isCharacter = character;
        npcs_.push_back(n);
        return *n;
    }

    // A visible NPC of the open level at a level-local position (drawn there too). It is not in
    // the level's lists: the tests that want it in the trees place it there.
    RecordingNpc& npcAt(double x, double y, int id = 5) {
        RecordingNpc& n = npc<RecordingNpc>(id);
        n.level = &openLevel;
        n.localx = n.drawX = x;
        n.localy = n.drawY = y;
        return n;
    }

    TServerPlayer& player(int id = 100) {
        auto* p = new TServerPlayer(id);
        kani_test::KaniWorld::giveValues(*p);
        players_.push_back(p);
        return *p;
    }

    // Deletes an NPC now.
    void release(TServerNPC& n) {
        std::erase(npcs_, &n);
        kani_test::KaniWorld::dismantle(n);
        delete &n;
    }

    // A level (a world map with isMap) freed with the world; listed in the level or map list
    // when asked.
    TServerLevel& level(const char* name, bool listed = false, bool isMap = false) {
        auto* l = new TServerLevel(TString(name));
        l->isMap = isMap;
        if (listed) (isMap ? mapList() : levelList()).add(l);
        levels_.push_back(l);
        return *l;
    }

    // The session's local player (a plain player of this world). A test may also name any
    // object of its own with setLocalPlayer, or none.
    TServerPlayer& makeLocalPlayer() {
        TServerPlayer& p = player(0);
        p.isLocalPlayer = true;
        setLocalPlayer(&p);
        return p;
    }
    // The session's only local player (null: none) until the world goes.
    void setLocalPlayer(TKelnoVar* player) { locals_.set(player); }

    // A cached animation of that standard kind.
    TKelnoAni* animation(const char* name, int kind, int steps = 10) {
        TKelnoAni* ani = kani.animation(name, steps);
        ani->setStandardType(kind);
        return ani;
    }

private:
    // The entries as the installs filled them, before the kani world's stand-ins.
    ClientActors& installedActors_ = clientActors();
    LocalPlayerWorld& installedLocal_ = localPlayerWorld();

public:
    // Outlives the NPCs (they leave its trees when they die): one layer, every tile 0.
    TServerLevel openLevel{TString("npcs.lvl")};
    // The animation loader and the animation cache's test entries.
    kani_test::KaniWorld kani;
    // The script NPCs are the actors' own again, not the kani world's stand-ins.
    ScopedSeam<ClientActors> installedActorsBack_{installedActors_};
    testing_support::MemoryBitmaps images;

    // The player the local player's object stands for at the local player's seam.
    TPlayer* const localToken = testing_support::playerToken(0);
    TKelnoVar* localCarries = nullptr;
    std::vector<TPlayer*> sparringStarts;

private:
    static NpcWorld*& current() {
        static NpcWorld* instance = nullptr;
        return instance;
    }

    // The local player's carried NPC and sparring starts; its NPC removal and new-animation mark
    // as the installs answer them.
    struct LocalPlayer final : ForwardingPlayerWorld {
        TPlayer* asLocalPlayer(TKelnoVar* object) override {
            return object && object == ::localPlayer() ? current()->localToken : nullptr;
        }
        void removeNPCFromLevel(TPlayer* player, TKelnoVar* npc) override {
            current()->installedLocal_.removeNPCFromLevel(player, npc);
        }
        void markNewAnimation(TPlayer* player) override {
            current()->installedLocal_.markNewAnimation(player);
        }
        TKelnoVar* carriedNPC(TPlayer* player) override {
            return player && player == current()->localToken ? current()->localCarries : nullptr;
        }
        void setCarriedNPC(TPlayer* player, TServerNPC* npc) override {
            if (player && player == current()->localToken) current()->localCarries = npc;
        }
        void setSparringStart(TPlayer* player) override { current()->sparringStarts.push_back(player); }
    } localRecorder_;
    ScopedSeam<LocalPlayerWorld> local_{localRecorder_};
    // No local player until a test names one.
    testing_support::ScopedLocalPlayers locals_;
    std::vector<TServerNPC*> npcs_;
    std::vector<TServerPlayer*> players_;
    std::vector<TServerLevel*> levels_;
};

}  // namespace actors_test

// Test support for the kani objects' values and selection: objects that record their
// notifications, a script NPC fake made by the actor hooks, animations the selection finds in
// the animation cache, and the teardown that frees what the objects made.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "anim/KaniParams.h"
#include "anim/StandardAnimations.h"
#include "anim/TKaniObject.h"
#include "anim/TKelnoAni.h"
#include "base/TList.h"
#include "client/hooks.h"
#include "client/tests/ForwardingPlayerWorld.h"
#include "script/hooks.h"
#include "testing/PlayerTokens.h"
#include "testing/ScopedSeam.h"
#include "testing/client/ForwardingClientActors.h"
#include "testing/client/ScopedLocalPlayers.h"

namespace kani_test {

// Counts the notifications a kani object gives itself.
class RecordingKani : public TKaniObject {
public:
    using TKaniObject::TKaniObject;
    void onKaniAttributeChanged(int index) override { attributeChanges.push_back(index); }
    void onUpdateColors() override { ++colorUpdates; }
    void onNewAnimation() override { ++newAnimations; }
    void onKaniStepChanged() override { ++stepChanges; }

    std::vector<int> attributeChanges;
    int colorUpdates = 0;
    int newAnimations = 0;
    int stepChanges = 0;
};

// Stands for the NPC that runs an animation's script.
class FakeScriptNPC : public TKaniObject {
public:
    void receiveEvent(const TString& function, script_event event, TKelnoVar* params) override {
        (void)function;
        events.push_back(
            {static_cast<int>(event), params ? std::string(params->readString().text()) : "<none>"});
    }
    using TKaniObject::receiveEvent;

    TKelnoVar* animation = nullptr;
    TKelnoVar* scriptOwner = nullptr;
    std::vector<std::pair<int, std::string>> events;
    int removals = 0;
};

struct World {
    int npcsMade = 0;
    // The world's local players, the first the user's own; entry n stands for player token n.
    // They are the session's local players too (none at first).
    std::vector<TKelnoVar*> localPlayers;
    testing_support::ScopedLocalPlayers sessionPlayers;

    void setLocalPlayer(TKelnoVar* player) {
        localPlayers.clear();
        if (player) localPlayers.push_back(player);
        sessionPlayers.set(player);
    }
    void addLocalPlayer(TKelnoVar* player) {
        localPlayers.push_back(player);
        sessionPlayers.add(player);
    }
    std::vector<TPlayer*> marked;
    // The players whose levels a script NPC was taken out of.
    std::vector<TPlayer*> removedFrom;
};

inline World*& world() {
    static World* instance = nullptr;
    return instance;
}

// The hooks of the script NPC and the local players, and a loader over the animation cache.
class KaniWorld {
public:
    KaniWorld() {
        world() = &world_;
        savedLoader_ = TKaniObject::animationLoader();
        TKaniObject::animationLoader() = [](TString& name, bool) -> TKelnoAni* {
            name = name.trim().toLower();
            return dynamic_cast<TKelnoAni*>(animationCache().find(name));
        };
    }

    ~KaniWorld() {
        for (auto& object : objects_) dismantle(*object);
        objects_.clear();
        for (auto& ani : animations_) animationCache().remove(ani.get());
        animations_.clear();
        for (int i = 0; i < standardAniCount; ++i) setStandardAniReplacement(i, TString());
        TKaniObject::animationLoader() = savedLoader_;
        world() = nullptr;
    }

    static FakeScriptNPC* fake(TKelnoVar* npc) { return static_cast<FakeScriptNPC*>(npc); }

    // A cached animation with that many steps.
    TKelnoAni* animation(const char* name, int steps = 4) {
        auto ani = std::make_unique<TKelnoAni>(name);
        for (int i = 0; i < steps; ++i) ani->insertStep(-1);
        animationCache().add(ani.get());
        animations_.push_back(std::move(ani));
        return animations_.back().get();
    }

    // An object with its thirty attributes and six colours (made here where the object has not
    // made them), freed with the world.
    RecordingKani& object() {
        auto object = std::make_unique<RecordingKani>();
        giveValues(*object);
        objects_.push_back(std::move(object));
        return *objects_.back();
    }

    static void giveValues(TKaniObject& object) {
        // The object makes its attributes on first use and owns them.
        object.attributes();
        if (!object.colors) {
            object.colors = new TKelnoVar("colors");
            for (int n = 0; n < TKaniObject::kColorCount; ++n)
                object.colors->insertArrayCell(-1, new TColorVar(&object, n));
            madeColors().push_back(&object);
        }
    }

    // Frees what the object made (script NPCs, actors, parameters, sub-objects) in an order that
    // holds whether or not the object's destructor frees them too.
    static void dismantle(TKaniObject& object) {
        for (int i = 0; i < object.paramObjects.count(); ++i)
            dismantle(*static_cast<TKaniObject*>(object.paramObjects.get(i)));
        for (int i = 0; i < object.actorObjects.count(); ++i)
            dismantle(*static_cast<TKaniObject*>(object.actorObjects.get(i)));
        object.playerLookActor = nullptr;
        for (int i = object.actorObjects.count() - 1; i >= 0; --i) {
            auto* actor = static_cast<TKaniObject*>(object.actorObjects.get(i));
            object.actorObjects.removeAt(i);
            if (object.actorRecord) object.actorRecord->instances.remove(actor);
            if (actor->actorRecord) actor->actorRecord->instances.remove(actor);
            delete actor;
        }
        if (object.scriptNPC) {
            delete object.scriptNPC;
            object.scriptNPC = nullptr;
        }
        for (int i = object.params.count() - 1; i >= 0; --i) {
            auto* param = static_cast<TKaniParam*>(object.params.get(i));
            object.params.removeAt(i);
            delete param;
        }
        if (takeMade(madeColors(), &object)) {
            delete object.colors;
            object.colors = nullptr;
        }
    }

    // Makes the script NPC fakes and records their animation and owner; recordsAnimation off
    // answers as a provider that records no NPC's animation. The rest as answered before.
    class ScriptNPCs final : public testing_support::ForwardingClientActors {
    public:
        TKelnoVar* newAnimationScriptNPC() override {
            ++world()->npcsMade;
            return new FakeScriptNPC;
        }
        bool scriptNPCRunsOtherAnimation(TKelnoVar* npc, TKelnoAni* ani) override {
            if (!recordsAnimation) return ClientActors::scriptNPCRunsOtherAnimation(npc, ani);
            return npc && fake(npc)->animation != ani;
        }
        void setAnimationScriptNPCAnimation(TKelnoVar* npc, TKelnoAni* ani) override {
            if (npc) fake(npc)->animation = ani;
        }
        void setAnimationScriptNPCOwner(TKelnoVar* npc, TKaniObject* owner, bool onlyWhenNone) override {
            if (npc && (!onlyWhenNone || !fake(npc)->scriptOwner)) fake(npc)->scriptOwner = owner;
        }

        bool recordsAnimation = true;
    };

    World& state() { return world_; }
    ScriptNPCs& clientActors() { return actors_; }

private:
    static std::vector<TKaniObject*>& madeColors() {
        static std::vector<TKaniObject*> made;
        return made;
    }
    static bool takeMade(std::vector<TKaniObject*>& made, TKaniObject* object) {
        for (auto it = made.begin(); it != made.end(); ++it) {
            if (*it != object) continue;
            made.erase(it);
            return true;
        }
        return false;
    }

    World world_;
    ScriptNPCs actors_;
    ScopedSeam<ClientActors> actorSeam_{actors_};
    // The script NPCs' removals from the local player's level and the new-animation marks.
    struct Players final : ForwardingPlayerWorld {
        TPlayer* asLocalPlayer(TKelnoVar* object) override {
            const std::vector<TKelnoVar*>& players = world()->localPlayers;
            for (size_t i = 0; i < players.size(); ++i) {
                if (object && players[i] == object) return testing_support::playerToken(static_cast<int>(i));
            }
            return nullptr;
        }
        void removeNPCFromLevel(TPlayer* player, TKelnoVar* npc) override {
            if (!npc) return;
            ++fake(npc)->removals;
            world()->removedFrom.push_back(player);
        }
        void markNewAnimation(TPlayer* player) override { world()->marked.push_back(player); }
    } playersRecorder_;
    ScopedSeam<LocalPlayerWorld> players_{playersRecorder_};
    TKaniObject::AnimationLoader savedLoader_ = nullptr;
    std::vector<std::unique_ptr<TKelnoAni>> animations_;
    std::vector<std::unique_ptr<RecordingKani>> objects_;
};

}  // namespace kani_test

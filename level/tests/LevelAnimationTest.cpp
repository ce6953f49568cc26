// The level's per-frame pass (fading show-images, NPC moves, which level animates the players),
// the fixed-step driver, the "playerenters" events, the draw hooks, the deletion of projectiles
// and effects, and the player orders.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "anim/DrawContext.h"
#include "anim/TKaniObject.h"
#include "anim/TLevelObject.h"
#include "base/Profiler.h"
#include "base/hooks.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "client/tests/ForwardingPlayerWorld.h"
#include "level/TProjectile.h"
#include "level/TServerLevel.h"
#include "net/tests/OnlineSwitch.h"
#include "script/hooks.h"
#include "testing/ControllableClock.h"
#include "testing/PlayerTokens.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/client/ScopedLocalPlayers.h"
#include "testing/script/ForwardingScriptActors.h"

// Everything below is local to this file (the tests build in unity batches).
namespace level_animation_test {

namespace {

// What the fakes did, in order.
std::vector<std::string>* journal = nullptr;

void note(const std::string& line) {
    if (journal) journal->push_back(line);
}

// A kani object (an NPC, a player, a projectile's stand-in, a show-image) that notes what the
// level asks of it and its own deletion.
class Actor : public TKaniObject {
public:
    using TKaniObject::receiveEvent;
    explicit Actor(const char* label, int32_t column = 0, int32_t row = 0) : label(label) {
        mapX = column;
        mapY = row;
    }
    ~Actor() override { note("deleted " + label); }
    void receiveEvent(const TString& function, script_event event, TKelnoVar* params) override {
        note("event " + std::to_string(static_cast<int>(event)) + " " + label +
             (function.isEmpty() ? "" : " fn") + (params ? " params" : ""));
    }
    void playAnimation() override { note("play " + label); }
    void addDrawObjects(DrawContext* viewer) override {
        (void)viewer;
        note("draw " + label);
    }
    std::string label;
};

// The viewing local player's object, as the level finds it among its players.
class ViewerActor : public TKaniObject {
public:
    void addDrawObjects(DrawContext*) override { note("draw viewer"); }
};

std::string labelOf(TKelnoVar* object) {
    auto* actor = dynamic_cast<Actor*>(object);
    return actor ? actor->label : "?";
}

struct World {
    // The session's local player (none at first).
    testing_support::ScopedLocalPlayers locals;
    // The drawing's viewer: its view (made by the fixture) and the object it gives back.
    DrawContext* viewerView = nullptr;
    TKaniObject* viewerObject = nullptr;
    net_test::OnlineSwitch server;
    TServerLevel* currentMap = nullptr;
    uint32_t viewFlags = 0;
    // Live particles per fading show-image.
    std::map<TKelnoVar*, int> particles;
    // NPCs whose movement step ends their queue (they leave movingNPCs).
    std::vector<TKaniObject*> finishing;
    std::map<TKaniObject*, RemotePlayerMapPlace> places;
    std::map<TKelnoVar*, int32_t> ids;
};
World* world = nullptr;

class LevelAnimation : public ::testing::Test {
protected:
    LevelAnimation() : network_(currentServerName()) {
        world = &world_;
        world_.viewerView = &viewerView_;
        journal = &journal_;
    }
    ~LevelAnimation() override {
        journal = nullptr;
        world = nullptr;
    }

    // An NPC the level owns.
    static Actor* npcIn(TServerLevel& level, const char* label, int32_t column = 0, int32_t row = 0) {
        auto* npc = new Actor(label, column, row);
        npc->level = &level;
        level.npcs.add(npc);
        return npc;
    }

    World world_;
    std::vector<std::string> journal_;
    // Notes the NPCs' move steps (the finishing ones leave the moving list); the world's map
    // places.
    class Actors final : public ClientActors {
    public:
        void npcMovementStep(TKaniObject* npc) override {
            if (!npc) return;
            note("move " + labelOf(npc));
            for (TKaniObject* done : world->finishing) {
                if (done != npc) continue;
                auto* actor = static_cast<Actor*>(npc);
                actor->level->movingNPCs->remove(npc);
            }
        }
        bool mapPlace(TKaniObject* player, RemotePlayerMapPlace& place) override {
            auto found = world->places.find(player);
            if (!player || found == world->places.end()) return false;
            place = found->second;
            return true;
        }
    } clientActors_;
    ScopedSeam<ClientActors> clientActorSeam_{clientActors_};
    // The viewer's map and view flags; the local player stands for player token 0.
    struct ViewerMap final : ForwardingPlayerWorld {
        TPlayer* asLocalPlayer(TKelnoVar* object) override {
            return object && object == localPlayer() ? testing_support::playerToken(0) : nullptr;
        }
        TServerLevel* currentMap(TPlayer* player) override { return player ? world->currentMap : nullptr; }
    } viewerMap_;
    ScopedSeam<LocalPlayerWorld> local_{viewerMap_};
    // The view the drawing is handed.
    struct ViewerView final : DrawContext {
        TKaniObject* viewerObject() override { return world->viewerObject; }
        bool onWorldMap() override { return world->currentMap != nullptr; }
        uint32_t viewFlags() override { return world->viewFlags; }
    } viewerView_;
    ScopedValue<TString> network_;
    struct RecordingShowImages : ShowImages {
        void playShowImage(TKelnoVar* showImg) override { note("play " + labelOf(showImg)); }
        int showImgLiveParticles(TKelnoVar* showImg) override { return world->particles[showImg]; }
    } showImages_;
    ScopedSeam<ShowImages> display_{showImages_};
    // The world's ids; the rest as before.
    struct WorldIds : testing_support::ForwardingScriptActors {
        int32_t playerId(TKelnoVar* player) override { return world->ids[player]; }
    } actors_;
    ScopedSeam<ScriptActors> actorSeam_{actors_};
};

using Lines = std::vector<std::string>;

TEST_F(LevelAnimation, NeighbouringProjectilesThatEndInOneFrameAreAllRemovedAndNoneSkipped) {
    TServerLevel level("range.lvl");
    // Level flight (speed 0) goes one tile a frame, already once at the shot, and ends when
    // x + 1.5 reaches the board's edge; at height 5 no wall stops it.
    auto shootRight = [&](double x) {
        return level.shoot(x, 10, 5, 0, 0, 0, 0, true, TString(), TString(), TString(), false);
    };
    TProjectile* keptFirst = shootRight(10.5);
    shootRight(60.5);
    shootRight(60.5);
    TProjectile* keptLast = shootRight(20.5);
    ASSERT_EQ(level.projectiles.count(), 4);

    level.animate();
    ASSERT_EQ(level.projectiles.count(), 2);
    EXPECT_EQ(level.projectiles.get(0), keptFirst);
    EXPECT_EQ(level.projectiles.get(1), keptLast);
    // Those that stay flew on exactly once.
    EXPECT_DOUBLE_EQ(keptFirst->getlocalx(), 12.5);
    EXPECT_DOUBLE_EQ(keptLast->getlocalx(), 22.5);

    // A projectile that ends alone at the end of the list goes too; an entry that is no
    // projectile (scripts see the list as an array) is left alone.
    auto* stranger = new Actor("stranger");
    level.projectiles.add(stranger);
    shootRight(61.5);
    level.animate();
    ASSERT_EQ(level.projectiles.count(), 3);
    EXPECT_EQ(level.projectiles.get(2), stranger);
}

TEST_F(LevelAnimation, TheFrameIsMeasuredInItsProfilerSectionsTheProjectilesOnlyWhenThereAreAny) {
    ProfilerData profiler;
    ProfilerData* const saved = globalProfiler;
    globalProfiler = &profiler;
    // Profiling starts once a top-level section has been left.
    ProfilerRootData start(TString("LevelTest_Start"));
    profiler.requestProfiling(true);
    profiler.enterSection(&start);
    profiler.leaveSection();
    auto invoked = [&] {
        std::map<std::string, int> counts;
        for (ProfilerNode* node = profiler.rootNode->firstChild; node; node = node->nextSibling) {
            if (node->section != &start) counts[node->section->name.text()] = node->invokeCount;
        }
        return counts;
    };

    TServerLevel level("measured.lvl");
    level.animate();
    EXPECT_EQ(invoked(), (std::map<std::string, int>{{"AnimateLevel_NPCs", 1}}));
    level.shoot(10, 10, 5, 0, 0, 0, 0, true, TString(), TString(), TString(), false);
    level.animate();
    EXPECT_EQ(invoked(),
              (std::map<std::string, int>{{"AnimateLevel_NPCs", 2}, {"AnimateLevel_Projectiles", 1}}));
    globalProfiler = saved;
}

TEST_F(LevelAnimation, AFadingShowImageStaysWhileAParticleLivesAndGoesInTheFirstFrameWithNone) {
    TServerLevel level("fade.lvl");
    auto* early = new Actor("early");
    auto* lasting = new Actor("lasting");
    auto* spent = new Actor("spent");
    level.fadingShowImgs.add(early);
    level.fadingShowImgs.add(lasting);
    level.fadingShowImgs.add(spent);
    world_.particles[early] = 3;
    world_.particles[lasting] = 1;

    level.animate();
    // From the last to the first; the spent one goes at once, without skipping the others.
    EXPECT_EQ(journal_, (Lines{"play spent", "deleted spent", "play lasting", "play early"}));
    ASSERT_EQ(level.fadingShowImgs.count(), 2);

    journal_.clear();
    world_.particles[lasting] = 0;
    world_.particles[early] = 0;
    level.animate();
    EXPECT_EQ(journal_, (Lines{"play lasting", "deleted lasting", "play early", "deleted early"}));
    EXPECT_TRUE(level.fadingShowImgs.isEmpty());
}

TEST_F(LevelAnimation, MovingNpcsStepFromTheLastToTheFirstAndMayLeaveTheList) {
    TServerLevel level("walk.lvl");
    Actor* a = npcIn(level, "a");
    Actor* b = npcIn(level, "b");
    Actor* c = npcIn(level, "c");
    level.animate();
    EXPECT_TRUE(journal_.empty()) << "no moving list yet";

    level.movingNPCs = new TList();
    level.movingNPCs->add(a);
    level.movingNPCs->add(b);
    level.movingNPCs->add(c);
    world_.finishing = {b, c};
    level.animate();
    EXPECT_EQ(journal_, (Lines{"move c", "move b", "move a"}));
    ASSERT_EQ(level.movingNPCs->count(), 1);
    EXPECT_EQ(level.movingNPCs->get(0), a);
}

TEST_F(LevelAnimation, ThePlayersOfALevelAreAnimatedOnlyByTheLevelThatOwnsTheFrame) {
    TServerLevel map("world.kmap");
    map.isMap = true;
    TServerLevel member("member.lvl");
    TServerLevel otherMap("other.kmap");
    otherMap.isMap = true;
    Actor visitor("visitor");
    Actor self("self");
    Actor owner("owner");
    // A player of a member level is listed by both the level and the map.
    for (TServerLevel* level : {&map, &member}) {
        level->players.add(&visitor);
        level->players.add(&self);
    }

    struct Case {
        const char* name;
        bool online;
        TServerLevel* currentMap;
        bool inner;
        bool memberAnimates;
        bool mapAnimates;
    };
    const Case cases[] = {
        {"offline, every level", false, &map, false, true, true},
        {"online, off the maps", true, nullptr, false, true, true},
        {"online on the map: only the map", true, &map, false, false, true},
        {"online on another map: neither", true, &otherMap, false, false, false},
        {"an inner level moves its players with its owner", false, nullptr, true, false, false},
    };
    world_.locals.set(&self);
    for (const Case& c : cases) {
        world_.server.setOnline(c.online);
        world_.currentMap = c.currentMap;
        member.ownerObject = map.ownerObject = c.inner ? &owner : nullptr;
        journal_.clear();
        member.animateNPCs();
        EXPECT_EQ(journal_, c.memberAnimates ? Lines{"play visitor"} : Lines{}) << c.name;
        journal_.clear();
        map.animateNPCs();
        EXPECT_EQ(journal_, c.mapAnimates ? Lines{"play visitor"} : Lines{}) << c.name;
    }
    member.ownerObject = map.ownerObject = nullptr;
    for (TServerLevel* level : {&map, &member}) level->players.clear();
    world_.locals.set(nullptr);
}

// A level object that counts its animation steps.
class Stepper : public TLevelObject {
public:
    void playAnimation() override { ++steps; }
    int steps = 0;
};

TEST(LevelFixedSteps, StepsAreDueEveryFiftiethOfASecondAndAStallCatchesUpAtMostTwenty) {
    testing_support::ControllableClock clock(1000.0);
    Stepper object;
    EXPECT_FALSE(runFixedSteps(nullptr));

    struct Row {
        const char* name;
        double advance;
        bool ran;
        int steps;
        double lastAfter;  // expected fixedStepTime
    };
    // Each row advances the clock from the previous one.
    const Row rows[] = {
        {"the first call runs one step and starts from now", 0, true, 1, 1000.0},
        {"too early", 0.04, false, 0, 1000.0},
        {"0.12 s: two steps, advanced by 0.1", 0.08, true, 2, 1000.1},
        {"half a step more is not due", 0.025, false, 0, 1000.1},
        {"a 3 s stall: twenty steps, then now", 3.0, true, 20, 1003.145},
        {"exactly 20 steps late also jumps to now", 1.0, true, 20, 1004.145},
        {"the clock went back: reset to now, nothing due", -2.0, false, 0, 1002.145},
        {"then steps run from the new time", 0.05, true, 1, 1002.195},
    };
    for (const Row& row : rows) {
        clock.advance(row.advance);
        object.steps = 0;
        EXPECT_EQ(runFixedSteps(&object), row.ran) << row.name;
        EXPECT_EQ(object.steps, row.steps) << row.name;
        EXPECT_NEAR(object.fixedStepTime, row.lastAfter, 1e-9) << row.name;
    }
}

TEST_F(LevelAnimation, PlayerEntersReachesOnlyWhatCameIntoRange) {
    // The local player outlives the levels: their objects ask for it when they go.
    Actor self("self");
    // A 4 x 3 map with an NPC in every cell, and a projectile whose animation runs a script.
    TServerLevel map("world.kmap");
    map.isMap = true;
    map.mapWidth = 4;
    map.mapHeight = 3;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            const std::string label = std::to_string(column) + "," + std::to_string(row);
            npcIn(map, label.c_str(), column, row);
        }
    }
    auto* projectile = new TKaniObject();
    projectile->mapX = 2;
    projectile->mapY = 1;
    projectile->scriptNPC = new Actor("arrow script");
    map.projectiles.add(projectile);
    map.projectiles.add(new TKaniObject());  // no animation script: nothing to tell

    auto receivers = [&]() {
        Lines names;
        for (const std::string& line : journal_) names.push_back(line.substr(std::string("event 0 ").size()));
        journal_.clear();
        return names;
    };

    map.notifyPlayerEnters(TString("world.kmap"), 1, 1, 1, 1);
    EXPECT_EQ(receivers(), Lines{}) << "same map, same cell";

    map.notifyPlayerEnters(TString("world.kmap"), 0, 1, 1, 1);
    EXPECT_EQ(receivers(), (Lines{"2,0", "2,1", "2,2", "arrow script"})) << "one cell to the right";

    map.notifyPlayerEnters(TString("town.lvl"), 0, 0, 0, 0);
    EXPECT_EQ(receivers(), (Lines{"0,0", "1,0", "0,1", "1,1"})) << "arriving from another level";

    map.notifyPlayerEnters(TString("world.kmap"), 3, 2, 0, 0);
    EXPECT_EQ(receivers(), (Lines{"0,0", "1,0", "0,1", "1,1"})) << "a jump: nothing was in range before";

    // Online, only the map the local player is on hands out the event.
    world_.server.setOnline(true);
    map.notifyPlayerEnters(TString("town.lvl"), 0, 0, 0, 0);
    EXPECT_EQ(receivers(), Lines{}) << "online without a local player";
    world_.locals.set(&self);
    TServerLevel elsewhere("elsewhere.kmap");
    world_.currentMap = &elsewhere;
    map.notifyPlayerEnters(TString("town.lvl"), 0, 0, 0, 0);
    EXPECT_EQ(receivers(), Lines{}) << "online on another map";
    world_.currentMap = &map;
    map.notifyPlayerEnters(TString("town.lvl"), 0, 0, 0, 0);
    EXPECT_EQ(receivers().size(), 4u) << "online on this map";

    // On a plain level everything is in range: entering tells all, moving within tells none.
    TServerLevel level("town.lvl");
    npcIn(level, "guard", 0, 0);
    npcIn(level, "far", 7, 7);
    world_.currentMap = nullptr;
    level.notifyPlayerEnters(TString("world.kmap"), 1, 1, 0, 0);
    EXPECT_EQ(receivers(), (Lines{"guard", "far"}));
    level.notifyPlayerEnters(TString("town.lvl"), 0, 0, 5, 5);
    EXPECT_EQ(receivers(), Lines{});
}

TEST_F(LevelAnimation, LevelEventsReachTheProjectilesAnimationScriptsAfterTheNpcs) {
    TServerLevel level("events.lvl");
    auto* projectile = new TKaniObject();
    projectile->scriptNPC = new Actor("arrow script");
    level.projectiles.add(projectile);
    npcIn(level, "guard");
    level.receiveEvent(TString(), static_cast<script_event>(5), nullptr);
    EXPECT_EQ(journal_, (Lines{"event 5 guard", "event 5 arrow script"}));
}

TEST_F(LevelAnimation, ObjectsAddThemselvesToTheDrawListAsTheViewerSeesThem) {
    TServerLevel level("draw.lvl");
    level.projectiles.add(new Actor("arrow"));
    level.fadingShowImgs.add(new Actor("smoke"));
    npcIn(level, "guard");
    Actor walker("walker");
    Actor rider("rider");
    Actor horse("horse");
    rider.setAttachedTo(&horse);
    level.players.add(&walker);
    level.players.add(&rider);
    // The viewer stands in the level too: it lists itself, never through its level.
    ViewerActor viewer;
    world_.viewerObject = &viewer;
    level.players.add(static_cast<TKelnoVar*>(&viewer));
    TServerLevel map("world.kmap");
    map.isMap = true;

    struct Case {
        const char* name;
        uint32_t flags;
        TServerLevel* viewerMap;
        Lines drawn;
    };
    const Case cases[] = {
        {"no flags: the effects only", 0, nullptr, {"draw arrow", "draw smoke"}},
        {"NPCs", 4, nullptr, {"draw arrow", "draw smoke", "draw guard"}},
        {"players not riding anything", 2, nullptr, {"draw arrow", "draw smoke", "draw walker"}},
        {"both", 6, nullptr, {"draw arrow", "draw smoke", "draw guard", "draw walker"}},
        {"on a map the world view gathers NPCs and players", 6, &map, {"draw arrow", "draw smoke"}},
    };
    for (const Case& c : cases) {
        world_.viewFlags = c.flags;
        world_.currentMap = c.viewerMap;
        journal_.clear();
        level.addDrawObjects(world_.viewerView);
        EXPECT_EQ(journal_, c.drawn) << c.name;
    }
    journal_.clear();
    level.addDrawObjects(nullptr);
    level.addEffectDrawObjects(world_.viewerView, true);
    EXPECT_TRUE(journal_.empty());
    rider.setAttachedTo(nullptr);
    level.players.clear();
    world_.viewerObject = nullptr;
}

TEST_F(LevelAnimation, ProjectilesGoLastToFirstAndEffectsFirstToLastAlsoWithTheLevel) {
    auto level = std::make_unique<TServerLevel>("clear.lvl");
    auto fill = [&] {
        level->projectiles.add(new Actor("p1"));
        level->projectiles.add(new Actor("p2"));
        level->fadingShowImgs.add(new Actor("s1"));
        level->fadingShowImgs.add(new Actor("s2"));
    };
    fill();
    level->deleteProjectilesAndEffects();
    EXPECT_EQ(journal_, (Lines{"deleted p2", "deleted p1", "deleted s1", "deleted s2"}));
    EXPECT_TRUE(level->projectiles.isEmpty());
    EXPECT_TRUE(level->fadingShowImgs.isEmpty());

    journal_.clear();
    fill();
    level.reset();
    EXPECT_EQ(journal_, (Lines{"deleted p2", "deleted p1", "deleted s1", "deleted s2"}));
}

TEST_F(LevelAnimation, PlayersSortByMapRowThenColumnThenId) {
    Actor a("a");
    Actor b("b");
    auto place = [](int x, int y, int mx, int my) {
        RemotePlayerMapPlace p;
        p.bigMap = {x, y};
        p.minimap = {mx, my};
        return p;
    };
    const int32_t big = std::numeric_limits<int32_t>::max();
    const int32_t small = std::numeric_limits<int32_t>::min();
    struct Case {
        const char* name;
        RemotePlayerMapPlace pa, pb;
        int32_t ida, idb;
        int mapOrder;      // sign of compareByMapPosition(a, b)
        int minimapOrder;  // sign of compareByMinimapPosition(a, b)
    };
    const Case cases[] = {
        {"row first", place(9, 1, 0, 5), place(0, 2, 0, 5), 0, 0, -1, 0},
        {"then column", place(3, 2, 7, 1), place(4, 2, 2, 1), 0, 0, -1, 1},
        {"then id", place(3, 2, 3, 2), place(3, 2, 3, 2), 8, 5, 1, 1},
        {"equal", place(3, 2, 3, 2), place(3, 2, 3, 2), 5, 5, 0, 0},
        {"far apart rows do not wrap round", place(0, big, 0, small), place(0, small, 0, big), 0, 0, 1, -1},
        {"far apart ids do not wrap round", place(0, 0, 0, 0), place(0, 0, 0, 0), small, big, -1, -1},
    };
    auto sign = [](int32_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; };
    for (const Case& c : cases) {
        world_.places[&a] = c.pa;
        world_.places[&b] = c.pb;
        world_.ids[&a] = c.ida;
        world_.ids[&b] = c.idb;
        EXPECT_EQ(sign(compareByMapPosition(&a, &b)), c.mapOrder) << c.name;
        EXPECT_EQ(sign(compareByMinimapPosition(&a, &b)), c.minimapOrder) << c.name;
        EXPECT_EQ(sign(compareByMapPosition(&b, &a)), -c.mapOrder) << c.name;
    }
    // The difference itself where it fits.
    world_.places[&a] = place(0, 7, 0, 0);
    world_.places[&b] = place(0, 3, 0, 0);
    EXPECT_EQ(compareByMapPosition(&a, &b), 4);
}

}  // namespace

}  // namespace level_animation_test

// The player an NPC's script event concerns: the script state notes it on the NPC before each
// event it runs, from the "player:" name the event was queued with.
#include <gtest/gtest.h>

#include <string>

#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "actors/tests/NpcTestWorld.h"
#include "script/TScriptUniverse.h"
#include "testing/script/TestUniverse.h"
#include "tools/kasm/Kasm.h"

namespace npc_event_player_test {
namespace {

// Main code that counts its runs in the NPC's variable "runs".
const char* const kCountingScript = R"(
            this
            name "runs"
            member
            inc
            pushn 0
            ret)";

class NpcEventPlayer : public ::testing::Test {
protected:
    NpcEventPlayer() {
        TScriptUniverse* u = universe_.open();
        alice.account = "alice";
        alice.levelName = "start.lvl";
        carol.account = "carol";  // on no level: not present
        u->allPlayers->add(&alice);
        u->allPlayers->add(&carol);
        npc.name = "sign";
        const kasm::AssembleResult code = kasm::assemble(kCountingScript);
        EXPECT_TRUE(code.ok) << code.error;
        npc.loadCompiledScript(code.code());
    }
    ~NpcEventPlayer() override { universe_.get()->allPlayers->clear(); }

    // Queues the event under that first name and runs the NPC's events of this frame.
    void runEvent(const char* firstName, const char* event) {
        npc.receiveEvent(TString(firstName), TString(event), nullptr);
        npc.processEvents();
    }

    double runs() {
        TKelnoVar* var = npc.findVar(TString("runs"));
        return var ? var->readFloat() : 0;
    }

    // First: the NPCs die while the universe they are in is still current.
    testing_support::TestUniverse universe_;
    actors_test::NpcWorld world;
    TServerPlayer& alice = world.player(7);
    TServerPlayer& carol = world.player(8);
    TServerNPC& npc = world.npc(5);
};

TEST_F(NpcEventPlayer, APlayerEventNamesThePresentPlayerOthersNone) {
    EXPECT_EQ(npc.eventPlayerId, -1);
    npc.processEvents();  // "created"
    const double created = runs();

    struct Row {
        const char* name;
        const char* firstName;
        int32_t id;
        bool runsMainCode;  // an event of another object runs none
    };
    const Row rows[] = {
        {"a present player", "player:alice", 7, true},      {"an own event names none", "", -1, true},
        {"the player again", "player:alice", 7, true},      {"an unknown account", "player:bob", -1, true},
        {"a player on no level", "player:carol", -1, true}, {"an event of another object", "door", -1, false},
    };
    int ran = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        npc.eventPlayerId = 99;
        runEvent(r.firstName, "ping");
        EXPECT_EQ(npc.eventPlayerId, r.id);
        ran += r.runsMainCode;
    }
    EXPECT_EQ(runs(), created + ran) << "the NPC's main code ran for its own events";

    // Each event of one frame sets it afresh: the last one's player stays.
    npc.receiveEvent(TString("player:alice"), TString("first"), nullptr);
    npc.receiveEvent(TString(), TString("second"), nullptr);
    npc.processEvents();
    EXPECT_EQ(npc.eventPlayerId, -1);
    npc.receiveEvent(TString(), TString("first"), nullptr);
    npc.receiveEvent(TString("player:alice"), TString("second"), nullptr);
    npc.processEvents();
    EXPECT_EQ(npc.eventPlayerId, 7);
}

}  // namespace
}  // namespace npc_event_player_test

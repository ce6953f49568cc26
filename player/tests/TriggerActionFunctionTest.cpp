// triggeraction on a local player that records its deliveries: who the local and the network
// sender are for a weapon, an NPC and no NPC, the position the server gets (level-relative), and
// the hosted client, where only a weapon's "serverside" action reaches the host.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actors/TServerNPC.h"
#include "base/hooks.h"
#include "client/SessionState.h"
#include "net/ServerChange.h"
#include "net/tests/RecordingClient.h"
#include "player/TPlayer.h"
#include "player/tests/GlobalCalls.h"
#include "script/TKelnoVar.h"
#include "script/hooks.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/script/TestUniverse.h"

// Everything below is local to this file (the tests build in unity batches).
namespace trigger_action_function_test {

namespace {

using player_test::callGlobal;
using player_test::numberArg;
using player_test::objectArg;
using player_test::ScriptContext;
using player_test::textArg;

// Takes the stored length instead of stopping at the first zero byte, so comparisons see the whole
// text.
std::string str(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

// One recorded call. The action is copied, while params and sender are borrowed pointers that the
// checks compare by identity, so a test must not delete its array before it has looked at the
// record.
struct Delivery {
    double x;
    double y;
    std::string action;
    TKelnoVar* params;
    TServerPlayer* sender;
    bool toNPCs;
};

// Takes the place of the local player, so the script function's local half ends up in a list that
// can be read back. The network half is seen separately, in the client's packets.
class DeliveringPlayer : public TPlayer {
public:
    DeliveringPlayer() : TPlayer(1) {}
    using TPlayer::triggerAction;
    // The base method is not called, so a trigger has no effect in a level and only its arguments
    // are kept. The using line above keeps the base overloads visible, which this override would
    // otherwise hide.
    void triggerAction(double x, double y, const TString& action, TKelnoVar* params, TServerPlayer* sender,
                       bool toNPCs) override {
        deliveries.push_back({x, y, str(action), params, sender, toNPCs});
    }
    std::vector<Delivery> deliveries;
};

class RecordingHost : public HostProgram {
public:
    // Joins both arguments with a bar, so one string comparison covers the command and its
    // parameters.
    void sendRequest(const TString& command, const TString& parameters) override {
        requests.push_back(str(command) + "|" + str(parameters));
    }
    std::vector<std::string> requests;
};

// Watches the three ways out of triggeraction at once: the player's deliveries, the client's
// packets and the host's requests. Each test checks the ways that must stay unused as well as the
// one that is used.
class TriggerActionFunction : public ::testing::Test {
protected:
    TriggerActionFunction() {
        // Emptied before the client is built below, so that the client has no host to connect to.
        server_change::targetHost = TString();
        universe_.open();
        localPlayers().insert(0, &player);
        weapon.isWeapon = true;
        // Puts the player's level at map cell (2, 1). With 64 tiles to a level its corner is world
        // tile (128, 64), which is what the packet positions are reduced by.
        player.mapLevelX = 2;
        player.mapLevelY = 1;
        client = std::make_unique<net_test::RecordingClient>(static_cast<TPlayer*>(&player));
        // Drops whatever building the client may have recorded, so the tests start from an empty
        // list.
        client->packets.clear();
    }
    // The client was given a pointer to the player, so it goes first; the player then leaves the
    // list before the universe closes. The saved values are members and are destroyed only after
    // this body.
    ~TriggerActionFunction() override {
        client.reset();
        localPlayers().remove(&player);
        universe_.close();
    }

    // Calls the function by its script name with the arguments in script order, so the conversion
    // of script values is part of what is tested.
    void trigger(double x, double y, const char* action, TKelnoVar* params) {
        callGlobal("triggeraction", {numberArg(x), numberArg(y), textArg(action), objectArg(params)});
    }
    // Packet 38 as the client's own sender writes it.
    std::vector<std::pair<int, std::string>> expectedPacket(TServerPlayer* npc, double x, double y,
                                                            const char* action, const char* params) {
        // The record is set aside and put back because callers pass client->packets and this
        // result to the same EXPECT_EQ. Without that, the comparison would see a changed list.
        const auto kept = client->packets;
        client->packets.clear();
        client->sendTriggerAction(npc, x, y, action, params);
        const auto made = client->packets;
        client->packets = kept;
        return made;
    }

    testing_support::LogCapture log;
    // Members are built before the constructor body runs, so this one is given the host as it was
    // before being emptied there.
    ScopedValue<TString> savedHost_{server_change::targetHost};
    ScopedValue<HostState> savedState_{hostState()};
    // Declared ahead of hostSeam_, which refers to it, so the seam is destroyed while the host
    // still exists.
    RecordingHost host;
    ScopedSeam<HostProgram> hostSeam_{host};
    testing_support::TestUniverse universe_;
    DeliveringPlayer player;
    TServerNPC weapon{-1};
    TServerNPC npc{12};
    std::unique_ptr<net_test::RecordingClient> client;
};

TEST_F(TriggerActionFunction, DeliversLocallyAndSendsWithTheSendersOfTheRunningObject) {
    struct Row {
        const char* name;
        TServerNPC* running;
        bool localSenderIsPlayer;
        TServerNPC* networkSender;
    };
    const Row rows[] = {
        {"a weapon: the player locally, no NPC to the server", &weapon, true, nullptr},
        {"an NPC: nobody locally, the NPC to the server", &npc, false, &npc},
        {"no NPC: neither", nullptr, false, nullptr},
    };
    // One array serves all three rows and belongs to the test, which deletes it at the end; the
    // pointer check below relies on it being the same object.
    TKelnoVar* params = machineServices().newArrayVarFromString("p1,p2");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        player.deliveries.clear();
        client->packets.clear();
        // Lives for one pass of the loop, so a row's running object is gone before the next row
        // sets its own.
        ScriptContext context(&player, row.running);
        // World x is 128 + 10.5 = 138.5 and world y is 64 + 20 = 84. The local delivery keeps
        // these, while the packet carries 10.5 and 20.
        trigger(64 * 2 + 10.5, 64 + 20, "doit", params);
        ASSERT_EQ(player.deliveries.size(), 1U);
        const Delivery& got = player.deliveries[0];
        EXPECT_EQ(got.x, 138.5) << "the world position as the script gave it";
        EXPECT_EQ(got.y, 84);
        EXPECT_EQ(got.action, "doit");
        EXPECT_EQ(got.params, params);
        EXPECT_EQ(got.sender, row.localSenderIsPlayer ? static_cast<TServerPlayer*>(&player) : nullptr);
        EXPECT_TRUE(got.toNPCs);
        EXPECT_EQ(client->packets, expectedPacket(row.networkSender, 10.5, 20, "doit", "p1,p2"));
    }
    // Without parameters the packet carries none.
    client->packets.clear();
    ScriptContext context(&player, &weapon);
    // Less the level's corner (128, 64), the position 130, 70 becomes 2, 6 in the packet.
    trigger(130, 70, "bare", nullptr);
    EXPECT_EQ(client->packets, expectedPacket(nullptr, 2, 6, "bare", ""));
    delete params;
}

TEST_F(TriggerActionFunction, WithoutALocalPlayerNothingHappens) {
    // The context below has no player either, so neither the list nor the context can supply one.
    localPlayers().remove(&player);
    ScriptContext context(nullptr, &weapon);
    trigger(1, 1, "doit", nullptr);
    EXPECT_TRUE(player.deliveries.empty());
    EXPECT_TRUE(client->packets.empty());
}

TEST_F(TriggerActionFunction, AHostedClientHandsOnlyAWeaponsServerSideActionToTheHost) {
    hostState().hostedMode = true;
    ScriptContext context(&player, &weapon);
    struct Row {
        const char* name;
        const char* action;
        const char* params;  // null: none
        std::vector<std::string> requests;
        int left;  // elements of the array afterwards
    };
    // A request takes the weapon's name out of the array: "Gun,a,b" has three elements and 2 are
    // left. The rows without a request leave the array as it was, so "Gun" still counts 1 and
    // "Gun,a" still 2.
    const Row rows[] = {
        {"server side", "serverside", "Gun,a,b", {"trigger|weapon,Gun,a,b"}, 2},
        {"one element is no weapon call", "serverside", "Gun", {}, 1},
        {"another action", "doit", "Gun,a", {}, 2},
        {"no parameters", "serverside", nullptr, {}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host.requests.clear();
        TKelnoVar* params = row.params ? machineServices().newArrayVarFromString(row.params) : nullptr;
        trigger(1, 1, row.action, params);
        EXPECT_EQ(host.requests, row.requests);
        EXPECT_EQ(params ? params->getArraySize() : 0, row.left);
        delete params;
    }
    // Checked after the loop, so it covers all four rows: in hosted mode even "doit" is neither
    // delivered locally nor sent as a packet.
    EXPECT_TRUE(player.deliveries.empty());
    EXPECT_TRUE(client->packets.empty());
}

}  // namespace

}  // namespace trigger_action_function_test

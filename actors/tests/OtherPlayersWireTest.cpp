// Other players end to end: a real connection to the loopback peer, which sends the records of a
// player (packet 8), its message to everybody (13) and a private message (37); the player takes
// its look, the events are raised and the message lands in the history under the user folder's
// "pms/". A private message from a player whose account is in "ignoredaccounts.txt" is answered
// with the ignore answer (packet 28), which the peer reads back on its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/TServerPlayer.h"
#include "actors/tests/ChatTestWorld.h"
#include "base/TList.h"
#include "base/hooks.h"
#include "net/PrivateMessages.h"
#include "net/ServerChange.h"
#include "net/SocialLists.h"
#include "net/TClient.h"
#include "net/tests/NetTestSupport.h"
#include "net/tests/RecordingWorld.h"
#include "script/TScriptUniverse.h"
#include "testing/StringHelpers.h"
#include "testing/peer/ProtocolPeer.h"

// Everything below is local to this file (the tests build in unity batches).
namespace other_players_wire_test {

namespace {

using testing_support::PeerPacket;

// A text value: its length character, then the text.
std::string text(const std::string& value) {
    return std::string(1, static_cast<char>(value.size() + 32)) + value;
}
std::string entry(int id, const std::string& value) {
    return std::string(1, static_cast<char>(id + 32)) + value;
}
std::string byteValue(int value) {
    return std::string(1, static_cast<char>(value + 32));
}
// A player id as the packets lead with it: two characters of 7 bits.
std::string playerId(int id) {
    return byteValue(id >> 7) + byteValue(id & 127);
}

class OtherPlayersWire : public ::testing::Test {
protected:
    ~OtherPlayersWire() override {
        delete currentClient();
        // The players the packets made are the world's lists' only.
        TList& players = *world.universe()->allPlayers;
        for (int i = 0; i < players.count(); ++i) {
            auto* player = static_cast<TKelnoVar*>(players.get(i));
            if (player != &world.local()) delete player;
        }
        players.clear();
        world.userFolder().write("ignoredaccounts.txt", "");
        loadAccountLists();
        server_change::targetHost = TString();
        server_change::targetPort = 0;
    }

    TClient* connect() {
        peer.expectPackets(2);
        if (!peer.listen()) return nullptr;
        server_change::targetHost = "127.0.0.1";
        server_change::targetPort = peer.port();
        auto* client = new TClient(nullptr, nullptr);
        server_change::targetHost = TString();
        // Logged in: the game server's player packets count from here.
        client->loginStage = 3;
        return client;
    }

    TServerPlayer* online(int id) {
        TList& players = *world.universe()->allPlayers;
        for (int i = 0; i < players.count(); ++i) {
            auto* player = dynamic_cast<TServerPlayer*>(static_cast<TKelnoVar*>(players.get(i)));
            if (player && player->id == id) return player;
        }
        return nullptr;
    }

    // A real client connects instead of the recording one.
    actors_test::ChatWorld world{false};
    testing_support::ProtocolPeer peer{net_test::peerOptions()};
};

TEST_F(OtherPlayersWire, APlayerTakesItsLookChatsAndWritesAndAnIgnoredOneIsAnswered) {
    // What the game's creation loads: the account lists and the staff tags.
    world.userFolder().write("ignoredaccounts.txt", "Bob\n");
    loadAccountLists();
    initStaffTags();

    // Player 7: account "ann", nick "Ann (RC)", head 12, colours 1 to 5, at x 30.5 (half tiles).
    peer.send(8, playerId(7) + entry(34, text("ann")) + entry(0, text("Ann (RC)")) +
                     entry(11, byteValue(12)) +
                     entry(13, byteValue(1) + byteValue(2) + byteValue(3) + byteValue(4) + byteValue(5)) +
                     entry(15, byteValue(61)));
    peer.send(13, playerId(7) + text("hello all"));
    peer.send(37, playerId(7) + "see you");
    // Player 9, "bob", whom the user ignores, writes as well.
    peer.send(8, playerId(9) + entry(34, text("bob")) + entry(0, text("Bob")));
    peer.send(37, playerId(9) + "psst");
    ASSERT_NE(connect(), nullptr);
    ASSERT_TRUE(net_test::pumpUntil([&] { return peer.received().size() >= 3; }));

    TServerPlayer* ann = online(7);
    ASSERT_NE(ann, nullptr);
    EXPECT_EQ(testing_support::bytes(ann->account), "ann");
    EXPECT_EQ(testing_support::bytes(ann->nick), "Ann (RC)");
    EXPECT_EQ(testing_support::bytes(ann->headimg), "head12.png");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ann->getColorValue(i), i + 1) << "colour " << i;
    EXPECT_DOUBLE_EQ(ann->getlocalx(), 30.5);
    EXPECT_TRUE(ann->isStaff) << "RC is a staff guild";

    // Ann's nick and her record's head each tell the scripts, then her messages; Bob's nick.
    EXPECT_EQ(world.events(), (std::vector<std::string>{"onplayerchanges 7", "onplayerchanges 7",
                                                        "ontoall hello all", "onpm", "onplayerchanges 9"}));
    EXPECT_EQ(testing_support::bytes(ann->pmText), "see you");
    const std::string history = world.userFolder().read("pms/messages_ann.txt");
    EXPECT_NE(history.find("Opposite"), std::string::npos) << history;
    EXPECT_NE(history.find("see you"), std::string::npos) << history;

    // Bob's message is neither stored nor reported; the client answers it: one recipient (the
    // count and bob's id as two characters each), then the ignore answer.
    TServerPlayer* bob = online(9);
    ASSERT_NE(bob, nullptr);
    EXPECT_TRUE(bob->ignored);
    EXPECT_TRUE(bob->pmText.isEmpty());
    EXPECT_FALSE(world.userFolder().exists("pms/messages_bob.txt"));
    const PeerPacket answer = peer.received()[2];
    EXPECT_EQ(answer.id, 28);
    EXPECT_EQ(answer.data, playerId(1) + playerId(9) + "\"Your messages are ignored.\"");
}

}  // namespace

}  // namespace other_players_wire_test

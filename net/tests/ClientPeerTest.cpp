// The game-server client against the loopback peer over real TCP: the packets it answers at
// once, the raw-block announcement, dispatch without the thread, the server warp, the engine's
// answers to the list server, and what a hostile peer can make it do.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/TStringList.h"
#include "base/hooks.h"
#include "client/GameState.h"
#include "client/hooks.h"
#include "net/NetworkThread.h"
#include "net/ServerChange.h"
#include "net/SocialLists.h"
#include "net/TClient.h"
#include "net/tests/NetTestSupport.h"
#include "net/tests/RecordingWorld.h"
#include "script/ClassCodeReceipt.h"
#include "script/SystemReport.h"
#include "script/TScriptUniverse.h"
#include "testing/LogCapture.h"

// Everything below is local to this file (the tests build in unity batches).
namespace client_peer_test {

using namespace net_test;

namespace {

// The peer is a local of each test, not a member, so it is gone before this fixture's destructor
// runs, and a test can change the thread setting before it connects.
class ClientPeer : public ::testing::Test {
protected:
    ClientPeer() { recordUniverseEvents(false); }
    // The thread setting outlives a test, so it is put back here, where it also happens after a
    // failed ASSERT has left the test body early.
    ~ClientPeer() override { setNetworkThreadEnabled(true); }

    // Connects to the peer; the login and language packets and the request for the base
    // package's manifest are taken first.
    TClient* connect(testing_support::ProtocolPeer& peer, const char* name = "Main") {
        // These three are scripted before the client connects; what a test expects afterwards is
        // matched behind them.
        peer.expectPackets(2).expect(23, "basepackage.kupd");
        if (!peer.listen()) return nullptr;
        // A true result does not prove a connection: a bad port gives true as well, with the
        // client's failed flag set. Null is returned only when the peer cannot listen or
        // connectClient refuses, so callers assert on it.
        if (!connectClient(name, "127.0.0.1", peer.port())) return nullptr;
        return currentClient();
    }
    // Filters everything the peer has received since the connect, so a test can count one id
    // without regard to the login packets.
    std::vector<testing_support::PeerPacket> receivedWithId(testing_support::ProtocolPeer& peer, int id) {
        std::vector<testing_support::PeerPacket> out;
        for (const auto& p : peer.received()) {
            if (p.id == id) out.push_back(p);
        }
        return out;
    }

    RecordingWorld world;
    testing_support::LogCapture log;
};

// The first character of packet 108 picks the case, the next two carry a number, each character
// offset by 32. Case 0 is answered with packet 162, case 1 stores the number as the client
// options.
TEST_F(ClientPeer, ServerValueIsEchoedCappedOrStoredAtOnce) {
    testing_support::ProtocolPeer peer(peerOptions());
    TClient* client = connect(peer);
    ASSERT_NE(client, nullptr);
    ASSERT_FALSE(client->hasFailedFlag());
    // In order: a number over the cap, whose low character comes back as 159 (127 + 32); 100,
    // echoed unchanged; a packet one character short, not answered; 10, stored; and 18 under case
    // 8, which must not replace the 10.
    peer.send(108, chars({32, 255, 255}))
        .send(108, chars({32, 32, 132}))
        .send(108, chars({32, 33}))
        .send(108, chars({33, 32, 42}))
        .send(108, chars({40, 32, 50}))
        .send(16, "end");
    peer.expect(162, "!" + chars({255, 159})).expect(162, "!" + chars({32, 132}));
    // Packet 16 was sent last, so once its text is the disconnect message the five packets before
    // it have been handled.
    ASSERT_TRUE(pumpUntil([&] { return str(client->disconnectMessage) == "end"; }));
    EXPECT_TRUE(peer.waitDone(20)) << ::testing::PrintToString(peer.failures());
    EXPECT_EQ((gameServer().hasClient() ? gameServer().clientOptions() : 0), 10u);
    // TCP keeps the order, so when this packet reaches the peer, a surplus 162 sent earlier would
    // have arrived too and be counted below.
    client->sendPacket(16, "flush");
    ASSERT_TRUE(pumpUntil([&] { return !receivedWithId(peer, 16).empty(); }));
    EXPECT_EQ(receivedWithId(peer, 162).size(), 2u);
}

TEST_F(ClientPeer, RawBlockAndServerValuePacketsAreNeverQueuedOthersInOneBatch) {
    testing_support::ProtocolPeer peer(peerOptions());
    TClient* client = connect(peer);
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(isNetworkThreadRunning());
    // These calls play a receive's part, so they hold the connection mutex as the network
    // thread's receive does: without it a pass of the thread could hand on the same batch at the
    // same time, and it would be queued twice.
    std::lock_guard<std::mutex> receiving(connectionMutex());
    const int before = getReceivedPacketCount();
    // Both ids take effect inside handlePacketBytes, so even the receiveFinished that follows has
    // nothing to add to the count.
    client->handlePacketBytes(108, "!  ", 3);
    client->handlePacketBytes(100, "  ", 2);
    EXPECT_TRUE(client->isRawBlockPending());
    EXPECT_EQ(getReceivedPacketCount(), before);
    client->receiveFinished();
    EXPECT_EQ(getReceivedPacketCount(), before);
    // Any other packet is queued with the receive's batch.
    client->handlePacketBytes(16, "queued", 6);
    // The count stays put until receiveFinished hands over the batch, then rises by both packets
    // in one step.
    client->handlePacketBytes(16, "twice", 5);
    EXPECT_EQ(getReceivedPacketCount(), before);
    client->receiveFinished();
    EXPECT_EQ(getReceivedPacketCount(), before + 2);
}

TEST_F(ClientPeer, ARawBlockIsAnnouncedFirst) {
    testing_support::ProtocolPeer peer(peerOptions());
    TClient* client = connect(peer);
    ASSERT_NE(client, nullptr);
    // One sendPacket call yields both packets. The announcement's last character is 44 - 32 = 12,
    // for 10 characters of data.
    peer.expect(50, chars({32, 32, 44})).expect(93, "0123456789");
    client->sendPacket(93, "0123456789");
    ASSERT_TRUE(pumpUntil([&] { return peer.waitDone(0); }));
    EXPECT_TRUE(peer.failures().empty()) << ::testing::PrintToString(peer.failures());
}

TEST_F(ClientPeer, WithoutTheThreadPacketsDispatchInsideReceiveInOrder) {
    // Must come before the connect, which would otherwise start the thread.
    setNetworkThreadEnabled(false);
    testing_support::ProtocolPeer peer(peerOptions());
    TClient* client = connect(peer);
    ASSERT_NE(client, nullptr);
    EXPECT_FALSE(isNetworkThreadRunning());
    // Packet 25 stands between two equal ones, so a changed order would show in the recorded
    // events.
    peer.send(190, "").send(25, "!").send(190, "").sendFrame();
    ASSERT_TRUE(pumpUntil([] { return worldCallsStartingWith({"event onServer"}).size() >= 3; }));
    EXPECT_EQ(worldCallsStartingWith({"event onServer"}),
              (std::vector<std::string>{"event onServerListerConnect", "event onServerLogin",
                                        "event onServerListerConnect"}));
    // Zero shows that the packets went straight to their handlers and not through the queue.
    EXPECT_EQ(getReceivedPacketCount(), 0);
}

TEST_F(ClientPeer, ServerWarpIsNotRepeatedForTheSameName) {
    testing_support::ProtocolPeer peer(peerOptions());
    ASSERT_NE(connect(peer), nullptr);
    // The peer matches in order: if the repeated "x" or the empty name were sent, it would arrive
    // where "y" is expected and be reported as a failure.
    peer.expect(41, "x").expect(41, "y");
    serverwarp("x");
    serverwarp("x");
    serverwarp("");
    serverwarp("y");
    ASSERT_TRUE(pumpUntil([&] { return peer.waitDone(0); }));
    EXPECT_TRUE(peer.failures().empty()) << ::testing::PrintToString(peer.failures());
}

TEST_F(ClientPeer, EngineTextAnswersWithTheBuddyListAndTheReport) {
    testing_support::ProtocolPeer peer(peerOptions());
    ASSERT_NE(connect(peer), nullptr);
    // The buddy list is shared by the whole program, so entries left by another test would end up
    // in the answer.
    buddyAccounts().clear();
    buddyAccounts().add("alice");
    buddyAccounts().add("bob smith");
    peer.send(82, "KelnoEngine,lister,getbuddylist").send(82, "KelnoEngine,getstats,memory");
    // Neither of these gets an answer: getstats lacks the name of a report, and "other" is no
    // known request.
    peer.send(82, "KelnoEngine,getstats").send(82, "KelnoEngine,other,x");
    peer.expectPackets(2);
    ASSERT_TRUE(pumpUntil([&] { return receivedWithId(peer, 154).size() >= 2; }));
    const auto answers = receivedWithId(peer, 154);
    ASSERT_EQ(answers.size(), 2u);
    // The name with a space comes back quoted, which keeps it one token.
    EXPECT_EQ(answers[0].data, "KelnoEngine,lister,buddylist,alice,\"bob smith\"");
    TStringList fields;
    fields.loadTokens(TString(answers[1].data.c_str()));
    ASSERT_GE(fields.count(), 4);
    EXPECT_EQ(str(fields.get(0)), "TalvorenEngine");
    EXPECT_EQ(str(fields.get(1)), "stats");
    EXPECT_EQ(str(fields.get(2)), "memory");
    TStringList report;
    appendSystemReport("memory", &report);
    // Three leading entries, then the report. Only the number of entries is compared, since memory
    // figures may differ between two calls.
    EXPECT_EQ(fields.count(), 3 + report.count());
    buddyAccounts().clear();
}

TEST_F(ClientPeer, AConnectWithABadPortFailsWithoutASocket) {
    // Both sides of the valid range of 1 to 65535. The client object exists all the same and
    // carries the failure in its flag, state and message.
    for (int port : {0, -1, 70000}) {
        ASSERT_TRUE(connectClient("Main", "127.0.0.1", port)) << port;
        TClient* client = currentClient();
        ASSERT_NE(client, nullptr) << port;
        EXPECT_TRUE(client->hasFailedFlag()) << port;
        EXPECT_EQ(client->getSocket(), nullptr) << port;
        EXPECT_EQ(client->socketState(), 2) << port;
        EXPECT_EQ(str(client->disconnectMessage), "The connection could not be established.") << port;
        EXPECT_FALSE(isNetworkThreadRunning()) << port;
    }
}

}  // namespace

}  // namespace client_peer_test

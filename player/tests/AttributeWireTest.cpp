// The local player's attributes on the wire, end to end: a real connection to the loopback peer,
// the server's packet 9 naming the player, a walk to the right held through the game keys, and the
// peer reading every packet 2 with its own decoder (testing/peer/PlayerProps.h), frame by frame.
// Then an assembled script writes a client variable and the peer sees its packets 18 and 19.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/hooks.h"
#include "client/SessionState.h"
#include "client/settings/GameKeys.h"
#include "client/settings/TControlBinding.h"
#include "client/settings/tests/FocusedWorldView.h"
#include "level/TServerLevel.h"
#include "net/NetworkThread.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "net/tests/NetTestSupport.h"
#include "net/tests/RecordingWorld.h"
#include "player/TPlayer.h"
#include "player/tests/PlayerLevelsTestWorld.h"
#include "script/TScriptUniverse.h"
#include "testing/peer/PlayerProps.h"
#include "testing/peer/ProtocolPeer.h"
#include "vm/tests/InterpTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace attribute_wire_test {

namespace {

using testing_support::PeerPacket;
using testing_support::PlayerProp;

constexpr int kRightArrow = 39;
constexpr int kPlayerPropsPacket = 2;

class AttributeWire : public vm_test::InterpFixture {
protected:
    void SetUp() override {
        InterpFixture::SetUp();
        savedHost_ = server_change::targetHost;
        folder_.emplace();
        folder_->addLevel("wire.kelno", "KLEVNW01\n");
        player.name = TString("p");
        world.universe()->addObject(&player);
        world.setLocalPlayer(&player);
        // The keys reach the player only while the world view holds the keyboard.
        focus_.emplace();
        removeAllControlBindings();
        initDefaultControlBindings();
        clearKeyAndActionStates();
        localPlayers().insert(0, &player);
    }
    void TearDown() override {
        localPlayers().remove(&player);
        clearKeyAndActionStates();
        removeAllControlBindings();
        focus_.reset();
        InterpFixture::TearDown();
        world.setLocalPlayer(nullptr);
        world.universe()->removeObject(&player);
        delete currentClient();
        setNetworkThreadEnabled(true);
        player.setLevel(nullptr);
        clearLevelLists();
        server_change::targetHost = savedHost_;
        server_change::targetPort = 0;
        folder_.reset();
    }

    // Connects to the peer, which takes the login and the language packet first. Without the
    // network thread, which flushes on its own every millisecond, a frame's packets leave together
    // at the frame's flush, so that the peer can tell the frames apart.
    TClient* connect() {
        setNetworkThreadEnabled(false);
        peer.expectPackets(2);
        if (!peer.listen()) return nullptr;
        server_change::targetHost = "127.0.0.1";
        server_change::targetPort = peer.port();
        auto* client = new TClient(&player);
        server_change::targetHost = TString();
        return client;
    }

    // Runs one game frame of the player and sends what it queued; the packets the peer got from
    // it. The frame's packets leave as one protocol frame, so the frame's share is exactly what
    // arrived once the count of protocol frames moved (or nothing, when it did not move within a
    // wait long enough for a loopback write).
    std::vector<PeerPacket> frame(bool expectSomething) {
        const int framesBefore = peer.framesReceived();
        player.onFrame();
        if (TClient* client = currentClient()) client->flush();
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(expectSomething ? 20000 : 300);
        while (peer.framesReceived() == framesBefore && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::vector<PeerPacket> all = peer.received();
        std::vector<PeerPacket> fresh(all.begin() + static_cast<long>(seen_), all.end());
        seen_ = all.size();
        return fresh;
    }

    // The attributes of every packet 2 in the list, decoded by the peer.
    static std::vector<std::vector<PlayerProp>> attributeRuns(const std::vector<PeerPacket>& packets) {
        std::vector<std::vector<PlayerProp>> runs;
        for (const PeerPacket& packet : packets) {
            if (packet.id != kPlayerPropsPacket) continue;
            std::vector<PlayerProp> props;
            std::string error;
            EXPECT_TRUE(testing_support::decodePlayerProps(packet.data, props, error)) << error;
            runs.push_back(props);
        }
        return runs;
    }
    static const PlayerProp* find(const std::vector<PlayerProp>& run, int id) {
        for (const PlayerProp& prop : run) {
            if (prop.id == id) return &prop;
        }
        return nullptr;
    }

    testing_support::ProtocolPeer peer{net_test::peerOptions()};
    TPlayer player{1};

private:
    std::optional<FocusedWorldView> focus_;
    std::optional<player_levels_test::LevelFolder> folder_;
    size_t seen_ = 0;
    TString savedHost_;
};

TEST_F(AttributeWire, TheWalkAndAClientVariableReachTheServerInTheirWireForms) {
    // The player stands in its level facing down before the server is reached.
    player.loadLevelLocally(TString("wire.kelno"), 30.0, 40.0);
    ASSERT_NE(player.level, nullptr);
    player.setdir(2);

    // The server names the player "Demo" with five full hearts: nick (0), full hearts (1), hearts
    // in halves (2).
    peer.send(9, std::string(" $Demo") + "!%" + "\"*");
    ASSERT_NE(connect(), nullptr);
    ASSERT_TRUE(net_test::pumpUntil([&] { return player.nick == TString("Demo"); }));
    EXPECT_EQ(player.getMaxHP(), 5);
    EXPECT_EQ(player.getHP(), 5.0);
    ASSERT_TRUE(peer.waitDone(20));

    // The first frame after the server's attributes tells the whole player; none of the ids the
    // server just set is sent back.
    const auto first = attributeRuns(frame(true));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(find(first[0], 0), nullptr);
    EXPECT_EQ(find(first[0], 2), nullptr);
    ASSERT_NE(find(first[0], 78), nullptr);
    EXPECT_EQ(find(first[0], 78)->number, 30 * 16);
    ASSERT_NE(find(first[0], 79), nullptr);
    EXPECT_EQ(find(first[0], 79)->number, 40 * 16);

    // Ten frames with the right arrow held: each frame one packet 2 with the new x in pixels (78);
    // the facing turns right in the first (sprite 17, direction 3); y and the rest do not change,
    // so they are not sent.
    dispatchGameKeyEvent(kRightArrow, 0, true);
    for (int i = 1; i <= 10; ++i) {
        SCOPED_TRACE("walking frame " + std::to_string(i));
        const auto runs = attributeRuns(frame(true));
        ASSERT_EQ(runs.size(), 1u);
        const double x = 30.0 + 0.5 * i;
        const PlayerProp* pixels = find(runs[0], 78);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(pixels->number, static_cast<long>(16 * x));
        EXPECT_EQ(find(runs[0], 79), nullptr);
        const PlayerProp* sprite = find(runs[0], 17);
        if (i == 1) {
            ASSERT_NE(sprite, nullptr);
            EXPECT_EQ(sprite->number % 4, 3) << "facing right";
        }
        for (const PlayerProp& prop : runs[0]) {
            EXPECT_TRUE(prop.id == 10 || prop.id == 17 || prop.id == 78)
                << "attribute " << prop.id << " did not change";
        }
    }
    EXPECT_DOUBLE_EQ(player.getlocalx(), 35.0);

    // Released: at most the animation's change goes out, then frames without change send nothing.
    dispatchGameKeyEvent(kRightArrow, 0, false);
    const auto released = attributeRuns(frame(false));
    ASSERT_LE(released.size(), 1u);
    for (const auto& run : released) {
        for (const PlayerProp& prop : run) EXPECT_TRUE(prop.id == 10 || prop.id == 17) << prop.id;
    }
    for (int i = 0; i < 2; ++i) {
        const auto runs = attributeRuns(frame(false));
        EXPECT_TRUE(runs.empty()) << "a frame without change";
    }

    // A script writes client.score, then clears it: the server hears a set (18) and a delete (19).
    const size_t before = peer.received().size();
    run("name \"p\"\nobj\nname \"client\"\nmember\nobj\nname \"score\"\nmember\npushn 7\nassign\n"
        "name \"p\"\nobj\nname \"client\"\nmember\nobj\nname \"score\"\nmember\npushn 0\nassign\n"
        "pushn 0\nret");
    for (const auto& message : world.debugMessages()) ADD_FAILURE() << message;

    ASSERT_TRUE(net_test::pumpUntil([&] { return peer.received().size() >= before + 2; }));
    const std::vector<PeerPacket> all = peer.received();
    ASSERT_EQ(all.size(), before + 2);
    EXPECT_EQ(all[before].id, 18);
    EXPECT_EQ(all[before].data, "client.score=7");
    EXPECT_EQ(all[before + 1].id, 19);
    EXPECT_EQ(all[before + 1].data, "client.score");
}

}  // namespace

}  // namespace attribute_wire_test

// The datagram exchange on the recording world: the socket as the options make it, the stub
// port that keeps everything silent, who a datagram reaches (the neighbourhood, the map, the
// level, the nearby players), the per-peer form through the fake codec, the hand-over to a
// kind's handler and the poll's silence counter. What each kind's payload does is tested where
// its handler lives (actors/, player/).
//
// The platform's socket sends nothing, so a send is seen where the fake codec scrambles it
// ("datagram <recipient> <message>"); tests that need a send to get that far give the client a
// port above 0 themselves, as a platform with working datagrams would.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/TList.h"
#include "base/hooks.h"
#include "client/settings/ClientOptions.h"
#include "net/Dispatch.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "net/TStreamSocket.h"
#include "net/hooks.h"
#include "net/tests/FakeRequests.h"
#include "net/tests/RecordingWorld.h"
#include "script/TKelnoVar.h"

// Everything below is local to this file (the tests build in unity batches).
namespace datagrams_test {

using namespace net_test;

namespace {

TString text(const std::string& bytes) {
    return TString(bytes.data(), static_cast<int>(bytes.size()));
}

// While it lives, kind 23 (a level name) has a handler that records "kind 23 <sender> <payload>":
// the kinds' own handlers belong to the folders above.
class RecordedLevelNameKind {
public:
    RecordedLevelNameKind() { EXPECT_TRUE(setDatagramHandler(levelNameKind, record)); }
    ~RecordedLevelNameKind() { removeDatagramHandler(levelNameKind, record); }
    RecordedLevelNameKind(const RecordedLevelNameKind&) = delete;
    RecordedLevelNameKind& operator=(const RecordedLevelNameKind&) = delete;

private:
    static constexpr int levelNameKind = 23;
    static void record(TClient&, TServerPlayer* sender, const TString& payload) {
        worldCalls().push_back("kind 23 " + str(objectOf(sender)->name) + " " + str(payload));
    }
};

// Fields of a fake player or NPC: its id and its place in its level.
FakeActor actor(int32_t id, double x = 0, double y = 0) {
    FakeActor fields;
    fields.id = id;
    fields.x = x;
    fields.y = y;
    return fields;
}

class Datagrams : public ::testing::Test {
protected:
    Datagrams() {
        useFakeLevelPlayers();
        EXPECT_TRUE(connectClient("Main", "127.0.0.1", 0));
        client = currentClient();
        fakeFields(world.localPlayer)->id = 5;
        ownLevel = world.makeObject("Own.Kelno");
        fakeFields(world.localPlayer)->level = ownLevel;
        worldCalls().clear();
    }
    ~Datagrams() override { clientOptions() = savedOptions_; }

    // A working datagram socket, as another platform would bind it.
    void openPort() {
        client->udpSocket = new TStreamSocket;
        client->udpPort = 14900;
    }
    // An online player with a datagram port, in the named level (and in that level's list when
    // the level object is given).
    TKelnoVar* peer(const std::string& name, const std::string& levelName, TKelnoVar* level = nullptr,
                    int32_t id = 3) {
        FakeActor fields = actor(id);
        fields.levelName = levelName;
        fields.level = level;
        TKelnoVar* player = world.addOnlinePlayer(name, fields);
        fakeFields(player)->datagramPort = 7000 + id;
        peerFields(player).address = 0x0100007F;
        if (level) peerFields(level).players.add(player);
        return player;
    }
    std::vector<std::string> datagrams() { return worldCallsStartingWith({"datagram "}); }
    std::vector<std::string> recipients() {
        std::vector<std::string> names;
        for (const std::string& line : datagrams()) names.push_back(line.substr(9, line.find(' ', 9) - 9));
        return names;
    }

    RecordingWorld world;
    TClient* client = nullptr;
    TKelnoVar* ownLevel = nullptr;

private:
    ClientOptions savedOptions_ = clientOptions();
};

TEST_F(Datagrams, TheOptionsMakeTheSocketAndMarkThePortForSending) {
    ClientOptions& options = clientOptions();
    struct Step {
        const char* name;
        bool noUdp;
        bool hosted;
        bool socket;
        int port;
        bool marked;
    } steps[] = {
        {"off at first", true, false, false, 0, false},
        {"on: the stub binds to -1", false, false, true, -1, true},
        {"on again", false, false, true, -1, true},
        {"off: the port goes back to 0", true, false, false, 0, true},
        {"off again: nothing to tell", true, false, false, 0, false},
        {"hosted: the host carries datagrams", false, true, false, 0, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        worldCalls().clear();
        options.noUdp = s.noUdp;
        options.fixedPort = true;
        hostState().hostedMode = s.hosted;
        client->createUDPSocket();
        EXPECT_EQ(client->udpSocket != nullptr, s.socket);
        EXPECT_EQ(client->udpPort, s.port);
        EXPECT_EQ(worldCalls(), s.marked ? std::vector<std::string>{"markDatagramPortChanged localplayer"}
                                         : std::vector<std::string>{});
    }
}

// Every recipient needs the client's port above 0: the stub port -1 reaches nobody, hits
// included (they go to the server instead); with "noudp" the port is 0 and nothing starts.
TEST_F(Datagrams, NothingIsSentOrReadWithTheStubPortOrWithoutDatagrams) {
    TKelnoVar* near = peer("near", "own.kelno", ownLevel);
    for (bool noUdp : {true, false}) {
        SCOPED_TRACE(noUdp ? "noudp" : "stub port");
        clientOptions().noUdp = noUdp;
        client->createUDPSocket();
        EXPECT_EQ(client->udpPort, noUdp ? 0 : -1);
        worldCalls().clear();
        client->sendUDPMessage(0, "look");
        client->sendUDPToLevel(26, "trigger");
        client->sendTriggerAction(nullptr, 1, 1, "open", "");
        TString chat = "hi";
        client->sendNearbyChat(chat);
        client->sendNearbyPeerData("data");
        client->sendHitPlayer(asPlayer(near), nullptr, 0, 0, 1);
        client->pollUDP();
        EXPECT_TRUE(datagrams().empty());
        EXPECT_EQ(client->udpSilentPolls, 0);
    }
}

TEST_F(Datagrams, TheNeighbourhoodIsReachedFromNearItsEdges) {
    openPort();
    // Every neighbour has a name and a player; the player of the own level is always reached.
    const char* names[9] = {"ul", "l", "ll", "u", "own.kelno", "lo", "ur", "r", "lr"};
    for (int index = 0; index < 9; ++index) {
        if (index != 4) peerFields(world.localPlayer).neighbourNames[index] = names[index];
        peer(std::string("in-") + names[index], names[index], nullptr, 10 + index);
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double x, y;
        std::vector<std::string> reached;
    } cases[] = {
        {20, 14, {"in-ul", "in-l", "in-u", "in-own.kelno"}},
        {20.5, 14, {"in-u", "in-own.kelno"}},
        {20, 14.5, {"in-l", "in-own.kelno"}},
        {44, 50, {"in-own.kelno", "in-lo", "in-r", "in-lr"}},
        {32, 32, {"in-own.kelno"}},
        {nan, 10, {"in-u", "in-own.kelno"}},
        {nan, nan, {"in-own.kelno"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        fakeFields(world.localPlayer)->x = c.x;
        fakeFields(world.localPlayer)->y = c.y;
        worldCalls().clear();
        client->sendUDPToAdjacent(22, "hi");
        // In the order of the online players, each once.
        EXPECT_EQ(recipients(), c.reached);
    }
    EXPECT_EQ(datagrams().back(), "datagram in-own.kelno " + chars({22 + 32}) + "hi");
}

TEST_F(Datagrams, RecipientFlagsAndPortsDecide) {
    openPort();
    fakeFields(world.localPlayer)->x = 10;
    fakeFields(world.localPlayer)->y = 10;
    peerFields(world.localPlayer).neighbourNames[0] = "ul";
    TKelnoVar* ownOnly = peer("own-only", "ul", nullptr, 11);
    peerFields(ownOnly).status = 2;
    TKelnoVar* ownOnlyHere = peer("own-only-here", "own.kelno", nullptr, 12);
    peerFields(ownOnlyHere).status = 2;
    TKelnoVar* noPort = peer("no-port", "own.kelno", nullptr, 13);
    fakeFields(noPort)->datagramPort = 0;
    peer("nowhere", "", nullptr, 14);
    client->sendUDPToAdjacent(15, "img");
    EXPECT_EQ(recipients(), std::vector<std::string>{"own-only-here"});

    // Without a port of its own the client reaches nobody, even by name.
    worldCalls().clear();
    client->udpPort = -1;
    client->sendUDPToAdjacent(15, "img");
    client->sendUDPToPlayer(asPlayer(ownOnlyHere), "x");
    EXPECT_TRUE(datagrams().empty());
}

TEST_F(Datagrams, OnAMapEveryPlayerOfTheMapIsReached) {
    openPort();
    peerFields(world.localPlayer).mapPlayers = std::make_unique<TList>();
    TKelnoVar* a = peer("a", "far.kelno", nullptr, 11);
    TKelnoVar* b = peer("b", "", nullptr, 12);
    peer("elsewhere", "own.kelno", nullptr, 13);
    peerFields(world.localPlayer).mapPlayers->add(a);
    peerFields(world.localPlayer).mapPlayers->add(world.localPlayer);
    peerFields(world.localPlayer).mapPlayers->add(b);
    client->sendUDPToAdjacent(30, "shot");
    EXPECT_EQ(recipients(), (std::vector<std::string>{"a", "b"}));
}

// The senders of the requests that tell the level or the neighbourhood first.
TEST_F(Datagrams, RequestsTellTheLevelOrTheNeighbourhood) {
    openPort();
    fakeFields(world.localPlayer)->x = 30;
    fakeFields(world.localPlayer)->y = 30;
    peer("here", "own.kelno", ownLevel, 11);
    peer("named-only", "own.kelno", nullptr, 12);
    struct Row {
        const char* name;
        std::function<void()> send;
        std::vector<std::string> datagrams;
    } rows[] = {
        {"trigger action to the level",
         [&] { client->sendTriggerAction(nullptr, 1, 2, "open", "a"); },
         {"datagram here " + chars({26 + 32, 32, 32, 32, 34, 36}) + "open,a"}},
        {"server action: no datagram",
         [&] { client->sendTriggerAction(nullptr, 1, 2, "serverwarp", ""); },
         {}},
        {"hit objects to the level",
         [&] { client->sendHitObjects(1, 2, 3, nullptr); },
         {"datagram here " + chars({25 + 32, 34, 36, 38})}},
        {"show-image to the neighbourhood",
         [&] { client->sendShowImg("img"); },
         {"datagram here " + chars({15 + 32}) + "img", "datagram named-only " + chars({15 + 32}) + "img"}},
        {"chat cut to 220",
         [&] {
             TString chat(std::string(300, 'c').c_str());
             client->sendNearbyChat(chat);
             EXPECT_EQ(chat.length(), 220);
         },
         {"datagram here " + chars({22 + 32}) + std::string(220, 'c'),
          "datagram named-only " + chars({22 + 32}) + std::string(220, 'c')}},
        {"look through sendUDPMessage",
         [&] { client->sendUDPMessage(0, "look"); },
         {"datagram here " + chars({32}) + "look", "datagram named-only " + chars({32}) + "look"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        worldCalls().clear();
        row.send();
        EXPECT_EQ(datagrams(), row.datagrams);
    }
}

// A hit goes to the target alone when both ends have a datagram port, and then not to the
// server; this is what no peer can make happen on this platform (port -1).
TEST_F(Datagrams, AHitGoesToTheTargetAloneWhenBothHaveAPort) {
    openPort();
    TKelnoVar* target = peer("target", "own.kelno", ownLevel, 11);
    peer("bystander", "own.kelno", ownLevel, 12);
    client->sendHitPlayer(asPlayer(target), nullptr, 0, 0, 1);
    ASSERT_EQ(recipients(), std::vector<std::string>{"target"});
    EXPECT_EQ(datagrams()[0].substr(16, 1), chars({21 + 32}));
}

TEST_F(Datagrams, NearbyPlayersLieWithin16TilesAndAreNotMutedOrHidden) {
    // The local player near the right edge of the centre level (index 4); its right neighbour
    // is index 7 (column 2, row 1).
    fakeFields(world.localPlayer)->x = 60;
    fakeFields(world.localPlayer)->y = 30;
    TKelnoVar* right = world.makeObject("right");
    peerFields(world.localPlayer).neighbourLevels[4] = ownLevel;
    peerFields(world.localPlayer).neighbourLevels[7] = right;
    peerFields(ownLevel).players.add(world.localPlayer);
    struct Row {
        const char* name;
        TKelnoVar* level;
        double x, y;
        int status;
        bool muted, muting;
        bool nearby;
    } rows[] = {
        {"16 tiles left", ownLevel, 44, 30, 0, false, false, true},
        {"16.01 tiles left", ownLevel, 43.99, 30, 0, false, false, false},
        {"16 tiles up", ownLevel, 60, 14, 0, false, false, true},
        {"14 tiles right, in the neighbour", right, 10, 30, 0, false, false, true},
        {"in the neighbour, reachable only in its own level", right, 10, 30, 2, false, false, false},
        {"status 2 in the centre", ownLevel, 60, 30, 2, false, false, true},
        {"status 8", ownLevel, 60, 30, 8, false, false, false},
        {"muted by the user", ownLevel, 60, 30, 0, true, false, false},
        {"muting the user", ownLevel, 60, 30, 0, false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TKelnoVar* player = world.makeObject(row.name, actor(0, row.x, row.y));
        peerFields(player).status = row.status;
        peerFields(player).muted = row.muted;
        peerFields(player).muting = row.muting;
        peerFields(row.level).players.add(player);
        TList nearby;
        client->getNearbyPlayers(nearby);
        EXPECT_EQ(nearby.count(), row.nearby ? 1 : 0);
        EXPECT_EQ(nearby.indexOf(player) >= 0, row.nearby);
        peerFields(row.level).players.remove(player);
    }
}

TEST_F(Datagrams, OnAMapNearbyCountsInMapTiles) {
    fakeFields(world.localPlayer)->x = 60;
    fakeFields(world.localPlayer)->y = 30;
    fakeFields(world.localPlayer)->mapColumn = 1;
    peerFields(world.localPlayer).mapPlayers = std::make_unique<TList>();
    TKelnoVar* near = world.makeObject("near", actor(0, 10, 30));
    TKelnoVar* far = world.makeObject("far", actor(0, 12.01, 30));
    TKelnoVar* below = world.makeObject("below", actor(0, 60, 0));
    fakeFields(near)->mapColumn = 2;
    fakeFields(far)->mapColumn = 2;
    fakeFields(below)->mapColumn = 1;
    fakeFields(below)->mapRow = 1;
    for (TKelnoVar* p : {near, far, below, world.localPlayer})
        peerFields(world.localPlayer).mapPlayers->add(p);
    TList nearby;
    client->getNearbyPlayers(nearby);
    ASSERT_EQ(nearby.count(), 1);
    EXPECT_EQ(nearby.get(0), near);
}

TEST_F(Datagrams, PeerDataGoesToTheNearbyPlayersAndLightsTheirIndicator) {
    openPort();
    fakeFields(world.localPlayer)->x = 30;
    fakeFields(world.localPlayer)->y = 30;
    peerFields(world.localPlayer).neighbourLevels[4] = ownLevel;
    TKelnoVar* near = peer("near", "own.kelno", ownLevel, 11);
    fakeFields(near)->x = 31;
    fakeFields(near)->y = 31;
    TKelnoVar* far = peer("far", "own.kelno", ownLevel, 12);
    fakeFields(far)->x = 60;
    client->sendNearbyPeerData("snd");
    EXPECT_EQ(worldCalls(),
              (std::vector<std::string>{"indicator near 10", "datagram near " + chars({29 + 32}) + "snd"}));
}

// The fake codec does what the players subsystem's will: sequence byte first, every byte XORed
// with the low byte of both ids, a repeated sequence byte dropped.
TEST_F(Datagrams, PeerFormScramblesWithBothIdsAndDropsARepeatedSequence) {
    RecordedLevelNameKind levelNames;
    TKelnoVar* three = peer("three", "own.kelno", ownLevel, 3);
    TString first = "ab";
    TString second = "ab";
    netActors().encodePeerMessage(asPlayer(three), first);
    netActors().encodePeerMessage(asPlayer(three), second);
    EXPECT_EQ(str(first), chars({0 ^ 6, 'a' ^ 6, 'b' ^ 6}));
    EXPECT_EQ(str(second), chars({1 ^ 6, 'a' ^ 6, 'b' ^ 6}));

    // The datagrams three sends: its sequence bytes 0, 0 again, then 1, each a level name.
    auto from = [](int sequence, const std::string& name) {
        std::string bytes = chars({sequence, 23 + 32}) + name;
        for (char& c : bytes) c = static_cast<char>(c ^ 6);
        return bytes;
    };
    struct Step {
        int sequence;
        const char* name;
        uint32_t address;
        int port;
        bool handled;
    } steps[] = {
        {0, "a.kelno", 0x0100007F, 7003, true},  {0, "b.kelno", 0x0100007F, 7003, false},
        {1, "c.kelno", 0x0100007F, 7003, true},  {2, "d.kelno", 0x0100007F, 7004, false},
        {2, "e.kelno", 0x0200007F, 7003, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        worldCalls().clear();
        TString datagram = text(from(s.sequence, s.name));
        client->handleUDPDatagram(s.address, s.port, datagram);
        EXPECT_EQ(worldCalls(), s.handled ? std::vector<std::string>{std::string("kind 23 three ") + s.name}
                                          : std::vector<std::string>{});
    }
    worldCalls().clear();
    TString empty;
    client->handleUDPDatagram(0x0100007F, 7003, empty);
    EXPECT_EQ(worldCalls().size(), 0u);
}

// A source the socket cannot tell (address and port 0) is nobody, not the first player that
// announced nothing.
TEST_F(Datagrams, AnUnknownSourceIsNobody) {
    RecordedLevelNameKind levelNames;
    TKelnoVar* silent = peer("silent", "own.kelno", ownLevel, 3);
    fakeFields(silent)->datagramPort = 0;
    peerFields(silent).address = 0;
    std::string bytes = chars({0, 23 + 32}) + "x";
    for (char& c : bytes) c = static_cast<char>(c ^ 6);
    TString datagram = text(bytes);
    client->handleUDPDatagram(0, 0, datagram);
    EXPECT_TRUE(worldCalls().empty());
}

TEST_F(Datagrams, SilentPollsCountOnlyWhileAPeerCouldHaveSent) {
    clientOptions().noUdp = false;
    openPort();
    TKelnoVar* quiet = world.makeObject("quiet");
    peerFields(ownLevel).players.add(quiet);
    client->pollUDP();
    EXPECT_EQ(client->udpSilentPolls, 0);

    peer("talker", "own.kelno", ownLevel, 11);
    client->pollUDP();
    client->pollUDP();
    EXPECT_EQ(client->udpSilentPolls, 2);

    // Once a datagram came (or the warning was given) the counter stays.
    client->udpSilentPolls = -1;
    client->pollUDP();
    EXPECT_EQ(client->udpSilentPolls, -1);

    // Switched off, the poll does nothing at all.
    client->udpSilentPolls = 0;
    clientOptions().noUdp = true;
    client->pollUDP();
    EXPECT_EQ(client->udpSilentPolls, 0);
}

}  // namespace

}  // namespace datagrams_test

// The outgoing game requests, read byte for byte by the loopback peer: the encodings of board
// changes, chat, trigger actions, shots and hits (with every one-byte field clamped), the
// client-variable filter, the file and code requests and their hosted form, and the hook
// entries that reach them from the folders below.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/FileSystem.h"
#include "base/hooks.h"
#include "client/hooks.h"
#include "client/settings/ClientOptions.h"
#include "client/settings/hooks.h"
#include "net/Requests.h"
#include "net/TClient.h"
#include "net/Wire.h"
#include "net/tests/FakeRequests.h"
#include "net/tests/NetTestSupport.h"
#include "net/tests/RecordingWorld.h"
#include "script/ClassCodeReceipt.h"
#include "script/TKelnoVar.h"
#include "testing/ScopedSeam.h"

using namespace net_test;

namespace {

std::string number(int64_t value, int characters) {
    TString out;
    wire::appendNumber(out, value, characters);
    return bytes(out);
}

// Fields of a fake player or NPC: its id and its place in its level.
FakeActor actor(int32_t id, double x = 0, double y = 0) {
    FakeActor fields;
    fields.id = id;
    fields.x = x;
    fields.y = y;
    return fields;
}

std::vector<std::string>& hostRequests() {
    static std::vector<std::string> requests;
    return requests;
}

class Requests : public ::testing::Test {
protected:
    Requests() {
        hostRequests().clear();
        downloadTargets().clear();
        level = world.makeObject("Level1.kelno");
        fakeFields(world.localPlayer)->level = level;
    }
    ~Requests() override {
        downloadTargets().clear();
        clientOptions() = savedOptions_;
    }

    // The login, the language and the request for the base package's manifest come first.
    TClient* connect(testing_support::ProtocolPeer& peer) {
        peer.expectPackets(2).expect(23, "basepackage.kupd");
        if (!peer.listen()) return nullptr;
        if (!connectClient("Main", "127.0.0.1", peer.port())) return nullptr;
        return currentClient();
    }
    // Plays the sends, then a closing packet, and checks that the peer read exactly `expected`
    // in between.
    void expectSent(TClient* client, const std::function<void()>& send,
                    const std::vector<std::pair<int, std::string>>& expected) {
        for (const auto& [id, data] : expected) peer.expect(id, data);
        peer.expect(16, "end");
        send();
        client->sendPacket(16, "end");
        ASSERT_TRUE(pumpUntil([&] { return peer.waitDone(0); }));
        EXPECT_TRUE(peer.failures().empty()) << ::testing::PrintToString(peer.failures());
    }

    RecordingWorld world;
    // Players and NPCs write their ids as the players subsystem will: 2 characters for a
    // player, 3 for an NPC (named "npc..." here).
    class IdActors : public WorldActors {
    public:
        TString encodedId(TServerPlayer* object) override {
            TString id;
            if (!object) return id;
            FakeActor* fields = fakeFields(object);
            const bool npc = str(objectOf(object)->name).rfind("npc", 0) == 0;
            wire::appendNumber(id, fields ? fields->id : 0, npc ? 3 : 2);
            return id;
        }
        // Weapons are the objects named "weapon...".
        bool isWeapon(TServerPlayer* object) override {
            return object && str(objectOf(object)->name).rfind("weapon", 0) == 0;
        }
    } actors_;
    ScopedSeam<NetActors> actorSeam_{actors_};
    struct RequestingHost : WorldHost {
        void sendRequest(const TString& command, const TString& parameters) override {
            hostRequests().push_back(std::string(command.text()) + " " + parameters.text());
        }
    } host_;
    ScopedSeam<HostProgram> hostSeam_{host_};
    testing_support::ProtocolPeer peer{peerOptions()};
    TKelnoVar* level = nullptr;

private:
    ClientOptions savedOptions_ = clientOptions();
};

// The senders' packets as the server reads them, in one run: each row's send is followed by
// exactly its packets (none for the rows that must send nothing).
TEST_F(Requests, EveryRequestGoesOutByteForByte) {
    TClient* client = connect(peer);
    ASSERT_NE(client, nullptr);
    TServerPlayer* npc = asPlayer(world.makeObject("npc7", actor(7)));
    TServerPlayer* weapon = asPlayer(world.makeObject("weapon Bow"));
    TServerPlayer* target = asPlayer(world.addOnlinePlayer("target", actor(130, 30, 20)));
    fakeFields(target)->alignment = 99;
    TServerPlayer* attacker = asPlayer(world.addOnlinePlayer("attacker", actor(2)));
    TServerPlayer* saint = asPlayer(world.addOnlinePlayer("saint", actor(3)));
    fakeFields(saint)->alignment = 100;
    TServerLevel* cachedLevel = asLevel(world.makeObject("Dir/Level2.KELNO"));
    peerFields(cachedLevel).modificationTime = 1700000000;
    fakeShootParams() = "sp";

    const int32_t tiles[] = {5, 40000};
    const std::string board = chars({42, 52, 34, 33, 32, 37, 255, 159});
    const std::string longName(300, 'n');
    TString longChat(std::string(221, 'a').c_str());
    struct Row {
        const char* name;
        std::function<void()> send;
        std::vector<std::pair<int, std::string>> packets;
    };
    const std::vector<Row> rows = {
        {"toall of 221 characters is cut to 220", [&] { client->sendToAll(longChat); },
         {{6, chars({252}) + std::string(220, 'a')}}},
        {"empty toall", [&] { TString empty; client->sendToAll(empty); }, {{6, chars({32})}}},
        {"board change on layer 0", [&] { client->sendBoardModify(0, 10, 20, 2, 1, tiles, 2); }, {{1, board}}},
        {"board change on layer 2", [&] { client->sendBoardModify(2, 10, 20, 2, 1, tiles, 2); },
         {{1, chars({98}) + board}}},
        {"board change beyond what one character holds", [&] { client->sendBoardModify(0, 300, -40, 1, 1, tiles, 2); },
         {{1, chars({255, 0, 33, 33, 32, 37})}}},
        {"too few tiles for the rectangle", [&] { client->sendBoardModify(0, 10, 20, 2, 2, tiles, 2); }, {}},
        {"board change of a level with a 300-character name",
         [&] { client->sendLevelBoardModify(TString(longName.c_str()), 0, 10, 20, 2, 1, tiles, 2); },
         {{130, chars({255}) + std::string(223, 'n') + "!" + board}}},
        {"trigger at x -1, y 200 without NPC or parameters",
         [&] { client->sendTriggerAction(nullptr, -1, 200, "open", ""); }, {{38, "   " + chars({32, 252}) + "open"}}},
        {"trigger of an NPC with parameters", [&] { client->sendTriggerAction(npc, 10.25, 3.5, "serverside", "a,b"); },
         {{38, number(7, 3) + chars({52, 39}) + "serverside,a,b"}}},
        {"trigger at a NaN position goes to 0",
         [&] { client->sendTriggerAction(nullptr, std::nan(""), 1, "x", ""); }, {{38, "   " + chars({32, 34}) + "x"}}},
        {"shot at z -0.5", [&] { client->sendShoot(0, 0, -0.5, 0, 0, 0, 0, "", ""); },
         {{48, chars({32, 32, 32, 32, 32, 49, 32, 32, 32, 142, 32, 32, 32, 32}) + chars({34}) + "sp"}}},
        {"shot at z 0.5", [&] { client->sendShoot(0, 0, 0.5, 0, 0, 0, 0, "", ""); },
         {{48, chars({32, 32, 32, 32, 32, 48, 32, 32, 32, 142, 32, 32, 32, 32}) + chars({34}) + "sp"}}},
        // x -0.5 lies in the cell to the left: column -1 (31) at 63.5 tiles (1016 sixteenths, 2032).
        // Angle pi gives 110 + 32; speed 10 is beyond one character and stays at 255; gravity
        // -1 is -256, written 513.
        {"shot left of the map, far, with parameters",
         [&] { client->sendShoot(-0.5, 64, 0, 3.14159265358979, 0, 10, -1, "arrow", "p"); },
         {{48, number(2032, 2) + chars({32, 32, 32, 32, 31, 33, 142, 142, 255}) + number(513, 2) +
                   chars({32 + 7}) + "arrow,p" + chars({34}) + "sp"}}},
        {"hit on a player of alignment 100", [&] { client->sendHitPlayer(saint, nullptr, 28.5, 22, 2); }, {}},
        // From (28.5, 22) towards the target's centre (31.5, 22): the unit vector (1, 0), sent
        // as 4 + 1 and 4 + 0 in sixteenths (80 and 64, + 32).
        {"hit on a player of alignment 99", [&] { client->sendHitPlayer(target, attacker, 28.5, 22, 2); },
         {{26, number(130, 2) + chars({112, 96, 34}) + number(2, 2)}}},
        // x 300 and y -20 lie beyond what one character holds (632 and -8): clamped, not wrapped.
        {"hit objects far off", [&] { client->sendHitObjects(1, 300, -20, npc); },
         {{36, chars({34, 255, 0}) + number(7, 3)}}},
        {"hit objects without an object", [&] { client->sendHitObjects(0.5, 10, -2, nullptr); },
         {{36, chars({33, 52, 28})}}},
        {"client variable", [&] { client->sendClientVarSet("client.gold=5"); }, {{18, "client.gold=5"}}},
        {"server-side client variable", [&] { client->sendClientVarSet("clientr.gold=5"); }, {}},
        {"client variable cleared", [&] { client->sendClientVarDelete("client.gold"); }, {{19, "client.gold"}}},
        {"server-side client variable cleared", [&] { client->sendClientVarDelete("clientr.gold"); }, {}},
        {"NPC destroyed", [&] { client->sendNPCDeleted(npc); }, {{22, number(7, 3)}}},
        {"weapon destroyed", [&] { client->sendNPCDeleted(weapon); }, {{29, "weapon Bow"}}},
        {"weapon removed", [&] { client->sendWeaponDeleted(weapon); }, {{29, "weapon Bow"}}},
        {"nothing destroyed", [&] {
             client->sendNPCDeleted(nullptr);
             client->sendWeaponDeleted(nullptr);
             client->sendPlayerMuted(nullptr, true);
             client->requestLevelUpdate(nullptr);
             client->sendHitPlayer(nullptr, attacker, 0, 0, 1);
             client->sendKilledBy(nullptr);
         },
         {}},
        {"show-image", [&] { client->sendShowImg("img"); }, {{24, "img"}}},
        {"attributes", [&] { client->sendPlayerProps("ab"); }, {{2, "ab"}}},
        {"player muted and unmuted",
         [&] {
             client->sendPlayerMuted(target, true);
             client->sendPlayerMuted(target, false);
         },
         {{43, number(130, 2) + chars({33})}, {43, number(130, 2) + chars({32})}}},
        {"level activated", [&] { client->sendLevelActivated(); }, {{46, "!"}}},
        {"level update", [&] { client->requestLevelUpdate(cachedLevel); },
         {{35, number(1700000000, 5) + "level2.kelno"}}},
        {"remote control", [&] { client->sendToRC("hello"); }, {{79, "hello"}}},
        {"file download", [&] { client->requestFileDownloadTo("downloads/", "a/b.png", "c.png"); },
         {{92, "a/b.png"}}},
        {"files moved", [&] { client->requestFilesMove("from", "to,x"); }, {{96, chars({36}) + "fromto,x"}}},
        {"file deleted by its name part", [&] { client->requestFileDeletion("levels\\sub/ old.txt "); },
         {{97, "old.txt"}}},
        {"file renamed", [&] { client->requestFileRename("a/b.txt", "c\\d.txt"); },
         {{98, chars({37}) + "b.txt" + chars({37}) + "d.txt"}}},
        {"text request", [&] { client->requestText("lister", "b c", "x"); }, {{152, "lister,\"b c\",x"}}},
        {"kani request", [&] { client->requestKani("walk", 1234); }, {{157, number(1234, 5) + "walk"}}},
        {"weapon request", [&] { client->requestWeapon("Bow"); }, {{158, "Bow"}}},
        {"class request", [&] { client->requestClass("foo", 0); }, {{161, number(0, 5) + "foo"}}},
        {"uncalled senders",
         [&] {
             client->sendNpcProps("attr");
             client->sendEmptyNotice();
             client->sendKilledBy(attacker);
             client->sendWeaponAdd("Bow");
         },
         {{3, "attr"}, {11, ""}, {14, number(2, 2)}, {33, "!Bow"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        expectSent(client, row.send, row.packets);
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_EQ(longChat.length(), 220);
    ASSERT_EQ(downloadTargets().size(), 1u);
    EXPECT_EQ(str(downloadTargets()[0].serverFile), "a/b.png");
    EXPECT_EQ(str(downloadTargets()[0].folder), "downloads/");
    EXPECT_EQ(str(downloadTargets()[0].localName), "c.png");
}

// A hit goes nowhere unless the local player stands in a level that allows it, in the same
// inner level as the target.
TEST_F(Requests, AHitNeedsALevelThatAllowsItAndTheSameInnerLevel) {
    TClient* client = connect(peer);
    ASSERT_NE(client, nullptr);
    TServerPlayer* target = asPlayer(world.addOnlinePlayer("target", actor(5, 30, 20)));
    TKelnoVar* room = world.makeObject("room");
    struct Case {
        const char* name;
        std::function<void()> setUp;
        bool sent;
    } cases[] = {
        {"no level", [&] { fakeFields(world.localPlayer)->level = nullptr; }, false},
        {"no player killing", [&] { peerFields(level).noPlayerKilling = true; }, false},
        {"target in an inner level", [&] { peerFields(target).innerLevel = room; }, false},
        {"both in the same inner level",
         [&] {
             peerFields(target).innerLevel = room;
             peerFields(world.localPlayer).innerLevel = room;
         },
         true},
        {"local player alone in an inner level", [&] { peerFields(world.localPlayer).innerLevel = room; },
         false},
        {"plain level", [] {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakeFields(world.localPlayer)->level = level;
        peerFields(level).noPlayerKilling = false;
        peerFields(target).innerLevel = nullptr;
        peerFields(world.localPlayer).innerLevel = nullptr;
        c.setUp();
        // A hit from the target's own centre has no direction: 4 and 4 (96, 96).
        const std::string hit = number(5, 2) + chars({96, 96, 33});
        expectSent(
            client, [&] { client->sendHitPlayer(target, nullptr, 31.5, 22, 1); },
            c.sent ? std::vector<std::pair<int, std::string>>{{26, hit}}
                   : std::vector<std::pair<int, std::string>>{});
    }
}

// Hosted, the host program carries the three code requests; nothing goes to the server.
TEST_F(Requests, HostedModeHandsCodeRequestsToTheHost) {
    TClient* client = connect(peer);
    ASSERT_NE(client, nullptr);
    hostState().hostedMode = true;
    expectSent(client,
               [&] {
                   client->requestClass("foo", 0);
                   client->requestKani("walk", 77);
                   client->requestWeapon("Bow");
               },
               {});
    EXPECT_EQ(hostRequests(),
              (std::vector<std::string>{"getclass foo,0", "getkani walk,77", "getweapon Bow"}));
}

// The lower folders reach the senders through hook entries, which act on the current client
// and do nothing without one; the session calls the client itself.
TEST_F(Requests, HookEntriesReachTheCurrentClient) {
    settingsNetwork().createUDPSocket();
    gameServer().requestClass("foo", 0);
    EXPECT_EQ(settingsNetwork().udpPort(), 0);

    TClient* client = connect(peer);
    ASSERT_NE(client, nullptr);
    const TString chat(std::string(230, 'c').c_str());
    // The client cuts the text it is given to 220 characters (the chat bar hands it a copy).
    TString cut = chat;
    expectSent(client,
               [&] {
                   client->sendTriggerAction(nullptr, 1, 2, "open", "p");
                   client->sendToAll(cut);
               },
               {{38, "   " + chars({34, 36}) + "open,p"}, {6, chars({252}) + std::string(220, 'c')}});
    EXPECT_EQ(chat.length(), 230);

    // Datagrams follow the option, whenever it is saved.
    clientOptions().noUdp = false;
    settingsNetwork().createUDPSocket();
    EXPECT_NE(client->udpSocket, nullptr);
    EXPECT_EQ(settingsNetwork().udpPort(), -1);
    clientOptions().noUdp = true;
    settingsNetwork().createUDPSocket();
    EXPECT_EQ(client->udpSocket, nullptr);
    EXPECT_EQ(settingsNetwork().udpPort(), 0);
}

// The class cache gives the CRC of its copy; the server is told that copy's time instead, and 0
// when the cache has none.
TEST_F(Requests, AClassIsRequestedWithItsCacheFilesTime) {
    TClient* client = connect(peer);
    ASSERT_NE(client, nullptr);
    const TString path = getClassCodeFilename("foo");
    createFoldersForFile(path);
    ASSERT_TRUE(saveBytesToFile(path, "copy", 4, 0));
    setFileModificationTime(path, 1600000000);
    expectSent(client,
               [] {
                   gameServer().requestClass("foo", 0x1234);
                   gameServer().requestClass("foo", 0);
               },
               {{161, number(1600000000, 5) + "foo"}, {161, number(0, 5) + "foo"}});
}

}  // namespace

// Any datagrams from nearby players, through the game-server client's datagram path on the net
// tests' recording world: the sender found by source address and port, the per-peer form undone
// by the recording world's codec (sequence byte, XOR with the low byte of both ids), then the
// handlers the actors and the local player register for the kinds (TClient::handleUDPDatagram,
// TClient::handleUDPMessage). Each input gets a fresh world and client (connectClient("Main",
// "127.0.0.1", 0): current, no socket, no thread), the local player (a real one) with id 5 in its
// level (a real one), and three players online (real ones):
//   near    id 3, address 127.0.0.1 port 7003, in the local player's level;
//   far     id 7, address 127.0.0.2 port 7007, named in another level;
//   silent  id 9, no address and no port (what a player that announced nothing has).
//
// Input: records, each a source byte, a length byte and that many bytes (a record the input cuts
// takes what is left). The source byte's low two bits choose where the datagram comes from:
// 0 near, 1 far, 2 an address and port nobody announced, 3 address 0 port 0 (all this
// platform's socket can report). With bit 2 set and a source of 0 or 1 the bytes skip the codec
// and go to handleUDPMessage as that player's decoded message.
//
// Properties: nothing crashes or leaks; a datagram from sources 2 and 3 changes nothing; one
// whose sequence byte (unscrambled) repeats the last one accepted from its sender changes
// nothing; a message whose kind has no handler (every kind but 0, 15, 21 to 28 and 30) changes
// nothing; no datagram is ever sent and no packet queued, since the client has no datagram port.
// "Changes nothing" means no line in the world's record.
//
// Seeds (corpus/net_datagrams/): the datagram tests' rows: every kind of the kind table with
// short and full payloads, the sequence steps of the per-peer form (0, 0 again, 1; 254 and 255
// wrapping to 0; empty datagrams and a bare sequence byte), sources nobody announced, and the
// same messages given undecoded; players_records: the player records tests' rows as looks, map
// looks, level names and moves (carry codes, a hurt sprite, own heights, map names).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "actors/TServerPlayer.h"
#include "base/Clock.h"
#include "base/Log.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/NetFuzzing.h"
#include "level/TServerLevel.h"
#include "net/Install.h"
#include "net/NetworkThread.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "net/tests/FakeRequests.h"
#include "net/tests/RecordingWorld.h"
#include "session/Session.h"

namespace {

constexpr int32_t localId = 5;
constexpr int kindOffset = 32;

struct Peer {
    const char* name;
    int32_t id;
    uint32_t address;
    int port;
    TServerPlayer* player = nullptr;
    int lastAccepted = -1;
};

bool kindHasHandler(int kind) {
    return kind == 0 || kind == 15 || (kind >= 21 && kind <= 28) || kind == 30;
}

bool recordedADatagram(size_t from) {
    const std::vector<std::string>& calls = net_test::worldCalls();
    for (size_t i = from; i < calls.size(); ++i) {
        if (calls[i].compare(0, 9, "datagram ") == 0) return true;
    }
    return false;
}

void give(TClient& client, Peer (&peers)[3], int source, bool undecoded, const uint8_t* data, size_t size) {
    const size_t recorded = net_test::worldCalls().size();
    TString bytes = fuzz_support::toText(data, size);
    bool mustChangeNothing = false;
    std::string why;
    if (undecoded && source < 2) {
        Peer& peer = peers[source];
        if (size > 0 && !kindHasHandler(data[0] - kindOffset)) {
            mustChangeNothing = true;
            why = "a kind without handler";
        }
        client.handleUDPMessage(peer.player, bytes);
    } else if (source < 2) {
        Peer& peer = peers[source];
        const auto key = static_cast<uint8_t>(peer.id ^ localId);
        if (size > 0) {
            const int sequence = data[0] ^ key;
            if (sequence == peer.lastAccepted) {
                mustChangeNothing = true;
                why = "a repeated sequence byte";
            } else {
                peer.lastAccepted = sequence;
                if (size > 1 && !kindHasHandler((data[1] ^ key) - kindOffset)) {
                    mustChangeNothing = true;
                    why = "a kind without handler";
                }
            }
        }
        client.handleUDPDatagram(peer.address, peer.port, bytes);
    } else {
        mustChangeNothing = true;
        why = "a source nobody announced";
        client.handleUDPDatagram(source == 2 ? 0x0900007Fu : 0u, source == 2 ? 9999 : 0, bytes);
    }
    if (mustChangeNothing && net_test::worldCalls().size() != recorded) {
        fuzz_support::fail(why.c_str(), net_test::worldCalls().back());
    }
    if (recordedADatagram(recorded)) fuzz_support::fail("a datagram was sent", net_test::worldCalls().back());
    if (getReceivedPacketCount() != 0 || getOutgoingPacketCount() != 0) {
        fuzz_support::fail("a packet was queued without the network thread", std::to_string(source));
    }
}

void feed(TClient& client, Peer (&peers)[3], const uint8_t* data, size_t size) {
    size_t at = 0;
    while (at + 2 <= size) {
        const int selector = data[at];
        size_t length = data[at + 1];
        at += 2;
        if (length > size - at) length = size - at;
        give(client, peers, selector & 3, (selector & 4) != 0, data + at, length);
        if (currentClient() != &client) return;
        at += length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        // A real level and real players, made once the run installed the engine and kept until its
        // world went: the combat kinds hurt only on a level, chat sets a player's own fields.
        std::vector<std::unique_ptr<TServerPlayer>> players;
        std::unique_ptr<TServerLevel> levelObject;
        fuzz_support::NetFuzzRun run;
        net_test::RecordingWorld& world = run.world();
        net_test::useFakeLevelPlayers();
        levelObject = std::make_unique<TServerLevel>(TString("own.kelno"));
        TKelnoVar* level = levelObject.get();
        net_test::fakeFields(world.localPlayer)->id = localId;
        net_test::fakeFields(world.localPlayer)->level = level;
        Peer peers[3] = {{"near", 3, 0x0100007F, 7003}, {"far", 7, 0x0200007F, 7007}, {"silent", 9, 0, 0}};
        for (Peer& peer : peers) {
            net_test::FakeActor fields;
            fields.id = peer.id;
            fields.datagramPort = peer.port;
            fields.levelName = &peer == &peers[0] ? "own.kelno" : "other.kelno";
            fields.level = &peer == &peers[0] ? level : nullptr;
            players.push_back(std::make_unique<TServerPlayer>(peer.id));
            players.back()->name = TString(peer.name);
            peer.player = players.back().get();
            world.addGivenOnlinePlayer(peer.player, fields);
            net_test::peerFields(peer.player).address = peer.address;
        }
        net_test::peerFields(level).players.add(peers[0].player);
        net_test::worldCalls().clear();
        feed(*currentClient(), peers, data, size);
    }
    return 0;
}

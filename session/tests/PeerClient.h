// A real game-server client logged in to the loopback peer, for the session's requests: the peer
// takes the login and the language packet, then the packets a test expects; what the client
// sent after the login and language comes back in order. The client is the current one until
// the PeerClient goes.
#pragma once

#include <string>
#include <vector>

#include "net/ServerChange.h"
#include "net/TClient.h"
#include "testing/peer/ProtocolPeer.h"

class TPlayer;

namespace client_test {

class PeerClient {
public:
    PeerClient() : peer_(options()) {}
    ~PeerClient() { delete currentClient(); }
    PeerClient(const PeerClient&) = delete;
    PeerClient& operator=(const PeerClient&) = delete;

    // Connects a client (a TClient, or a test's kind of one) for the player; the peer waits for
    // `expected` packets after the login and the language. Null when the peer could not listen.
    template <typename Client = TClient>
    Client* open(TPlayer* player, int expected) {
        peer_.expectPackets(2 + expected);
        if (!peer_.listen()) return nullptr;
        server_change::targetHost = "127.0.0.1";
        server_change::targetPort = peer_.port();
        auto* client = new Client(player);
        server_change::targetHost = "";
        server_change::targetPort = 0;
        return client;
    }

    // Flushes the client until the peer has every packet it waits for (at most 20 s); the
    // packets after the login and the language.
    std::vector<testing_support::PeerPacket> sent() {
        for (int i = 0; i < 20000 && !peer_.waitDone(0.001); ++i) {
            if (TClient* client = currentClient()) client->flush();
        }
        std::vector<testing_support::PeerPacket> packets = peer_.received();
        if (packets.size() < 2) return {};
        return std::vector<testing_support::PeerPacket>(packets.begin() + 2, packets.end());
    }

    // The peer, for what it sends once it has the packets it waits for.
    testing_support::ProtocolPeer& peer() { return peer_; }

private:
    static testing_support::PeerOptions options() {
        testing_support::PeerOptions o;
        o.timeoutSeconds = 20;
        return o;
    }

    testing_support::ProtocolPeer peer_;
};

}  // namespace client_test

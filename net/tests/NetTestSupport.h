// What the network tests share: a connection that records its packets (and takes packet 100's
// raw-block announcement as the game-server client does), a key chosen through the clock, and
// the peer's options (with KELNO_NET_CORPUS set, the peer keeps every frame as a fuzz seed).
#pragma once

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "net/NetworkThread.h"
#include "net/TKelnoConnection.h"
#include "net/TMemoryTransport.h"
#include "net/Wire.h"
#include "testing/ControllableClock.h"
#include "testing/peer/ProtocolPeer.h"

namespace net_test {

using Packet = std::pair<int, std::string>;

class RecordingConnection : public TKelnoConnection {
public:
    explicit RecordingConnection(bool memory = true) : memory_(memory) { name = "game server"; }

    void handlePacket(int id, const TString& data) override {
        if (id == static_cast<int>(ServerPacket::rawBlockAnnouncement) && data.length() >= 3)
            setRawBlockPending(static_cast<int>(wire::readNumber(data.text(), 3)));
        if (isNetworkThreadRunning()) {
            queueReceivedPacket(id, data);
        } else {
            packets.emplace_back(id, std::string(data.text(), static_cast<size_t>(data.length())));
        }
    }
    void sendPacket(int id, const TString& data) override {
        if (isNetworkThreadRunning()) {
            queueOutgoingPacket(id, data);
        } else {
            TKelnoConnection::sendPacket(id, data);
        }
    }
    TMemoryTransport* memory() const { return static_cast<TMemoryTransport*>(getSocket()); }
    // Packets other than the raw-block announcements.
    std::vector<Packet> payloadPackets() const {
        std::vector<Packet> out;
        for (const Packet& p : packets) {
            if (p.first != 100) out.push_back(p);
        }
        return out;
    }

    std::vector<Packet> packets;

protected:
    TByteTransport* createTransport() override {
        return memory_ ? new TMemoryTransport() : TKelnoConnection::createTransport();
    }

private:
    bool memory_;
};

// A Unix time whose remainder by 128 (the connection's key) is `key`.
inline double unixTimeForKey(int key) {
    return 1700000000.0 + key;  // 1700000000 is a multiple of 128
}

inline testing_support::PeerOptions peerOptions() {
    testing_support::PeerOptions options;
    if (const char* folder = std::getenv("KELNO_NET_CORPUS")) options.corpusFolder = folder;
    options.timeoutSeconds = 20;
    return options;
}

inline std::string bytes(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

}  // namespace net_test

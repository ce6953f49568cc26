// RecordingClient: a game-server connection that keeps what it would send. Tests leave
// server_change::targetHost empty, so the connect fails at once, no socket or thread is made, and
// the client stays current for the code under test to reach.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/TString.h"
#include "net/TClient.h"

namespace net_test {

class RecordingClient : public TClient {
public:
    RecordingClient() : TClient(nullptr, nullptr) {}
    template <class LocalPlayer>
    explicit RecordingClient(LocalPlayer* player) : TClient(player) {}

    void sendPacket(int id, const TString& data) override {
        packets.emplace_back(id, std::string(data.text(), static_cast<size_t>(data.length())));
    }
    // The data of the packets of that id, in order.
    std::vector<std::string> sent(int id) const {
        std::vector<std::string> out;
        for (const auto& [packet, data] : packets) {
            if (packet == id) out.push_back(data);
        }
        return out;
    }

    // Every packet as (id, data bytes), in order.
    std::vector<std::pair<int, std::string>> packets;
};

}  // namespace net_test

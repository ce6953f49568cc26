// Packet 176's flag (the server runs the game rules and its freeze packets are ignored) lives on
// the current client. set(true) makes a client that could not connect (no host) to hold it;
// set(false) lets it go, so that a case without the flag runs offline as before.
#pragma once

#include <memory>

#include "net/ServerChange.h"
#include "net/TClient.h"

namespace actors_test {

class ServerRulesSwitch {
public:
    ServerRulesSwitch() = default;
    ~ServerRulesSwitch() { set(false); }
    ServerRulesSwitch(const ServerRulesSwitch&) = delete;
    ServerRulesSwitch& operator=(const ServerRulesSwitch&) = delete;

    void set(bool on) {
        if (!on) {
            client_.reset();
            return;
        }
        if (!client_) {
            const TString savedHost = server_change::targetHost;
            server_change::targetHost = TString();
            client_ = std::make_unique<TClient>(nullptr, nullptr);
            server_change::targetHost = savedHost;
        }
        client_->freezeIgnored = true;
    }

private:
    std::unique_ptr<TClient> client_;
};

}  // namespace actors_test

// The online demo's two peers ("login" and "game") from the scenario file the build writes, the
// client's first login host pointed at the login peer. Shared by the tests that play the demo.
#pragma once

#include <string>

#include "client/SessionState.h"
#include "testing/TempDir.h"
#include "testing/peer/PeerScenario.h"

namespace demo_peers {

struct DemoPeers {
    testing_support::PeerScenario scenario;
    testing_support::ProtocolPeer* login = nullptr;
    testing_support::ProtocolPeer* game = nullptr;
};

// False with the reason in `error` when the scenario cannot be read or its peers cannot listen.
inline bool startDemoPeers(DemoPeers& peers, std::string& error) {
    const std::string text =
        testing_support::readFileBytes(std::string(KELNO_DEMO_PEER_DIR) + "/offlinetutorial_b-2.peer");
    if (!peers.scenario.load(text, error)) return false;
    if (!peers.scenario.start()) {
        error = "the demo's peers could not listen";
        return false;
    }
    peers.login = peers.scenario.peer("login");
    peers.game = peers.scenario.peer("game");
    if (!peers.login || !peers.game) {
        error = "the demo scenario has no login or no game peer";
        return false;
    }
    loginHosts[0] = "127.0.0.1";
    loginPort = peers.login->port();
    return true;
}

}  // namespace demo_peers

// OnlineSwitch: a game-server connection that exists exactly while the test says so (a client
// that could not connect stays current: net/tests/RecordingClient.h); offline at first. The
// local player takes the current connection with it when it goes, so the switch keeps no
// pointer: going offline deletes whatever client is current.
#pragma once

#include "net/TClient.h"
#include "net/tests/RecordingClient.h"

namespace net_test {

class OnlineSwitch final {
public:
    OnlineSwitch() = default;
    OnlineSwitch(const OnlineSwitch&) = delete;
    OnlineSwitch& operator=(const OnlineSwitch&) = delete;
    ~OnlineSwitch() { setOnline(false); }

    void setOnline(bool online) {
        if (!online) {
            delete currentClient();
        } else if (!currentClient()) {
            // Current from here on; deleted by going offline (or by the local player).
            new RecordingClient();
        }
    }
};

}  // namespace net_test

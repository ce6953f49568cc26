// Makes the current client's server control the movement (packet 176's mark) as the test says
// while it lives. Control needs a connection: without a current client one is made (a
// RecordingClient, deleted at the end, as net/tests/OnlineSwitch.h does); a client that was
// current already gets its mark back at the end.
#pragma once

#include "net/TClient.h"
#include "net/tests/RecordingClient.h"

namespace net_test {

class ServerControlledNetwork final {
public:
    explicit ServerControlledNetwork(bool serverControls = true) {
        if (TClient* client = currentClient()) saved_ = client->freezeIgnored;
        setControls(serverControls);
    }
    ServerControlledNetwork(const ServerControlledNetwork&) = delete;
    ServerControlledNetwork& operator=(const ServerControlledNetwork&) = delete;
    ~ServerControlledNetwork() {
        // The local player may have taken the client with it; whatever is current now goes.
        if (made_) {
            delete currentClient();
        } else if (TClient* client = currentClient()) {
            client->freezeIgnored = saved_;
        }
    }

    void setControls(bool controls) {
        TClient* client = currentClient();
        if (!client && controls) {
            client = new RecordingClient();
            made_ = true;
        }
        if (client) client->freezeIgnored = controls;
    }

private:
    bool made_ = false;
    bool saved_ = false;
};

}  // namespace net_test

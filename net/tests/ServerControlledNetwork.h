// Puts a network client whose server controls the movement as the test says behind the
// ClientNetwork seam (client/hooks.h) while it lives; every other answer is that of whatever
// answered before it.
#pragma once

#include "client/hooks.h"
#include "testing/ScopedSeam.h"

namespace net_test {

class ServerControlledNetwork final : public ClientNetwork {
public:
    explicit ServerControlledNetwork(bool serverControls = true) : controls(serverControls) {}

    // What serverControlsMovement answers.
    bool controls;

    bool serverControlsMovement() override { return controls; }

    TString lastServerName() override { return seam_.previous().lastServerName(); }
    TString lastServerHost() override { return seam_.previous().lastServerHost(); }
    int lastServerPort() override { return seam_.previous().lastServerPort(); }
    TList* allPlayersList() override { return seam_.previous().allPlayersList(); }
    int profileRestriction() override { return seam_.previous().profileRestriction(); }
    void sendNearbyChat(const TString& text) override { seam_.previous().sendNearbyChat(text); }

private:
    ScopedSeam<ClientNetwork> seam_{*this};
};

}  // namespace net_test

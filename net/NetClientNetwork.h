// The network client behind the client's ClientNetwork seam (client/hooks.h).
#pragma once

#include "client/hooks.h"

// The network client's answers to the client: the last game server, the known players, the
// connection's movement control and restriction value, and the nearby chat. installNet() puts it
// behind the ClientNetwork seam.
class NetClientNetwork : public ClientNetwork {
public:
    TString lastServerName() override;
    TString lastServerHost() override;
    int lastServerPort() override;
    TList* allPlayersList() override;
    bool serverControlsMovement() override;
    int profileRestriction() override;
    void sendNearbyChat(const TString& text) override;
};

// The network client behind the client's ClientNetwork seam (client/hooks.h).
#pragma once

#include "client/hooks.h"

// The network client's answers to the client: the last game server's name and the nearby chat.
// installNet() puts it behind the ClientNetwork seam.
class NetClientNetwork : public ClientNetwork {
public:
    TString lastServerName() override;
    void sendNearbyChat(const TString& text) override;
};

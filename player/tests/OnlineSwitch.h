// OnlineSwitch: a game server that has a connection exactly when the test says so; it stands
// behind the seam while it lives (offline until `online` is set).
#pragma once

#include "base/hooks.h"
#include "testing/ScopedSeam.h"

namespace player_test {

class OnlineSwitch final : public GameServer {
public:
    bool online = false;
    bool hasClient() override { return online; }

private:
    ScopedSeam<GameServer> seam_{*this};
};

}  // namespace player_test

// What the local player's steps share: the feature bits they test, the attributes of actionState
// and of the chosen player-list icon, the unit steps of the four directions, and the kind of
// client the connection is.
#pragma once

#include <array>
#include <cstdint>

#include "net/TClient.h"

namespace player_rules {

// Bits of enabledFeatures: the map, the pause menu and the item list may be opened.
constexpr int32_t kFeatureMap = 1;
constexpr int32_t kFeaturePause = 2;
constexpr int32_t kFeatureItemList = 4;

// The attribute whose changed flag tells the server about actionState.
constexpr int kActionStateAttribute = 17;
// The attribute that tells the others the local player's datagram port.
constexpr int kDatagramPortAttribute = 31;
// The attribute that tells the server the chosen player-list icon.
constexpr int kPlayerListIconAttribute = 53;

struct Offset {
    double x;
    double y;
};
// One step up, left, down and right (the directions 0 to 3).
constexpr std::array<Offset, 4> kDirection{{{0, -1}, {-1, 0}, {0, 1}, {1, 0}}};

// The connection's kind of client (its client mode): 0 normal, 1 ghost, 2 observer; 0 offline.
inline int connectionClientType() {
    const TClient* client = currentClient();
    return client ? client->clientMode : 0;
}
constexpr int kGhostClient = 1;
constexpr int kObserverClient = 2;

}  // namespace player_rules

// The datagram exchange with nearby players: the socket, the choice of recipients, the per-frame
// poll; each kind's payload goes to the handler its folder registered (net/Dispatch.h).
//
// A datagram is the sender's sequence byte for that recipient, the kind + 32 and the payload,
// every byte scrambled per pair of players; the players subsystem keeps the sequence bytes and
// does the scrambling (encodePeerMessage, decodePeerMessage of net/hooks.h). On this platform
// the socket's datagram operations are stubs: its bound port is -1, so while datagrams are on
// the client's port is -1, every recipient test (a port above 0) fails and the poll reads
// nothing. No peer can therefore reach the combat workers this way here.
#include <cmath>
#include <iterator>

#include "base/FileSystem.h"
#include "base/TList.h"
#include "base/hooks.h"
#include "client/settings/ClientOptions.h"
#include "net/Dispatch.h"
#include "net/TClient.h"
#include "net/TStreamSocket.h"
#include "net/Wire.h"
#include "net/hooks.h"
#include "script/TScriptUniverse.h"

namespace {

// The kinds sent from here; the folders that own what each kind changes handle them.
enum DatagramKind : int {
    chatKind = 22,
    peerDataKind = 29,
};

// Status attribute values: 8 keeps a player from every neighbourhood datagram and from the
// nearby list; 2 lets only the player's own level (the centre of the neighbourhood) reach it.
constexpr int statusSkipped = 8;
constexpr int statusOwnLevelOnly = 2;

constexpr int chatLimit = 220;
constexpr int indicatorFrames = 10;
// Tiles in each direction within which a player is near.
constexpr double nearbyRange = 16;
// A flood of datagrams cannot hold one frame longer than this many.
constexpr int maxDatagramsPerPoll = 256;
constexpr int centreIndex = 4;

// The levels of the 3 x 3 neighbourhood (index column x 3 + row) that a datagram reaches, in
// the order they are listed, each with the edge of the own level the player must be near:
// -1 the low side (x <= 20, y <= 14), 1 the high side (x >= 44, y >= 50), 0 either.
struct AdjacentLevel {
    int index;
    int horizontal;
    int vertical;
};
constexpr AdjacentLevel adjacentLevels[] = {
    {0, -1, -1},  // upper-left
    {3, 0, -1},   // upper
    {6, 1, -1},   // upper-right
    {1, -1, 0},   // left
    {7, 1, 0},    // right
    {2, -1, 1},   // lower-left
    {5, 0, 1},    // lower
    {8, 1, 1},    // lower-right
};
constexpr double nearLeft = 20;
constexpr double nearRight = 44;
constexpr double nearTop = 14;
constexpr double nearBottom = 50;

// A NaN position is near no edge.
bool nearEdge(double value, int side, double low, double high) {
    if (side < 0) return value <= low;
    if (side > 0) return value >= high;
    return true;
}

// The players lists hold players.
TServerPlayer* playerAt(const TList* players, int index) {
    return static_cast<TServerPlayer*>(players->get(index));
}

TList* onlinePlayers() {
    TScriptUniverse* universe = currentUniverse;
    return universe ? universe->allPlayers : nullptr;
}

// The message of a kind: its byte, then the data.
TString datagramMessage(int kind, const TString& data) {
    TString message;
    message += static_cast<char>(kind + wire::idOffset);
    message += data;
    return message;
}

}  // namespace

// --- the socket ----------------------------------------------------------------------------------

void TClient::createUDPSocket() {
    delete udpSocket;
    udpSocket = nullptr;
    const ClientOptions& options = clientOptions();
    // In hosted mode the host program carries the game connection, datagrams included.
    if (!options.noUdp && !hostedMode()) {
        udpSocket = new TStreamSocket;
        udpSocket->bindToPort(options.fixedPort ? options.fixedUdpPort : 0);
        udpPort = udpSocket->getLocalPort();
        if (localPlayer) netLocalPlayer().markDatagramPortChanged(localPlayer);
        return;
    }
    if (udpPort != 0 && localPlayer) netLocalPlayer().markDatagramPortChanged(localPlayer);
    udpPort = 0;
}

// --- sending -------------------------------------------------------------------------------------

void TClient::sendUDPToPlayer(TServerPlayer* player, const TString& message) {
    if (!player || udpPort <= 0 || !udpSocket) return;
    const int port = netActors().datagramPort(player);
    if (port <= 0) return;
    TString datagram = message;
    netActors().encodePeerMessage(player, datagram);
    if (datagram.isEmpty()) return;
    udpSocket->sendDatagram(addressToString(netActors().datagramAddress(player)), port, datagram);
}

void TClient::sendUDPMessage(int kind, const TString& data) {
    if (udpPort != 0) sendUDPToAdjacent(kind, data);
}

// Without a port of its own (0 while off, -1 on this platform) the client reaches no recipient,
// so the walks below end at once rather than fail at every player.
void TClient::sendUDPToAdjacent(int kind, const TString& data) {
    if (udpPort <= 0 || !udpSocket || !currentUniverse) return;
    const TString message = datagramMessage(kind, data);
    if (const TList* map = netLocalPlayer().mapPlayers(localPlayer)) {
        for (int i = 0; i < map->count(); ++i) {
            TServerPlayer* player = playerAt(map, i);
            if (player != localAsPlayer) sendUDPToPlayer(player, message);
        }
        return;
    }
    // The own level first, then the neighbours whose edge the player is near.
    TString names[1 + std::size(adjacentLevels)];
    int nameCount = 0;
    names[nameCount++] = getLowerFileName(netLevels().levelName(netActors().level(localAsPlayer)));
    const double x = netActors().localX(localAsPlayer);
    const double y = netActors().localY(localAsPlayer);
    for (const AdjacentLevel& adjacent : adjacentLevels) {
        if (!nearEdge(x, adjacent.horizontal, nearLeft, nearRight) ||
            !nearEdge(y, adjacent.vertical, nearTop, nearBottom)) {
            continue;
        }
        TString name = netLocalPlayer().neighbourLevelName(localPlayer, adjacent.index);
        if (!name.isEmpty()) names[nameCount++] = name;
    }
    const TList* players = onlinePlayers();
    if (!players) return;
    for (int i = 0; i < players->count(); ++i) {
        TServerPlayer* player = playerAt(players, i);
        if (!player || player == localAsPlayer) continue;
        const TString levelName = netActors().levelName(player);
        if (levelName.isEmpty()) continue;
        for (int n = 0; n < nameCount; ++n) {
            if (names[n] != levelName) continue;
            if (n == 0 || !(netActors().statusAttribute(player) & statusOwnLevelOnly))
                sendUDPToPlayer(player, message);
            break;
        }
    }
}

void TClient::sendUDPToLevel(int kind, const TString& data) {
    if (udpPort <= 0 || !udpSocket) return;
    const TList* players = netLevels().levelPlayers(netActors().level(localAsPlayer));
    if (!players) return;
    const TString message = datagramMessage(kind, data);
    for (int i = 0; i < players->count(); ++i) {
        TServerPlayer* player = playerAt(players, i);
        if (player != localAsPlayer) sendUDPToPlayer(player, message);
    }
}

void TClient::sendNearbyChat(TString& text) {
    if (text.length() > chatLimit) text.setLength(chatLimit);
    sendUDPToAdjacent(chatKind, text);
}

void TClient::sendNearbyPeerData(const TString& text) {
    TList nearby;
    getNearbyPlayers(nearby);
    const TString message = datagramMessage(peerDataKind, text);
    for (int i = 0; i < nearby.count(); ++i) {
        TServerPlayer* player = playerAt(&nearby, i);
        netActors().setIndicatorCounter(player, indicatorFrames);
        sendUDPToPlayer(player, message);
    }
}

void TClient::getNearbyPlayers(TList& nearby) {
    if (!localPlayer) return;
    auto skipped = [this](TServerPlayer* player) {
        return !player || player == localAsPlayer || (netActors().statusAttribute(player) & statusSkipped) ||
               netActors().isMuted(player) || netActors().isMuting(player);
    };
    auto near = [](double dx, double dy) {
        return std::fabs(dx) <= nearbyRange && std::fabs(dy) <= nearbyRange;
    };
    const double x = netActors().localX(localAsPlayer);
    const double y = netActors().localY(localAsPlayer);
    if (const TList* map = netLocalPlayer().mapPlayers(localPlayer)) {
        const double mapX = x + 64.0 * netActors().mapColumn(localAsPlayer);
        const double mapY = y + 64.0 * netActors().mapRow(localAsPlayer);
        for (int i = 0; i < map->count(); ++i) {
            TServerPlayer* player = playerAt(map, i);
            if (skipped(player)) continue;
            const double dx = netActors().localX(player) + 64.0 * netActors().mapColumn(player) - mapX;
            const double dy = netActors().localY(player) + 64.0 * netActors().mapRow(player) - mapY;
            if (near(dx, dy)) nearby.add(player);
        }
        return;
    }
    for (int index = 0; index < 9; ++index) {
        const TList* players = netLevels().levelPlayers(netLocalPlayer().neighbourLevel(localPlayer, index));
        if (!players) continue;
        const int column = index / 3;
        const int row = index % 3;
        for (int i = 0; i < players->count(); ++i) {
            TServerPlayer* player = playerAt(players, i);
            if (skipped(player)) continue;
            if ((netActors().statusAttribute(player) & statusOwnLevelOnly) && index != centreIndex) continue;
            const double dx = 64.0 * column + netActors().localX(player) - (x + 64);
            const double dy = 64.0 * row + netActors().localY(player) - (y + 64);
            if (near(dx, dy)) nearby.add(player);
        }
    }
}

// --- receiving -----------------------------------------------------------------------------------

void TClient::pollUDP() {
    if (clientOptions().noUdp || udpPort <= 0 || !udpSocket || !currentUniverse) return;
    for (int i = 0; i < maxDatagramsPerPoll; ++i) {
        TString datagram = udpSocket->read();
        if (datagram.isEmpty()) break;
        udpSilentPolls = -1;
        handleUDPDatagram(udpSocket->getPeerAddress(), udpSocket->getPeerPort(), datagram);
    }
    if (udpSilentPolls < 0) return;
    // Silence only counts while somebody near could have sent something.
    const TList* players = netLocalPlayer().mapPlayers(localPlayer);
    if (!players) players = netLevels().levelPlayers(netActors().level(localAsPlayer));
    if (!players) return;
    for (int i = 0; i < players->count(); ++i) {
        if (netActors().datagramPort(playerAt(players, i)) > 0) {
            ++udpSilentPolls;
            return;
        }
    }
}

void TClient::handleUDPDatagram(uint32_t address, int port, TString& datagram) {
    const TList* players = onlinePlayers();
    if (!players || datagram.isEmpty()) return;
    // Only a player that announced a port can be a sender: a source the socket could not tell
    // (address and port 0) must not pass for every player that announced nothing.
    if (port <= 0) return;
    TServerPlayer* sender = nullptr;
    for (int i = 0; i < players->count() && !sender; ++i) {
        TServerPlayer* player = playerAt(players, i);
        if (player && netActors().datagramPort(player) == port &&
            netActors().datagramAddress(player) == address) {
            sender = player;
        }
    }
    if (!sender) return;
    netActors().decodePeerMessage(sender, datagram);
    if (!datagram.isEmpty()) handleUDPMessage(sender, datagram);
}

void TClient::handleUDPMessage(TServerPlayer* sender, const TString& message) {
    if (!sender || message.isEmpty()) return;
    const int kind = static_cast<unsigned char>(message.charAt(0)) - wire::idOffset;
    // Kind 29 (a peer's data) has no handler: the sound system's entry for it is empty on this
    // platform.
    if (DatagramHandler handler = datagramHandler(kind)) handler(*this, sender, message.subString(1));
}

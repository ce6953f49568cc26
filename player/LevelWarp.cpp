// The level warp: the client half of every level change of the local player.
//
// With a copy of the target level at hand (in memory, or readable from the web-level cache) the
// player enters it at once and the server hears of it through packet 30, which carries the
// copy's modification time so that the server sends only what changed; a move between two
// levels of the player's map tells the server nothing. Without a copy, packet 0 asks for the
// level and the player waits for the board packets (PlayerLevelPackets.cpp) to complete the move.
#include "player/PlayerLevelPackets.h"

#include <cstdint>
#include <memory>

#include "base/FileSystem.h"
#include "base/TList.h"
#include "base/hooks.h"
#include "level/LevelPackets.h"
#include "level/TServerLevel.h"
#include "net/PacketIds.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "net/Wire.h"
#include "player/TPlayer.h"
#include "script/ScriptConversions.h"
#include "script/TScriptUniverse.h"

namespace {

// The warp lets the player stand a little outside the board's top and left edges (where the
// neighbouring level's link takes over), never further.
constexpr double minimumWarpX = -2.5;
constexpr double minimumWarpY = -3;
// Datagram kind of the move notice to the neighbouring levels' players.
constexpr int moveNoticeKind = 24;
constexpr int neighbourhoodSize = 9;
constexpr double tilesPerLevel = 64;

// A position in half tiles, rounded, as one byte: floor(2v + 0.5 + 0.0001) + 32, clamped.
void appendPosition(TString& out, double tiles) {
    wire::appendByte(out, int64_t{scriptNumberToInt(2 * tiles + 0.5)} + wire::idOffset);
}

bool mapHoldsLevel(const TServerLevel* map, const TString& lowerName) {
    const int count = map->levelNames ? map->levelNames->count() : 0;
    for (int i = 0; i < count; ++i) {
        if (getLowerFileName(map->levelNames->at(i)) == lowerName) return true;
    }
    return false;
}

// The loaded level of that name, else one built from the web-level cache; null when neither
// exists.
TServerLevel* levelCopy(const TString& name) {
    if (TServerLevel* level = findLevel(name)) {
        // Wanted for itself now, not only as a neighbour.
        level->neighbourhoodOnly = false;
        return level;
    }
    auto level = std::make_unique<TServerLevel>(name);
    level->loadFromWebLevelCache();
    if (level->modTime == 0) return nullptr;
    levelList().add(level.get());
    return level.release();
}

}  // namespace

void warpToLevel(TClient& client, TString& name, double x, double y) {
    client.lastOwnMapWarp.clear();
    if (server_change::server3D || hostedMode()) return;
    TPlayer* player = client.localPlayer;
    if (player) {
        player->pendingWarpLevel = TString();
        player->pendingWarpX = 0;
        player->pendingWarpY = 0;
    }
    // Links come from the server: the name may be as hostile as a received one.
    if (!level_packets::acceptLevelName(name, "the level warp")) return;
    if (!player) return;

    const TString lowerName = getLowerFileName(name);
    // A dead player warps fully even within its level.
    if (lowerName == getLowerFileName(player->levelName) && player->playState != PlayState::dead) {
        player->setlocalx(x);
        player->setlocaly(y);
        return;
    }

    if (x < minimumWarpX) x = minimumWarpX;
    if (y < minimumWarpY) y = minimumWarpY;
    name = lowerName;
    client.leader = false;
    player->levelLoading = true;
    player->warpLevelName = name;
    player->warpX = x;
    player->warpY = y;

    TString warp;
    appendPosition(warp, x);
    appendPosition(warp, y);
    warp += name;

    TServerLevel* copy = levelCopy(name);
    if (!copy) {
        client.sendPacket(static_cast<int>(ClientPacket::levelWarp), warp);
        return;
    }
    if (!player->currentMap || !mapHoldsLevel(player->currentMap, name)) {
        TString request;
        wire::appendNumber(request, static_cast<uint32_t>(copy->modTime), 5);
        request += warp;
        client.sendPacket(static_cast<int>(ClientPacket::levelWarpWithTime), request);
    }

    client.leader = false;
    player->levelLoading = false;
    enterAwaitedLevel(client, TString(), false);

    if (TServerLevel* nowOnMap = player->currentMap) {
        // The server echoes this move with packet 49; the key tells the echo from a new move.
        client.lastOwnMapWarp = nowOnMap->fileName;
        client.lastOwnMapWarp += ",";
        client.lastOwnMapWarp += player->getlocalx() + tilesPerLevel * player->mapX;
        client.lastOwnMapWarp += ",";
        client.lastOwnMapWarp += player->getlocaly() + tilesPerLevel * player->mapY;
        player->sendLook(nullptr);
        return;
    }

    // The move notice reaches only players with a datagram port, and only while this client has
    // one above 0 (never on this platform).
    if (client.udpPort <= 0 || !client.udpSocket || !currentUniverse || !currentUniverse->allPlayers) return;
    TString notice;
    notice += static_cast<char>(moveNoticeKind + wire::idOffset);
    appendPosition(notice, player->getlocalx());
    appendPosition(notice, player->getlocaly());
    notice += name;
    TString neighbours[neighbourhoodSize];
    for (int i = 0; i < neighbourhoodSize; ++i) neighbours[i] = getLowerFileName(player->neighbourNames[i]);
    TList* players = currentUniverse->allPlayers;
    for (int i = 0; i < players->count(); ++i) {
        // The universe's list holds players.
        auto* other = static_cast<TServerPlayer*>(players->get(i));
        if (!other) continue;
        const TString levelName = getLowerFileName(other->levelName);
        for (const TString& neighbour : neighbours) {
            if (!neighbour.isEmpty() && neighbour == levelName) {
                client.sendUDPToPlayer(other, notice);
                break;
            }
        }
    }
}

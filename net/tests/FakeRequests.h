// The recording world's fakes for the outgoing requests and the datagram exchange: the datagram
// fields of players (address, status, muting, inner level, chat), a small per-peer codec that
// does what the players subsystem's will (sequence byte, XOR with the low byte of both ids), the
// level fields the requests read and the local player's neighbourhood. Every object's fields
// start empty; tests set them through peerFields().
//
// Recorded lines: "datagram <recipient> <message>" for every message the codec scrambles (the
// message before scrambling, so its kind byte shows), "applyShowImgAttributes <object> <data>",
// "chat <player> <text>", "indicator <player> <n>",
// "markDatagramPortChanged <player>".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/TList.h"

class TKelnoVar;

namespace net_test {

struct PeerFields {
    // A player.
    uint32_t address = 0;
    int status = 0;
    bool muted = false;
    bool muting = false;
    TKelnoVar* innerLevel = nullptr;
    int sendSequence = 0;
    int lastReceived = -1;
    int indicator = 0;
    // A level: its modification time, its player-killing rule and its players.
    uint32_t modificationTime = 0;
    bool noPlayerKilling = false;
    TList players;
    // The local player: its 3 x 3 neighbourhood (index column x 3 + row) and, while it is on a
    // map, the map's players.
    std::string neighbourNames[9];
    TKelnoVar* neighbourLevels[9] = {};
    std::unique_ptr<TList> mapPlayers;
};

// The fields of an object, by its address whichever class it is typed as (made on first use;
// forgotten when the world goes).
PeerFields& peerFields(const void* object);

// The shoot parameters text of setshootparams.
std::string& fakeShootParams();

// From now on, until the world goes, the world's levels and local player answer the players of
// levels and maps above (before, both answer null).
void useFakeLevelPlayers();

}  // namespace net_test

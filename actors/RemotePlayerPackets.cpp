// The other players' packets and datagrams. The players live in the main universe's arrays:
// "allplayers" holds those online, the all-players list (knownPlayers) those that left and stay
// known.
#include "actors/RemotePlayerPackets.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "actors/TServerPlayer.h"
#include "actors/hooks.h"
#include "anim/StandardAnimations.h"
#include "base/Clock.h"
#include "base/TList.h"
#include "client/hooks.h"
#include "level/LevelHooks.h"
#include "level/TServerLevel.h"
#include "net/Dispatch.h"
#include "net/Lookups.h"
#include "net/PacketIds.h"
#include "net/TClient.h"
#include "net/Wire.h"
#include "net/hooks.h"
#include "script/TKelnoVar.h"
#include "script/TScriptUniverse.h"

namespace {

// The all-players list keeps at most this many players; one who leaves then is deleted.
constexpr int knownPlayersLimit = 1000;
// An offline entry's id is its old id plus at least this much, out of the online ids' range.
constexpr int64_t offlineIdOffset = 100000;

// The datagram kinds handled here.
constexpr int showImgKind = 15;
constexpr int chatKind = 22;
constexpr int levelNameKind = 23;
constexpr int moveKind = 24;

constexpr int xAttribute = 15;
constexpr int yAttribute = 16;
constexpr int levelNameAttribute = 20;

// A chat shows for 61 frames; a repeat restarts it from 60.
constexpr int32_t chatDisplayFrames = 61;
constexpr int32_t chatRestartFrames = 60;

// The two-character player id packets begin with.
int32_t leadingPlayerId(const TString& data) {
    return static_cast<int32_t>(wire::readNumber(data.text(), 2));
}

void raiseLoginStage(TClient& client, int stage) {
    client.loginStage = std::max(client.loginStage, stage);
}

// Whether the local player is on the level the server speaks of.
bool onCurrentLevel(const TClient& client) {
    TServerLevel* level = levelOfObject(client.localAsPlayer);
    return level && level == client.currentLevel;
}

TKelnoVar* firstWithId(const TList& players, int32_t id) {
    for (int i = 0; i < players.count(); ++i) {
        auto* player = static_cast<TKelnoVar*>(players.get(i));
        if (player && playerIdOf(player) == id) return player;
    }
    return nullptr;
}

// The first id old id + k (k from offlineIdOffset on) that no entry of the all-players list
// holds. Online ids are two-character numbers, so the result stays far inside 32 bits.
int32_t freeOfflineId(int32_t oldId) {
    const TList& known = knownPlayers();
    std::vector<int64_t> used;
    used.reserve(static_cast<size_t>(known.count()));
    for (int i = 0; i < known.count(); ++i) {
        if (auto* entry = static_cast<TKelnoVar*>(known.get(i))) used.push_back(playerIdOf(entry));
    }
    std::sort(used.begin(), used.end());
    int64_t id = int64_t{oldId} + offlineIdOffset;
    while (std::binary_search(used.begin(), used.end(), id)) ++id;
    return static_cast<int32_t>(id);
}

// A player left: it moves to the all-players list, its unread message to another online player
// of its account, or it stays there as an offline entry under a new id.
void playerLeft(TScriptUniverse& universe, TServerPlayer* player) {
    universe.allPlayers->remove(player);
    TList& known = knownPlayers();
    if (known.count() >= knownPlayersLimit) {
        delete player;
        return;
    }
    universe.triggerEvent("onPlayerLogout", "oi", player, static_cast<int>(player->id));
    player->loggedIn = false;
    known.add(player);

    const TString text = player->pmText;
    if (text.isEmpty()) return;
    if (text.startsWith(TString(kMassMessageMarker))) {
        player->pmText = TString();
        return;
    }
    if (TKelnoVar* found = findPlayerByAccountInWorld(player->account, false)) {
        // Every entry of the players' lists is a player; anything else takes no message.
        if (auto* heir = dynamic_cast<TServerPlayer*>(found)) {
            TString merged = heir->pmText;
            if (!merged.isEmpty()) merged += ",";
            merged += text;
            heir->pmText = merged;
        }
        player->pmText = TString();
        return;
    }
    const int32_t id = freeOfflineId(player->id);
    player->id = id;
    universe.triggerEvent("onPlayerLogin", "oi", player, static_cast<int>(id));
}

// A player the array does not hold yet arrives; an offline entry of its account hands over its
// unread message.
void playerArrived(TScriptUniverse& universe, int32_t id, const char* attributes, int length) {
    auto* player = new TServerPlayer(id);
    player->loggedIn = true;
    player->pmTime = static_cast<int32_t>(getUnixTime());
    universe.allPlayers->add(player);
    player->applyAttributes(attributes, length);
    if (player->destroyed) {
        universe.allPlayers->remove(player);
        delete player;
        return;
    }
    const TString account = player->account;
    const TList& known = knownPlayers();
    for (int i = 0; i < known.count(); ++i) {
        auto* object = static_cast<TKelnoVar*>(known.get(i));
        if (!object || playerAccountOf(object) != account) continue;
        auto* entry = dynamic_cast<TServerPlayer*>(object);
        const TString text = entry ? entry->pmText : TString();
        if (!text.isEmpty()) {
            player->pmText = text;
            entry->pmText = TString();
            entry->leaveTime = 0;
        }
        break;
    }
    universe.triggerEvent("onPlayerLogin", "oi", player, static_cast<int>(id));
}

// A run of one-byte attributes from the payload, then the animation name in its full form.
TString lookRun(const int* ids, int count, const TString& payload) {
    TString run;
    for (int i = 0; i < count; ++i) {
        run += static_cast<char>(ids[i] + wire::idOffset);
        run += payload.charAt(i);
    }
    run += static_cast<char>(peer_look::aniNameAttribute + wire::idOffset);
    wire::appendShortString(run, ani_names::expandAniName(payload.subString(count)));
    return run;
}

}  // namespace

void installRemotePlayerPackets() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    setPacketHandler(ServerPacket::playerProperties, onPlayerProperties);
    setPacketHandler(ServerPacket::playerShowImgs, onPlayerShowImgs);
    setPacketHandler(ServerPacket::playerMuting, onPlayerMuting);
    setDatagramHandler(showImgKind, onPeerShowImg);
    setDatagramHandler(chatKind, onPeerChat);
    setDatagramHandler(levelNameKind, onPeerLevelName);
    setDatagramHandler(moveKind, onPeerMove);
}

// --- packets ---------------------------------------------------------------------------------

void onPlayerProperties(TClient& client, const TString& data) {
    if (data.length() < 2 || client.loginStage == 0) return;
    raiseLoginStage(client, 4);
    const int32_t id = leadingPlayerId(data);
    if (id == 0) return;
    // Players are kept in the main universe's arrays: without one nobody is made, so nobody is
    // left owned by no list.
    TScriptUniverse* universe = currentUniverse;
    if (!universe || !universe->allPlayers) return;
    const char* attributes = data.text() + 2;
    const int length = data.length() - 2;
    if (TKelnoVar* found = firstWithId(*universe->allPlayers, id)) {
        // The lists hold only players; anything else is left where it is.
        auto* player = dynamic_cast<TServerPlayer*>(found);
        if (!player) return;
        player->applyAttributes(attributes, length);
        if (player->destroyed) playerLeft(*universe, player);
        return;
    }
    playerArrived(*universe, id, attributes, length);
}

void onPlayerShowImgs(TClient& client, const TString& data) {
    if (data.length() < 2 || !onCurrentLevel(client)) return;
    TServerPlayer* player = client.findLevelPlayerById(leadingPlayerId(data));
    if (player) actorsDisplay().applyShowImgAttributes(player, data.text() + 2, data.length() - 2);
}

void onPlayerMuting(TClient& client, const TString& data) {
    if (data.length() < 3) return;
    TServerPlayer* player = client.findLevelPlayerById(leadingPlayerId(data));
    if (player) player->muting = static_cast<unsigned char>(data.charAt(2)) - wire::idOffset > 0;
}

// --- datagrams -------------------------------------------------------------------------------

bool applyPeerLook(TServerPlayer* sender, const TString& payload, bool mapLook) {
    const int* ids = mapLook ? peer_look::mapAttributes : peer_look::attributes;
    const int count = mapLook ? static_cast<int>(std::size(peer_look::mapAttributes))
                              : static_cast<int>(std::size(peer_look::attributes));
    if (payload.length() < count) return false;
    const TString run = lookRun(ids, count, payload);
    if (sender) sender->applyAttributes(run.text(), run.length());
    return true;
}

void onPeerShowImg(TClient&, TServerPlayer* sender, const TString& payload) {
    actorsDisplay().applyShowImgAttributes(sender, payload.text(), payload.length());
}

// The chat shows while chatCountdown runs; a repeat (an empty chat) restarts it from chatHold,
// or clears the text when there is nothing to restart from.
void onPeerChat(TClient&, TServerPlayer* player, const TString& payload) {
    if (!player) return;
    if (!payload.isEmpty()) {
        player->chat = payload;
        player->chatCountdown = chatDisplayFrames;
        player->chatHold = chatRestartFrames;
    } else if (player->chatHold < 1) {
        player->chat = TString();
    } else {
        player->chatCountdown = player->chatHold;
    }
}

void onPeerLevelName(TClient&, TServerPlayer* sender, const TString& payload) {
    TString run;
    run += static_cast<char>(levelNameAttribute + wire::idOffset);
    wire::appendShortString(run, payload);
    if (sender) sender->applyAttributes(run.text(), run.length());
}

void onPeerMove(TClient&, TServerPlayer* sender, const TString& payload) {
    if (payload.length() < 2) return;
    TString run;
    run += static_cast<char>(xAttribute + wire::idOffset);
    run += payload.charAt(0);
    run += static_cast<char>(yAttribute + wire::idOffset);
    run += payload.charAt(1);
    run += static_cast<char>(levelNameAttribute + wire::idOffset);
    wire::appendShortString(run, payload.subString(2));
    if (sender) sender->applyAttributes(run.text(), run.length());
}

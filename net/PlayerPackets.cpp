// Player packets: the other players the server reports (arrival, attributes, departure,
// show-images, muting), the server's changes to the local player (own attributes, freeze, hurt
// direction, ghosts), and the combat events whose workers the datagram exchange shares: hits on
// the local player, the sword test against other players, shots and trigger actions.
//
// The handlers read their packet in place: the workers run over a view of the bytes after the
// sender's id, so a hit, shot or trigger costs no copy of its data.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "base/Clock.h"
#include "base/TList.h"
#include "client/hooks.h"
#include "net/Lookups.h"
#include "net/PacketIds.h"
#include "net/ServerState.h"
#include "net/TClient.h"
#include "net/Topics.h"
#include "net/Wire.h"
#include "net/hooks.h"
#include "script/TKelnoVar.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "vm/hooks.h"

namespace {

// The all-players list keeps at most this many players; one who leaves then is deleted.
constexpr int knownPlayersLimit = 1000;
// An offline entry's id is its old id plus at least this much, out of the online ids' range.
constexpr int64_t offlineIdOffset = 100000;
// The waiting text of a mass message begins so; a leaving player's copy is dropped.
constexpr const char* massMessageMarker = "\"Mass message:\"";
// The server's freeze: 30 seconds at 20 frames a second.
constexpr int serverFreezeFrames = 600;
constexpr int normalActionState = 0;
// Standard animation types: "def" and "kick".
constexpr int defaultAnimationType = 1;
constexpr int kickAnimationType = 3;
// The sprites of a swung sword.
constexpr int firstSwordSprite = 9;
constexpr int lastSwordSprite = 13;
// Players from this alignment on cannot be hurt by other players.
constexpr int protectedAlignment = 100;
// Hits and a player's trigger actions reach 10 tiles (compared squared).
constexpr double reachSquared = 100;
// A hit from a point pushes only when the point lies within 2 tiles of the player's centre.
constexpr double pointHitReach = 2;
// The centre of a player's body, from its position (tiles).
constexpr double centreOffsetX = 1.5;
constexpr double centreOffsetY = 2;
// A level's size on the world map, in tiles.
constexpr int levelTiles = 64;
// Angles and speeds of a shot are sent in 220 steps.
constexpr double shotSteps = 220;
constexpr double maxShotSpeed = 5;

int packetId(ClientPacket id) {
    return static_cast<int>(id);
}

// Packet bytes read in place, indexed from 0; a field whose bytes are missing reads as 0.
struct Bytes {
    const char* data;
    int length;

    explicit Bytes(const TString& text) : data(text.text()), length(text.length()) {}
    Bytes(const char* d, int n) : data(d), length(n) {}

    int at(int i) const { return i < length ? static_cast<unsigned char>(data[i]) : 0; }
    // A small number: the byte - 32.
    int small(int i) const { return i < length ? at(i) - wire::idOffset : 0; }
    int64_t number(int i, int characters) const {
        return i + characters <= length ? wire::readNumber(data + i, characters) : 0;
    }
    // A signed two-character number in sixteenths of a tile: the value shifted right by 1, the
    // lowest bit its sign.
    double signedSixteenths(int i) const {
        const int64_t v = number(i, 2);
        const double value = static_cast<double>(v >> 1) / 16;
        return (v & 1) ? -value : value;
    }
    Bytes from(int i) const {
        const int start = std::clamp(i, 0, length);
        return {data + start, length - start};
    }
    TString text(int start, int end) const {
        start = std::clamp(start, 0, length);
        end = std::clamp(end, start, length);
        return TString(data + start, end - start);
    }
};

// The two-character player id packets begin with.
int32_t leadingPlayerId(const TString& data) {
    return static_cast<int32_t>(wire::readNumber(data.text(), 2));
}

void raiseLoginStage(int stage) {
    net_state::loginStage = std::max(net_state::loginStage, stage);
}

// Positions in world tiles: within the level plus the level's place on the map.
double worldX(TKelnoVar* object) {
    return objectLocalX(object) + double{levelTiles} * objectMapColumn(object);
}

double worldY(TKelnoVar* object) {
    return objectLocalY(object) + double{levelTiles} * objectMapRow(object);
}

double squared(double dx, double dy) {
    return dx * dx + dy * dy;
}

// Whether the local player is on the level the server speaks of.
bool onCurrentLevel(TKelnoVar* player) {
    TKelnoVar* level = levelOf(player);
    return level && level == net_state::currentLevel;
}

TKelnoVar* firstWithId(const TList& players, int32_t id) {
    for (int i = 0; i < players.count(); ++i) {
        auto* player = static_cast<TKelnoVar*>(players.get(i));
        if (player && playerId(player) == id) return player;
    }
    return nullptr;
}

// The NPC with that id in the main universe's NPC array; null for id 0 or without a universe.
TKelnoVar* universeNpcById(int32_t id) {
    TScriptUniverse* universe = currentUniverse;
    if (id <= 0 || !universe || !universe->npcs) return nullptr;
    return firstWithId(*universe->npcs, id);
}

// What every player-against-player hit needs besides the reach.
bool playerMayHurt(TKelnoVar* player, TKelnoVar* level, TKelnoVar* attacker) {
    if (playerAlignment(player) >= protectedAlignment || levelNoPlayerKilling(level)) return false;
    const TString guild = playerGuild(player);
    return guild.isEmpty() || guild != playerGuild(attacker);
}

// The first id old id + k (k from offlineIdOffset on) that no entry of the all-players list
// holds. Online ids are two-character numbers, so the result stays far inside 32 bits.
int32_t freeOfflineId(int32_t oldId) {
    const TList& known = knownPlayers();
    std::vector<int64_t> used;
    used.reserve(static_cast<size_t>(known.count()));
    for (int i = 0; i < known.count(); ++i) {
        if (auto* entry = static_cast<TKelnoVar*>(known.get(i))) used.push_back(playerId(entry));
    }
    std::sort(used.begin(), used.end());
    int64_t id = int64_t{oldId} + offlineIdOffset;
    while (std::binary_search(used.begin(), used.end(), id)) ++id;
    return static_cast<int32_t>(id);
}

// A player left: it moves to the all-players list, its unread message to another online player
// of its account, or it stays there as an offline entry under a new id.
void playerLeft(TScriptUniverse& universe, TKelnoVar* player) {
    universe.allPlayers->remove(player);
    TList& known = knownPlayers();
    if (known.count() >= knownPlayersLimit) {
        deleteRemotePlayer(player);
        return;
    }
    universe.triggerEvent("onPlayerLogout", "oi", player, static_cast<int>(playerId(player)));
    setPlayerOnline(player, false);
    known.add(player);

    const TString text = waitingPMText(player);
    if (text.isEmpty()) return;
    if (text.startsWith(massMessageMarker)) {
        setWaitingPMText(player, TString());
        return;
    }
    if (TKelnoVar* heir = findPlayerByAccountInWorld(playerAccount(player), false)) {
        TString merged = waitingPMText(heir);
        if (!merged.isEmpty()) merged += ",";
        merged += text;
        setWaitingPMText(heir, merged);
        setWaitingPMText(player, TString());
        return;
    }
    const int32_t id = freeOfflineId(playerId(player));
    setPlayerId(player, id);
    universe.triggerEvent("onPlayerLogin", "oi", player, static_cast<int>(id));
}

// A player the array does not hold yet arrives; an offline entry of its account hands over its
// unread message.
void playerArrived(TScriptUniverse& universe, int32_t id, Bytes attributes) {
    TKelnoVar* player = newRemotePlayer(id);
    if (!player) return;
    setPlayerOnline(player, true);
    setLastMessageTime(player, getUnixTime());
    universe.allPlayers->add(player);
    applyPlayerAttributes(player, attributes.data, attributes.length);
    if (playerLoggedOff(player)) {
        universe.allPlayers->remove(player);
        deleteRemotePlayer(player);
        return;
    }
    const TString account = playerAccount(player);
    const TList& known = knownPlayers();
    for (int i = 0; i < known.count(); ++i) {
        auto* entry = static_cast<TKelnoVar*>(known.get(i));
        if (!entry || playerAccount(entry) != account) continue;
        const TString text = waitingPMText(entry);
        if (!text.isEmpty()) {
            setWaitingPMText(player, text);
            setWaitingPMText(entry, TString());
            setPlayerLogoutTime(entry, 0);
        }
        break;
    }
    universe.triggerEvent("onPlayerLogin", "oi", player, static_cast<int>(id));
}

// The animation text (name, then after the first "," its parameters) of n bytes at `at`, then
// the shoot parameters as a short string.
void readShotTexts(Bytes d, int at, NetLevelHooks::Shot& shot) {
    const int n = std::max(0, d.small(at));
    const int start = at + 1;
    const int end = std::min(d.length, start + n);
    const char* comma =
        end > start
            ? static_cast<const char*>(std::memchr(d.data + start, ',', static_cast<size_t>(end - start)))
            : nullptr;
    const int nameEnd = comma ? static_cast<int>(comma - d.data) : end;
    shot.animation = d.text(start, nameEnd);
    shot.animationParameters = comma ? d.text(nameEnd + 1, end) : TString();
    const int paramsAt = start + n;
    if (paramsAt < d.length) {
        const int length = std::max(0, d.small(paramsAt));
        shot.shootParameters = d.text(paramsAt + 1, paramsAt + 1 + length);
    }
}

double shotAngle(int step) {
    return step * 2 * std::numbers::pi / shotSteps;
}

double shotVerticalAngle(int step) {
    return step * std::numbers::pi / shotSteps - std::numbers::pi / 2;
}

double shotSpeed(int step) {
    return step * maxShotSpeed / shotSteps;
}

void hitFrom(TClient& client, TKelnoVar* sender, Bytes d, int kind) {
    TKelnoVar* player = client.localPlayer;
    TKelnoVar* level = levelOf(player);
    if (d.length < 3 || !level || waitingForLevel(player) || !canBeHurt(player)) return;

    double pushX = 0;
    double pushY = 0;
    double power = 0;
    if (kind == 0) {
        pushX = (d.at(0) - 96) / 16.0;
        pushY = (d.at(1) - 96) / 16.0;
        power = d.small(2) / 2.0;
    } else {
        power = d.small(0) / 2.0;
        pushX = objectLocalX(player) + centreOffsetX - d.small(1) / 2.0;
        pushY = objectLocalY(player) + centreOffsetY - d.small(2) / 2.0;
    }
    // A byte below 32 is no power: it hurts with none rather than healing.
    power = std::clamp(power, 0.0, 1.0);

    TKelnoVar* attacker = nullptr;
    double distance = 0;
    if (d.length < 6) {
        if (!sender || !playerMayHurt(player, level, sender) || objectLayer(sender) != objectLayer(player))
            return;
        // One hit per player and second.
        const int second = getSecondsOfDay();
        if (second == playerLastHitSecond(sender)) return;
        setPlayerLastHitSecond(sender, second);
        distance = squared(worldX(sender) - worldX(player), worldY(sender) - worldY(player));
        attacker = sender;
    } else {
        TKelnoVar* npc = universeNpcById(static_cast<int32_t>(d.number(3, 3)));
        if (!npc) return;
        double width = 0;
        double height = 0;
        npcTileSize(npc, width, height);
        distance = squared(worldX(npc) + width / 2 - (worldX(player) + centreOffsetX),
                           worldY(npc) + height / 2 - (worldY(player) + centreOffsetY));
    }
    if (distance > reachSquared) return;
    if (kind == 1 && (std::abs(pushX) >= pointHitReach || std::abs(pushY) >= pointHitReach)) return;
    hurtLocalPlayer(player, power, pushX, pushY);
    if (attacker && playerHitPoints(player) <= 0) {
        client.sendPacket(packetId(ClientPacket::killedByPlayer), encodedIdOf(attacker));
    }
}

void shotFrom(TClient& client, TKelnoVar* sender, Bytes d) {
    TKelnoVar* player = client.localPlayer;
    if (d.length < 10 || !onCurrentLevel(player)) return;
    NetLevelHooks::Shot shot;
    shot.x = d.small(3) / 2.0;
    shot.y = d.small(4) / 2.0;
    // The shooter's position is within its own level: the map offsets make it absolute.
    TKelnoVar* shooter = nullptr;
    if (const auto npcId = static_cast<int32_t>(d.number(0, 3)); npcId == 0) {
        if (!sender || objectLayer(sender) != objectLayer(player)) return;
        shooter = sender;
        shot.x += double{levelTiles} * objectMapColumn(sender);
        shot.y += double{levelTiles} * objectMapRow(sender);
    } else {
        TKelnoVar* npc = universeNpcById(npcId);
        if (!npc) return;
        shot.x += double{levelTiles} * objectMapColumn(npc);
        shot.y += double{levelTiles} * objectMapRow(npc);
    }
    shot.z = d.at(5) - 82;
    shot.angle = shotAngle(d.small(6));
    shot.verticalAngle = shotVerticalAngle(d.small(7));
    shot.speed = shotSpeed(d.small(8));
    readShotTexts(d, 9, shot);
    TKelnoVar* projectile = shootProjectile(levelOf(player), shot);
    if (shooter) setProjectileShooter(projectile, shooter);
}

void preciseShotFrom(TClient& client, TKelnoVar* sender, Bytes d) {
    TKelnoVar* player = client.localPlayer;
    if (d.length < 14 || !onCurrentLevel(player)) return;
    NetLevelHooks::Shot shot;
    shot.x = d.signedSixteenths(0) + double{levelTiles} * d.small(6);
    shot.y = d.signedSixteenths(2) + double{levelTiles} * d.small(7);
    shot.z = d.signedSixteenths(4);
    shot.angle = shotAngle(d.small(8));
    shot.verticalAngle = shotVerticalAngle(d.small(9));
    shot.speed = shotSpeed(d.small(10));
    shot.extra = d.signedSixteenths(11) / 16;
    shot.precise = true;
    readShotTexts(d, 13, shot);
    TKelnoVar* projectile = shootProjectile(levelOf(player), shot);
    if (sender) setProjectileShooter(projectile, sender);
}

bool isClientSideAction(const char* action, int length) {
    static constexpr char name[] = "clientside";
    return length == static_cast<int>(sizeof name - 1) && std::memcmp(action, name, sizeof name - 1) == 0;
}

void triggerActionFrom(TClient& client, TKelnoVar* sender, Bytes d) {
    TKelnoVar* player = client.localPlayer;
    TKelnoVar* level = levelOf(player);
    if (d.length <= 5 || !level) return;
    const Bytes text = d.from(5);
    const auto* comma =
        static_cast<const char*>(std::memchr(text.data, ',', static_cast<size_t>(text.length)));
    const int actionLength = comma ? static_cast<int>(comma - text.data) : text.length;
    const int parametersAt = comma ? actionLength + 1 : text.length;

    if (isClientSideAction(text.data, actionLength)) {
        // Only the server may queue client-side actions; a player's is ignored.
        if (!sender) queueClientSideAction(player, text.text(parametersAt, text.length));
        return;
    }
    if (level != net_state::currentLevel || waitingForLevel(player)) return;

    double x = d.small(3) / 2.0;
    double y = d.small(4) / 2.0;
    TKelnoVar* passedSender = sender;
    if (const auto npcId = static_cast<int32_t>(d.number(0, 3)); npcId == 0) {
        if (!sender || objectLayer(sender) != objectLayer(player)) return;
        if (squared(worldX(sender) - worldX(player), worldY(sender) - worldY(player)) > reachSquared) return;
        x += double{levelTiles} * objectMapColumn(sender);
        y += double{levelTiles} * objectMapRow(sender);
    } else {
        TKelnoVar* npc = universeNpcById(npcId);
        if (!npc) return;
        x += double{levelTiles} * objectMapColumn(npc);
        y += double{levelTiles} * objectMapRow(npc);
        passedSender = nullptr;
    }
    TKelnoVar* parameters = newArrayVarFromString(text.text(parametersAt, text.length));
    triggerLocalAction(player, x, y, parameters, text.text(0, actionLength), passedSender, sender == nullptr);
    releaseVar(parameters);
}

}  // namespace

void installPlayerPackets() {}

// --- other players -----------------------------------------------------------------------------

void TClient::onPlayerProperties(const TString& data) {
    if (data.length() < 2 || net_state::loginStage == 0) return;
    raiseLoginStage(4);
    const int32_t id = leadingPlayerId(data);
    if (id == 0) return;
    // Players are kept in the main universe's arrays: without one nobody is made, so nobody is
    // left owned by no list.
    TScriptUniverse* universe = currentUniverse;
    if (!universe || !universe->allPlayers) return;
    const Bytes attributes = Bytes(data).from(2);
    if (TKelnoVar* player = firstWithId(*universe->allPlayers, id)) {
        applyPlayerAttributes(player, attributes.data, attributes.length);
        if (playerLoggedOff(player)) playerLeft(*universe, player);
        return;
    }
    playerArrived(*universe, id, attributes);
}

void TClient::onPlayerShowImgs(const TString& data) {
    if (data.length() < 2 || !onCurrentLevel(localPlayer)) return;
    TKelnoVar* player = findLevelPlayerById(leadingPlayerId(data));
    if (!player) return;
    const Bytes showImgs = Bytes(data).from(2);
    applyShowImgAttributes(player, showImgs.data, showImgs.length);
}

void TClient::onPlayerMuting(const TString& data) {
    if (data.length() < 3) return;
    TKelnoVar* player = findLevelPlayerById(leadingPlayerId(data));
    if (player) setPlayerMuting(player, Bytes(data).small(2) > 0);
}

// --- the local player --------------------------------------------------------------------------

void TClient::onOwnAttributes(const TString& data) {
    raiseLoginStage(1);
    applyOwnAttributes(localPlayer, data);
    firstAttributesPending = false;
}

void TClient::onHurtDirection(const TString& data) {
    if (data.length() < 2 || !onCurrentLevel(localPlayer)) return;
    const Bytes d(data);
    setHurtDirection(localPlayer, d.small(0) / 16.0 - 4, d.small(1) / 16.0 - 4);
}

void TClient::onGhostsNear(const TString& data) {
    if (data.isEmpty()) return;
    setGhostsNear(localPlayer, Bytes(data).small(0) > 0);
}

void TClient::onFreeze(const TString&) {
    if (net_state::freezeIgnored) return;
    setFreezeTime(localPlayer, serverFreezeFrames);
    setActionState(localPlayer, normalActionState);
    if (frozenByServer(localPlayer)) return;
    setFrozenByServer(localPlayer, true);
    sendLook(localPlayer, nullptr);
}

void TClient::onUnfreeze(const TString&) {
    if (net_state::freezeIgnored) return;
    setFreezeTime(localPlayer, -1);
    if (standardAnimationType(localPlayer) == defaultAnimationType) setAnimationStep(localPlayer, 0);
}

// --- combat ------------------------------------------------------------------------------------

void TClient::onPlayerHit(const TString& data, int kind) {
    if (data.length() < 2) return;
    hitFrom(*this, findLevelPlayerById(leadingPlayerId(data)), Bytes(data).from(2), kind);
}

void TClient::onShot(const TString& data) {
    if (data.length() < 2) return;
    shotFrom(*this, findLevelPlayerById(leadingPlayerId(data)), Bytes(data).from(2));
}

void TClient::onPreciseShot(const TString& data) {
    if (data.length() < 2) return;
    preciseShotFrom(*this, findLevelPlayerById(leadingPlayerId(data)), Bytes(data).from(2));
}

void TClient::onTriggerAction(const TString& data) {
    if (data.length() < 2) return;
    const int32_t id = leadingPlayerId(data);
    TKelnoVar* sender = findLevelPlayerById(id);
    // A null sender stands for the server itself: a player's action whose player is not known
    // here must not pass for one.
    if (id != 0 && !sender) return;
    triggerActionFrom(*this, sender, Bytes(data).from(2));
}

void TClient::applyHit(TKelnoVar* sender, const TString& data, int kind) {
    hitFrom(*this, sender, Bytes(data), kind);
}

void TClient::applyShot(TKelnoVar* sender, const TString& data) {
    shotFrom(*this, sender, Bytes(data));
}

void TClient::applyPreciseShot(TKelnoVar* sender, const TString& data) {
    preciseShotFrom(*this, sender, Bytes(data));
}

void TClient::applyTriggerAction(TKelnoVar* sender, const TString& data) {
    triggerActionFrom(*this, sender, Bytes(data));
}

void TClient::testSwordHitByPlayer(TKelnoVar* other) {
    if (net_state::freezeIgnored || !other || other == localPlayer) return;
    if (playerHidden(other) || playerSwordHidden(other) || standardAnimationType(other) == kickAnimationType)
        return;
    const int sprite = objectSpriteNumber(other);
    if (sprite < firstSwordSprite || sprite > lastSwordSprite) return;
    TKelnoVar* level = levelOf(localPlayer);
    if (!level || waitingForLevel(localPlayer) || !canBeHurt(localPlayer) || clientMode != 0) return;
    if (!playerMayHurt(localPlayer, level, other)) return;
    const bool reached = testSwordHit(localPlayer, sprite, playerAnimatedDir(other), worldX(other),
                                      worldY(other), playerSwordPower(other) * 0.5, other);
    // Only a sword that reached may be named as the cause of death.
    if (reached && playerHitPoints(localPlayer) <= 0) {
        sendPacket(packetId(ClientPacket::killedByPlayer), encodedIdOf(other));
    }
}

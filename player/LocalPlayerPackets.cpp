// The local player's packets and datagrams: the server's changes to it (own attributes, freeze,
// hurt direction, ghosts) and the combat events whose workers the datagram exchange shares: hits
// on the local player, the sword test against other players, shots and trigger actions.
//
// The handlers read their packet in place: the workers run over a view of the bytes after the
// sender's id, so a hit, shot or trigger costs no copy of its data.
#include "player/LocalPlayerPackets.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

#include "actors/RemotePlayerPackets.h"
#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "anim/StandardAnimations.h"
#include "anim/TKelnoAni.h"
#include "base/Clock.h"
#include "base/TList.h"
#include "level/TProjectile.h"
#include "level/TServerLevel.h"
#include "net/Dispatch.h"
#include "net/PacketIds.h"
#include "net/TClient.h"
#include "net/Wire.h"
#include "net/hooks.h"
#include "player/ClientSideActions.h"
#include "player/TPlayer.h"
#include "script/TKelnoVar.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"

namespace {

// The datagram kinds handled here, besides the looks (peer_look).
constexpr int hitKind = 21;
constexpr int hitObjectsKind = 25;
constexpr int triggerActionKind = 26;
constexpr int oldShotKind = 28;
constexpr int shotKind = 30;
// The server's freeze: 30 seconds at 20 frames a second.
constexpr int32_t serverFreezeFrames = 600;
// Frames the level-failed state shows.
constexpr int32_t levelFailedFrames = 40;
// The displayed-status mask that shows everything.
constexpr int32_t allStatusBits = 2047;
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

void raiseLoginStage(TClient& client, int stage) {
    client.loginStage = std::max(client.loginStage, stage);
}

// Positions in world tiles of a player or NPC: within the level plus the level's place on the map.
double worldX(TServerPlayer& object) {
    return object.getlocalx() + double{levelTiles} * object.mapX;
}

double worldY(TServerPlayer& object) {
    return object.getlocaly() + double{levelTiles} * object.mapY;
}

double squared(double dx, double dy) {
    return dx * dx + dy * dy;
}

// The local player's level; null while it has none.
TServerLevel* levelOfPlayer(TPlayer* player) {
    return player ? player->level : nullptr;
}

// Whether the local player is on the level the server speaks of.
bool onCurrentLevel(const TClient& client, TPlayer* player) {
    TServerLevel* level = levelOfPlayer(player);
    return level && level == client.currentLevel;
}

// The NPC with that id in the main universe's NPC array; null for id 0 or without a universe.
// The array is the scripts': anything in it that is no NPC is passed over.
TServerNPC* universeNpcById(int32_t id) {
    TScriptUniverse* universe = currentUniverse;
    if (id <= 0 || !universe || !universe->npcs) return nullptr;
    for (int i = 0; i < universe->npcs->count(); ++i) {
        auto* npc = dynamic_cast<TServerNPC*>(static_cast<TKelnoVar*>(universe->npcs->get(i)));
        if (npc && npc->id == id) return npc;
    }
    return nullptr;
}

// The standard type of the object's current animation (1 "def", 3 "kick", ...); -1 without one.
int standardTypeOf(TKaniObject& object) {
    const TKelnoAni* animation = object.getAni();
    return animation ? animation->standardType : -1;
}

// What every player-against-player hit needs besides the reach.
bool playerMayHurt(TPlayer& player, const TServerLevel& level, const TServerPlayer& attacker) {
    if (player.getAlignment() >= protectedAlignment || level.noPKZone) return false;
    return player.guild.isEmpty() || player.guild != attacker.guild;
}

// What a received shot gives the level to make a projectile of: positions in tiles within the
// level (map offsets added), z, the angles in radians, the speed, the extra value (the gravity
// of a precise shot), whether the coordinates were precise, the kani animation with its
// parameters and the shoot parameters.
struct Shot {
    double x = 0;
    double y = 0;
    double z = 0;
    double angle = 0;
    double verticalAngle = 0;
    double speed = 0;
    double extra = 0;
    bool precise = false;
    TString animation;
    TString animationParameters;
    TString shootParameters;
};

// A received shot is never reported back to the server. The shooter, when given, is the player
// the projectile counts as shot by.
void shootInto(TServerLevel* level, const Shot& shot, TServerPlayer* shooter) {
    if (!level) return;
    TProjectile* projectile =
        level->shoot(shot.x, shot.y, shot.z, shot.angle, shot.verticalAngle, shot.speed, shot.extra,
                     shot.precise, shot.animation, shot.animationParameters, shot.shootParameters, false);
    if (projectile && shooter) projectile->setFromPlayer(shooter);
}

// The animation text (name, then after the first "," its parameters) of n bytes at `at`, then
// the shoot parameters as a short string.
void readShotTexts(Bytes d, int at, Shot& shot) {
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

void hitFrom(TClient& client, TServerPlayer* sender, Bytes d, int kind) {
    TPlayer* player = client.localPlayer;
    if (!player) return;
    TServerLevel* level = levelOfPlayer(player);
    if (d.length < 3 || !level || player->levelLoading || !player->canBeHurt()) return;

    double pushX = 0;
    double pushY = 0;
    double power = 0;
    if (kind == 0) {
        pushX = (d.at(0) - 96) / 16.0;
        pushY = (d.at(1) - 96) / 16.0;
        power = d.small(2) / 2.0;
    } else {
        power = d.small(0) / 2.0;
        pushX = player->getlocalx() + centreOffsetX - d.small(1) / 2.0;
        pushY = player->getlocaly() + centreOffsetY - d.small(2) / 2.0;
    }
    // A byte below 32 is no power: it hurts with none rather than healing.
    power = std::clamp(power, 0.0, 1.0);

    TServerPlayer* attacker = nullptr;
    double distance = 0;
    if (d.length < 6) {
        if (!sender || !playerMayHurt(*player, *level, *sender) || sender->layer != player->layer) return;
        // One hit per player and second.
        const int second = getSecondsOfDay();
        if (second == sender->swordHitStamp) return;
        sender->swordHitStamp = second;
        distance = squared(worldX(*sender) - worldX(*player), worldY(*sender) - worldY(*player));
        attacker = sender;
    } else {
        TServerNPC* npc = universeNpcById(static_cast<int32_t>(d.number(3, 3)));
        if (!npc) return;
        const Point2F size = npc->getTileSize();
        const double width = size.x;
        const double height = size.y;
        distance = squared(worldX(*npc) + width / 2 - (worldX(*player) + centreOffsetX),
                           worldY(*npc) + height / 2 - (worldY(*player) + centreOffsetY));
    }
    if (distance > reachSquared) return;
    if (kind == 1 && (std::abs(pushX) >= pointHitReach || std::abs(pushY) >= pointHitReach)) return;
    player->hurt(power, pushX, pushY);
    if (attacker && player->getHP() <= 0) {
        client.sendPacket(packetId(ClientPacket::killedByPlayer), attacker->getIdCode());
    }
}

void shotFrom(TClient& client, TServerPlayer* sender, Bytes d) {
    TPlayer* player = client.localPlayer;
    if (!player) return;
    if (d.length < 10 || !onCurrentLevel(client, player)) return;
    Shot shot;
    shot.x = d.small(3) / 2.0;
    shot.y = d.small(4) / 2.0;
    // The shooter's position is within its own level: the map offsets make it absolute.
    TServerPlayer* shooter = nullptr;
    if (const auto npcId = static_cast<int32_t>(d.number(0, 3)); npcId == 0) {
        if (!sender || sender->layer != player->layer) return;
        shooter = sender;
        shot.x += double{levelTiles} * sender->mapX;
        shot.y += double{levelTiles} * sender->mapY;
    } else {
        TServerNPC* npc = universeNpcById(npcId);
        if (!npc) return;
        shot.x += double{levelTiles} * npc->mapX;
        shot.y += double{levelTiles} * npc->mapY;
    }
    shot.z = d.at(5) - 82;
    shot.angle = shotAngle(d.small(6));
    shot.verticalAngle = shotVerticalAngle(d.small(7));
    shot.speed = shotSpeed(d.small(8));
    readShotTexts(d, 9, shot);
    shootInto(levelOfPlayer(player), shot, shooter);
}

void preciseShotFrom(TClient& client, TServerPlayer* sender, Bytes d) {
    TPlayer* player = client.localPlayer;
    if (!player) return;
    if (d.length < 14 || !onCurrentLevel(client, player)) return;
    Shot shot;
    shot.x = d.signedSixteenths(0) + double{levelTiles} * d.small(6);
    shot.y = d.signedSixteenths(2) + double{levelTiles} * d.small(7);
    shot.z = d.signedSixteenths(4);
    shot.angle = shotAngle(d.small(8));
    shot.verticalAngle = shotVerticalAngle(d.small(9));
    shot.speed = shotSpeed(d.small(10));
    shot.extra = d.signedSixteenths(11) / 16;
    shot.precise = true;
    readShotTexts(d, 13, shot);
    shootInto(levelOfPlayer(player), shot, sender);
}

bool isClientSideAction(const char* action, int length) {
    static constexpr char name[] = "clientside";
    return length == static_cast<int>(sizeof name - 1) && std::memcmp(action, name, sizeof name - 1) == 0;
}

void triggerActionFrom(TClient& client, TServerPlayer* sender, Bytes d) {
    TPlayer* player = client.localPlayer;
    if (!player) return;
    TServerLevel* level = levelOfPlayer(player);
    if (d.length <= 5 || !level) return;
    const Bytes text = d.from(5);
    const auto* comma =
        static_cast<const char*>(std::memchr(text.data, ',', static_cast<size_t>(text.length)));
    const int actionLength = comma ? static_cast<int>(comma - text.data) : text.length;
    const int parametersAt = comma ? actionLength + 1 : text.length;

    if (isClientSideAction(text.data, actionLength)) {
        // Only the server may queue client-side actions; a player's is ignored.
        if (!sender)
            player->queueClientSideAction(
                std::make_unique<TClientSideAction>(text.text(parametersAt, text.length)));
        return;
    }
    if (level != client.currentLevel || player->levelLoading) return;

    double x = d.small(3) / 2.0;
    double y = d.small(4) / 2.0;
    TServerPlayer* passedSender = sender;
    if (const auto npcId = static_cast<int32_t>(d.number(0, 3)); npcId == 0) {
        if (!sender || sender->layer != player->layer) return;
        if (squared(worldX(*sender) - worldX(*player), worldY(*sender) - worldY(*player)) > reachSquared)
            return;
        x += double{levelTiles} * sender->mapX;
        y += double{levelTiles} * sender->mapY;
    } else {
        TServerNPC* npc = universeNpcById(npcId);
        if (!npc) return;
        x += double{levelTiles} * npc->mapX;
        y += double{levelTiles} * npc->mapY;
        passedSender = nullptr;
    }
    TKelnoVar* parameters = machineServices().newArrayVarFromString(text.text(parametersAt, text.length));
    // The level's NPCs take part only in what the server sends: another player's client told its
    // own.
    player->triggerAction(x, y, text.text(0, actionLength), parameters, passedSender, sender == nullptr);
    machineServices().releaseVar(parameters);
}

// What only the players of the local player's level (or map) may do to it.
bool inOwnLevel(TClient& client, TServerPlayer* sender) {
    TPlayer* local = client.localPlayer;
    if (TServerLevel* level = levelOfPlayer(local); level && level->players.indexOf(sender) >= 0) return true;
    // The map's players count only while the local player stands on a map.
    const TList* map = local && local->currentMap ? local->mapPlayers : nullptr;
    return map && map->indexOf(sender) >= 0;
}

// A look changes the sender; the attribute reader then tests its sword against the local player
// (both on the level, on one layer, in the same inner level).
void lookFrom(TClient&, TServerPlayer* sender, const TString& payload, bool mapLook) {
    applyPeerLook(sender, payload, mapLook);
}

}  // namespace

void installLocalPlayerPackets() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    setPacketHandler(ServerPacket::ownAttributes, onOwnAttributes);
    setPacketHandler(ServerPacket::hurtDirection, onHurtDirection);
    setPacketHandler(ServerPacket::playerHit,
                     [](TClient& client, const TString& data) { onPlayerHit(client, data, 0); });
    setPacketHandler(ServerPacket::playerHitFromPoint,
                     [](TClient& client, const TString& data) { onPlayerHit(client, data, 1); });
    setPacketHandler(ServerPacket::triggerAction, onTriggerAction);
    setPacketHandler(ServerPacket::freeze, onFreeze);
    setPacketHandler(ServerPacket::unfreeze, onUnfreeze);
    setPacketHandler(ServerPacket::ghostsNear, onGhostsNear);
    setPacketHandler(ServerPacket::shot, onShot);
    setPacketHandler(ServerPacket::preciseShot, onPreciseShot);
    setPacketHandler(ServerPacket::levelFailed, onLevelFailed);
    setPacketHandler(ServerPacket::clientMode, onClientMode);
    setDatagramHandler(peer_look::kind, onPeerLook);
    setDatagramHandler(peer_look::mapKind, onPeerMapLook);
    setDatagramHandler(hitKind, onPeerHit);
    setDatagramHandler(hitObjectsKind, onPeerHitObjects);
    setDatagramHandler(triggerActionKind, onPeerTriggerAction);
    setDatagramHandler(oldShotKind, onPeerOldShot);
    setDatagramHandler(shotKind, onPeerShot);
}

// --- the local player --------------------------------------------------------------------------

void onLevelFailed(TClient& client, const TString&) {
    if (TPlayer* player = client.localPlayer) {
        player->levelFailed = true;
        player->levelFailedFrames = levelFailedFrames;
    }
}

void onClientMode(TClient& client, const TString& data) {
    if (data.isEmpty()) return;
    const int previous = client.clientMode;
    client.clientMode = static_cast<unsigned char>(data.charAt(0)) - 32;
    if (previous == 1 || client.clientMode == 1) return;
    if (TPlayer* player = client.localPlayer) player->showstats = allStatusBits;
}

void onOwnAttributes(TClient& client, const TString& data) {
    raiseLoginStage(client, 1);
    if (TPlayer* player = client.localPlayer) player->applyAttributes(data);
    client.firstAttributesPending = false;
}

void onHurtDirection(TClient& client, const TString& data) {
    TPlayer* player = client.localPlayer;
    if (!player || data.length() < 2 || !onCurrentLevel(client, player)) return;
    const Bytes d(data);
    player->hurtdx = d.small(0) / 16.0 - 4;
    player->hurtdy = d.small(1) / 16.0 - 4;
}

void onGhostsNear(TClient& client, const TString& data) {
    TPlayer* player = client.localPlayer;
    if (!player || data.isEmpty()) return;
    player->ghostsNear = Bytes(data).small(0) > 0;
}

void onFreeze(TClient& client, const TString&) {
    TPlayer* player = client.localPlayer;
    if (!player || client.freezeIgnored) return;
    player->setFreezeTime(serverFreezeFrames);
    player->setActionState(ActionState::normal);
    if (player->frozenByServer) return;
    player->frozenByServer = true;
    player->sendLook(nullptr);
}

void onUnfreeze(TClient& client, const TString&) {
    TPlayer* player = client.localPlayer;
    if (!player || client.freezeIgnored) return;
    player->setFreezeTime(-1);
    if (standardTypeOf(*player) == standard_type::def) {
        player->anistep = 0;
        player->onKaniStepChanged();
    }
}

// --- combat ------------------------------------------------------------------------------------

void onPlayerHit(TClient& client, const TString& data, int kind) {
    if (data.length() < 2) return;
    hitFrom(client, client.findLevelPlayerById(leadingPlayerId(data)), Bytes(data).from(2), kind);
}

void onShot(TClient& client, const TString& data) {
    if (data.length() < 2) return;
    shotFrom(client, client.findLevelPlayerById(leadingPlayerId(data)), Bytes(data).from(2));
}

void onPreciseShot(TClient& client, const TString& data) {
    if (data.length() < 2) return;
    preciseShotFrom(client, client.findLevelPlayerById(leadingPlayerId(data)), Bytes(data).from(2));
}

void onTriggerAction(TClient& client, const TString& data) {
    if (data.length() < 2) return;
    const int32_t id = leadingPlayerId(data);
    TServerPlayer* sender = client.findLevelPlayerById(id);
    // A null sender stands for the server itself: a player's action whose player is not known
    // here must not pass for one.
    if (id != 0 && !sender) return;
    triggerActionFrom(client, sender, Bytes(data).from(2));
}

void applyHit(TClient& client, TServerPlayer* sender, const TString& data, int kind) {
    hitFrom(client, sender, Bytes(data), kind);
}

void applyShot(TClient& client, TServerPlayer* sender, const TString& data) {
    shotFrom(client, sender, Bytes(data));
}

void applyPreciseShot(TClient& client, TServerPlayer* sender, const TString& data) {
    preciseShotFrom(client, sender, Bytes(data));
}

void applyTriggerAction(TClient& client, TServerPlayer* sender, const TString& data) {
    triggerActionFrom(client, sender, Bytes(data));
}

void testSwordHitByPlayer(TClient& client, TServerPlayer* other) {
    TPlayer* localPlayer = client.localPlayer;
    if (client.freezeIgnored || !localPlayer || !other || other == localPlayer) return;
    if (other->getHidden() || other->getSwordHidden() || standardTypeOf(*other) == standard_type::kick)
        return;
    const int sprite = other->getSpriteNumber();
    if (sprite < firstSwordSprite || sprite > lastSwordSprite) return;
    const TServerLevel* level = levelOfPlayer(localPlayer);
    if (!level || localPlayer->levelLoading || !localPlayer->canBeHurt() || client.clientMode != 0) return;
    if (!playerMayHurt(*localPlayer, *level, *other)) return;
    const bool reached = localPlayer->testSwordHitFrom(sprite, other->getAnimatedDir(), worldX(*other),
                                                       worldY(*other), other->getSwordPower() * 0.5);
    // Only a sword that reached may be named as the cause of death.
    if (reached && localPlayer->getHP() <= 0) {
        client.sendPacket(packetId(ClientPacket::killedByPlayer), other->getIdCode());
    }
}

// --- datagrams ---------------------------------------------------------------------------------

void onPeerLook(TClient& client, TServerPlayer* sender, const TString& payload) {
    lookFrom(client, sender, payload, false);
}

void onPeerMapLook(TClient& client, TServerPlayer* sender, const TString& payload) {
    lookFrom(client, sender, payload, true);
}

void onPeerHit(TClient& client, TServerPlayer* sender, const TString& payload) {
    if (inOwnLevel(client, sender)) applyHit(client, sender, payload, 0);
}

void onPeerHitObjects(TClient& client, TServerPlayer* sender, const TString& payload) {
    if (inOwnLevel(client, sender)) applyHit(client, sender, payload, 1);
}

void onPeerTriggerAction(TClient& client, TServerPlayer* sender, const TString& payload) {
    if (inOwnLevel(client, sender)) applyTriggerAction(client, sender, payload);
}

void onPeerOldShot(TClient& client, TServerPlayer* sender, const TString& payload) {
    if (inOwnLevel(client, sender)) applyShot(client, sender, payload);
}

void onPeerShot(TClient& client, TServerPlayer* sender, const TString& payload) {
    if (inOwnLevel(client, sender)) applyPreciseShot(client, sender, payload);
}

// The global script functions that deal hits: to a player (the local player is hurt here, another
// player through the server), to an NPC of the script world, and at a point; and the level's
// no-player-killing switch. Positions are world tiles. The hits only change state and queue
// events ("washitnpc", "playerhurt"): no script runs inside the call, so a hit that leads a
// script to delete its NPC or weapon takes effect when those events are processed.
#include <cstdint>
#include <span>

#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "client/SessionState.h"
#include "level/TServerLevel.h"
#include "net/TClient.h"
#include "player/LocalTPlayer.h"
#include "player/PlayerScriptFunctions.h"
#include "player/TPlayer.h"
#include "script/ScriptConversions.h"
#include "script/ScriptNative.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"

namespace {

using Args = std::span<const TNativeValue>;

// The index of hitplayer that names the player the running NPC belongs to.
constexpr int kOwningPlayer = -1;
// A body's centre lies this far right of and below its position (tiles).
constexpr double kBodyCentreX = 1.5;
constexpr double kBodyCentreY = 2.0;
// Tiles per level side: a world position is the level's plus 64 per map column and row.
constexpr double kLevelTiles = TServerLevel::kSize;

TServerNPC* currentServerNPC() {
    return dynamic_cast<TServerNPC*>(static_cast<TKelnoVar*>(currentNPC));
}

// Whole hearts' halves: the script's integer reading of the power, saturated, so that a power far
// beyond any count (1e300, infinity) is the largest one and NaN none.
int32_t wholePower(double power) {
    return scriptNumberToInt(power);
}

// The player (or NPC) hitplayer aims at: a weapon's owning player is the local player, an
// animation's script NPC's the object that plays it, any other NPC's the NPC itself; from 0 on
// the entries of the script world's players.
TServerPlayer* hitTarget(TServerNPC& npc, int index, TPlayer& local) {
    if (index == kOwningPlayer && npc.isWeapon) return &local;
    if (index < kOwningPlayer) return nullptr;
    return dynamic_cast<TServerPlayer*>(npc.getUniversePlayer(index));
}

TNativeValue hitPlayerFunction(Args args) {
    TPlayer* local = scriptLocalPlayer();
    TServerNPC* npc = currentServerNPC();
    if (!local || !local->level || !npc) return {};
    TServerPlayer* target = hitTarget(*npc, argument(args, 0).asInt(), *local);
    if (!target) return {};
    const double power = argument(args, 1).asNumber();
    const double x = argument(args, 2).asNumber();
    const double y = argument(args, 3).asNumber();

    if (target == local) {
        const double dx = local->getlocalx() + kLevelTiles * local->mapLevelX + kBodyCentreX - x;
        const double dy = local->getlocaly() + kLevelTiles * local->mapLevelY + kBodyCentreY - y;
        local->hurt(wholePower(power) * 0.5, dx, dy);
        return {};
    }
    if (auto* hitNpc = dynamic_cast<TServerNPC*>(target)) {
        if (!hitNpc->isWeapon) hitNpc->hit(power, x, y);
        return {};
    }
    TClient* client = currentClient();
    if (!client || target->getIsHurt() || target->getDead() || target->id < 1) return {};
    // The server names the attacker only when it knows the NPC: one of the local level's.
    TServerPlayer* sender = local->level->npcs.indexOf(npc) >= 0 ? npc : nullptr;
    client->sendHitPlayer(target, sender, x, y, wholePower(power));
    return {};
}

TNativeValue hitNpcFunction(Args args) {
    TScriptUniverse* universe = currentUniverse;
    const int index = argument(args, 0).asInt();
    if (!universe || !universe->npcs || index < 0 || index >= universe->npcs->count()) return {};
    auto* npc = dynamic_cast<TServerNPC*>(static_cast<TKelnoVar*>(universe->npcs->get(index)));
    if (npc)
        npc->hit(argument(args, 1).asNumber(), argument(args, 2).asNumber(), argument(args, 3).asNumber());
    return {};
}

// A weapon's hit never hurts its own player and goes to the server without it (the server does
// not know the weapon as an NPC).
TNativeValue hitObjectsFunction(Args args) {
    TServerNPC* npc = currentServerNPC();
    TPlayer* local = scriptLocalPlayer();
    if (!npc || !local) return {};
    const bool fromWeapon = npc->isWeapon;
    const double power = argument(args, 0).asNumber();
    const double x = argument(args, 1).asNumber();
    const double y = argument(args, 2).asNumber();
    local->hitObjects(power, x, y, fromWeapon);
    if (TClient* client = currentClient()) {
        client->sendHitObjects(power, x - kLevelTiles * local->mapLevelX, y - kLevelTiles * local->mapLevelY,
                               fromWeapon ? nullptr : npc);
    }
    return {};
}

TNativeValue noPlayerKillingFunction(Args) {
    TPlayer* local = scriptLocalPlayer();
    if (local && local->level) local->level->noPKZone = true;
    return {};
}

}  // namespace

void registerCombatFunctions() {
    new TScriptProperty("hitplayer", 'v', "iddd", hitPlayerFunction);
    new TScriptProperty("hitnpc", 'v', "iddd", hitNpcFunction);
    new TScriptProperty("hitobjects", 'v', "ddd", hitObjectsFunction);
    new TScriptProperty("noplayerkilling", 'v', "", noPlayerKillingFunction);
}

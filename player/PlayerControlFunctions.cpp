// The global script functions and variables that steer a player: freezing and hiding it, its
// default movement and built-in features, whether its weapons work, standing it on an NPC, what
// it carries and the local player's flags. While the server controls the player (the
// server-control flag of the connection) scripts may neither freeze it, hide its sword nor change
// its default movement; hiding the player itself stays theirs.
#include <cmath>
#include <cstdint>
#include <span>

#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "net/TClient.h"
#include "player/LocalTPlayer.h"
#include "player/PlayerRules.h"
#include "player/PlayerScriptFunctions.h"
#include "player/TPlayer.h"
#include "script/ScriptNative.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"

namespace {

using Args = std::span<const TNativeValue>;

// Every feature bit (allfeatures).
constexpr int32_t kAllFeatures = 0xFFFF;
// A script's freeze and hiding last at most this long.
constexpr double kLongestSeconds = 30;
constexpr double kFramesPerSecond = 20;

// The carry sprites of the built-in carriable objects.
namespace carry_sprite {
constexpr int32_t bush = 261;
constexpr int32_t sign = 267;
constexpr int32_t vase = 265;
constexpr int32_t stone = 263;
constexpr int32_t blackStone = 239;
}  // namespace carry_sprite

// The kind of object attachplayertoobj stands the player on: only NPCs.
constexpr int kAttachToNPC = 0;

TServerPlayer* currentServerPlayer() {
    return dynamic_cast<TServerPlayer*>(static_cast<TKelnoVar*>(currentPlayer));
}

bool serverControlsPlayer() {
    return serverControlsMovement();
}

// --- freezing and hiding ---------------------------------------------------------------------------

TNativeValue freezePlayerFunction(Args args) {
    if (serverControlsPlayer()) return {};
    auto* player = dynamic_cast<TPlayer*>(currentServerPlayer());
    if (!player) return {};
    player->setFreezeTime(framesOfSeconds(argument(args, 0).asNumber()));
    player->setActionState(ActionState::normal);
    return {};
}

TNativeValue hidePlayerFunction(Args args) {
    if (TPlayer* player = scriptLocalPlayer())
        player->blinkFrames = framesOfSeconds(argument(args, 0).asNumber());
    return {};
}

TNativeValue hideSwordFunction(Args args) {
    if (serverControlsPlayer()) return {};
    if (TPlayer* player = scriptLocalPlayer())
        player->flashFrames = framesOfSeconds(argument(args, 0).asNumber());
    return {};
}

template <bool On>
TNativeValue setDefaultMovementFunction(Args) {
    if (serverControlsPlayer()) return {};
    if (TServerPlayer* player = currentServerPlayer()) player->setDefaultMovement(On);
    return {};
}

// --- features ----------------------------------------------------------------------------------------

TNativeValue enableFeaturesFunction(Args args) {
    if (TServerPlayer* player = currentServerPlayer())
        player->setEnabledFeatures(static_cast<int32_t>(argument(args, 0).asUInt() & kAllFeatures));
    return {};
}

template <int32_t Bit, bool On>
TNativeValue switchFeatureFunction(Args) {
    TServerPlayer* player = currentServerPlayer();
    if (!player) return {};
    const int32_t features = player->getEnabledFeatures();
    player->setEnabledFeatures(On ? (features | Bit) : (features & (kAllFeatures & ~Bit)));
    return {};
}

template <bool On>
TNativeValue setWeaponsEnabledFunction(Args) {
    if (TServerPlayer* player = currentServerPlayer()) player->setWeaponsEnabled(On);
    return {};
}

bool readWeaponsEnabled(TKelnoVar*) {
    TServerPlayer* player = currentServerPlayer();
    return player && player->getWeaponsEnabled();
}

void writeWeaponsEnabled(TKelnoVar*, bool value) {
    if (TServerPlayer* player = currentServerPlayer()) player->setWeaponsEnabled(value);
}

int readAllFeatures(TKelnoVar*) {
    return kAllFeatures;
}

// --- standing on an NPC --------------------------------------------------------------------------

TNativeValue attachPlayerToObjectFunction(Args args) {
    auto* player = dynamic_cast<TPlayer*>(currentServerPlayer());
    TScriptUniverse* universe = currentUniverse;
    if (!player || !player->level || !universe || !universe->npcs) return {};
    if (argument(args, 0).asInt() != kAttachToNPC) return {};
    const int32_t id = argument(args, 1).asInt();
    for (int i = 0; i < universe->npcs->count(); ++i) {
        auto* npc = dynamic_cast<TServerNPC*>(static_cast<TKelnoVar*>(universe->npcs->get(i)));
        if (!npc || npc->id != id) continue;
        // The player refuses an NPC that stands on it (directly or through others): the two
        // would follow each other round.
        player->attachToObject(npc);
        break;
    }
    return {};
}

TNativeValue detachPlayerFunction(Args) {
    auto* player = dynamic_cast<TPlayer*>(currentServerPlayer());
    if (player && player->getAttachedTo()) player->detach();
    return {};
}

// --- what is carried, and the local player's flags -------------------------------------------------

bool readCarriesNPC(TKelnoVar*) {
    TServerPlayer* player = currentServerPlayer();
    return player && player->carriedNPC.get() != nullptr;
}

template <int32_t Sprite>
bool readCarries(TKelnoVar*) {
    TServerPlayer* player = currentServerPlayer();
    return player && player->getCarrySprite() == Sprite;
}

bool readIsCarrying(TKelnoVar*) {
    TPlayer* player = scriptLocalPlayer();
    return player && player->carrying;
}

// The server allows the spin attack through its status flag (PlayerActions.cpp).
bool readCanSpin(TKelnoVar*) {
    TPlayer* player = scriptLocalPlayer();
    return player && player->serverStatusFlag;
}

bool readGhostsNear(TKelnoVar*) {
    TPlayer* player = scriptLocalPlayer();
    return player && player->ghostsNear;
}

}  // namespace

int framesOfSeconds(double seconds) {
    const double held = seconds > kLongestSeconds ? kLongestSeconds : (seconds > 0 ? seconds : 0);
    return static_cast<int>(std::floor(held * kFramesPerSecond + 0.0001));
}

void registerControlFunctions() {
    using player_rules::kFeatureItemList;
    using player_rules::kFeatureMap;
    using player_rules::kFeaturePause;

    new TScriptProperty("freezeplayer", 'v', "d", freezePlayerFunction);
    new TScriptProperty("hideplayer", 'v', "d", hidePlayerFunction);
    new TScriptProperty("hidesword", 'v', "d", hideSwordFunction);
    new TScriptProperty("enabledefmovement", 'v', "", setDefaultMovementFunction<true>);
    new TScriptProperty("disabledefmovement", 'v', "", setDefaultMovementFunction<false>);

    new TScriptProperty("enablefeatures", 'v', "u", enableFeaturesFunction);
    new TScriptProperty("enablemap", 'v', "", switchFeatureFunction<kFeatureMap, true>);
    new TScriptProperty("disablemap", 'v', "", switchFeatureFunction<kFeatureMap, false>);
    new TScriptProperty("enablepause", 'v', "", switchFeatureFunction<kFeaturePause, true>);
    new TScriptProperty("disablepause", 'v', "", switchFeatureFunction<kFeaturePause, false>);
    new TScriptProperty("enableselectweapons", 'v', "", switchFeatureFunction<kFeatureItemList, true>);
    new TScriptProperty("disableselectweapons", 'v', "", switchFeatureFunction<kFeatureItemList, false>);
    new TScriptProperty("allfeatures", 'i', readAllFeatures, nullptr);
    new TScriptProperty("enableweapons", 'v', "", setWeaponsEnabledFunction<true>);
    new TScriptProperty("disableweapons", 'v', "", setWeaponsEnabledFunction<false>);
    new TScriptProperty("weaponsenabled", 'b', readWeaponsEnabled, writeWeaponsEnabled);

    new TScriptProperty("attachplayertoobj", 'v', "ii", attachPlayerToObjectFunction);
    new TScriptProperty("detachplayer", 'v', "", detachPlayerFunction);

    new TScriptProperty("carriesnpc", 'b', readCarriesNPC, nullptr);
    new TScriptProperty("carriesbush", 'b', readCarries<carry_sprite::bush>, nullptr);
    new TScriptProperty("carriessign", 'b', readCarries<carry_sprite::sign>, nullptr);
    new TScriptProperty("carriesvase", 'b', readCarries<carry_sprite::vase>, nullptr);
    new TScriptProperty("carriesstone", 'b', readCarries<carry_sprite::stone>, nullptr);
    new TScriptProperty("carriesblackstone", 'b', readCarries<carry_sprite::blackStone>, nullptr);
    new TScriptProperty("iscarrying", 'b', readIsCarrying, nullptr);
    new TScriptProperty("canspin", 'b', readCanSpin, nullptr);
    new TScriptProperty("ghostsnear", 'b', readGhostsNear, nullptr);
}

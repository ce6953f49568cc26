// What the NPC code asks of the local player: putting an NPC into the player's level, the body
// box test, the world-map level check, the carried NPC, the sparring start point, and whether a
// hit may hurt the player.
#include <cmath>

#include "anim/StandardAnimations.h"
#include "anim/TKelnoAni.h"
#include "base/hooks.h"
#include "client/hooks.h"
#include "level/TServerLevel.h"
#include "net/hooks.h"
#include "player/PlayerRules.h"
#include "player/TPlayer.h"

namespace {
constexpr double kSide = TServerLevel::kSize;

TPlayer* localOf(TKelnoVar* player) {
    return dynamic_cast<TPlayer*>(player);
}

}  // namespace

void TPlayer::putNPCInLevel(TKelnoVar* npc) {
    addNPCToLevel(npc);
}

bool TPlayer::testBodyRect(double x, double y, double width, double height) {
    if (playState == PlayState::menuOpen && (enabledFeatures & player_rules::kFeaturePause) != 0)
        return false;
    // A sleeping player is not touched.
    if (TKelnoAni* ani = getAni(); ani && ani->standardType == standard_type::sleep) return false;
    const double left = getlocalx() + kSide * mapLevelX + 0.5;
    const double top = getlocaly() + kSide * mapLevelY + 1.0;
    const double right = left + 2.0;
    const double bottom = top + 2.0;
    if (width <= 0 && height <= 0) return left <= x && x < right && top <= y && y < bottom;
    return x + width > left && x < right && y + height > top && y < bottom;
}

void TPlayer::checkMapLevel(bool keepPosition) {
    warpToMapPosition(keepPosition, false);
}

void TPlayer::setSparringStart() {
    sparringLevel = levelName;
    sparringX = getlocalx();
    sparringY = getlocaly();
    sparringDir = getdir();
}

bool TPlayer::canBeHurt() {
    if (clientNetwork().serverControlsMovement()) return false;
    if (actionState == ActionState::hurt || playState == PlayState::dead) return false;
    if (actionState == ActionState::swimming) return false;
    const double hearts = getHP();
    if (std::isnan(hearts) || hearts <= 0) return false;
    if (hasClientConnection() && frozenByServer) return false;
    if (playState == PlayState::playing) return true;
    if (playState != PlayState::menuOpen) return false;
    const bool pauses = (enabledFeatures & player_rules::kFeaturePause) != 0;
    return !(pauses && (!level || !level->noPause));
}

void TPlayer::installNPCServiceHooks() {
    LocalPlayerHooks& hooks = localPlayerHooks();
    hooks.putNPCInLevel = [](TKelnoVar* player, TKelnoVar* npc) {
        if (TPlayer* p = localOf(player)) p->putNPCInLevel(npc);
    };
    hooks.testBodyRect = [](TKelnoVar* player, double x, double y, double width, double height) {
        TPlayer* p = localOf(player);
        return p && p->testBodyRect(x, y, width, height);
    };
    hooks.checkMapLevel = [](TKelnoVar* player, bool keepPosition) {
        if (TPlayer* p = localOf(player)) p->checkMapLevel(keepPosition);
    };
    hooks.carriedNPC = [](TKelnoVar* player) -> TKelnoVar* {
        TPlayer* p = localOf(player);
        return p ? p->carriedNPC : nullptr;
    };
    // The carrying flag follows: an NPC taken up is carried, dropping it carries nothing.
    hooks.setCarriedNPC = [](TKelnoVar* player, TKelnoVar* npc) {
        TPlayer* p = localOf(player);
        if (!p) return;
        p->setCarriedNPC(npc);
        p->setCarrying(npc != nullptr);
    };
    hooks.setSparringStart = [](TKelnoVar* player) {
        if (TPlayer* p = localOf(player)) p->setSparringStart();
    };
    netLocalPlayerHooks().canBeHurt = [](TKelnoVar* player) {
        TPlayer* p = localOf(player);
        return p && p->canBeHurt();
    };
}

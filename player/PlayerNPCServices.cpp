// What the NPC code asks of the local player: putting an NPC into the player's level, the body
// box test, the world-map level check, the carried NPC, the sparring start point, and whether a
// hit may hurt the player.
#include <cmath>

#include "anim/StandardAnimations.h"
#include "anim/TKelnoAni.h"
#include "client/hooks.h"
#include "level/TServerLevel.h"
#include "net/TClient.h"
#include "player/PlayerRules.h"
#include "player/TPlayer.h"

namespace {
constexpr double kLevelSide = TServerLevel::kSize;

}  // namespace

void TPlayer::putNPCInLevel(TKelnoVar* npc) {
    addNPCToLevel(npc);
}

bool TPlayer::testBodyRect(double x, double y, double width, double height) {
    if (playState == PlayState::menuOpen && (enabledFeatures & player_rules::kFeaturePause) != 0)
        return false;
    // A sleeping player is not touched.
    if (TKelnoAni* ani = getAni(); ani && ani->standardType == standard_type::sleep) return false;
    const double left = getlocalx() + kLevelSide * mapLevelX + 0.5;
    const double top = getlocaly() + kLevelSide * mapLevelY + 1.0;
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
    if (serverControlsMovement()) return false;
    if (actionState == ActionState::hurt || playState == PlayState::dead) return false;
    if (actionState == ActionState::swimming) return false;
    const double hearts = getHP();
    if (std::isnan(hearts) || hearts <= 0) return false;
    if (currentClient() && frozenByServer) return false;
    if (playState == PlayState::playing) return true;
    if (playState != PlayState::menuOpen) return false;
    const bool pauses = (enabledFeatures & player_rules::kFeaturePause) != 0;
    return !(pauses && (!level || !level->noPause));
}

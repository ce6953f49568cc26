// Being hurt and the ground under the player: a hit and its push-back (hurt, hurtStep), the
// hearts rules with dying (changeHearts), water and lava (updateSwimming), harmful tiles
// (testHarmfulGround), chairs and beds (testSeats), and the water rule for what the player
// pushes or pulls (moveObjectBy).
//
// Ground tests look at the body point, (x + 1.5, y + 2) in map tiles, of the effective level.
// Counters are frames of 1/20 s.
#include <algorithm>
#include <array>
#include <cmath>

#include "actors/TServerNPC.h"
#include "anim/StandardAnimations.h"
#include "anim/TKelnoAni.h"
#include "base/Log.h"
#include "client/hooks.h"
#include "level/TServerLevel.h"
#include "level/TileTypes.h"
#include "net/TClient.h"
#include "player/PlayerRules.h"
#include "player/TPlayer.h"
#include "script/ScriptEvent.h"

namespace {

using player_rules::kActionStateAttribute;
using player_rules::Offset;

constexpr auto kPlayerHurtEvent = static_cast<script_event>(4);
constexpr auto kPlayerDiesEvent = static_cast<script_event>(5);

// A hit lasts this many frames; the push acts while the counter is at least kPushUntil, so for
// the first five frames.
constexpr int32_t kHurtFrames = 40;
constexpr int32_t kPushUntil = 35;

// Half a heart is lost once the player has stood on harmful ground for more frames than this.
constexpr int32_t kHarmfulGroundFrames = 100;
constexpr double kHarmfulGroundLoss = 0.5;

constexpr double kBodyX = 1.5;
constexpr double kBodyY = 2.0;
constexpr double kNudge = 0.0001;

// Around the position a push-back would take: three points each on the top, left, bottom and
// right of the body.
constexpr std::array<Offset, 12> kPushProbes{{
    {0.6, 1.1},
    {1.5, 1.1},
    {2.4, 1.1},
    {0.6, 1.1},
    {0.6, 2.0},
    {0.6, 2.9},
    {0.6, 2.9},
    {1.5, 2.9},
    {2.4, 2.9},
    {2.4, 1.1},
    {2.4, 2.0},
    {2.4, 2.9},
}};

// A local player of a ghost or observer connection is neither hurt nor swims.
bool ghostOrObserver() {
    const int type = player_rules::connectionClientType();
    return type == 1 || type == 2;
}

// Starts a standard animation under its current name (a script may have replaced it); the one
// already running is left as it is, so a step that asks every frame does not restart it.
void startStandardAnimation(TPlayer& player, int index) {
    const TString& replacement = standardAniReplacement(index);
    const TString& name = replacement.isEmpty() ? standardAniName(index) : replacement;
    TKelnoAni* ani = player.getAni();
    if (ani && !player.aniPending && !player.stepFixed && ani->name == name) return;
    player.setAni(name);
}

void changeActionState(TPlayer& player, int32_t state) {
    if (player.actionState == state) return;
    player.actionState = state;
    player.markChanged(kActionStateAttribute);
}

// Paused by the pause menu: damage stays off unless the level keeps it on.
bool pausedByMenu(TPlayer& player) {
    return player.playState == PlayState::menuOpen &&
           (player.enabledFeatures & player_rules::kFeaturePause) != 0 &&
           !(player.level && player.level->noPause);
}

bool isHarmfulType(int32_t type) {
    return type == tiletypes::kHarmful || type == tiletypes::kHarmfulGroundEffect || type == tiletypes::kLava;
}

}  // namespace

void TPlayer::hurt(double power, double dx, double dy) {
    if (serverControlsMovement() || !canBeHurt() || ghostOrObserver()) return;
    if (!std::isfinite(power)) {
        logMessage(TString("A hit without a usable power was ignored"), 1, 0, 0, "player");
        return;
    }
    // A push that is no number pushes the default way.
    if (!std::isfinite(dx) || !std::isfinite(dy)) dx = dy = 0;

    startStandardAnimation(*this, standard_ani::hurt);
    changeActionState(*this, ActionState::hurt);
    actionCounter = kHurtFrames;
    changeHearts(-power, false);

    hurtpower = power;
    hurtdx = dx;
    hurtdy = dy;
    if (hurtdx == 0 && hurtdy == 0) hurtdx = 1;
    // Scaled down first, so a push far too long for its length to be a number still becomes a
    // unit: the push-back moves at most one tile a frame.
    const double scale = std::max(std::abs(hurtdx), std::abs(hurtdy));
    hurtdx /= scale;
    hurtdy /= scale;
    const double length = std::hypot(hurtdx, hurtdy);
    hurtdx /= length;
    hurtdy /= length;
    triggerEventWithObject(kPlayerHurtEvent, nullptr);
}

void TPlayer::hurtStep() {
    if (playState != PlayState::playing) return;
    TServerLevel* here = getEffectiveLevel();
    if (!here) return;
    --actionCounter;
    if (actionCounter < 1) changeActionState(*this, ActionState::normal);
    if (actionCounter >= kPushUntil) {
        const double newX = getlocalx() + hurtdx;
        const double newY = getlocaly() + hurtdy;
        const double worldX = newX + kLevelSize * mapX;
        const double worldY = newY + kLevelSize * mapY;
        bool blocked = false;
        for (const Offset& probe : kPushProbes) {
            if (here->isWallAt(worldX + probe.x, worldY + probe.y, false)) {
                blocked = true;
                break;
            }
        }
        if (!blocked) {
            setlocalx(newX);
            setlocaly(newY);
        }
    } else {
        hurtdx = 0;
        hurtdy = 0;
    }
}

void TPlayer::changeHearts(double delta, bool force) {
    if (serverControlsMovement() || levelLoading) return;
    if (std::isnan(delta)) {
        logMessage(TString("A change of hearts that is no number was ignored"), 1, 0, 0, "player");
        return;
    }
    updateSwimming();
    if (delta < 0 && !force && (pausedByMenu(*this) || actionState == ActionState::swimming)) return;
    if (delta > 0 && getAlignment() <= 39) return;
    if (delta < 0) blinkFrames = -1;

    double hearts = getHP() + delta;
    if (hearts > getMaxHP()) hearts = getMaxHP();
    if (hearts <= 0) {
        hearts = 0;
        // A player already dead dies no second time: the event and the reset come once a death.
        if (playState != PlayState::dead) {
            rideState = RideState::notRiding;
            changeActionState(*this, ActionState::normal);
            actionCounter = 0;
            playState = PlayState::dead;
            if (getDefaultMovement()) startStandardAnimation(*this, standard_ani::dead);
            triggerEventWithObject(kPlayerDiesEvent, nullptr);
            // (With default movement the weapons' show-images go here, once they exist.)
        }
    }
    setHP(hearts);
    // Damage ends a pause or an open menu.
    if (delta < 0 && playState == PlayState::menuOpen) playState = PlayState::playing;
}

void TPlayer::resumePlay() {
    if (playState == PlayState::menuOpen) playState = PlayState::playing;
    updateSwimming();
}

void TPlayer::updateSwimming() {
    if (serverControlsMovement()) return;
    if (actionState == ActionState::swordSwing || actionState == ActionState::jumping) return;
    if (freezetime >= 0 || !getDefaultMovement() || ghostOrObserver()) return;
    TServerLevel* here = getEffectiveLevel();
    if (!here) return;
    const double bodyX = getWorldX() + kBodyX;
    const double bodyY = getWorldY() + kBodyY;
    if (here->isWaterAt(bodyX, bodyY)) {
        if (actionState != ActionState::swimming) {
            // Pressing against the bank at the spot it went in from is no new start.
            const bool sameSpot = getlocalx() == swimStartX && getlocaly() == swimStartY;
            if (!(sameSpot && actionState == ActionState::pressing)) {
                swimStartX = getlocalx();
                swimStartY = getlocaly();
            }
        }
        changeActionState(*this, ActionState::swimming);
        startStandardAnimation(*this, here->getTileTypeAt(bodyX, bodyY) == tiletypes::kLava
                                          ? standard_ani::lava
                                          : standard_ani::swim);
    } else if (actionState == ActionState::swimming) {
        changeActionState(*this, ActionState::normal);
    }
}

void TPlayer::testHarmfulGround() {
    TServerLevel* here = getEffectiveLevel();
    if (!here || !isHarmfulType(here->getTileTypeAt(getWorldX() + kBodyX, getWorldY() + kBodyY))) {
        badGroundFrames = 0;
        return;
    }
    ++badGroundFrames;
    if (badGroundFrames > kHarmfulGroundFrames) {
        // Forced: lava hurts a swimmer too.
        changeHearts(-kHarmfulGroundLoss, true);
        badGroundFrames = 0;
    }
}

void TPlayer::testSeats() {
    if (serverControlsMovement()) return;
    TServerLevel* here = getEffectiveLevel();
    if (!here) return;
    const double x = getWorldX();
    const double y = getWorldY();
    const bool free =
        (actionState == ActionState::normal || actionState == ActionState::pressing) && !carrying;
    if (here->getTileTypeAt(x + kBodyX, y + kBodyY) == tiletypes::kChair) {
        if (free) startStandardAnimation(*this, standard_ani::sit);
        return;
    }
    const auto bed = [&](double px, double py) { return here->getTileTypeAt(px, py) == tiletypes::kBed; };
    const bool leftTop = bed(x + 1.0, y);
    const bool rightTop = bed(x + 1.8, y);
    const bool left = leftTop || bed(x + 1.0, y + 0.5);
    const bool right = rightTop || bed(x + 1.8, y + 0.5);
    if (!left || !right || !free) return;
    startStandardAnimation(*this, standard_ani::sleep);
    // The sleeper lies on a whole row: the one below when only the lower points found the bed.
    double localY = getlocaly();
    if (!leftTop && !rightTop) localY += 0.5;
    setlocaly(std::floor(localY + kNudge));
}

void TPlayer::moveObjectBy(TServerPlayer* object, double dx, double dy) {
    if (!object) return;
    TServerLevel* here = object->getEffectiveLevel();
    if (!here) return;
    const bool wasInWater = here->isWaterAt(object->getWorldX() + kBodyX, object->getWorldY() + kBodyY);
    object->setlocalx(object->getlocalx() + dx);
    object->setlocaly(object->getlocaly() + dy);
    auto* npc = dynamic_cast<TServerNPC*>(object);
    if (!npc || !npc->isCharacter) return;
    // Moving may have taken the object out of its level.
    here = object->getEffectiveLevel();
    const bool inWater = here && here->isWaterAt(object->getWorldX() + kBodyX, object->getWorldY() + kBodyY);
    if (inWater == wasInWater) return;
    object->setCarrySprite(-1);
    TKelnoAni* ani = object->getAni();
    if (!ani) return;
    const bool swimming = ani->standardType == standard_type::swim;
    if (!inWater && swimming) {
        object->setAni(standardAniName(standard_ani::idle));
    } else if (inWater && !swimming) {
        object->setAni(standardAniName(standard_ani::swim));
    }
}

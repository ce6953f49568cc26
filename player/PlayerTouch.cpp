// Contacts the client decides by itself: the player walking against NPCs, the swords of character
// NPCs against each other and against the player, another player's sword, and the script's hit
// at a point. Positions are in map tiles; a body's centre is (x + 1.5, y + 2).
#include <algorithm>
#include <cmath>
#include <vector>

#include "actors/TServerNPC.h"
#include "base/Profiler.h"
#include "base/TList.h"
#include "client/hooks.h"
#include "level/TServerLevel.h"
#include "net/TClient.h"
#include "net/hooks.h"
#include "player/PlayerRules.h"
#include "player/TPlayer.h"
#include "script/TScriptUniverse.h"

namespace {

constexpr auto kPlayerTouchsMe = static_cast<script_event>(1);
// The sword sprites of the character animations; only they reach anybody.
constexpr int kFirstSwordSprite = 9;
constexpr int kLastSwordSprite = 13;
// How far a sword reaches along its direction, and to either side of it.
constexpr double kSwordLength = 4;
constexpr double kSwordWidth = 2;
// The frames an NPC that still has hearts shows its hearts after a hit.
constexpr int32_t kHeartsShowFrames = 60;
// hitObjects hurts the player when the point is less than this from the body centre on both
// axes.
constexpr double kHitReach = 2;
constexpr double kBodyCentreX = 1.5;
constexpr double kBodyCentreY = 2;

bool isSwordSprite(int sprite) {
    return sprite >= kFirstSwordSprite && sprite <= kLastSwordSprite;
}

// Whether a sword held at the body centre (ax, ay), pointing in dir, reaches the body centre
// (cx, cy).
bool swordReaches(int dir, double ax, double ay, double cx, double cy) {
    const double dx = cx - ax;
    const double dy = cy - ay;
    switch (dir) {
        case 0:
            return ay >= cy && cy + kSwordLength >= ay && std::fabs(dx) <= kSwordWidth;
        case 1:
            return ax >= cx && cx + kSwordLength >= ax && std::fabs(dy) <= kSwordWidth;
        case 2:
            return ay <= cy && cy - kSwordLength <= ay && std::fabs(dx) <= kSwordWidth;
        case 3:
            return ax <= cx && cx - kSwordLength <= ax && std::fabs(dy) <= kSwordWidth;
        default:
            return false;
    }
}

TServerNPC* npcAt(const TList& list, int index) {
    return dynamic_cast<TServerNPC*>(static_cast<TKelnoVar*>(list.get(index)));
}

// The frame's NPCs as scripts see them; null without a script world.
TList* universeNpcs() {
    TScriptUniverse* universe = currentUniverse;
    return universe ? universe->npcs : nullptr;
}

bool serverMovesPlayer() {
    return serverControlsMovement();
}

}  // namespace

void TPlayer::runNPCHitTest() {
    PROFILE_SECTION("TestNPCHit");
    TList* npcs = universeNpcs();
    if (serverMovesPlayer() || !level || !npcs) return;
    // A hit only queues events: the list stays as it is, but its length is read anew anyway.
    for (int i = 0; i < npcs->count(); ++i) {
        TServerNPC* npc = npcAt(*npcs, i);
        if (!npc || !npc->isCharacterNPC() || npc->getSwordHidden()) continue;
        testNPCSwordHits(npc->getSpriteNumber(), npc->getAnimatedDir(), npc->getWorldX(), npc->getWorldY(),
                         npc->getSwordPower() / 2.0);
    }
}

void TPlayer::testNPCSwordHits(int sprite, int dir, double ax, double ay, double power) {
    TList* npcs = universeNpcs();
    if (serverMovesPlayer() || !level || !npcs || !isSwordSprite(sprite)) return;
    const double attackerX = ax + kBodyCentreX;
    const double attackerY = ay + kBodyCentreY;
    for (int i = 0; i < npcs->count(); ++i) {
        TServerNPC* victim = npcAt(*npcs, i);
        if (!victim || !victim->isCharacterNPC() || victim->getIsHurt() || victim->getDead()) continue;
        const double vx = victim->getWorldX();
        const double vy = victim->getWorldY();
        // The attacker never hits itself.
        if (vx == ax && vy == ay) continue;
        const double hearts = victim->getHP();
        if (!(hearts > 0)) continue;
        const double cx = vx + kBodyCentreX;
        const double cy = vy + kBodyCentreY;
        if (!swordReaches(dir, attackerX, attackerY, cx, cy)) continue;

        const double left = std::max(0.0, hearts - power);
        if (left != hearts) {
            victim->setHP(left);
            if (left > 0) victim->hpShowFrames = kHeartsShowFrames;
            victim->setIsHurt(true);
            static const TString& kMaleHurt = *new TString("lift.wav");
            static const TString& kFemaleHurt = *new TString("lift2.wav");
            platformShell().playSoundAtPosition(victim->male ? kMaleHurt : kFemaleHurt, cx, cy);
            static const TString& kWasHitNpc = *new TString("washitnpc");
            victim->receiveEvent(kWasHitNpc);
        }
        // The push away from the attacker is a unit vector, as the NPC's own hit makes it.
        const double pushX = (cx - attackerX) / 2;
        const double pushY = (cy - attackerY) / 2;
        const float length = std::sqrt(static_cast<float>(pushX * pushX + pushY * pushY));
        victim->hurtDX = length != 0 ? pushX / length : pushX;
        victim->hurtDY = length != 0 ? pushY / length : pushY;
    }
}

void TPlayer::testTouchedNPCs() {
    TList* npcs = universeNpcs();
    if (serverMovesPlayer() || !npcs || !level || player_rules::connectionClientType() != 0) return;
    const double x = getlocalx() + mapLevelX * 64.0;
    const double y = getlocaly() + mapLevelY * 64.0;
    struct Points {
        double x1, y1, x2, y2;
    };
    // Two points just in front of the body, by direction; facing left they lie on the player's own
    // left border.
    static constexpr Points kTouchPoints[4] = {
        {1.05, 0.5, 1.95, 0.5},
        {0, 2.45, 0, 1.55},
        {1.95, 3.5, 1.05, 3.5},
        {3, 1.55, 3, 2.45},
    };
    const int dir = getdir();
    TList touched;
    if (dir >= 0 && dir < 4) {
        const Points& p = kTouchPoints[dir];
        level->findNPCsInArea(&touched, x + p.x1, y + p.y1, 0, 0, false);
        TList second;
        level->findNPCsInArea(&second, x + p.x2, y + p.y2, 0, 0, false);
        for (int i = 0; i < second.count(); ++i) {
            if (touched.indexOf(second.get(i)) < 0) touched.add(second.get(i));
        }
    }

    for (int i = 0; i < touched.count(); ++i) {
        auto* npc = static_cast<TKelnoVar*>(touched.get(i));
        auto* serverNpc = dynamic_cast<TServerNPC*>(npc);
        if (serverNpc && serverNpc->touchedLastFrame) continue;
        if (npc) npc->receiveEvent(kPlayerTouchsMe);
    }
    // The flags are written for every NPC at once, so that a contact raises the event once and a
    // frame without it lets the next contact raise it again.
    for (int i = 0; i < npcs->count(); ++i) {
        if (TServerNPC* npc = npcAt(*npcs, i)) npc->touchedLastFrame = touched.indexOf(npcs->get(i)) >= 0;
    }
}

bool TPlayer::testSwordHitFrom(int sprite, int dir, double ax, double ay, double power) {
    if (serverMovesPlayer() || actionState == ActionState::hurt || !isSwordSprite(sprite)) return false;
    const double attackerX = ax + kBodyCentreX;
    const double attackerY = ay + kBodyCentreY;
    const double cx = getlocalx() + mapLevelX * 64.0 + kBodyCentreX;
    const double cy = getlocaly() + mapLevelY * 64.0 + kBodyCentreY;
    if (!swordReaches(dir, attackerX, attackerY, cx, cy)) return false;
    hurt(power, (cx - attackerX) / 2, (cy - attackerY) / 2);
    return true;
}

void TPlayer::testNPCSwordsOnPlayer() {
    TList* npcs = universeNpcs();
    if (serverMovesPlayer() || !level || !npcs) return;
    // The NPCs that swing a sword now, taken before any hit can change the list.
    std::vector<TServerNPC*> swinging;
    for (int i = 0; i < npcs->count(); ++i) {
        TServerNPC* npc = npcAt(*npcs, i);
        if (npc && npc->isCharacterNPC() && !npc->getSwordHidden() && !npc->sword.isEmpty())
            swinging.push_back(npc);
    }
    for (TServerNPC* npc : swinging) {
        testSwordHitFrom(npc->getSpriteNumber(), npc->getAnimatedDir(), npc->getWorldX(), npc->getWorldY(),
                         npc->getSwordPower() / 2.0);
    }
    for (TServerNPC* npc : swinging) {
        if (npc->getSpriteNumber() == kFirstSwordSprite)
            hitNPCInFront(npc->getWorldX() + kBodyCentreX, npc->getWorldY() + kBodyCentreY);
    }
}

void TPlayer::hitObjects(double power, double x, double y, bool fromWeapon) {
    if (serverMovesPlayer() || !level) return;
    if (!fromWeapon) {
        const double dx = getlocalx() + mapLevelX * 64.0 + kBodyCentreX - x;
        const double dy = getlocaly() + mapLevelY * 64.0 + kBodyCentreY - y;
        if (std::fabs(dx) < kHitReach && std::fabs(dy) < kHitReach) hurt(power, dx, dy);
    }
    if (!currentUniverse) return;
    TList found;
    level->findNPCsInArea(&found, x, y, 0, 0, false);
    for (int i = 0; i < found.count(); ++i) {
        if (TServerNPC* npc = npcAt(found, i)) npc->hit(2 * power, x, y);
    }
}

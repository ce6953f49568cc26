// Trigger actions (named actions at a point, from scripts, clicks, pushes and the server), the
// "was hit" probe in front of a sword and the sight test of scripts.
#include <algorithm>
#include <cmath>

#include "actors/TServerNPC.h"
#include "base/TList.h"
#include "level/TServerLevel.h"
#include "net/TClient.h"
#include "player/TPlayer.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"

namespace {

constexpr auto kWasHit = static_cast<script_event>(22);
// The weapons hear an action only when it is less than this from the body centre on both axes.
constexpr double kWeaponReach = 2;
// A sword's "was hit" probe: this far ahead of the centre, this far to either side.
constexpr double kProbeAhead = 2.5;
constexpr double kProbeSide = 0.5;
// The sight test looks no farther than this many tiles along the longer axis.
constexpr double kSightRange = 20;

}  // namespace

void TPlayer::triggerAction(double x, double y, const TString& action, TKelnoVar* params,
                            TServerPlayer* sender, bool toNPCs) {
    // Actions meant for the server's own scripts never reach anything here.
    static const TString& kServerSide = *new TString("serverside");
    static const TString& kServerNpc = *new TString("servernpc");
    if (!level || action == kServerSide || action == kServerNpc) return;
    static const TString& kPlayerPrefix = *new TString("player:");
    static const TString& kActionPrefix = *new TString("action");
    const TString senderText = sender ? kPlayerPrefix + sender->account : TString();
    const TString event = kActionPrefix + action;

    // The player's own actions are not for its own weapons.
    if (sender != this && weapons) {
        const double dx = getlocalx() + mapLevelX * 64.0 + 1.5 - x;
        const double dy = getlocaly() + mapLevelY * 64.0 + 2 - y;
        if (std::fabs(dx) < kWeaponReach && std::fabs(dy) < kWeaponReach) {
            // An event only queues, but the count is read anew in case a weapon goes meanwhile.
            for (int i = 0; i < weapons->getArraySize(); ++i) {
                if (TKelnoVar* weapon = weapons->getArrayCellObject(i))
                    weapon->receiveEvent(senderText, event, params);
            }
        }
    }

    if (!toNPCs || !currentUniverse) return;
    TList found;
    level->findNPCsInArea(&found, x, y, 0, 0, false);
    for (int i = 0; i < found.count(); ++i) {
        if (auto* npc = static_cast<TKelnoVar*>(found.get(i))) npc->receiveEvent(senderText, event, params);
    }
}

void TPlayer::triggerAction(double x, double y, const TString& action, const TString& params) {
    TKelnoVar* array = machineServices().newArrayVarFromString(params);
    triggerAction(x, y, action, array, this, true);
    machineServices().releaseVar(array);
}

void TPlayer::hitNPCInFront(double x, double y) {
    if (!level) return;
    double x1 = x, y1 = y, x2 = x, y2 = y;
    switch (getAnimatedDir()) {
        case 0:
            x1 = x - kProbeSide, x2 = x + kProbeSide, y1 = y2 = y - kProbeAhead;
            break;
        case 1:
            x1 = x2 = x - kProbeAhead, y1 = y - kProbeSide, y2 = y + kProbeSide;
            break;
        case 2:
            x1 = x - kProbeSide, x2 = x + kProbeSide, y1 = y2 = y + kProbeAhead;
            break;
        case 3:
            x1 = x2 = x + kProbeAhead, y1 = y - kProbeSide, y2 = y + kProbeSide;
            break;
        default:
            break;
    }
    TKelnoVar* npc = level->findNPCInArea(x1, y1, 0, 0, false);
    if (!npc) npc = level->findNPCInArea(x2, y2, 0, 0, false);
    if (npc) npc->receiveEvent(kWasHit);
}

bool TPlayer::canSeeTarget(double x1, double y1, double x2, double y2, int direction, int32_t target) {
    if (!level || target == 0) return false;
    if (target < 0) {
        if (actionState == ActionState::hidden && !movedFlag) return false;
    } else {
        TServerPlayer* other = nullptr;
        if (const TClient* client = currentClient()) {
            other = client->findLevelPlayerById(target);
        } else if (target <= level->players.count()) {
            other = dynamic_cast<TServerPlayer*>(static_cast<TKelnoVar*>(level->players.get(target - 1)));
        }
        if (!other || (other->getHidden() && !other->movedFlag)) return false;
    }

    const double dx = x2 - x1;
    const double dy = y2 - y1;
    if (!std::isfinite(dx) || !std::isfinite(dy)) return false;
    // The looker must face the target: the target lies on the side the direction points to, and
    // no farther sideways than ahead. A target on the looker's own spot is in every direction.
    switch (direction) {
        case 0:
            if (dy > 0 || std::fabs(dx) > std::fabs(dy)) return false;
            break;
        case 1:
            if (dx > 0 || std::fabs(dy) > std::fabs(dx)) return false;
            break;
        case 2:
            if (dy < 0 || std::fabs(dx) > std::fabs(dy)) return false;
            break;
        case 3:
            if (dx < 0 || std::fabs(dy) > std::fabs(dx)) return false;
            break;
        default:
            break;
    }
    const double d = std::max(std::fabs(dx), std::fabs(dy));
    if (d == 0) return true;
    if (d > kSightRange) return false;
    TServerLevel* seen = getEffectiveLevel();
    if (!seen) return false;
    const double offsetX = mapLevelX * 64.0;
    const double offsetY = mapLevelY * 64.0;
    for (int k = 0; k < d; ++k) {
        const double px = x1 + k * dx / d + offsetX;
        const double py = y1 + k * dy / d + offsetY;
        if (seen->isBlockedOrWater(px, py, false)) return false;
    }
    return true;
}

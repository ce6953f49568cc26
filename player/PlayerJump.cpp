// Jumping down a ledge: the test that lets walking start a jump (canJump), the eight frames of
// its flight (jumpStep) and the per-frame action step that carries it (updateActionState).
#include <array>

#include "client/hooks.h"
#include "level/TServerLevel.h"
#include "level/TileTypes.h"
#include "net/TClient.h"
#include "player/PlayerRules.h"
#include "player/TPlayer.h"

namespace {

using player_rules::kActionStateAttribute;
using player_rules::kDirection;
using player_rules::Offset;

constexpr int kJumpFrames = 8;

// Where a jump lands, from the body centre, by direction.
constexpr std::array<Offset, 4> kLanding{{{0, -5}, {-6.5, 3}, {0, 7}, {6.5, 3}}};

// The arc, indexed by the frame of the jump (0 first): how far up, down and sideways the player
// is from where it started, and how far a sideways jump has dropped.
constexpr std::array<double, kJumpFrames> kUpDistance{1.5, 2.7, 3.8, 4.5, 5.0, 5.2, 5.2, 5.0};
constexpr std::array<double, kJumpFrames> kDownDistance{-0.2, 0.2, 0.5, 1.5, 2.8, 4.0, 5.4, 7.0};
constexpr std::array<double, kJumpFrames> kSideDistance{1.0, 2.0, 3.0, 3.8, 4.5, 5.2, 5.8, 6.5};
constexpr std::array<double, kJumpFrames> kSideDrop{-0.2, -0.5, 0.0, 0.5, 1.1, 1.7, 2.3, 3.0};

// The grab counter's cycle; the sword strikes in the swing's second frame, and a swing or a spin
// ends once its counter passes the last frame.
constexpr int32_t kGrabCycle = 18;
constexpr int32_t kStrikeFrame = 1;
constexpr int32_t kSwingLastFrame = 4;
constexpr int32_t kSpinLastFrame = 12;

double bodyCentreX(TPlayer& player) {
    return player.getlocalx() + 1.5 + TLevelObject::kLevelSize * player.mapX;
}

double bodyCentreY(TPlayer& player) {
    return player.getlocaly() + 2.0 + TLevelObject::kLevelSize * player.mapY;
}

// Back to the normal state (the end of a jump, a lift, a swing).
void endJump(TPlayer& player) {
    if (player.actionState != ActionState::normal) player.markChanged(kActionStateAttribute);
    player.actionState = ActionState::normal;
}

}  // namespace

bool TPlayer::canJump() {
    if (serverControlsMovement()) return false;
    TServerLevel* jumpLevel = getEffectiveLevel();
    if (!jumpLevel) return false;
    const int direction = getdir();
    if (direction < 0 || direction > 3) return false;
    const Offset step = kDirection[static_cast<size_t>(direction)];
    const double offsetX = kLevelSize * mapX;
    const double offsetY = kLevelSize * mapY;
    const double centreX = getlocalx() + 1.5 + offsetX;
    const double centreY = getlocaly() + 2.0 + offsetY;
    const double edgeX = centreX + 1.5 * step.x;
    const double edgeY = centreY + 1.5 * step.y;
    // The edge must lie in the player's own level. The bound is taken in level coordinates: on
    // a map the point carries the level's map offset, and a bound of 0..64 on it would refuse
    // every jump in any level but the map's first column and row.
    const double levelEdgeX = edgeX - offsetX;
    const double levelEdgeY = edgeY - offsetY;
    if (!(levelEdgeX >= 0 && levelEdgeX < kLevelSize && levelEdgeY >= 0 && levelEdgeY < kLevelSize))
        return false;
    if (jumpLevel->getTileTypeAt(edgeX, edgeY) != tiletypes::kLedge) return false;
    const Offset landing = kLanding[static_cast<size_t>(direction)];
    return !jumpLevel->isWallAt(centreX + landing.x, centreY + landing.y, true);
}

void TPlayer::jumpStep() {
    // Walking starts a jump at 8 frames; any other count (a script or a stale state) ends it
    // without reading past the arc.
    if (actionCounter < 1 || actionCounter > kJumpFrames) {
        endJump(*this);
        return;
    }
    const auto frame = static_cast<size_t>(kJumpFrames - actionCounter);
    switch (getdir()) {
        case kActionUp:
            setlocalx(jumpStartX);
            setlocaly(groundY - kUpDistance[frame]);
            break;
        case kActionLeft:
            setlocalx(jumpStartX - kSideDistance[frame]);
            setlocaly(groundY + kSideDrop[frame]);
            break;
        case kActionDown:
            setlocalx(jumpStartX);
            setlocaly(groundY + kDownDistance[frame]);
            break;
        case kActionRight:
            setlocalx(jumpStartX + kSideDistance[frame]);
            setlocaly(groundY + kSideDrop[frame]);
            break;
        default:
            break;
    }
    --actionCounter;
    if (actionCounter <= 0) endJump(*this);
}

void TPlayer::updateActionState() {
    if (serverControlsMovement()) return;
    // The swords of NPCs swinging at the player come first.
    testNPCSwordsOnPlayer();
    switch (actionState) {
        case ActionState::jumping:
            jumpStep();
            break;
        case ActionState::hurt:
            hurtStep();
            break;
        case ActionState::lifting:
            --actionCounter;
            if (actionCounter <= 0) {
                setCarrying(true);
                endJump(*this);
            }
            break;
        case ActionState::grabbing:
            // Cycles 2 to 19; walking away pulls when it reads 19.
            if (actionCounter > 1) actionCounter = ((actionCounter - 1) % kGrabCycle) + 2;
            break;
        case ActionState::swordSwing:
            if (actionCounter > kSwingLastFrame) {
                endJump(*this);
                break;
            }
            if (actionCounter == kStrikeFrame) hitNPCInFront(bodyCentreX(*this), bodyCentreY(*this));
            ++actionCounter;
            break;
        case ActionState::spinAttack:
            cutBushInFront();
            if (actionCounter > kSpinLastFrame) {
                endJump(*this);
                break;
            }
            if (actionCounter == kStrikeFrame) hitNPCInFront(bodyCentreX(*this), bodyCentreY(*this));
            ++actionCounter;
            break;
        case ActionState::scripted:
            if (actionCounter >= 0) {
                --actionCounter;
            } else {
                endJump(*this);
            }
            break;
        default:
            break;
    }
    if (actionCountdown >= 0) --actionCountdown;
}

// The player's hands: the item, attack and action keys (doGameAction), the sword and its cut
// (swordAttack, cutBushInFront), lifting tiles and NPCs (liftInFront), grabbing what blocks the
// way (isFrontBlocked) and the end of a carry that never put its NPC back (releaseCarriedNPC).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "actors/NpcPackets.h"
#include "actors/TServerNPC.h"
#include "anim/StandardAnimations.h"
#include "anim/TKelnoAni.h"
#include "client/hooks.h"
#include "level/LevelBoard.h"
#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"
#include "net/TClient.h"
#include "player/PlayerRules.h"
#include "player/TPlayer.h"
#include "player/hooks.h"
#include "script/TScriptUniverse.h"

namespace {

using player_rules::connectionClientType;
using player_rules::kActionStateAttribute;
using player_rules::kGhostClient;
using player_rules::kObserverClient;
using player_rules::Offset;

constexpr int kBoardSide = 64;
constexpr double kNudge = 0.0001;
// The attribute whose change shows the sword being drawn.
constexpr int kSwordAttribute = 10;
// Enabled-feature bit: the item key with the attack key held selects the next weapon.
constexpr int32_t kFeatureWeaponCycle = 32;
// A lift takes this many frames before the player carries what it took.
constexpr int kLiftFrames = 5;

// The tile in front of the player (cutting and lifting) and the point a grab tests, by direction.
constexpr std::array<Offset, 4> kFront{{{1.5, 0}, {-0.5, 2}, {1.5, 4}, {3.5, 2}}};
constexpr std::array<Offset, 4> kGrabPoint{{{1.5, 0.9}, {0, 2}, {1.5, 3.1}, {3, 2}}};

// A 2 x 2 block of layer 0, column by column (left top, left bottom, right top, right bottom),
// and what replaces it.
struct TilePattern {
    std::array<int32_t, 4> tiles;
    std::array<int32_t, 4> replacement;
    int32_t carrySprite;
};

constexpr std::array<TilePattern, 2> kSwordPatterns{{
    {{2, 18, 3, 19}, {677, 693, 678, 694}, -1},
    {{420, 436, 421, 437}, {679, 695, 680, 696}, -1},
}};

constexpr std::array<TilePattern, 5> kLiftPatterns{{
    {{2, 18, 3, 19}, {677, 693, 678, 694}, 261},
    {{512, 528, 513, 529}, {1802, 1818, 1803, 1819}, 267},
    {{684, 700, 685, 701}, {1770, 1786, 1771, 1787}, 265},
    {{34, 50, 35, 51}, {1834, 1850, 1835, 1851}, 263},
    {{990, 1006, 991, 1007}, {1834, 1850, 1835, 1851}, 239},
}};

// The carry sprites under which the player can hide.
constexpr std::array<int32_t, 3> kHidingSprites{261, 263, 239};

bool onBoard(int64_t x, int64_t y) {
    return x >= 0 && x < kBoardSide && y >= 0 && y < kBoardSide;
}

int32_t boardTile(const TTilesLayer& board, int x, int y) {
    return board.tiles[static_cast<size_t>(x + kBoardSide * y)];
}

// The top-left corner of a block of the pattern that covers (tx, ty), when all four of its tiles
// lie on the board and match; the placements are tried with the tile at each of the block's
// places in turn.
bool findBlock(const TTilesLayer& board, const TilePattern& pattern, int tx, int ty, int& left, int& top) {
    // The corner offsets in the order tried and the tile's index in the pattern at each.
    constexpr std::array<std::array<int, 3>, 4> kPlacements{{{0, 0, 0}, {0, -1, 1}, {-1, 0, 2}, {-1, -1, 3}}};
    const int32_t tile = boardTile(board, tx, ty);
    for (const auto& placement : kPlacements) {
        if (tile != pattern.tiles[static_cast<size_t>(placement[2])]) continue;
        const int x = tx + placement[0];
        const int y = ty + placement[1];
        if (!onBoard(x, y) || !onBoard(int64_t{x} + 1, int64_t{y} + 1)) continue;
        if (boardTile(board, x, y) == pattern.tiles[0] && boardTile(board, x, y + 1) == pattern.tiles[1] &&
            boardTile(board, x + 1, y) == pattern.tiles[2] &&
            boardTile(board, x + 1, y + 1) == pattern.tiles[3]) {
            left = x;
            top = y;
            return true;
        }
    }
    return false;
}

void changeActionState(TPlayer& player, int32_t state) {
    if (player.actionState == state) return;
    player.actionState = state;
    player.markChanged(kActionStateAttribute);
}

void startStandardAnimation(TPlayer& player, int index) {
    const TString& replacement = standardAniReplacement(index);
    player.setAni(replacement.isEmpty() ? standardAniName(index) : replacement);
}

bool ghostOrObserver() {
    const int type = connectionClientType();
    return type == kGhostClient || type == kObserverClient;
}

int directionIndex(int dir) {
    return dir >= 0 && dir <= 3 ? dir : -1;
}

}  // namespace

void TPlayer::doGameAction(int action) {
    if (serverControlsMovement() || !getEffectiveLevel() || ghostOrObserver()) return;
    switch (action) {
        case kActionAttack:
            if (!carrying) {
                swordAttack();
            } else if (actionState == ActionState::pressing || actionState == ActionState::hidden) {
                // Nothing here throws what is carried: it stays carried until a script or the
                // server does something with it.
                changeActionState(*this, ActionState::normal);
            }
            break;
        case kActionAction:
            if (!carrying) {
                if (actionState == ActionState::lifting || actionState == ActionState::grabbing ||
                    actionState == ActionState::swimming)
                    break;
                if (liftInFront()) {
                    changeActionState(*this, ActionState::lifting);
                    startStandardAnimation(*this, standard_ani::lift);
                    actionCounter = kLiftFrames;
                } else if (isFrontBlocked()) {
                    changeActionState(*this, ActionState::grabbing);
                    actionCounter = 1;
                    startStandardAnimation(*this, standard_ani::grab);
                }
            } else if (actionState == ActionState::hidden) {
                changeActionState(*this, ActionState::normal);
                startStandardAnimation(*this, standard_ani::carrystill);
            } else if (actionState == ActionState::pressing) {
                changeActionState(*this, ActionState::normal);
            }
            break;
        case kActionItem:
            if (!carrying) {
                if (!weaponsEnabled) break;
                const int count = weapons ? weapons->getArraySize() : 0;
                if (keys[kActionAttack] && count > 0 && (enabledFeatures & kFeatureWeaponCycle) != 0) {
                    selectWeapon(static_cast<int>((int64_t{selectedWeapon} + 1) % count));
                    break;
                }
                TServerLevel* effective = getEffectiveLevel();
                const double bodyX = getlocalx() + 1.5 + kBoardSide * mapX;
                const double bodyY = getlocaly() + 2.0 + kBoardSide * mapY;
                if (effective->isWaterAt(bodyX, bodyY)) break;
                if (selectedWeapon < 0 || selectedWeapon >= count) break;
                auto* weapon = dynamic_cast<TServerNPC*>(weapons->getArrayCellObject(selectedWeapon));
                if (!weapon) break;
                const Point2F size = weapon->getTileSize();
                weapon->setlocalx(getlocalx() + 1.5 - size.x / 2.0);
                weapon->setlocaly(getlocaly() + 2.0 - size.y / 2.0);
                static const TString& kWeaponFired = *new TString("weaponfired");
                weapon->receiveEvent(kWeaponFired);
            } else if (actionState != ActionState::hidden) {
                const bool hides =
                    carriedNPC.get() != nullptr || std::find(kHidingSprites.begin(), kHidingSprites.end(),
                                                             getCarrySprite()) != kHidingSprites.end();
                if (hides) {
                    changeActionState(*this, ActionState::hidden);
                    startStandardAnimation(*this, standard_ani::hiddenstill);
                }
            } else {
                changeActionState(*this, ActionState::normal);
                startStandardAnimation(*this, standard_ani::carrystill);
            }
            break;
        default:
            break;
    }
}

void TPlayer::swordAttack() {
    if (!weaponsEnabled || actionState == ActionState::swimming || swordpower == 0 ||
        actionState == ActionState::spinAttack)
        return;
    actionCounter = 0;
    if (actionState == ActionState::swordSwing && serverStatusFlag && rideState < 0) {
        changeActionState(*this, ActionState::spinAttack);
        swordDir = getdir();
        startStandardAnimation(*this, standard_ani::spin);
    } else {
        changeActionState(*this, ActionState::swordSwing);
        startStandardAnimation(*this, standard_ani::sword);
    }
    markChanged(kSwordAttribute);
    cutBushInFront();
}

void TPlayer::cutBushInFront() {
    if (!level || level != getEffectiveLevel()) return;
    const int dir = directionIndex(getdir());
    if (dir < 0) return;
    const Offset front = kFront[static_cast<size_t>(dir)];
    const double fx = std::floor(getlocalx() + front.x + kNudge);
    const double fy = std::floor(getlocaly() + front.y + kNudge);
    if (!(fx >= 0 && fx < kBoardSide && fy >= 0 && fy < kBoardSide)) return;
    const TTilesLayer* board = level->layerAt(0);
    if (!board) return;
    for (const TilePattern& pattern : kSwordPatterns) {
        int left = 0;
        int top = 0;
        if (!findBlock(*board, pattern, static_cast<int>(fx), static_cast<int>(fy), left, top)) continue;
        setBoardTiles(nullptr, 0, left, top, 2, 2, pattern.replacement.data());
        return;
    }
}

bool TPlayer::liftInFront() {
    if (carriedNPC.get()) {
        releaseCarriedNPC();
        markChanged(24);
    }
    TServerLevel* effective = getEffectiveLevel();
    if (!effective) return false;
    const int dir = directionIndex(getdir());
    if (dir < 0) return false;
    const Offset front = kFront[static_cast<size_t>(dir)];
    const double fx = std::floor(getlocalx() + front.x + kNudge);
    const double fy = std::floor(getlocaly() + front.y + kNudge);
    const TTilesLayer* board = level ? level->layerAt(0) : nullptr;
    if (fx >= 0 && fx < kBoardSide && fy >= 0 && fy < kBoardSide && level == effective && board) {
        // The glove power comes from the server and may be any number: it reaches the last row
        // at most, and below 0 no row at all.
        const int64_t lastRow = std::min<int64_t>(int64_t{glovepower} + 1, kLiftPatterns.size() - 1);
        for (int64_t row = 0; row <= lastRow; ++row) {
            const TilePattern& pattern = kLiftPatterns[static_cast<size_t>(row)];
            int left = 0;
            int top = 0;
            if (!findBlock(*board, pattern, static_cast<int>(fx), static_cast<int>(fy), left, top)) continue;
            setBoardTiles(nullptr, 0, left, top, 2, 2, pattern.replacement.data());
            setCarrySprite(pattern.carrySprite);
            return true;
        }
    }
    const double px = getlocalx() + kBoardSide * mapX + front.x;
    const double py = getlocaly() + kBoardSide * mapY + front.y;
    auto* npc = dynamic_cast<TServerNPC*>(effective->findNPCInArea(px, py, 0, 0, true));
    if (!npc || !npc->canBeCarried) return false;
    // A global NPC stays in the server's table, which frees it; an NPC lifted off its level is in
    // no list once lifted, and the carry owns it until it is put back.
    const bool global = npc->id >= firstGlobalNpcId &&
                        npcTable().findByHash(static_cast<uint32_t>(npc->id)) == static_cast<TKelnoVar*>(npc);
    removeNPCFromLevel(npc);
    // Out of the level entirely: its trees and lists no longer name it, and a level deleted
    // while it is carried leaves nothing behind in it.
    npc->setLevel(nullptr);
    npc->updateBSPPosition();
    setCarriedNPC(npc);
    carriedNPCLifted = !global;
    return true;
}

bool TPlayer::isFrontBlocked() {
    TServerLevel* effective = getEffectiveLevel();
    if (!effective) return false;
    const int dir = directionIndex(getdir());
    if (dir < 0) return false;
    const Offset grab = kGrabPoint[static_cast<size_t>(dir)];
    const double x = getlocalx() + kBoardSide * mapX + grab.x;
    const double y = getlocaly() + kBoardSide * mapY + grab.y;
    if (effective->findPlayerInArea(x, y, 0, 0)) return false;
    if (effective->findNPCInArea(x, y, 0, 0, true)) return true;
    return effective->isBlockingTileAt(x, y);
}

void TPlayer::releaseCarriedNPC() {
    TKelnoVar* carried = carriedNPC.get();
    const bool lifted = carriedNPCLifted;
    carriedNPCLifted = false;
    carriedNPC = nullptr;
    auto* npc = dynamic_cast<TServerNPC*>(carried);
    // Put back into a level meanwhile, it belongs to that level again.
    if (lifted && npc && !npc->level) deleteNpc(npc);
}

void TPlayer::setBoardTiles(TServerLevel* target, int32_t layer, int32_t x, int32_t y, int32_t width,
                            int32_t height, const int32_t* tiles) {
    if (!target) target = level;
    if (!target || !::setBoardTiles(*target, layer, x, y, width, height, tiles)) return;
    playerViews().redrawTilesArea(*this, layer, x + kBoardSide * (target->mapX - mapLevelX),
                                  y + kBoardSide * (target->mapY - mapLevelY), width, height);
    if (TClient* client = currentClient())
        client->sendBoardModify(layer, x, y, width, height, tiles, width * height);
}

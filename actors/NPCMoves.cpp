// Scripted movement: the queue of relative moves that scripts and the server give an NPC, and the
// per-frame step that glides the NPC along it.
//
// A move record is a plain block from std::malloc owned by moveQueue; freeMoveRecords is the one
// place that frees them. An NPC is in its level's movingNPCs exactly while its queue holds moves:
// the queue's first move adds it, and whatever empties the queue (the step, a blocked probe, a
// cancel) takes it out, so no level steps an NPC that has nothing to do.
#include <cmath>
#include <cstdlib>

#include "actors/TServerNPC.h"
#include "anim/StandardAnimations.h"
#include "base/TList.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "level/TServerLevel.h"
#include "vm/TVarHandle.h"

namespace {

using MoveRecord = NpcMove;

constexpr int kMaxQueuedMoves = 100;
constexpr double kFrameSeconds = 0.05;
constexpr double kEpsilon = 0.0001;
// Catch-up policy 1 compresses only when the new move starts farther than this (|dx| + |dy|).
constexpr double kCatchUpTiles = 5.0;
// Script and server numbers are outside data: coordinates saturate here, so sums of a full queue
// stay finite; times saturate where a queue's single-precision sum stays finite.
constexpr double kMaxCoordinate = 2147483647.0;
constexpr double kMaxSeconds = 1e30;
constexpr double kLandingSlack = 1e-9;

namespace option {
constexpr int32_t catchUpPolicy = 3;
constexpr int32_t stopAtWalls = 4;
constexpr int32_t raiseFinished = 8;
constexpr int32_t faceDirection = 16;
constexpr int32_t stopAtWater = 32;
constexpr int32_t animateCharacter = 64;
}  // namespace option

double saturatedCoordinate(double value) {
    if (std::isnan(value)) return 0;
    return value < -kMaxCoordinate ? -kMaxCoordinate : (value > kMaxCoordinate ? kMaxCoordinate : value);
}

// NaN, infinite and negative times take one frame.
double sanitizedSeconds(double value) {
    if (!(value > 0) || std::isinf(value)) return 0;
    return value > kMaxSeconds ? kMaxSeconds : value;
}

// The last frame's position: the target itself when the sum of the frames' steps only missed
// it by rounding (an NPC pushed aside on the way keeps its own path).
double landedOn(double reached, double target) {
    return std::fabs(reached - target) <= kLandingSlack * (1 + std::fabs(target)) ? target : reached;
}

MoveRecord* recordAt(TList* queue, int index) {
    return static_cast<MoveRecord*>(queue->get(index));
}

void leaveMovingList(TServerLevel* level, TServerNPC* npc) {
    if (level && level->movingNPCs) level->movingNPCs->remove(npc);
}

void joinMovingList(TServerLevel* level, TServerNPC* npc) {
    if (!level) return;
    if (!level->movingNPCs) level->movingNPCs = new TList();
    if (level->movingNPCs->indexOf(npc) < 0) level->movingNPCs->add(npc);
}

const TString& bomyPrefix() {
    static const TString& name = *new TString("bomy_");
    return name;
}

// Moves the NPC on both axes with one repaint of the area it left, as an attribute record
// does: the area it reaches is repainted when it takes its new place in the trees (or here when
// it keeps its place).
void placeGathered(TServerNPC& npc, double x, double y) {
    const bool outer = npc.applyingRecord;
    npc.applyingRecord = true;
    npc.setlocalx(x);
    npc.setlocaly(y);
    if (outer) return;
    npc.applyingRecord = false;
    const bool repaintPending = npc.recordRepaintPending;
    npc.recordRepaintPending = false;
    if (repaintPending && !npc.bspPending) npc.TServerPlayer::repaint();
}

}  // namespace

void TServerNPC::freeMoveRecords() {
    if (!moveQueue) return;
    for (int i = 0; i < moveQueue->count(); ++i) std::free(moveQueue->get(i));
    moveQueue->clear();
}

void TServerNPC::cancelQueuedMoves() {
    freeMoveRecords();
    leaveMovingList(level, this);
    if (mapLevel != level) leaveMovingList(mapLevel, this);
}

void TServerNPC::updateMovingListsForLevel(TServerLevel* oldLevel) {
    if (oldLevel == level) return;
    // Every other level lets go of it, so none steps a foreign NPC (an old level outside the
    // lists too).
    leaveMovingList(oldLevel, this);
    for (TList* levels : {&levelList(), &mapList()}) {
        for (int i = 0; i < levels->count(); ++i) {
            auto* other = static_cast<TServerLevel*>(levels->get(i));
            if (other != level) leaveMovingList(other, this);
        }
    }
    if (moveQueue && moveQueue->count() > 0) joinMovingList(level, this);
}

bool TServerNPC::queueMove(double dx, double dy, double time, int32_t options, double startX, double startY,
                           bool hasStart) {
    if (!moveQueue) return false;
    // A distance that is no number has no target.
    if (!std::isfinite(dx) || !std::isfinite(dy)) return false;
    dx = saturatedCoordinate(dx);
    dy = saturatedCoordinate(dy);
    time = sanitizedSeconds(time);

    const double x = getlocalx();
    const double y = getlocaly();
    if (!hasStart) {
        // Where the queue will end.
        startX = x;
        startY = y;
        for (int i = 0; i < moveQueue->count(); ++i) {
            const MoveRecord* queued = recordAt(moveQueue, i);
            startX += queued->dx;
            startY += queued->dy;
        }
    }
    startX = saturatedCoordinate(startX);
    startY = saturatedCoordinate(startY);

    if (moveQueue->count() >= kMaxQueuedMoves) {
        // Too far behind to catch up: drop the backlog and begin the new move from its start.
        freeMoveRecords();
        setlocalx(startX);
        setlocaly(startY);
    } else {
        const int32_t policy = options & option::catchUpPolicy;
        const bool compress =
            policy == 0 || (policy == 1 && std::fabs(startX - x) + std::fabs(startY - y) > kCatchUpTiles);
        if (compress) {
            float total = static_cast<float>(time);
            for (int i = 0; i < moveQueue->count(); ++i)
                total += static_cast<float>(recordAt(moveQueue, i)->time);
            // All times 0: nothing to scale, and no division by 0.
            if (total > 0) {
                const float factor = static_cast<float>(time) / total;
                for (int i = 0; i < moveQueue->count(); ++i) recordAt(moveQueue, i)->time *= factor;
                time *= factor;
            }
        }
    }

    auto* record = static_cast<MoveRecord*>(std::malloc(sizeof(MoveRecord)));
    if (!record) return false;
    *record = MoveRecord{startX, startY, dx, dy, false, time, options, startX + dx, startY + dy};
    moveQueue->add(record);
    if (moveQueue->count() == 1) joinMovingList(level, this);
    return true;
}

void TServerNPC::stepMove() {
    if (!moveQueue || moveQueue->count() == 0) {
        leaveMovingList(level, this);
        return;
    }
    MoveRecord* move = recordAt(moveQueue, 0);
    if (!move->started) {
        placeGathered(*this, move->startX, move->startY);
        move->started = true;
    }
    const bool animate = (move->options & option::animateCharacter) != 0;
    const double oldX = getlocalx();
    const double oldY = getlocaly();

    double stepX = 0;
    double stepY = 0;
    bool finished = false;
    bool blocked = false;
    const double steps = std::floor(move->time / kFrameSeconds + kEpsilon);
    if (steps < 1) {
        move->time = 0;
    } else {
        stepX = move->dx / steps;
        stepY = move->dy / steps;
        if (move->options & option::faceDirection) {
            if (std::fabs(stepX) > std::fabs(stepY)) {
                setdir(stepX < 0 ? 1 : 3);
            } else {
                setdir(stepY < 0 ? 0 : 2);
            }
        }
        if (move->options & (option::stopAtWalls | option::stopAtWater)) {
            double probeX = oldX + mapX * kLevelSize + stepX;
            double probeY = oldY + mapY * kLevelSize + stepY;
            const int direction = getdir();
            if (isCharacter) {
                static constexpr double kBodyProbe[4][2] = {{1.5, 1.0}, {0.5, 1.5}, {1.5, 3.0}, {2.5, 1.5}};
                if (direction >= 0 && direction < 4) {
                    probeX += kBodyProbe[direction][0];
                    probeY += kBodyProbe[direction][1];
                }
            } else {
                const Point2I pixels = getPixelSize();
                const double width = pixels.x / 16.0;
                const double height = pixels.y / 16.0;
                if (direction == 0) probeX += width / 2;
                if (direction == 1) probeY += height / 2;
                if (direction == 2) {
                    probeX += width / 2;
                    probeY += height;
                }
                if (direction == 3) {
                    probeX += width;
                    probeY += height / 2;
                }
            }
            if (move->options & option::stopAtWalls) {
                TPlayer* wallHolder = localPlayerWorld().asLocalPlayer(localPlayer());
                blocked = isOnWall(wallHolder, probeX, probeY, 0, 0);
            }
            if (!blocked && (move->options & option::stopAtWater)) {
                TServerLevel* effective = getEffectiveLevel();
                blocked = effective && effective->isWaterAt(probeX, probeY);
            }
        }
        if (blocked) {
            finished = (move->options & option::raiseFinished) != 0;
            freeMoveRecords();
            stepX = 0;
            stepY = 0;
        } else {
            move->startX = oldX + stepX;
            move->startY = oldY + stepY;
            move->dx -= stepX;
            move->dy -= stepY;
            move->time -= kFrameSeconds;
        }
    }

    if (!blocked) {
        double landX = oldX + stepX;
        double landY = oldY + stepY;
        if (move->time < kEpsilon) {
            finished = (move->options & option::raiseFinished) != 0;
            // The last frame takes what the division left over: the NPC lands on the target.
            stepX += move->dx;
            stepY += move->dy;
            landX = landedOn(oldX + stepX, move->targetX);
            landY = landedOn(oldY + stepY, move->targetY);
            std::free(move);
            moveQueue->removeAt(0);
        }
        if (stepX != 0 || stepY != 0) placeGathered(*this, landX, landY);
    }

    if (finished) {
        // The script may delete or move the NPC, or change its queue.
        const TVarHandle held(this);
        static const TString& movementFinished = *new TString("movementfinished");
        receiveEvent(movementFinished);
        if (!held.get()) return;
    }

    if (animate && isCharacter && moveQueue) {
        const bool bomy = headimg.startsWith(bomyPrefix());
        TServerLevel* effective = getEffectiveLevel();
        const double x = getlocalx();
        const double y = getlocaly();
        if (effective && effective->isWaterAt(x + mapX * kLevelSize + 1.5, y + mapY * kLevelSize + 2)) {
            static const TString& kick = *new TString("bomy_kick");
            setAni(bomy ? kick : standardAniReplacement(standard_ani::swim));
        } else {
            const double movedX = std::fabs(x - oldX);
            const double movedY = std::fabs(y - oldY);
            static const TString& idle = *new TString("bomy_idle");
            static const TString& walk = *new TString("bomy_walk");
            if (moveQueue->count() == 0 || (movedX < kEpsilon && movedY < kEpsilon)) {
                setAni(bomy ? idle : standardAniReplacement(standard_ani::idle));
            } else if (movedX < 0.5 && movedY < 0.5) {
                setAni(bomy ? walk : standardAniReplacement(standard_ani::walkslow));
            } else {
                setAni(bomy ? walk : standardAniReplacement(standard_ani::walk));
            }
        }
    }

    if (bspPending) updateBSPPosition();
    if (!moveQueue || moveQueue->count() == 0) leaveMovingList(level, this);
}

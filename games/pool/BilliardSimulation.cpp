// One simulation cycle of the pool table: every rolling ball moves its speed along its
// direction, strikes the balls ahead of it, bounces off the cushions and the pocket jaws, drops
// into pockets, and the cycle is written as one frame of the move list.
//
// Positions are table pixels with y growing downwards; a ball at angle a moves by
// (s·cos a, −s·sin a). Ball and table values are floats; sines, cosines, getAngle, the products
// with them, the wraps and the comparisons with the quarter turns run in double on the widened
// floats and are narrowed when stored. Distances and velocity lengths are single precision.
#include <algorithm>
#include <cmath>

#include "base/MathUtil.h"
#include "games/pool/BallRecords.h"
#include "games/pool/PoolMath.h"
#include "games/pool/TBilliardBall.h"
#include "games/pool/TBilliardCalculation.h"
#include "scriptlib/Geometry.h"

using pool::angleDistance;
using pool::kHalfPi;
using pool::kPi;
using pool::kTwoPi;
using pool::wrapAngle;

namespace {

enum class Pocket { none = -1, topLeft, topMiddle, topRight, bottomLeft, bottomMiddle, bottomRight };

float narrow(double value) {
    return static_cast<float>(value);
}

float lengthOf(float dx, float dy) {
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

void TBilliardCalculation::runCycle() {
    moving_.clear();
    // A ball that drops leaves the list during its own turn; the next ball then sits at the same
    // index and still takes its turn.
    size_t i = 0;
    while (i < balls.size()) {
        TBilliardBall* ball = balls[i];
        if (ball->speed >= easingMove) {
            ball->speed -= easingMove;
            moving_.push_back({ball, false});
            if (moveBall(ball)) {
                moving_.back().dropped = true;
                continue;
            }
        } else {
            ball->speed = 0.0f;
        }
        ++i;
    }
    ++shootCycles;
    if (moving_.empty()) {
        running = false;
        return;
    }
    writeFrame();
}

void TBilliardCalculation::writeFrame() {
    for (const Moved& moved : moving_) {
        pool::appendBallRecord(moves, moved.ball->ballIndex, moved.ball->x, moved.ball->y);
        if (moved.dropped) {
            moves += "p:";
            moves += moved.ball->ballIndex;
            moves += ';';
        }
    }
    moves += "w;";
}

bool TBilliardCalculation::moveBall(TBilliardBall* ball) {
    const double angle = ball->angle;
    ball->nextX = narrow(ball->x + std::cos(angle) * ball->speed);
    ball->nextY = narrow(ball->y - std::sin(angle) * ball->speed);
    contacts(ball);

    bool dropped = false;
    Pocket pocket = Pocket::none;
    if (pocketsEnabled) {
        const float nx = ball->nextX, ny = ball->nextY;
        const float d = ballDiameter, c = cornerSize;
        const bool nearMiddle = std::fabs(nx - middleX) < c;
        if (ny < borderTop + c) {
            if (nx < borderLeft + c) {
                pocket = Pocket::topLeft;
            } else if (nearMiddle && ny < borderTop + d / 2.0f) {
                pocket = Pocket::topMiddle;
            } else if (nx > borderRight - c) {
                pocket = Pocket::topRight;
            }
        } else if (ny > borderBottom - c) {
            if (nx < borderLeft + c) {
                pocket = Pocket::bottomLeft;
            } else if (nearMiddle && ny > borderBottom - d / 2.0f) {
                pocket = Pocket::bottomMiddle;
            } else if (nx > borderRight - c) {
                pocket = Pocket::bottomRight;
            }
        }
    }
    if (pocket != Pocket::none) {
        dropped = pocketTest(ball, static_cast<int>(pocket));
    } else {
        cushions(ball);
    }
    ball->x = ball->nextX;
    ball->y = ball->nextY;
    return dropped;
}

void TBilliardCalculation::cushions(TBilliardBall* ball) {
    const float r = ballDiameter / 2.0f;
    const float nx = ball->nextX, ny = ball->nextY;
    const double a = wrapAngle(ball->angle);
    // Strict ranges: a ball running along a cushion, or away from it, is never reflected.
    if (nx < borderLeft + r && kHalfPi < a && a < 3 * kHalfPi) {
        bounce(ball, (borderLeft + r) - nx, kHalfPi);
    } else if (nx > borderRight - r && (a < kHalfPi || a > 3 * kHalfPi)) {
        bounce(ball, nx - (borderRight - r), 3 * kHalfPi);
    } else if (ny < borderTop + r && 0 < a && a < kPi) {
        bounce(ball, (borderTop + r) - ny, 0.0);
    } else if (ny > borderBottom - r && kPi < a && a < kTwoPi) {
        bounce(ball, ny - (borderBottom - r), kPi);
    }
}

void TBilliardCalculation::bounce(TBilliardBall* ball, float depth, double wall) {
    const double incoming = ball->angle;
    double leaving = wrapAngle(2 * wall - incoming);
    const float spin = ball->sideSpin;
    if (spin != 0.0f) {
        leaving += spin * sideSpinEffectBorder;
        ball->sideSpin = spin * sideSpinEasingBorder;
        const double against = wrapAngle(incoming - wall);
        const double fromWall = leaving - wall;
        // A spun ball that would leave on the side it came from runs along the wall instead, in
        // the nearer of its two directions.
        if (0 <= against && against <= kPi) {
            if (0 <= fromWall && fromWall <= kPi) leaving = fromWall < kHalfPi ? wall : wall + kPi;
        } else if (kPi <= fromWall && fromWall <= kTwoPi) {
            leaving = fromWall < 3 * kHalfPi ? wall + kPi : wall;
        }
    }
    // Mirrored back across the line on which the centre touches the wall.
    const float twice = 2.0f * depth;
    const double inward = wall + 3 * kHalfPi;
    ball->nextX = narrow(ball->nextX + twice * std::cos(inward));
    ball->nextY = narrow(ball->nextY - twice * std::sin(inward));
    ball->angle = narrow(leaving);
    ball->speed = std::max(0.0f, ball->speed - easingBorder);
}

bool TBilliardCalculation::pocketTest(TBilliardBall* ball, int k) {
    const float quarter = ballDiameter / 4.0f;
    const float nx = ball->nextX, ny = ball->nextY;
    if (nx < borderLeft - quarter || nx > borderRight + quarter || ny < borderTop - quarter ||
        ny > borderBottom + quarter) {
        dropBall(ball);
        return true;
    }
    for (const Jaw& jaw : jaws[k]) {
        // Only a ball running towards the jaw's closed side; the angle is the current one, so a
        // bounce off the first jaw counts for the second.
        if (!(angleDistance(jaw.angle + kHalfPi, ball->angle) < kHalfPi)) continue;
        const float dx = ball->nextX - jaw.x, dy = ball->nextY - jaw.y;
        const double overlap =
            std::sin(getAngle(dx, dy) - jaw.angle) * lengthOf(dx, dy) + ballDiameter / 2.0f;
        if (overlap > 0) bounce(ball, narrow(overlap), jaw.angle);
    }
    return false;
}

void TBilliardCalculation::dropBall(TBilliardBall* ball) {
    pocketBalls.push_back(ball);
    balls.erase(std::find(balls.begin(), balls.end(), ball));
}

void TBilliardCalculation::contacts(TBilliardBall* b) {
    const float startSpeed = b->speed;
    const float startAngle = b->angle;
    const double a = startAngle;
    const float d = ballDiameter;
    bool touched = false;
    float heldSpeed = 0.0f, heldAngle = 0.0f;
    for (TBilliardBall* o : balls) {
        if (o == b) continue;
        const float dx = o->x - b->x, dy = o->y - b->y;
        const float dist = lengthOf(dx, dy);
        if (!(dist < startSpeed + d)) continue;
        const double alpha = angleDistance(a, getAngle(dx, dy));
        const float perp = std::fabs(narrow(dist * std::sin(alpha)));
        const float mx = b->nextX - o->x, my = b->nextY - o->y;
        const float nd = lengthOf(mx, my);
        const double beta = angleDistance(a, getAngle(mx, my));
        // Apart at the next position and not passed: untouched.
        if (nd >= d && beta >= kHalfPi) continue;
        // Touched only when o lies ahead, within a diameter of the line of travel.
        if (!(perp < d && alpha < kHalfPi)) continue;

        if (firstContact < 1) {
            if (b->ballIndex == targetBall) {
                firstContact = o->ballIndex;
            } else if (o->ballIndex == targetBall) {
                firstContact = b->ballIndex;
            }
        }

        const float travel = std::sqrt(dist * dist + perp * perp) - std::sqrt(perp * perp + d * d);
        if (travel <= 0.0f) {
            b->nextX = b->x;
            b->nextY = b->y;
        } else {
            b->nextX = narrow(b->x + std::cos(a) * travel);
            b->nextY = narrow(b->y - std::sin(a) * travel);
        }

        // Equal masses: the components along the line of centres are exchanged, those across
        // it kept.
        const double gamma = getAngle(o->x - b->nextX, o->y - b->nextY);
        const double rel = a - gamma;
        const double sigma = rel < 0 ? -kHalfPi : kHalfPi;
        const double thetaB = rel - sigma;
        const double thetaO = o->angle - gamma - sigma;
        const float vot = narrow(std::sin(thetaO) * o->speed);
        const float von = narrow(o->speed * std::cos(thetaO));
        const float vbt = narrow(std::cos(thetaB) * startSpeed);
        const float vbn = narrow(startSpeed * std::sin(thetaB));
        heldSpeed = lengthOf(vot, vbt);
        heldAngle = narrow(wrapAngle(sigma + (gamma + (getAngle(vot, vbt) + kHalfPi))));
        o->speed = lengthOf(vbn, von);
        o->angle = narrow(wrapAngle(sigma + (gamma + (getAngle(vbn, von) + kHalfPi))));
        touched = true;

        const float spin = b->sideSpin;
        if (spin != 0.0f) {
            o->angle += spin * sideSpinThrow;
            o->sideSpin -= spin * sideSpinTransfer;
            b->sideSpin = (1.0f - sideSpinTransfer) * spin;
        }
    }
    if (!touched) return;

    const float topSpin = b->topSpin;
    if (topSpin != 0.0f) {
        // Follow pushes on along the old line, draw pulls back; the push never exceeds the
        // speed the ball came with.
        float vx = narrow(std::cos(static_cast<double>(heldAngle)) * heldSpeed);
        float vy = narrow(-std::sin(static_cast<double>(heldAngle)) * heldSpeed);
        float push = std::min(startSpeed, std::fabs(topSpin * startSpeed * topSpinEffectBall));
        if (!(push >= 0.0f)) push = 0.0f;
        double direction = a;
        if (topSpin < 0) direction += kPi;
        direction += b->sideSpin * sideSpinEffectBall;
        vx = narrow(vx + std::cos(direction) * push);
        vy = narrow(vy - std::sin(direction) * push);
        heldAngle = narrow(getAngle(vx, vy));
        heldSpeed = lengthOf(vx, vy);
        b->topSpin = 0.0f;
        b->sideSpin *= sideSpinEasingBall;
    }
    b->angle = heldAngle;
    b->speed = heldSpeed;
}

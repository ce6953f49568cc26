// The golden break of the pool tests (sixteen balls, the cue ball at speed 20) run through
// TBilliardCalculation::emulateShoot against the same model written here over plain float
// arrays, without script objects and without the move-list text.
//
// BM_BreakVsPlainArrays: a round restores the rack in place (no new balls) and runs the shot on
// both sides; the reference's final positions are checked against ours before timing. "ratio" is
// ours / reference (goal at most 1.5); "allocs" counts the allocations of one of our shots
// (goal: only the move text's growth, a few dozen doublings and copies, none per cycle).
// Measured (Release, shared machine, load 17): 120-173 us against 92-123 us a shot, ratio 1.31 to
// 1.41 over three runs (1.43 to 1.52 before the records were written with one append each);
// allocs=18 for 159 cycles (the move text's growth).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "bench/MallocCounting.h"
#include "bench/PairedTiming.h"
#include "games/pool/PoolMath.h"
#include "games/pool/TBilliardBall.h"
#include "games/pool/TBilliardCalculation.h"
#include "games/pool/tests/PoolTestSupport.h"
#include "startup/Startup.h"

namespace {

using pool::angleDistance;
using pool::kHalfPi;
using pool::kPi;
using pool::kTwoPi;
using pool::wrapAngle;

// Angle of a vector on a screen whose y grows downward, counter-clockwise from the right, in 0 to
// 2 pi. atan covers only half a turn, so a negative dx adds pi: (-1, 1), down and left, gives pi/4
// + pi = 5 pi/4. A zero vector counts as straight up.
double screenAngle(double dx, double dy) {
    if (dx == 0) return dy <= 0 ? kHalfPi : 3 * kHalfPi;
    double a = std::atan(-dy / dx);
    if (dx < 0) a += kPi;
    if (a < 0) a += kTwoPi;
    return a;
}

// The reference: the balls as parallel float arrays, the table as plain values.
struct PlainTable {
    // Slot i of each array is one ball for the whole shot. A dropped ball leaves only the order
    // list, so slots never shift.
    int n = 0;
    std::vector<int> index;
    std::vector<float> x, y, speed, angle, top, side, nx, ny;
    std::vector<char> onTable;
    std::vector<int> order;  // table list, in order
    // d is a ball's diameter; l, t, r and b are the cushion lines, which a ball's edge touches
    // when its centre is d / 2 away. load replaces m with the model's value.
    float d = 32, c = 35, l = 53, t = 55, r = 743, b = 392, m = 398;
    float easeMove = 0.1f, easeBorder = 0.2f, effBorder = 0.5f, effBall = 0.5f, easeSideBorder = 0.25f,
          easeSideBall = 0.9f, topEffect = 1.0f, transfer = 0.75f, spinThrow = 0.2f;
    struct Jaw {
        float x, y, a;
    } jaws[6][2];
    int cycles = 0;

    // Copies the rack and the jaws out of the model, so the model's jaws must be built first.
    // Speeds, angles and spins start at zero, whatever the model's balls hold.
    void load(const TBilliardCalculation& model) {
        n = int(model.balls.size());
        for (auto* v : {&x, &y, &speed, &angle, &top, &side, &nx, &ny}) v->assign(n, 0.0f);
        index.assign(n, 0);
        onTable.assign(n, 1);
        order.clear();
        for (int i = 0; i < n; ++i) {
            index[i] = model.balls[i]->ballIndex;
            x[i] = model.balls[i]->x;
            y[i] = model.balls[i]->y;
            order.push_back(i);
        }
        for (int k = 0; k < 6; ++k)
            for (int j = 0; j < 2; ++j)
                jaws[k][j] = {model.jaws[k][j].x, model.jaws[k][j].y, model.jaws[k][j].angle};
        m = model.middleX;
    }

    // Reflects ball i off a line of direction w: the heading becomes 2w - in, so pi/4 against the
    // top cushion (w = 0) leaves as 7 pi/4.
    void bounce(int i, float depth, double w) {
        const double in = angle[i];
        double out = wrapAngle(2 * w - in);
        const float s = side[i];
        if (s != 0) {
            out += s * effBorder;
            side[i] = s * easeSideBorder;
            // Side spin may bend the rebound so far that it points back through the line. When the
            // old and new headings lie on the same side of w, the ball runs along the line
            // instead, in the nearer of its two directions.
            const double tt = wrapAngle(in - w), u = out - w;
            if (0 <= tt && tt <= kPi) {
                if (0 <= u && u <= kPi) out = u < kHalfPi ? w : w + kPi;
            } else if (kPi <= u && u <= kTwoPi) {
                out = u < 3 * kHalfPi ? w + kPi : w;
            }
        }
        // Mirrors the overshoot back onto the table. At the top cushion a centre at y 65 is 6 past
        // its limit of 55 + 16 = 71, so it moves 12 down to 77.
        const float twice = 2.0f * depth;
        nx[i] = float(nx[i] + twice * std::cos(w + 3 * kHalfPi));
        ny[i] = float(ny[i] - twice * std::sin(w + 3 * kHalfPi));
        angle[i] = float(out);
        speed[i] = std::max(0.0f, speed[i] - easeBorder);
    }

    // Resolves the hits of ball bi on its way from x, y to nx, ny. S and A stay those from before
    // the first hit; with several hits in a cycle, the last one sets the ball's own speed and
    // heading, while each struck ball is changed at once.
    void contacts(int bi) {
        const float S = speed[bi];
        const double A = angle[bi];
        bool touched = false;
        float hs = 0, ha = 0;
        for (int oi : order) {
            if (oi == bi) continue;
            const float dx = x[oi] - x[bi], dy = y[oi] - y[bi];
            const float dist = std::sqrt(dx * dx + dy * dy);
            // Out of reach this cycle: at speed 20 only centres closer than 52 can touch.
            if (!(dist < S + d)) continue;
            const double alpha = angleDistance(A, screenAngle(dx, dy));
            const float perp = std::fabs(float(dist * std::sin(alpha)));
            const float mx = nx[bi] - x[oi], my = ny[bi] - y[oi];
            const float nd = std::sqrt(mx * mx + my * my);
            // Skips a ball that the end point neither overlaps nor has passed. The angle test
            // keeps the passed ones, so a fast ball cannot jump over another within one step.
            if (nd >= d && angleDistance(A, screenAngle(mx, my)) >= kHalfPi) continue;
            if (!(perp < d && alpha < kHalfPi)) continue;
            const float travel = std::sqrt(dist * dist + perp * perp) - std::sqrt(perp * perp + d * d);
            // The balls already touch, so the ball stays at its start point rather than being
            // moved backwards.
            if (travel <= 0) {
                nx[bi] = x[bi];
                ny[bi] = y[bi];
            } else {
                nx[bi] = float(x[bi] + std::cos(A) * travel);
                ny[bi] = float(y[bi] - std::sin(A) * travel);
            }
            // g is the line of centres at contact. Measured from its perpendicular, the sine terms
            // run along that line and the cosine terms across it. The balls swap the former and
            // keep the latter, as equal masses do: a head-on hit at 20 on a resting ball sends
            // that ball off at 20 and stops the striker.
            const double g = screenAngle(x[oi] - nx[bi], y[oi] - ny[bi]);
            const double rel = A - g, sg = rel < 0 ? -kHalfPi : kHalfPi;
            const double tb = rel - sg, to = angle[oi] - g - sg;
            const float vot = float(std::sin(to) * speed[oi]), von = float(speed[oi] * std::cos(to));
            const float vbt = float(std::cos(tb) * S), vbn = float(S * std::sin(tb));
            hs = std::sqrt(vot * vot + vbt * vbt);
            ha = float(wrapAngle(sg + (g + (screenAngle(vot, vbt) + kHalfPi))));
            speed[oi] = std::sqrt(vbn * vbn + von * von);
            angle[oi] = float(wrapAngle(sg + (g + (screenAngle(vbn, von) + kHalfPi))));
            touched = true;
            // Side spin turns the struck ball and passes over with its sign reversed: 0.4 turns it
            // by 0.08, gives it -0.3 and leaves 0.1 on the striker.
            const float s = side[bi];
            if (s != 0) {
                angle[oi] += s * spinThrow;
                side[oi] -= s * transfer;
                side[bi] = (1.0f - transfer) * s;
            }
        }
        if (!touched) return;
        // Top spin acts once, on the first cycle with a hit, and is then used up. It adds speed
        // along the old heading, or against it when negative: -0.5 at speed 20 pulls the ball back
        // with 10.
        if (top[bi] != 0) {
            float vx = float(std::cos(double(ha)) * hs), vy = float(-std::sin(double(ha)) * hs);
            float push = std::min(S, std::fabs(top[bi] * S * topEffect));
            // The negated test also turns a NaN into no push.
            if (!(push >= 0)) push = 0;
            double dir = A + (top[bi] < 0 ? kPi : 0) + side[bi] * effBall;
            vx = float(vx + std::cos(dir) * push);
            vy = float(vy - std::sin(dir) * push);
            ha = float(screenAngle(vx, vy));
            hs = std::sqrt(vx * vx + vy * vy);
            top[bi] = 0;
            side[bi] *= easeSideBall;
        }
        angle[bi] = ha;
        speed[bi] = hs;
    }

    // True when the ball dropped.
    bool move(int i) {
        // Sets the wanted end point first; contacts may then pull it back and turn the ball, so
        // the pocket and cushion tests below must read the position and heading it leaves.
        const double a = angle[i];
        nx[i] = float(x[i] + std::cos(a) * speed[i]);
        ny[i] = float(y[i] - std::sin(a) * speed[i]);
        contacts(i);
        int pocket = -1;
        const float px = nx[i], py = ny[i];
        const bool mid = std::fabs(px - m) < c;
        if (py < t + c) {
            // Pockets count left to right, 0 to 2 along the top and 3 to 5 along the bottom, and
            // must match the order of the jaws. The middle ones need the centre within d / 2 of
            // the cushion line, the corners only within c.
            pocket = px < l + c ? 0 : (mid && py < t + d / 2.0f) ? 1 : px > r - c ? 2 : -1;
        } else if (py > b - c) {
            pocket = px < l + c ? 3 : (mid && py > b - d / 2.0f) ? 4 : px > r - c ? 5 : -1;
        }
        bool dropped = false;
        if (pocket >= 0) {
            const float q = d / 4.0f;
            // A ball drops once its centre is more than 8, a quarter of its diameter, beyond a
            // cushion line. Until then the pocket's jaws can turn it back.
            if (px < l - q || px > r + q || py < t - q || py > b + q) {
                dropped = true;
            } else {
                for (const Jaw& j : jaws[pocket]) {
                    // Only a ball heading into the jaw bounces. Position and angle are read afresh
                    // because the first jaw may have changed both.
                    if (!(angleDistance(j.a + kHalfPi, angle[i]) < kHalfPi)) continue;
                    const float dx = nx[i] - j.x, dy = ny[i] - j.y;
                    // Signed distance of the centre from the jaw's line plus the radius: a centre
                    // 10 short of the line gives -10 + 16 = 6, the depth of the overlap.
                    const double p =
                        std::sin(screenAngle(dx, dy) - j.a) * std::sqrt(dx * dx + dy * dy) + d / 2.0f;
                    if (p > 0) bounce(i, float(p), j.a);
                }
            }
        } else {
            const float rr = d / 2.0f;
            // Spin can leave the stored angle outside one turn, and the range tests below need it
            // wrapped. They also demand a heading towards the cushion, so a ball already on its
            // way back is not turned again.
            const double aw = wrapAngle(angle[i]);
            if (px < l + rr && kHalfPi < aw && aw < 3 * kHalfPi) {
                bounce(i, (l + rr) - px, kHalfPi);
            } else if (px > r - rr && (aw < kHalfPi || aw > 3 * kHalfPi)) {
                bounce(i, px - (r - rr), 3 * kHalfPi);
            } else if (py < t + rr && 0 < aw && aw < kPi) {
                bounce(i, (t + rr) - py, 0.0);
            } else if (py > b - rr && kPi < aw && aw < kTwoPi) {
                bounce(i, py - (b - rr), kPi);
            }
        }
        x[i] = nx[i];
        y[i] = ny[i];
        return dropped;
    }

    // Plays ball 0 at speed s and angle a until a whole cycle passes with no ball moving; that
    // last cycle is counted too. Balls move in list order and see the changes of those before
    // them, so the order affects the result.
    void shoot(float s, float a) {
        speed[0] = s;
        angle[0] = a;
        cycles = 0;
        for (bool moving = true; moving;) {
            moving = false;
            size_t k = 0;
            while (k < order.size()) {
                const int i = order[k];
                // easeMove is both the speed lost per cycle and the least speed that still moves a
                // ball; anything slower is set to rest.
                if (speed[i] >= easeMove) {
                    speed[i] -= easeMove;
                    moving = true;
                    if (move(i)) {
                        order.erase(order.begin() + long(k));
                        // The next ball has slid into place k, so k must not advance.
                        continue;
                    }
                } else {
                    speed[i] = 0;
                }
                ++k;
            }
            ++cycles;
        }
        for (int i : order) {
            // Cuts down to tenths: 123.456 becomes 123.4. The 0.0001 keeps a product just under a
            // whole number from losing a tenth.
            x[i] = float(int32_t(std::floor(double(10.0f * x[i]) + 0.0001))) / 10.0f;
            y[i] = float(int32_t(std::floor(double(10.0f * y[i]) + 0.0001))) / 10.0f;
        }
    }
};

// Our side: the rack restored onto the same ball objects, so a round makes no balls.
struct OurTable {
    TBilliardCalculation calc;
    std::vector<TBilliardBall*> rack;
    std::vector<std::pair<float, float>> start;
    OurTable() {
        calc.setBallPositions(TString(pool_test::breakRack()));
        // Keeps the full rack in its first order, since a shot can shorten calc.balls.
        rack = calc.balls;
        for (auto* ball : rack) start.emplace_back(ball->x, ball->y);
        calc.targetBall = 0;
        calc.targetSpeed = pool_test::kBreakSpeed;
        calc.targetAngle = pool_test::kBreakAngle;
    }
    // Must run before each shot: it puts all balls back in the list, at their start and at rest.
    // The target ball, speed and angle stay as the constructor set them.
    void reset() {
        calc.balls = rack;
        calc.pocketBalls.clear();
        for (size_t i = 0; i < rack.size(); ++i) {
            TBilliardBall* ball = rack[i];
            ball->x = start[i].first;
            ball->y = start[i].second;
            ball->speed = ball->angle = ball->topSpin = ball->sideSpin = 0.0f;
        }
    }
};

void BM_BreakVsPlainArrays(benchmark::State& state) {
    installEngine();
    OurTable ours;
    PlainTable reference;
    ours.calc.buildJaws();
    ours.reset();
    reference.load(ours.calc);
    // Taken before any shot, so that assigning it back restores the positions, the speeds and the
    // full order list.
    const PlainTable initial = reference;
    ours.calc.emulateShoot();
    reference.shoot(pool_test::kBreakSpeed, pool_test::kBreakAngle);
    // Both sides must compute the same shot before their times mean anything.
    bool same = reference.cycles == ours.calc.shootCycles && reference.order.size() == ours.calc.balls.size();
    // Compares by list place, with exact floats, so both sides must have lost the same balls.
    // Unequal list sizes have already cleared same, which keeps k inside both lists.
    for (size_t k = 0; same && k < reference.order.size(); ++k) {
        const int i = reference.order[k];
        same = reference.x[i] == ours.calc.balls[k]->x && reference.y[i] == ours.calc.balls[k]->y;
    }
    if (!same) {
        state.SkipWithError("the reference computes another shot");
        return;
    }
    // The count covers a second shot, after the check has warmed things up, and leaves out what
    // the reset allocates.
    ours.reset();
    const long before = allocationCount.load();
    ours.calc.emulateShoot();
    state.counters["allocs"] = double(allocationCount.load() - before);
    state.counters["cycles"] = ours.calc.shootCycles;
    bench::runPairedRounds(
        state, 20,
        [&] {
            ours.reset();
            ours.calc.emulateShoot();
            benchmark::DoNotOptimize(ours.calc.moves.length());
        },
        [&] {
            reference = initial;
            reference.shoot(pool_test::kBreakSpeed, pool_test::kBreakAngle);
            benchmark::DoNotOptimize(reference.x.data());
        });
    ours.reset();
}
BENCHMARK(BM_BreakVsPlainArrays)->Iterations(30)->Unit(benchmark::kMicrosecond);

}  // namespace

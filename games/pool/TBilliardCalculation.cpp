/*
 * Holds the balls of a table and plays a shot to its end in one call. Balls come in as text
 * records; emulateShoot gives the target ball its motion, rebuilds the pocket jaws, repeats
 * runCycle until running turns false, and the resting places can then be read back as text.
 * Borders, corner size and target values have to be set before that call. Both ball lists own
 * their balls, so a ball must be in one of them at a time.
 */
#include "games/pool/TBilliardCalculation.h"

#include <cmath>

#include "base/Log.h"
#include "base/MathUtil.h"
#include "games/pool/BallRecords.h"
#include "games/pool/TBilliardBall.h"

namespace {

// The jaw directions as the float values the pocket geometry is built from.
constexpr float kQuarterPi = 0.7853982f;                // π/4
// The middle pockets' jaws lean π/16 to either side of the vertical: 7π/16 and 9π/16 around π/2,
// 23π/16 and 25π/16 around 3π/2.
constexpr float kSevenSixteenthsPi = 1.3744467f;        // 7π/16
constexpr float kNineSixteenthsPi = 1.7671459f;         // 9π/16
constexpr float kThreeQuartersPi = 2.3561945f;          // 3π/4
constexpr float kFiveQuartersPi = 3.9269907f;           // 5π/4
constexpr float kTwentyThreeSixteenthsPi = 4.5160394f;  // 23π/16
constexpr float kTwentyFiveSixteenthsPi = 4.9087386f;   // 25π/16
constexpr float kSevenQuartersPi = 5.497787f;           // 7π/4

// Table sizes below this make no ball or pocket; scripts may write anything.
constexpr float kSmallestSize = 1.0f;

// NaN fails the comparison and becomes 1 as well.
float atLeastOne(float value) {
    return value >= kSmallestSize ? value : kSmallestSize;
}

// A coordinate moved onto the tenths grid: 10·v in float, the small lift in double, the floor as
// a (saturating) integer, the division in float.
float ontoTenths(float v) {
    // 12.34 becomes 12.3. The lift saves a value whose tenfold came out as 122.99999: it still
    // gives 123. Negative values go down, so -1.25 becomes -1.3.
    const float tenfold = 10.0f * v;
    const int32_t tenths = saturateToInt32(std::floor(static_cast<double>(tenfold) + 0.0001));
    return static_cast<float>(tenths) / 10.0f;
}

}  // namespace

TBilliardCalculation::TBilliardCalculation(const TString& name) : TStaticVar(name) {
    classTable = table();
    buildJaws();
}

TBilliardCalculation::~TBilliardCalculation() {
    deleteBalls();
}

// Pointers to these balls taken earlier are dead after this.
void TBilliardCalculation::deleteBalls() {
    for (TBilliardBall* ball : balls) delete ball;
    for (TBilliardBall* ball : pocketBalls) delete ball;
    balls.clear();
    pocketBalls.clear();
}

void TBilliardCalculation::setBallDiameter(float value) {
    ballDiameter = atLeastOne(value);
}

// Does not move the jaws; they take the new size at the next buildJaws, which emulateShoot calls.
void TBilliardCalculation::setCornerSize(float value) {
    cornerSize = atLeastOne(value);
}

void TBilliardCalculation::setBallPositions(const TString& text) {
    // The old balls, pocketed ones included, go before the text is read, so a text without records
    // leaves an empty table.
    deleteBalls();
    for (const pool::BallRecord& record : pool::readBallRecords(text)) {
        balls.push_back(new TBilliardBall(record.index, record.x, record.y));
    }
}

TString TBilliardCalculation::ballPositions() const {
    TString out;
    for (const TBilliardBall* ball : balls) pool::appendBallRecord(out, ball->ballIndex, ball->x, ball->y);
    return out;
}

TString TBilliardCalculation::pocketBallPositions() const {
    TString out;
    for (const TBilliardBall* ball : pocketBalls)
        pool::appendBallRecord(out, ball->ballIndex, ball->x, ball->y);
    return out;
}

void TBilliardCalculation::buildJaws() {
    const float l = borderLeft, t = borderTop, r = borderRight, b = borderBottom, c = cornerSize;
    middleX = (l + r) / 2.0f;
    const float m = middleX;
    // Pockets run left to right along the top, then along the bottom. With borders 0 and 200 and
    // corner size 10, the middle pockets open from 90 to 110.
    const Jaw table[kPocketCount][2] = {
        {{l, t + c, kThreeQuartersPi}, {l + c, t, kSevenQuartersPi}},
        {{m - c, t, kSevenSixteenthsPi}, {m + c, t, kTwentyFiveSixteenthsPi}},
        {{r - c, t, kQuarterPi}, {r, t + c, kFiveQuartersPi}},
        {{l + c, b, kFiveQuartersPi}, {l, b - c, kQuarterPi}},
        {{m + c, b, kTwentyThreeSixteenthsPi}, {m - c, b, kNineSixteenthsPi}},
        {{r, b - c, kSevenQuartersPi}, {r - c, b, kThreeQuartersPi}},
    };
    for (int k = 0; k < kPocketCount; ++k) {
        jaws[k][0] = table[k][0];
        jaws[k][1] = table[k][1];
    }
}

// The first ball with the target index gets the shot. If none has it, the cycles run with the
// speeds the balls already have.
void TBilliardCalculation::emulateShoot() {
    for (TBilliardBall* ball : balls) {
        if (ball->ballIndex != targetBall) continue;
        ball->speed = targetSpeed;
        ball->angle = targetAngle;
        ball->topSpin = targetTopSpin;
        ball->sideSpin = targetSideSpin;
        break;
    }
    buildJaws();
    moves = TString();
    shootCycles = 0;
    running = true;
    while (running) {
        if (shootCycles >= kMaxShootCycles) {
            TString line;
            line.format(false, "pool: shot stopped after %d cycles (move easing %g)", shootCycles,
                        static_cast<double>(easingMove));
            logFailure(line, "games");
            // Ends an overlong shot with the balls where they are; they are still put on the grid
            // below.
            for (TBilliardBall* ball : balls) ball->speed = 0.0f;
            running = false;
            break;
        }
        runCycle();
    }
    // Done once after the last cycle, so the rounding never feeds into the motion. Balls in
    // pocketBalls are left as they are.
    for (TBilliardBall* ball : balls) {
        ball->x = ontoTenths(ball->x);
        ball->y = ontoTenths(ball->y);
    }
}

TKelnoVar* createTBilliardCalculation(const TString& name) {
    return new TBilliardCalculation(name);
}

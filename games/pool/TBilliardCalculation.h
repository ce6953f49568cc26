// TBilliardCalculation: the script object that computes a pool shot. A script makes it by type
// name, describes the table (ball size, cushion lines, pocket size, friction and spin factors),
// places the balls with a ball-position string (BallRecords.h), names the struck ball and how it
// is struck, and calls emulateShoot: the whole shot runs at once, in simulation cycles
// (BilliardSimulation.cpp), and leaves the move list, the pocketed balls, the first ball the
// struck one touched, the cycle count and the new positions behind. It draws nothing and raises
// no events.
//
// Ownership: both ball lists are the object's; writing "ballpositions" deletes every ball of
// both and makes new ones. The pocketed list grows over several shots until then.
//
// Outside data: at most pool::kMaxBalls balls; a shot stops after kMaxShootCycles cycles (a move
// easing of 0 or less, or a speed too large to slow down in float, would never end) with one
// "games" log line and the balls at rest where they are. Game thread only, inside a script call.
#pragma once

#include <cstdint>
#include <vector>

#include "base/TString.h"
#include "script/TStaticVar.h"

class TBilliardBall;
class TProperties;

class TBilliardCalculation : public TStaticVar {
public:
    // Far above any real shot: the default easing stops a ball struck at speed 20 in 200 cycles.
    static constexpr int32_t kMaxShootCycles = 20000;

    // One pocket's two jaws: a line through (x, y) with a direction; the ball must not cross to
    // the left of it.
    struct Jaw {
        float x = 0.0f;
        float y = 0.0f;
        float angle = 0.0f;
    };
    static constexpr int kPocketCount = 6;

    explicit TBilliardCalculation(const TString& name = TString());
    // Deletes the balls of both lists.
    ~TBilliardCalculation() override;

    // --- what scripts call -----------------------------------------------------------------
    // Every ball of both lists deleted, then one new ball per record (at most kMaxBalls).
    void setBallPositions(const TString& text);
    // One record per table ball, in list order.
    TString ballPositions() const;
    // One record per pocketed ball, in the order in which they dropped.
    TString pocketBallPositions() const;
    // Runs the shot to its end.
    void emulateShoot();
    // Values below 1 (and NaN) store 1.
    void setBallDiameter(float value);
    void setCornerSize(float value);

    // The jaw table and the middle x from the borders and the corner size of this moment.
    void buildJaws();
    // One simulation cycle (BilliardSimulation.cpp).
    void runCycle();

    static TProperties* table();

    float ballDiameter = 32.0f;
    float cornerSize = 35.0f;
    float borderLeft = 53.0f;
    float borderTop = 55.0f;
    float borderRight = 743.0f;
    float borderBottom = 392.0f;
    bool pocketsEnabled = true;
    float easingMove = 0.1f;
    float easingBorder = 0.2f;
    float sideSpinEffectBorder = 0.5f;
    float sideSpinEffectBall = 0.5f;
    float sideSpinEasingBorder = 0.25f;
    float sideSpinEasingBall = 0.9f;
    float topSpinEffectBall = 1.0f;
    float sideSpinTransfer = 0.75f;
    float sideSpinThrow = 0.2f;
    std::vector<TBilliardBall*> balls;
    int32_t targetBall = -1;
    float targetSpeed = 0.0f;
    float targetAngle = 0.0f;
    float targetTopSpin = 0.0f;
    float targetSideSpin = 0.0f;
    TString moves;
    std::vector<TBilliardBall*> pocketBalls;
    int32_t firstContact = 0;
    int32_t shootCycles = 0;
    bool running = false;
    Jaw jaws[kPocketCount][2];
    float middleX = 398.0f;

private:
    // The cycle's working list: the balls that moved, in turn order, and whether each dropped.
    struct Moved {
        TBilliardBall* ball;
        bool dropped;
    };
    std::vector<Moved> moving_;

    void deleteBalls();
    // The move of one ball; true when it dropped (and left the table list).
    bool moveBall(TBilliardBall* ball);
    void contacts(TBilliardBall* ball);
    // The pocket test for pocket k; true when the ball dropped.
    bool pocketTest(TBilliardBall* ball, int k);
    void cushions(TBilliardBall* ball);
    void bounce(TBilliardBall* ball, float depth, double wallAngle);
    void dropBall(TBilliardBall* ball);
    void writeFrame();
};

// The creator behind the type name "TBilliardCalculation".
TKelnoVar* createTBilliardCalculation(const TString& name);

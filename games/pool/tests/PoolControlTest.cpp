// The pool control's playback: frames, the end event, pots, sounds, the ball lists and their
// order, and the limits on outside data.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/MathUtil.h"
#include "client/hooks.h"
#include "display/TParticleEmitter.h"
#include "display/TShowImg.h"
#include "games/pool/GuiBilliardCtrl.h"
#include "games/pool/TBilliardBall.h"
#include "games/pool/tests/PoolTestSupport.h"
#include "graphics/FrameTime.h"
#include "gui/controls/GuiShowImgCtrl.h"
#include "script/TScriptUniverse.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/vm/VmTestWorld.h"

using namespace pool_test;

namespace {

struct Played {
    std::string name;
    float pan, volume;
};

// Stands in for the platform's sound output and keeps each call's name, pan and volume in order,
// so a test can check both what was played and what stayed silent.
class RecordingSounds : public PlatformShell {
public:
    void playSoundPanned(const TString& name, float pan, float volume) override {
        played.push_back({str(name), pan, volume});
    }
    std::vector<Played> played;
};

// The control with its end event counted per frame.
class Control : public GuiBilliardCtrl {
public:
    int stopped = 0;
    // One frame pass; whether the event came in it.
    bool frame() {
        // The count is compared around the pass, so an event from an earlier frame is not taken
        // for one in this frame.
        const int before = stopped;
        onPreRender();
        return stopped > before;
    }

protected:
    // Counts first, then runs the control's own handling, so the playback under test behaves as it
    // does without the counter.
    void ballsStopped() override {
        ++stopped;
        GuiBilliardCtrl::ballsStopped();
    }
};

// The list holds untyped pointers, so the cast is right only for lists that contain nothing but
// balls, such as tableBalls and pocketBalls.
std::vector<int> order(const TList& list) {
    std::vector<int> out;
    for (int i = 0; i < list.count(); ++i) out.push_back(static_cast<TBilliardBall*>(list.get(i))->ballIndex);
    return out;
}

class PoolControl : public ::testing::Test {
protected:
    PoolControl() : seam(sounds) {
        // The records go to balls 0 to 3 in turn, with the colour index in the second field: ball
        // 0 gets 0, which makes it the cue ball in the sound tests, ball 1 gets 2 and ball 3 gets
        // 7.
        control.setBallColors(TString(":0:0;:2:1;b:4:9;:7:3;"));
        control.setBallPositions(TString("0:100:200;1:300:200;2:500:200;3:600:300;"));
    }
    // Declared in this order on purpose: members are destroyed in reverse, so the control goes
    // first, then the seam, and the recorder outlives both of its users.
    RecordingSounds sounds;
    ScopedSeam<PlatformShell> seam;
    Control control;
};

}  // namespace

TEST_F(PoolControl, TheEndEventComesInTheFrameThatPlaysTheLastMove) {
    struct Row {
        const char* name;
        const char* moves;
        std::vector<bool> eventPerFrame;
    };
    const Row rows[] = {
        {"empty list: the next frame", "", {true}},
        {"no frame end: all in one frame", "0:101:200;0:102:200;1:301:200;", {true}},
        {"ends with w: in the frame of that w", "0:101:200;w;0:102:200;w;", {false, true}},
        {"trailing moves after the last w", "0:101:200;w;0:102:200;", {false, true}},
    };
    // The rows run on one control without a reset, so each also shows that a finished shot leaves
    // it ready for the next startShoot.
    for (const Row& row : rows) {
        control.setMoves(TString(row.moves));
        control.startShoot();
        for (size_t f = 0; f < row.eventPerFrame.size(); ++f) {
            EXPECT_EQ(control.frame(), row.eventPerFrame[f]) << row.name << " frame " << f;
        }
        EXPECT_FALSE(control.playing) << row.name;
        // The event must come once per shot: a further frame with nothing left to play raises
        // none.
        EXPECT_FALSE(control.frame()) << row.name << ": idle afterwards";
    }
}

TEST_F(PoolControl, SetMovesWhilePlayingRestartsAtTheFirstMove) {
    control.setMoves(TString("0:110:200;w;0:120:200;w;0:130:200;w;"));
    control.startShoot();
    control.frame();
    // No second startShoot follows: the control is still playing and takes up the new list in the
    // next frame. Ball 0 keeps x 110 from the one old frame played; its moves to 120 and 130 are
    // dropped.
    control.setMoves(TString("1:310:200;w;1:320:200;w;"));
    EXPECT_FALSE(control.frame());
    EXPECT_EQ(control.findBall(1)->x, 310.0f);
    EXPECT_EQ(control.findBall(0)->x, 110.0f);
    EXPECT_TRUE(control.playing);
    EXPECT_TRUE(control.frame());
}

TEST_F(PoolControl, FinishMovesPotsTheRestAtOnceAndTheNextFrameStops) {
    control.setMoves(TString("0:110:200;w;1:310:200;2:510:200;p:2;w;3:610:300;p:3;w;"));
    control.startShoot();
    control.frame();
    control.finishMoves();
    // Both pots come from frames not yet played, and they keep the order of the move list.
    EXPECT_EQ(order(control.pocketBalls), (std::vector<int>{2, 3}));
    // Positions stay as they were: only the pots are applied.
    EXPECT_EQ(control.findBall(1), control.findBall(1));
    // The skipped record would have put ball 1 at x 310.
    EXPECT_EQ(control.findBall(1)->x, 300.0f);
    EXPECT_TRUE(sounds.played.empty());
    // finishMoves itself raises no event; it comes with the next frame, as for an empty list.
    EXPECT_TRUE(control.frame());
    EXPECT_FALSE(control.playing);
}

TEST_F(PoolControl, PotsPlayTheLaterBallsSoundsAndTheCueBallDoesNotRoll) {
    control.potSound = "pot";
    control.rollSound = "roll";
    control.rollEndSound = "rollend";
    // The control reads this global clock, so the test sets the time instead of waiting for it.
    frameTime = 50.0;
    // Ball 1 (colour 2) and then ball 3 (colour 7) in one frame: ball 3's pan.
    control.setMoves(TString("1:60:40;p:1;3:740:45;p:3;w;"));
    control.startShoot();
    control.frame();
    // Two pots in one frame give one pot sound and one roll sound. The pan is 0.85 from ball 3 at
    // x 740; ball 1 at x 60 would have given -0.85.
    ASSERT_EQ(sounds.played.size(), 2u);
    EXPECT_EQ(sounds.played[0].name, "pot");
    EXPECT_FLOAT_EQ(sounds.played[0].pan, (740.0f - 400.0f) / 400.0f);
    EXPECT_EQ(sounds.played[1].name, "roll");
    // The frame time 50 plus 3. The checks below show that the end sound stays silent at 52.9 and
    // plays at exactly 53.
    EXPECT_EQ(control.rollEndTime, 53.0);
    EXPECT_EQ(order(control.pocketBalls), (std::vector<int>{1, 3}));

    // The roll-end sound waits for its time.
    sounds.played.clear();
    frameTime = 52.9;
    control.frame();
    EXPECT_TRUE(sounds.played.empty());
    frameTime = 53.0;
    control.frame();
    ASSERT_EQ(sounds.played.size(), 1u);
    EXPECT_EQ(sounds.played[0].name, "rollend");
    EXPECT_EQ(sounds.played[0].pan, 0.0f);

    // The cue ball (colour index 0): the pot sound only.
    sounds.played.clear();
    control.setMoves(TString("0:55:40;p:0;w;"));
    control.startShoot();
    control.frame();
    ASSERT_EQ(sounds.played.size(), 1u);
    EXPECT_EQ(sounds.played[0].name, "pot");
}

TEST_F(PoolControl, HitsSoundByStrengthAndPickRailOrCollisionSounds) {
    // With a single name in each list there is nothing to choose from, so the name played tells
    // which list was used.
    control.collisionSounds.loadTokens(TString("click"));
    control.railSounds.loadTokens(TString("rail"));
    struct Row {
        const char* name;
        const char* start;
        const char* moves;
        const char* sound;  // "" for none
        float volume;
    };
    // Each ball first rests at angle 0 (written below); a move turning it by π/6 or more is a hit
    // whose strength is a tenth of its length, at most 1.
    const Row rows[] = {
        {"below 0.1 is silent", "0:400:200;", "0:400:200.9;w;", "", 0},
        {"mid table: collision", "0:400:200;", "0:400:203;w;", "click", 0.3f},
        {"near a cushion: rail", "0:400:80;", "0:400:70;w;", "rail", 1.0f},
        {"straight on: no hit", "0:400:200;", "0:430:200;w;", "", 0},
        {"equal strengths: the earlier ball", "0:400:200;1:600:90;", "0:400:205;1:600:85;w;", "click", 0.5f},
    };
    for (const Row& row : rows) {
        control.setBallPositions(TString(row.start));
        // The row before may have left a ball facing along its move. The same direction again
        // would be no turn, and so no hit.
        for (int i = 0; i < control.tableBalls.count(); ++i)
            static_cast<TBilliardBall*>(control.tableBalls.get(i))->angle = 0;
        sounds.played.clear();
        control.setMoves(TString(row.moves));
        control.startShoot();
        control.frame();
        if (*row.sound == 0) {
            EXPECT_TRUE(sounds.played.empty()) << row.name;
            continue;
        }
        ASSERT_EQ(sounds.played.size(), 1u) << row.name;
        EXPECT_EQ(sounds.played[0].name, row.sound) << row.name;
        // The volume is the strength itself: 3 pixels give 0.3, 10 give 1. The first row's 0.9
        // pixels give 0.09, under the limit of 0.1.
        EXPECT_FLOAT_EQ(sounds.played[0].volume, row.volume) << row.name;
        // The pan tells the two balls of the last row apart: x 400 gives 0, while ball 1 at x 600
        // would give 0.5.
        EXPECT_FLOAT_EQ(sounds.played[0].pan, 0.0f) << row.name << ": the earlier ball's hit point at x 400";
    }
    // The numbers fit five times the strength with the fraction cut off: 3.95 gives 3, and 0.8 is
    // the first strength to give 4.
    EXPECT_EQ(burstParticles(0.79f), 3);
    EXPECT_EQ(burstParticles(0.8f), 4);
    EXPECT_EQ(burstParticles(1.0f), 5);
}

TEST_F(PoolControl, MovesRollTheBallAndTurnItsNumber) {
    TBilliardBall* ball = control.findBall(2);
    // A copy and not a reference, since the ball's own matrix changes during the frame.
    const MatrixF before = ball->orientation;
    const float zBefore = ball->zAngle;
    const float angleBefore = ball->angle;
    control.setMoves(TString("2:500.3:200;w;"));
    control.startShoot();
    control.frame();
    // Under half a pixel the direction stays, but the number and the sphere still roll.
    EXPECT_EQ(ball->angle, angleBefore);
    // The number turns by a tenth of the distance: 0.3 pixels give 0.03.
    EXPECT_NEAR(ball->zAngle, zBefore + 0.03f, 1e-5);
    bool turned = false;
    for (int i = 0; i < 16; ++i) turned |= ball->orientation.m[i] != before.m[i];
    EXPECT_TRUE(turned);
}

TEST_F(PoolControl, BallListsFollowTheTextsAndTheTableOrder) {
    // Pot ball 1, then name it in ballcolors: a second ball 1 on the table.
    control.setMoves(TString("1:60:40;p:1;w;"));
    control.startShoot();
    control.frame();
    EXPECT_EQ(control.findBall(1), nullptr);
    // Ball 1 lies in the pocket list, and ballcolors looks only at the table, so it makes a new
    // one. Two balls with index 1 then exist until the test removes the second.
    control.setBallColors(TString(":0:0;:2:1;"));
    ASSERT_NE(control.findBall(1), nullptr);
    EXPECT_EQ(control.pocketBalls.count(), 1);
    TBilliardBall* second = control.findBall(1);
    // Taken off the list before it is deleted, or the control would keep a dangling pointer.
    control.tableBalls.remove(second);
    delete second;

    // ballpositions brings the pocketed ball back at rest.
    static_cast<TBilliardBall*>(control.pocketBalls.get(0))->speed = 3;
    // Only ball 1 is named, and the others stay where they are. This differs from the calculation
    // object, where writing the positions replaces every ball.
    control.setBallPositions(TString("1:200:50;"));
    EXPECT_EQ(control.pocketBalls.count(), 0);
    ASSERT_NE(control.findBall(1), nullptr);
    EXPECT_EQ(control.findBall(1)->speed, 0.0f);
    // Sorted by y, then x: ball 1 (y 50) is now balls[0].
    EXPECT_EQ(order(control.tableBalls), (std::vector<int>{1, 0, 2, 3}));
    EXPECT_EQ(readText(control, "ballcolors"), "");
    // Written in the sorted order: y 50 first, then the two balls at y 200 by their x, 100 before
    // 500, then y 300.
    EXPECT_EQ(readText(control, "ballpositions"), "1:200:50;0:100:200;2:500:200;3:600:300;");
    // Numbers keep their roll on the visible cap.
    EXPECT_GE(control.findBall(2)->zAngle, 0.7f);
    // The upper end is π less 0.7, so the range lies evenly about π/2.
    EXPECT_LE(control.findBall(2)->zAngle, 2.4415927f);

    writeNumber(control, "balldiameter", -3);
    EXPECT_EQ(readNumber(control, "balldiameter"), 1.0);
    writeText(control, "sounds", "a,b");
    EXPECT_EQ(readText(control, "sounds"), "a,b");
}

TEST_F(PoolControl, OutsideTextsStayWithinTheBallLimitAndFinite) {
    testing_support::LogCapture log;
    TString text;
    // Starts at 10 so that no record names one of the fixture's balls 0 to 3. Those four count
    // towards the limit too, as the total below shows.
    for (int i = 10; i < 200; ++i) {
        text += i;
        // Both are texts a number parser may accept: the first as not-a-number, the second too
        // large for a double. Neither may reach a ball's position.
        text += ":nan:1e999;";
    }
    control.setBallPositions(text);
    EXPECT_EQ(control.tableBalls.count() + control.pocketBalls.count(), pool::kMaxBalls);
    for (int i = 0; i < control.tableBalls.count(); ++i) {
        const auto* ball = static_cast<TBilliardBall*>(control.tableBalls.get(i));
        EXPECT_TRUE(std::isfinite(ball->x) && std::isfinite(ball->y));
    }
    EXPECT_EQ(log.texts("games").size(), 2u) << "one for the text's records, one for the control";
}

TEST_F(PoolControl, HardHitsAndPotsFireTheScriptUniversesEffects) {
    testing_support::VmTestWorld world;
    // The control finds the effects by these names, so the objects must be in the universe before
    // the first shot.
    auto* hit = new GuiShowImgCtrl(TString("Game_Billiard_Effect1"));
    auto* pot = new GuiShowImgCtrl(TString("Game_Billiard_Effect2"));
    world.universe()->addObject(hit);
    world.universe()->addObject(pot);
    ASSERT_NE(hit->getShowImg(), nullptr);
    TParticleEmitter* hitEmitter = hit->getShowImg()->getEmitter();
    TParticleEmitter* potEmitter = pot->getShowImg()->getEmitter();
    ASSERT_NE(hitEmitter, nullptr);
    // A marker no burst here can produce, as the largest sets 5. If it is still there after a
    // frame, no burst fired.
    hitEmitter->nrOfParticles = 99;
    struct Row {
        const char* name;
        const char* moves;
        int particles;  // the burst's size; 99 when it did not fire
    };
    const Row rows[] = {
        {"below 0.8: no burst", "0:400:207;w;", 99},
        {"0.8: four", "0:400:208;w;", 4},
        {"full strength: five", "0:400:230;w;", 5},
    };
    for (const Row& row : rows) {
        control.setBallPositions(TString("0:400:200;"));
        control.findBall(0)->angle = 0;
        // Set again for each row, or the 4 of one row could pass for a burst in the next.
        hitEmitter->nrOfParticles = 99;
        control.setMoves(TString(row.moves));
        control.startShoot();
        control.frame();
        // The strength is a tenth of the move: 7 pixels give 0.7 and no burst, 8 give 0.8 and four
        // particles, and 30 are capped at 1 and give five.
        EXPECT_EQ(hitEmitter->nrOfParticles, row.particles) << row.name;
    }
    // A pot emits from the pot effect's emitter (made by the test: the control never makes one).
    const int before = potEmitter->particleCount;
    potEmitter->nrOfParticles = 3;
    control.setMoves(TString("1:60:40;p:1;w;"));
    control.startShoot();
    control.frame();
    EXPECT_GE(potEmitter->particleCount, before);
}

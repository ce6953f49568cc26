// The table physics: its properties, the shot's bookkeeping, the cycle cases one or two balls
// show, first contact, the closed table, the limits on outside data and the golden break.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <numbers>
#include <regex>
#include <sstream>

#include "games/pool/BallRecords.h"
#include "games/pool/PoolMath.h"
#include "games/pool/TBilliardBall.h"
#include "games/pool/TBilliardCalculation.h"
#include "games/pool/tests/PoolFuzzInput.h"
#include "games/pool/tests/PoolTestSupport.h"
#include "script/TObjectCreator.h"
#include "testing/LogCapture.h"

using namespace pool_test;

namespace {

constexpr double kPi = std::numbers::pi;

// A table with the given balls, jaws built, ready for single cycles.
struct Table {
    TBilliardCalculation calc;
    // The single-cycle tests call runCycle without emulateShoot, so the jaws are built here. A
    // test that changes a border or the corner size afterwards must call buildJaws again.
    explicit Table(const char* positions) {
        calc.setBallPositions(TString(positions));
        calc.buildJaws();
    }
    // Counts by place in the list, not by ball index, and throws when the place does not exist.
    TBilliardBall& ball(size_t i) { return *calc.balls.at(i); }
    // Sets the ball in motion directly, past the target fields, so that a test can have several
    // balls moving in one cycle.
    void strike(size_t i, float speed, float angle, float top = 0, float side = 0) {
        ball(i).speed = speed;
        ball(i).angle = angle;
        ball(i).topSpin = top;
        ball(i).sideSpin = side;
    }
};

// The search goes on one character after each hit, so overlapping matches would count too. The
// pieces used here, "p:" and "w;", cannot overlap themselves.
int countOf(const std::string& text, const std::string& piece) {
    int n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(PoolCalculation, NewTableReadsItsDefaults) {
    // Made through the creator registry, the way a script makes it, so a missing registration of
    // the type name fails here as well.
    TKelnoVar* made = TObjectCreator::find(TString("TBilliardCalculation"))->function(TString("t"));
    ASSERT_NE(made, nullptr);
    const std::pair<const char*, double> rows[] = {
        {"balldiameter", 32},         {"cornersize", 35},
        {"tableborderleft", 53},      {"tablebordertop", 55},
        {"tableborderright", 743},    {"tableborderbottom", 392},
        {"enablepockets", 1},         {"balleasingmove", 0.1f},
        {"balleasingborder", 0.2f},   {"sidespineffectborder", 0.5},
        {"sidespineffectball", 0.5},  {"sidespineasingborder", 0.25},
        {"sidespineasingball", 0.9f}, {"topspineffectball", 1.0},
        {"sidespintransfer", 0.75},   {"sidespinthrow", 0.2f},
        {"targetball", -1},           {"firstcontact", 0},
        {"shootcycles", 0},
    };
    // The comparison is exact. A float field read as a double keeps its float rounding, which is
    // why the table above writes 0.1f and not 0.1 for such values.
    for (const auto& [name, value] : rows) EXPECT_EQ(readNumber(*made, name), value) << name;
    EXPECT_EQ(readText(*made, "moves"), "");
    EXPECT_EQ(readText(*made, "pocketballs"), "");
    EXPECT_EQ(readText(*made, "ballpositions"), "");
    for (const char* name : {"balldiameter", "cornersize"}) {
        writeNumber(*made, name, 0.5);
        EXPECT_EQ(readNumber(*made, name), 1.0) << name;
        writeNumber(*made, name, std::numeric_limits<double>::quiet_NaN());
        EXPECT_EQ(readNumber(*made, name), 1.0) << name;
    }
    delete made;
}

TEST(PoolCalculation, ASlowShotOnlyRoundsOntoTheTenthsGrid) {
    TBilliardCalculation calc;
    writeText(calc, "ballpositions", "0:12.345:10.26;");
    writeNumber(calc, "targetball", 0);
    // Below the easing of 0.1, so the first cycle already stops the ball: one cycle is counted, no
    // frame is written, and only the final placing on the grid changes the position.
    writeNumber(calc, "targetspeed", 0.05);
    calc.emulateShoot();
    EXPECT_EQ(calc.shootCycles, 1);
    EXPECT_EQ(str(calc.moves), "");
    EXPECT_EQ(calc.balls[0]->x, 12.3f);
    // The grid cuts and does not round to the nearest tenth: 10.26 becomes 10.2, not 10.3.
    EXPECT_EQ(calc.balls[0]->y, 10.2f);
    // Writing the text cuts once more. The float nearest 10.2 lies just below it and comes out as
    // 10.1, while the float nearest 12.3 lies just above and stays 12.3.
    EXPECT_EQ(readText(calc, "ballpositions"), "0:12.3:10.1;");
    EXPECT_EQ(readText(calc, "pocketballs"), "");
}

TEST(PoolCalculation, ABallSlowsByTheEasingAndStopsWritingNoFrame) {
    TBilliardCalculation calc;
    calc.setBallPositions(TString("0:300:200;"));
    calc.targetBall = 0;
    calc.targetSpeed = 0.25f;
    calc.emulateShoot();
    // The easing is taken before the move: 0.25 becomes 0.15, then 0.05, then falls below zero.
    // That last cycle moves nothing but is still counted.
    EXPECT_EQ(calc.shootCycles, 3);
    // Two frames of one record each (0.15, then 0.05 pixels); the third cycle writes nothing.
    EXPECT_TRUE(std::regex_match(str(calc.moves), std::regex(R"(0:300\.1:200;w;0:300\.[12]:200;w;)")))
        << str(calc.moves);
}

TEST(PoolCalculation, CushionsMirrorTheBallAndTakeSpeedAndSpin) {
    {
        Table t("0:70:200;");
        t.strike(0, 3.0f, float(kPi + 0.3));
        // Where the ball would be without a cushion. The speed is 2.9 because 0.1 is eased off
        // first, and the x step is about -2.77, giving about 67.23.
        const float nx = float(70 + std::cos(double(float(kPi + 0.3))) * 2.9f);
        t.calc.runCycle();
        // The left cushion mirrors the direction: π less (π + 0.3) is -0.3, stored as 2π - 0.3.
        // The bounce then takes another 0.2 off the speed, from 2.9 to 2.7.
        EXPECT_NEAR(t.ball(0).angle, 2 * kPi - 0.3, 1e-6);
        EXPECT_FLOAT_EQ(t.ball(0).speed, 2.9f - 0.2f);
        // The ball touches the cushion at x 69, the border 53 plus the radius 16. The overshoot of
        // about 1.77 is folded back, so it ends near 70.77.
        EXPECT_NEAR(t.ball(0).x, 69.0f + (69.0f - nx), 1e-4);
    }
    {
        // Moving away from the left cushion while inside its band: no bounce.
        Table t("0:60:200;");
        // At x 60 the ball is already past the contact line at 69 but heads right. Only the easing
        // may act; a bounce by position alone would turn it back towards the cushion.
        t.strike(0, 3.0f, 0.1f);
        t.calc.runCycle();
        EXPECT_EQ(t.ball(0).angle, 0.1f);
        EXPECT_FLOAT_EQ(t.ball(0).speed, 2.9f);
    }
    {
        // Side spin bends the bounce and is eased.
        Table t("0:70:200;");
        // Side spin 1 with the default border effect 0.5 turns the mirrored direction by 0.5
        // radians, and the bounce leaves a quarter of the spin.
        t.strike(0, 3.0f, float(kPi), 0, 1.0f);
        t.calc.runCycle();
        // Straight left is the float nearest π, a hair above it: the mirror lands a hair below
        // 2π, so the stored (unwrapped) angle is 2π + 0.5, the same direction.
        EXPECT_NEAR(pool::wrapAngle(t.ball(0).angle), 0.5, 1e-6);
        EXPECT_FLOAT_EQ(t.ball(0).sideSpin, 0.25f);
    }
}

TEST(PoolCalculation, ContactsExchangeTheMotionAlongTheLineOfCentres) {
    struct Row {
        const char* name;
        const char* positions;
        float topSpin;
        float strikerSpeed;  // after the cycle
        double strikerAngle;
        float strikerX;  // where the striker ends the cycle; NaN: not checked
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The rows share one geometry. The centres are 36 apart and the diameter is 32, so the striker
    // has 4 pixels to go and stops at x 204. In the last row they are only 20 apart, and the
    // striker is not pushed back out.
    const Row rows[] = {
        {"head on: striker stops", "0:200:200;1:236:200;", 0.0f, 0.0f, 0.0, 204.0f},
        {"follow: rolls on at its speed", "0:200:200;1:236:200;", 1.0f, 5.0f, 0.0, nan},
        {"draw: rolls back", "0:200:200;1:236:200;", -1.0f, 5.0f, kPi, nan},
        {"already overlapping: stays", "0:200:200;1:220:200;", 0.0f, 0.0f, 0.0, 200.0f},
    };
    for (const Row& row : rows) {
        Table t(row.positions);
        // The easing takes 0.1 before the contact, so the balls meet at speed 5. With top spin 1
        // or -1 and the default effect 1, the striker keeps that speed, forwards or backwards.
        t.strike(0, 5.1f, 0.0f, row.topSpin);
        t.calc.runCycle();
        EXPECT_NEAR(t.ball(0).speed, row.strikerSpeed, 1e-5) << row.name;
        // A stopped ball's angle has no meaning and is left unchecked. For a moving one fmod is
        // needed, since angles may be stored a full turn or more up.
        if (row.strikerSpeed > 0) {
            EXPECT_NEAR(std::fmod(t.ball(0).angle, 2 * kPi), row.strikerAngle, 1e-5) << row.name;
        }
        if (!std::isnan(row.strikerX)) {
            EXPECT_NEAR(t.ball(0).x, row.strikerX, 1e-4) << row.name;
        }
        // The struck ball took the striker's speed and angle, and took its own turn in the cycle.
        EXPECT_NEAR(t.ball(1).speed, 5.0f - 0.1f, 1e-5) << row.name;
        EXPECT_NEAR(t.ball(1).angle, 0.0, 1e-6) << row.name;
        // The contact uses up the top spin, also in the rows where it started at 0.
        EXPECT_EQ(t.ball(0).topSpin, 0.0f) << row.name;
    }
}

TEST(PoolCalculation, ADroppingBallIsWrittenBeyondTheBorderThenPotted) {
    Table t("0:50:50;1:400:300;");
    t.strike(0, 10.1f, float(3 * kPi / 4));
    // A second moving ball, away from the first, shows that the cycle goes on after a drop: it
    // travels 2.1 less 0.1, from 400 to 402, and its record follows the pot in the same frame.
    t.strike(1, 2.1f, 0.0f);
    t.calc.runCycle();
    const std::string moves = str(t.calc.moves);
    const std::regex frame(R"(0:(-?[0-9.]+):(-?[0-9.]+);p:0;1:402:300;w;)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(moves, m, frame)) << moves;
    // The limit is 45. A move of 10 at 135 degrees takes about 7.07 off x, so from 50 the ball is
    // written near 42.9, still outside the border and not clamped to it.
    EXPECT_LT(std::stod(m[1]), 53 - 8);
    ASSERT_EQ(t.calc.pocketBalls.size(), 1u);
    EXPECT_EQ(str(t.calc.pocketBallPositions()).substr(0, 2), "0:");
    EXPECT_EQ(str(t.calc.ballPositions()), "1:402:300;");
}

TEST(PoolCalculation, FirstContactKeepsTheFirstBallTouchedAcrossShots) {
    TBilliardCalculation calc;
    calc.setBallPositions(TString("0:100:200;5:200:200;2:260:200;"));
    calc.targetBall = 0;
    calc.targetSpeed = 12.0f;
    calc.emulateShoot();
    // The value is the ball's index from the text, 5, and not its place in the list, 1. Ball 2,
    // struck later by ball 5, does not replace it.
    EXPECT_EQ(calc.firstContact, 5);
    // Ball 5 went on to strike ball 2.
    EXPECT_GT(calc.balls[2]->x, 260.0f);

    // New balls, but the target fields and the result stay on the object, so the shot below runs
    // again with speed 12. It touches ball 2, and firstContact still reads 5.
    calc.setBallPositions(TString("0:100:200;2:200:200;"));
    calc.emulateShoot();
    EXPECT_GT(calc.balls[1]->x, 200.0f);
    EXPECT_EQ(calc.firstContact, 5);
}

TEST(PoolCalculation, AClosedTableKeepsEveryBallAlsoAtTheCorners) {
    // From a point near the table's middle: the four diagonals, then straight along y both ways,
    // towards the long cushions.
    for (double angle : {kPi / 4, 3 * kPi / 4, 5 * kPi / 4, 7 * kPi / 4, kPi / 2, 3 * kPi / 2}) {
        TBilliardCalculation calc;
        calc.pocketsEnabled = false;
        calc.setBallPositions(TString("0:398:223;"));
        calc.targetBall = 0;
        calc.targetSpeed = 30.0f;
        calc.targetAngle = float(angle);
        calc.emulateShoot();
        EXPECT_TRUE(calc.pocketBalls.empty()) << angle;
        EXPECT_EQ(countOf(str(calc.moves), "p:"), 0) << angle;
        ASSERT_EQ(calc.balls.size(), 1u);
        // The bounds are the border lines themselves, 16 pixels looser than where a ball of
        // diameter 32 touches the cushion, so the check allows a ball that comes to rest a little
        // inside the band.
        EXPECT_GE(calc.balls[0]->x, 53.0f) << angle;
        EXPECT_LE(calc.balls[0]->x, 743.0f) << angle;
        EXPECT_GE(calc.balls[0]->y, 55.0f) << angle;
        EXPECT_LE(calc.balls[0]->y, 392.0f) << angle;
    }
}

TEST(PoolCalculation, ShotsThatCannotSlowDownStopAtTheCycleCap) {
    struct Row {
        const char* name;
        float easing;
        float speed;
    };
    // 4194304 is 2 to the power 22. The next lower float is 0.25 away, so taking off 0.1 rounds
    // back to the same value and the speed never falls. Infinity less 0.1 is infinity again.
    const Row rows[] = {
        {"no easing", 0.0f, 1.0f},
        {"negative easing", -0.1f, 1.0f},
        {"speed beyond float steps", 0.1f, 4194304.0f},
        {"infinite speed", 0.1f, std::numeric_limits<float>::infinity()},
    };
    for (const Row& row : rows) {
        testing_support::LogCapture log;
        TBilliardCalculation calc;
        // With pockets open the ball could drop and end the shot before the cap.
        calc.pocketsEnabled = false;
        calc.setBallPositions(TString("0:300:200;"));
        calc.easingMove = row.easing;
        calc.targetBall = 0;
        calc.targetSpeed = row.speed;
        calc.emulateShoot();
        // Reaching the cap must still leave a usable table: the ball at speed 0 and a finite
        // position, even after an infinite speed, with one log line for the whole shot and not one
        // per cycle.
        EXPECT_EQ(calc.shootCycles, TBilliardCalculation::kMaxShootCycles) << row.name;
        EXPECT_EQ(log.texts("games").size(), 1u) << row.name;
        EXPECT_EQ(calc.balls[0]->speed, 0.0f) << row.name;
        EXPECT_TRUE(std::isfinite(calc.balls[0]->x) && std::isfinite(calc.balls[0]->y)) << row.name;
        EXPECT_EQ(str(calc.moves).find("nan"), std::string::npos) << row.name;
    }
}

TEST(PoolCalculation, ATableTakesAtMostTheBallLimit) {
    testing_support::LogCapture log;
    TBilliardCalculation calc;
    TString text;
    // A grid of ten by ten, so no two balls share a place. Its rows are 20 apart, closer than a
    // ball's diameter, which is harmless as no shot is run.
    for (int i = 0; i < 100; ++i)
        pool::appendBallRecord(text, i, 100.0f + float(i % 10) * 40, 100.0f + float(i / 10) * 20);
    calc.setBallPositions(text);
    EXPECT_EQ(calc.balls.size(), size_t(pool::kMaxBalls));
    // One line covers all the records refused, not one line each.
    EXPECT_EQ(log.texts("games").size(), 1u);
}

namespace {

// Holds copies as plain strings, because the table that made them is gone when runBreak returns.
struct BreakResult {
    std::string moves, pocketBalls, positions;
    int cycles = 0;
};

// Builds a fresh table on each call, so the two break tests do not depend on each other or on
// their order.
BreakResult runBreak() {
    TBilliardCalculation calc;
    calc.setBallPositions(TString(breakRack()));
    calc.targetBall = 0;
    calc.targetSpeed = kBreakSpeed;
    calc.targetAngle = kBreakAngle;
    calc.emulateShoot();
    return {str(calc.moves), str(calc.pocketBallPositions()), str(calc.ballPositions()), calc.shootCycles};
}

// A file that cannot be opened gives an empty list and no error, so callers must check the count
// before indexing.
std::vector<std::string> lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

}  // namespace

TEST(PoolCalculation, TheBreakMatchesItsGoldenTrace) {
    const BreakResult result = runBreak();
    const auto golden = lines(KELNO_TEST_SOURCE_DIR "/golden_break.txt");
    ASSERT_EQ(golden.size(), 4u) << "moves, pocketballs, ballpositions, shootcycles";
    // An exact text comparison: a change in the order of float operations that moves one ball by a
    // tenth fails here, even if the shot still looks right.
    EXPECT_EQ(result.moves, golden[0]);
    EXPECT_EQ(result.pocketBalls, golden[1]);
    EXPECT_EQ(result.positions, golden[2]);
    EXPECT_EQ(std::to_string(result.cycles), golden[3]);
}

TEST(PoolCalculation, TheBreakKeepsTheMoveListInvariants) {
    const BreakResult result = runBreak();
    // The last cycle, in which nothing moves any more, writes no frame; the others write one each.
    // A shot of 3 cycles has 2 frames.
    EXPECT_EQ(countOf(result.moves, "w;"), result.cycles - 1);
    EXPECT_EQ(result.moves.find("nan"), std::string::npos);
    EXPECT_EQ(result.moves.substr(result.moves.size() - 2), "w;");

    // Pots: each ball at most once, right after its move record, in pocketballs' order, and no
    // longer on the table.
    std::vector<std::string> potted;
    // Matches a move record directly followed by a pot. The two captured indexes must agree, so a
    // pot behind another ball's record is caught.
    const std::regex pot(R"(([-0-9]+):[-0-9.]+:[-0-9.]+;p:([-0-9]+);)");
    for (auto it = std::sregex_iterator(result.moves.begin(), result.moves.end(), pot);
         it != std::sregex_iterator(); ++it) {
        EXPECT_EQ((*it)[1], (*it)[2]);
        potted.push_back((*it)[2]);
    }
    // Counts the pots without regard to what precedes them. A pot with no move record in front
    // would be missed by the pattern and make the two numbers differ.
    EXPECT_EQ(countOf(result.moves, "p:"), int(potted.size()));
    std::map<std::string, int> seen;
    // The count is raised before the comparison, so a ball's second pot gives 2 and fails.
    for (const auto& b : potted) EXPECT_EQ(++seen[b], 1) << b;
    std::vector<std::string> listed;
    const std::regex record(R"(([-0-9]+):[-0-9.]+:[-0-9.]+;)");
    for (auto it = std::sregex_iterator(result.pocketBalls.begin(), result.pocketBalls.end(), record);
         it != std::sregex_iterator(); ++it)
        listed.push_back((*it)[1]);
    EXPECT_EQ(listed, potted);
    // The semicolon put in front lets the first record match like the others, and searching with
    // it keeps ball 1 from being found inside ball 11.
    for (const auto& b : potted)
        EXPECT_EQ((";" + result.positions).find(";" + b + ":"), std::string::npos) << b;
    // The break scatters the rack: it pots something and runs for a while.
    EXPECT_FALSE(potted.empty());
    EXPECT_GT(result.cycles, 50);
}

// With KELNO_POOL_SHOT_CORPUS=<folder>, the break and the table cases above become seeds of the
// pool_shot fuzz target.
TEST(PoolCalculation, CasesAsFuzzSeeds) {
    // Null when the variable is not set. The write and read check below then still runs for each
    // seed; only the files are left out.
    const char* folder = std::getenv("KELNO_POOL_SHOT_CORPUS");
    struct Seed {
        const char* name;
        const char* positions;
        float speed, angle, top, side;
        bool pockets;
        const char* extraMoves;
    };
    const Seed seeds[] = {
        {"break", breakRack(), kBreakSpeed, kBreakAngle, 0, 0, true, ""},
        {"slow_shot", "0:12.345:10.26;", 0.05f, 0, 0, 0, true, ""},
        {"cushion_with_side_spin", "0:70:200;", 3.0f, float(kPi), 0, 1, true, ""},
        {"follow_and_draw", "0:200:200;1:236:200;", 5.1f, 0, -1, 0, true, "5;w;p:1;,,w"},
        {"drop_at_a_corner", "0:50:50;1:400:300;", 10.1f, float(3 * kPi / 4), 0, 0, true, ""},
        {"closed_table", "0:398:223;", 30.0f, float(kPi / 4), 0, 0, false, ""},
        {"first_contact", "0:100:200;5:200:200;2:260:200;", 12.0f, 0, 0, 0, true, "0:10:20,w;"},
    };
    for (const Seed& s : seeds) {
        pool_fuzz::Input input;
        input.pockets = s.pockets;
        input.positions = s.positions;
        input.strike[0] = s.speed;
        input.strike[1] = s.angle;
        input.strike[2] = s.top;
        input.strike[3] = s.side;
        input.extraMoves = s.extraMoves;
        const std::string bytes = pool_fuzz::write(input);
        // The form reads back as written.
        pool_fuzz::Input back;
        ASSERT_TRUE(pool_fuzz::read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), back))
            << s.name;
        EXPECT_EQ(str(back.positions), s.positions) << s.name;
        EXPECT_EQ(str(back.extraMoves), s.extraMoves) << s.name;
        if (!folder) continue;
        // Binary mode keeps the bytes as they are on every platform, and the temporary stream
        // closes the file at the end of the statement.
        std::ofstream(std::string(folder) + "/" + s.name, std::ios::binary) << bytes;
    }
}

// A pool shot from outside data: table properties, ball records and a strike into the table
// physics, then its move list (with more outside text after it) into a pool control playing it
// for a few frames.
//
// Input (games/pool/tests/PoolFuzzInput.h writes it): one flags byte (bit 0: pockets), fifteen
// float32 table properties in the order of the script table, the target ball (int32) and four
// float32 (speed, angle, top spin, side spin), then text: the ball-position string up to the first
// line feed, and after it text appended to the move list the control reads. The physics tests
// write their table rows and the golden break as seeds (KELNO_POOL_SHOT_CORPUS=<folder>).
//
// Nothing may crash; the shot ends within the cycle cap; no ball holds more than the ball limit;
// every position the control holds stays finite.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "base/Log.h"
#include "fuzz/FuzzSupport.h"
#include "games/pool/BallRecords.h"
#include "games/pool/GuiBilliardCtrl.h"
#include "games/pool/TBilliardBall.h"
#include "games/pool/TBilliardCalculation.h"
#include "games/pool/tests/PoolFuzzInput.h"
#include "startup/Startup.h"

namespace {

constexpr int kFramesPlayed = 8;

void checkFinite(const TList& balls, const char* list) {
    for (int i = 0; i < balls.count(); ++i) {
        const auto* ball = static_cast<const TBilliardBall*>(balls.get(i));
        if (!std::isfinite(ball->x) || !std::isfinite(ball->y))
            fuzz_support::fail("a position is not finite in", list);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool installed = [] {
        setLogToConsole(false);
        installEngine();
        return true;
    }();
    (void)installed;
    pool_fuzz::Input input;
    if (!pool_fuzz::read(data, size, input)) return 0;

    TBilliardCalculation table;
    pool_fuzz::apply(input, table);
    table.emulateShoot();
    if (table.shootCycles > TBilliardCalculation::kMaxShootCycles) fuzz_support::fail("cycle cap", "passed");
    if (table.balls.size() + table.pocketBalls.size() > size_t(pool::kMaxBalls))
        fuzz_support::fail("ball limit", "passed");

    GuiBilliardCtrl control;
    control.setBallColors(TString(":0:0;:2:1;b:4:9;:7:3;:37:8;"));
    control.setBallPositions(table.ballPositions());
    TString moves = table.moves;
    moves += input.extraMoves;
    control.setMoves(moves);
    control.startShoot();
    for (int frame = 0; frame < kFramesPlayed; ++frame) control.onPreRender();
    control.finishMoves();
    if (control.tableBalls.count() + control.pocketBalls.count() > pool::kMaxBalls) {
        fuzz_support::fail("control ball limit", "passed");
    }
    checkFinite(control.tableBalls, "the table list");
    checkFinite(control.pocketBalls, "the pocket list");
    return 0;
}

// The ball object: its first state, the two colour lists and the random orientation.
#include <gtest/gtest.h>

#include <cmath>

#include "base/TStringList.h"
#include "games/pool/TBilliardBall.h"
#include "games/pool/tests/PoolTestSupport.h"

using namespace pool_test;

namespace {

// Alpha is expected to be 255 whatever the colour, so callers pass only the three channels. The
// text names the failing case, as the checks share these lines.
void expectColour(const TBilliardBall& ball, int r, int g, int b, const char* why) {
    EXPECT_EQ(ball.colour.r, r) << why;
    EXPECT_EQ(ball.colour.g, g) << why;
    EXPECT_EQ(ball.colour.b, b) << why;
    EXPECT_EQ(ball.colour.a, 255) << why;
}

}  // namespace

// The four numbers are read by their script names and the colour and texture straight from the
// object, which covers the property table as well as the constructor.
TEST(PoolBall, ANewBallIsWhiteAndBare) {
    TBilliardBall ball(0, 1.0f, 2.0f);
    expectColour(ball, 255, 255, 255, "new");
    EXPECT_EQ(readNumber(ball, "ballindex"), 0);
    EXPECT_EQ(readNumber(ball, "colorindex"), 0);
    EXPECT_EQ(readNumber(ball, "number"), 0);
    EXPECT_EQ(readNumber(ball, "stripes"), 0);
    EXPECT_EQ(ball.texture, 0u);
    EXPECT_EQ(TBilliardBall::standardColours().count(), TBilliardBall::kColourCount);
    EXPECT_EQ(TBilliardBall::alternateColours().count(), TBilliardBall::kColourCount);
}

TEST(PoolBall, ColourIndexesLookUpTheListsAndKeepTheColourOnGaps) {
    TBilliardBall ball(1, 0, 0);
    struct Row {
        const char* name;
        int index;
        int r, g, b;
    };
    // Applied in order: each row starts from the colour the row before left.
    const Row rows[] = {
        {"2 is red", 2, 255, 0, 0},
        {"3 is empty: keeps red", 3, 255, 0, 0},
        {"40 is past the list", 40, 255, 0, 0},
        {"-1 is before it", -1, 255, 0, 0},
        {"25 is blue", 25, 0, 0, 255},
    };
    // The index is stored even when it finds no colour: after 40 the property reads 40 while the
    // ball is still red from index 2. Colour and index can therefore disagree.
    for (const Row& row : rows) {
        writeNumber(ball, "colorindex", row.index);
        expectColour(ball, row.r, row.g, row.b, row.name);
        EXPECT_EQ(readNumber(ball, "colorindex"), row.index) << row.name;
    }
    // The second argument selects the alternate list, where index 2 is purple; the same index gave
    // red in the first row.
    ball.setColor(2, true);
    expectColour(ball, 128, 0, 128, "alternate 2 is purple");
}

TEST(PoolBall, EveryBallGetsAnOrientationOfItsOwnThatIsARotation) {
    TBilliardBall a(0, 0, 0), b(1, 0, 0), c(2, 0, 0);
    for (const TBilliardBall* ball : {&a, &b, &c}) {
        const MatrixF& m = ball->orientation;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                // The dot product of rows i and j must be 1 for a row with itself and 0 for two
                // different rows, which makes the rows unit length and perpendicular.
                float dot = 0;
                for (int k = 0; k < 3; ++k) dot += m(i, k) * m(j, k);
                EXPECT_NEAR(dot, i == j ? 1.0f : 0.0f, 1e-5) << i << "," << j;
            }
        }
        // A mirrored matrix passes the row test too, but its determinant is -1. Only +1 leaves a
        // pure rotation.
        const float det = m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) -
                          m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
                          m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
        EXPECT_NEAR(det, 1.0f, 1e-5);
    }
    // Compares exactly, without a tolerance: one differing element is enough to make two
    // orientations different.
    auto same = [](const MatrixF& x, const MatrixF& y) {
        for (int i = 0; i < 16; ++i)
            if (x.m[i] != y.m[i]) return false;
        return true;
    };
    EXPECT_FALSE(same(a.orientation, b.orientation));
    EXPECT_FALSE(same(b.orientation, c.orientation));
}

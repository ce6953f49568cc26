// The ball-record and move-list texts: the one-decimal coordinate form, the two readers and
// their limits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "games/pool/BallRecords.h"
#include "games/pool/tests/PoolTestSupport.h"
#include "testing/LogCapture.h"

using pool_test::str;

// Each case starts from the float's stored value: 100.7f and 10.2f lie just below their decimal
// forms, so cutting at the tenth gives 100.6 and 10.1, where rounding would give 100.7 and 10.2. A
// zero tenth takes its point with it, and -0.05 leaves no sign behind.
TEST(PoolTexts, CoordinatesTruncateToOneDecimalLikeTheSharedForm) {
    struct Row {
        const char* name;
        float value;
        const char* text;
    };
    const Row rows[] = {
        {"tenths truncated", 12.96f, "12.9"},
        {"float just below", 100.7f, "100.6"},
        {"zero tenths dropped", 12.04f, "12"},
        {"whole", 7.0f, "7"},
        {"zero", 0.0f, "0"},
        {"negative", -1.5f, "-1.5"},
        {"tiny negative writes zero", -0.05f, "0"},
        {"grid value below tenth", 10.2f, "10.1"},
        {"NaN as zero", std::numeric_limits<float>::quiet_NaN(), "0"},
        {"infinity saturates", std::numeric_limits<float>::infinity(), "2147483647.9"},
        {"huge negative", -3.0e38f, "-2147483647.9"},
    };
    for (const Row& row : rows) {
        // The writer appends, so each row needs a fresh text; a shared one would still hold the
        // row before.
        TString out;
        pool::appendCoordinate(out, row.value);
        EXPECT_EQ(str(out), row.text) << row.name;
        // The writer is a copy without temporaries of the shared form: both must agree.
        EXPECT_EQ(str(out), str(TString::fromOneDecimal(row.value))) << row.name;
    }
}

TEST(PoolTexts, BallRecordsReadAndWriteBack) {
    const auto records = pool::readBallRecords(TString("0:100:200;1:300:200;"));
    ASSERT_EQ(records.size(), 2u);
    TString out;
    for (const auto& r : records) pool::appendBallRecord(out, r.index, r.x, r.y);
    EXPECT_EQ(str(out), "0:100:200;1:300:200;");
    TString signedRecord;
    pool::appendBallRecord(signedRecord, -7, -2.25f, 3.0f);
    // INT32_MIN has no positive counterpart in 32 bits, so a writer that negates the index before
    // printing its digits would overflow here. 1e30 saturates like infinity does.
    pool::appendBallRecord(signedRecord, INT32_MIN, -0.05f, 1e30f);
    EXPECT_EQ(str(signedRecord), "-7:-2.2:3;-2147483648:0:2147483647.9;");

    // "," is no separator here: the record stays one, and its x field reads "10,w" as a number.
    const auto comma = pool::readBallRecords(TString("0:10:20,w;"));
    ASSERT_EQ(comma.size(), 1u);
    EXPECT_EQ(comma[0].index, 0);
    EXPECT_FLOAT_EQ(comma[0].x, 10.0f);

    // Missing fields: index -1, coordinates 0; "0.0" is the shared conversion's -1.
    const auto sparse = pool::readBallRecords(TString(":;3;4:0.0:nan;"));
    ASSERT_EQ(sparse.size(), 3u);
    EXPECT_EQ(sparse[0].index, -1);
    EXPECT_EQ(sparse[1].index, 3);
    EXPECT_EQ(sparse[1].x, 0.0f);
    EXPECT_EQ(sparse[2].x, -1.0f);
    EXPECT_TRUE(std::isfinite(sparse[2].y));
}

TEST(PoolTexts, BallRecordsStopAtTheLimitWithOneLine) {
    testing_support::LogCapture log;
    TString text;
    // Six records more than the limit: the first kMaxBalls are kept in order, and the surplus
    // costs one log line in total, not one per dropped record.
    for (int i = 0; i < pool::kMaxBalls + 6; ++i) pool::appendBallRecord(text, i, float(i), 1.0f);
    const auto records = pool::readBallRecords(text);
    EXPECT_EQ(records.size(), size_t(pool::kMaxBalls));
    EXPECT_EQ(records.back().index, pool::kMaxBalls - 1);
    EXPECT_EQ(log.texts("games").size(), 1u);
}

TEST(PoolTexts, MoveListsParseEveryRecordKind) {
    using Move = pool::TBilliardMove;
    struct Row {
        const char* name;
        const char* text;
        std::vector<Move> expected;
    };
    const Row rows[] = {
        {"comma ends a record", "0:10:20,w;", {{Move::kMove, 0, 10, 20}, {Move::kFrameEnd, -1, 0, 0}}},
        {"semicolons", "0:10:20;w;", {{Move::kMove, 0, 10, 20}, {Move::kFrameEnd, -1, 0, 0}}},
        {"one field is a move to the origin", "5;", {{Move::kMove, 5, 0, 0}}},
        {"pot",
         "3:398:45.2;p:3;w;",
         {{Move::kMove, 3, 398, 45.2f}, {Move::kPot, 3, 0, 0}, {Move::kFrameEnd, -1, 0, 0}}},
        {"empty", "", {}},
        {"no frame end", "1:2:3;", {{Move::kMove, 1, 2, 3}}},
    };
    for (const Row& row : rows) {
        // The list starts with a stale pot of ball 99, so the parser must replace the contents,
        // not append. The "empty" row depends on this: it expects size 0, not 1.
        std::vector<Move> moves{{Move::kPot, 99, 1, 1}};
        pool::parseMoves(TString(row.text), moves);
        // A size mismatch must end the test here, since the loop below indexes both lists by the
        // parsed size.
        ASSERT_EQ(moves.size(), row.expected.size()) << row.name;
        for (size_t i = 0; i < moves.size(); ++i) {
            EXPECT_EQ(moves[i].kind, row.expected[i].kind) << row.name << " #" << i;
            EXPECT_EQ(moves[i].ball, row.expected[i].ball) << row.name << " #" << i;
            EXPECT_FLOAT_EQ(moves[i].x, row.expected[i].x) << row.name << " #" << i;
            EXPECT_FLOAT_EQ(moves[i].y, row.expected[i].y) << row.name << " #" << i;
        }
    }
}

TEST(PoolTexts, MoveListsAreBoundedByTheirTextAndFinite) {
    std::vector<pool::TBilliardMove> moves;
    pool::parseMoves(TString(",,,;;:nan:inf;1e999:1e999:-1e999;"), moves);
    // The text is 33 characters long, so the bound is one record per character at most.
    // Overflowing 1e999 and the words nan and inf must still come out as finite coordinates.
    EXPECT_LE(moves.size(), size_t(33));
    for (const auto& m : moves) {
        EXPECT_TRUE(std::isfinite(m.x));
        EXPECT_TRUE(std::isfinite(m.y));
    }
}

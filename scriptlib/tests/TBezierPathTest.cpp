/*
 * Checks a path of cubic curve segments through its public calls, then the loading of such paths
 * from text files. The expected values are mostly strings: helpers print the points of a path, so
 * one comparison covers count, order and coordinates. A path with n segments has 3n + 1 points, a
 * single point counts as 0 segments and an empty path as -1. The file tests share a fixture that
 * redirects the data folders, clears the file index and puts a recording server in place, so that
 * a load either finds an indexed file or leaves a request behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/FolderScan.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "scriptlib/TBezierPath.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/StringHelpers.h"
#include "testing/TempDir.h"

using testing_support::str;

namespace {

// Neighbouring segments share their end point, so the last index is 3 * count. For an empty path
// the count is -1, the bound becomes -3 and the result is an empty string; a single point gives
// bound 0 and prints one pair.
std::string pointsOf(const TBezierPath& path) {
    std::string out;
    for (int i = 0; i <= 3 * path.getSegmentCount(); ++i) {
        const Point2F p = path.getPoint(i);
        char text[64];
        // Loading flips the sign of y, which turns a 0 in the file into -0; adding 0.0f brings it
        // back to 0 so the text stays comparable.
        std::snprintf(text, sizeof text, "(%g,%g)", p.x + 0.0f, p.y + 0.0f);  // -0 prints as 0
        out += text;
    }
    return out;
}

std::string describe(const Point2F& p) {
    char text[64];
    std::snprintf(text, sizeof text, "(%g,%g)", p.x + 0.0f, p.y + 0.0f);  // -0 prints as 0
    return text;
}

// On an empty path the first point becomes the start and each later one adds a segment, so n
// points give n - 1 segments.
TBezierPath& straightPath(TBezierPath& path, const std::vector<Point2F>& points) {
    for (const Point2F& p : points) path.appendPoint(p);
    return path;
}

}  // namespace

TEST(TBezierPath, AppendingMakesStraightEvenSegments) {
    TBezierPath path(0);
    EXPECT_EQ(path.getSegmentCount(), -1);
    EXPECT_EQ(describe(path.getPoint(0)), "(0,0)");
    Point2F out = {9, 9};
    // The results go out through a reference, so the 9,9 put there beforehand shows whether a call
    // wrote anything.
    path.getPosition(0, out);
    path.getTangent(0, out);
    EXPECT_EQ(describe(out), "(9,9)") << "an empty path writes nothing";

    // The two inner points land at one third and two thirds of the way: from (0,0) to (3,6) they
    // are (1,2) and (2,4).
    straightPath(path, {{0, 0}, {3, 6}});
    EXPECT_EQ(path.getSegmentCount(), 1);
    EXPECT_EQ(pointsOf(path), "(0,0)(1,2)(2,4)(3,6)");

    struct Case {
        float x;
        const char* position;
    };
    // With inner points at even thirds the position moves evenly with the parameter. The tangent
    // is the unnormalised derivative, 3 * (P1 - P0) = 3 * (1,2) = (3,6), and is the same at all
    // three places.
    for (const Case& c : std::vector<Case>{{0, "(0,0)"}, {0.5f, "(1.5,3)"}, {1, "(3,6)"}}) {
        path.getPosition(c.x, out);
        EXPECT_EQ(describe(out), c.position) << c.x;
        path.getTangent(c.x, out);
        EXPECT_EQ(describe(out), "(3,6)") << c.x;
    }
    // One segment accepts parameters from 0 to 1. NaN needs its own case because it fails both
    // range comparisons, x < 0 as well as x > 1.
    for (float outside : {-0.1f, 1.1f, std::nanf("")}) {
        out = {9, 9};
        path.getPosition(outside, out);
        path.getTangent(outside, out);
        EXPECT_EQ(describe(out), "(9,9)") << outside;
    }

    // The order shows in the numbers: the end (3,6) moves to (4,7) and then doubles to (8,14).
    // Scaling multiplies about the origin, so the earlier shift is doubled too.
    path.translate({1, 1});
    path.scale(2);
    EXPECT_EQ(pointsOf(path), "(2,2)(4,6)(6,10)(8,14)");
    // One segment has the indices 0 to 3, so 4 is the first one past the end.
    path.setPoint(4, {7, 7});
    path.setPoint(-1, {7, 7});
    EXPECT_EQ(pointsOf(path), "(2,2)(4,6)(6,10)(8,14)") << "writes outside are ignored";
}

TEST(TBezierPath, CurvedSegmentsAndTheSecondSegment) {
    TBezierPath path(0);
    straightPath(path, {{0, 0}, {3, 0}, {3, 3}});
    path.setPoint(1, {0, 3});  // bend the first segment
    Point2F out;
    // The points are now (0,0), (0,3), (2,0) and (3,0), and the weights at 0.5 are 1/8, 3/8, 3/8
    // and 1/8. That gives x = (3 * 2 + 3) / 8 and y = 3 * 3 / 8, both 1.125.
    path.getPosition(0.5f, out);
    // (1-t)^3 P0 + 3(1-t)^2 t P1 + 3(1-t) t^2 P2 + t^3 P3 at t = 0.5.
    EXPECT_EQ(describe(out), "(1.125,1.125)");
    // The whole part of the parameter picks the segment and the fraction is the place within it:
    // 1.5 is halfway from (3,0) to (3,3).
    path.getPosition(1.5f, out);
    EXPECT_EQ(describe(out), "(3,1.5)");
    // 2 equals the segment count, so there is no third segment to pick; it has to count as the end
    // of the second one.
    path.getPosition(2, out);
    EXPECT_EQ(describe(out), "(3,3)") << "the end of the last segment";
    path.getTangent(2, out);
    EXPECT_EQ(describe(out), "(0,3)");
}

TEST(TBezierPath, ASinglePointIsItsOwnPositionWithoutDirection) {
    TBezierPath path(0);
    path.appendPoint({4, 5});
    EXPECT_EQ(path.getSegmentCount(), 0);
    Point2F out = {9, 9};
    // With 0 segments the accepted range shrinks to the parameter 0 alone. The tangent there is
    // written as zero, unlike on an empty path, where the output stays untouched.
    path.getPosition(0, out);
    EXPECT_EQ(describe(out), "(4,5)");
    path.getTangent(0, out);
    EXPECT_EQ(describe(out), "(0,0)");
    out = {9, 9};
    path.getPosition(0.5f, out);
    EXPECT_EQ(describe(out), "(9,9)");
}

TEST(TBezierPath, RemovingWholeSegments) {
    struct Case {
        const char* name;
        int first, last;
        int segments;
        const char* points;
    };
    // Three straight segments along x: P0..P9 are 0..9.
    const std::vector<Case> cases = {
        {"the first segment", 0, 0, 2, "(0,0)(4,0)(5,0)(6,0)(7,0)(8,0)(9,0)"},
        {"-1 counts as 0, last rounds to its segment", -1, 4, 1, "(0,0)(7,0)(8,0)(9,0)"},
        {"first rounds down to its segment", 5, 5, 2, "(0,0)(1,0)(2,0)(3,0)(7,0)(8,0)(9,0)"},
        {"an end past the path stops at its end", 3, 1000, 1, "(0,0)(1,0)(2,0)(3,0)"},
        {"huge last does not overflow", 3, 2147483647, 1, "(0,0)(1,0)(2,0)(3,0)"},
        {"first below -1", -2, 3, 3, "(0,0)(1,0)(2,0)(3,0)(4,0)(5,0)(6,0)(7,0)(8,0)(9,0)"},
        {"first past the path", 10, 10, 3, "(0,0)(1,0)(2,0)(3,0)(4,0)(5,0)(6,0)(7,0)(8,0)(9,0)"},
        {"last before first", 6, 0, 3, "(0,0)(1,0)(2,0)(3,0)(4,0)(5,0)(6,0)(7,0)(8,0)(9,0)"},
    };
    // Both arguments are point indices, rounded down to a multiple of 3. The start point of the
    // first removed segment stays and the three points after it go: 5,5 means segment 1, so P4 to
    // P6 disappear and P3 is now followed by P7. A fresh path per case keeps the removals apart.
    for (const Case& c : cases) {
        TBezierPath path(0);
        straightPath(path, {{0, 0}, {3, 0}, {6, 0}, {9, 0}});
        path.removeSegments(c.first, c.last);
        EXPECT_EQ(path.getSegmentCount(), c.segments) << c.name;
        EXPECT_EQ(pointsOf(path), c.points) << c.name;
    }

    TBezierPath single(0);
    single.appendPoint({1, 1});
    single.removeSegments(0, 0);
    EXPECT_EQ(single.getSegmentCount(), 0) << "a single point has no segment to remove";
    TBezierPath empty(0);
    empty.removeSegments(0, 0);
    EXPECT_EQ(empty.getSegmentCount(), -1);
}

// --- ".path" files -------------------------------------------------------------------------

class TBezierPathFileTest : public ::testing::Test {
protected:
    ScopedValue<TString> network_{currentServerName()};
    ScopedValue<HostState> platform_{hostState()};
    // Stands in for the game server and notes the requested names. It has to come before
    // serverSeam_, which is built from it, since members are initialised in the order of their
    // declaration.
    struct RecordingServer : GameServer {
        void requestFile(const TString& name) override { requested.push_back(testing_support::bytes(name)); }
    } server_;
    ScopedSeam<GameServer> serverSeam_{server_};

    void SetUp() override {
        setDataFolders(str(dir.file("data")), str(dir.file("user")));
        createFoldersForFile(str(dir.file("user/x")));
        clearFileIndex();
        requested.clear();
    }
    void TearDown() override { clearFileIndex(); }

    // Writes the file below the user folder and registers it by its full path; the tests then load
    // it by its bare name.
    void indexedFile(const std::string& name, const std::string& content) {
        registerFileByPath(str(dir.write("user/paths/" + name, content)));
    }

    // Static because the nested server has no pointer to the fixture. It therefore outlives a
    // single test, and SetUp has to empty it.
    static inline std::vector<std::string> requested;
    testing_support::TempDir dir;
};

// The first line is the header value, the second the segment count, and then come 3 * count + 1
// point lines, four here. The y values change sign on loading.
TEST_F(TBezierPathFileTest, LoadsHeaderCountAndPointsWithYPointingUp) {
    indexedFile("enemy.path", "7\n1\n0 0\n1 1\n2 1\n3 0\n");
    TBezierPath path(0);
    ASSERT_TRUE(path.loadFromFile("enemy.path"));
    EXPECT_EQ(path.getHeaderValue(), 7);
    EXPECT_EQ(path.getSegmentCount(), 1);
    EXPECT_EQ(pointsOf(path), "(0,0)(1,-1)(2,-1)(3,0)");
    EXPECT_TRUE(requested.empty());
}

TEST_F(TBezierPathFileTest, AFileOutsideTheIndexIsRequestedAndLoadsOnceItArrives) {
    TBezierPath path(3);
    // A missing file makes the load fail at once and leaves a request; the caller has to load
    // again later, as happens below.
    EXPECT_FALSE(path.loadFromFile("late.path"));
    EXPECT_EQ(requested, std::vector<std::string>{"late.path"});
    EXPECT_EQ(path.getSegmentCount(), -1);

    // A count of 0 is valid and means one point.
    indexedFile("late.path", "1\n0\n5 5\n");
    EXPECT_TRUE(path.loadFromFile("late.path"));
    EXPECT_EQ(pointsOf(path), "(5,-5)");
}

TEST_F(TBezierPathFileTest, ASameCountKeepsPointsWithoutUsableLines) {
    TBezierPath path(0);
    straightPath(path, {{0, 0}, {3, 3}});
    // The count 1 calls for four points, but there is one usable line. Because the path already
    // has one segment, the other three points keep their old values.
    indexedFile("partial.path", "2\n1\n10 10\nbroken\n");
    ASSERT_TRUE(path.loadFromFile("partial.path"));
    EXPECT_EQ(pointsOf(path), "(10,-10)(1,1)(2,2)(3,3)");

    TBezierPath other(0);
    straightPath(other, {{0, 0}, {3, 3}, {6, 6}});
    ASSERT_TRUE(other.loadFromFile("partial.path"));
    EXPECT_EQ(pointsOf(other), "(10,-10)(0,0)(0,0)(0,0)") << "a new count starts from zeros";
}

TEST_F(TBezierPathFileTest, RefusedFilesLeaveThePathAsItWas) {
    struct Case {
        const char* name;
        std::string content;
        bool logged;
    };
    const std::vector<Case> cases = {
        {"one line", "7\n", false},
        {"empty file", "", false},
        {"negative count", "7\n-5\n0 0\n", true},
        {"-1 on a path that is not empty", "7\n-1\n", true},
        {"count beyond the lines", "7\n6\n0 0\n1 1\n2 2\n", true},
        {"huge count", "7\n2147483647\n0 0\n", true},
    };
    // A refusal must come before anything is changed: header 5 and all four points have to
    // survive. Files with fewer than two lines fail without a log entry, while a bad count leaves
    // exactly one. The capture is created per case, so earlier entries don't count.
    for (const Case& c : cases) {
        indexedFile("bad.path", c.content);
        TBezierPath path(5);
        straightPath(path, {{0, 0}, {3, 3}});
        testing_support::LogCapture log;
        EXPECT_FALSE(path.loadFromFile("bad.path")) << c.name;
        EXPECT_EQ(path.getHeaderValue(), 5) << c.name;
        EXPECT_EQ(pointsOf(path), "(0,0)(1,1)(2,2)(3,3)") << c.name;
        EXPECT_EQ(log.texts("files").size(), c.logged ? 1u : 0u) << c.name;
    }

    TBezierPath empty(0);
    // Here -1 equals the count the empty path already has, so it is accepted and the header is
    // still taken over.
    indexedFile("none.path", "4\n-1\n");
    EXPECT_TRUE(empty.loadFromFile("none.path")) << "-1 on an empty path keeps it empty";
    EXPECT_EQ(empty.getHeaderValue(), 4);
    EXPECT_EQ(empty.getSegmentCount(), -1);
}

/*
 * Checks how reportAction sorts its calls: known memory actions move one of three byte totals,
 * time is dropped, and the rest becomes a log line. The totals are process-wide variables, which
 * the fixture saves and puts back around each test. Two further tests install a replacement object
 * through ScopedSeam, one to supply graphics lines and one to record the region calls that
 * runBenchmarks makes. Printed output is read back from the captured log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Statistics.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"

// Everything below is local to this file (the tests build in unity batches).
namespace statistics_test {

namespace {

using testing_support::LogCapture;

// Keeps the process-wide totals as they were before the test.
class Statistics : public ::testing::Test {
protected:
    // Tests set the totals directly, so without this their leftovers would be the starting values
    // of whatever runs next in the process.
    void TearDown() override {
        textureBytes = savedTextures;
        panelBufferBytes = savedPanels;
        bitmapBytes = savedBitmaps;
    }

    // Read when the fixture is built, before the test body can change anything; a new fixture is
    // built for each test.
    double savedTextures = textureBytes;
    double savedPanels = panelBufferBytes;
    double savedBitmaps = bitmapBytes;
    LogCapture log;
};

TEST_F(Statistics, MemoryActionsMoveTheirOwnTotal) {
    struct Row {
        const char* action;
        double expectedTextures, expectedPanels, expectedBitmaps;
    };
    const std::vector<Row> rows = {
        {"alloctexture", 1000, 0, 0},     {"freetexture", -1000, 0, 0}, {"allocpanelbuffer", 0, 1000, 0},
        {"freepanelbuffer", 0, -1000, 0}, {"allocbitmap", 0, 0, 1000},  {"freebitmap", 0, 0, -1000},
    };
    for (const Row& row : rows) {
        // With all three at zero, a row also shows that the other two totals stay put:
        // freepanelbuffer with 1000 must give 0, -1000, 0.
        textureBytes = panelBufferBytes = bitmapBytes = 0;
        reportAction("memory", row.action, "image.png", 1000);
        EXPECT_EQ(textureBytes, row.expectedTextures) << row.action;
        EXPECT_EQ(panelBufferBytes, row.expectedPanels) << row.action;
        EXPECT_EQ(bitmapBytes, row.expectedBitmaps) << row.action;
    }
    EXPECT_TRUE(log.texts().empty()) << "known actions print nothing";
}

TEST_F(Statistics, AnAllocationAndItsReleaseCancelOut) {
    bitmapBytes = 4096;
    reportAction("memory", "allocbitmap", "", 1024);
    EXPECT_EQ(bitmapBytes, 5120);
    reportAction("memory", "freebitmap", "", 1024);
    EXPECT_EQ(bitmapBytes, 4096);

    reportAction("memory", "freetexture", "", 512);
    // This test has not touched the texture total before, so the saved value is the base to
    // subtract from.
    EXPECT_EQ(textureBytes, savedTextures - 512) << "frees without allocations go below zero unchecked";
}

TEST_F(Statistics, OtherActionsArePrintedAndTimeIsIgnored) {
    struct Row {
        const char* name;
        const char* category;
        const char* action;
        const char* target;
        double amount;
        const char* expectedLine;  // null: nothing printed
    };
    // A line is built as category.action, a colon, the target and the amount. An empty target
    // leaves two spaces before the amount, and amounts print without trailing zeros: 1024, 2.5,
    // -3.
    const std::vector<Row> rows = {
        {"time is ignored", "time", "frame", "render", 16.5, nullptr},
        {"time ignores memory actions too", "time", "allocbitmap", "", 1024, nullptr},
        {"memory action outside the table", "memory", "resize", "a.png", 1024,
         "action: memory.resize: a.png 1024"},
        {"actions compare case-sensitively", "memory", "AllocBitmap", "", 1024,
         "action: memory.AllocBitmap:  1024"},
        {"category compares case-sensitively", "Memory", "allocbitmap", "", 1,
         "action: Memory.allocbitmap:  1"},
        {"another category", "net", "send", "server", 2.5, "action: net.send: server 2.5"},
        {"format signs in the texts stay text", "%s", "%d", "%f", -3, "action: %s.%d: %f -3"},
    };
    for (const Row& row : rows) {
        // Drops the previous row's line, so that the count of one below holds per row.
        log.clear();
        reportAction(row.category, row.action, row.target, row.amount);
        EXPECT_EQ(textureBytes, savedTextures) << row.name;
        EXPECT_EQ(panelBufferBytes, savedPanels) << row.name;
        EXPECT_EQ(bitmapBytes, savedBitmaps) << row.name;
        const std::vector<std::string> lines = log.texts();
        if (!row.expectedLine) {
            EXPECT_TRUE(lines.empty()) << row.name;
        } else {
            ASSERT_EQ(lines.size(), 1u) << row.name;
            EXPECT_EQ(lines[0], row.expectedLine) << row.name;
        }
    }
}

TEST_F(Statistics, GraphicsLinesComeThroughTheHook) {
    EXPECT_EQ(graphicsResources().graphicsInformationLines(), nullptr);
    struct WindowLines : GraphicsResources {
        TStringList lines;
        const TStringList* graphicsInformationLines() override { return &lines; }
    } window;
    window.lines.add("Renderer: test");
    {
        // Answers in place of the default until the block ends; the default, which gives null, is
        // then back.
        ScopedSeam<GraphicsResources> seam(window);
        EXPECT_EQ(graphicsResources().graphicsInformationLines(), &window.lines);
    }
    EXPECT_EQ(graphicsResources().graphicsInformationLines(), nullptr);
}

// At namespace scope because the methods of a class local to a function cannot use that function's
// automatic variables.
std::vector<std::string> regionCalls;

TEST_F(Statistics, BenchmarksPrintTheirThirteenLabelsInOrder) {
    regionCalls.clear();
    // Only its address matters: it is the handle that add and delete must hand back. Static, so
    // that the local class may name it.
    static int regionObject;
    struct RecordingRegions : BuiltInLibrary {
        void* newRegion() override {
            regionCalls.push_back("new");
            return &regionObject;
        }
        void regionAddRect(void* region, double left, double top, double width, double height) override {
            // Left and top must lie in 0 to below 400, width and height in 0 to below 100. A wrong
            // handle is also recorded as a bad add.
            const bool inRange = region == &regionObject && left >= 0 && left < 400 && top >= 0 &&
                                 top < 400 && width >= 0 && width < 100 && height >= 0 && height < 100;
            regionCalls.push_back(inRange ? "add" : "bad add");
        }
        void deleteRegion(void* region) override {
            regionCalls.push_back(region == &regionObject ? "delete" : "bad");
        }
    } library;
    ScopedSeam<BuiltInLibrary> seam(library);

    runBenchmarks();

    const std::vector<std::string> labels = {
        "int add", "int mul", "single add", "single mul", "double add", "double mul", "malloc",
        "malloc2", "memcopy", "TRegion",    "TruncX",     "RoundUpX",   "String"};
    std::vector<std::string> seen;
    int results = 0;
    for (const std::string& line : log.texts("engine")) {
        // Result lines are indented and carry no label of their own, so they are counted apart
        // from the label sequence.
        if (line.rfind("  func result: ", 0) == 0) {
            ++results;
            continue;
        }
        // The label is the text before the first colon; the timing after it varies from run to run
        // and is not compared.
        seen.push_back(line.substr(0, line.find(':')));
    }
    EXPECT_EQ(seen, labels);
    EXPECT_EQ(results, 4) << "the four floating-point kernels show their results";

    // One new, 1000 adds and one delete make 1002.
    ASSERT_EQ(regionCalls.size(), 1002u);
    EXPECT_EQ(regionCalls.front(), "new");
    EXPECT_EQ(regionCalls.back(), "delete");
    // Indexes 1 to 1000 lie between the new and the delete. ASSERT stops at the first bad one
    // rather than reporting up to a thousand.
    for (size_t i = 1; i + 1 < regionCalls.size(); ++i) ASSERT_EQ(regionCalls[i], "add") << i;
}

}  // namespace

}  // namespace statistics_test

/*
 * Checks a profiler that builds a call tree from paired enterSection and leaveSection calls, with
 * one node per section and parent. Times are summed both on the nodes and on the sections, and
 * reports are made from those sums. Ticks come from a counter the tests move by hand, and seconds
 * from a separate controllable clock, so the expected figures are exact. A request to start or
 * stop waits until the depth returns to 0, which is why measuring tests call start first. Sections
 * must outlive the profiler whose nodes point at them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/Profiler.h"
#include "base/THashList.h"
#include "base/TStringList.h"
#include "testing/ControllableClock.h"
#include "testing/LogCapture.h"
#include "testing/TempDir.h"

// Everything below is local to this file (the tests build in unity batches).
namespace profiler_test {

namespace {

// Serves as the profiler's tick counter. It stands still unless a test moves it, so the ticks
// between two calls are known exactly.
uint64_t fakeTicks = 0;
uint64_t readFakeTicks() {
    return fakeTicks;
}

std::vector<std::string> linesOf(const TStringList& list) {
    std::vector<std::string> lines;
    for (int i = 0; i < list.count(); ++i) lines.emplace_back(list.get(i).text());
    return lines;
}

std::vector<std::string> reportOf(ProfilerData& profiler) {
    TStringList list;
    profiler.report(&list);
    return linesOf(list);
}

int childCount(const ProfilerNode* node) {
    int n = 0;
    for (const ProfilerNode* c = node->firstChild; c; c = c->nextSibling) ++n;
    return n;
}

// Counts along the section's own chain of nodes, which crosses the tree: a section entered under
// two different parents has two nodes here, though each parent has just one of them as a child.
int nodeCount(const ProfilerRootData& section) {
    int n = 0;
    for (const ProfilerNode* c = section.nodes; c; c = c->nextOfSection) ++n;
    return n;
}

// Compares section addresses, not names, because two separate sections may carry the same name.
const ProfilerNode* childFor(const ProfilerNode* parent, const ProfilerRootData& section) {
    for (const ProfilerNode* c = parent->firstChild; c; c = c->nextSibling) {
        if (c->section == &section) return c;
    }
    return nullptr;
}

// What follows the "Measured time" line when there are no rows at all, not even the root's "Other
// applications" line.
const std::vector<std::string> kEmptyReportTail = {
    "Ordered by non-sub total time:", "%NSTime  % Time  Invoke #  Name", "",
    "Function tree:", "%NSTime  % Time  Invoke #  Name"};

// The sections are members declared before the profiler, so that the profiler (whose nodes
// point at them) goes first.
class ProfilerTest : public ::testing::Test {
protected:
    ProfilerTest() : clock(1000.0) {
        fakeTicks = 1000;
        profiler.setTickSource(readFakeTicks);
        profiler.clear();
    }

    // Switches profiling on: the request takes effect when a top-level section is left.
    void start() {
        // The start section is entered while profiling is still off, so it gets no node and the
        // tree is empty when the test's own sections begin. The depth is back at 0 afterwards.
        profiler.requestProfiling(true);
        profiler.enterSection(&startSection);
        profiler.leaveSection();
        ASSERT_TRUE(profiler.running);
    }
    void enter(ProfilerRootData& section) { profiler.enterSection(&section); }
    void leave() { profiler.leaveSection(); }
    void pass(uint64_t ticks) { fakeTicks += ticks; }
    void run(ProfilerRootData& section, uint64_t ticks) {
        enter(section);
        pass(ticks);
        leave();
    }

    testing_support::ControllableClock clock;
    testing_support::LogCapture log;
    ProfilerRootData startSection{"PTest_Start"};
    ProfilerRootData a{"PTest_A"};
    ProfilerRootData b{"PTest_B"};
    ProfilerRootData c{"PTest_C"};
    ProfilerData profiler;
};

// --- measuring ------------------------------------------------------------------------------

TEST_F(ProfilerTest, ReenteringTheCurrentSectionCountsOnce) {
    start();
    // The second entry only raises the node's recursion count, and the first leave only lowers it
    // again. The outer leave closes the node with 10 + 5 + 5 = 20 ticks and one invocation.
    enter(a);
    pass(10);
    enter(a);
    EXPECT_EQ(profiler.currentNode->recursion, 1);
    pass(5);
    leave();
    pass(5);
    leave();

    ASSERT_EQ(childCount(profiler.rootNode), 1);
    const ProfilerNode* node = childFor(profiler.rootNode, a);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->invokeCount, 1);
    EXPECT_EQ(node->recursion, 0);
    EXPECT_EQ(node->totalTime, 20);
    EXPECT_EQ(node->firstChild, nullptr);
    EXPECT_EQ(a.invokeCount, 1);
    EXPECT_EQ(a.totalTime, 20);
    EXPECT_EQ(nodeCount(a), 1);
    EXPECT_EQ(profiler.currentNode, profiler.rootNode);
}

TEST_F(ProfilerTest, ChildTimeIsChargedToTheParentAndItsSection) {
    start();
    // Section a lasts 10 + 30 + 5 + 1 = 46 ticks, of which its children take 30 + 5 = 35, leaving
    // 11 of its own. Section b adds up both of its nodes, 30 + 7 = 37.
    enter(a);
    pass(10);
    run(b, 30);
    run(c, 5);
    pass(1);
    leave();
    run(b, 7);  // the same section under another parent gets a node of its own

    const ProfilerNode* nodeA = childFor(profiler.rootNode, a);
    ASSERT_NE(nodeA, nullptr);
    EXPECT_EQ(nodeA->totalTime, 46);
    EXPECT_EQ(nodeA->childTime, 35);
    EXPECT_EQ(a.totalTime, 46);
    EXPECT_EQ(a.childTime, 35);
    EXPECT_EQ(b.totalTime, 37);
    EXPECT_EQ(b.invokeCount, 2);
    EXPECT_EQ(nodeCount(b), 2);
    EXPECT_EQ(profiler.rootNode->childTime, 46 + 7);
    EXPECT_EQ(childFor(nodeA, b)->parent, nodeA);
}

TEST_F(ProfilerTest, SectionsSharingABucketAreFoundAgain) {
    // Two names whose hashes fall into the same one of the 32 buckets.
    std::string first = "PTest_Bucket0", second;
    // Tries numbered names until the low five bits of a hash match those of the first name, so
    // that finding one section has to step past the other in the same bucket.
    for (int i = 1; second.empty(); ++i) {
        const std::string candidate = "PTest_Bucket" + std::to_string(i);
        if ((getNameHash(TString(candidate.c_str())) & 31) == (getNameHash(TString(first.c_str())) & 31)) {
            second = candidate;
        }
    }
    ProfilerRootData x(first.c_str());
    ProfilerRootData y(second.c_str());
    {
        // The inner scope destroys this profiler before x and y, whose addresses its nodes hold.
        ProfilerData local;
        local.setTickSource(readFakeTicks);
        local.requestProfiling(true);
        local.enterSection(&x);
        local.leaveSection();
        // The earlier pair on x merely switched profiling on and was not counted. The loop
        // therefore gives x two invocations and y three, with still one node each.
        for (ProfilerRootData* s : {&x, &y, &x, &y, &y}) {
            local.enterSection(s);
            local.leaveSection();
        }
        EXPECT_EQ(childCount(local.rootNode), 2);
        EXPECT_EQ(childFor(local.rootNode, x)->invokeCount, 2);
        EXPECT_EQ(childFor(local.rootNode, y)->invokeCount, 3);
    }
}

TEST_F(ProfilerTest, DuplicateNamesStaySeparateSections) {
    ProfilerRootData first("PTest_Dup");
    ProfilerRootData second("PTest_Dup");
    {
        ProfilerData local;
        local.setTickSource(readFakeTicks);
        local.requestProfiling(true);
        local.enterSection(&first);
        local.leaveSection();
        // Each section takes 50 of the 100 measured ticks, so the report must show two identical
        // rows of 50 percent instead of one merged row of 100.
        for (ProfilerRootData* s : {&first, &second}) {
            local.enterSection(s);
            pass(50);
            local.leaveSection();
        }
        EXPECT_EQ(childCount(local.rootNode), 2);
        int sectionRows = 0, treeRows = 0;
        for (const std::string& line : reportOf(local)) {
            sectionRows += line == " 50.000  50.000        1 PTest_Dup";
            // Tree lines are indented by two spaces for each level below the root, which is what
            // tells them from the section rows.
            treeRows += line == " 50.000  50.000        1   PTest_Dup";
        }
        EXPECT_EQ(sectionRows, 2);
        EXPECT_EQ(treeRows, 2);
    }
}

// --- switching on and off -------------------------------------------------------------------

TEST_F(ProfilerTest, RequestsTakeEffectOnlyAfterTheOutermostLeave) {
    enter(a);
    enter(b);
    // Requested at depth 2. The inner leave brings the depth to 1 and changes nothing; the outer
    // one brings it to 0 and starts measuring, at tick 1100 and at 1000 + 3 = 1003 seconds.
    profiler.requestProfiling(true);
    leave();
    EXPECT_FALSE(profiler.running);
    pass(100);
    clock.advance(3);
    leave();
    EXPECT_TRUE(profiler.running);
    EXPECT_EQ(profiler.rootNode->firstChild, nullptr) << "nothing measured before the switch";
    EXPECT_EQ(profiler.rootNode->startTime, static_cast<double>(fakeTicks));
    EXPECT_EQ(profiler.startTime, 1003.0);

    enter(a);
    // A stop is delayed in the same way, so the 4 ticks that follow still count for a. Its earlier
    // 100 ticks do not, because they passed before profiling ran.
    profiler.requestProfiling(false);
    pass(4);
    leave();
    EXPECT_FALSE(profiler.running);
    EXPECT_EQ(a.totalTime, 4) << "the section open at the request is still measured";
    run(b, 9);
    EXPECT_EQ(b.totalTime, 0);
}

TEST_F(ProfilerTest, DisabledSectionsCountForTheEnclosingSection) {
    ProfilerRootData renderGui("PTest_RenderGUI");
    ProfilerRootData drawControl("Draw_PTestControl");
    ProfilerRootData drawText("Draw_PTestText");
    ProfilerRootData loadBitmap("PTest_LoadBitmap");
    {
        ProfilerData local;
        local.setTickSource(readFakeTicks);
        // The flag sits on the sections themselves, so this reaches sections the local profiler
        // has not entered yet, and it stays set after that profiler is gone.
        local.enableSections("Draw_*", false);
        local.requestProfiling(true);
        local.enterSection(&startSection);
        local.leaveSection();

        local.enterSection(&renderGui);
        pass(5);
        local.enterSection(&drawControl);
        pass(10);
        local.enterSection(&drawText);
        pass(20);
        local.leaveSection();
        // A disabled section leaves the current node where it was, so this one becomes a child of
        // renderGui and not of drawControl.
        local.enterSection(&loadBitmap);  // enabled, inside a disabled one
        pass(7);
        local.leaveSection();
        local.leaveSection();
        pass(3);
        local.leaveSection();

        EXPECT_EQ(drawControl.nodes, nullptr);
        EXPECT_EQ(drawText.nodes, nullptr);
        EXPECT_EQ(drawControl.invokeCount, 0);
        const ProfilerNode* gui = childFor(local.rootNode, renderGui);
        ASSERT_NE(gui, nullptr);
        // All the ticks fall inside renderGui: 5 + 10 + 20 + 7 + 3 = 45. Just the 7 of loadBitmap
        // count as child time, so the 30 spent in the disabled sections become renderGui's own.
        EXPECT_EQ(gui->totalTime, 45);
        EXPECT_EQ(gui->childTime, 7);
        EXPECT_EQ(childCount(gui), 1);
        EXPECT_NE(childFor(gui, loadBitmap), nullptr);
        EXPECT_EQ(local.currentNode, local.rootNode);
        // Leaving a disabled section must not touch the recursion count of whatever node is
        // current, or the enclosing section would close too early.
        EXPECT_EQ(local.rootNode->recursion, 0);
        for (const std::string& line : reportOf(local))
            EXPECT_EQ(line.find("Draw_"), std::string::npos) << line;
    }
    // Put the flags of every Draw_ section back for whoever runs next.
    profiler.enableSections("Draw_*", true);
}

TEST_F(ProfilerTest, EnableSectionsPatterns) {
    ProfilerRootData drawControl("Draw_PTestControl");
    ProfilerRootData drawText("Draw_PTestText");
    struct Case {
        const char* name;
        const char* pattern;
        bool control, text, other;  // enabled flags afterwards, all starting true
    };
    const std::vector<Case> cases = {
        {"prefix", "Draw_PTest*", false, false, true},
        {"exact name", "Draw_PTestText", true, false, true},
        {"prefix without star is an exact name", "Draw_PTest", true, true, true},
        {"exact name is case-sensitive", "draw_ptesttext", true, true, true},
        {"empty pattern changes nothing", "", true, true, true},
    };
    for (const auto& tc : cases) {
        // Switches everything on again so that each case starts from the same flags, whatever the
        // previous pattern turned off.
        profiler.enableSections("*", true);
        profiler.enableSections(tc.pattern, false);
        EXPECT_EQ(drawControl.enabled, tc.control) << tc.name;
        EXPECT_EQ(drawText.enabled, tc.text) << tc.name;
        EXPECT_EQ(a.enabled, tc.other) << tc.name;
    }
    profiler.enableSections("*", false);
    EXPECT_FALSE(a.enabled);
    profiler.enableSections("*", true);
}

TEST_F(ProfilerTest, EnableSectionsDiscardsTheTreeAndStopsProfiling) {
    start();
    enter(a);
    run(b, 5);
    leave();
    // An empty pattern matches no section, yet the call still throws the tree away, zeroes the
    // sections' sums and stops measuring. The earlier request to profile survives.
    profiler.enableSections("", true);
    EXPECT_FALSE(profiler.running);
    EXPECT_EQ(profiler.rootNode->firstChild, nullptr);
    EXPECT_EQ(profiler.allNodes, nullptr);
    EXPECT_EQ(profiler.currentNode, profiler.rootNode);
    EXPECT_EQ(a.nodes, nullptr);
    EXPECT_EQ(b.totalTime, 0);
    EXPECT_EQ(a.invokeCount, 0);
    // Still requested: the next top-level leave starts again.
    run(c, 1);
    EXPECT_TRUE(profiler.running);
}

// --- unbalanced brackets and failures ---------------------------------------------------------

TEST_F(ProfilerTest, NestingBeyond256LogsOncePerExtraEntry) {
    // The pass with profiling off comes first, because nothing in the loop switches it off again.
    // It shows that the depth limit is checked even when nothing is measured.
    for (bool running : {false, true}) {
        log.clear();
        if (running) start();
        // Entering the same section twice in a row would merely count as recursion on one node.
        // The limit is 256, so entries 257 and 258 each log one line.
        for (int i = 0; i < 258; ++i) enter(i % 2 ? a : b);  // alternate: a tree 258 nodes deep
        ASSERT_EQ(log.lines().size(), 2u);
        for (const auto& line : log.lines()) {
            EXPECT_EQ(line.text, "Error: stack overflow in profiler");
            EXPECT_EQ(line.red, 1);
            EXPECT_EQ(line.green, 0);
            EXPECT_EQ(line.category, "");
        }
        // Entries past the limit still need their own leave. After 258 of them the depth is 0, and
        // no underflow has been logged.
        for (int i = 0; i < 258; ++i) leave();
        EXPECT_EQ(profiler.depth, 0);
        EXPECT_EQ(profiler.currentNode, profiler.rootNode);
        EXPECT_EQ(log.lines().size(), 2u);
    }
    // The deep tree reports without trouble.
    pass(10);
    // The ten ticks pass outside all sections, so the nested nodes have no time at all. They still
    // get tree lines because they have children, which takes the report past 258 lines.
    EXPECT_GT(reportOf(profiler).size(), 258u);
}

TEST_F(ProfilerTest, LeaveWithoutEntryLogsAndKeepsTheRoot) {
    start();
    run(a, 5);
    const double rootTotal = profiler.rootNode->totalTime;
    // There is no open section to close. The root must stay current and keep its total, since
    // later sections hang from it.
    leave();
    ASSERT_EQ(log.texts(), std::vector<std::string>{"Echo: stack underflow in profiler"});
    EXPECT_EQ(log.lines()[0].red, 1);
    EXPECT_EQ(log.lines()[0].category, "");
    EXPECT_EQ(profiler.currentNode, profiler.rootNode);
    EXPECT_EQ(profiler.depth, 0);
    EXPECT_EQ(profiler.rootNode->totalTime, rootTotal);

    // Later brackets pair up normally again.
    run(a, 5);
    EXPECT_EQ(a.totalTime, 10);
    EXPECT_EQ(log.texts().size(), 1u);
    EXPECT_TRUE(profiler.running);
}

ProfilerNode* failingAllocator() {
    return nullptr;
}
// Set to 0 by the test just before it installs the allocator below, so that the count starts with
// its first section.
int allocationsSeen = 0;
ProfilerNode* failForOneSection() {
    // Fails the second allocation of the test below (the node of the inner section).
    return ++allocationsSeen == 2 ? nullptr : new ProfilerNode();
}

TEST_F(ProfilerTest, NodeThatCannotBeAllocatedIsNotMeasured) {
    start();
    profiler.setNodeAllocator(failingAllocator);
    // Neither section gets a node, so the root stays current throughout. The two leaves must still
    // pair with these entries and must not close the root.
    enter(a);
    enter(b);
    pass(10);
    leave();
    EXPECT_EQ(profiler.currentNode, profiler.rootNode);
    leave();
    EXPECT_EQ(profiler.currentNode, profiler.rootNode);
    EXPECT_EQ(profiler.rootNode->recursion, 0);
    EXPECT_EQ(profiler.allNodes, nullptr);
    EXPECT_EQ(a.invokeCount, 0);

    allocationsSeen = 0;
    profiler.setNodeAllocator(failForOneSection);
    // Section a takes the first allocation, which succeeds, and b the second, which fails. The
    // ticks spent in b then count as a's own time: 3 + 10 + 2 = 15, with no child time.
    enter(a);
    pass(3);
    enter(b);
    pass(10);
    leave();
    ASSERT_NE(profiler.currentNode, profiler.rootNode);
    EXPECT_EQ(profiler.currentNode->section, &a) << "the failed leave did not move the current node";
    pass(2);
    leave();
    const ProfilerNode* nodeA = childFor(profiler.rootNode, a);
    ASSERT_NE(nodeA, nullptr);
    EXPECT_EQ(nodeA->totalTime, 15);
    EXPECT_EQ(nodeA->childTime, 0);
    EXPECT_EQ(b.invokeCount, 0);
    profiler.setNodeAllocator(nullptr);
}

// --- report ---------------------------------------------------------------------------------

TEST_F(ProfilerTest, ReportListsSectionsAndTree) {
    start();  // root measuring starts at tick 1000
    pass(20);
    enter(a);
    pass(10);
    run(b, 30);
    pass(50);
    leave();
    run(c, 10);
    pass(10);
    clock.advance(2.5);

    // Shares are relative to the sections' own time: a has 10 + 50 = 60, b 30 and c 10, together
    // 100. The root's own 20 + 10 ticks are not part of that sum, so its total of 130 shows as 130
    // percent. Section rows run from the largest own time to the smallest, tree lines by nesting.
    const std::vector<std::string> expected = {
        "Measured time: 2.5 seconds",
        "Ordered by non-sub total time:",
        "%NSTime  % Time  Invoke #  Name",
        " 60.000  90.000        1 PTest_A",
        " 30.000  30.000        1 PTest_B",
        " 10.000  10.000        1 PTest_C",
        "",
        "Function tree:",
        "%NSTime  % Time  Invoke #  Name",
        " 30.000 130.000        0 Other applications",
        " 60.000  90.000        1   PTest_A",
        " 30.000  30.000        1     PTest_B",
        " 10.000  10.000        1   PTest_C",
    };
    EXPECT_EQ(reportOf(profiler), expected);
    EXPECT_TRUE(profiler.running);
    EXPECT_EQ(profiler.depth, 0);
}

TEST_F(ProfilerTest, SecondReportCoversOnlyTheTimeSinceTheFirst) {
    start();
    enter(a);
    run(b, 30);
    leave();
    run(c, 10);
    reportOf(profiler);

    pass(5);
    // In the new period a alone has section time, 40 ticks, which makes 100 percent. The root has
    // 5 + 5 = 10 of its own, or 25 percent, and 50 in total, or 125 percent. The old sums of b and
    // c must not show up.
    run(a, 40);
    pass(5);
    clock.advance(1);
    const std::vector<std::string> expected = {
        "Measured time: 1 seconds",
        "Ordered by non-sub total time:",
        "%NSTime  % Time  Invoke #  Name",
        "100.000 100.000        1 PTest_A",
        "",
        "Function tree:",
        "%NSTime  % Time  Invoke #  Name",
        " 25.000 125.000        0 Other applications",
        "100.000 100.000        1   PTest_A",  // its child PTest_B was not entered again
    };
    EXPECT_EQ(reportOf(profiler), expected);
    // The tree keeps its nodes across reports.
    EXPECT_NE(childFor(childFor(profiler.rootNode, a), b), nullptr);
}

TEST_F(ProfilerTest, ReportWhileInsideSectionsClosesAndRestartsThem) {
    start();
    enter(a);
    pass(10);
    enter(b);
    pass(5);
    // The report closes the open sections to get their times: a has 10 ticks of its own and b has
    // 5, so a's share is 10 / 15, printed as 66.666. It then opens them again for the new period,
    // with the depth still 2.
    std::vector<std::string> first = reportOf(profiler);
    EXPECT_EQ(first[3], " 66.666 100.000        1 PTest_A");  // the engine's %f truncates
    EXPECT_EQ(profiler.depth, 2);
    EXPECT_TRUE(profiler.running);

    // A second report inside the same brackets counts only what passed since the first.
    pass(4);
    std::vector<std::string> second = reportOf(profiler);
    // The invocation count is 0 because b was entered before this period began. All 4 ticks are
    // its own, so a has no share.
    EXPECT_EQ(second[3], "100.000 100.000        0 PTest_B");
    pass(6);
    // The two original entries are still open after both reports, so these leaves close them and
    // leave 6 ticks on each section.
    leave();
    leave();
    EXPECT_EQ(b.totalTime, 6);
    EXPECT_EQ(a.totalTime, 6);
    EXPECT_EQ(profiler.currentNode, profiler.rootNode);
}

TEST_F(ProfilerTest, ShareThresholdForRowsAndTreeLines) {
    // Total self time 100000 ticks: 10 ticks are exactly 0.01 %, 5 ticks less.
    ProfilerRootData big("PTest_Big");
    ProfilerRootData exact("PTest_Exact");
    ProfilerRootData tinyParent("PTest_TinyParent");
    ProfilerRootData tinyChild("PTest_TinyChild");
    {
        ProfilerData local;
        local.setTickSource(readFakeTicks);
        local.requestProfiling(true);
        local.enterSection(&startSection);
        local.leaveSection();
        auto runIn = [&](ProfilerRootData& s, uint64_t ticks) {
            local.enterSection(&s);
            pass(ticks);
            local.leaveSection();
        };
        // The own times add up to 99985 + 10 + 1 + 4 = 100000. The 10 ticks just reach the 0.01
        // percent limit. TinyParent has 0.001 percent of its own and is kept in the tree because
        // it has a child, while TinyChild, with 0.004 percent and no children, appears nowhere.
        runIn(big, 99985);
        runIn(exact, 10);
        local.enterSection(&tinyParent);
        pass(1);
        runIn(tinyChild, 4);
        local.leaveSection();

        const std::vector<std::string> lines = reportOf(local);
        auto has = [&](const std::string& line) {
            for (const auto& l : lines) {
                if (l == line) return true;
            }
            return false;
        };
        EXPECT_TRUE(has(" 99.985  99.985        1 PTest_Big"));
        EXPECT_TRUE(has("  0.010   0.010        1 PTest_Exact"));
        EXPECT_TRUE(has("  0.010   0.010        1   PTest_Exact"));
        EXPECT_FALSE(has("  0.001   0.005        1 PTest_TinyParent")) << "self share below 0.01 %";
        EXPECT_TRUE(has("  0.001   0.005        1   PTest_TinyParent")) << "a tree node with children";
        for (const auto& l : lines) EXPECT_EQ(l.find("PTest_TinyChild"), std::string::npos) << l;
    }
}

TEST_F(ProfilerTest, ReportOfNothingMeasuredPrintsZeroes) {
    // Never started: the shutdown report of a run without profiling.
    std::vector<std::string> expected = {"Measured time: 0 seconds"};
    expected.insert(expected.end(), kEmptyReportTail.begin(), kEmptyReportTail.end());
    EXPECT_EQ(reportOf(profiler), expected);

    // Sections entered, but no tick passed: the total self time is 0.
    start();
    // With a sum of 0 the shares cannot be had by dividing, and must print as 0.000. Section a has
    // no share and no children, so the root's line is the seventh and last.
    run(a, 0);
    const std::vector<std::string> lines = reportOf(profiler);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[6], "  0.000   0.000        0 Other applications");
    for (const auto& line : lines) {
        EXPECT_EQ(line.find("nan"), std::string::npos) << line;
        EXPECT_EQ(line.find("inf"), std::string::npos) << line;
    }
}

TEST_F(ProfilerTest, NullListGetsNoReport) {
    start();
    run(a, 10);
    // The call must return before it closes the period; otherwise a's 10 ticks would be reset
    // although nobody received them.
    profiler.report(nullptr);
    EXPECT_EQ(a.totalTime, 10) << "no new period either";
}

TEST_F(ProfilerTest, SaveReportReplacesTheFile) {
    testing_support::TempDir dir;
    // The old file has seven lines and the new report six, so a file that was overwritten without
    // being cut short would keep an old tail.
    const std::string path = dir.write("profiler.txt",
                                       "old line 1\nold line 2\nold line 3\nold line 4\n"
                                       "old line 5\nold line 6\nold line 7\n");
    EXPECT_TRUE(profiler.saveReport(path.c_str()));
    std::string expected = "Measured time: 0 seconds\n";
    for (const auto& line : kEmptyReportTail) expected += line + "\n";
    EXPECT_EQ(dir.read("profiler.txt"), expected);

    EXPECT_FALSE(profiler.saveReport(dir.file("missing/folder/profiler.txt").c_str()));
}

TEST_F(ProfilerTest, PrintReportLogsTheLines) {
    profiler.printReport();
    std::vector<std::string> expected = {"Measured time: 0 seconds"};
    expected.insert(expected.end(), kEmptyReportTail.begin(), kEmptyReportTail.end());
    EXPECT_EQ(log.texts("profiler"), expected);
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.red, 0);
        EXPECT_EQ(line.green, 0.5);
        EXPECT_EQ(line.blue, 0);
    }
}

// --- sections left alone -----------------------------------------------------------------------

// leavesSectionsAlone, kept up by the profiler, says whether a section entered and left at once
// would change anything (the script machine's cached calls skip their section when it would not):
// after each step of a sequence through every state that matters, it must agree with what such a
// pair then does. The pair is made after each check, so the sequence goes on from its effect.
TEST_F(ProfilerTest, LeavesSectionsAloneExactlyWhenAnEnterAndLeaveWouldChangeNothing) {
    struct Step {
        const char* name;
        std::function<void()> act;
        bool alone;
    };
    // The order matters: each step starts from the state left by the steps before it and by the
    // pair made after each of them. The "running" step, for example, does nothing itself, because
    // the previous pair has already started profiling.
    const std::vector<Step> steps = {
        {"cleared", [this] { profiler.clear(); }, true},
        {"a start requested at depth 0 (the pair starts it)", [this] { profiler.requestProfiling(true); },
         false},
        {"running", [] {}, false},
        {"a stop requested inside a section, still running",
         [this] {
             profiler.requestProfiling(false);
             enter(a);
         },
         false},
        {"stopped when the depth came back to 0", [this] { leave(); }, true},
        {"a start requested inside a section",
         [this] {
             enter(a);
             profiler.requestProfiling(true);
         },
         true},
        {"the start taking effect at depth 0", [this] { leave(); }, false},
        {"stopped again",
         [this] {
             profiler.requestProfiling(false);
             enter(a);
             leave();
         },
         true},
        {"one below the depth limit",
         [this] {
             // Brings the depth to 255, so the pair's entry is number 256 and still fits. The next
             // step adds one more, and then the same pair logs an overflow.
             for (int i = 0; i < ProfilerData::maxDepth - 1; ++i) enter(i % 2 ? a : b);
         },
         true},
        {"at the depth limit (the pair's entry overflows)", [this] { enter(a); }, false},
        {"back at depth 0",
         [this] {
             for (int i = 0; i < ProfilerData::maxDepth; ++i) leave();
         },
         true},
        {"after a leave without an entry", [this] { leave(); }, true},
        {"a start requested, then a report made",
         [this] {
             profiler.requestProfiling(true);
             reportOf(profiler);
         },
         false},
        {"running, then a report made", [this] { reportOf(profiler); }, false},
        {"cleared while running with a start requested", [this] { profiler.clear(); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        const bool alone = profiler.leavesSectionsAlone();
        EXPECT_EQ(alone, step.alone);
        // Taken after the step and before the pair, so changes made by the step itself are not
        // mistaken for the pair's. The steps never enter c, which makes its count a clean sign of
        // a measured pair.
        const bool running = profiler.running;
        const int32_t depth = profiler.depth;
        const int32_t invoked = c.invokeCount;
        const size_t logged = log.lines().size();
        enter(c);
        leave();
        const bool unchanged = profiler.running == running && profiler.depth == depth &&
                               c.invokeCount == invoked && log.lines().size() == logged;
        EXPECT_EQ(alone, unchanged);
    }
}

// --- bracketing places ------------------------------------------------------------------------

int profiledPlace(bool leaveEarly) {
    PROFILE_SECTION("PTest_Place");
    if (leaveEarly) return 1;
    fakeTicks += 3;
    return 2;
}

TEST_F(ProfilerTest, GuardEntersAndLeavesOnEveryWayOut) {
    // The macro enters its section on the global profiler, so the fixture's profiler takes that
    // place for the test and the old pointer is put back at the end.
    ProfilerData* saved = globalProfiler;
    globalProfiler = &profiler;
    start();
    profiledPlace(true);
    EXPECT_EQ(profiler.depth, 0);
    profiledPlace(false);
    EXPECT_EQ(profiler.depth, 0);
    ASSERT_NE(profiler.rootNode->firstChild, nullptr);
    const ProfilerRootData* section = profiler.rootNode->firstChild->section;
    EXPECT_EQ(std::string(section->name.text()), "PTest_Place");
    EXPECT_EQ(section->invokeCount, 2);
    EXPECT_EQ(section->totalTime, 3);

    globalProfiler = nullptr;  // after the profiler is gone, places skip it
    profiledPlace(false);
    EXPECT_EQ(section->invokeCount, 2);
    globalProfiler = saved;
}

TEST(ProfilerGlobal, ExistsAndIsOffAtStart) {
    // Looks at the process's own profiler instead of a fixture's: it must exist, be off, and have
    // no section open, which shows as the root being the current node.
    ASSERT_NE(globalProfiler, nullptr);
    EXPECT_FALSE(globalProfiler->running);
    EXPECT_EQ(globalProfiler->maxDepth, 256);
    EXPECT_EQ(globalProfiler->currentNode, globalProfiler->rootNode);
}

}  // namespace

}  // namespace profiler_test

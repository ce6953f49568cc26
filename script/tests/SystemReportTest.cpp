/*
 * Checks the text that appendSystemReport adds to a list for a request string, and the script
 * functions that return system and device identifiers. The fixture swaps in a profiler and a
 * universe of its own before a test and puts the previous globals back afterwards, since the
 * report reads and changes global state. A test asks for a report as plain lines and compares them
 * whole, or reduced to their headings where only the choice and order of sections matter. The
 * script functions are looked up by name in the global property table and called through the entry
 * found there.
 */
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <ctime>
#include <string>
#include <vector>

#include "base/Profiler.h"
#include "base/Statistics.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "script/ScriptCpuTopList.h"
#include "script/ScriptSwitches.h"
#include "script/SystemReport.h"
#include "script/TScriptExecutionStats.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/TScriptUniverseProperties.h"
#include "script/hooks.h"
#include "script/tests/ScriptMachineDouble.h"
#include "testing/ControllableClock.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/StringHelpers.h"
#include "testing/TempDir.h"

// Everything below is local to this file (the tests build in unity batches).
namespace system_report_test {

namespace {

using script_testing::ScriptMachineDouble;
using testing_support::bytes;
using testing_support::ControllableClock;
using testing_support::itemsOf;
using testing_support::TempDir;

using Lines = std::vector<std::string>;

// Compared as whole lines, both where the notice is expected and where it must be gone, so these
// have to match the report's wording exactly.
const char* const profilerNotice = "Started the engine profiler, it will be displayed on next call.";
const char* const scriptsNotice = "Started the script function profiling, it will be displayed on next call.";

// Shared with the tests through a returned pointer, so it has to outlive each report. It also
// outlives the test that fills it, which is why that test empties it at both ends.
TStringList graphicsLines;
const TStringList* testGraphicsLines() {
    return &graphicsLines;
}

// The headings that open the sections, in the order they appear.
Lines sectionsOf(const Lines& lines) {
    // "Renderer: soft" is not a fixed heading. It is the first line of the test's own graphics
    // lines and marks where that section lands.
    const Lines headings = {"System:", "Renderer: soft", "Memory (in bytes):", "Game engine profiler:",
                            "Top 50 of npcs taken most CPU time:"};
    Lines found;
    for (const std::string& line : lines) {
        for (const std::string& heading : headings) {
            // Whole lines are compared and repeats are kept, so a section printed twice shows up
            // as a mismatch.
            if (line == heading) found.push_back(heading);
        }
    }
    return found;
}

class SystemReport : public ::testing::Test {
protected:
    void SetUp() override {
        savedProfiler = globalProfiler;
        globalProfiler = &profiler;
        // Read before profiling is switched off, so that TearDown restores the value found before
        // the test.
        savedStart = functionProfilingStart;
        // The scripts section starts function profiling on its first request. Starting from "off"
        // makes that change visible.
        setFunctionProfiling(false);
        scriptCpuTopList.clear();
        universe = new TScriptUniverse;
        // The order texture, panel, bitmap is relied on by the indexes 0, 1 and 2 in TearDown.
        saved = {textureBytes, panelBufferBytes, bitmapBytes};
    }
    void TearDown() override {
        // Emptied while the universe still exists, because the list is built from that universe's
        // statistics.
        scriptCpuTopList.clear();
        delete universe;
        globalProfiler = savedProfiler;
        functionProfilingStart = savedStart;
        textureBytes = saved[0];
        panelBufferBytes = saved[1];
        bitmapBytes = saved[2];
    }
    // Starts from an empty list on each call, so the result holds just what this one request
    // added.
    Lines report(const char* request) {
        TStringList list;
        appendSystemReport(request, &list);
        return itemsOf(list);
    }
    // One frame's worth of profiled work, after which a requested start takes effect.
    static void runProfiledFrame() { PROFILE_SECTION("ReportTestFrame"); }

    // The members are constructed before SetUp runs and destroyed after TearDown, so the double
    // and the clock cover the universe's whole life.
    ScriptMachineDouble machine;
    ControllableClock clock{700000000.0};
    ProfilerData profiler;
    ProfilerData* savedProfiler = nullptr;
    TScriptUniverse* universe = nullptr;
    double savedStart = 0;
    std::vector<double> saved;
};

// Section words are found anywhere in the request, even run together as in "memoryscripts", and
// their case matters. "all" counts only as the entire request: "all memory" gives memory alone.
// The order of the words does not matter, so "scripts,memory" still prints memory first.
// "graphics" gives nothing here because no window supplies lines.
TEST_F(SystemReport, RequestWordsChooseSectionsInAFixedOrder) {
    struct Row {
        const char* request;
        Lines sections;
    };
    const std::vector<Row> rows = {
        {"memory", {"Memory (in bytes):"}},
        {"memoryscripts", {"Memory (in bytes):", "Top 50 of npcs taken most CPU time:"}},
        {"scripts,memory", {"Memory (in bytes):", "Top 50 of npcs taken most CPU time:"}},
        {"Memory", {}},
        {"ALL", {}},
        {"", {}},
        {"graphics", {}},
        {"give me the profiler and the system", {"System:", "Game engine profiler:"}},
        {"all",
         {"System:", "Memory (in bytes):", "Game engine profiler:", "Top 50 of npcs taken most CPU time:"}},
        {"all memory", {"Memory (in bytes):"}},  // not "all" itself
    };
    for (const Row& row : rows) {
        const Lines lines = report(row.request);
        EXPECT_EQ(sectionsOf(lines), row.sections) << row.request;
        if (row.sections.empty()) {
            // A request without a known word must not leave even an empty closing line.
            EXPECT_TRUE(lines.empty()) << row.request;
        }
    }
}

TEST_F(SystemReport, MemoryGivesExactlySixLines) {
    // The three figures differ in kind on purpose: a whole number, a fraction and a negative one,
    // which must print as 1024, 0.5 and -2048 without rounding or clamping.
    bitmapBytes = 1024;
    panelBufferBytes = 0.5;
    textureBytes = -2048;
    const Lines lines = report("memory");
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Memory (in bytes):");
    const std::string total = lines[1];
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    ASSERT_EQ(total.rfind("  Total: ", 0), 0u) << total;
    // The prefix "  Total: " is 9 characters long, which leaves the figure alone.
    const std::string figure = total.substr(9);
    // The total depends on the machine running the test, so its form is checked instead of its
    // value: "unknown", or digits without a leading zero, which also rules out a plain 0.
    EXPECT_TRUE(figure == "unknown" || (!figure.empty() && figure[0] != '0' &&
                                        figure.find_first_not_of("0123456789") == std::string::npos))
        << figure;
    EXPECT_EQ(lines[2], "  Bitmaps: 1024");
    EXPECT_EQ(lines[3], "  Drawing panels: 0.5");
    EXPECT_EQ(lines[4], "  Textures (possibly in video RAM): -2048");
    EXPECT_EQ(lines[5], "");
}

TEST_F(SystemReport, SystemSectionNamesTimeVersionOsAndProcessor) {
    clock.setUnixTime(1700000000);
    utsname names;
    ASSERT_EQ(uname(&names), 0);
    // The same second as the clock was set to, so both sides format one moment, in whatever time
    // zone the test runs.
    const time_t when = 1700000000;
    char timeText[64];
    ASSERT_NE(ctime_r(&when, timeText), nullptr);

    const Lines lines = report("system");
    const Lines expected = {"System:",
                            std::string("  Time: ") + timeText,
                            "  Client-version: 5.22",
                            std::string("  OS: iphone ") + names.release + "  " + names.version,
                            std::string("  CPU: ") + names.machine,
                            ""};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(lines[1].back(), '\n') << "the time line keeps its own line feed";
}

TEST_F(SystemReport, GraphicsLinesAppearWhenTheWindowHasThem) {
    // Overrides the single call through which the report gets its graphics lines. The seam puts it
    // in place for the rest of this test.
    struct WindowLines : GraphicsResources {
        const TStringList* graphicsInformationLines() override { return testGraphicsLines(); }
    } window;
    ScopedSeam<GraphicsResources> seam(window);
    graphicsLines.clear();
    EXPECT_TRUE(report("graphics").empty()) << "an empty list adds nothing, not even its empty line";

    graphicsLines.add("Renderer: soft");
    graphicsLines.add("Driver: test");
    EXPECT_EQ(report("graphics"), (Lines{"Renderer: soft", "Driver: test", ""}));
    EXPECT_EQ(sectionsOf(report("all")),
              (Lines{"System:", "Renderer: soft",
                     "Memory (in bytes):", "Game engine profiler:", "Top 50 of npcs taken most CPU time:"}));
    graphicsLines.clear();
}

TEST_F(SystemReport, TheFirstProfilerRequestStartsItAndTheNextReports) {
    // The first request does no more than set the flag and print the notice. Measuring begins
    // later, at the end of a profiled section.
    EXPECT_EQ(report("profiler"), (Lines{"Game engine profiler:", profilerNotice, ""}));
    EXPECT_TRUE(profiler.requested);

    // Each reading is 1000 ticks after the last, so measured sections have a length that does not
    // depend on the speed of the machine.
    profiler.setTickSource([]() -> uint64_t {
        static uint64_t ticks = 0;
        return ticks += 1000;
    });
    runProfiledFrame();  // profiling starts when this frame's section is left
    ASSERT_TRUE(profiler.running);
    runProfiledFrame();  // measured
    const Lines lines = report("profiler");
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "Game engine profiler:");
    EXPECT_EQ(lines[1].rfind("Measured time: ", 0), 0u) << lines[1];
    EXPECT_EQ(lines.back(), "");
    bool namesTheSection = false;
    for (const std::string& line : lines) {
        // Once the profiler is running, the notice must give way to the measurements.
        EXPECT_NE(line, profilerNotice);
        if (line.find("ReportTestFrame") != std::string::npos) namesTheSection = true;
    }
    EXPECT_TRUE(namesTheSection) << "the report of the profiler follows the heading";
    profiler.clear();
    profiler.setTickSource(nullptr);

    globalProfiler = nullptr;
    EXPECT_TRUE(report("profiler").empty()) << "no profiler, no section";
}

TEST_F(SystemReport, ScriptsPrintTheTopListWithFunctionsAndStartProfiling) {
    auto* npc = new TKelnoVar("guard");
    auto* record = new TScriptExecutionStats(npc);
    record->time = 2.5;
    universe->executionStats->add(record);
    // The report prints the top list, not the statistics themselves, so the new record has to be
    // brought into the list first.
    rebuildScriptCpuTopList();

    EXPECT_EQ(report("scripts"),
              (Lines{"Top 50 of npcs taken most CPU time:", "1. 25 % guard", scriptsNotice, ""}));
    EXPECT_TRUE(functionProfilingEnabled);
    EXPECT_EQ(functionProfilingStart, clock.absoluteTime());

    // Moving the clock by 10 tells a fresh start time from the old one: the check below holds only
    // if the second report began a new measuring period.
    clock.advance(10);
    EXPECT_EQ(report("scripts"), (Lines{"Top 50 of npcs taken most CPU time:", "1. 25 % guard", ""}));
    EXPECT_EQ(functionProfilingStart, clock.absoluteTime());
    // The list goes before the npc it was built from.
    scriptCpuTopList.clear();
    delete npc;
}

// With a list, "all" would request the profiler and switch on function profiling, so the two flags
// show that nothing ran at all.
TEST_F(SystemReport, ANullListGivesNothingAndStartsNothing) {
    appendSystemReport("all", nullptr);
    EXPECT_FALSE(profiler.requested);
    EXPECT_FALSE(functionProfilingEnabled);
}

// --- the script functions of the system identifiers ---------------------------------------------

TNativeValue callGlobal(const char* name, const std::vector<TNativeValue>& args) {
    TScriptProperty* entry = TScriptUniverseProperties::get()->findProperty(name);
    if (!entry || !entry->function) {
        ADD_FAILURE() << name << " is not a global function";
        return {};
    }
    return entry->function(std::span<const TNativeValue>(args.data(), args.size()));
}

// The lower-case third row shows that names are found without regard to case. The signature "i"
// stands for one integer argument, as the calls below pass it, and 's' marks a text result.
TEST(SystemReportScriptFunctions, SystemIdAndOsIdAreGlobalTextFunctions) {
    struct Row {
        const char* name;
        const char* signature;
    };
    for (const Row& row :
         {Row{"Zerazuzev_getSystemID", "i"}, Row{"Zerazuzev_getOSID", ""}, Row{"zerazuzev_getosid", ""}}) {
        TScriptProperty* entry = TScriptUniverseProperties::get()->findProperty(row.name);
        ASSERT_NE(entry, nullptr) << row.name;
        EXPECT_EQ(entry->resultLetter, 's') << row.name;
        EXPECT_EQ(bytes(entry->signature), row.signature) << row.name;
    }

    utsname names;
    ASSERT_EQ(uname(&names), 0);
    const TNativeValue os = callGlobal("Zerazuzev_getOSID", {});
    EXPECT_EQ(os.letter, 's');
    EXPECT_EQ(bytes(os.text), std::string(names.release) + "  " + names.version);
}

TEST(SystemReportScriptFunctions, SystemIdGivesTheKindsText) {
    TempDir user;
    user.write("creationtime.dat", "12345");
    // Declared after the temporary folder, so the host state is put back before that folder goes.
    ScopedValue<HostState> platform(hostState());
    setDataFolders("", TString(user.path().c_str()));
    struct Device : DeviceIdentity {
        TString deviceUniqueIdentifier() override { return TString("abc"); }
    } device;
    ScopedSeam<DeviceIdentity> deviceSeam(device);

    struct Row {
        int kind;
        std::string expected;
    };
    // Kinds 0 and 1 draw on different sources, the device and the seed file. The other kinds tried
    // give an empty text, still with the letter 's', not an error.
    const std::vector<Row> rows = {
        {0, "900150983cd24fb0d6963f7d28e17f72"},  // digest of the device identifier "abc"
        {1, "827ccb0eea8a706c4c34a16891f84e7b"},  // digest of the seed 12345
        {2, ""},
        {-1, ""},
        {4, ""},
    };
    for (const Row& row : rows) {
        const TNativeValue result = callGlobal("Zerazuzev_getSystemID", {TNativeValue::ofInt(row.kind)});
        EXPECT_EQ(result.letter, 's') << row.kind;
        EXPECT_EQ(bytes(result.text), row.expected) << row.kind;
    }
}

}  // namespace

}  // namespace system_report_test

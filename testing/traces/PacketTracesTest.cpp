// The packets the whole client sends in each loopback scenario the build writes (the demo levels
// as peer scenarios, KELNO_DEMO_PEER_DIR) against the golden traces in testing/traces/goldens/:
// a change that moves code between folders must leave them byte for byte the same. Each
// scenario runs in a packet_trace process of its own, so that no run inherits the engine state
// of another. Once the peers have played their steps the player walks up for two seconds: on
// the demo level it reaches the sign NPC the game server sent and pushes against it, so the
// trace also shows that the level's board and its NPC arrived where the player meets them.
//
// KELNO_REWRITE_GOLDEN=1 writes the goldens from this build instead. A mismatch writes the trace
// as <scenario>.actual.trace in the test's working folder (the build folder of testing/traces)
// and names the first line that differs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/GoldenText.h"
#include "testing/RunProgram.h"
#include "testing/TempDir.h"
#include "testing/traces/PacketTraceFormat.h"

namespace packet_traces_test {

namespace {

namespace fs = std::filesystem;

using testing_support::rewriteGoldens;

// The scenarios the build wrote, by name; but "actions.peer", whose server waits for the player
// to push a block: a trace presses its keys only once every peer has played its steps. Its own
// test plays it (tools/kdemo/tests/online), and the start level's trace holds the same push.
std::vector<fs::path> scenarios() {
    std::vector<fs::path> found;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(KELNO_DEMO_PEER_DIR, error)) {
        if (entry.path().extension() == ".peer" && entry.path().filename() != "actions.peer")
            found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

fs::path goldenOf(const fs::path& scenario) {
    return fs::path(TRACE_GOLDEN_DIR) / (scenario.stem().string() + ".trace");
}

// Runs packet_trace with the arguments, what it prints going to `log`; its exit status, -1 when
// it did not run or did not end by itself.
int runPacketTrace(const std::vector<std::string>& arguments, const std::string& log) {
    return testing_support::runProgram(PACKET_TRACE_PROGRAM, arguments, log);
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// "line N: golden ... / this run ..." for the first line that differs.
std::string firstDifference(const std::string& golden, const std::string& actual) {
    const std::vector<std::string> a = linesOf(golden), b = linesOf(actual);
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string left = i < a.size() ? a[i] : "(end)", right = i < b.size() ? b[i] : "(end)";
        if (left != right) {
            auto cut = [](const std::string& line) {
                return line.size() > 300 ? line.substr(0, 300) + "..." : line;
            };
            return "line " + std::to_string(i + 1) + "\n  golden:   " + cut(left) +
                   "\n  this run: " + cut(right);
        }
    }
    return "the same lines, other line ends";
}

bool writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    return bool(out);
}

TEST(PacketTraces, EveryScenarioSendsWhatItsGoldenHolds) {
    const std::vector<fs::path> found = scenarios();
    ASSERT_FALSE(found.empty()) << "no scenario in " << KELNO_DEMO_PEER_DIR;
    for (const fs::path& scenario : found) {
        SCOPED_TRACE(scenario.filename().string());
        testing_support::TempDir run;
        const std::string log = run.file("packet_trace.log");
        const int status = runPacketTrace(
            {scenario.string(), "--frames", "40", "--keys", "up", "-o", run.file("trace")}, log);
        ASSERT_EQ(status, 0) << testing_support::readFileBytes(log);
        const std::string actual = run.read("trace");
        ASSERT_FALSE(actual.empty());
        const fs::path golden = goldenOf(scenario);
        if (rewriteGoldens()) {
            ASSERT_TRUE(writeFile(golden, actual)) << golden;
            continue;
        }
        const std::string expected = testing_support::readFileBytes(golden.string());
        ASSERT_FALSE(expected.empty()) << "no " << golden << "; run with KELNO_REWRITE_GOLDEN=1";
        if (actual != expected) {
            const fs::path saved = scenario.stem().string() + ".actual.trace";
            writeFile(saved, actual);
            ADD_FAILURE() << "the client sent other packets than " << golden << " holds, from "
                          << firstDifference(expected, actual)
                          << "\nthis run's trace: " << fs::absolute(saved);
        }
    }
}

// A golden whose scenario the build no longer writes would check nothing, silently.
TEST(PacketTraces, EveryGoldenHasItsScenario) {
    std::vector<std::string> names;
    for (const fs::path& scenario : scenarios()) names.push_back(scenario.stem().string());
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(TRACE_GOLDEN_DIR, error)) {
        const std::string name = entry.path().stem().string();
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end())
            << entry.path() << " has no scenario " << name << ".peer in " << KELNO_DEMO_PEER_DIR;
    }
}

// The golden form must tell every data apart: printable bytes stay, the backslash and every
// other byte are escaped, and a masked span cannot be confused with escaped data.
TEST(PacketTraceFormat, EscapesEveryByteOneWayAndMasksWhatItIsGiven) {
    using packet_trace::escapeData;
    using packet_trace::Mask;
    const std::vector<Mask> os{{"6.1  #1 SMP", "os-id"}};
    struct Case {
        std::string data;
        std::vector<Mask> masks;
        std::string text;
    } cases[] = {
        {"", {}, ""},
        {"K3D04048 ~!", {}, "K3D04048 ~!"},
        {"a\\b", {}, "a\\\\b"},
        {std::string("\x00\x1f\x7f\x80\xff", 5), {}, "\\x00\\x1f\\x7f\\x80\\xff"},
        {"\n\t", {}, "\\x0a\\x09"},
        // Data that spells an escape keeps its backslash escaped.
        {"\\x41\\{os-id}", {}, "\\\\x41\\\\{os-id}"},
        {"iphone,\"6.1  #1 SMP\"", {{"\"6.1  #1 SMP\"", "os-id"}}, "iphone,\\{os-id}"},
        {"6.1  #1 SMP6.1  #1 SMP", os, "\\{os-id}\\{os-id}"},
        {"x6.1  #1 SM", os, "x6.1  #1 SM"},
        {"ab", {{"", "empty"}}, "ab"},
    };
    for (const Case& c : cases) EXPECT_EQ(escapeData(c.data, c.masks), c.text) << c.text;

    const std::string trace = packet_trace::formatTrace(
        "title", {{"login", {{5, "a\nb"}, {37, ""}}}, {"game", {}}, {"third", {{0, "x"}}}});
    EXPECT_EQ(trace, "# title\npeer login\n5 a\\x0ab\n37 \npeer game\npeer third\n0 x\n");
}

}  // namespace

}  // namespace packet_traces_test

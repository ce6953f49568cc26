// Skins.
//
// - BM_SkinLoadVsSplit: loading a 1,000-line skin (100 sections of 9 keys, the kinds of keys a
//   desktop skin holds: images, colours, numbers) with TGUIStyle::load (the file read through the
//   index, the sections and keys built, the fourteen section readers run), against reading the
//   same file from disk and splitting its lines into a std::unordered_map keyed by lower-case
//   section and key. Both sides run in turn, 10 loads a round, in thread CPU time; "ratio" is the
//   median of the rounds' ratios, "ours_us" and "ref_us" the medians per load. No goal: the
//   figure says what keeping the file as script objects costs beside a bare map. Measured
//   (Release, shared 8-core machine, median of 3): 654 us against 286 us, ratio 2.3; most of the
//   difference is allocation, one script object per key.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/FileNameCache.h"
#include "base/FileUpdates.h"
#include "base/FolderScan.h"
#include "base/Log.h"
#include "base/hooks.h"
#include "gui/TGUIStyle.h"
#include "startup/Startup.h"

namespace {

namespace fs = std::filesystem;

double threadSeconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double medianOf(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// 100 sections of a header and 9 keys: 1,000 lines.
std::string skinText() {
    static const char* const sections[] = {"Buttons", "Scrollbar", "Tabs", "Progress", "SunkEdge",
                                           "ComboButton", "Trackbar.Track", "Personality", "Colours", "Fonts"};
    std::string text;
    for (int i = 0; i < 100; ++i) {
        text += "[" + std::string(sections[i % 10]) + (i < 10 ? "" : std::to_string(i)) + "]\r\n";
        text += "Image=part" + std::to_string(i) + ".png\r\n";
        text += "FrameCount=" + std::to_string(i % 7) + "\r\n";
        text += "Trans=1\r\n";
        text += "LeftWidth=4\r\nRightWidth=4\r\nTopHeight=3\r\nBottomHeight=3\r\n";
        text += "NormalColour=" + std::to_string(i % 5) + "\r\n";
        text += "Window=" + std::to_string(i) + " 128 255\r\n";
    }
    return text;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trimmed(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\r')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\r')) --b;
    return s.substr(a, b - a);
}

// The reference: the file's lines into one map of "section/key" to value.
std::unordered_map<std::string, std::string> splitSkin(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::unordered_map<std::string, std::string> map;
    std::string section;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        const std::string line = trimmed(bytes.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            section = lower(line.substr(1, line.size() - 2));
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos || section.empty()) continue;
        map[section + "/" + lower(line.substr(0, equals))] = line.substr(equals + 1);
    }
    return map;
}

struct SkinFolder {
    SkinFolder() {
        installEngine();
        setLogToConsole(false);
        std::string pattern = (fs::temp_directory_path() / "kelno-bench-skin-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        folder = pattern + "/";
        fs::create_directories(folder + "data/skins");
        fs::create_directories(folder + "user");
        setDataFolders(TString((folder + "data/").c_str()), TString((folder + "user/").c_str()));
        cacheFileNames() = false;
        clearFileIndex();
        path = folder + "data/skins/bench.uis";
        std::ofstream(path, std::ios::binary) << skinText();
        notifyFileUpdated(TString(path.c_str()), false);
    }
    ~SkinFolder() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    std::string folder;
    std::string path;
};

void BM_SkinLoadVsSplit(benchmark::State& state) {
    static SkinFolder skin;
    TGUIStyle* style = TGUIStyle::getStyle("bench.uis");
    const auto map = splitSkin(skin.path);
    // Both sides hold the file before anything is timed.
    if (map.size() != 900 || style->getValue("Tabs", "image") != "part2.png" ||
        map.at("tabs/image") != "part2.png" || style->getValue("buttons90", "window") != "90 128 255") {
        state.SkipWithError("the skin did not load as written");
        return;
    }
    constexpr int kPerRound = 10;
    std::vector<double> ours, ref, ratios;
    for (auto _ : state) {
        const double t0 = threadSeconds();
        for (int i = 0; i < kPerRound; ++i) style->load();
        const double t1 = threadSeconds();
        size_t entries = 0;
        for (int i = 0; i < kPerRound; ++i) entries += splitSkin(skin.path).size();
        const double t2 = threadSeconds();
        benchmark::DoNotOptimize(entries);
        ours.push_back((t1 - t0) / kPerRound);
        ref.push_back((t2 - t1) / kPerRound);
        if (t2 > t1) ratios.push_back((t1 - t0) / (t2 - t1));
    }
    state.counters["ours_us"] = medianOf(ours) * 1e6;
    state.counters["ref_us"] = medianOf(ref) * 1e6;
    state.counters["ratio"] = medianOf(ratios);
    state.counters["lines"] = 1000;
}
BENCHMARK(BM_SkinLoadVsSplit)->Unit(benchmark::kMicrosecond);

}  // namespace

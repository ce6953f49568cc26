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
//
// - BM_SkinButtons, BM_ImageLoop, BM_SkinVsImageLoop: skinned drawing on a 480x320 RGBA software
//   panel: 200 buttons a frame, each one frame of the skin part "Buttons" (five 24x24 frames side
//   by side, 6-pixel margins, nothing tiled) drawn as
//   nine pieces by drawStylePart (BM_SkinButtons). The reference (BM_ImageLoop) hands the panel the
//   same 1,800 Draw_Image calls from rectangles computed beforehand (recorded once from a frame).
//   The ratio of the two is what looking the part up and cutting it into pieces costs on top of
//   the drawing itself (goal at most 1.2); BM_SkinVsImageLoop alternates the two in thread CPU
//   time and reports the median of the rounds' ratios ("ratio"), steadier on a shared machine.
//   "images" counts the panel calls per frame, "allocs" the allocations of one frame (every
//   malloc, calloc and realloc), counted once outside the timed loop.
// Measured (Release, loaded machine): buttons 0.94x, 0 allocations; loading 2.3x the map (no goal:
// one script object per key).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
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
#include "bench/CountingPanel.h"
#include "bench/MallocCounting.h"
#include "bench/PairedTiming.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/images/TBitmap.h"
#include "gui/StyleDrawing.h"
#include "gui/TGUIStyle.h"
#include "startup/Startup.h"

namespace {

namespace fs = std::filesystem;

// 100 sections of a header and 9 keys: 1,000 lines.
std::string skinText() {
    static const char* const sections[] = {"Buttons",  "Scrollbar",   "Tabs",           "Progress",
                                           "SunkEdge", "ComboButton", "Trackbar.Track", "Personality",
                                           "Colours",  "Fonts"};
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
    size_t entries = 0;
    bench::runPairedRounds(
        state, 10, [&] { style->load(); }, [&] { entries += splitSkin(skin.path).size(); });
    benchmark::DoNotOptimize(entries);
    state.counters["lines"] = 1000;
}
BENCHMARK(BM_SkinLoadVsSplit)->Unit(benchmark::kMicrosecond);

constexpr int kWidth = 480, kHeight = 320;
constexpr int kButtons = 200;
constexpr int kFrames = 5;

// The skin image: five frames, each a border in its own colour around a lighter face.
TBitmap* loadSkinImage(const TString&) {
    auto* bitmap = new TBitmap(24 * kFrames, 24, false, 3);
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24 * kFrames; ++x) {
            uint8_t* p = bitmap->data + (y * 24 * kFrames + x) * 4;
            const int u = x % 24, frame = x / 24;
            const bool edge = u < 6 || u >= 18 || y < 6 || y >= 18;
            p[0] = uint8_t(edge ? 40 + frame * 40 : 220);
            p[1] = uint8_t(edge ? 90 : 210 - frame * 10);
            p[2] = uint8_t(edge ? 200 - frame * 30 : 190);
            p[3] = 255;
        }
    }
    return bitmap;
}

struct Scene {
    Scene() {
        installEngine();
        setImageLoader(loadSkinImage);
        clearImageCache();
        setCurrentDrawingPanel(&panel);
        Draw_Clip(0, 0, kWidth, kHeight);
        style = TGUIStyle::getStyle("bench-skin-draw.uis");
        style->info.parts.clear(true);
        auto* buttons = new TGUIStyleInfo::Button("Buttons");
        buttons->image = "skin-buttons.png";
        buttons->frameCount = kFrames;
        buttons->leftWidth = buttons->rightWidth = buttons->topHeight = buttons->bottomHeight = 6;
        style->info.parts.add(buttons);
        // 20 columns of 10 rows, 24 x 32 pixels each, in four states.
        for (int i = 0; i < kButtons; ++i) {
            rects.push_back({(i % 20) * 24, (i / 20) * 32, 22, 30});
            frames.push_back(i % 4);
        }
    }
    ~Scene() {
        style->info.parts.clear(true);
        setCurrentDrawingPanel(nullptr);
        setImageLoader(nullptr);
        clearImageCache();
    }

    TDrawingPanelPixelBuffer panel{nullptr, kWidth, kHeight, 2, 0};
    TGUIStyle* style = nullptr;
    TString section{"Buttons"};
    std::vector<RectI> rects;
    std::vector<int> frames;
};

void drawButtons(Scene& scene) {
    for (int i = 0; i < kButtons; ++i)
        drawStylePart(scene.rects[i], scene.style, scene.section, 5, scene.frames[i], false);
}

// One Draw_Image call as the panel received it.
struct ImageCall {
    double x, y, w, h;
    int sx, sy, sw, sh;
};

// Takes down the image calls a frame hands its panel; nothing is drawn.
class RecordingPanel : public CountingPanel {
public:
    void drawImage(const TString&, double x, double y, double w, double h, int sx, int sy, int sw,
                   int sh) override {
        calls.push_back({x, y, w, h, sx, sy, sw, sh});
    }
    void drawTiledImage(const TString&, double, double, double, double, int, int, int, int, int,
                        int) override {
        ++tiled;
    }

    std::vector<ImageCall> calls;
    int tiled = 0;
};

std::vector<ImageCall> recordFrame(Scene& scene) {
    RecordingPanel recorder;
    setCurrentDrawingPanel(&recorder);
    drawButtons(scene);
    setCurrentDrawingPanel(&scene.panel);
    // Every piece must be a plain image call, nine to a button, or the comparison says nothing.
    if (recorder.tiled != 0 || recorder.calls.size() != size_t(kButtons) * 9) std::abort();
    return std::move(recorder.calls);
}

void replay(const TString& image, const std::vector<ImageCall>& calls) {
    for (const ImageCall& c : calls) Draw_Image(image, c.x, c.y, c.w, c.h, c.sx, c.sy, c.sw, c.sh);
}

template <typename Frame>
void countAllocations(benchmark::State& state, Frame frame) {
    frame();
    const long before = allocationCount;
    frame();
    state.counters["allocs"] = static_cast<double>(allocationCount - before);
}

void BM_SkinButtons(benchmark::State& state) {
    Scene scene;
    state.counters["images"] = static_cast<double>(recordFrame(scene).size());
    auto frame = [&] { drawButtons(scene); };
    countAllocations(state, frame);
    for (auto _ : state) frame();
}
BENCHMARK(BM_SkinButtons)->Unit(benchmark::kMicrosecond);

void BM_ImageLoop(benchmark::State& state) {
    Scene scene;
    const std::vector<ImageCall> calls = recordFrame(scene);
    const TString image = "skin-buttons.png";
    state.counters["images"] = static_cast<double>(calls.size());
    auto loop = [&] { replay(image, calls); };
    countAllocations(state, loop);
    for (auto _ : state) loop();
}
BENCHMARK(BM_ImageLoop)->Unit(benchmark::kMicrosecond);

// The buttons and the replay of their recorded calls in turn, 20 frames of each a round:
// "ours_us" and "ref_us" are the medians per frame, "ratio" the median of the rounds' ratios.
void BM_SkinVsImageLoop(benchmark::State& state) {
    Scene scene;
    const std::vector<ImageCall> calls = recordFrame(scene);
    const TString image = "skin-buttons.png";
    bench::runPairedRounds(
        state, 20, [&] { drawButtons(scene); }, [&] { replay(image, calls); });
}
BENCHMARK(BM_SkinVsImageLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

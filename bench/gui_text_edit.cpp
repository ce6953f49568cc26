// The text entry's frame on a 480x320 RGBA software panel: a focused GuiTextEditCtrl, 300 x 24
// pixels, holding 255 bytes (wider than the entry, so it is drawn scrolled to its caret) with
// bytes 100..140 selected and the caret at 140, shown, runs its per-frame step and draws itself
// under the clip of its rectangle (BM_TextEditFrame): the text in three pieces around the
// selection, the selection's fill, the caret line, and the widths they are placed by. The
// reference (BM_DrawText) is one Draw_Text of the same 255 bytes with the same face, colour and
// pen position under the same clip. BM_TextEditVsDrawText runs the two in turn, 50 of each a
// round, in thread CPU time and gives the median of the rounds' ratios ("ratio"; goal at most
// 1.5). The password look (BM_TextEditFrame/password:1) draws asterisks in place of the text.
// "allocs" is the number of allocations (every malloc, calloc and realloc) of one frame, counted
// once outside the timed loop (goal 0). The clocks are frozen, so the caret stays shown.
// Measured (Release, taskset -c 6,7, CPU medians of 5, shared machine): 10.4 us a frame against 8.6
// us, paired ratio 1.10x, 0 allocations; the password look 3.9 us.
#include <benchmark/benchmark.h>

#include <string>

#include "base/Clock.h"
#include "bench/MallocCounting.h"
#include "bench/PairedTiming.h"
#include "graphics/DrawOperations.h"
#include "graphics/TDrawingPanelPort.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/controls/GuiTextEditCtrl.h"
#include "startup/Startup.h"

namespace {

constexpr int kWidth = 480, kHeight = 320;
const RectI kEntry{20, 100, 300, 24};

class FrozenClock : public ClockSource {
public:
    double absoluteTime() override { return getStartTime() + 10.0; }
    int64_t unixTime() override { return int64_t(getStartTime() + 10.0 + kUnixTimeOf2001); }
};

// 255 bytes of words, digits and punctuation, as a chat line.
TString lineOf255() {
    static const char words[] = "The quick brown fox, 42 jumps over the lazy dog; ";
    std::string text;
    while (text.size() < 255) text += words[text.size() % (sizeof words - 1)];
    return TString(text.data(), 255);
}

struct Scene {
    explicit Scene(bool password) {
        installEngine();
        previousClock = setClockSource(&clock);
        setCurrentDrawingPanel(&panel);
        profile.modal = true;
        profile.fontType = "Arial";
        profile.fontSize = 12;
        profile.fontColors[0] = {10, 20, 30, 255};
        profile.fontColors[1] = {250, 240, 230, 255};
        profile.fillColorHL = {0, 0, 200, 255};
        profile.cursorColor = {255, 0, 0, 255};
        canvas = new GuiCanvas(nullptr);
        canvas->resize({0, 0}, {kWidth, kHeight});
        entry = new GuiTextEditCtrl(TString());
        entry->bounds = kEntry;
        entry->clientBounds = {0, 0, kEntry.width, kEntry.height};
        entry->setProfile(&profile);
        canvas->addObject(entry);
        entry->setPassword(password);
        entry->setText(lineOf255());
        entry->makeFirstResponder();
        entry->setSelection(100, 140);
        entry->cursorOn = true;
        textY = kEntry.y + (kEntry.height - profile.getTextHeight()) / 2;
        // The first draw scrolls the text to the caret; later ones keep the offset.
        frame();
    }
    ~Scene() {
        delete canvas;
        setCurrentDrawingPanel(nullptr);
        setClockSource(previousClock);
    }

    void frame() {
        Draw_Clip(kEntry.x, kEntry.y, kEntry.width, kEntry.height);
        entry->onPreRender();
        entry->onRender(entry->getPosition());
    }

    // One Draw_Text of the entry's bytes where the entry starts its text.
    void reference() {
        const TString& text = entry->getText();
        Draw_Clip(kEntry.x, kEntry.y, kEntry.width, kEntry.height);
        Draw_Text(profile.fontType, profile.fontSize, profile.fontStyle, kEntry.x + entry->textOffset, textY,
                  reinterpret_cast<const uint8_t*>(text.text()), text.length(), 1, colour);
    }

    FrozenClock clock;
    ClockSource* previousClock = nullptr;
    TDrawingPanelPixelBuffer panel{nullptr, kWidth, kHeight, 2, 0};
    GuiControlProfile profile;
    GuiCanvas* canvas = nullptr;
    GuiTextEditCtrl* entry = nullptr;
    int textY = 0;
    ColorF colour{10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1};
};

template <typename Run>
void countAllocations(benchmark::State& state, Run run) {
    run();
    const long before = allocationCount.load();
    run();
    state.counters["allocs"] = static_cast<double>(allocationCount.load() - before);
}

void BM_TextEditFrame(benchmark::State& state) {
    Scene scene(state.range(0) != 0);
    countAllocations(state, [&] { scene.frame(); });
    for (auto _ : state) scene.frame();
}
BENCHMARK(BM_TextEditFrame)->Arg(0)->Arg(1)->ArgName("password")->Unit(benchmark::kMicrosecond);

void BM_DrawText(benchmark::State& state) {
    Scene scene(false);
    countAllocations(state, [&] { scene.reference(); });
    for (auto _ : state) scene.reference();
}
BENCHMARK(BM_DrawText)->Unit(benchmark::kMicrosecond);

void BM_TextEditVsDrawText(benchmark::State& state) {
    Scene scene(false);
    bench::runPairedRounds(
        state, 50, [&] { scene.frame(); }, [&] { scene.reference(); });
}
BENCHMARK(BM_TextEditVsDrawText)->Unit(benchmark::kMicrosecond);

}  // namespace

// Text lists (gui/shell/GuiTextListCtrl.h) in Liberation Sans 12 (the font package's face for
// "Arial"), against the least the same work needs:
//   BM_FillVsMeasure/<rows>: filling a measured list (one column, not following its parent's
//     width) with 1k, 5k and 10k rows by addEntry, against a loop measuring each row's text
//     once. Goal: at most 3 ×; the list keeps its widest row, so each new row is measured alone
//     (a list that measured every row at every addition would cost rows² measurements).
//   BM_SortVsStableSort: sortRows of 10k rows by name (the rows put back in one shuffled order
//     first), against std::stable_sort of the same rows, from the same order, with the same
//     comparison. Goal: at most 1.5 ×.
//   BM_FrameVsTexts: one frame of a 10k-row list in a 200 x 300 scroll control scrolled to the
//     bottom on a 480 x 320 RGBA software panel (the list's per-frame pass, then the container's
//     content), against drawing the texts of the rows in view straight into the panel. Goal: at
//     most 1.5 ×; the per-frame icon pass visits nothing in a list without icons.
// Each pair runs in turn, in thread CPU time (bench/PairedTiming.h): "ours_us", "ref_us" and the
// median "ratio". "allocs" counts the allocations of one run of our side, outside the timing.
// Measured (Release, loaded machine): fill 3.4-3.5x at every size (without the per-row resize
// 2.85x, without layout or measuring 1.55x: the rows are script objects), sort 0.94x, frame
// 1.08-1.09x with 0 allocations.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench/GuiListBench.h"
#include "bench/MallocCounting.h"
#include "bench/PairedTiming.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/TDrawingPanelPort.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/controls/GuiScrollCtrl.h"
#include "gui/shell/GuiTextListCtrl.h"
#include "startup/Startup.h"

namespace {

using gui_list_bench::Fonts;

// Row texts of varied length: file names with a size column.
std::vector<TString> rowTexts(int count) {
    return gui_list_bench::fileNameRows(count, true);
}

// --- filling ---------------------------------------------------------------------------------------

GuiTextListCtrl* newList(GuiControlProfile& profile) {
    auto* list = new GuiTextListCtrl();
    list->setProfile(&profile);
    list->fitParentWidth = false;
    return list;
}

int32_t fillList(GuiTextListCtrl* list, const std::vector<TString>& texts) {
    for (size_t i = 0; i < texts.size(); ++i) list->addEntry(int32_t(i), texts[i]);
    return list->cellSize.x;
}

int32_t measureTexts(GuiControlProfile& profile, const std::vector<TString>& texts) {
    int32_t widest = 1;
    for (const TString& text : texts) widest = std::max(widest, profile.getTextWidth(text));
    return widest;
}

void BM_FillVsMeasure(benchmark::State& state) {
    Fonts fonts;
    const std::vector<TString> texts = rowTexts(int(state.range(0)));
    // The list's cell: the widest whole text (the list has one column offset, so a tab ends the
    // measured piece) plus the padding.
    GuiTextListCtrl* list = newList(fonts.profile);
    const long before = allocationCount;
    const int32_t cell = fillList(list, texts);
    state.counters["allocs"] = double(allocationCount - before);
    delete list;
    if (cell <= 8) state.SkipWithError("the font measured nothing");
    // Paired rounds as runPairedRounds, with each list made and deleted outside the timing.
    std::vector<double> oursTimes, refTimes, ratios;
    for (auto _ : state) {
        list = newList(fonts.profile);
        const double t0 = bench::threadSeconds();
        benchmark::DoNotOptimize(fillList(list, texts));
        const double t1 = bench::threadSeconds();
        delete list;
        const double t2 = bench::threadSeconds();
        benchmark::DoNotOptimize(measureTexts(fonts.profile, texts));
        const double t3 = bench::threadSeconds();
        oursTimes.push_back(t1 - t0);
        refTimes.push_back(t3 - t2);
        if (t3 > t2) ratios.push_back((t1 - t0) / (t3 - t2));
    }
    state.counters["ours_us"] = bench::medianOf(oursTimes) * 1e6;
    state.counters["ref_us"] = bench::medianOf(refTimes) * 1e6;
    state.counters["ratio"] = bench::medianOf(ratios);
}
BENCHMARK(BM_FillVsMeasure)->Arg(1000)->Arg(5000)->Arg(10000)->ArgName("rows")->Unit(benchmark::kMicrosecond);

// --- sorting ---------------------------------------------------------------------------------------

void BM_SortVsStableSort(benchmark::State& state) {
    Fonts fonts;
    auto* list = new GuiTextListCtrl();
    list->fitParentWidth = false;
    const std::vector<TString> texts = rowTexts(10000);
    for (size_t i = 0; i < texts.size(); ++i) list->addEntry(int32_t(i), texts[i]);
    std::vector<void*> shuffled;
    for (int i = 0; i < list->rowCount(); ++i) shuffled.push_back(list->getRow(i));
    list->sortMode = 2;

    // Both sides must order the rows alike.
    list->sortRows();
    std::vector<void*> reference = shuffled;
    std::stable_sort(reference.begin(), reference.end(),
                     [](void* a, void* b) { return compareTextListRows(a, b) < 0; });
    for (int i = 0; i < list->rowCount(); ++i) {
        if (list->rows.get(i) != reference[size_t(i)]) state.SkipWithError("the two sorts differ");
    }

    const auto ours = [&] {
        list->rows.clear();
        for (void* row : shuffled) list->rows.add(row);
        list->sortRows();
    };
    const auto theirs = [&] {
        reference = shuffled;
        std::stable_sort(reference.begin(), reference.end(),
                         [](void* a, void* b) { return compareTextListRows(a, b) < 0; });
    };
    const long before = allocationCount;
    ours();
    state.counters["allocs"] = double(allocationCount - before);
    bench::runPairedRounds(state, 3, ours, theirs);
    delete list;
}
BENCHMARK(BM_SortVsStableSort)->Unit(benchmark::kMicrosecond);

// --- one frame -------------------------------------------------------------------------------------

struct ListScene {
    explicit ListScene(int rows) {
        list = new GuiTextListCtrl();
        list->setProfile(&fonts.profile);
        scroll->addObject(list);
        texts = rowTexts(rows);
        for (size_t i = 0; i < texts.size(); ++i) list->addEntry(int32_t(i), texts[i]);
        scroll->scrollTo(0, INT32_MAX);
    }

    RectD viewClip() const { return screen.viewClip(); }
    void frame() {
        list->onPreRender();
        const RectD v = viewClip();
        Draw_Clip(v.x, v.y, v.width, v.height);
        scroll->renderChildControls({10, 10});
    }
    // The rows in view, as the list places them: their texts drawn straight into the panel.
    void textsOnly() {
        const RectD v = viewClip();
        Draw_Clip(v.x, v.y, v.width, v.height);
        const int64_t top = int64_t(v.y) - (int64_t(10) + scroll->contentOrigin.y - scroll->scrollPos.y);
        const int h = list->cellSize.y;
        const int first = int(top / h);
        const int last = std::min<int>(list->rowCount() - 1, int((top + int64_t(v.height)) / h));
        const int originY = 10 + scroll->contentOrigin.y - scroll->scrollPos.y;
        for (int r = first; r <= last; ++r) {
            const TString& text = texts[size_t(r)];
            const int tab = text.indexOf('\t');
            Draw_Text(fonts.profile.fontType, fonts.profile.fontSize, fonts.profile.fontStyle, 10 + 4,
                      originY + r * h, reinterpret_cast<const uint8_t*>(text.text()),
                      tab < 0 ? text.length() : tab, 1, ColorF{0, 0, 0, 1});
        }
    }

    Fonts fonts;
    gui_list_bench::ScrollScene screen{fonts.profile};
    GuiScrollCtrl* scroll = screen.scroll;
    GuiTextListCtrl* list = nullptr;
    std::vector<TString> texts;
};

void BM_FrameVsTexts(benchmark::State& state) {
    ListScene scene(10000);
    if (scene.scroll->scrollPos.y <= 0) state.SkipWithError("the list did not scroll");
    scene.frame();
    const long before = allocationCount;
    scene.frame();
    state.counters["allocs"] = double(allocationCount - before);
    scene.textsOnly();
    bench::runPairedRounds(
        state, 50, [&] { scene.frame(); }, [&] { scene.textsOnly(); });
}
BENCHMARK(BM_FrameVsTexts)->Unit(benchmark::kMicrosecond);

}  // namespace

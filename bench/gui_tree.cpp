// The tree view (gui/shell/GuiTreeViewCtrl.h) in Liberation Sans 12 (the font package's face for
// "Arial"), against the text list (gui/shell/GuiTextListCtrl.h) with the same row texts:
//   BM_FillAndFrameVsTextList/<nodes>: filling a tree of 1k, 5k and 10k nodes over three levels
//     (each top-level node with ten children of ten children each) in a 200 x 300 scroll control,
//     then drawing one frame of its last screen of rows, against filling a text list in the same
//     control with the same texts as rows and drawing its last screen. Both measure their cells
//     (no width following the parent). Goal: at most 2 ×. The tree keeps its rows' counts and its
//     widest row, so each new node is measured alone and counted along its path; walking the
//     hierarchy for every count and row would make the fill cubic.
//   BM_NodeAtRowVsGetRow: getNodeAtRow of the last row of the 10k-node tree against the text
//     list's getRow of its last row. The ratio is reported; the tree answers from its kept rows.
// Each pair runs in turn, in thread CPU time (bench/PairedTiming.h): "ours_us", "ref_us" and the
// median "ratio". "allocs" counts the allocations of one run of our side, outside the timing.
// Measured (Release, loaded machine): 1.17x at 1k (266 against 226 us), 1.18x at 5k, 1.20x at 10k
// (2.26 against 1.87 ms), about 1.2 allocations per node filled; getNodeAtRow 3.7 ns against 2.0 ns
// (1.84x), 0 allocations.
#include <benchmark/benchmark.h>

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
#include "gui/shell/GuiTreeViewCtrl.h"
#include "gui/shell/GuiTreeViewNode.h"
#include "startup/Startup.h"

namespace {

using gui_list_bench::Fonts;

// Texts of varied length: file names.
std::vector<TString> rowTexts(int count) {
    return gui_list_bench::fileNameRows(count, false);
}

// The level of node i in pre-order: every 111 nodes a top-level node, ten children, ten each.
int levelOf(int i) {
    const int within = i % 111;
    if (within == 0) return 1;
    return (within - 1) % 11 == 0 ? 2 : 3;
}

// A canvas with a 200 x 300 scroll control at (10, 10); the control under test goes into it.
struct Scene : gui_list_bench::ScrollScene {
    using ScrollScene::ScrollScene;

    // The last screen of rows drawn, as a frame draws the container's content.
    void lastScreen(GuiControl* control) {
        scroll->scrollTo(0, INT32_MAX);
        control->onPreRender();
        const RectD v = viewClip();
        Draw_Clip(v.x, v.y, v.width, v.height);
        scroll->renderChildControls({10, 10});
    }
};

GuiTreeViewCtrl* fillTree(Scene& scene, GuiControlProfile& profile, const std::vector<TString>& texts) {
    auto* tree = new GuiTreeViewCtrl();
    tree->setProfile(&profile);
    scene.scroll->addObject(tree);
    GuiTreeViewNode* last[4] = {tree->getRootNode(), nullptr, nullptr, nullptr};
    for (size_t i = 0; i < texts.size(); ++i) {
        const int level = levelOf(int(i));
        last[level] = last[level - 1]->addNode(texts[i]);
    }
    return tree;
}

GuiTextListCtrl* fillList(Scene& scene, GuiControlProfile& profile, const std::vector<TString>& texts) {
    auto* list = new GuiTextListCtrl();
    list->setProfile(&profile);
    list->fitParentWidth = false;
    scene.scroll->addObject(list);
    for (size_t i = 0; i < texts.size(); ++i) list->addEntry(int32_t(i), texts[i]);
    return list;
}

void BM_FillAndFrameVsTextList(benchmark::State& state) {
    Fonts fonts;
    const std::vector<TString> texts = rowTexts(int(state.range(0)));
    {
        // Both show every text as a row; the tree's last row is the last text.
        Scene scene(fonts.profile);
        GuiTreeViewCtrl* tree = fillTree(scene, fonts.profile, texts);
        if (tree->gridSize.y != int32_t(texts.size()) || tree->cellSize.x <= 9) {
            state.SkipWithError("the tree does not show every node, or its font measured nothing");
        }
        if (!(tree->getNodeAtRow(tree->gridSize.y - 1)->getName() == texts.back())) {
            state.SkipWithError("the tree's last row is not the last node");
        }
        const long before = allocationCount;
        scene.lastScreen(tree);
        state.counters["frame_allocs"] = double(allocationCount - before);
        if (scene.scroll->scrollPos.y <= 0) state.SkipWithError("the tree did not scroll");
    }
    {
        Scene scene(fonts.profile);
        const long before = allocationCount;
        fillTree(scene, fonts.profile, texts);
        state.counters["allocs"] = double(allocationCount - before);
    }
    // Paired rounds as runPairedRounds, with each scene made and deleted outside the timing.
    std::vector<double> oursTimes, refTimes, ratios;
    for (auto _ : state) {
        auto* ours = new Scene(fonts.profile);
        const double t0 = bench::threadSeconds();
        ours->lastScreen(fillTree(*ours, fonts.profile, texts));
        const double t1 = bench::threadSeconds();
        delete ours;
        auto* reference = new Scene(fonts.profile);
        const double t2 = bench::threadSeconds();
        reference->lastScreen(fillList(*reference, fonts.profile, texts));
        const double t3 = bench::threadSeconds();
        delete reference;
        oursTimes.push_back(t1 - t0);
        refTimes.push_back(t3 - t2);
        if (t3 > t2) ratios.push_back((t1 - t0) / (t3 - t2));
    }
    state.counters["ours_us"] = bench::medianOf(oursTimes) * 1e6;
    state.counters["ref_us"] = bench::medianOf(refTimes) * 1e6;
    state.counters["ratio"] = bench::medianOf(ratios);
}
BENCHMARK(BM_FillAndFrameVsTextList)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->ArgName("nodes")
    ->Unit(benchmark::kMicrosecond);

void BM_NodeAtRowVsGetRow(benchmark::State& state) {
    Fonts fonts;
    const std::vector<TString> texts = rowTexts(10000);
    Scene treeScene(fonts.profile), listScene(fonts.profile);
    GuiTreeViewCtrl* tree = fillTree(treeScene, fonts.profile, texts);
    GuiTextListCtrl* list = fillList(listScene, fonts.profile, texts);
    const int32_t last = tree->gridSize.y - 1;
    if (!(tree->getNodeAtRow(last)->getName() == list->getRow(last)->text)) {
        state.SkipWithError("the last rows differ");
    }
    const long before = allocationCount;
    benchmark::DoNotOptimize(tree->getNodeAtRow(last));
    state.counters["allocs"] = double(allocationCount - before);
    bench::runPairedRounds(
        state, 1000, [&] { benchmark::DoNotOptimize(tree->getNodeAtRow(last)); },
        [&] { benchmark::DoNotOptimize(list->getRow(last)); });
}
BENCHMARK(BM_NodeAtRowVsGetRow)->Unit(benchmark::kMicrosecond);

}  // namespace

// The file selection dialog's file list (gui/shell/FileSelector.h) filled from a folder of 10 000
// names, against the least the same listing needs.
//   BM_FillVsListAndSort: fillFileSelectorFiles on a list named "FileSelector_Files" inside a
//     200 x 300 scroll control (one column following the container's width, 16 x 16 icon panels
//     with their image drawn), against listFolder of the same folder and TStringList::sort of the
//     names alone. Goal: at most 3 x; the rows go in one by one without laying the list out per row
//     (a fill that did would be quadratic).
// Each pair runs in turn, in thread CPU time (bench/PairedTiming.h): "ours_us", "ref_us" and the
// median "ratio".
// Measured (Release, loaded machine): 1.69-1.92x (69-80 ms against 41-42 ms).
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/FileSystem.h"
#include "base/TStringList.h"
#include "bench/GuiListBench.h"
#include "bench/PairedTiming.h"
#include "bench/ScriptBenchWorld.h"
#include "gui/controls/GuiScrollCtrl.h"
#include "gui/shell/FileSelector.h"
#include "gui/shell/GuiTextListCtrl.h"

namespace {

constexpr int kNames = 10000;

// A folder of kNames files (a tenth of them folders) below the system's temporary folder; removed
// with its entries when the object goes.
struct NameFolder {
    NameFolder() {
        char pattern[] = "/tmp/kelno-bench-files-XXXXXX";
        if (!::mkdtemp(pattern)) return;
        path = std::string(pattern) + "/";
        const std::vector<TString> names = gui_list_bench::fileNameRows(kNames, false);
        for (int i = 0; i < kNames; ++i) {
            const std::string name = path + std::to_string(i) + "_" + names[size_t(i)].text();
            if (i % 10 == 0) {
                ::mkdir(name.c_str(), 0755);
            } else if (FILE* f = std::fopen(name.c_str(), "w")) {
                std::fclose(f);
            }
        }
    }
    ~NameFolder() {
        if (path.empty()) return;
        std::unique_ptr<TStringList> all(listFolder(TString(path.c_str()), TString(), true, true));
        for (int i = 0; i < all->count(); ++i) {
            const std::string name = path + all->get(i).text();
            if (::rmdir(name.c_str()) != 0) ::unlink(name.c_str());
        }
        ::rmdir(path.c_str());
    }
    std::string path;
};

int listAndSort(const TString& folder) {
    std::unique_ptr<TStringList> names(listFolder(folder, TString("*"), true, false));
    names->sort();
    return names->count();
}

void BM_FillVsListAndSort(benchmark::State& state) {
    gui_list_bench::Fonts fonts;
    bench_support::ScriptBenchWorld world;
    gui_list_bench::ScrollScene scene(fonts.profile);
    auto* list = new GuiTextListCtrl(TString("FileSelector_Files"));
    list->setProfile(&fonts.profile);
    scene.scroll->addObject(list);
    world.universe()->addObject(list);
    NameFolder folder;
    if (folder.path.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const TString shown(folder.path.c_str());
    resetFileSelectorState();
    fileSelectorState().folder = shown;
    fillFileSelectorFiles();
    if (list->rowCount() != kNames) state.SkipWithError("the list does not hold every name");
    bench::runPairedRounds(
        state, 1, [&] { fillFileSelectorFiles(); }, [&] { benchmark::DoNotOptimize(listAndSort(shown)); });
    world.universe()->removeObject(list);
    resetFileSelectorState();
}
BENCHMARK(BM_FillVsListAndSort)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

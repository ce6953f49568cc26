// The rich-text view in the GUI's per-frame pass, on the font package's Liberation Sans at size 12,
// in a scroll control of a 480 x 320 canvas:
//   BM_ViewFrameAtRest: the canvas's per-frame pass (`frameUpdate`) with a 10 000-line chat
//     history laid out in the view and its cursor placed on the last line, nothing changing;
//     the reference is the same pass over the same tree with a plain GuiControl of the view's
//     size in its place. Rounds of both in turn; "ratio" is the median of the rounds' ratios.
//     Goal: at most 1.2x (the cursor's line is looked up after a reflow or a cursor move only).
//   BM_ViewFrameLookingUpTheLine: the same pass with the cursor's line looked up every frame (its
//     flag set before each pass), what the pass cost before; the same reference.
//   BM_AppendLinePerFrame: one chat line appended to a 1000-line history each frame (the first
//     line dropped, so the history keeps its size) and the frame's pass, which reflows the view;
//     the reference is one `reflow` of a view holding the same 1000 lines. The ratio is reported,
//     and "ref_allocs" beside "allocs" (every malloc of one frame, of one reflow).
// Each row checks before timing that its views hold what it claims (lines, the cursor's line).
// Measured (medians of 3, CPU time, Release, taskset -c 6,7): 0.069 us against 0.067 us (1.03x),
// allocs=0; BM_ViewFrameLookingUpTheLine 74 us (513x, a walk over every line);
// BM_AppendLinePerFrame 347 us against 337 us (1.03x), 194 allocations a frame against the reflow's
// own 187.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchFont.h"
#include "bench/MallocCounting.h"
#include "bench/PairedTiming.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TPanelInterface.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/controls/GuiScrollCtrl.h"
#include "richtext/GuiMLTextCtrl.h"
#include "richtext/THTMLLayout.h"

namespace {

constexpr int kWidth = 480, kHeight = 320;

// Chat lines: a bold name, a few words, now and then a link or an entity.
std::string chatLine(int i) {
    std::string line = "<b>Player" + std::to_string(i % 37) + ":</b> ";
    unsigned state = 2166136261u ^ unsigned(i);
    const int words = 4 + int(i % 9);
    for (int w = 0; w < words; ++w) {
        state = state * 16777619u + 12345u;
        const int letters = 2 + int((state >> 16) % 7);
        for (int k = 0; k < letters; ++k) line += char('a' + (state >> (k + 3)) % 26);
        line += ' ';
    }
    if (i % 11 == 0) line += "<a href=\"http://example.org/" + std::to_string(i) + "\">link</a> ";
    if (i % 13 == 0) line += "&amp; more";
    return line;
}

std::string history(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) text += chatLine(i) + "\n";
    return text;
}

// A canvas, a plain content control, a scroll control over the canvas and one child in it: the
// view, or a plain control of the same size.
struct Scene {
    explicit Scene(bool withView) {
        installEngineWithBenchFont();
        setCurrentDrawingPanel(&panel);
        textProfile.fontType = "Sans";
        textProfile.fontSize = 12;
        textProfile.modal = true;
        plainProfile.modal = true;
        scrollProfile.borderThickness = 0;
        canvas = new GuiCanvas(nullptr);
        canvas->resize({0, 0}, {kWidth, kHeight});
        auto* content = new GuiControl();
        content->setProfile(&plainProfile);
        content->resize({0, 0}, {kWidth, kHeight});
        canvas->addObject(content);
        canvas->setContentControl(content);
        scroll = new GuiScrollCtrl();
        scroll->setProfile(&scrollProfile);
        content->addObject(scroll);
        scroll->resize({0, 0}, {kWidth, kHeight});
        if (withView) {
            view = new GuiMLTextCtrl();
            view->setProfile(&textProfile);
            view->resize({0, 0}, {kWidth - 20, 20});
            scroll->addObject(view);
        }
        canvas->frameUpdate(true);
    }
    ~Scene() {
        delete canvas;
        setCurrentDrawingPanel(nullptr);
    }
    // The plain stand-in of a view's size.
    void addPlain(Point2I extent) {
        auto* plain = new GuiControl();
        plain->setProfile(&plainProfile);
        plain->resize({0, 0}, extent);
        scroll->addObject(plain);
        canvas->frameUpdate(true);
    }
    void pass() { canvas->frameUpdate(true); }

    TDrawingPanelPixelBuffer panel{nullptr, kWidth, kHeight, 2, 0};
    GuiControlProfile textProfile, plainProfile, scrollProfile;
    GuiCanvas* canvas = nullptr;
    GuiScrollCtrl* scroll = nullptr;
    GuiMLTextCtrl* view = nullptr;
};

// The view holding `lines` chat lines, laid out, the cursor on its last line.
void fill(Scene& scene, int lines) {
    const std::string text = history(lines);
    scene.view->setText(text.data(), int32_t(text.size()));
    scene.pass();
    scene.view->setCursorPosition(scene.view->getBufferLength());
    scene.pass();
}

void frameAtRest(benchmark::State& state, bool lookUpEveryFrame) {
    Scene ours(true);
    fill(ours, 10000);
    Scene reference(false);
    reference.addPlain(ours.view->getExtent());
    const int lines = ours.view->getLayout()->lineCount();
    if (lines < 10000 || ours.view->getCursorLine() != lines - 1) {
        state.SkipWithError("the history is not laid out as expected");
        return;
    }
    auto oursPass = [&] {
        if (lookUpEveryFrame) ours.view->cursorMoved = true;
        ours.pass();
    };
    oursPass();
    const long before = allocationCount;
    oursPass();
    state.counters["allocs"] = double(allocationCount - before);
    state.counters["lines"] = lines;
    bench::runPairedRounds(state, 50, oursPass, [&] { reference.pass(); });
}

void BM_ViewFrameAtRest(benchmark::State& state) {
    frameAtRest(state, false);
}
BENCHMARK(BM_ViewFrameAtRest)->Unit(benchmark::kMicrosecond);

void BM_ViewFrameLookingUpTheLine(benchmark::State& state) {
    frameAtRest(state, true);
}
BENCHMARK(BM_ViewFrameLookingUpTheLine)->Unit(benchmark::kMicrosecond);

void BM_AppendLinePerFrame(benchmark::State& state) {
    Scene ours(true);
    fill(ours, 1000);
    Scene reference(true);
    fill(reference, 1000);
    const int lines = ours.view->getLayout()->lineCount();
    if (lines < 1000 || reference.view->getLayout()->lineCount() != lines) {
        state.SkipWithError("the histories are not laid out as expected");
        return;
    }
    int next = 1000;
    auto append = [&] {
        const std::string line = chatLine(next++) + "\n";
        ours.view->appendText(line.data(), int32_t(line.size()), true);
        const char* text = ours.view->getBuffer();
        int32_t first = 0;
        while (first < ours.view->getBufferLength() && text[first] != '\n') ++first;
        ours.view->deleteText(0, first + 1);
        ours.pass();
    };
    append();
    const long before = allocationCount;
    append();
    state.counters["allocs"] = double(allocationCount - before);
    const long beforeReference = allocationCount;
    reference.view->reflow();
    state.counters["ref_allocs"] = double(allocationCount - beforeReference);
    state.counters["lines"] = ours.view->getLayout()->lineCount();
    bench::runPairedRounds(state, 5, append, [&] { reference.view->reflow(); });
}
BENCHMARK(BM_AppendLinePerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

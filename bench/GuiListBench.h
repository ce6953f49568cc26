// What the list and tree benchmarks share: the engine with a 480 x 320 software panel and a
// profile in Arial 12 that takes input, and a canvas holding a 200 x 300 scroll control at
// (10, 10) for the control under test.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "base/TString.h"
#include "graphics/DrawingStacks.h"
#include "graphics/TDrawingPanelPort.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/controls/GuiScrollCtrl.h"
#include "startup/Startup.h"

namespace gui_list_bench {

constexpr int kWidth = 480, kHeight = 320;

// Row texts of varied length: file names, with a size column after a tab when asked.
inline std::vector<TString> fileNameRows(int count, bool sizeColumn) {
    std::vector<TString> texts;
    texts.reserve(size_t(count));
    std::mt19937 random(7);
    for (int i = 0; i < count; ++i) {
        std::string text = "file_" + std::to_string(random() % 100000);
        text += std::string(random() % 12, 'x') + (i % 3 ? ".png" : ".kasm");
        if (sizeColumn) text += "\t" + std::to_string(random() % 5000) + " KB";
        texts.push_back(TString(text.c_str()));
    }
    return texts;
}

struct Fonts {
    Fonts() {
        installEngine();
        setCurrentDrawingPanel(&panel);
        profile.fontType = "Arial";
        profile.fontSize = 12;
        profile.borderThickness = 0;
        profile.modal = true;
    }
    ~Fonts() { setCurrentDrawingPanel(nullptr); }

    TDrawingPanelPixelBuffer panel{nullptr, kWidth, kHeight, 2, 0};
    GuiControlProfile profile;
};

struct ScrollScene {
    explicit ScrollScene(GuiControlProfile& profile) {
        canvas = new GuiCanvas(nullptr);
        canvas->resize({0, 0}, {kWidth, kHeight});
        content = new GuiControl();
        content->bounds = {0, 0, kWidth, kHeight};
        content->clientBounds = {0, 0, kWidth, kHeight};
        content->setProfile(&profile);
        scroll = new GuiScrollCtrl();
        scroll->bounds = {10, 10, 200, 300};
        scroll->clientBounds = {0, 0, 200, 300};
        scroll->setProfile(&profile);
        content->addObject(scroll);
        canvas->setContentControl(content);
    }
    ~ScrollScene() { delete canvas; }
    ScrollScene(const ScrollScene&) = delete;
    ScrollScene& operator=(const ScrollScene&) = delete;

    // The clip of the scroll control's view.
    RectD viewClip() const {
        return {double(10 + scroll->contentOrigin.x), double(10 + scroll->contentOrigin.y),
                double(scroll->viewExtent.x), double(scroll->viewExtent.y)};
    }

    GuiCanvas* canvas = nullptr;
    GuiControl* content = nullptr;
    GuiScrollCtrl* scroll = nullptr;
};

}  // namespace gui_list_bench

// The frame's walk over the real canvas list of the GUI core: every canvas steps once a frame,
// backwards from the last; a canvas without children goes, but the main canvas stays; a step that
// deletes other canvases does not derail the walk; drawn frames 10, 30, 50 ... let every control
// of every canvas release what it no longer needs. The canvases are real ones drawing into a
// memory panel: a canvas's step shows as its own pre-render pass, its drawing as its children's;
// deletions and releases are seen by the canvases and controls themselves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/hooks.h"
#include "graphics/DrawOperations.h"
#include "graphics/TDrawingPanelPort.h"
#include "gui/ClientServices.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControl.h"
#include "script/TScriptUniverse.h"
#include "session/Frame.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/vm/VmTestWorld.h"

// Everything below is local to this file (the tests build in unity batches).
namespace frame_canvases_test {

namespace {

std::vector<std::string>& calls() {
    static std::vector<std::string> list;
    return list;
}

void record(const std::string& line) {
    calls().push_back(line);
}

std::vector<std::string> callsStartingWith(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& call : calls()) {
        if (call.rfind(prefix, 0) == 0) out.push_back(call);
    }
    return out;
}

std::string controlNameOf(const GuiControl* control) {
    return std::string(control->name.text(), static_cast<size_t>(control->name.length()));
}

// A canvas that says when it steps (its pre-render pass ends the step) and when it is deleted.
class NamedCanvas : public GuiCanvas {
public:
    explicit NamedCanvas(const char* canvasName) : GuiCanvas(nullptr) { name = TString(canvasName); }
    ~NamedCanvas() override { record("deleteCanvas " + controlNameOf(this)); }
    void onPreRender() override {
        record("processTimer " + controlNameOf(this));
        GuiCanvas::onPreRender();
    }
};

std::string parentName(const GuiControl* control) {
    return control->getParent() ? controlNameOf(control->getParent()) : std::string("none");
}

// A child that says, under its canvas's name, when it is drawn and when it is asked to release
// what it no longer needs.
class ReleasingChild : public GuiControl {
public:
    ReleasingChild() : GuiControl(TString("child")) {}
    void onRender(Point2I offset) override {
        record("renderFrame " + parentName(this));
        GuiControl::onRender(offset);
    }
    void onIdleTick() override {
        record("checkFreeResources " + parentName(this));
        GuiControl::onIdleTick();
    }
};

// Whether the main canvas has something to redraw: the shell's frame draws only then, and every
// canvas then has its whole area to draw.
bool dirtyRegionEmpty = true;

// The platform's frame function, as the shell runs it: scripts and timers every frame, the rest
// only when the main canvas has something to redraw.
void shellFrame() {
    engineUpdate();
    runCanvasTimers();
    if (!mainCanvas() || dirtyRegionEmpty) return;
    TList& canvases = canvasList();
    for (int i = 0; i < canvases.count(); ++i) {
        auto* canvas = static_cast<GuiCanvas*>(canvases.get(i));
        canvas->addUpdateRect({0, 0, double(canvas->bounds.width), double(canvas->bounds.height)});
    }
    RenderGUI();
    endFrame(50);
}

// A screen for the main canvas's step (without one it does not step), and no cursor drawn.
class ScreenServices : public GuiClientServices {
public:
    int screenWidth() override { return kScreen; }
    int screenHeight() override { return kScreen; }
    bool isCursorHidden() override { return true; }
    static constexpr int kScreen = 64;
};

class FrameCanvases : public ::testing::Test {
protected:
    void SetUp() override {
        calls().clear();
        dirtyRegionEmpty = true;
        endFrameCounter = 0;
        ASSERT_EQ(canvasList().count(), 0) << "a canvas left over from another test";
        previousPanel_ = currentDrawingPanel();
        setCurrentDrawingPanel(&panel_);
        hostState().hostedMode = false;
    }
    void TearDown() override {
        while (canvasList().count() > 0)
            delete static_cast<GuiCanvas*>(canvasList().get(canvasList().count() - 1));
        calls().clear();
        endFrameCounter = 0;
        setCurrentDrawingPanel(previousPanel_);
    }

    // A canvas with that many children (the first one made is the main canvas).
    static GuiCanvas* addCanvas(const char* name, int children) {
        auto* canvas = new NamedCanvas(name);
        canvas->resize({0, 0}, {ScreenServices::kScreen, ScreenServices::kScreen});
        for (int i = 0; i < children; ++i) canvas->addObject(new ReleasingChild);
        return canvas;
    }
    static std::vector<std::string> canvasNames() {
        std::vector<std::string> names;
        for (int i = 0; i < canvasList().count(); ++i)
            names.push_back(controlNameOf(static_cast<GuiCanvas*>(canvasList().get(i))));
        return names;
    }

    testing_support::VmTestWorld world;
    ScopedValue<HostState> platform_{hostState()};
    // The universe's tick shows up as the host's script-tick hook.
    struct TickingHost : HostProgram {
        void beforeScriptTick() override { record("tick"); }
    } host_;
    ScopedSeam<HostProgram> hostSeam_{host_};
    ScreenServices screen_;
    ScopedSeam<GuiClientServices> screenSeam_{screen_};
    TDrawingPanelPixelBuffer panel_{nullptr, ScreenServices::kScreen, ScreenServices::kScreen, 2, 0};
    TPanelInterface* previousPanel_ = nullptr;
};

TEST_F(FrameCanvases, AnEmptyDirtyRegionRunsScriptsAndTimersOnly) {
    addCanvas("main", 1);
    dirtyRegionEmpty = true;
    shellFrame();
    EXPECT_EQ(calls(), (std::vector<std::string>{"tick", "processTimer main"}));
    EXPECT_EQ(endFrameCounter, 0);

    calls().clear();
    dirtyRegionEmpty = false;
    shellFrame();
    EXPECT_EQ(calls(), (std::vector<std::string>{"tick", "processTimer main", "renderFrame main"}));
    EXPECT_EQ(endFrameCounter, 1);
}

TEST_F(FrameCanvases, ChildlessSecondaryCanvasesAreDeletedTheMainCanvasStays) {
    GuiCanvas* main = addCanvas("main", 0);
    ASSERT_EQ(mainCanvas(), main);
    addCanvas("empty1", 0);
    addCanvas("busy", 2);
    addCanvas("empty2", 0);
    runCanvasTimers();
    EXPECT_EQ(calls(), (std::vector<std::string>{"deleteCanvas empty2", "processTimer busy",
                                                 "deleteCanvas empty1", "processTimer main"}));
    EXPECT_EQ(canvasNames(), (std::vector<std::string>{"main", "busy"}));
}

TEST_F(FrameCanvases, ACanvasStepThatDeletesOthersDoesNotDerailTheWalk) {
    addCanvas("main", 1);
    addCanvas("a", 1);
    addCanvas("b", 1);
    // The last canvas's step closes two others.
    struct ClosingCanvas final : NamedCanvas {
        ClosingCanvas() : NamedCanvas("c") {
            resize({0, 0}, {ScreenServices::kScreen, ScreenServices::kScreen});
        }
        void onPreRender() override {
            NamedCanvas::onPreRender();
            delete static_cast<GuiCanvas*>(canvasList().get(2));
            delete static_cast<GuiCanvas*>(canvasList().get(1));
        }
    };
    (new ClosingCanvas)->addObject(new ReleasingChild);
    runCanvasTimers();
    EXPECT_EQ(callsStartingWith("processTimer"),
              (std::vector<std::string>{"processTimer c", "processTimer main"}));
    EXPECT_EQ(canvasNames(), (std::vector<std::string>{"main", "c"}));
}

TEST_F(FrameCanvases, ResourceChecksOnDrawnFrames10_30_50) {
    addCanvas("main", 1);
    addCanvas("second", 1);
    std::vector<int> checkedOn;
    for (int frame = 1; frame <= 60; ++frame) {
        calls().clear();
        // Every other frame has nothing to redraw and does not count.
        dirtyRegionEmpty = true;
        shellFrame();
        dirtyRegionEmpty = false;
        shellFrame();
        if (!callsStartingWith("checkFreeResources").empty()) {
            EXPECT_EQ(callsStartingWith("checkFreeResources"),
                      (std::vector<std::string>{"checkFreeResources main", "checkFreeResources second"}));
            checkedOn.push_back(frame);
        }
    }
    EXPECT_EQ(checkedOn, (std::vector<int>{10, 30, 50}));
}

}  // namespace

}  // namespace frame_canvases_test

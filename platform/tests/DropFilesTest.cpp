// Files dropped on the window in the normal mode: the UI thread collects a drop's names until the
// desktop ends the drop, and the game thread hands whole drops to the engine (the main canvas at
// its pointer). Names travel whole, line feeds and all; the GUI decides which it takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/TStringList.h"
#include "gui/GuiCanvas.h"
#include "gui/tests/GuiTestSupport.h"
#include "platform/Bridge.h"
#include "platform/ShellEngine.h"
#include "platform/ShellState.h"
#include "testing/ScopedSeam.h"

namespace drop_files_test {
namespace {

std::vector<std::vector<std::string>> handed;

// Keeps each drop the engine is handed.
class DropRecorder : public ShellEngine {
public:
    void dropFiles(const TStringList& names) override {
        std::vector<std::string> drop;
        for (int i = 0; i < names.count(); ++i) {
            const TString name = names.get(i);
            drop.emplace_back(name.text(), size_t(name.length()));
        }
        handed.push_back(drop);
    }
};

class DropFiles : public ::testing::Test {
protected:
    DropFiles() {
        handed.clear();
        shell::resetShellState();
        resetBridge();
    }
    ~DropFiles() override {
        resetBridge();
        shell::resetShellState();
    }
    DropRecorder recorder_;
    ScopedSeam<ShellEngine> engine_{recorder_};
};

TEST_F(DropFiles, AWholeDropReachesTheEngineOnceInOrder) {
    bridgeFileDropped("/home/u/one.png");
    bridgeFileDropped("/home/u/two\nlines.png");
    handleDroppedFiles();
    EXPECT_TRUE(handed.empty()) << "the drop is not over yet";
    bridgeDropComplete();
    bridgeFileDropped("/home/u/three.png");
    bridgeDropComplete();
    handleDroppedFiles();
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0],
              (std::vector<std::string>{"/home/u/one.png", "/home/u/two\nlines.png", "/home/u/three.png"}));
    handleDroppedFiles();
    EXPECT_EQ(handed.size(), 1u);
    // A drop that ends with no file hands nothing.
    bridgeDropComplete();
    handleDroppedFiles();
    EXPECT_EQ(handed.size(), 1u);
}

TEST_F(DropFiles, OnlyTheNormalModeDropsOnTheGui) {
    for (ShellUIMode mode : {ShellUIMode::Keyboard, ShellUIMode::OnlineChooser}) {
        shell::setUIMode(mode);
        bridgeFileDropped("/home/u/a.png");
        bridgeDropComplete();
        handleDroppedFiles();
    }
    EXPECT_TRUE(handed.empty());
}

// What reached a control's "onDropFiles": its name, the point and the names.
class DropCatcher : public TEventObject {
public:
    explicit DropCatcher(std::string owner) : owner_(std::move(owner)) {}
    void dispatchEvent(const TString& eventName, TKelnoVar* params) override {
        if (gui_test::str(eventName) != "onDropFiles" || !params) return;
        std::string line = owner_ + " " + std::to_string(int(params->getArrayCellFloat(0))) + "," +
                           std::to_string(int(params->getArrayCellFloat(1)));
        if (TKelnoVar* names = params->getArrayCellObject(2)) {
            for (int i = 0; i < names->getArraySize(); ++i)
                line += " " + gui_test::str(names->getArrayCellString(i));
        }
        caught.push_back(line);
    }
    bool hasCatchersFor(const TString&) const override { return true; }
    static inline std::vector<std::string> caught;

private:
    std::string owner_;
};

class DropOnCanvas : public gui_test::GuiFixture {};

TEST_F(DropOnCanvas, TheEngineGivesTheDropToTheMainCanvasAtItsPointer) {
    DropCatcher::caught.clear();
    ASSERT_EQ(mainCanvas(), canvas);
    canvas->resize({0, 0}, {300, 200});
    GuiControlProfile* profile = addProfile("Plain");
    GuiControl* content = addControl(nullptr, "content", 0, 0, 300, 200, profile);
    canvas->setContentControl(content);
    GuiControl* target = addControl(content, "target", 0, 0, 100, 100, profile);
    target->acceptdropfiles = true;
    for (GuiControl* c : {content, target}) {
        delete c->scriptState->eventObject;
        c->scriptState->eventObject = new DropCatcher(gui_test::str(c->name));
    }
    canvas->setPointerPosition(0, {12, 34});
    ShellEngine real;
    TStringList names;
    names.add("/a");
    names.add("/b");
    real.dropFiles(names);
    EXPECT_EQ(DropCatcher::caught, (std::vector<std::string>{"target 12,34 /a /b"}));

    // Nothing accepts there: nothing is dropped.
    DropCatcher::caught.clear();
    canvas->setPointerPosition(0, {150, 150});
    real.dropFiles(names);
    EXPECT_TRUE(DropCatcher::caught.empty());
}

}  // namespace
}  // namespace drop_files_test

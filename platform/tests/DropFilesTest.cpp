// Files dropped on the window in the normal mode: the UI thread collects a drop's names until the
// desktop ends the drop, and the game thread hands whole drops to the engine (the main canvas at
// its pointer). Names travel whole, line feeds and all; the GUI decides which it takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/TStringList.h"
#include "client/hooks.h"
#include "platform/Bridge.h"
#include "platform/ShellEngine.h"
#include "platform/ShellState.h"
#include "testing/ScopedHooks.h"

namespace drop_files_test {
namespace {

std::vector<std::vector<std::string>> handed;

class DropFiles : public ::testing::Test {
protected:
    DropFiles() {
        handed.clear();
        shell::resetShellState();
        resetBridge();
        engine_->dropFiles = [](const TStringList& names) {
            std::vector<std::string> drop;
            for (int i = 0; i < names.count(); ++i) {
                const TString name = names.get(i);
                drop.emplace_back(name.text(), size_t(name.length()));
            }
            handed.push_back(drop);
        };
    }
    ~DropFiles() override {
        resetBridge();
        shell::resetShellState();
    }
    ScopedHooks<ShellEngine> engine_{shellEngine()};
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
    EXPECT_EQ(handed[0], (std::vector<std::string>{"/home/u/one.png", "/home/u/two\nlines.png", "/home/u/three.png"}));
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

TEST_F(DropFiles, TheEngineGivesTheDropToTheMainCanvasAtItsPointer) {
    ScopedHooks<GuiCoreHooks> gui{guiCoreHooks()};
    static char canvasToken;
    static std::vector<std::string> calls;
    calls.clear();
    gui->mainCanvas = [] { return reinterpret_cast<GuiCanvas*>(&canvasToken); };
    gui->pointerPosition = [](GuiCanvas*, int) { return Point2I{12, 34}; };
    gui->canDropFilesAt = [](GuiCanvas*, Point2I at) {
        calls.push_back("can " + std::to_string(at.x) + "," + std::to_string(at.y));
        return at.x == 12;
    };
    gui->dropFiles = [](GuiCanvas*, Point2I at, const TStringList& names) {
        calls.push_back("drop " + std::to_string(at.x) + "," + std::to_string(at.y) + " " +
                        std::to_string(names.count()));
    };
    ShellEngine real;
    TStringList names;
    names.add("/a");
    names.add("/b");
    real.dropFiles(names);
    EXPECT_EQ(calls, (std::vector<std::string>{"can 12,34", "drop 12,34 2"}));

    // Nothing accepts there: nothing is dropped.
    calls.clear();
    gui->pointerPosition = [](GuiCanvas*, int) { return Point2I{1, 1}; };
    real.dropFiles(names);
    EXPECT_EQ(calls, (std::vector<std::string>{"can 1,1"}));
}

}  // namespace
}  // namespace drop_files_test

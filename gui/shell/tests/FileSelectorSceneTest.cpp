// The file selection dialog end to end on the software panel: opened by a script's
// "selectFileForUpload" on a temporary tree, a folder entered by a double click, a name typed,
// the dialog drawn as file_dialog.png under $KELNO_TEST_PNG_DIR (default /tmp/kelno-test-png/),
// then Select pressed and the recorded upload checked.
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/DrawingStacks.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/hooks.h"
#include "gui/GuiControlProfile.h"
#include "gui/shell/tests/FileSelectorSupport.h"
#include "gui/tests/SceneTestSupport.h"
#include "testing/graphics/GlesFixture.h"

namespace file_selector_test {
namespace {

constexpr int kWidth = 640, kHeight = 480;

using SelectorScene = SelectorFixture<scene_test::SceneFixture>;

TEST_F(SelectorScene, ChoosingAFileToUploadOnTheSoftwarePanel) {
    TDrawingPanelPixelBuffer panel(nullptr, kWidth, kHeight, 2, 0);
    setCurrentDrawingPanel(&panel);
    // A screen as large as the canvas, and a desk under the dialog, so that the profiles' black
    // texts show.
    gui_test::Services::screenW = kWidth;
    gui_test::Services::screenH = kHeight;
    content->getProfile()->opaque = true;
    content->getProfile()->fillColor = {206, 214, 226, 255};
    // The start script's profiles carry no font and no opacity; a game's profiles give them.
    for (const char* name :
         {"GuiBlueWindowProfile", "GuiBlueTextProfile", "GuiBluePopUpMenuProfile", "GuiBlueTextListProfile",
          "GuiBlueButtonProfile", "GuiBlueTextEditProfile", "GuiBlueCheckBoxProfile"}) {
        auto* p = named<GuiControlProfile>(name);
        ASSERT_NE(p, nullptr) << name;
        p->fontType = "Arial";
        p->fontSize = 13;
        p->transparency = 1;
    }
    runAs(0, "mark\ncallf \"selectFileForUpload\"\npop\n");
    ASSERT_TRUE(window()->visible);
    doubleClickRow("alpha");
    tick();
    ASSERT_EQ(str(fileSelectorState().folder), documents + "alpha/");
    typeName("inner.txt");
    EXPECT_EQ(str(edit()->getText()), "inner.txt");

    // The frame's pass, then the whole canvas drawn.
    windowCanvases().processTimer(canvas);
    canvas->addUpdateRect({0, 0, double(kWidth), double(kHeight)});
    windowCanvases().renderFrame(canvas);
    testing_support::writePanelPng("file_dialog", panel, kWidth, kHeight);
    // The window covers its place; the desk shows beyond it.
    const RectI& at = window()->bounds;
    EXPECT_NE(scene_test::rgbAt(panel, at.x + at.width / 2, at.y + at.height / 2),
              scene_test::rgbAt(panel, kWidth - 2, kHeight - 2));

    click("FileSelector_SelectButton");
    tick();
    EXPECT_FALSE(window()->visible);
    EXPECT_EQ(requests(), (std::vector<std::string>{"upload " + documents + "alpha/inner.txt"}));
    setCurrentDrawingPanel(nullptr);
}

}  // namespace
}  // namespace file_selector_test

// The platform's window requests on real canvases: a secondary window's resize gives its canvas
// the new size, a repaint and stretched modal children, the main window's leaves the main canvas
// alone, and a close request reaches the first window control of that window's canvas.
#include <gtest/gtest.h>

#include "client/SessionState.h"
#include "graphics/TWindow.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControl.h"
#include "gui/GuiControlProfile.h"
#include "gui/shell/GuiWindowCtrl.h"
#include "session/FrontEndInput.h"

namespace {

// Two live canvases are registered here, one under the null window and one under a TWindow it
// owns, and the tests call the front_end functions directly with those window pointers. A call
// finds its canvas by pointer, so null stands for the main window. Both canvases are pinned on
// creation and must be unpinned before they are deleted; deleting the secondary one also frees
// secondaryWindow. Update rectangles pile up between steps, so a test drains them with
// takeUpdateRects() before the call whose repainting it checks.
class WindowResizes : public ::testing::Test {
protected:
    WindowResizes() {
        main = new GuiCanvas(nullptr);
        main->pin();
        secondaryWindow = new TWindow;
        secondary = new GuiCanvas(secondaryWindow);  // owns the window
        secondary->pin();
    }
    ~WindowResizes() override {
        secondary->unpin();
        delete secondary;
        main->unpin();
        delete main;
    }

    // Before the canvases, so that it outlives the children they delete.
    GuiControlProfile modal{TString("ModalLook")};
    GuiCanvas* main = nullptr;
    GuiCanvas* secondary = nullptr;
    TWindow* secondaryWindow = nullptr;
};

TEST_F(WindowResizes, ASecondaryWindowsCanvasTakesTheSizeTheMainCanvasKeepsItsOwn) {
    ASSERT_EQ(GuiCanvas::getCanvasForWindow(nullptr), main);
    ASSERT_EQ(GuiCanvas::getCanvasForWindow(secondaryWindow), secondary);
    modal.modal = true;
    auto* dialog = new GuiControl(TString("dialog"));
    dialog->setProfile(&modal);
    secondary->addObject(dialog);
    dialog->resize({10, 10}, {200, 100});
    // Written straight to the fields, so no resize handling runs and the canvas starts at a known
    // 200 by 100, different from the size requested below.
    secondary->bounds = {0, 0, 200, 100};
    secondary->clientBounds = {0, 0, 200, 100};
    secondary->takeUpdateRects();

    front_end::onWindowResized(secondaryWindow, 400, 300);
    EXPECT_EQ(secondary->bounds.x, 0);
    EXPECT_EQ(secondary->bounds.y, 0);
    EXPECT_EQ(secondary->getExtent().x, 400);
    EXPECT_EQ(secondary->getExtent().y, 300);
    EXPECT_EQ(secondary->clientBounds.width, 400);
    EXPECT_EQ(secondary->clientBounds.height, 300);
    EXPECT_FALSE(secondary->getUpdateRegion().isEmpty()) << "the whole canvas is to be drawn again";
    EXPECT_EQ(dialog->bounds.x, 0) << "the modal child is stretched over the canvas";
    EXPECT_EQ(dialog->bounds.width, 400);
    EXPECT_EQ(dialog->bounds.height, 300);

    // Two drains: one for the repaint of the resize above, one for whatever the dialog's own
    // resize adds. Without them the empty-region check could fail for the wrong reason.
    secondary->takeUpdateRects();
    // A size unlike the canvas's shows whether the children were touched: a second stretch would
    // turn the width of 50 back into 400.
    dialog->resize({5, 5}, {50, 50});
    secondary->takeUpdateRects();
    front_end::onWindowResized(secondaryWindow, 400, 300);
    EXPECT_TRUE(secondary->getUpdateRegion().isEmpty()) << "already that size";
    EXPECT_EQ(dialog->bounds.width, 50) << "already that size: the children stay";

    TWindow noCanvas;
    front_end::onWindowResized(&noCanvas, 10, 10);
    EXPECT_EQ(secondary->getExtent().x, 400);

    const Point2I before = main->getExtent();
    main->takeUpdateRects();
    front_end::onWindowResized(nullptr, 123, 45);
    EXPECT_EQ(main->getExtent().x, before.x) << "the main canvas keeps its extent";
    EXPECT_EQ(main->getExtent().y, before.y);
    EXPECT_TRUE(main->getUpdateRegion().isEmpty()) << "and is not repainted";
}

TEST_F(WindowResizes, ACloseRequestReachesTheFirstWindowControlOfThatWindowsCanvas) {
    auto* first = new GuiWindowCtrl(TString("first"));
    auto* second = new GuiWindowCtrl(TString("second"));
    secondary->addObject(first);
    secondary->addObject(second);
    auto* onMain = new GuiWindowCtrl(TString("onMain"));
    main->addObject(onMain);

    // The flag is the visibility wanted: false hides the control, true shows it again. Of the two
    // on this canvas, the one added first is picked.
    front_end::closeWindowControl(secondaryWindow, false);
    EXPECT_FALSE(first->visible);
    EXPECT_TRUE(second->visible);
    EXPECT_TRUE(onMain->visible) << "another window's canvas";
    front_end::closeWindowControl(secondaryWindow, true);
    EXPECT_TRUE(first->visible);

    TWindow noCanvas;
    front_end::closeWindowControl(&noCanvas, false);
    EXPECT_TRUE(first->visible);
    EXPECT_TRUE(onMain->visible) << "a window without a canvas closes nothing";
}

}  // namespace

// Canvas dialogs and content: the script functions, layer order, replacing the content, and
// stretching modal dialogs.
#include <gtest/gtest.h>

#include <vector>

#include "client/hooks.h"
#include "client/settings/hooks.h"
#include "graphics/hooks.h"
#include "gui/tests/GuiTestSupport.h"
#include "script/TScriptUniverseProperties.h"

namespace {

using gui_test::eventsMatching;

// Runs a script function by the name scripts use, looked up among the universe's properties. The
// assertion returns from this helper only: a missing name marks the test as failed, but the test
// itself goes on. The function's result is dropped, so a test that needs it has to look the
// property up itself.
void callGlobal(const char* name, std::vector<TNativeValue> args = {}) {
    TScriptProperty* entry = TScriptUniverseProperties::get()->findProperty(name);
    ASSERT_TRUE(entry && entry->function) << name;
    entry->function(args);
}

class Canvas : public gui_test::GuiFixture {
protected:
    // Lists the children in canvas order, the lowest first, so one comparison checks both which
    // controls are present and how they are stacked.
    std::vector<GuiControl*> children() {
        std::vector<GuiControl*> list;
        for (int i = 0; i < canvas->childCount(); ++i) list.push_back(canvas->childAt(i));
        return list;
    }
};

// What popDialog removes depends on what else is on the canvas: a content control that is the only
// child stays, a dialog above it goes first, and the content itself goes once a dialog of a higher
// layer keeps it company.
TEST_F(Canvas, ScriptPopDialog) {
    GuiControl* content = addControl(nullptr, "content", 0, 0, 10, 10);
    canvas->setContentControl(content);
    callGlobal("popDialog");
    EXPECT_EQ(children(), std::vector<GuiControl*>{content});

    GuiControl* dialog = addControl(nullptr, "dialog", 0, 0, 10, 10);
    callGlobal("pushDialog", {TNativeValue::ofObject(dialog)});
    ASSERT_EQ(children(), (std::vector<GuiControl*>{content, dialog}));
    // Drops what the push logged, so that the comparison below sees the pop's events alone, in
    // their exact order.
    gui_test::eventLog().clear();
    callGlobal("popDialog");
    EXPECT_EQ(children(), std::vector<GuiControl*>{content});
    EXPECT_EQ(eventsMatching("dialog:"), (std::vector<std::string>{"dialog:onDialogPop()", "dialog:onHide()",
                                                                   "dialog:onRemove()", "dialog:onSleep()"}));
    EXPECT_FALSE(dialog->awake);
    // A popped dialog is no longer a child but still exists, so the test deletes it. The same
    // holds for the content at the end, while "upper" is still on the canvas and is left to it.
    delete dialog;

    // Under one layer-1 dialog, the topmost layer-0 child is the content.
    GuiControl* upper = addControl(nullptr, "upper", 0, 0, 10, 10);
    canvas->pushDialog(upper, 1);
    // The call that spared the content when it was alone now takes it away, because the pop works
    // on layer 0 and passes over "upper" on layer 1.
    callGlobal("popDialog");
    EXPECT_EQ(children(), std::vector<GuiControl*>{upper});
    delete content;
}

TEST_F(Canvas, DialogLayersStayInOrder) {
    GuiControl* content = addControl(nullptr, "content", 0, 0, 10, 10);
    canvas->setContentControl(content);
    GuiControl* two = addControl(nullptr, "two", 0, 0, 10, 10);
    GuiControl* one = addControl(nullptr, "one", 0, 0, 10, 10);
    GuiControl* twoAgain = addControl(nullptr, "twoAgain", 0, 0, 10, 10);
    canvas->pushDialog(two, 2);
    // Pushed after "two" but on a lower layer, so it goes in beneath it: the layer decides before
    // the order of pushing does.
    canvas->pushDialog(one, 1);
    EXPECT_EQ(children(), (std::vector<GuiControl*>{content, one, two}));
    canvas->pushDialog(twoAgain, 2);
    EXPECT_EQ(children(), (std::vector<GuiControl*>{content, one, two, twoAgain}));
    // Two dialogs share layer 2 here; the search answers with the upper one, the last pushed.
    EXPECT_EQ(canvas->findDialog(2), twoAgain);
}

// New content clears the whole of layer 0, the old content and "dialog0" alike, and goes in
// beneath the dialogs of higher layers.
TEST_F(Canvas, SetContentControlRemovesLayerZeroDialogs) {
    GuiControl* oldContent = addControl(nullptr, "old", 0, 0, 10, 10);
    canvas->setContentControl(oldContent);
    GuiControl* dialog0 = addControl(nullptr, "dialog0", 0, 0, 10, 10);
    GuiControl* dialog1 = addControl(nullptr, "dialog1", 0, 0, 10, 10);
    canvas->pushDialog(dialog0, 0);
    canvas->pushDialog(dialog1, 1);
    GuiControl* fresh = addControl(nullptr, "fresh", 0, 0, 10, 10);
    gui_test::eventLog().clear();
    callGlobal("setContentControl", {TNativeValue::ofObject(fresh)});
    EXPECT_EQ(children(), (std::vector<GuiControl*>{fresh, dialog1}));
    // The filter takes in every control's onSleep, so this also shows that "dialog1" was not put
    // to sleep. The lower control goes first.
    EXPECT_EQ(eventsMatching("onSleep"), (std::vector<std::string>{"old:onSleep()", "dialog0:onSleep()"}));
    // Null takes the present content away and puts nothing in its place.
    canvas->setContentControl(nullptr);
    EXPECT_EQ(children(), std::vector<GuiControl*>{dialog1});
    // These three were taken off the canvas and are the test's to delete; "dialog1" is still a
    // child.
    delete oldContent;
    delete dialog0;
    delete fresh;
}

TEST_F(Canvas, ModalDialogsAreStretchedUnlessAtALargerMinimum) {
    // Has to be set before the push, since the canvas is expected to have this width right after
    // it.
    gui_test::Services::screenW = 480;
    gui_test::Services::screenH = 320;
    GuiControlProfile* modal = addProfile("Modal");
    GuiControl* big = addControl(nullptr, "big", 0, 0, 800, 600, modal);
    // The minimum of 800 x 600 is larger than the 480 x 320 screen, so the dialog keeps its size
    // and sticks out over the canvas.
    big->minExtent = {800, 600};
    canvas->pushDialog(big, 0);
    EXPECT_EQ(canvas->bounds.width, 480);
    EXPECT_EQ(big->bounds.width, 800);
    EXPECT_EQ(big->bounds.height, 600);

    GuiControl* small = addControl(nullptr, "small", 30, 40, 100, 100, modal);
    // This minimum fits on the screen, so the dialog is moved from 30, 40 to the origin and
    // stretched to the full 480 x 320.
    small->minExtent = {100, 100};
    canvas->pushDialog(small, 0);
    EXPECT_EQ(small->bounds.x, 0);
    EXPECT_EQ(small->bounds.y, 0);
    EXPECT_EQ(small->bounds.width, 480);
    EXPECT_EQ(small->bounds.height, 320);
}

TEST_F(Canvas, CanvasForWindowAndCursorFunctions) {
    EXPECT_EQ(GuiCanvas::getCanvasForWindow(nullptr), canvas);
    EXPECT_EQ(mainCanvas(), canvas);
    // The same through the seams the GUI provides.
    EXPECT_EQ(windowCanvases().canvasForWindow(nullptr), canvas);
    GuiControl* focused = addControl(canvas, "focused", 0, 0, 10, 10, addProfile("Modal"));
    focused->makeFirstResponder();
    EXPECT_TRUE(settingsGui().isFirstResponder(focused));
    EXPECT_EQ(settingsGui().focusedControlWithin(canvas), focused);
    EXPECT_EQ(gui_test::str(settingsGui().controlClassName(focused)), "GuiControl");
    EXPECT_EQ(gui_test::str(settingsGui().controlName(focused)), "focused");
    EXPECT_EQ(guiCore().mainCanvas(), canvas);
    ASSERT_EQ(canvasList().count(), 1);
    EXPECT_EQ(canvasList().get(0), canvas);
    EXPECT_EQ(canvas->childCount(), 1);
    InputEvent move;
    // One record carries both axes, x in first and y in second.
    move.deviceType = InputEvent::devicePointer;
    move.objectCode = InputEvent::objectBothAxes;
    move.first = 12;
    move.second = 7;
    EXPECT_TRUE(canvas->processInputEvent(&move));
    EXPECT_EQ(canvas->getPointerPosition(0).x, 12);
    EXPECT_EQ(canvas->getPointerPosition(0).y, 7);
    guiCore().setCursorVisible(canvas, false);
    EXPECT_FALSE(canvas->cursorOn);
    guiCore().setCursorVisible(canvas, true);
    // Looked up by hand because callGlobal drops the result. The host's setCursorVisible and the
    // script's cursorOn and cursorOff change the same state, so each is checked through the other
    // side.
    TScriptProperty* isOn = TScriptUniverseProperties::get()->findProperty("isCursorOn");
    ASSERT_NE(isOn, nullptr);
    EXPECT_TRUE(isOn->function({}).asBool());
    callGlobal("cursorOff");
    EXPECT_FALSE(isOn->function({}).asBool());
    callGlobal("cursorOn");
    EXPECT_TRUE(canvas->cursorOn);
    // Not a control: nothing happens.
    GuiControlProfile* profile = addProfile("NotAControl");
    // A profile is a script object but not a control. The count stays at 1, which is "focused"
    // from above.
    callGlobal("pushDialog", {TNativeValue::ofObject(profile)});
    EXPECT_EQ(canvas->childCount(), 1);
}

}  // namespace

// The GUI core's answers to the client about named controls: texts by class, dialogs, visibility
// and the world-view placement the connect message uses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/hooks.h"
#include "client/ConnectMessage.h"
#include "client/settings/hooks.h"
#include "gui/GuiCursor.h"
#include "gui/NamedControls.h"
#include "gui/tests/GuiTestSupport.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/TScriptUniverseProperties.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"

namespace {

using gui_test::GuiFixture;
using gui_test::Services;

GuiControl* view2D = nullptr;
GuiControl* view3D = nullptr;

class NamedControls : public GuiFixture {
protected:
    NamedControls() { view2D = view3D = nullptr; }
    // A control registered under its name in the world (the universe owns it).
    GuiControl* named(const char* name, GuiControl* parent = nullptr) {
        GuiControl* control = addControl(parent, name, 0, 0, 50, 20);
        world.universe()->addObject(control);
        return control;
    }

    // The test's two world views.
    struct Views final : SettingsWorldView {
        GuiControl* worldView2D() override { return view2D; }
        GuiControl* worldView3D() override { return view3D; }
    } views_;
    ScopedSeam<SettingsWorldView> worldViews_{views_};
    ScopedValue<HostState> platform_{hostState()};
};

TEST_F(NamedControls, ClassesFollowTheParentChain) {
    GuiControl* plain = named("Plain");
    EXPECT_TRUE(isOfScriptClass(plain, "GuiControl"));
    EXPECT_TRUE(isOfScriptClass(plain, "TKelnoVar"));
    EXPECT_FALSE(isOfScriptClass(plain, "GuiWindowCtrl"));
    EXPECT_FALSE(isOfScriptClass(nullptr, "GuiControl"));
    // Only an object of the class (or below it) is found; a missing name is not.
    EXPECT_TRUE(setGuiControlText("Plain", "GuiControl", "title"));
    EXPECT_FALSE(setGuiControlText("Plain", "GuiWindowCtrl", "title"));
    EXPECT_FALSE(setGuiControlText("Missing", "GuiControl", "title"));
    addProfile("AProfile");
    EXPECT_FALSE(setGuiControlText("AProfile", "GuiControl", "title"));
    EXPECT_EQ(findGuiControl("AProfile"), nullptr);
    EXPECT_EQ(findGuiControl("Plain"), plain);
}

TEST_F(NamedControls, DialogsAndVisibility) {
    GuiControl* content = named("Content");
    canvas->setContentControl(content);
    GuiControl* box = named("Box");
    EXPECT_FALSE(pushGuiDialog(canvas, "Missing", 0));
    EXPECT_FALSE(pushGuiDialog(nullptr, "Box", 0));
    EXPECT_TRUE(pushGuiDialog(canvas, "Box", 2));
    EXPECT_EQ(box->parentControl, canvas);
    EXPECT_EQ(box->layer, 2);

    EXPECT_TRUE(guiControlVisible("Box"));
    hideGuiControl("Box");
    EXPECT_FALSE(box->visible);
    EXPECT_FALSE(guiControlVisible("Box"));
    EXPECT_FALSE(guiControlVisible("Missing"));
    hideGuiControl("Missing");

    markCanvasQuitAfterDialog(canvas);
    EXPECT_TRUE(canvas->quitOnDialogPop);
    canvas->popDialog(box);
    EXPECT_EQ(Services::quits, 1);
}

TEST_F(NamedControls, WorldViewPlacement) {
    GuiControl* world2D = addControl(canvas, "World2D", 0, 0, 400, 300);
    GuiControl* world3D = addControl(canvas, "World3D", 0, 0, 400, 300);
    view2D = world2D;
    view3D = world3D;
    addControl(world2D, "Sibling", 0, 0, 10, 10);
    GuiControlProfile* modal = addProfile("ModalProfile", true, true);

    // No game: only an external window may stand on the canvas; a plain control stays out, but
    // is still shown.
    GuiControl* message = named("Message");
    message->setVisible(false);
    showGuiControlInWorldView("Message");
    EXPECT_EQ(message->parentControl, nullptr);
    EXPECT_TRUE(message->visible);

    // While the game runs it goes into the 2D view, on top, and a modal one takes the keyboard.
    Services::gameExists = true;
    message->setProfile(modal);
    showGuiControlInWorldView("Message");
    EXPECT_EQ(message->parentControl, world2D);
    EXPECT_EQ(world2D->childAt(world2D->childCount() - 1), message);
    EXPECT_TRUE(message->isFirstResponder());

    // Hosted mode takes the 3D view; a control that has a parent stays there, raised.
    hostState().hostedMode = true;
    GuiControl* other = named("Other");
    showGuiControlInWorldView("Other");
    EXPECT_EQ(other->parentControl, world3D);
    world2D->bringToFront();
    GuiControl* first = world2D->childAt(0);
    ASSERT_NE(first, message);
    first->setVisible(false);
    world.universe()->addObject(first);
    showGuiControlInWorldView(first->name);
    EXPECT_EQ(first->parentControl, world2D);
    EXPECT_EQ(world2D->childAt(world2D->childCount() - 1), first);
    EXPECT_TRUE(first->visible);

    // A world view itself is never put into one.
    world.universe()->addObject(world3D);
    world3D->removeFromParent();
    showGuiControlInWorldView("World3D");
    EXPECT_EQ(world3D->parentControl, nullptr);
    world.universe()->removeObject(world3D);
    delete world3D;
    showGuiControlInWorldView("Missing");
}

// The script functions addcontrol and setcursor2, as the machine calls them.
void callNamedGlobal(const char* name, TNativeValue argument) {
    TScriptProperty* entry = TScriptUniverseProperties::get()->findProperty(name);
    ASSERT_NE(entry, nullptr) << name;
    entry->function(std::vector<TNativeValue>{argument});
}

TEST_F(NamedControls, AddcontrolPlacesOnlyParentlessControlsThatMayBePlaced) {
    GuiControl* world2D = addControl(canvas, "World2D", 0, 0, 400, 300);
    view2D = world2D;
    Services::gameExists = true;
    GuiControlProfile* modal = addProfile("ModalProfile", true, true);

    GuiControl* placesItself = named("Menu");
    placesItself->addableFlag = false;
    GuiControl* elsewhere = named("Elsewhere");
    GuiControl* parent = named("Parent");
    parent->addObject(elsewhere);
    GuiControl* loose = named("Loose");
    loose->setProfile(modal);
    callNamedGlobal("addcontrol", TNativeValue::ofObject(placesItself));
    callNamedGlobal("addcontrol", TNativeValue::ofObject(elsewhere));
    callNamedGlobal("addcontrol", TNativeValue::ofObject(loose));
    callNamedGlobal("addcontrol", TNativeValue::ofObject(nullptr));
    callNamedGlobal("addcontrol", TNativeValue::ofObject(world.universe()));
    EXPECT_EQ(placesItself->parentControl, nullptr);
    EXPECT_EQ(elsewhere->parentControl, parent);
    EXPECT_EQ(loose->parentControl, world2D);
    EXPECT_TRUE(loose->isFirstResponder()) << "a modal profile takes the keyboard";

    // Without a game a plain control has nowhere to go.
    Services::gameExists = false;
    GuiControl* later = named("Later");
    callNamedGlobal("addcontrol", TNativeValue::ofObject(later));
    EXPECT_EQ(later->parentControl, nullptr);
}

TEST_F(NamedControls, Setcursor2ChangesTheMainCanvasCursorsImage) {
    callNamedGlobal("setcursor2", TNativeValue::ofText("none.png"));  // no cursor yet: nothing
    giveCanvasCursor(canvas, "DefaultCursor", {1, 1}, "defaultCursor.png");
    callNamedGlobal("setcursor2", TNativeValue::ofText("Cursors/Hand.png"));
    EXPECT_EQ(gui_test::str(canvas->getCursor()->bitmapName), "hand.png");
}

TEST_F(NamedControls, TheConnectMessageIsShownInTheWorldViewAndHidden) {
    GuiControl* world2D = addControl(canvas, "World2D", 0, 0, 400, 300);
    view2D = world2D;
    Services::gameExists = true;
    // A stand-in for the message window (the window class comes later): no title is set on it.
    GuiControl* message = named("StartConnectMessage");
    message->setVisible(false);
    showConnectMessage();
    EXPECT_EQ(message->parentControl, world2D);
    EXPECT_TRUE(message->visible);
    hideConnectMessage();
    EXPECT_FALSE(message->visible);
    // Hiding a hidden or a missing message does nothing.
    hideConnectMessage();
    EXPECT_FALSE(message->visible);
    world.universe()->removeObject(message);
    message->removeFromParent();
    delete message;
    hideConnectMessage();
}

TEST_F(NamedControls, TheCursorKeepsItsImageNameAndIsHeldWeakly) {
    auto* cursor = new GuiCursor(TString("Arrow"));
    EXPECT_EQ(cursor->extent.x, 1);
    EXPECT_EQ(cursor->extent.y, 1);
    EXPECT_EQ(gui_test::str(cursor->getObjectType()), "GuiCursor");
    cursor->setBitmap("Cursors/Arrow.PNG");
    EXPECT_EQ(gui_test::str(cursor->bitmapName), "arrow.png");
    EXPECT_TRUE(cursor->onFileDownloaded("arrow.png"));
    EXPECT_FALSE(cursor->onFileDownloaded("other.png"));

    canvas->setCursor(cursor);
    EXPECT_EQ(canvas->getCursor(), cursor);
    EXPECT_TRUE(canvas->onFileDownloaded("arrow.png"));
    EXPECT_FALSE(canvas->onFileDownloaded("other.png"));
    delete cursor;
    EXPECT_EQ(canvas->getCursor(), nullptr);

    // The first GUI's cursor is a named object of protection 2; a second call reuses it.
    giveCanvasCursor(canvas, "DefaultCursor", {1, 1}, "defaultCursor.png");
    auto* made = dynamic_cast<GuiCursor*>(world.universe()->findVar("DefaultCursor"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->protectionLevel, 2);
    EXPECT_EQ(canvas->getCursor(), made);
    giveCanvasCursor(canvas, "DefaultCursor", {2, 3}, "other.png");
    EXPECT_EQ(world.universe()->findVar("DefaultCursor"), made);
    EXPECT_EQ(made->hotSpot.y, 3);
    EXPECT_EQ(gui_test::str(made->bitmapName), "other.png");
}

}  // namespace

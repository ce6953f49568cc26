// The start-script contract where the window class is registered: the message box's window, the
// connect message and the file selector's window are checked here, not reported as pending; and
// the client's message box and connect message end to end on those windows.
#include "client/ConnectMessage.h"
#include "client/MessageBox.h"
#include "client/settings/ClientOptions.h"
#include "gui/GuiCanvas.h"
#include "gui/controls/GuiScrollCtrl.h"
#include "gui/shell/GuiPopUpMenuCtrl.h"
#include "gui/shell/GuiTextListCtrl.h"
#include "gui/shell/GuiWindowCtrl.h"
#include "gui/tests/StartScriptContract.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"

namespace start_script_contract {
namespace {

// The client's error box titles the script's window; a press and a release on the window's close
// button raise "onCloseQuery", whose handler pops the box.
TEST_F(StartScriptContract, TheMessageBoxWindowClosesThroughItsCloseQuery) {
    loadStartScriptProfiles();
    loadStartScriptMessageBoxDialog();
    canvas->resize({0, 0}, {480, 320});
    addControl(canvas, "content", 0, 0, 480, 320, addProfile("ContentProfile"));
    showMessageBoxNow("Error", "Server full", false);
    auto* dialog = dynamic_cast<GuiControl*>(world.universe()->findVar("MessageBoxDialog"));
    auto* window = dynamic_cast<GuiWindowCtrl*>(world.universe()->findVar("MessageBoxDialog_Window"));
    TKelnoVar* script = world.universe()->findVar("StartScript_MessageBoxDialog");
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(dialog->getParent(), canvas);
    EXPECT_EQ(window->getParent(), dialog);
    EXPECT_EQ(str(window->getText()), "Error");
    EXPECT_TRUE(window->awake);
    EXPECT_TRUE(window->closeQuery);
    EXPECT_TRUE(window->clientrelative);

    // Pressed and released through the canvas, as a finger does: the dialog's window profile
    // takes input, so the canvas finds the window under its close button.
    const RectI& close = window->closeButtonRect;
    const Point2D at = window->localToGlobal({double(close.x) + 2, double(close.y) + 2}, true, false);
    gui_test::pointerTo(canvas, int(at.x), int(at.y));
    gui_test::pointerButton(canvas, kButtonLeft, kActionMake);
    EXPECT_TRUE(window->closePressed);
    gui_test::pointerButton(canvas, kButtonLeft, kActionBreak);
    // Not hidden: the script decides.
    EXPECT_TRUE(window->visible);
    script->processEvents();
    EXPECT_EQ(dialog->getParent(), nullptr);
    EXPECT_EQ(canvas->childCount(), 1);
}

// The connect message in German: titled by the client, and, with no game to show it in, put on
// the main canvas, where no platform window is made for it.
TEST_F(StartScriptContract, TheConnectMessageIsTitledAndStaysOnTheCanvas) {
    loadStartScriptProfiles();
    loadStartScriptMessageBoxDialog();
    auto* window = dynamic_cast<GuiWindowCtrl*>(world.universe()->findVar("StartConnectMessage"));
    ASSERT_NE(window, nullptr);
    // Made without a parent, its flag was kept.
    EXPECT_TRUE(window->isexternal);
    const TString language = clientOptions().currentLanguage;
    clientOptions().currentLanguage = "Deutsch";
    showConnectMessage();
    clientOptions().currentLanguage = language;
    EXPECT_EQ(str(window->getText()), "Verbinde...");
    EXPECT_EQ(window->getParent(), canvas);
    EXPECT_TRUE(window->visible);
    TScriptProperty* flag = window->classTable->findProperty("isexternal");
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->readFloat(window), 0);
    hideConnectMessage();
    EXPECT_FALSE(window->visible);
    canvas->removeObject(window);
}

// The file selector's search box styles its drop list through the members the box lacks: the
// list's and the frame's profiles and the height limit land on the joined menu.
TEST_F(StartScriptContract, TheSearchBoxStylesItsDropListThroughTheJoinedMenu) {
    loadStartScriptProfiles();
    loadStartScriptSelectFileDialog();
    auto* box = dynamic_cast<GuiPopUpMenuCtrl*>(world.universe()->findVar("FileSelector_SearchBox"));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->dropList, nullptr);
    ASSERT_NE(box->getList(), nullptr);
    EXPECT_EQ(str(box->getProfile()->name), "GuiBluePopUpMenuProfile");
    GuiControlProfile* listProfile = box->getList()->getProfile();
    GuiControlProfile* frameProfile = box->dropList->scrollCtrl->getProfile();
    ASSERT_NE(listProfile, nullptr);
    ASSERT_NE(frameProfile, nullptr);
    EXPECT_EQ(str(listProfile->name), "GuiBlueTextListProfile");
    EXPECT_EQ(str(frameProfile->name), "GuiBluePopUpMenuProfile");
    EXPECT_EQ(box->dropList->maxPopupHeight, 200);
    EXPECT_EQ(box->dropList->protectionLevel, 2);
}

// A change of the default skin or the language makes the file selector again: the old controls
// go (ASan sees any later use of them), and every name then stands for one new control, under
// the new window.
TEST_F(StartScriptContract, TheFileSelectorIsMadeAgainOnASkinOrLanguageChange) {
    loadStartScriptProfiles();
    loadStartScriptSelectFileDialog();
    TScriptUniverse* universe = world.universe();
    TKelnoVar* script = universe->findVar("StartScript_SelectFileDialog");
    ASSERT_NE(script, nullptr);
    for (const char* event : {"onDefaultStyleChanges", "onPlayerLanguageChanges"}) {
        SCOPED_TRACE(event);
        // The old controls are marked (the script never restricts them), so a control found
        // afterwards is a new one even where the allocator hands out an old address again.
        for (const ContractRow& row : kFileSelector) {
            auto* control = dynamic_cast<GuiControl*>(universe->findVar(row.object));
            ASSERT_NE(control, nullptr) << row.object;
            control->scriptAccessRestricted = true;
        }
        universe->triggerEvent(event, "s", "Toon.wba");
        script->processEvents();
        universe->tick();
        checkRows(kFileSelector);
        for (size_t i = 0; i < std::size(kFileSelector); ++i) {
            const char* name = kFileSelector[i].object;
            auto* control = dynamic_cast<GuiControl*>(universe->findVar(name));
            ASSERT_NE(control, nullptr) << name;
            EXPECT_FALSE(control->scriptAccessRestricted) << name;
            int count = 0;
            THashListIterator it(universe->variables);
            while (THashListObject* object = it.next()) {
                if (static_cast<TKelnoVar*>(object)->name == name) ++count;
            }
            EXPECT_EQ(count, 1) << name;
        }
        auto* window = dynamic_cast<GuiWindowCtrl*>(universe->findVar("FileSelector_Window"));
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(window->visible);
        EXPECT_EQ(window->childCount(), 9);
        EXPECT_TRUE(world.debugMessages().empty());
    }
}

}  // namespace
}  // namespace start_script_contract

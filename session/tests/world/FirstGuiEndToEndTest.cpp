// The first GUI and the game GUI end to end with the real GUI core behind the client's hooks: the
// stored start scripts build their objects in the script world, the main canvas gets its cursor
// and content, the message box and the connect message go through the named-control slots, and
// closing a box that asked to quit shuts down before the host quits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/hooks.h"
#include "client/ConnectMessage.h"
#include "client/MessageBox.h"
#include "client/SessionState.h"
#include "client/StartScripts.h"
#include "client/hooks.h"
#include "client/settings/hooks.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiCursor.h"
#include "gui/NamedControls.h"
#include "gui/tests/GuiTestSupport.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "script/TObjectCreator.h"
#include "script/TScriptUniverse.h"
#include "session/FirstGui.h"
#include "session/Game.h"
#include "session/Providers.h"
#include "session/ServerChange.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/vm/VmTestWorld.h"

namespace {

using gui_test::str;

std::vector<std::string>& steps() {
    static std::vector<std::string> lines;
    return lines;
}

class FirstGuiEndToEnd : public ::testing::Test {
protected:
    FirstGuiEndToEnd() {
        steps().clear();
        setKelnoControlRecreate(false);
    }
    ~FirstGuiEndToEnd() override {
        // The canvases go before the script world that owns the controls.
        while (canvasList().count() > 0) {
            auto* canvas = static_cast<GuiCanvas*>(canvasList().get(canvasList().count() - 1));
            canvas->unpin();
            delete canvas;
        }
    }

    TKelnoVar* named(const char* name) { return world.universe()->findVar(name); }
    GuiControl* control(const char* name) { return dynamic_cast<GuiControl*>(named(name)); }

    testing_support::VmTestWorld world;
    ScopedValue<HostState> platform_{hostState()};
    struct RecordingHost : HostProgram {
        void quit() override { steps().push_back("host_quit"); }
    } host_;
    ScopedSeam<HostProgram> hostSeam_{host_};
    // Freeing the resources ends with the sound cache.
    struct RecordingShell : PlatformShell {
        void clearSoundCache() override { steps().push_back("clearSoundCache"); }
    } shell_;
    ScopedSeam<PlatformShell> shellSeam_{shell_};
    ScopedValue<TString> programPath_{programPath};
    // A 480 x 320 screen and no game yet.
    struct Services final : GameGuiServices {
        int screenWidth() override { return 480; }
        int screenHeight() override { return 320; }
        bool gameExists() override { return false; }
    } services_;
    ScopedSeam<GuiClientServices> servicesSeam_{services_};
    testing_support::LogCapture log;
};

TEST_F(FirstGuiEndToEnd, OfflineFirstGuiThenTheGameGui) {
    initFirstGui(false);
    GuiCanvas* canvas = mainCanvas();
    ASSERT_NE(canvas, nullptr);
    GuiCursor* cursor = canvas->getCursor();
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor, named("DefaultCursor"));
    EXPECT_EQ(cursor->hotSpot.x, 1);
    EXPECT_EQ(cursor->hotSpot.y, 1);
    EXPECT_EQ(str(cursor->bitmapName), "defaultcursor.png");
    ASSERT_NE(control("MessageBoxDialog"), nullptr);
    EXPECT_TRUE(steps().empty());
    EXPECT_EQ(currentClient(), nullptr);  // offline: no connect

    openGameGui();
    GuiControl* container = control("GUIContainer");
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(canvas->getContentControl(), container);
    // A second opening keeps the container as the content.
    openGameGui();
    EXPECT_EQ(canvas->getContentControl(), container);
    EXPECT_EQ(canvas->childCount(), 1);

    // Everything the first GUI made has protection 2, so clearing the game world keeps it.
    TKelnoVar* plain = world.addObject("GameWorldObject");
    ASSERT_NE(plain, nullptr);
    const char* kept[] = {"DefaultCursor",
                          "GuiDefaultProfile",
                          "GuiBlueWindowProfile",
                          "MessageBoxDialog",
                          "GUIContainer",
                          "StartScript_MessageBoxDialog",
                          "StartScript_SelectFileDialog",
                          "StartScript_KelnoGui"};
    for (const char* name : kept) {
        ASSERT_NE(named(name), nullptr) << name;
        EXPECT_EQ(named(name)->protectionLevel, 2) << name;
    }
    world.universe()->removeObjectsBelowRights(2);
    EXPECT_EQ(named("GameWorldObject"), nullptr);
    for (const char* name : kept) EXPECT_NE(named(name), nullptr) << name;

    // Controls of classes this build lacks: only the VM's "is not existing" line, nothing of
    // their name.
    const std::string prefix = "Couldn't create object: type ";
    for (const std::string& line : world.debugMessages()) {
        const size_t end = line.find(" is not existing");
        ASSERT_TRUE(line.rfind(prefix, 0) == 0 && end != std::string::npos) << line;
        EXPECT_EQ(TObjectCreator::find(TString(line.substr(prefix.size(), end - prefix.size()).c_str())),
                  nullptr)
            << line;
    }
    const struct {
        const char* name;
        const char* className;
    } missing[] = {{"MessageBoxDialog_Window", "GuiWindowCtrl"},
                   {"StartConnectMessage", "GuiWindowCtrl"},
                   {"FileSelector_Window", "GuiWindowCtrl"},
                   {"FileSelector_Files", "GuiTextListCtrl"},
                   {"KelnoControl", "GuiKelnoCtrl"},
                   {"ChatBar", "GuiTextEditCtrl"}};
    for (const auto& row : missing) {
        if (!TObjectCreator::find(row.className)) {
            EXPECT_EQ(named(row.name), nullptr) << row.name;
        }
    }
}

// The network client's change to a 2D server opens the game GUI through the session's step: the
// container becomes the main canvas's content, with the 2D world view in it.
TEST_F(FirstGuiEndToEnd, AChangeToATwoDServerOpensTheGameGui) {
    initFirstGui(false);
    GuiCanvas* canvas = mainCanvas();
    ASSERT_NE(canvas, nullptr);
    ASSERT_EQ(control("GUIContainer"), nullptr);
    ASSERT_TRUE(server_change::connectToServer("Main", "127.0.0.1", 0));
    delete currentClient();
    GuiControl* container = control("GUIContainer");
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(canvas->getContentControl(), container);
    GuiControl* view = control("KelnoControl");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getParent(), container);
}

TEST_F(FirstGuiEndToEnd, OnlineFirstGuiConnectsOnce) {
    // Port 0: the client fails at once, without looking the host up.
    loginHosts[0] = "login1.example";
    loginPort = 0;
    initFirstGui(true);
    // Each connect loads the server's tile definitions.
    EXPECT_EQ(log.texts("tiles"), std::vector<std::string>{"Loading tile definitions for server Login"});
    EXPECT_EQ(str(server_change::lastServerName), "Login");
    EXPECT_EQ(str(server_change::targetHost), "login1.example");
    EXPECT_NE(currentClient(), nullptr);
    delete currentClient();
}

TEST_F(FirstGuiEndToEnd, SetupModeMakesTheInstallerTheContent) {
    struct SetupHost : RecordingHost {
        void onFirstGui() override { steps().push_back("host_onFirstGui"); }
    } host;
    ScopedSeam<HostProgram> hostSeam(host);
    programPath = "/opt/kelno/kelnosetup";  // the installer is told by the program's name
    initFirstGui(true);
    EXPECT_EQ(steps(), std::vector<std::string>{"host_onFirstGui"});
    ASSERT_NE(control("SetupDialog_Back"), nullptr);
    EXPECT_EQ(mainCanvas()->getContentControl(), control("SetupDialog_Back"));
}

TEST_F(FirstGuiEndToEnd, ClosingAMarkedMessageBoxShutsDownThenQuits) {
    initFirstGui(false);
    openGameGui();  // a canvas never loses its last child to a pop
    GuiCanvas* canvas = mainCanvas();
    canvas->setCursorVisible(false);
    showMessageBoxNow("Error", "Server full", true);
    GuiControl* dialog = control("MessageBoxDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentControl, canvas);
    EXPECT_EQ(dialog->layer, 0);
    EXPECT_TRUE(canvas->cursorOn);
    EXPECT_TRUE(canvas->quitOnDialogPop);

    // The close button (the script's own with the controls installed, else a stand-in) raises
    // "onAction"; the box's script pops the dialog, and the marked canvas shuts the engine down,
    // then quits.
    GuiControl* button = control("MessageBoxDialog_CloseButton");
    GuiControl* standIn = nullptr;
    if (!button) {
        button = standIn = new GuiControl(TString("MessageBoxDialog_CloseButton"));
        world.universe()->addObject(standIn);
    }
    button->triggerEvent("onAction", "");
    named("StartScript_MessageBoxDialog")->processEvents();
    EXPECT_EQ(dialog->parentControl, nullptr);
    EXPECT_EQ(steps(), (std::vector<std::string>{"clearSoundCache", "host_quit"}));
    if (standIn) {
        world.universe()->removeObject(standIn);
        delete standIn;
    }
}

TEST_F(FirstGuiEndToEnd, AnUnmarkedBoxOnlyLeaves) {
    initFirstGui(false);
    openGameGui();
    showMessageBoxNow("Error", "Server full", false);
    EXPECT_FALSE(mainCanvas()->quitOnDialogPop);
    mainCanvas()->popDialogLayer(0);
    EXPECT_EQ(control("MessageBoxDialog")->parentControl, nullptr);
    EXPECT_TRUE(steps().empty());
}

}  // namespace

// The message box's quit, the chat bar and the start scripts without GUI classes, in a started
// client's universe. The stored start scripts run for real; the GUI classes they make are stood in
// for by recording creators that make plain objects, so each made object shows up as "new <name>".
// The steps on the real GUI core are tests/world/FirstGuiStepsTest.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/MessageBox.h"
#include "client/StartScriptData.h"
#include "client/StartScripts.h"
#include "player/TPlayer.h"
#include "script/TKelnoVar.h"
#include "script/TObjectCreator.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "session/Connection.h"
#include "session/FirstGui.h"
#include "session/Game.h"
#include "session/OfflineStart.h"
#include "session/Session.h"
#include "session/Shutdown.h"
#include "session/tests/ClientTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace first_gui_test {

using namespace client_test;

namespace {

std::string str(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

std::vector<std::string>& madeNames() {
    static std::vector<std::string> names;
    return names;
}

TKelnoVar* makeRecorded(const TString& name) {
    record("new " + str(name));
    madeNames().push_back(str(name));
    return new TKelnoVar(name);
}

bool setupMode = false;

class FirstGui : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        ASSERT_TRUE(clientStart("/opt/kelno/kelno"));
        ASSERT_NE(currentUniverse, nullptr);
        madeNames().clear();
        setupMode = false;
        setKelnoControlRecreate(false);
        loginHosts[0] = "login1.example";
        loginPort = 14900;
        GuiCoreHooks& g = *guiCore_;
        g.setNamedControlText = [](const TString& name, const TString& cls, const TString& text) {
            record("setText " + str(name) + ":" + str(cls) + "|" + str(text));
            return true;
        };
        platform_->setupProgram = [] { return setupMode; };
        platform_->onFirstGui = [] { record("host_onFirstGui"); };
        calls().clear();
    }
    void TearDown() override {
        madeNames().insert(madeNames().end(), {"StartScript_MessageBoxDialog", "StartScript_SelectFileDialog",
                                               "StartScript_SetupDialog", "StartScript_KelnoGui",
                                               "StartScript_KelnoGui3D"});
        for (const std::string& name : madeNames()) {
            if (TKelnoVar* object = currentUniverse->findVar(name.c_str())) {
                currentUniverse->removeObject(object);
                object->destroy();
                delete object;
            }
        }
        setKelnoControlRecreate(false);
        ClientFixture::TearDown();
    }

    // Stand-ins for the classes the scripts make here: profiles, plain controls, the world views.
    TObjectCreator profiles_{"GuiControlProfile", makeRecorded};
    std::unique_ptr<TObjectCreator> controls_ = std::make_unique<TObjectCreator>("GuiControl", makeRecorded);
    TObjectCreator world2D_{"GuiKelnoCtrl", makeRecorded};
    TObjectCreator world3D_{"GuiKelno3DCtrl", makeRecorded};
};

TEST_F(FirstGui, ClosingAMarkedBoxShutsDownThenQuits) {
    quitAfterMessageBox();
    const std::vector<std::string> order = callsStartingWith({"saveURLCache", "shutdownSound", "host_quit"});
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.back(), "host_quit");
    EXPECT_EQ(std::count(order.begin(), order.end(), "host_quit"), 1);
    EXPECT_NE(std::find(order.begin(), order.end(), "saveURLCache 01"), order.end());
}


TEST_F(FirstGui, TheChatBarSaysItsTextOnReturn) {
    // A stand-in chat bar (its text-edit class comes later) raises "onAction".
    createGame();
    createLocalPlayer();
    auto* player = dynamic_cast<TPlayer*>(localPlayer());
    ASSERT_NE(player, nullptr);
    openGameGui();
    auto* bar = new TKelnoVar(TString("ChatBar"));
    currentUniverse->addObject(bar);
    madeNames().push_back("ChatBar");
    bar->setMemberString("text", "hello there");
    calls().clear();
    bar->triggerEvent("onAction", "");
    currentUniverse->findVar("StartScript_KelnoGui")->processEvents();
    EXPECT_EQ(str(player->chat), "hello there") << "the local player says it";
    EXPECT_EQ(str(bar->getMemberString("text")), "");
}

// Every start script in a build without any GUI class: each `new` of a missing class gives the
// VM's one "is not existing" line, the rest of its block is skipped, and no object of the
// control's name appears (the client would take a plain variable of that name for the control).
class StartScriptsWithoutGui : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        ASSERT_TRUE(clientStart("/opt/kelno/kelno"));
        ASSERT_NE(currentUniverse, nullptr);
        messages().clear();
        vmHooks().scriptDebugMessage = [](TScriptState*, const TString& text) { messages().push_back(str(text)); };
    }
    void TearDown() override {
        for (const char* name : {"StartScript_MessageBoxDialog", "StartScript_SelectFileDialog", "StartScript_SetupDialog",
                                 "StartScript_KelnoGui", "StartScript_KelnoGui3D"}) {
            if (TKelnoVar* object = currentUniverse->findVar(name)) {
                currentUniverse->removeObject(object);
                object->destroy();
                delete object;
            }
        }
        ClientFixture::TearDown();
    }
    static std::vector<std::string>& messages() {
        static std::vector<std::string> lines;
        return lines;
    }
    ScopedHooks<VmHooks> vm_{vmHooks()};
};

TEST_F(StartScriptsWithoutGui, EachMissingClassGivesOneLineAndNoObjectOfItsName) {
    struct Case {
        const char* script;
        void (*run)();
        // The classes of the `new`s that run, in order (the profiles stop after the first).
        std::vector<std::string> missing;
        std::vector<const char*> names;
    } cases[] = {
        {"Profiles", loadStartScriptProfiles, {"GuiControlProfile"}, {"GuiDefaultProfile", "GuiHintProfile",
                                                                      "GuiBlueCheckBoxProfile"}},
        {"MessageBoxDialog", loadStartScriptMessageBoxDialog,
         {"GuiControl", "GuiWindowCtrl", "GuiControl", "GuiMLTextCtrl", "GuiButtonCtrl", "GuiWindowCtrl", "GuiMLTextCtrl"},
         {"MessageBoxDialog", "MessageBoxDialog_Window", "MessageBoxDialog_Back", "MessageBoxDialog_Text",
          "MessageBoxDialog_CloseButton",
          "StartConnectMessage", "StartConnectMessage_Text"}},
        {"SelectFileDialog", loadStartScriptSelectFileDialog,
         {"GuiWindowCtrl", "GuiTextCtrl", "GuiPopUpMenuCtrl", "GuiButtonCtrl", "GuiScrollCtrl", "GuiTextListCtrl",
          "GuiTextCtrl", "GuiTextEditCtrl", "GuiCheckBoxCtrl", "GuiButtonCtrl", "GuiButtonCtrl"},
         {"FileSelector_Window", "FileSelector_SearchLabel", "FileSelector_SearchBox", "FileSelector_UpButton",
          "FileSelector_FilesScroll", "FileSelector_Files", "FileSelector_FilenameLabel", "FileSelector_FilenameEdit",
          "FileSelector_HiddenToggle", "FileSelector_CancelButton", "FileSelector_SelectButton"}},
        {"SetupDialog", loadStartScriptSetupDialog, {"GuiControl", "GuiTextCtrl", "GuiTextEditCtrl", "GuiButtonCtrl"},
         {"SetupDialog_Back", "SetupDialog_Label", "SetupDialog_PathEdit", "SetupDialog_InstallButton"}},
        {"KelnoGui", openGameGui, {"GuiControl", "GuiKelnoCtrl", "GuiTextEditCtrl"},
         {"GUIContainer", "KelnoControl", "ChatBar"}},
        {"KelnoGui3D", loadStartScriptKelnoGui3D, {"GuiControl", "GuiKelno3DCtrl", "GuiTextEditCtrl"},
         {"GUIContainer", "KelnoControl3D", "ChatBar3D"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        messages().clear();
        c.run();
        ASSERT_EQ(messages().size(), c.missing.size());
        for (size_t i = 0; i < c.missing.size(); ++i) {
            const std::string expected = "Couldn't create object: type " + c.missing[i] + " is not existing";
            EXPECT_EQ(messages()[i].substr(0, expected.size()), expected) << messages()[i];
        }
        for (const char* name : c.names) EXPECT_EQ(currentUniverse->findVar(name), nullptr) << name;
    }
}

}  // namespace

}  // namespace first_gui_test

// The first GUI and the game GUI against recording GUI hooks. The stored start scripts run for
// real in a started client's universe; the GUI classes they make are stood in for by recording
// creators that make plain objects, so each made object shows up as "new <name>".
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

// The fake GUI hands the client universe objects as controls; the client only passes them back.
GuiControl* asControl(TKelnoVar* object) {
    return reinterpret_cast<GuiControl*>(object);
}

std::string nameOf(GuiControl* control) {
    return control ? str(reinterpret_cast<TKelnoVar*>(control)->name) : "null";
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
        g.createMainCanvas = [] {
            record("createMainCanvas");
            mainFakeCanvas = canvases().emplace_back(std::make_unique<FakeCanvas>(FakeCanvas{"main", 0})).get();
            return reinterpret_cast<GuiCanvas*>(mainFakeCanvas);
        };
        g.setDefaultCursor = [](GuiCanvas*, const TString& name, Point2I hot, const TString& image) {
            record("cursor " + str(name) + " " + std::to_string(hot.x) + "," + std::to_string(hot.y) + " " +
                   str(image));
        };
        g.findNamedControl = [](const TString& name) { return asControl(currentUniverse->findVar(name)); };
        g.setContentControl = [](GuiCanvas*, GuiControl* c) { record("content " + nameOf(c)); };
        g.addChildControl = [](GuiControl* p, GuiControl* c) { record("add " + nameOf(p) + " " + nameOf(c)); };
        g.removeChildControl = [](GuiControl* p, GuiControl* c) {
            record("remove " + nameOf(p) + " " + nameOf(c));
        };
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

    // What the first GUI did, in order: objects made, the canvas, cursor, hooks, texts, connects.
    static std::vector<std::string> steps() {
        return callsStartingWith(
            {"new ", "createMainCanvas", "cursor ", "host_onFirstGui", "content ", "setText ", "connectToServer"});
    }

    static std::vector<std::string> profileLines() {
        std::vector<std::string> lines;
        for (const char* name :
             {"GuiDefaultProfile", "GuiHintProfile", "GuiHintBackgroundProfile", "GuiTextListProfile",
              "GuiPopUpMenuProfile", "GuiBlueWindowProfile", "GuiBlueTextProfile", "GuiBlueBackProfile", "GuiBlueBoxTextProfile", "GuiBluePopUpMenuProfile",
              "GuiBlueTextListProfile", "GuiBlueButtonProfile", "GuiBlueScrollProfile", "GuiBlueTextEditProfile",
              "GuiBlueCheckBoxProfile", "GuiKelnoProfile"})
            lines.push_back(std::string("new ") + name);
        return lines;
    }

    static std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    // Stand-ins for the classes the scripts make here: profiles, plain controls, the world views.
    TObjectCreator profiles_{"GuiControlProfile", makeRecorded};
    std::unique_ptr<TObjectCreator> controls_ = std::make_unique<TObjectCreator>("GuiControl", makeRecorded);
    TObjectCreator world2D_{"GuiKelnoCtrl", makeRecorded};
    TObjectCreator world3D_{"GuiKelno3DCtrl", makeRecorded};
};

TEST_F(FirstGui, OfflineStartBuildsTheDialogsAndConnectsNowhere) {
    const int ticks = currentUniverse->tickCount;
    initFirstGui(false);
    EXPECT_EQ(steps(), concat(profileLines(), {"createMainCanvas", "cursor DefaultCursor 1,1 defaultCursor.png",
                                               "new MessageBoxDialog", "new MessageBoxDialog_Back"}));
    EXPECT_EQ(currentUniverse->tickCount, ticks);
    // The profiles object is not kept; the dialogs' script objects are, with what they made.
    EXPECT_EQ(currentUniverse->findVar("StartScript_Profiles"), nullptr);
    for (const char* name : {"StartScript_MessageBoxDialog", "StartScript_SelectFileDialog", "MessageBoxDialog",
                             "GuiDefaultProfile"}) {
        TKelnoVar* object = currentUniverse->findVar(name);
        ASSERT_NE(object, nullptr) << name;
        EXPECT_EQ(object->protectionLevel, 2) << name;
    }
    EXPECT_EQ(currentUniverse->findVar("StartScript_SetupDialog"), nullptr);
}

TEST_F(FirstGui, OnlineStartTicksOnceThenConnectsToTheFirstLoginHostOnce) {
    const int ticks = currentUniverse->tickCount;
    initFirstGui(true);
    EXPECT_EQ(currentUniverse->tickCount, ticks + 1);
    EXPECT_EQ(callsStartingWith({"connectToServer"}),
              std::vector<std::string>{"connectToServer Login|login1.example|14900"});
}

TEST_F(FirstGui, SetupModeShowsTheInstallerAndNeverConnects) {
    setupMode = true;
    const int ticks = currentUniverse->tickCount;
    initFirstGui(true);
    EXPECT_EQ(steps(), concat(profileLines(),
                              {"createMainCanvas", "cursor DefaultCursor 1,1 defaultCursor.png", "host_onFirstGui",
                               "new SetupDialog_Back", "content SetupDialog_Back",
                               "setText SetupDialog_PathEdit:GuiTextEditCtrl|" + str(getDefaultInstallFolder()),
                               "new MessageBoxDialog", "new MessageBoxDialog_Back"}));
    EXPECT_EQ(currentUniverse->tickCount, ticks);
}

TEST_F(FirstGui, WithoutAMainCanvasNoCursorAndNoSetupContent) {
    guiCore_->createMainCanvas = [] { return static_cast<GuiCanvas*>(nullptr); };
    setupMode = true;
    initFirstGui(false);
    EXPECT_TRUE(callsStartingWith({"cursor ", "content "}).empty());
    // The path field is still filled.
    EXPECT_EQ(callsStartingWith({"setText "}).size(), 1u);
}

TEST_F(FirstGui, GameGuiRunsItsScriptOnceUnlessRecreateIsSet) {
    mainFakeCanvas = addCanvas("main", 0);
    // The 3D game GUI first, so that its world view is there to be taken out.
    loadStartScriptKelnoGui3D();
    calls().clear();
    const std::vector<std::string> placing{"content GUIContainer", "remove GUIContainer KelnoControl3D",
                                           "add GUIContainer KelnoControl"};
    openGameGui();
    EXPECT_EQ(callsStartingWith({"new ", "content ", "remove ", "add "}),
              concat({"new KelnoControl"}, placing));
    TKelnoVar* container = currentUniverse->findVar("GUIContainer");
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->protectionLevel, 2);
    // The script sets the container's width on every run: a mark shows whether it ran again.
    container->setMemberFloat("width", 1);
    calls().clear();
    openGameGui();
    EXPECT_EQ(callsStartingWith({"new ", "content ", "remove ", "add "}), placing);
    EXPECT_EQ(container->getMemberFloat("width"), 1);

    setKelnoControlRecreate(true);
    openGameGui();
    EXPECT_EQ(container->getMemberFloat("width"), 640);
}

TEST_F(FirstGui, GameGuiWithoutCanvasOrContainerPlacesNothing) {
    // No main canvas: the script runs, nothing is placed.
    openGameGui();
    EXPECT_EQ(callsStartingWith({"new GUIContainer"}).size(), 1u);
    EXPECT_TRUE(callsStartingWith({"content ", "remove ", "add "}).empty());
    // A canvas but no container (this build without plain controls).
    TKelnoVar* container = currentUniverse->findVar("GUIContainer");
    currentUniverse->removeObject(container);
    container->destroy();
    delete container;
    controls_.reset();
    mainFakeCanvas = addCanvas("main", 0);
    setKelnoControlRecreate(true);
    openGameGui();
    EXPECT_TRUE(callsStartingWith({"content ", "remove ", "add "}).empty());
}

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

// The offline start as the shell runs it: the first GUI without a connect, one universe pass, the
// game GUI, then every local player's tile buffers and respawn in place, and offline mode last.
TEST_F(FirstGui, OfflineStartBuildsTheGameGuiThenEveryPlayersBuffersAndRespawnsInPlace) {
    // The session made the first local player; a second one plays split-screen.
    ASSERT_EQ(localPlayers().count(), 1);
    auto second = std::make_unique<TKelnoVar>(TString("second"));
    localPlayers().add(second.get());
    struct Leave {
        TKelnoVar* player;
        ~Leave() { localPlayers().remove(player); }
    } leave{second.get()};
    currentServerName() = "Offline";
    const int ticks = currentUniverse->tickCount;

    // No offline scripts here: the start says so, and the shell's alert follows.
    EXPECT_FALSE(startOfflineGame());
    EXPECT_EQ(currentUniverse->tickCount, ticks + 1);
    const std::vector<std::string> expected = {
        "new KelnoControl",        "content GUIContainer",   "add GUIContainer KelnoControl",
        "initTileBuffers player1", "initTileBuffers second", "respawn player1 1",
        "respawn second 1"};
    EXPECT_EQ(callsStartingWith({"connectToServer", "new KelnoControl", "content ", "add ", "initTileBuffers ",
                                 "respawn "}),
              expected);
    bool told = false;
    for (const std::string& line : log.texts()) told = told || line == "No offline scripts found.";
    EXPECT_TRUE(told);
}

}  // namespace

}  // namespace first_gui_test

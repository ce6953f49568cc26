// The first GUI and the game GUI step by step on the real GUI core: the stored start scripts run in
// the script world, and each profile, plain control and world view they make shows up as
// "new <name>" (their classes' creators are wrapped); the main canvas, its cursor and its content
// show up when they appear ("createMainCanvas", "cursor ...", "content ..."), so the order of the
// steps is that of the real objects. The setup dialog's path is read back from its field.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/hooks.h"
#include "client/SessionState.h"
#include "client/StartScripts.h"
#include "client/hooks.h"
#include "client/settings/hooks.h"
#include "gui/ClientServices.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiCursor.h"
#include "gui/NamedControls.h"
#include "gui/controls/GuiTextCtrl.h"
#include "gui/tests/GuiTestSupport.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "player/TPlayer.h"
#include "script/TObjectCreator.h"
#include "script/TScriptUniverse.h"
#include "session/FirstGui.h"
#include "session/OfflineStart.h"
#include "session/Providers.h"
#include "session/Shutdown.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/TempDir.h"
#include "testing/vm/VmTestWorld.h"
#include "view/PlayerView.h"

// Everything below is local to this file (the tests build in unity batches).
namespace first_gui_steps_test {

namespace {

using gui_test::str;

std::vector<std::string>& steps() {
    static std::vector<std::string> lines;
    return lines;
}

// What the main canvas showed at the last step.
GuiCanvas* seenCanvas = nullptr;
GuiCursor* seenCursor = nullptr;
GuiControl* seenContent = nullptr;

// Records what appeared on the main canvas since the last step, then the step itself.
void step(const std::string& line) {
    GuiCanvas* canvas = mainCanvas();
    if (canvas && canvas != seenCanvas) steps().push_back("createMainCanvas");
    seenCanvas = canvas;
    GuiCursor* cursor = canvas ? canvas->getCursor() : nullptr;
    if (cursor && cursor != seenCursor) {
        steps().push_back("cursor " + str(cursor->name) + " " + std::to_string(cursor->hotSpot.x) + "," +
                          std::to_string(cursor->hotSpot.y) + " " + str(cursor->bitmapName));
    }
    seenCursor = cursor;
    GuiControl* content = canvas ? canvas->getContentControl() : nullptr;
    if (content && content != seenContent) steps().push_back("content " + str(content->name));
    seenContent = content;
    if (!line.empty()) steps().push_back(line);
}

// The classes whose objects are recorded as they are made, and their real creators.
const char* const kRecordedClasses[] = {"GuiControlProfile", "GuiControl", "GuiKelnoCtrl", "GuiKelno3DCtrl"};
constexpr int kRecordedClassCount = 4;
TObjectCreateFunction realCreators[kRecordedClassCount] = {};

template <int N>
TKelnoVar* recordingCreator(const TString& name) {
    step("new " + str(name));
    return realCreators[N](name);
}

template <int... N>
void wrapCreators(std::integer_sequence<int, N...>) {
    ((realCreators[N] = TObjectCreator::find(kRecordedClasses[N])->function,
      TObjectCreator::find(kRecordedClasses[N])->function = recordingCreator<N>),
     ...);
}

// The installer is told by the program's name.
const char* const kSetupProgram = "/opt/kelno/kelnosetup";

class FirstGuiSteps : public ::testing::Test {
protected:
    void SetUp() override {
        steps().clear();
        seenCanvas = nullptr;
        seenCursor = nullptr;
        seenContent = nullptr;
        ASSERT_EQ(canvasList().count(), 0) << "a canvas left over from another test";
        for (const char* name : kRecordedClasses) ASSERT_NE(TObjectCreator::find(name), nullptr) << name;
        wrapCreators(std::make_integer_sequence<int, kRecordedClassCount>());
        setDataFolders(TString((dir.path() + "data/").c_str()), TString((dir.path() + "user/").c_str()));
        hostState().hostedMode = false;
        setKelnoControlRecreate(false);
        // Port 0: a connect makes a client that fails at once, without looking the host up.
        loginHosts[0] = "login1.example";
        loginPort = 0;
    }
    void TearDown() override {
        for (int i = 0; i < kRecordedClassCount; ++i) {
            TObjectCreator::find(kRecordedClasses[i])->function = realCreators[i];
        }
        // The canvases go before the script world that owns the controls.
        while (canvasList().count() > 0) {
            auto* canvas = static_cast<GuiCanvas*>(canvasList().get(canvasList().count() - 1));
            canvas->unpin();
            delete canvas;
        }
        gui_test::releaseScriptControls(world.universe());
        delete currentClient();
        setKelnoControlRecreate(false);
        loginHosts[0] = "";
        loginPort = 0;
        setDataFolders("", "");
    }

    TKelnoVar* named(const char* name) { return world.universe()->findVar(name); }
    GuiControl* control(const char* name) { return dynamic_cast<GuiControl*>(named(name)); }

    // What the first GUI did, in order: objects made, the canvas, cursor, hooks, texts, connects.
    static std::vector<std::string> stepsSoFar() {
        step("");
        return steps();
    }
    static std::vector<std::string> stepsStartingWith(const std::vector<std::string>& prefixes) {
        std::vector<std::string> out;
        for (const std::string& line : stepsSoFar()) {
            for (const std::string& prefix : prefixes) {
                if (line.rfind(prefix, 0) == 0) {
                    out.push_back(line);
                    break;
                }
            }
        }
        return out;
    }

    static std::vector<std::string> profileLines() {
        std::vector<std::string> lines;
        for (const char* name :
             {"GuiDefaultProfile", "GuiHintProfile", "GuiHintBackgroundProfile", "GuiTextListProfile",
              "GuiPopUpMenuProfile", "GuiBlueWindowProfile", "GuiBlueTextProfile", "GuiBlueBackProfile",
              "GuiBlueBoxTextProfile", "GuiBluePopUpMenuProfile", "GuiBlueTextListProfile",
              "GuiBlueButtonProfile", "GuiBlueScrollProfile", "GuiBlueTextEditProfile",
              "GuiBlueCheckBoxProfile", "GuiKelnoProfile"})
            lines.push_back(std::string("new ") + name);
        return lines;
    }

    static std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    testing_support::TempDir dir;
    testing_support::LogCapture log;
    testing_support::VmTestWorld world;
    ScopedValue<HostState> platform_{hostState()};
    struct RecordingHost : HostProgram {
        void onFirstGui() override { step("host_onFirstGui"); }
    } host_;
    ScopedSeam<HostProgram> hostSeam_{host_};
    ScopedValue<TString> programPath_{programPath};
    // A 480 x 320 screen and no game yet.
    struct Services final : GameGuiServices {
        int screenWidth() override { return 480; }
        int screenHeight() override { return 320; }
        bool gameExists() override { return false; }
    } services_;
    ScopedSeam<GuiClientServices> servicesSeam_{services_};
};

// The steps by which the first GUI builds the main canvas and its dialogs.
const std::vector<std::string> kBuildSteps = {"new ", "createMainCanvas", "cursor ", "host_onFirstGui",
                                              "content "};

// The setup dialog's path field's text ("none" without the field).
std::string pathFieldText() {
    auto* field = dynamic_cast<GuiTextCtrl*>(findGuiControl("SetupDialog_PathEdit"));
    return field ? str(field->getText()) : "none";
}

// The plain controls the dialogs' scripts make: the message box's dialog and its back, and the
// connect message's back (the windows, texts and buttons are of classes that are not recorded).
const std::vector<std::string> kDialogSteps = {"new MessageBoxDialog", "new MessageBoxDialog_Back",
                                               "new StartConnectMessage_Back"};

TEST_F(FirstGuiSteps, OfflineStartBuildsTheDialogsAndConnectsNowhere) {
    const int ticks = currentUniverse->tickCount;
    initFirstGui(false);
    EXPECT_EQ(
        stepsStartingWith(kBuildSteps),
        concat(profileLines(),
               concat({"createMainCanvas", "cursor DefaultCursor 1,1 defaultcursor.png"}, kDialogSteps)));
    EXPECT_EQ(currentUniverse->tickCount, ticks);
    EXPECT_EQ(currentClient(), nullptr);
    // The profiles object is not kept; the dialogs' script objects are, with what they made.
    EXPECT_EQ(named("StartScript_Profiles"), nullptr);
    for (const char* name : {"StartScript_MessageBoxDialog", "StartScript_SelectFileDialog",
                             "MessageBoxDialog", "GuiDefaultProfile"}) {
        TKelnoVar* object = named(name);
        ASSERT_NE(object, nullptr) << name;
        EXPECT_EQ(object->protectionLevel, 2) << name;
    }
    EXPECT_EQ(named("StartScript_SetupDialog"), nullptr);
}

TEST_F(FirstGuiSteps, OnlineStartTicksOnceThenConnectsToTheFirstLoginHostOnce) {
    const int ticks = currentUniverse->tickCount;
    initFirstGui(true);
    // Once itself, and once by the connect, which runs the scripts before it clears the world.
    EXPECT_EQ(currentUniverse->tickCount, ticks + 2);
    // Each connect loads the server's tile definitions.
    EXPECT_EQ(log.texts("tiles"), std::vector<std::string>{"Loading tile definitions for server Login"});
    EXPECT_NE(currentClient(), nullptr);
    EXPECT_EQ(str(server_change::targetHost), "login1.example");
}

TEST_F(FirstGuiSteps, SetupModeShowsTheInstallerAndNeverConnects) {
    programPath = kSetupProgram;
    const int ticks = currentUniverse->tickCount;
    initFirstGui(true);
    EXPECT_EQ(
        stepsStartingWith(kBuildSteps),
        concat(profileLines(), concat({"createMainCanvas", "cursor DefaultCursor 1,1 defaultcursor.png",
                                       "host_onFirstGui", "new SetupDialog_Back", "content SetupDialog_Back"},
                                      kDialogSteps)));
    EXPECT_EQ(pathFieldText(), str(getDefaultInstallFolder()));
    EXPECT_EQ(currentUniverse->tickCount, ticks);
    EXPECT_EQ(currentClient(), nullptr);
}

TEST_F(FirstGuiSteps, WithoutAMainCanvasTheSetupDialogIsNoContent) {
    loadStartScriptProfiles();
    loadStartScriptSetupDialog();
    ASSERT_NE(control("SetupDialog_Back"), nullptr);
    EXPECT_EQ(control("SetupDialog_Back")->getParent(), nullptr);
    // The path field is still filled.
    EXPECT_EQ(pathFieldText(), str(getDefaultInstallFolder()));
}

TEST_F(FirstGuiSteps, GameGuiRunsItsScriptOnceUnlessRecreateIsSet) {
    initFirstGui(false);
    GuiCanvas* canvas = mainCanvas();
    ASSERT_NE(canvas, nullptr);
    // The 3D game GUI first, so that its world view is there to be taken out.
    loadStartScriptKelnoGui3D();
    GuiControl* view3D = control("KelnoControl3D");
    ASSERT_NE(view3D, nullptr);
    stepsSoFar();
    steps().clear();
    openGameGui();
    // The 3D game GUI's script made the container the content already.
    EXPECT_EQ(stepsStartingWith({"new ", "content "}), (std::vector<std::string>{"new KelnoControl"}));
    GuiControl* container = control("GUIContainer");
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->protectionLevel, 2);
    // The container holds the 2D world view, not the 3D one.
    auto placed = [&] {
        EXPECT_EQ(canvas->getContentControl(), container);
        EXPECT_NE(view3D->getParent(), container);
        ASSERT_NE(control("KelnoControl"), nullptr);
        EXPECT_EQ(control("KelnoControl")->getParent(), container);
    };
    placed();
    // The script sets the container's width on every run: a mark shows whether it ran again.
    container->setMemberFloat("width", 100);
    container->addObject(view3D);
    steps().clear();
    openGameGui();
    EXPECT_TRUE(stepsStartingWith({"new "}).empty());
    placed();
    EXPECT_EQ(container->getMemberFloat("width"), 100);

    setKelnoControlRecreate(true);
    openGameGui();
    EXPECT_EQ(container->getMemberFloat("width"), 640);
    placed();
}

TEST_F(FirstGuiSteps, GameGuiWithoutCanvasOrContainerPlacesNothing) {
    // No main canvas: the script runs, nothing is placed.
    openGameGui();
    EXPECT_EQ(stepsStartingWith({"new GUIContainer"}).size(), 1u);
    GuiControl* container = control("GUIContainer");
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->getParent(), nullptr);
    // A canvas but no container (the script ran already and its container is gone).
    world.universe()->removeObject(container);
    delete container;
    GuiCanvas canvas(nullptr);
    openGameGui();
    EXPECT_EQ(canvas.getContentControl(), nullptr);
    EXPECT_EQ(canvas.childCount(), 0);
}

// The offline start as the shell runs it: the first GUI without a connect, one universe pass, the
// game GUI, then every local player's tile buffers and respawn in place, and offline mode last.
TEST_F(FirstGuiSteps, OfflineStartBuildsTheGameGuiThenEveryPlayersBuffersAndRespawnsInPlace) {
    // The session's local player and a second one that plays split-screen.
    TList saved;
    saved.assign(&localPlayers());
    localPlayers().clear();
    TPlayer first(1);
    first.name = "player1";
    TPlayer second(1);
    second.name = "second";
    for (TPlayer* player : {&first, &second}) {
        localPlayers().add(static_cast<TKelnoVar*>(player));
        player->setWorldX(30.5);
        player->setWorldY(20);
        player->hurtpower = 2;
    }
    world.setLocalPlayer(&first);
    const TString savedServer = currentServerName();
    currentServerName() = "Offline";
    const int ticks = currentUniverse->tickCount;

    // No offline scripts here: the start says so, and the shell's alert follows.
    EXPECT_FALSE(startOfflineGame());
    localPlayers().assign(&saved);
    world.setLocalPlayer(nullptr);
    currentServerName() = savedServer;
    EXPECT_EQ(currentUniverse->tickCount, ticks + 1);
    EXPECT_EQ(currentClient(), nullptr);
    EXPECT_EQ(stepsStartingWith({"new KelnoControl", "content "}),
              (std::vector<std::string>{"new KelnoControl", "content GUIContainer"}));
    ASSERT_NE(control("KelnoControl"), nullptr);
    EXPECT_EQ(control("KelnoControl")->getParent(), control("GUIContainer"));
    for (TPlayer* player : {&first, &second}) {
        SCOPED_TRACE(str(player->name));
        EXPECT_GT(PlayerView::of(*player).tileBufferCount(), 0);
        // Respawned where it stands.
        EXPECT_EQ(player->hurtpower, 0);
        EXPECT_EQ(player->getWorldX(), 30.5);
        EXPECT_EQ(player->getWorldY(), 20);
    }
    bool told = false;
    for (const std::string& line : log.texts()) told = told || line == "No offline scripts found.";
    EXPECT_TRUE(told);
}

}  // namespace

}  // namespace first_gui_steps_test

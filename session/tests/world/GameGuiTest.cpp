// The game GUI end to end: the stored start scripts build the container and the world view, the
// session makes the container the main canvas's content, and the canvas's step fits both to the
// screen (the container is modal, the world view follows by its sizing modes), gives the world
// view the keyboard and the local player's view the control's area, again after the window's
// size changes.
#include <gtest/gtest.h>

#include <vector>

#include "base/hooks.h"
#include "client/GameState.h"
#include "client/MessageBox.h"
#include "client/SessionState.h"
#include "client/StartScripts.h"
#include "client/hooks.h"
#include "client/settings/hooks.h"
#include "graphics/hooks.h"
#include "gui/ClientServices.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/controls/GuiKelnoCtrl.h"
#include "gui/controls/GuiTextEditCtrl.h"
#include "player/TPlayer.h"
#include "script/TScriptUniverse.h"
#include "session/FirstGui.h"
#include "session/Game.h"
#include "session/Providers.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/vm/VmTestWorld.h"

namespace game_gui_test {
namespace {

int screenWidth = 480;
int screenHeight = 320;

class GameGui : public ::testing::Test {
protected:
    GameGui() : platform_(hostState()) {
        hostState().hostedMode = false;
        screenWidth = 480;
        screenHeight = 320;
        setKelnoControlRecreate(false);
        savedPlayers_.assign(&localPlayers());
        localPlayers().clear();
        player_ = new TPlayer(1);
        localPlayers().add(static_cast<TKelnoVar*>(player_));
    }

    ~GameGui() override {
        // The canvases go before the script world that owns the controls, and the game before the
        // player it views.
        while (canvasList().count() > 0) {
            auto* canvas = static_cast<GuiCanvas*>(canvasList().get(canvasList().count() - 1));
            canvas->unpin();
            delete canvas;
        }
        // The chat bar, which the game GUI script's handler names, waits in the active list for
        // a tick to delete it once its container is gone.
        world.universe()->tick();
        // A world view the script world still holds would otherwise take the game with it only
        // after the player is gone.
        deleteGame();
        localPlayers().assign(&savedPlayers_);
        delete player_;
    }

    GuiControl* control(const char* name) {
        return dynamic_cast<GuiControl*>(world.universe()->findVar(name));
    }

    testing_support::LogCapture log_;
    testing_support::VmTestWorld world;
    ScopedValue<HostState> platform_;
    struct Services final : GameGuiServices {
        int screenWidth() override { return game_gui_test::screenWidth; }
        int screenHeight() override { return game_gui_test::screenHeight; }
        // The game's own frame is not what this test looks at.
        void gameTimer() override {}
    } services_;
    ScopedSeam<GuiClientServices> servicesSeam_{services_};
    TPlayer* player_ = nullptr;
    TList savedPlayers_;
};

TEST_F(GameGui, TheWorldViewCoversTheMainCanvasAndFollowsTheWindow) {
    initFirstGui(false);
    openGameGui();
    GuiCanvas* canvas = mainCanvas();
    ASSERT_NE(canvas, nullptr);
    GuiControl* container = control("GUIContainer");
    auto* view = dynamic_cast<GuiKelnoCtrl*>(control("KelnoControl"));
    ASSERT_NE(container, nullptr);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(settingsWorldView().worldView2D(), view);
    EXPECT_NE(currentGame, nullptr);

    struct Case {
        const char* name;
        int width;
        int height;
    } cases[] = {{"first step", 480, 320}, {"window resized", 400, 300}, {"window back", 480, 320}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screenWidth = c.width;
        screenHeight = c.height;
        canvas->processTimer();
        const Point2D corner = view->localToGlobal({0, 0}, true, false);
        EXPECT_EQ(corner.x, 0);
        EXPECT_EQ(corner.y, 0);
        EXPECT_EQ(view->getExtent().x, c.width);
        EXPECT_EQ(view->getExtent().y, c.height);
        EXPECT_TRUE(view->awake);
        EXPECT_TRUE(worldViewAwake());
        EXPECT_TRUE(view->isFirstResponder());
        EXPECT_EQ(canvas->firstresponder, view);
        // The local player's view fills the control.
        EXPECT_EQ(player_->viewX, 0);
        EXPECT_EQ(player_->viewY, 0);
        EXPECT_EQ(player_->viewWidth, c.width);
        EXPECT_EQ(player_->viewHeight, c.height);
    }
}

// Whatever held the keyboard, once it goes (an entry removed, a window around the entry hidden,
// the message box closed) the focus moves on to the next tab stop: the world view, so the arrows
// walk again.
TEST_F(GameGui, TheWorldViewTakesTheKeyboardBackWhenItsHolderGoes) {
    initFirstGui(false);
    openGameGui();
    GuiCanvas* canvas = mainCanvas();
    GuiControl* container = control("GUIContainer");
    GuiControl* view = control("KelnoControl");
    auto* entryProfile =
        dynamic_cast<GuiControlProfile*>(world.universe()->findVar("GuiBlueTextEditProfile"));
    auto* windowProfile = dynamic_cast<GuiControlProfile*>(world.universe()->findVar("GuiBlueWindowProfile"));
    ASSERT_NE(canvas, nullptr);
    ASSERT_NE(container, nullptr);
    ASSERT_NE(entryProfile, nullptr);
    ASSERT_NE(windowProfile, nullptr);
    canvas->processTimer();
    ASSERT_EQ(canvas->firstresponder, view);

    // An entry over the game, pressed, then removed.
    GuiTextEditCtrl entry(TString("Entry"));
    entry.setProfile(entryProfile);
    entry.resize({10, 10}, {100, 20});
    container->addObject(&entry);
    entry.makeFirstResponder();
    ASSERT_EQ(canvas->firstresponder, &entry);
    container->removeObject(&entry);
    EXPECT_EQ(canvas->firstresponder, view) << "after the entry was removed";

    // A window holding the entry, hidden.
    GuiControl window(TString("Window"));
    window.setProfile(windowProfile);
    window.resize({10, 10}, {200, 100});
    container->addObject(&window);
    window.addObject(&entry);
    entry.makeFirstResponder();
    ASSERT_EQ(canvas->firstresponder, &entry);
    window.setVisible(false);
    EXPECT_EQ(canvas->firstresponder, view) << "after the window was hidden";
    window.removeObject(&entry);
    container->removeObject(&window);

    // The message box, which takes the keyboard for its button, closed.
    showMessageBoxNow("Warning", "The connection could not be established.", false);
    GuiControl* box = control("MessageBoxDialog");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->parentControl, canvas);
    canvas->popDialog(box);
    EXPECT_EQ(canvas->firstresponder, view) << "after the message box was closed";
}

// The chat bar's "onAction" reaches the session through the game GUI script's handler: the local
// player says the text and the bar is emptied.
TEST_F(GameGui, TheChatBarSaysItsTextOnReturn) {
    initFirstGui(false);
    openGameGui();
    auto* bar = dynamic_cast<GuiTextEditCtrl*>(control("ChatBar"));
    TKelnoVar* script = world.universe()->findVar("StartScript_KelnoGui");
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(script, nullptr);
    bar->setText("hello there");
    bar->triggerEvent("onAction", "");
    script->processEvents();
    const TString said = player_->chat;
    EXPECT_EQ(std::string(said.text(), static_cast<size_t>(said.length())), "hello there");
    EXPECT_TRUE(bar->getText().isEmpty());
}

}  // namespace
}  // namespace game_gui_test

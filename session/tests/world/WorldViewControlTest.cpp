// The world-view control in a real control tree: keys through the canvas (function keys reach
// the game once, from the top of the tree; a consumed key stops there), the middle button, waking,
// the game object and the current world view across two controls, hosted mode, the per-frame
// pass from world dirty rectangles to invalidations, and which resizes rebuild the tile buffers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/hooks.h"
#include "client/GameState.h"
#include "client/SessionState.h"
#include "client/WorldViewKey.h"
#include "client/hooks.h"
#include "client/settings/hooks.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/TDrawingPanelPort.h"
#include "gui/controls/GuiKelnoCtrl.h"
#include "gui/tests/GuiTestSupport.h"
#include "player/TPlayer.h"
#include "scriptlib/TRegion.h"
#include "session/Game.h"
#include "session/WorldViewInput.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"

namespace gui_kelno_ctrl_test {
namespace {

using gui_test::str;

// The keys the game's key handler saw, and whether it consumes the ones it is given.
std::vector<int>& worldKeys() {
    static std::vector<int> keys;
    return keys;
}
bool worldConsumes = false;

// The GUI fixture's services with the game's own existence test and a recording key handler.
class WorldServices final : public gui_test::RecordingServices {
public:
    bool gameExists() override { return currentGame != nullptr; }
    bool gameKeyDown(const GuiEvent& event) override {
        worldKeys().push_back(event.keyCode);
        return worldConsumes;
    }
};

// A parent that records the keys passed up to it.
class KeyRecorder : public GuiControl {
public:
    explicit KeyRecorder(const char* name) : GuiControl(TString(name)) {}
    bool onKeyDown(const GuiEvent& event) override {
        keys.push_back(event.keyCode);
        return GuiControl::onKeyDown(event);
    }
    std::vector<int> keys;
};

// A child that counts its drawings.
using Painter = gui_test::CountingControl;

class WorldViewControl : public gui_test::GuiFixture {
protected:
    WorldViewControl() : platform_(hostState()) {
        hostState().hostedMode = false;
        worldKeys().clear();
        worldConsumes = false;
        savedPlayers_.assign(&localPlayers());
        localPlayers().clear();
        canvas->resize({0, 0}, {480, 320});
        modal = addProfile("WorldViewTestProfile", true);
    }

    ~WorldViewControl() override {
        // The controls (and with them the game) go before the players they view.
        canvas->clearControls();
        localPlayers().assign(&savedPlayers_);
        for (TPlayer* player : players_) delete player;
    }

    // A world-view control at (x, y, w, h) under parent (detached when parent is null).
    GuiKelnoCtrl* addWorldView(GuiControl* parent, const char* name, int x, int y, int w, int h) {
        auto* control = new GuiKelnoCtrl(TString(name));
        control->bounds = {x, y, w, h};
        control->clientBounds = {0, 0, w, h};
        control->setProfile(modal);
        if (parent) parent->addObject(control);
        return control;
    }

    TPlayer* addLocalPlayer() {
        auto* player = new TPlayer(1);
        players_.push_back(player);
        localPlayers().add(static_cast<TKelnoVar*>(player));
        return player;
    }

    // A key pressed on the canvas, as the window dispatch hands it over.
    bool pressKey(int code) {
        InputEvent event;
        event.deviceType = InputEvent::deviceKeyboard;
        event.keyCode = static_cast<uint16_t>(code);
        event.action = InputEvent::actionPress;
        return canvas->processInputEvent(&event);
    }

    static InputEvent middleButton(uint8_t action) {
        InputEvent event;
        event.deviceType = InputEvent::devicePointer;
        event.objectCode = InputEvent::objectButton;
        event.keyCode = InputEvent::buttonOther;
        event.action = action;
        return event;
    }

    // Keeps the wake lines off the test output; the waking test reads them.
    testing_support::LogCapture log;
    ScopedValue<HostState> platform_;
    WorldServices worldServices_;
    ScopedSeam<GuiClientServices> worldServicesSeam_{worldServices_};
    GuiControlProfile* modal = nullptr;
    std::vector<TPlayer*> players_;
    TList savedPlayers_;
};

// --- keys --------------------------------------------------------------------------------------

TEST_F(WorldViewControl, FunctionKeysReachTheWorldOnceAndConsumedKeysStopThere) {
    KeyRecorder* parent = new KeyRecorder("container");
    parent->bounds = {0, 0, 480, 320};
    parent->setProfile(modal);
    canvas->addObject(parent);
    GuiKelnoCtrl* view = addWorldView(parent, "view", 0, 0, 480, 320);
    ASSERT_TRUE(view->awake);
    ASSERT_TRUE(view->isFirstResponder());

    struct Case {
        const char* name;
        int key;
        bool consumes;
        std::vector<int> world;
        std::vector<int> parent;
    } cases[] = {
        // Passed up untouched; the top of the tree gives it to the world.
        {"F1", 112, false, {112}, {112}},
        {"F24", 135, true, {135}, {135}},
        // The world first: consumed, the parents never see it.
        {"consumed letter", 'A', true, {'A'}, {}},
        // Not consumed: the parents get it, and the top of the tree does not hand it over again.
        {"unconsumed letter", 'A', false, {'A'}, {'A'}},
        {"key after F24", 136, false, {136}, {136}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        worldKeys().clear();
        parent->keys.clear();
        worldConsumes = c.consumes;
        pressKey(c.key);
        EXPECT_EQ(worldKeys(), c.world);
        EXPECT_EQ(parent->keys, c.parent);
    }
}

TEST_F(WorldViewControl, TheMiddleButtonIsHandledEvenWithoutAGame) {
    GuiKelnoCtrl* first = addWorldView(canvas, "first", 0, 0, 480, 320);
    auto* second = new GuiKelnoCtrl(TString("second"));
    delete second;  // takes the game with it
    ASSERT_EQ(currentGame, nullptr);
    ASSERT_TRUE(first->awake);
    EXPECT_TRUE(first->onInputEvent(middleButton(InputEvent::actionPress)));
    EXPECT_TRUE(first->onInputEvent(middleButton(InputEvent::actionRelease)));

    // Other buttons and keys are the canvas's to dispatch.
    InputEvent left = middleButton(InputEvent::actionPress);
    left.keyCode = InputEvent::buttonLeft;
    EXPECT_FALSE(first->onInputEvent(left));
    InputEvent key;
    key.deviceType = InputEvent::deviceKeyboard;
    key.keyCode = InputEvent::buttonOther;
    key.action = InputEvent::actionPress;
    EXPECT_FALSE(first->onInputEvent(key));
}

TEST_F(WorldViewControl, OnlyTheLeftButtonReachesTheInheritedPressHandling) {
    GuiKelnoCtrl* view = addWorldView(canvas, "view", 0, 0, 480, 320);
    view->canMove = true;
    GuiControl* chat = addControl(canvas, "chat", 0, 296, 480, 24, modal);
    GuiEvent press;
    press.point = {100, 100};
    press.clickCount = 1;
    struct Case {
        const char* name;
        void (GuiKelnoCtrl::*handler)(const GuiEvent&);
        bool takesFocus;
    } cases[] = {
        {"right", &GuiKelnoCtrl::onRightMouseDown, false},
        {"left", &GuiKelnoCtrl::onMouseDown, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chat->makeFirstResponder();
        (view->*c.handler)(press);
        EXPECT_EQ(view->isFirstResponder(), c.takesFocus);
        EXPECT_EQ(view->isMouseLocked(0), c.takesFocus);
        view->onMouseUp(press);
    }
}

TEST_F(WorldViewControl, WheelStepsGoToTheWorldOnlyWhileShownAndAwake) {
    GuiKelnoCtrl* view = addWorldView(canvas, "view", 0, 0, 480, 320);
    GuiEvent event;
    mouseWheelDelta = 0;
    view->onMouseWheelUp(event);
    EXPECT_EQ(mouseWheelDelta, -1);
    view->onMouseWheelDown(event);
    view->onMouseWheelDown(event);
    EXPECT_EQ(mouseWheelDelta, 1);

    view->setVisible(false);
    EXPECT_TRUE(view->onMouseWheelUp(event));
    EXPECT_TRUE(view->onMouseWheelDown(event));
    EXPECT_EQ(mouseWheelDelta, 1);
    mouseWheelDelta = 0;
}

// --- waking, the game object and the current world view ----------------------------------------

TEST_F(WorldViewControl, WakingLogsOnceAndTakesTheFocus) {
    log.clear();
    GuiKelnoCtrl* view = addWorldView(nullptr, "view", 0, 0, 480, 320);
    view->active = false;
    canvas->addObject(view);
    EXPECT_TRUE(view->awake);
    EXPECT_TRUE(view->active);
    EXPECT_TRUE(view->isFirstResponder());
    EXPECT_TRUE(worldViewAwake());
    std::vector<testing_support::CapturedLine> woke;
    for (const auto& line : log.lines()) {
        if (line.text == "Talvoren has been activated!") woke.push_back(line);
    }
    ASSERT_EQ(woke.size(), 1u);
    EXPECT_EQ(woke[0].category, "engine");
    EXPECT_EQ(woke[0].red, 0);
    EXPECT_EQ(woke[0].green, 0.5);
    EXPECT_EQ(woke[0].blue, 0);

    // Already awake: nothing more happens.
    log.clear();
    EXPECT_FALSE(view->onWake());
    EXPECT_TRUE(log.texts("engine").empty());

    // Asleep, the world view no longer counts as awake.
    canvas->removeObject(view);
    EXPECT_FALSE(worldViewAwake());
    delete view;
}

TEST_F(WorldViewControl, WakingWithItsContainerTakesTheFocusAtTheNextPassUnlessAnotherControlHasIt) {
    // The container wakes after the view in it, so the view's wake cannot reach the canvas; the
    // next per-frame pass completes it, leaving a focus some other control took meanwhile.
    for (const bool otherTakesFocus : {false, true}) {
        SCOPED_TRACE(otherTakesFocus ? "chat bar focused first" : "nothing focused");
        GuiControl* container = addControl(nullptr, "container", 0, 0, 480, 320, modal);
        GuiKelnoCtrl* view = addWorldView(container, "view", 0, 0, 480, 320);
        GuiControl* chat = addControl(container, "chat", 0, 296, 480, 24, modal);
        canvas->addObject(container);
        ASSERT_TRUE(view->awake);
        // The container itself may hold it (its profile focuses on showing); that is taken over.
        EXPECT_FALSE(view->isFirstResponder());
        if (otherTakesFocus) chat->makeFirstResponder();
        view->onPreRender();
        EXPECT_EQ(canvas->firstresponder, otherTakesFocus ? chat : static_cast<GuiControl*>(view));
        // Taken or given up once: a later pass leaves the focus where it is.
        chat->makeFirstResponder();
        view->onPreRender();
        EXPECT_EQ(canvas->firstresponder, chat);
        canvas->clearControls();
    }
}

TEST_F(WorldViewControl, TwoControlsShareTheGameAndTheCurrentOneIsNeverAGoneControl) {
    // Which control goes first: the current one (made last) or the other.
    for (const bool currentGoesFirst : {true, false}) {
        SCOPED_TRACE(currentGoesFirst ? "current first" : "older first");
        ASSERT_EQ(currentGame, nullptr);
        ASSERT_EQ(settingsWorldView().worldView2D(), nullptr);
        auto* older = new GuiKelnoCtrl(TString("older"));
        TGame* game = currentGame;
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(settingsWorldView().worldView2D(), older);
        auto* newer = new GuiKelno3DCtrl(TString("newer"));
        EXPECT_EQ(currentGame, game);
        EXPECT_EQ(settingsWorldView().worldView2D(), newer);
        EXPECT_EQ(settingsWorldView().worldView3D(), nullptr);

        GuiKelnoCtrl* first = currentGoesFirst ? static_cast<GuiKelnoCtrl*>(newer) : older;
        GuiKelnoCtrl* remaining = currentGoesFirst ? older : static_cast<GuiKelnoCtrl*>(newer);
        delete first;
        EXPECT_EQ(currentGame, nullptr);
        EXPECT_EQ(settingsWorldView().worldView2D(), remaining);

        // Without a game the remaining control hands nothing to the world.
        canvas->addObject(remaining);
        EXPECT_TRUE(remaining->awake);
        EXPECT_FALSE(remaining->isFirstResponder());
        worldKeys().clear();
        GuiEvent key;
        key.keyCode = 'A';
        EXPECT_FALSE(remaining->onKeyDown(key));
        EXPECT_TRUE(worldKeys().empty());

        delete remaining;
        EXPECT_EQ(settingsWorldView().worldView2D(), nullptr);
        EXPECT_FALSE(worldViewAwake());
    }
}

// --- drawing -----------------------------------------------------------------------------------

TEST_F(WorldViewControl, HostedModeDrawsNeitherTheWorldNorTheChildren) {
    TDrawingPanelPixelBuffer panel{nullptr, 480, 320, 2, 0};
    TPanelInterface* previous = currentDrawingPanel();
    setCurrentDrawingPanel(&panel);
    Draw_Clip(0, 0, 480, 320);
    GuiKelnoCtrl* view = addWorldView(canvas, "view", 0, 0, 480, 320);
    auto* child = new Painter("child");
    child->bounds = {10, 10, 50, 50};
    child->clientBounds = {0, 0, 50, 50};
    view->addObject(child);

    const int framesBefore = frameCounter;
    view->onRender({0, 0});
    EXPECT_EQ(child->renders, 1);
    EXPECT_EQ(frameCounter, framesBefore + 1);  // Game_Draw counted a world frame

    hostState().hostedMode = true;
    view->onRender({0, 0});
    EXPECT_EQ(child->renders, 1);
    EXPECT_EQ(frameCounter, framesBefore + 1);
    setCurrentDrawingPanel(previous);
}

// --- the per-frame pass --------------------------------------------------------------------------

TEST_F(WorldViewControl, WorldDirtyRectanglesBecomeInvalidationsOfEveryView) {
    GuiControl* container = addControl(canvas, "container", 0, 0, 480, 320, modal);
    GuiKelnoCtrl* view = addWorldView(container, "view", 10, 20, 400, 300);
    struct Case {
        const char* name;
        int players;
        int dirtyPlayer;  // the player whose region holds the rectangle
        RectD expected;   // in canvas coordinates
    } cases[] = {
        // Tile (2, 3) of the level at map cell (0, 0), no scroll: 16 pixels a tile, from the
        // control's corner.
        {"one view", 1, 0, {10 + 32, 20 + 48, 16, 16}},
        // The second of two views lies in the right half of the control.
        {"second of two views", 2, 1, {10 + 200 + 32, 20 + 48, 16, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (static_cast<int>(players_.size()) < c.players) addLocalPlayer();
        for (TPlayer* player : players_) {
            player->updateViewArea();
            // What setViewTransform gives at map cell (0, 0) without scroll.
            player->viewTransform.setIdentity();
            player->viewTransform.scale(16);
            // A player made after the first repaints itself in the first one's view.
            player->worldDirtyRegion->clear();
        }
        canvas->takeUpdateRects();
        TPlayer* dirty = players_[c.dirtyPlayer];
        dirty->worldDirtyRegion->addRect({2, 3, 1, 1});
        view->onPreRender();
        const TRegion& update = canvas->getUpdateRegion();
        ASSERT_EQ(update.getCount(), 1);
        const RectD r = update.getRect(0);
        EXPECT_DOUBLE_EQ(r.x, c.expected.x);
        EXPECT_DOUBLE_EQ(r.y, c.expected.y);
        EXPECT_DOUBLE_EQ(r.width, c.expected.width);
        EXPECT_DOUBLE_EQ(r.height, c.expected.height);
        EXPECT_TRUE(dirty->worldDirtyRegion->isEmpty());
    }

    // Nothing dirty: nothing invalidated.
    canvas->takeUpdateRects();
    view->onPreRender();
    EXPECT_TRUE(canvas->getUpdateRegion().isEmpty());
}

// --- resizing ----------------------------------------------------------------------------------

TEST_F(WorldViewControl, OnlyAChangeOfPlaceOrSizeResizesEveryPlayersTileBuffers) {
    GuiKelnoCtrl* view = addWorldView(canvas, "view", 0, 0, 480, 320);
    TPlayer* first = addLocalPlayer();
    TPlayer* second = addLocalPlayer();
    struct Case {
        const char* name;
        Point2I position;
        Point2I extent;
        bool resizes;
    } cases[] = {
        {"same bounds", {0, 0}, {480, 320}, false},          {"moved only", {5, 0}, {480, 320}, true},
        {"moved back vertically", {5, 7}, {480, 320}, true}, {"wider", {5, 7}, {500, 320}, true},
        {"same again", {5, 7}, {500, 320}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A resized player reads its view area again, which never leaves the width negative.
        first->viewWidth = second->viewWidth = -1;
        view->resize(c.position, c.extent);
        EXPECT_EQ(first->viewWidth != -1, c.resizes);
        EXPECT_EQ(second->viewWidth != -1, c.resizes);
    }
}

}  // namespace
}  // namespace gui_kelno_ctrl_test

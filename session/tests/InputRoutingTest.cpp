/*
 * Checks the input and window paths that work through globals and hooks: the universe tick that
 * zeroes the pointer deltas, the function keys that ask scripts to open windows, the main window's
 * resize and the water height. The tests share InputWorld, whose constructor resets the bindings
 * and input globals and whose destructor clears them again. Results are read from those globals,
 * from the players or from a script object's event queue, so a test empties the queue before the
 * step it measures.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "client/Host.h"
#include "client/SessionState.h"
#include "client/settings/ClientOptions.h"
#include "graphics/TWindow.h"
#include "graphics/hooks.h"
#include "gui/GuiCanvas.h"
#include "player/TPlayer.h"
#include "script/TScriptUniverse.h"
#include "session/FrontEndInput.h"
#include "session/WorldViewInput.h"
#include "session/tests/InputTestSupport.h"
#include "testing/vm/VmTestWorld.h"
#include "view/PlayerView.h"
#include "vm/TQueuedEvent.h"
#include "vm/TScriptStateImpl.h"

// Everything below is local to this file (the tests build in unity batches).
namespace input_routing_test {

namespace {

using input_test::InputWorld;
using Texts = std::vector<std::string>;

// Moves, buttons, pointer ids and non-finite values on a real canvas:
// session_world.PointerRoutingOnCanvas.
class PointerRouting : public InputWorld {};

TEST_F(PointerRouting, TheUniverseTickZeroesTheDeltas) {
    testing_support::VmTestWorld world;
    // None of the three starts at zero, so the zeroes below can come from nothing but the tick.
    mouseWheelDelta = 3;
    mouseyaw = 1.5f;
    mousepitch = -2;
    world.universe()->tick();
    EXPECT_EQ(mouseWheelDelta, 0);
    EXPECT_EQ(mouseyaw, 0);
    EXPECT_EQ(mousepitch, 0);
}

TEST_F(PointerRouting, WindowRequestsNeedAMainCanvas) {
    testing_support::VmTestWorld world;
    TKelnoVar* catcher = world.addObject("catcher");
    catcher->createScriptState();
    auto* state = dynamic_cast<TScriptStateImpl*>(catcher->scriptState);
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(state->catchEvent("universe", "onOpenLogWindow", TString()));
    ASSERT_TRUE(state->catchEvent("universe", "onOpenPlayerList", TString()));
    // Whatever was queued during the set-up is dropped here, so the first check counts key events
    // alone.
    state->clearEventQueue();
    // Reading also empties the queue: each call returns the events since the call before, in the
    // order they arrived.
    auto queued = [state] {
        Texts names;
        for (int i = 0; i < state->queuedCount(); ++i)
            names.emplace_back(state->queuedAt(i)->eventName.text());
        state->clearEventQueue();
        return names;
    };

    // The first key press must find no canvas, so a leftover one stops the test here instead of
    // giving a misleading failure later.
    ASSERT_EQ(mainCanvas(), nullptr) << "a canvas left over from another test";
    EXPECT_TRUE(dispatchGameKey(123, true)) << "F12, without a main canvas";
    EXPECT_TRUE(queued().empty());
    EXPECT_TRUE(calls.empty());

    GuiCanvas canvas(nullptr);
    // Hidden first, so that cursorOn at the end shows the key presses brought the cursor back.
    canvas.setCursorVisible(false);
    EXPECT_TRUE(dispatchGameKey(113, true));
    EXPECT_TRUE(dispatchGameKey(123, true));
    // The names come back in lower case although they were caught with capitals; key 113 gives the
    // first and key 123 the second.
    EXPECT_EQ(queued(), (Texts{"onopenlogwindow", "onopenplayerlist"}));
    EXPECT_TRUE(canvas.cursorOn);
}

TEST_F(PointerRouting, ResizesOfTheMainWindowResizeThePlayersViewsAndTileBuffers) {
    // Secondary windows' canvases and the main canvas's extent: session_world.WindowResizes.
    // Two local players side by side: each takes its half of the screen anew and redraws in full.
    TPlayer first(1);
    TPlayer second(1);
    for (TPlayer* player : {&first, &second}) {
        localPlayers().add(static_cast<TKelnoVar*>(player));
        PlayerView::of(*player).redrawPending = false;
        // 999 and the cleared flag are marks the resize has to overwrite for both players.
        player->viewWidth = player->viewHeight = 999;
    }
    clock.setAbsoluteTime(1234.5);
    graphicsSession().onWindowResized(nullptr, 640, 480);
    // The players are locals of this test, so the list must let go of them before they are
    // destroyed.
    for (TPlayer* player : {&first, &second}) localPlayers().remove(static_cast<TKelnoVar*>(player));
    EXPECT_EQ(graphicsResetTime, 1234.5);
    for (TPlayer* player : {&first, &second}) {
        EXPECT_TRUE(PlayerView::of(*player).redrawPending);
        EXPECT_EQ(player->viewWidth, getScreenWidth() / 2);
        EXPECT_EQ(player->viewHeight, getScreenHeight());
    }
    // The second view begins where the first ends: on a screen 480 wide both are 240 wide and this
    // one starts at 240.
    EXPECT_EQ(second.viewX, getScreenWidth() / 2);
}

TEST_F(PointerRouting, WaterHeightThroughTheWindowHooks) {
    // Closing a window's canvas control: session_world.WindowResizes.
    waterheight = 0.75;
    EXPECT_EQ(graphicsSession().getWaterHeight(), 0.75);
    // The height is a global that outlives the test, so it goes back to 0.
    waterheight = 0;
}

}  // namespace

}  // namespace input_routing_test

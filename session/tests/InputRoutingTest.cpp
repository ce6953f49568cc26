#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "client/settings/ClientOptions.h"
#include "graphics/TWindow.h"
#include "graphics/hooks.h"
#include "script/TScriptUniverse.h"
#include "session/FrontEndInput.h"
#include "session/WorldViewInput.h"
#include "session/tests/InputTestSupport.h"
#include "testing/vm/VmTestWorld.h"
#include "vm/TQueuedEvent.h"
#include "vm/TScriptStateImpl.h"

// Everything below is local to this file (the tests build in unity batches).
namespace input_routing_test {

namespace {

using input_test::FakeCanvas;
using input_test::InputWorld;
using Texts = std::vector<std::string>;

class PointerRouting : public InputWorld {
protected:
    // Through the window layer's entry, as the shell's touches and the scripts arrive.
    static bool move(double x, double y, int pointer = 0, int kind = 5) {
        return front_end::dispatchMouseEvent(nullptr, pointer, kind, 3, 0, x, y, 0);
    }
};

TEST_F(PointerRouting, MovesAreOffsetsWhileTheCursorIsOnAndMouseLookWhileItIsOff) {
    FakeCanvas& canvas = addCanvas(nullptr);
    EXPECT_TRUE(move(100, 50));
    EXPECT_TRUE(move(130, 40));
    ASSERT_EQ(canvas.received.size(), 2u);
    EXPECT_EQ(canvas.received[0].first, 100);
    EXPECT_EQ(canvas.received[0].second, 50);
    EXPECT_EQ(canvas.received[1].first, 30);
    EXPECT_EQ(canvas.received[1].second, -10);
    EXPECT_EQ(canvas.received[1].deviceType, InputEvent::devicePointer);
    EXPECT_EQ(canvas.received[1].objectCode, InputEvent::objectBothAxes);
    EXPECT_EQ(mouseyaw, 0);

    canvas.received.clear();
    canvas.cursorOn = false;
    EXPECT_TRUE(move(100, 50)) << "mouse look takes it";
    EXPECT_FLOAT_EQ(mouseyaw, 1.0f);
    EXPECT_TRUE(move(130, 40));
    EXPECT_FLOAT_EQ(mouseyaw, 2.3f);
    EXPECT_FLOAT_EQ(mousepitch, 0.9f);
    ASSERT_EQ(canvas.received.size(), 2u);
    EXPECT_EQ(canvas.received[1].first, 130) << "absolute with the cursor off";
    EXPECT_EQ(canvas.received[1].second, 40);

    clientOptions().mouseSensitivity = 5;  // out of range: counts as 1
    clearKeyAndActionStates();
    move(50, 0, 0, 2);
    EXPECT_FLOAT_EQ(mouseyaw, 0.5f);

    // The platform's entry reaches the same road through the window's mapping (the identity
    // here: a main window whose screen transform was never set up).
    canvas.received.clear();
    TWindow window;
    setMainWindow(&window);
    deliverPointerMove(&window, 0, 7, 8, 0);
    deliverPointerButton(&window, 0, 3, true, 0x04);
    deliverPointerWheel(&window, 0, -1, 0);
    setMainWindow(nullptr);
    ASSERT_EQ(canvas.received.size(), 3u);
    EXPECT_EQ(canvas.received[0].first, 7);
    EXPECT_EQ(window.lastPointerX, 7) << "the window keeps the position once the event is delivered";
    EXPECT_EQ(window.lastPointerY, 8);
    EXPECT_EQ(canvas.received[1].objectCode, InputEvent::objectButton);
    EXPECT_EQ(canvas.received[1].keyCode, InputEvent::buttonRight);
    EXPECT_EQ(canvas.received[1].action, 1);
    EXPECT_EQ(canvas.received[1].modifiers, 0x04);
    EXPECT_EQ(canvas.received[2].objectCode, InputEvent::objectWheel);
    EXPECT_EQ(canvas.received[2].first, -1);
    // Without a main window the platform's entries do nothing.
    deliverPointerMove(nullptr, 0, 1, 1, 0);
    deliverPointerButton(nullptr, 0, 1, true, 0);
    deliverPointerWheel(nullptr, 0, 1, 0);
    EXPECT_EQ(canvas.received.size(), 3u);
}

TEST_F(PointerRouting, AxesButtonsWindowsAndPointerIds) {
    FakeCanvas& canvas = addCanvas(nullptr);
    *canvas.pointer(0) = Point2I{10, 20};
    move(80, 999, 0, 3);
    ASSERT_EQ(canvas.received.size(), 1u);
    EXPECT_EQ(canvas.received[0].objectCode, InputEvent::objectYAxis);
    EXPECT_EQ(canvas.received[0].first, 60) << "the vertical axis travels in the first value";

    struct ButtonCase {
        int button;
        uint16_t code;
        bool taken;
    };
    for (const ButtonCase& c :
         std::vector<ButtonCase>{{1, 256, true}, {3, 257, true}, {2, 258, false}, {7, 0, false}}) {
        canvas.received.clear();
        EXPECT_EQ(front_end::dispatchMouseEvent(nullptr, 0, 1, 1, c.button, 1.0, 0.0, 0x0C), c.taken)
            << c.button;
        ASSERT_EQ(canvas.received.size(), 1u);
        EXPECT_EQ(canvas.received[0].keyCode, c.code);
        EXPECT_EQ(canvas.received[0].objectCode, InputEvent::objectButton);
        EXPECT_EQ(canvas.received[0].action, 1);
        EXPECT_EQ(canvas.received[0].modifiers, 0x0C);
        EXPECT_EQ(canvas.received[0].first, 1.0f);
    }

    // A window no canvas shows: false, and mouse look never sees it.
    TWindow other;
    canvas.cursorOn = false;
    EXPECT_FALSE(front_end::dispatchMouseEvent(&other, 0, 5, 3, 0, 100, 100, 0));
    EXPECT_EQ(mouseyaw, 0);

    // A ninth pointer gets no record: its position counts as (0, 0), the canvas does not take
    // the move and it turns the mouse look.
    canvas.cursorOn = true;
    canvas.received.clear();
    EXPECT_TRUE(move(40, 20, 9));
    EXPECT_EQ(canvas.received[0].first, 40);
    EXPECT_FLOAT_EQ(mouseyaw, 0.4f);
    EXPECT_FLOAT_EQ(mousepitch, 0.2f);
}

TEST_F(PointerRouting, NonFiniteValuesNarrowSaturated) {
    FakeCanvas& canvas = addCanvas(nullptr);
    canvas.cursorOn = false;
    const double inf = std::numeric_limits<double>::infinity();
    move(std::nan(""), inf);
    move(-1e300, -inf);
    ASSERT_EQ(canvas.received.size(), 2u);
    EXPECT_EQ(canvas.received[0].first, 0.0f);
    EXPECT_EQ(canvas.received[0].second, std::numeric_limits<float>::max());
    EXPECT_EQ(canvas.received[1].first, -std::numeric_limits<float>::max());
    EXPECT_TRUE(std::isfinite(mouseyaw));
    EXPECT_TRUE(std::isfinite(mousepitch));
}

TEST_F(PointerRouting, TheUniverseTickZeroesTheDeltas) {
    testing_support::VmTestWorld world;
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
    state->clearEventQueue();
    auto queued = [state] {
        Texts names;
        for (int i = 0; i < state->queuedCount(); ++i)
            names.emplace_back(state->queuedAt(i)->eventName.text());
        state->clearEventQueue();
        return names;
    };

    EXPECT_TRUE(dispatchGameKey(123, true)) << "F12, without a main canvas";
    EXPECT_TRUE(queued().empty());
    EXPECT_TRUE(calls.empty()) << "not even the cursor";

    FakeCanvas& canvas = addCanvas(nullptr);
    canvas.cursorOn = false;
    EXPECT_TRUE(dispatchGameKey(113, true));
    EXPECT_TRUE(dispatchGameKey(123, true));
    EXPECT_EQ(queued(), (Texts{"onopenlogwindow", "onopenplayerlist"}));
    EXPECT_TRUE(canvas.cursorOn);
}

TEST_F(PointerRouting, ResizesOfTheMainWindowResizeThePlayersTileBuffers) {
    // Secondary windows' canvases and the main canvas's extent: session_world.WindowResizes.
    addLocalPlayer();
    TKelnoVar second("player2");
    localPlayers().add(&second);
    clock.setAbsoluteTime(1234.5);
    onWindowResized(nullptr, 640, 480);
    localPlayers().remove(&second);
    EXPECT_EQ(graphicsResetTime, 1234.5);
    EXPECT_EQ(calls, (Texts{"resize tiles player1", "resize tiles player2"}));
}

TEST_F(PointerRouting, WaterHeightThroughTheWindowHooks) {
    // Closing a window's canvas control: session_world.WindowResizes.
    waterheight = 0.75;
    EXPECT_EQ(getWaterHeight(), 0.75);
    waterheight = 0;
}

}  // namespace

}  // namespace input_routing_test

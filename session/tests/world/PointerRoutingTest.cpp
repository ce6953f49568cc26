// The pointer road on a real canvas: the window layer's records reach the main canvas as one input
// event each (moves as offsets from the canvas's pointer record while the cursor is on, mouse look
// while it is off), through the platform's entries too.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "client/settings/InputEvent.h"
#include "graphics/TWindow.h"
#include "gui/GuiControl.h"
#include "session/FrontEndInput.h"
#include "session/tests/world/LocalPlayerInput.h"

namespace session_pointer_routing_test {
namespace {

// The canvas's focused control: sees every event first and keeps it, and takes none, so the
// canvas itself decides.
class RecordingControl : public GuiControl {
public:
    RecordingControl() : GuiControl(TString("Recorder")) {}
    bool onInputEvent(const InputEvent& event) override {
        received.push_back(event);
        return false;
    }
    std::vector<InputEvent> received;
};

class PointerRoutingOnCanvas : public world_input_test::LocalPlayerInput {
protected:
    PointerRoutingOnCanvas() {
        mouseyaw = 0;
        mousepitch = 0;
        recorder = new RecordingControl;
        canvas->addObject(recorder);
        canvas->setFirstResponder(recorder);
    }
    ~PointerRoutingOnCanvas() override {
        mouseyaw = 0;
        mousepitch = 0;
    }
    // Through the window layer's entry, as the shell's touches and the scripts arrive.
    static bool move(double x, double y, int pointer = 0, int kind = 5) {
        return front_end::dispatchMouseEvent(nullptr, pointer, kind, 3, 0, x, y, 0);
    }
    std::vector<InputEvent>& received() { return recorder->received; }

    RecordingControl* recorder = nullptr;
};

TEST_F(PointerRoutingOnCanvas, MovesAreOffsetsWhileTheCursorIsOnAndMouseLookWhileItIsOff) {
    EXPECT_TRUE(move(100, 50));
    EXPECT_TRUE(move(130, 40));
    ASSERT_EQ(received().size(), 2u);
    EXPECT_EQ(received()[0].first, 100);
    EXPECT_EQ(received()[0].second, 50);
    EXPECT_EQ(received()[1].first, 30);
    EXPECT_EQ(received()[1].second, -10);
    EXPECT_EQ(received()[1].deviceType, InputEvent::devicePointer);
    EXPECT_EQ(received()[1].objectCode, InputEvent::objectBothAxes);
    EXPECT_EQ(canvas->getPointerPosition(0).x, 130);
    EXPECT_EQ(canvas->getPointerPosition(0).y, 40);
    EXPECT_EQ(mouseyaw, 0);

    received().clear();
    canvas->cursorOn = false;
    EXPECT_TRUE(move(100, 50)) << "mouse look takes it";
    EXPECT_FLOAT_EQ(mouseyaw, 1.0f);
    EXPECT_TRUE(move(130, 40));
    EXPECT_FLOAT_EQ(mouseyaw, 2.3f);
    EXPECT_FLOAT_EQ(mousepitch, 0.9f);
    ASSERT_EQ(received().size(), 2u);
    EXPECT_EQ(received()[1].first, 130) << "absolute with the cursor off";
    EXPECT_EQ(received()[1].second, 40);

    clientOptions().mouseSensitivity = 5;  // out of range: counts as 1
    clearKeyAndActionStates();
    move(50, 0, 0, 2);
    EXPECT_FLOAT_EQ(mouseyaw, 0.5f);

    // The platform's entry reaches the same road through the window's mapping (the identity
    // here: a main window whose screen transform was never set up).
    received().clear();
    TWindow window;
    setMainWindow(&window);
    deliverPointerMove(&window, 0, 7, 8, 0);
    deliverPointerButton(&window, 0, 3, true, 0x04);
    deliverPointerWheel(&window, 0, -1, 0);
    setMainWindow(nullptr);
    ASSERT_EQ(received().size(), 3u);
    EXPECT_EQ(received()[0].first, 7);
    EXPECT_EQ(window.lastPointerX, 7) << "the window keeps the position once the event is delivered";
    EXPECT_EQ(window.lastPointerY, 8);
    EXPECT_EQ(received()[1].objectCode, InputEvent::objectButton);
    EXPECT_EQ(received()[1].keyCode, InputEvent::buttonRight);
    EXPECT_EQ(received()[1].action, 1);
    EXPECT_EQ(received()[1].modifiers, 0x04);
    EXPECT_EQ(received()[2].objectCode, InputEvent::objectWheel);
    EXPECT_EQ(received()[2].first, -1);
    // Without a main window the platform's entries do nothing.
    deliverPointerMove(nullptr, 0, 1, 1, 0);
    deliverPointerButton(nullptr, 0, 1, true, 0);
    deliverPointerWheel(nullptr, 0, 1, 0);
    EXPECT_EQ(received().size(), 3u);
}

TEST_F(PointerRoutingOnCanvas, AxesButtonsWindowsAndPointerIds) {
    canvas->setPointerPosition(0, Point2I{10, 20});
    move(80, 999, 0, 3);
    ASSERT_EQ(received().size(), 1u);
    EXPECT_EQ(received()[0].objectCode, InputEvent::objectYAxis);
    EXPECT_EQ(received()[0].first, 60) << "the vertical axis travels in the first value";
    EXPECT_EQ(canvas->getPointerPosition(0).y, 80);

    struct ButtonCase {
        int button;
        uint16_t code;
        bool taken;
    };
    for (const ButtonCase& c :
         std::vector<ButtonCase>{{1, 256, true}, {3, 257, true}, {2, 258, false}, {7, 0, false}}) {
        received().clear();
        EXPECT_EQ(front_end::dispatchMouseEvent(nullptr, 0, 1, 1, c.button, 1.0, 0.0, 0x0C), c.taken)
            << c.button;
        ASSERT_EQ(received().size(), 1u);
        EXPECT_EQ(received()[0].keyCode, c.code);
        EXPECT_EQ(received()[0].objectCode, InputEvent::objectButton);
        EXPECT_EQ(received()[0].action, 1);
        EXPECT_EQ(received()[0].modifiers, 0x0C);
        EXPECT_EQ(received()[0].first, 1.0f);
    }

    // A window no canvas shows: false, and mouse look never sees it.
    TWindow other;
    canvas->cursorOn = false;
    received().clear();
    EXPECT_FALSE(front_end::dispatchMouseEvent(&other, 0, 5, 3, 0, 100, 100, 0));
    EXPECT_TRUE(received().empty());
    EXPECT_EQ(mouseyaw, 0);

    // A ninth pointer gets no record: its position counts as (0, 0), the canvas does not take
    // the move and it turns the mouse look.
    canvas->cursorOn = true;
    for (int id = 1; id < GuiCanvas::kMaxPointers; ++id) canvas->setPointerPosition(id, Point2I{5, 5});
    ASSERT_EQ(canvas->pointerCount(), GuiCanvas::kMaxPointers);
    received().clear();
    EXPECT_TRUE(move(40, 20, 9));
    ASSERT_EQ(received().size(), 1u);
    EXPECT_EQ(received()[0].first, 40);
    EXPECT_FLOAT_EQ(mouseyaw, 0.4f);
    EXPECT_FLOAT_EQ(mousepitch, 0.2f);
}

TEST_F(PointerRoutingOnCanvas, WithTheCursorOffThePlatformsMovesStillPlaceThePointer) {
    TWindow window;
    setMainWindow(&window);
    canvas->cursorOn = false;
    struct Case {
        float x, y;
        Point2I at;
    };
    // Within the canvas (640 x 480); NaN, which the window's mapping spreads to both, counts as 0.
    for (const Case& c : {Case{120, 70, {120, 70}}, Case{-5, 1e9f, {0, 479}}, Case{std::nanf(""), 3, {0, 0}},
                          Case{700.5f, 12.75f, {639, 12}}}) {
        SCOPED_TRACE(c.x);
        deliverPointerMove(&window, 0, c.x, c.y, 0);
        EXPECT_EQ(canvas->getPointerPosition(0).x, c.at.x);
        EXPECT_EQ(canvas->getPointerPosition(0).y, c.at.y);
    }
    EXPECT_NE(mouseyaw, 0) << "the moves are still mouse look";
    deliverPointerMove(&window, 2, 33, 44, 0);
    EXPECT_EQ(canvas->getPointerPosition(2).x, 33) << "each pointer its own record";
    EXPECT_EQ(canvas->getPointerPosition(0).y, 12);
    // A script's move takes the window layer's road alone: the record stays.
    front_end::dispatchMouseEvent(nullptr, 0, 5, 3, 0, 200, 200, 0);
    EXPECT_EQ(canvas->getPointerPosition(0).x, 639);
    setMainWindow(nullptr);
}

TEST_F(PointerRoutingOnCanvas, NonFiniteValuesNarrowSaturated) {
    canvas->cursorOn = false;
    const double inf = std::numeric_limits<double>::infinity();
    move(std::nan(""), inf);
    move(-1e300, -inf);
    ASSERT_EQ(received().size(), 2u);
    EXPECT_EQ(received()[0].first, 0.0f);
    EXPECT_EQ(received()[0].second, std::numeric_limits<float>::max());
    EXPECT_EQ(received()[1].first, -std::numeric_limits<float>::max());
    EXPECT_TRUE(std::isfinite(mouseyaw));
    EXPECT_TRUE(std::isfinite(mousepitch));
}

}  // namespace
}  // namespace session_pointer_routing_test

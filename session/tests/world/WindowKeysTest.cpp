// The key road on a real canvas: the platform's key records reach the main canvas's focused
// control as one input event each, a control that takes a key keeps the game keys and key states
// in step, and hosted Ctrl+letter presses nobody took become emoticons.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/FileIndex.h"
#include "base/FolderScan.h"
#include "base/hooks.h"
#include "client/SessionState.h"
#include "client/settings/GameKeys.h"
#include "client/settings/InputEvent.h"
#include "client/settings/TControlBinding.h"
#include "graphics/TWindow.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControl.h"
#include "script/TKelnoVar.h"
#include "session/FrontEndInput.h"
#include "session/WindowKeys.h"
#include "testing/ScopedValue.h"
#include "testing/TempDir.h"

namespace {

// Building from the explicit length keeps the whole text, so a NUL inside it would not cut a
// comparison short.
std::string str(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

// The canvas's focused control: keeps every raw event it is given and takes them while
// `takesKeys` is set.
class RecordingControl : public GuiControl {
public:
    RecordingControl() : GuiControl(TString("Recorder")) {}
    bool onInputEvent(const InputEvent& event) override {
        // Recorded before the answer is given, so a refused event counts as delivered too and the
        // tests can tell reaching the control from being taken by it.
        received.push_back(event);
        return takesKeys;
    }
    std::vector<InputEvent> received;
    bool takesKeys = false;
};

class WindowKeysOnCanvas : public ::testing::Test {
protected:
    WindowKeysOnCanvas() {
        // Bindings and key states outlive a single test, so each one starts from the default
        // bindings with no key held.
        removeAllControlBindings();
        initDefaultControlBindings();
        clearKeyAndActionStates();
        canvas = new GuiCanvas(nullptr);
        canvas->pin();
        recorder = new RecordingControl;
        canvas->addObject(recorder);
        canvas->setFirstResponder(recorder);
    }
    ~WindowKeysOnCanvas() override {
        // The list holds a raw pointer, and the player member is destroyed only after this body
        // has run, so the entry must go first. Tests that never added a player have null here.
        if (player) localPlayers().remove(player.get());
        canvas->unpin();
        delete canvas;
        clearKeyAndActionStates();
    }

    // Call it once per test: a second call would destroy the first player while the list still
    // points to it.
    TKelnoVar* addLocalPlayer() {
        player = std::make_unique<TKelnoVar>("player1");
        localPlayers().add(player.get());
        return player.get();
    }

    GuiCanvas* canvas = nullptr;
    RecordingControl* recorder = nullptr;
    std::unique_ptr<TKelnoVar> player;
    // Holds the host state for the length of a test, since the hosted mode test switches
    // hostedMode on and does not switch it back itself.
    ScopedValue<HostState> platform_{hostState()};
};

TEST_F(WindowKeysOnCanvas, KeyRecordsReachTheMainCanvas) {
    ASSERT_EQ(GuiCanvas::getCanvasForWindow(nullptr), canvas) << "the main canvas";
    struct Case {
        int code;
        uint16_t arrives;
    };
    // The codes 16, 17 and 18 arrive as 160, 162 and 164, and 65 passes unchanged. The last case
    // keeps just the low 16 bits: 0x12345 & 0xFFFF = 0x2345.
    for (const Case& c : std::vector<Case>{{16, 160}, {17, 162}, {18, 164}, {65, 65}, {0x12345, 0x2345}}) {
        recorder->received.clear();
        deliverKeyEvent(1, c.code, "x", 0x01);
        ASSERT_EQ(recorder->received.size(), 1u);
        const InputEvent& e = recorder->received[0];
        EXPECT_EQ(e.keyCode, c.arrives) << c.code;
        EXPECT_EQ(e.deviceType, InputEvent::deviceKeyboard);
        EXPECT_EQ(e.action, 1);
        EXPECT_EQ(e.pointerId, 0);
        EXPECT_EQ(e.objectCode, 0);
        EXPECT_EQ(e.trailing, -1);
        EXPECT_EQ(e.modifiers, 0x01);
        EXPECT_EQ(str(e.text), "x");
    }
    recorder->takesKeys = true;
    EXPECT_TRUE(dispatchWindowKeyEvent(nullptr, 1, 65, 0, "", 0)) << "the control took it";
    recorder->received.clear();
    // The recorder still takes keys here, so a false result can't come from a refusal by the main
    // canvas.
    TWindow noCanvas;
    EXPECT_FALSE(dispatchWindowKeyEvent(&noCanvas, 1, 65, 0, "", 0)) << "no canvas";
    EXPECT_TRUE(recorder->received.empty()) << "a window without a canvas never reaches the main one";
}

TEST_F(WindowKeysOnCanvas, HostedCtrlLettersBecomeEmoticons) {
    testing_support::TempDir images;
    // The extension is upper case on purpose: the chat text expected at the end has it in lower
    // case.
    images.write("emoticon_kiss.PNG", "x");
    clearFileIndex();
    registerFile(nullptr, TString(images.path().c_str()), "emoticon_kiss.PNG", 1, 1, false);
    TKelnoVar* p = addLocalPlayer();

    // Each refused call breaks one condition, and the chat is checked once after them all, so none
    // of them may have written to it.
    EXPECT_FALSE(dispatchWindowKeyEvent(nullptr, 1, 'K', 0x04, "", -1)) << "outside hosted mode";
    hostState().hostedMode = true;
    EXPECT_FALSE(dispatchWindowKeyEvent(nullptr, 1, '1', 0x04, "", -1)) << "a digit is never an emoticon";
    EXPECT_FALSE(dispatchWindowKeyEvent(nullptr, 1, 'J', 0x04, "", -1)) << "no such image";
    EXPECT_FALSE(dispatchWindowKeyEvent(nullptr, 2, 'K', 0x04, "", -1)) << "a release";
    EXPECT_FALSE(dispatchWindowKeyEvent(nullptr, 1, 'K', 0x01, "", -1)) << "without Ctrl";
    EXPECT_EQ(str(p->getMemberString("chat")), "");
    recorder->takesKeys = true;
    EXPECT_TRUE(dispatchWindowKeyEvent(nullptr, 1, 'K', 0x08, "", -1));
    EXPECT_EQ(str(p->getMemberString("chat")), "") << "a control that takes the key keeps it";
    recorder->takesKeys = false;
    // The control refuses the key this time, yet the result is true: turning the press into an
    // emoticon counts as taking it.
    EXPECT_TRUE(dispatchWindowKeyEvent(nullptr, 1, 'K', 0x08, "", -1));
    EXPECT_EQ(str(p->getMemberString("chat")), "e:emoticon_kiss.png");
    clearFileIndex();
}

TEST_F(WindowKeysOnCanvas, ReleasesAControlTookStillClearTheKeyState) {
    // A release the world view never sees (a control took it) is still recorded by the key road.
    recorder->takesKeys = true;
    setKeyState('W', true);
    // The release below is sent as 16 but has to clear 160, the translated code, for isShiftDown
    // to turn false.
    setKeyState(160, true);
    deliverKeyEvent(2, 'W', "", 0);
    deliverKeyEvent(2, 16, "", 0);
    EXPECT_EQ(recorder->received.size(), 2u);
    EXPECT_FALSE(isKeyDown('W'));
    EXPECT_FALSE(isShiftDown());
    deliverKeyEvent(1, 'W', "", 0);
    EXPECT_FALSE(isKeyDown('W')) << "presses are recorded by the world view only";
}

TEST_F(WindowKeysOnCanvas, TabReachesSwitchToChatWhenTheCanvasTakesIt) {
    recorder->takesKeys = true;
    deliverKeyEvent(1, 9, "", 0);
    ASSERT_EQ(recorder->received.size(), 1u);
    EXPECT_EQ(recorder->received[0].keyCode, 9);
    // The fixture cleared all states, so this game key can be down only through the Tab press,
    // even though the control took it.
    EXPECT_TRUE(isGameKeyDown(8, false));
}

}  // namespace

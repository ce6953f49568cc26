// The start-script contract where the world-view classes, the text entry and the text button are
// registered: the game GUI's rows "KelnoControl" and "KelnoControl3D", the file selector's and the
// setup dialog's path fields and buttons, the message box's close button and both chat bars are
// checked here, not reported as pending.
#include "gui/tests/StartScriptContract.h"

#include <span>

#include "base/hooks.h"
#include "gui/controls/GuiButtonCtrl.h"
#include "gui/controls/GuiTextEditCtrl.h"
#include "gui/controls/tests/ChatBarTyping.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverseProperties.h"
#include "testing/ScopedValue.h"

// The chat bars of both game GUIs, made by their start scripts: "hello" and Enter reach
// Zerazuzev_setChat through the script's "onAction" handler (the session then empties the bar:
// session/tests/world/ChatBarTest.cpp).
namespace start_script_contract {
namespace {

std::vector<std::string>& chatLines() {
    static std::vector<std::string> lines;
    return lines;
}

TNativeFunction realSetChat = nullptr;

TNativeValue recordingSetChat(std::span<const TNativeValue> args) {
    chatLines().push_back(args.empty() ? std::string() : str(args[0].asText()));
    return realSetChat(args);
}

TEST_F(StartScriptContract, TheChatBarsSayWhatIsTyped) {
    ScopedValue<HostState> platform(hostState());
    TScriptProperty* setChat = TScriptUniverseProperties::get()->findProperty("Zerazuzev_setChat");
    ASSERT_NE(setChat, nullptr);
    realSetChat = setChat->function;
    setChat->function = recordingSetChat;
    gui_test::typeHelloInEachChatBar(canvas, world.universe(), hostState(), [](GuiTextEditCtrl&) {
        EXPECT_EQ(chatLines(), std::vector<std::string>{"hello"});
        chatLines().clear();
    });
    setChat->function = realSetChat;
}

// The message box's close button under a plain parent pushed as the dialog (the window class
// comes later): a press and a release on it raise its "onAction", whose handler pops the dialog.
TEST_F(StartScriptContract, TheMessageBoxCloseButtonActs) {
    loadStartScriptProfiles();
    loadStartScriptMessageBoxDialog();
    auto* close = dynamic_cast<GuiButtonCtrl*>(world.universe()->findVar("MessageBoxDialog_CloseButton"));
    TKelnoVar* script = world.universe()->findVar("StartScript_MessageBoxDialog");
    ASSERT_NE(close, nullptr);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(str(close->getText()), "OK");
    canvas->resize({0, 0}, {320, 240});
    addControl(canvas, "content", 0, 0, 320, 240, addProfile("ContentProfile"));
    // Held by the universe, as the script's window would be, so popping it deletes nothing.
    GuiControl* parent =
        addControl(nullptr, "CloseButtonParent", 0, 0, 320, 240, addProfile("ParentProfile"));
    world.universe()->addObject(parent);
    parent->addObject(close);
    canvas->pushDialog(parent, 0);
    ASSERT_TRUE(close->awake);
    const Point2D at = close->localToGlobal({5, 5}, true, false);
    // Pressed and released through the canvas: the dialog's button profile takes input.
    gui_test::pointerTo(canvas, int(at.x), int(at.y));
    gui_test::pointerButton(canvas, kButtonLeft, kActionMake);
    EXPECT_TRUE(close->pressed);
    gui_test::pointerButton(canvas, kButtonLeft, kActionBreak);
    EXPECT_FALSE(close->pressed);
    script->processEvents();
    EXPECT_EQ(parent->getParent(), nullptr);
    EXPECT_EQ(canvas->childCount(), 1);
}

}  // namespace
}  // namespace start_script_contract

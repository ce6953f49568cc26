// The chat bars of both game GUIs, made by their start scripts on the real controls: "hello" and
// Enter reach the session's chat through the script's "onAction" handler, and the session empties
// the bar of the GUI in use (hosted: the 3D one).
#include <gtest/gtest.h>

#include "base/hooks.h"
#include "gui/controls/tests/ChatBarTyping.h"
#include "gui/tests/GuiTestSupport.h"
#include "testing/ScopedValue.h"

namespace session_chat_bar_test {
namespace {

using gui_test::str;

class ChatBars : public gui_test::GuiFixture {
protected:
    ~ChatBars() override { gui_test::releaseScriptControls(world.universe()); }

    ScopedValue<HostState> platform_{hostState()};
};

TEST_F(ChatBars, EnterEmptiesTheBarOfTheGuiInUse) {
    gui_test::typeHelloInEachChatBar(canvas, world.universe(), hostState(),
                                     [](GuiTextEditCtrl& bar) { EXPECT_EQ(str(bar.getText()), ""); });
}

}  // namespace
}  // namespace session_chat_bar_test

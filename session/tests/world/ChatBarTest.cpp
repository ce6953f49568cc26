// The chat bars of both game GUIs, made by their start scripts on the real controls: "hello" and
// Enter reach the session's chat through the script's "onAction" handler, and the session empties
// the bar of the GUI in use (hosted: the 3D one).
#include <gtest/gtest.h>

#include <vector>

#include "base/THashList.h"
#include "base/hooks.h"
#include "client/StartScripts.h"
#include "gui/GuiEvents.h"
#include "gui/controls/GuiTextEditCtrl.h"
#include "gui/tests/GuiTestSupport.h"
#include "script/TScriptUniverse.h"
#include "session/FirstGui.h"
#include "testing/ScopedHooks.h"

namespace session_chat_bar_test {
namespace {

using gui_test::str;

class ChatBars : public gui_test::GuiFixture {
protected:
    ~ChatBars() override {
        gui_test::releaseScriptControls(world.universe());
    }

    ScopedHooks<PlatformHooks> platform_{platformHooks()};
};

TEST_F(ChatBars, EnterEmptiesTheBarOfTheGuiInUse) {
    loadStartScriptProfiles();
    runStoredStartScript("StartScript_KelnoGui");
    loadStartScriptKelnoGui3D();
    const struct {
        const char* bar;
        const char* script;
        bool hosted;
    } rows[] = {{"ChatBar", "StartScript_KelnoGui", false}, {"ChatBar3D", "StartScript_KelnoGui3D", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bar);
        platform_->hostedMode = row.hosted;
        auto* bar = dynamic_cast<GuiTextEditCtrl*>(world.universe()->findVar(row.bar));
        TKelnoVar* script = world.universe()->findVar(row.script);
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(script, nullptr);
        GuiControl* container = bar->getParent();
        ASSERT_NE(container, nullptr);
        canvas->addObject(container);
        bar->setVisible(true);
        bar->makeFirstResponder();
        ASSERT_EQ(canvas->firstresponder, bar);
        for (const char* key : {"h", "e", "l", "l", "o"}) {
            gui_test::keyRecord(canvas, uint16_t(key[0] - 'a' + 'A'), kActionMake, 0, TString(key));
        }
        EXPECT_EQ(str(bar->getText()), "hello");
        EXPECT_TRUE(gui_test::keyRecord(canvas, 13, kActionMake));
        script->processEvents();
        EXPECT_EQ(str(bar->getText()), "");
        canvas->removeObject(container);
    }
}

}  // namespace
}  // namespace session_chat_bar_test

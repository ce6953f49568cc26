// Typing into the chat bars of both game GUIs as a player does: the start scripts make the bars,
// each bar's container goes on the canvas with the bar focused, "hello" and Enter are typed, and
// the bar's script handles its events. What the typing should have caused is the caller's check.
#pragma once

#include <gtest/gtest.h>

#include "base/hooks.h"
#include "client/StartScripts.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiEvents.h"
#include "gui/controls/GuiTextEditCtrl.h"
#include "gui/tests/GuiTestSupport.h"
#include "script/TScriptUniverse.h"

namespace gui_test {

// `check(bar)` runs after the Enter of each bar: "ChatBar" of the 2D GUI, then "ChatBar3D"
// of the hosted one (hosted mode set on `host` while it is typed in).
template <class Check>
void typeHelloInEachChatBar(GuiCanvas* canvas, TScriptUniverse* universe, HostState& host, Check check) {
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
        host.hostedMode = row.hosted;
        auto* bar = dynamic_cast<GuiTextEditCtrl*>(universe->findVar(row.bar));
        TKelnoVar* script = universe->findVar(row.script);
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(script, nullptr);
        GuiControl* container = bar->getParent();
        ASSERT_NE(container, nullptr);
        canvas->addObject(container);
        bar->setVisible(true);
        bar->makeFirstResponder();
        ASSERT_EQ(canvas->firstresponder, bar);
        for (const char* key : {"h", "e", "l", "l", "o"}) {
            keyRecord(canvas, uint16_t(key[0] - 'a' + 'A'), kActionMake, 0, TString(key));
        }
        EXPECT_EQ(str(bar->getText()), "hello");
        EXPECT_TRUE(keyRecord(canvas, 13, kActionMake));
        script->processEvents();
        check(*bar);
        canvas->removeObject(container);
    }
}

}  // namespace gui_test

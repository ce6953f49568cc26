// The browser placeholder: made by class name from a script, its "url" accepted and read as "",
// and its drawing that of a plain control.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "graphics/tests/RecordingPanel.h"
#include "gui/shell/GuiBrowserCtrl.h"
#include "gui/shell/tests/ShellScriptFixture.h"
#include "gui/tests/DrawingTestSupport.h"
#include "script/TProperties.h"
#include "script/TScriptUniverse.h"

namespace browser_test {
namespace {

using gui_test::str;

class BrowserScript : public shell_script_test::ShellScriptFixture {
protected:
    std::string var(const char* name) {
        TKelnoVar* v = world.universe()->findVar(name);
        return v ? std::string(v->readString().text()) : "<none>";
    }
};

TEST_F(BrowserScript, AUrlIsAcceptedAndReadAsEmpty) {
    // The url is read once before it is written and once after, so "before" and "after" together
    // show that the write goes through without changing what is read.
    runScript(make("b", "GuiBrowserCtrl") + "name \"before\"\n" + read("b", "url") + "assign\n" +
              assign("b", "url", "pushs \"http://example.org/\"") + "name \"after\"\n" + read("b", "url") +
              "assign\n" +
              // The control's own members still work.
              assign("b", "visible", "pushn 0") + "name \"shown\"\n" + read("b", "visible") + "assign\n");
    auto* browser = dynamic_cast<GuiBrowserCtrl*>(world.universe()->findVar("b"));
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->classTable, GuiBrowserCtrl::table());
    EXPECT_EQ(str(browser->getObjectType()), "GuiBrowserCtrl");
    EXPECT_EQ(str(GuiBrowserCtrl::table()->parentName), "GuiControl");
    EXPECT_EQ(var("before"), "");
    EXPECT_EQ(var("after"), "");
    // The script writes the number 0, yet the property reads back as the text "false"; the next
    // check looks at the field itself.
    EXPECT_EQ(var("shown"), "false");
    EXPECT_FALSE(browser->visible);
}

class Browser : public drawing_test::RecordedGuiFixture {};

// Drawn, sized and placed as a plain control with the same profile.
TEST_F(Browser, DrawsAsAPlainControl) {
    GuiControlProfile* look = addProfile("BrowserProfile");
    // Fill and border give both controls something to draw, so the comparison below has calls to
    // work on.
    look->opaque = true;
    look->fillColor = {250, 250, 250, 255};
    look->border = 1;
    look->borderColor = {0, 0, 0, 255};
    auto* browser = new GuiBrowserCtrl(TString("browser"));
    auto* plain = new GuiControl(TString("plain"));
    std::vector<std::vector<std::pair<std::string, std::vector<double>>>> drawn;
    // The cast gives the braced list one element type; a GuiBrowserCtrl* beside a GuiControl*
    // would not compile here.
    for (GuiControl* c : {static_cast<GuiControl*>(browser), plain}) {
        c->setProfile(look);
        canvas->addObject(c);
        c->resize({10, 10}, {200, 100});
        // Cleared after adding and resizing, so the recording holds just what onRender draws. Both
        // controls share place and size, which lets their coordinates be compared directly.
        panel.clear();
        c->onRender({10, 10});
        drawn.emplace_back();
        for (const PanelCall& call : panel.calls) drawn.back().push_back({str(call.operation), call.values});
    }
    // Two empty recordings would also be equal, so the comparison needs this check first.
    EXPECT_FALSE(drawn[0].empty());
    EXPECT_EQ(drawn[0], drawn[1]);
    EXPECT_EQ(browser->getExtent().x, 200);
}

}  // namespace
}  // namespace browser_test

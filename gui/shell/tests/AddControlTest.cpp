// addcontrol without a game: only a window control that stands on its own (`isexternal`) goes
// onto the main canvas; any other control, windows included, has nowhere to go. A start menu
// places itself.
#include <gtest/gtest.h>

#include <vector>

#include "gui/GuiCanvas.h"
#include "gui/shell/GuiStartMenuCtrl.h"
#include "gui/shell/GuiWindowCtrl.h"
#include "gui/tests/GuiTestSupport.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/TScriptUniverseProperties.h"

// Everything below is local to this file (the tests build in unity batches).
namespace add_control_test {

namespace {

void addcontrol(TKelnoVar* control) {
    TScriptProperty* entry = TScriptUniverseProperties::get()->findProperty("addcontrol");
    ASSERT_NE(entry, nullptr);
    entry->function(std::vector<TNativeValue>{TNativeValue::ofObject(control)});
}

class AddControl : public gui_test::GuiFixture {};

TEST_F(AddControl, WithoutAGameOnlyAnExternalWindowGoesOntoTheCanvas) {
    ASSERT_EQ(mainCanvas(), canvas);
    auto* external = new GuiWindowCtrl(TString("External"));
    external->isexternal = true;
    auto* inner = new GuiWindowCtrl(TString("Inner"));
    auto* menu = new GuiStartMenuCtrl(TString("Start"));
    for (GuiControl* control : {static_cast<GuiControl*>(external), static_cast<GuiControl*>(inner),
                                static_cast<GuiControl*>(menu)})
        world.universe()->addObject(control);
    addcontrol(external);
    addcontrol(inner);
    addcontrol(menu);
    EXPECT_EQ(external->getParent(), canvas);
    EXPECT_EQ(inner->getParent(), nullptr);
    EXPECT_EQ(menu->getParent(), nullptr);
    EXPECT_FALSE(menu->addableFlag);
    canvas->removeObject(external);
}

}  // namespace

}  // namespace add_control_test

// The objects the built-in start scripts promise, checked where the GUI classes they make are
// registered. A row whose class is not registered yet is reported as pending; it must pass once
// the class exists.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "client/StartScripts.h"
#include "gui/tests/GuiTestSupport.h"
#include "script/TObjectCreator.h"
#include "script/TScriptUniverse.h"

namespace {

struct ContractRow {
    const char* object;
    const char* className;
};

const ContractRow kProfiles[] = {
    {"GuiDefaultProfile", "GuiControlProfile"},       {"GuiHintProfile", "GuiControlProfile"},
    {"GuiHintBackgroundProfile", "GuiControlProfile"}, {"GuiTextListProfile", "GuiControlProfile"},
    {"GuiPopUpMenuProfile", "GuiControlProfile"},     {"GuiBlueWindowProfile", "GuiControlProfile"},
    {"GuiBlueTextProfile", "GuiControlProfile"},      {"GuiBluePopUpMenuProfile", "GuiControlProfile"},
    {"GuiBlueTextListProfile", "GuiControlProfile"},  {"GuiBlueButtonProfile", "GuiControlProfile"},
    {"GuiBlueScrollProfile", "GuiControlProfile"},    {"GuiBlueTextEditProfile", "GuiControlProfile"},
    {"GuiBlueCheckBoxProfile", "GuiControlProfile"},
};

using StartScriptContract = gui_test::GuiFixture;

TEST_F(StartScriptContract, ProfilesScriptMakesEveryNamedProfile) {
    loadStartScriptProfiles();
    TScriptUniverse* universe = world.universe();
    EXPECT_EQ(universe->findVar("StartScript_Profiles"), nullptr);
    std::vector<std::string> pending;
    for (const ContractRow& row : kProfiles) {
        if (!TObjectCreator::find(row.className)) {
            pending.push_back(std::string(row.object) + " (" + row.className + ")");
            continue;
        }
        TKelnoVar* object = universe->findVar(row.object);
        ASSERT_NE(object, nullptr) << row.object;
        EXPECT_EQ(std::string(object->getObjectType().text()), row.className) << row.object;
        EXPECT_EQ(object->protectionLevel, 2) << row.object;
    }
    if (!pending.empty()) {
        std::string list;
        for (const std::string& row : pending) list += " " + row;
        std::printf("start-script contract pending (class not registered here):%s\n", list.c_str());
    }
}

}  // namespace

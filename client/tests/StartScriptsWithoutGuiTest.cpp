// Every start script in a build without any GUI class (the client's tests install nothing above
// the client): each `new` of a missing class gives the VM's one "is not existing" line, the rest of
// its block is skipped, and no object of the control's name appears (the session would take a plain
// variable of that name for the control).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/StartScripts.h"
#include "script/TScriptUniverse.h"
#include "testing/vm/VmTestWorld.h"

namespace start_scripts_without_gui_test {
namespace {

TEST(StartScriptsWithoutGui, EachMissingClassGivesOneLineAndNoObjectOfItsName) {
    testing_support::VmTestWorld world;
    struct Case {
        const char* script;
        void (*run)();
        // The classes of the `new`s that run, in order (the profiles stop after the first).
        std::vector<std::string> missing;
        std::vector<const char*> names;
    } cases[] = {
        {"Profiles",
         loadStartScriptProfiles,
         {"GuiControlProfile"},
         {"GuiDefaultProfile", "GuiHintProfile", "GuiBlueCheckBoxProfile"}},
        {"MessageBoxDialog",
         loadStartScriptMessageBoxDialog,
         {"GuiControl", "GuiWindowCtrl", "GuiControl", "GuiMLTextCtrl", "GuiButtonCtrl", "GuiWindowCtrl",
          "GuiControl", "GuiMLTextCtrl"},
         {"MessageBoxDialog", "MessageBoxDialog_Window", "MessageBoxDialog_Back", "MessageBoxDialog_Text",
          "MessageBoxDialog_CloseButton", "StartConnectMessage", "StartConnectMessage_Back",
          "StartConnectMessage_Text"}},
        {"SelectFileDialog",
         loadStartScriptSelectFileDialog,
         {"GuiWindowCtrl", "GuiTextCtrl", "GuiPopUpMenuCtrl", "GuiButtonCtrl", "GuiScrollCtrl",
          "GuiTextListCtrl", "GuiTextCtrl", "GuiTextEditCtrl", "GuiCheckBoxCtrl", "GuiButtonCtrl",
          "GuiButtonCtrl"},
         {"FileSelector_Window", "FileSelector_SearchLabel", "FileSelector_SearchBox",
          "FileSelector_UpButton", "FileSelector_FilesScroll", "FileSelector_Files",
          "FileSelector_FilenameLabel", "FileSelector_FilenameEdit", "FileSelector_HiddenToggle",
          "FileSelector_CancelButton", "FileSelector_SelectButton"}},
        {"SetupDialog",
         [] { runStoredStartScript("StartScript_SetupDialog"); },
         {"GuiControl", "GuiTextCtrl", "GuiTextEditCtrl", "GuiButtonCtrl"},
         {"SetupDialog_Back", "SetupDialog_Label", "SetupDialog_PathEdit", "SetupDialog_InstallButton"}},
        {"KelnoGui",
         [] { runStoredStartScript("StartScript_KelnoGui"); },
         {"GuiControl", "GuiKelnoCtrl", "GuiTextEditCtrl"},
         {"GUIContainer", "KelnoControl", "ChatBar"}},
        {"KelnoGui3D",
         loadStartScriptKelnoGui3D,
         {"GuiControl", "GuiKelno3DCtrl", "GuiTextEditCtrl"},
         {"GUIContainer", "KelnoControl3D", "ChatBar3D"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        world.clearDebugMessages();
        c.run();
        const std::vector<std::string>& messages = world.debugMessages();
        ASSERT_EQ(messages.size(), c.missing.size());
        for (size_t i = 0; i < c.missing.size(); ++i) {
            const std::string expected = "Couldn't create object: type " + c.missing[i] + " is not existing";
            EXPECT_EQ(messages[i].substr(0, expected.size()), expected) << messages[i];
        }
        for (const char* name : c.names) EXPECT_EQ(world.universe()->findVar(name), nullptr) << name;
    }
}

}  // namespace
}  // namespace start_scripts_without_gui_test

// The objects the built-in start scripts promise, checked where the GUI classes they make are
// registered. A row whose class is not registered yet is reported as pending; it must pass once
// the class exists. Until then its `new` may only leave the VM's "is not existing" line and no
// object of the row's name.
//
// The cases themselves live here: every test program that registers GUI classes includes this
// header from exactly one file (gui_tests, gui_controls_tests and gui_shell_tests), so each
// program checks the rows its own classes make.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "base/THashList.h"
#include "client/StartScriptData.h"
#include "client/StartScripts.h"
#include "gui/GuiControl.h"
#include "gui/tests/GuiTestSupport.h"
#include "script/TObjectCreator.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "vm/TCompiledScript.h"
#include "vm/TEventFunction.h"

namespace start_script_contract {
namespace {

using gui_test::str;

struct ContractRow {
    const char* object;
    const char* className;
    const char* profile;  // null: not part of the contract
    const char* parent;   // null: no parent named in the contract
};

const ContractRow kProfiles[] = {
    {"GuiDefaultProfile", "GuiControlProfile", nullptr, nullptr},
    {"GuiHintProfile", "GuiControlProfile", nullptr, nullptr},
    {"GuiHintBackgroundProfile", "GuiControlProfile", nullptr, nullptr},
    {"GuiTextListProfile", "GuiControlProfile", nullptr, nullptr},
    {"GuiPopUpMenuProfile", "GuiControlProfile", nullptr, nullptr},
    {"GuiBlueWindowProfile", "GuiControlProfile", nullptr, nullptr},
    {"GuiBlueTextProfile", "GuiControlProfile", nullptr, nullptr},
    {"GuiBluePopUpMenuProfile", "GuiControlProfile", nullptr, nullptr},
    {"GuiBlueTextListProfile", "GuiControlProfile", nullptr, nullptr},
    {"GuiBlueButtonProfile", "GuiControlProfile", nullptr, nullptr},
    {"GuiBlueScrollProfile", "GuiControlProfile", nullptr, nullptr},
    {"GuiBlueTextEditProfile", "GuiControlProfile", nullptr, nullptr},
    {"GuiBlueCheckBoxProfile", "GuiControlProfile", nullptr, nullptr},
    {"GuiKelnoProfile", "GuiControlProfile", nullptr, nullptr},
};

const ContractRow kMessageBox[] = {
    {"MessageBoxDialog", "GuiControl", nullptr, nullptr},
    {"MessageBoxDialog_Window", "GuiWindowCtrl", nullptr, "MessageBoxDialog"},
    {"MessageBoxDialog_Text", "GuiMLTextCtrl", nullptr, "MessageBoxDialog_Window"},
    {"MessageBoxDialog_CloseButton", "GuiButtonCtrl", nullptr, "MessageBoxDialog_Window"},
    {"StartConnectMessage", "GuiWindowCtrl", nullptr, nullptr},
    {"StartConnectMessage_Text", "GuiMLTextCtrl", nullptr, "StartConnectMessage"},
};

const ContractRow kFileSelector[] = {
    {"FileSelector_Window", "GuiWindowCtrl", "GuiBlueWindowProfile", nullptr},
    {"FileSelector_SearchLabel", "GuiTextCtrl", "GuiBlueTextProfile", "FileSelector_Window"},
    {"FileSelector_SearchBox", "GuiPopUpMenuCtrl", "GuiBluePopUpMenuProfile", "FileSelector_Window"},
    {"FileSelector_UpButton", "GuiButtonCtrl", "GuiBlueButtonProfile", "FileSelector_Window"},
    {"FileSelector_FilesScroll", "GuiScrollCtrl", "GuiBlueScrollProfile", "FileSelector_Window"},
    {"FileSelector_Files", "GuiTextListCtrl", "GuiBlueTextListProfile", "FileSelector_FilesScroll"},
    {"FileSelector_FilenameLabel", "GuiTextCtrl", "GuiBlueTextProfile", "FileSelector_Window"},
    {"FileSelector_FilenameEdit", "GuiTextEditCtrl", "GuiBlueTextEditProfile", "FileSelector_Window"},
    {"FileSelector_HiddenToggle", "GuiCheckBoxCtrl", "GuiBlueCheckBoxProfile", "FileSelector_Window"},
    {"FileSelector_CancelButton", "GuiButtonCtrl", "GuiBlueButtonProfile", "FileSelector_Window"},
    {"FileSelector_SelectButton", "GuiButtonCtrl", "GuiBlueButtonProfile", "FileSelector_Window"},
};

const ContractRow kSetup[] = {
    {"SetupDialog_Back", "GuiControl", nullptr, nullptr},
    {"SetupDialog_PathEdit", "GuiTextEditCtrl", nullptr, "SetupDialog_Back"},
};

const ContractRow kGameGui[] = {
    {"GUIContainer", "GuiControl", "GuiKelnoProfile", nullptr},
    {"KelnoControl", "GuiKelnoCtrl", "GuiKelnoProfile", "GUIContainer"},
    {"ChatBar", "GuiTextEditCtrl", nullptr, "GUIContainer"},
};

const ContractRow kGameGui3D[] = {
    {"GUIContainer", "GuiControl", "GuiKelnoProfile", nullptr},
    {"KelnoControl3D", "GuiKelno3DCtrl", "GuiKelnoProfile", "GUIContainer"},
    {"ChatBar3D", "GuiTextEditCtrl", nullptr, "GUIContainer"},
};

class StartScriptContract : public gui_test::GuiFixture {
protected:
    ~StartScriptContract() override {
        if (!pending_.empty()) {
            std::string list;
            for (const std::string& row : pending_) list += " " + row;
            std::printf("start-script contract pending (class not registered here):%s\n", list.c_str());
        }
        releaseScriptControls();
    }

    void releaseScriptControls() { gui_test::releaseScriptControls(world.universe()); }

    // Every row whose class exists: the object, of that class, protection 2, its profile, and
    // under its parent when the parent exists too. Rows of missing classes are noted as pending,
    // and nothing of their name exists (the client would take it for the control).
    template <size_t N>
    void checkRows(const ContractRow (&rows)[N]) {
        TScriptUniverse* universe = world.universe();
        for (const ContractRow& row : rows) {
            SCOPED_TRACE(row.object);
            if (!TObjectCreator::find(row.className)) {
                pending_.push_back(std::string(row.object) + " (" + row.className + ")");
                pendingClasses_.insert(row.className);
                EXPECT_EQ(universe->findVar(row.object), nullptr);
                continue;
            }
            TKelnoVar* object = universe->findVar(row.object);
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(str(object->getObjectType()), row.className);
            EXPECT_EQ(object->protectionLevel, 2);
            auto* control = dynamic_cast<GuiControl*>(object);
            if (row.profile) {
                ASSERT_NE(control, nullptr);
                GuiControlProfile* profile = control->getProfile();
                ASSERT_NE(profile, nullptr);
                EXPECT_EQ(str(profile->name), row.profile);
            }
            auto* parent = row.parent ? dynamic_cast<GuiControl*>(universe->findVar(row.parent)) : nullptr;
            if (parent) {
                ASSERT_NE(control, nullptr);
                EXPECT_EQ(control->parentControl, parent);
            }
        }
    }

    // The start-script object is registered, protection 2, and its code holds a function for
    // each "object.event".
    void checkHandlers(const char* scriptObject, const std::vector<std::string>& handlers) {
        SCOPED_TRACE(scriptObject);
        TKelnoVar* object = world.universe()->findVar(scriptObject);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->protectionLevel, 2);
        ASSERT_NE(object->scriptState, nullptr);
        TCompiledScript* code = vm::asCompiledScript(object->scriptState->compiledScript);
        ASSERT_NE(code, nullptr);
        std::vector<std::string> found;
        for (int i = 0; i < code->eventFunctionCount(); ++i) {
            const TEventFunction* f = code->eventFunctionAt(i);
            found.push_back(str(f->objectName) + "." + str(f->eventName));
        }
        for (const std::string& handler : handlers) {
            EXPECT_NE(std::find(found.begin(), found.end(), handler), found.end()) << handler;
        }
    }

    // The scripts' only messages: the VM's "is not existing" line of a pending class, and every
    // pending class gave one.
    void expectOnlyPendingClassMessages() {
        const std::string prefix = "Couldn't create object: type ";
        std::set<std::string> reported;
        for (const std::string& line : world.debugMessages()) {
            const size_t end = line.find(" is not existing");
            const bool missingType = line.rfind(prefix, 0) == 0 && end != std::string::npos;
            EXPECT_TRUE(missingType) << line;
            if (!missingType) continue;
            const std::string type = line.substr(prefix.size(), end - prefix.size());
            EXPECT_EQ(pendingClasses_.count(type), 1u) << line;
            reported.insert(type);
        }
        EXPECT_EQ(reported, pendingClasses_);
    }

    std::vector<std::string> pending_;
    std::set<std::string> pendingClasses_;
};

TEST_F(StartScriptContract, ProfilesScriptMakesEveryNamedProfile) {
    loadStartScriptProfiles();
    EXPECT_EQ(world.universe()->findVar("StartScript_Profiles"), nullptr);
    checkRows(kProfiles);
    // The game GUI's profile takes input (the container is stretched, the world view can have
    // the focus); the template every other profile copies does not.
    auto* kelno = dynamic_cast<GuiControlProfile*>(world.universe()->findVar("GuiKelnoProfile"));
    auto* fallback = dynamic_cast<GuiControlProfile*>(world.universe()->findVar("GuiDefaultProfile"));
    ASSERT_NE(kelno, nullptr);
    ASSERT_NE(fallback, nullptr);
    EXPECT_TRUE(kelno->modal);
    EXPECT_FALSE(kelno->focusOnShow);
    EXPECT_FALSE(fallback->modal);
    expectOnlyPendingClassMessages();
}

// Every profile of the script has a font: the template carries one and the others copy it when
// they are made (the message box's own text and the buttons set theirs). Without a size the text
// is drawn at the smallest one.
TEST_F(StartScriptContract, ProfilesScriptGivesEveryProfileAFont) {
    loadStartScriptProfiles();
    for (const ContractRow& row : kProfiles) {
        auto* profile = dynamic_cast<GuiControlProfile*>(world.universe()->findVar(row.object));
        if (!profile) continue;  // a class not registered here: the contract rows report it
        SCOPED_TRACE(row.object);
        EXPECT_FALSE(profile->fontType.isEmpty());
        EXPECT_GE(profile->fontSize, 10);
    }
}

TEST_F(StartScriptContract, DialogScriptsMakeTheirControlsAndHandlers) {
    loadStartScriptProfiles();
    loadStartScriptMessageBoxDialog();
    loadStartScriptSelectFileDialog();
    runStoredStartScript("StartScript_SetupDialog");
    checkRows(kMessageBox);
    checkRows(kFileSelector);
    checkRows(kSetup);
    checkHandlers("StartScript_MessageBoxDialog",
                  {"MessageBoxDialog_CloseButton.onAction", "MessageBoxDialog_Window.onCloseQuery"});
    checkHandlers(
        "StartScript_SelectFileDialog",
        {"FileSelector_Window.onCloseQuery", "FileSelector_CancelButton.onAction",
         "FileSelector_Files.onSelect", "FileSelector_Files.onDblClick", "FileSelector_FilenameEdit.onAction",
         "FileSelector_SelectButton.onAction", "FileSelector_SearchBox.onSelect",
         "FileSelector_UpButton.onAction", "FileSelector_HiddenToggle.onAction"});
    checkHandlers("StartScript_SetupDialog", {"SetupDialog_InstallButton.onAction"});
    expectOnlyPendingClassMessages();
}

TEST_F(StartScriptContract, GameGuiScriptsMakeTheirControlsAndHandlers) {
    loadStartScriptProfiles();
    runStoredStartScript("StartScript_KelnoGui");
    checkRows(kGameGui);
    checkHandlers("StartScript_KelnoGui", {"ChatBar.onAction"});
    loadStartScriptKelnoGui3D();
    checkRows(kGameGui3D);
    checkHandlers("StartScript_KelnoGui3D", {"ChatBar3D.onAction"});
    expectOnlyPendingClassMessages();
}

TEST_F(StartScriptContract, TheFileSelectorsCloseHandlersHideItsWindow) {
    // The close query, then Cancel, reach the window the script made where the window class is
    // registered, else a stand-in; the same for the script's own button.
    loadStartScriptProfiles();
    loadStartScriptSelectFileDialog();
    checkRows(kFileSelector);
    expectOnlyPendingClassMessages();
    world.clearDebugMessages();
    TKelnoVar* script = world.universe()->findVar("StartScript_SelectFileDialog");
    ASSERT_NE(script, nullptr);
    struct Case {
        const char* sender;
        const char* event;
    } cases[] = {{"FileSelector_Window", "onCloseQuery"}, {"FileSelector_CancelButton", "onAction"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sender);
        std::vector<GuiControl*> made;
        const auto controlNamed = [&](const char* name) -> GuiControl* {
            if (auto* found = dynamic_cast<GuiControl*>(world.universe()->findVar(TString(name))))
                return found;
            made.push_back(new GuiControl(TString(name)));
            world.universe()->addObject(made.back());
            return made.back();
        };
        GuiControl* window = controlNamed("FileSelector_Window");
        GuiControl* sender = controlNamed(c.sender);
        window->setVisible(true);
        sender->triggerEvent(c.event, "");
        script->processEvents();
        EXPECT_FALSE(window->visible);
        for (GuiControl* control : made) {
            world.universe()->removeObject(control);
            delete control;
        }
    }
    EXPECT_TRUE(world.debugMessages().empty());
}

}  // namespace
}  // namespace start_script_contract

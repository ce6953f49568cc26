// The shell's on-screen keyboard as the text-entry tests see it: what it was asked, in order
// ("target NAME", "target none", "open TEXT KIND", "dismiss"), and the control it would give the
// next typed line to. A fixture puts one behind the PlatformShell seam (testing/ScopedSeam.h).
#pragma once

#include <string>
#include <vector>

#include "base/TString.h"
#include "client/hooks.h"
#include "gui/GuiControl.h"
#include "gui/tests/GuiTestSupport.h"

namespace keyboard_double {

struct Keyboard : PlatformShell {
    static inline GuiControl* target = nullptr;
    static inline std::vector<std::string> calls;

    // Forgets the last test's target and calls.
    static void reset() {
        target = nullptr;
        calls.clear();
    }

    void setVirtualKeyboardControl(GuiControl* control) override {
        target = control;
        calls.push_back(control ? "target " + gui_test::str(control->name) : "target none");
    }
    void openVirtualKeyboard(const TString& text, const TString& kind) override {
        calls.push_back("open " + gui_test::str(text) + " " + gui_test::str(kind));
    }
    void dismissVirtualKeyboard() override { calls.push_back("dismiss"); }

    // The shell's side of a typed line: the target is forgotten, then takes the line; without a
    // target the line is dropped.
    static bool type(const std::string& line) {
        GuiControl* control = target;
        if (!control) return false;
        target = nullptr;
        control->onVirtualKeyboardText(TString(line.data(), int(line.size())));
        return true;
    }
};

}  // namespace keyboard_double

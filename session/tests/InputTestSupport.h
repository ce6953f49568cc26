// The world of the input-routing tests that still run on fakes: a plain script object as the local player (no
// view of its own), fake world-view controls for the focus test, and one list of what each fake was asked to
// do. The keys, buttons, pointer and maps on real objects: tests/world/.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/TList.h"
#include "base/hooks.h"
#include "client/hooks.h"
#include "client/settings/GameKeys.h"
#include "client/settings/InputEvent.h"
#include "client/settings/TControlBinding.h"
#include "client/settings/hooks.h"
#include "graphics/hooks.h"
#include "script/TKelnoVar.h"
#include "script/hooks.h"
#include "session/Session.h"
#include "testing/ControllableClock.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/script/ForwardingScriptActors.h"

namespace input_test {

inline std::string str(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

// Stand-in for a GUI control in the focus test.
struct FakeControl {
    std::string name;
    std::string className = "GuiControl";
    bool firstResponder = false;
    FakeControl* focused = nullptr;
};

class InputWorld : public ::testing::Test {
public:
    InputWorld();
    ~InputWorld() override;

    // The fake local player (a plain object) in the local players list.
    TKelnoVar* addLocalPlayer();
    // The 2D world view holds the keyboard, or a control inside it does.
    void focusWorldView();
    void focusInside(FakeControl& control);

    // What the fakes were asked, in order, e.g. "event 10 left", "action leftmouse 3.5 2",
    // "send leftmouse 3.5 2", "universe onOpenLogWindow".
    std::vector<std::string> calls;
    std::vector<std::string> callsStartingWith(const std::string& prefix) const;

    std::unique_ptr<TKelnoVar> player;
    bool connected = false;
    FakeControl worldView{"WorldView", "GuiKelnoCtrl"};
    FakeControl* view2D = nullptr;
    testing_support::ControllableClock clock{1000.0};

    static InputWorld* current;

private:
    ScopedValue<TString> baseNetwork_{currentServerName()};
    ScopedValue<HostState> platform_{hostState()};
    struct FakeServer final : GameServer {
        bool hasClient() override { return current->connected; }
    } server_;
    ScopedSeam<GameServer> serverSeam_{server_};
    // The fake controls' focus and names, and the fake 2D world view.
    struct FakeFocus final : SettingsGui, SettingsWorldView {
        bool isFirstResponder(GuiControl* c) override;
        GuiControl* focusedControlWithin(GuiControl* c) override;
        TString controlName(GuiControl* c) override;
        TString controlClassName(GuiControl* c) override;
        GuiControl* worldView2D() override;
    } focus_;
    ScopedSeam<SettingsGui> settingsGui_{focus_};
    ScopedSeam<SettingsWorldView> settingsViews_{focus_};
};

}  // namespace input_test

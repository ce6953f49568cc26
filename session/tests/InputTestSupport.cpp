#include "session/tests/InputTestSupport.h"

#include "script/TScriptUniverse.h"
#include "session/WorldViewInput.h"
#include "session/tests/InputReset.h"

namespace input_test {

InputWorld* InputWorld::current = nullptr;

namespace {

FakeCanvas* canvasOf(GuiCanvas* canvas) {
    return reinterpret_cast<FakeCanvas*>(canvas);
}
GuiCanvas* asCanvas(FakeCanvas* canvas) {
    return reinterpret_cast<GuiCanvas*>(canvas);
}
FakeControl* controlOf(GuiControl* control) {
    return reinterpret_cast<FakeControl*>(control);
}

void record(const std::string& call) {
    InputWorld::current->calls.push_back(call);
}

}  // namespace

InputWorld::InputWorld() {
    current = this;
    session_test::resetInputStates();
}

GuiCanvas* InputWorld::FakeGuiCore::mainCanvas() {
    for (auto& c : current->canvases) {
        if (!c->window) return asCanvas(c.get());
    }
    return nullptr;
}

void InputWorld::FakeGuiCore::setCursorVisible(GuiCanvas* c, bool on) {
    if (!c) return;
    canvasOf(c)->cursorOn = on;
    record(std::string("cursor ") + (on ? "on" : "off"));
}

bool InputWorld::FakeFocus::isFirstResponder(GuiControl* c) {
    return controlOf(c)->firstResponder;
}

GuiControl* InputWorld::FakeFocus::focusedControlWithin(GuiControl* c) {
    return reinterpret_cast<GuiControl*>(controlOf(c)->focused);
}

TString InputWorld::FakeFocus::controlName(GuiControl* c) {
    return TString(controlOf(c)->name.c_str());
}

TString InputWorld::FakeFocus::controlClassName(GuiControl* c) {
    return TString(controlOf(c)->className.c_str());
}

GuiControl* InputWorld::FakeFocus::worldView2D() {
    return reinterpret_cast<GuiControl*>(current->view2D);
}

InputWorld::~InputWorld() {
    if (player) localPlayers().remove(player.get());
    removeAllControlBindings();
    clearKeyAndActionStates();
    mouseWheelDelta = 0;
    current = nullptr;
}

FakeCanvas& InputWorld::addCanvas(TWindow* window) {
    canvases.push_back(std::make_unique<FakeCanvas>());
    canvases.back()->window = window;
    return *canvases.back();
}

TKelnoVar* InputWorld::addLocalPlayer() {
    player = std::make_unique<TKelnoVar>("player1");
    localPlayers().add(player.get());
    return player.get();
}

void InputWorld::focusWorldView() {
    view2D = &worldView;
    worldView.firstResponder = true;
    worldView.focused = &worldView;
}

void InputWorld::focusInside(FakeControl& control) {
    view2D = &worldView;
    worldView.firstResponder = false;
    worldView.focused = &control;
    control.firstResponder = true;
}

std::vector<std::string> InputWorld::callsStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& call : calls) {
        if (call.starts_with(prefix)) found.push_back(call);
    }
    return found;
}

}  // namespace input_test

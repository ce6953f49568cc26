/*
 * Holds the shared fixture's set-up and tear-down and the fake focus answers the input code gets
 * in place of a real GUI. A test picks a focus state with focusWorldView or focusInside; FakeFocus
 * then reads it back from the FakeControl structs, finding the world view through the static
 * current pointer.
 */
#include "session/tests/InputTestSupport.h"

#include "script/TScriptUniverse.h"
#include "session/WorldViewInput.h"
#include "session/tests/InputReset.h"

namespace input_test {

InputWorld* InputWorld::current = nullptr;

namespace {

// Fake controls travel as GuiControl pointers and are cast back here, so FakeFocus may be handed
// nothing but pointers that began as a FakeControl.
FakeControl* controlOf(GuiControl* control) {
    return reinterpret_cast<FakeControl*>(control);
}

}  // namespace

InputWorld::InputWorld() {
    // The members, seams included, are built before this body runs; from here on the fakes can
    // reach the fixture.
    current = this;
    session_test::resetInputStates();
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
    // Taken off the list before the unique_ptr frees the player, so the list never holds a dead
    // pointer.
    if (player) localPlayers().remove(player.get());
    removeAllControlBindings();
    clearKeyAndActionStates();
    mouseWheelDelta = 0;
    current = nullptr;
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
    // The world view gives up first responder but still reports the inner control as the focused
    // one within it.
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

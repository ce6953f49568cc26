#include "gui/controls/GuiKelnoCtrl.h"

#include <algorithm>
#include <vector>

#include "base/CachedDowncast.h"
#include "base/Log.h"
#include "base/TList.h"
#include "base/hooks.h"
#include "client/GameState.h"
#include "client/SessionState.h"
#include "client/WorldViewKey.h"
#include "client/hooks.h"
#include "gui/ClientServices.h"
#include "gui/GuiCanvas.h"
#include "gui/controls/hooks.h"
#include "player/TPlayer.h"
#include "scriptlib/TRegion.h"
#include "scriptlib/TTransform2D.h"
#include "view/PlayerView.h"

namespace {

// The live world-view controls in the order they were made; the last one made is the current
// one unless it went first. A handful at most, so a plain vector.
std::vector<GuiKelnoCtrl*>& liveControls() {
    static std::vector<GuiKelnoCtrl*> controls;
    return controls;
}

GuiKelnoCtrl* current = nullptr;

bool isFunctionKey(int code) {
    return code >= 112 && code <= 135;
}

void resizeEveryLocalPlayersTileBuffers() {
    TList& players = localPlayers();
    for (int i = 0; i < players.count(); ++i) {
        if (TPlayer* player = cachedDowncast<TPlayer>(static_cast<TKelnoVar*>(players.get(i))))
            PlayerView::of(*player).resizeView();
    }
}

}  // namespace

GuiKelnoCtrl* currentWorldViewControl() {
    return current;
}

bool worldViewAwake() {
    return current && current->awake;
}

GuiKelnoCtrl::GuiKelnoCtrl(const TString& name) : GuiControl(name) {
    classTable = table();
    liveControls().push_back(this);
    current = this;
    worldViewGame().createGame();
}

GuiKelnoCtrl::~GuiKelnoCtrl() {
    worldViewGame().deleteGame();
    std::vector<GuiKelnoCtrl*>& controls = liveControls();
    controls.erase(std::remove(controls.begin(), controls.end(), this), controls.end());
    // Whoever asks for the world view afterwards (the view area, addcontrol, the focus tests)
    // must not reach a control that is gone.
    if (current == this) current = controls.empty() ? nullptr : controls.back();
}

void GuiKelnoCtrl::resize(Point2I position, Point2I extent) {
    const bool samePosition = position.x == bounds.x && position.y == bounds.y;
    const bool sameExtent = extent.x == bounds.width && extent.y == bounds.height;
    GuiControl::resize(position, extent);
    // The players' views follow the control's place on the screen, so a move alone counts too.
    if (!samePosition || !sameExtent) resizeEveryLocalPlayersTileBuffers();
}

void GuiKelnoCtrl::onRender(Point2I offset) {
    // Hosted, another program draws the world and whatever lies over it.
    if (hostedMode()) return;
    if (currentGame) worldViewGame().draw(currentGame);
    renderChildControls(offset);
}

bool GuiKelnoCtrl::onWake() {
    if (!GuiControl::onWake()) return false;
    setActive(true);
    logMessage("Talvoren has been activated!", 0, 0.5, 0, "engine");
    if (currentGame) {
        makeFirstResponder();
        focusPending = !isFirstResponder();
    }
    return true;
}

void GuiKelnoCtrl::takePendingFocus() {
    focusPending = false;
    if (!currentGame) return;
    GuiCanvas* root = getRootCanvas();
    if (!root) return;
    // A container around the view may hold it; any other control keeps it.
    GuiControl* owner = root->firstresponder;
    if (owner && owner != this && !isDescendantOf(owner)) return;
    makeFirstResponder();
}

void GuiKelnoCtrl::onPreRender() {
    if (focusPending) takePendingFocus();
    // Every local player: a split-screen view that is not the first one repaints as well. Each
    // view lies at its own place inside the control.
    TList& players = localPlayers();
    for (int i = 0; i < players.count(); ++i) {
        auto* player = dynamic_cast<TPlayer*>(static_cast<TKelnoVar*>(players.get(i)));
        if (!player || !player->worldDirtyRegion || player->worldDirtyRegion->isEmpty()) continue;
        TRegion& region = *player->worldDirtyRegion;
        player->setViewTransform();
        const TTransform2D& view = player->viewTransform;
        const Point2D origin = localToGlobal({0, 0}, true, false);
        const double offsetX = static_cast<double>(player->viewX) - origin.x;
        const double offsetY = static_cast<double>(player->viewY) - origin.y;
        for (int r = 0; r < region.getCount(); ++r) {
            const RectD world = region.getRect(r);
            double x1 = world.x;
            double y1 = world.y;
            double x2 = world.x + world.width;
            double y2 = world.y + world.height;
            view.transformPoint(x1, y1);
            view.transformPoint(x2, y2);
            invalidateRect(RectD{x1 + offsetX, y1 + offsetY, x2 - x1, y2 - y1}, false);
        }
        region.clear();
    }
}

bool GuiKelnoCtrl::onInputEvent(const InputEvent& event) {
    if (event.deviceType != InputEvent::devicePointer || event.keyCode != InputEvent::buttonOther)
        return GuiControl::onInputEvent(event);
    // The middle button belongs to the world alone: handled even without a game, so the canvas
    // does nothing further with it.
    if (currentGame)
        worldViewGame().mouseButton(1, event.action == InputEvent::actionPress, 1, event.modifiers);
    return true;
}

void GuiKelnoCtrl::onMouseUp(const GuiEvent& event) {
    if (currentGame) worldViewGame().mouseButton(0, false, event.clickCount, event.modifiers);
    GuiControl::onMouseUp(event);
}

void GuiKelnoCtrl::onMouseDown(const GuiEvent& event) {
    if (currentGame) worldViewGame().mouseButton(0, true, event.clickCount, event.modifiers);
    makeFirstResponder();
    GuiControl::onMouseDown(event);
}

void GuiKelnoCtrl::onMouseMove(const GuiEvent& event) {
    if (currentGame) worldViewGame().updateMapTooltip(currentGame);
    GuiControl::onMouseMove(event);
}

bool GuiKelnoCtrl::onMouseWheelUp(const GuiEvent& event) {
    if (!visible || !awake) return true;
    // Wheel up counts down in the world's wheel counter.
    if (currentGame) worldViewGame().mouseWheel(false);
    return GuiControl::onMouseWheelUp(event);
}

bool GuiKelnoCtrl::onMouseWheelDown(const GuiEvent& event) {
    if (!visible || !awake) return true;
    if (currentGame) worldViewGame().mouseWheel(true);
    return GuiControl::onMouseWheelDown(event);
}

void GuiKelnoCtrl::onRightMouseDown(const GuiEvent& event) {
    if (currentGame) worldViewGame().mouseButton(2, true, event.clickCount, event.modifiers);
}

void GuiKelnoCtrl::onRightMouseUp(const GuiEvent& event) {
    if (currentGame) worldViewGame().mouseButton(2, false, event.clickCount, event.modifiers);
}

bool GuiKelnoCtrl::onKeyDown(const GuiEvent& event) {
    // Function keys reach the world from the top of the tree, whichever control has the focus;
    // taking them here as well would hand them over twice.
    if (!isFunctionKey(event.keyCode) && currentGame && guiClientServices().gameKeyDown(event)) return true;
    return GuiControl::onKeyDown(event);
}

bool GuiKelnoCtrl::onKeyUp(const GuiEvent& event) {
    if (currentGame) worldViewGame().keyUp(worldViewKeyOf(event));
    return GuiControl::onKeyUp(event);
}

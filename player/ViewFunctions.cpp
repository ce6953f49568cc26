// The script functions and variables over the local player's keys and view: the game keys
// (keydown and its kin, which report nothing while a built-in game screen is open), the pointer
// on screen relative to the view, the view's focus point, world-to-screen positions and the
// screen size. Without a local player they do nothing and read empty (screenx and screeny -1).
// Numbers come from scripts: NaN and infinities read as 0 where they would be stored.
#include "player/ViewFunctions.h"

#include <cmath>
#include <span>

#include "base/CachedDowncast.h"
#include "base/MathUtil.h"
#include "base/hooks.h"
#include "client/Host.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "client/settings/GameKeys.h"
#include "client/settings/hooks.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControl.h"
#include "player/LocalTPlayer.h"
#include "player/TPlayer.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"

namespace {

using Args = std::span<const TNativeValue>;

// screenx and screeny without a local player.
constexpr int32_t kNoScreenPosition = -1;
// Tiles per level side on a map.
constexpr double kMapLevelTiles = 64.0;

double finiteOrZero(double value) {
    return std::isfinite(value) ? value : 0.0;
}

// The pause screen, the map or the weapon list: the game keys belong to that screen.
bool builtInScreenOpen(const TPlayer* player) {
    if (player->playState != PlayState::menuOpen) return false;
    return player->menuPage == MenuPage::pause || player->menuPage == MenuPage::map ||
           player->menuPage == MenuPage::itemList;
}

// --- keys ---------------------------------------------------------------------------------------

bool gameActionDown(int action, bool focusTest) {
    if (focusTest && !isWorldViewFocused(action == kActionSwitchToChat)) return false;
    TPlayer* player = localTPlayer();
    return player && !builtInScreenOpen(player) && isGameKeyDown(action, false);
}

TNativeValue keydownFunction(Args args) {
    return TNativeValue::ofBool(!args.empty() && gameActionDown(args[0].asInt(), true));
}

TNativeValue keydownglobalFunction(Args args) {
    return TNativeValue::ofBool(!args.empty() && gameActionDown(args[0].asInt(), false));
}

// The key of the code's low 8 bits is down, and unless modifiers are ignored Shift, Ctrl and Alt
// are each down exactly when the code carries their bit.
bool rawKeyDown(int code, bool ignoreModifiers) {
    TPlayer* player = localTPlayer();
    if (player && builtInScreenOpen(player)) return false;
    if (!isKeyDown(code)) return false;
    if (ignoreModifiers) return true;
    return ((code & keyShiftBit) != 0) == isShiftDown() && ((code & keyCtrlBit) != 0) == isCtrlDown() &&
           ((code & keyAltBit) != 0) == isAltDown();
}

TNativeValue keydown2globalFunction(Args args) {
    if (args.size() < 2) return TNativeValue::ofBool(false);
    return TNativeValue::ofBool(rawKeyDown(args[0].asInt(), args[1].asBool()));
}

TNativeValue keydown2Function(Args args) {
    if (args.size() < 2 || !isWorldViewFocused(false)) return TNativeValue::ofBool(false);
    return TNativeValue::ofBool(rawKeyDown(args[0].asInt(), args[1].asBool()));
}

// --- the pointer on screen ----------------------------------------------------------------------

// The screen offset of the local player's view; none without one.
Point2I viewOffset() {
    TPlayer* player = localTPlayer();
    return player ? Point2I{player->viewX, player->viewY} : Point2I{};
}

int32_t mouseScreenX(TKelnoVar*) {
    GuiCanvas* canvas = mainCanvas();
    if (!canvas) return 0;
    return saturateToInt32(static_cast<double>(canvas->getPointerPosition(0).x) - viewOffset().x);
}

int32_t mouseScreenY(TKelnoVar*) {
    GuiCanvas* canvas = mainCanvas();
    if (!canvas) return 0;
    return saturateToInt32(static_cast<double>(canvas->getPointerPosition(0).y) - viewOffset().y);
}

void setMouseScreenX(TKelnoVar*, int32_t x) {
    GuiCanvas* canvas = mainCanvas();
    if (!canvas) return;
    Point2I at = canvas->getPointerPosition(0);
    at.x = saturateToInt32(static_cast<double>(x) + viewOffset().x);
    canvas->setPointerPosition(0, at);
}

void setMouseScreenY(TKelnoVar*, int32_t y) {
    GuiCanvas* canvas = mainCanvas();
    if (!canvas) return;
    Point2I at = canvas->getPointerPosition(0);
    at.y = saturateToInt32(static_cast<double>(y) + viewOffset().y);
    canvas->setPointerPosition(0, at);
}

// --- the view's focus ---------------------------------------------------------------------------

double focusX(TKelnoVar*) {
    TPlayer* player = localTPlayer();
    if (!player) return 0;
    if (player->hasFocusPoint()) return player->focusOverrideX;
    return player->getlocalx() + kMapLevelTiles * player->mapLevelX;
}

double focusY(TKelnoVar*) {
    TPlayer* player = localTPlayer();
    if (!player) return 0;
    if (player->hasFocusPoint()) return player->focusOverrideY;
    return player->getlocaly() + kMapLevelTiles * player->mapLevelY;
}

bool isFocused(TKelnoVar*) {
    TPlayer* player = localTPlayer();
    return player && player->hasFocusPoint();
}

// Setting the position to itself runs the position setters, which move the view.
void refreshView(TPlayer* player) {
    player->setlocalx(player->getlocalx());
    player->setlocaly(player->getlocaly());
}

TNativeValue setfocusFunction(Args args) {
    TPlayer* player = localTPlayer();
    if (!player || args.size() < 2) return {};
    player->focusOverrideX = finiteOrZero(args[0].asNumber());
    player->focusOverrideY = finiteOrZero(args[1].asNumber());
    refreshView(player);
    return {};
}

// Back to following the player: the focus point takes the value that means none, so isfocused
// reads false and the view centres on the player again.
TNativeValue resetfocusFunction(Args) {
    TPlayer* player = localTPlayer();
    if (!player) return {};
    player->focusOverrideX = TPlayer::kNoFocusPoint;
    player->focusOverrideY = TPlayer::kNoFocusPoint;
    refreshView(player);
    return {};
}

// --- world and screen positions ------------------------------------------------------------------

TNativeValue screenPosition(Args args, bool wantX) {
    TPlayer* player = localTPlayer();
    if (!player || args.size() < 2) return TNativeValue::ofInt(kNoScreenPosition);
    double x = args[0].asNumber();
    double y = args[1].asNumber();
    player->worldToScreen(x, y);
    return TNativeValue::ofInt(saturateToInt32(std::floor((wantX ? x : y) + 0.0001)));
}

TNativeValue screenxFunction(Args args) {
    return screenPosition(args, true);
}

TNativeValue screenyFunction(Args args) {
    return screenPosition(args, false);
}

// --- the screen size ----------------------------------------------------------------------------

Point2I screenSize() {
    TPlayer* player = localTPlayer();
    if (!hostedMode() && player) return {player->viewWidth, player->viewHeight};
    if (hostedMode()) {
        if (GuiControl* view3D = settingsWorldView().worldView3D()) return view3D->getExtent();
    }
    return {getScreenWidth(), getScreenHeight()};
}

int32_t screenWidth(TKelnoVar*) {
    return screenSize().x;
}

int32_t screenHeight(TKelnoVar*) {
    return screenSize().y;
}

// Scripts ask these to learn that this client lets them build their own controls and player
// list; nothing turns either off.
bool alwaysTrue(TKelnoVar*) {
    return true;
}

}  // namespace

void registerViewFunctions() {
    new TScriptProperty("keydown", 'b', "i", keydownFunction);
    new TScriptProperty("keydownglobal", 'b', "i", keydownglobalFunction);
    new TScriptProperty("keydown2", 'b', "ib", keydown2Function);
    new TScriptProperty("keydown2global", 'b', "ib", keydown2globalFunction);
    new TScriptProperty("mousescreenx", 'i', mouseScreenX, setMouseScreenX);
    new TScriptProperty("mousescreeny", 'i', mouseScreenY, setMouseScreenY);
    new TScriptProperty("focusx", 'd', focusX, nullptr);
    new TScriptProperty("focusy", 'd', focusY, nullptr);
    new TScriptProperty("isfocused", 'b', isFocused, nullptr);
    new TScriptProperty("setfocus", 'v', "dd", setfocusFunction);
    new TScriptProperty("resetfocus", 'v', "", resetfocusFunction);
    new TScriptProperty("screenx", 'i', "dd", screenxFunction);
    new TScriptProperty("screeny", 'i', "dd", screenyFunction);
    new TScriptProperty("screenwidth", 'i', screenWidth, nullptr);
    new TScriptProperty("screenheight", 'i', screenHeight, nullptr);
    new TScriptProperty("scriptedcontrols", 'b', alwaysTrue, nullptr);
    new TScriptProperty("scriptedplayerlist", 'b', alwaysTrue, nullptr);
}

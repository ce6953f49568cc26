// The global script functions and variables that reach the game's input routes and the session:
// the pointer in world positions (mousex, mousey, worldx, worldy), the middle button and the
// button masks, the wheel, key and pointer events a script injects, the account web page, the
// server list, the game GUI's recreate mark and the installer. Numbers come from scripts: NaN
// and infinities read as 0, and a view without width or height moves no pointer and scales
// nothing.
#include "session/ScriptInputFunctions.h"

#include <cmath>
#include <span>

#include "base/MathUtil.h"
#include "client/GameState.h"
#include "client/SessionState.h"
#include "client/settings/GameKeys.h"
#include "client/settings/InputEvent.h"
#include "gui/GuiCanvas.h"
#include "gui/PointerFunctions.h"
#include "level/LevelQueries.h"
#include "player/TPlayer.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"
#include "session/Connection.h"
#include "session/FirstGui.h"
#include "session/FrontEndInput.h"
#include "session/Game.h"
#include "session/ScreenToLevel.h"
#include "session/Session.h"
#include "session/Shutdown.h"
#include "session/WorldViewInput.h"

namespace {

using Args = std::span<const TNativeValue>;

constexpr int kMousePointer = 0;
constexpr double kLevelTiles = 64.0;
constexpr double kPixelsPerTile = 16.0;
// The pointer-event kinds a script's pointer event becomes: a move on both axes, or the left
// button's record.
constexpr int kBothAxes = 5;
constexpr int kLeftButton = 1;
// Button mask bits of mousebuttons.
constexpr int32_t kLeftBit = 1;
constexpr int32_t kMiddleBit = 2;
constexpr int32_t kRightBit = 4;

double finiteOrZero(double value) {
    return std::isfinite(value) ? value : 0.0;
}

TPlayer* localTPlayer() {
    return asLocalPlayer(localPlayer());
}

// Screen pixels per view pixel on each axis; 0 when the view has no size (nothing to scale by).
double viewScale(double rectangleSize, int32_t viewSize) {
    return viewSize > 0 && rectangleSize > 0 ? rectangleSize / viewSize : 0.0;
}

// --- the pointer in world positions ----------------------------------------------------------

double mouseX(TKelnoVar*) {
    TPlayer* player = localTPlayer();
    return player ? Game_getMouseWorldX(player) : 0.0;
}

double mouseY(TKelnoVar*) {
    TPlayer* player = localTPlayer();
    return player ? Game_getMouseWorldY(player) : 0.0;
}

// The pointer row (screen pixels) that shows world row y at world column x.
double screenRowOf(TPlayer* player, double x, double y, double scale) {
    const RectD rect = player->getViewRectangle();
    const double ground = getGroundHeight(x, y);
    const double pixels =
        (y - kLevelTiles * player->mapLevelY - ground - player->viewOriginY) * kPixelsPerTile;
    return std::floor((pixels - rect.y) / scale + 0.0001) + player->viewY;
}

// The pointer is moved only with a local player in a level, a main canvas and a view of some
// size; otherwise it stays where it is.
struct PointerTarget {
    TPlayer* player = nullptr;
    GuiCanvas* canvas = nullptr;
    double scaleX = 0;
    double scaleY = 0;
};

bool pointerTarget(PointerTarget& target) {
    target.player = localTPlayer();
    target.canvas = mainCanvas();
    if (!target.player || !target.player->level || !target.canvas) return false;
    const RectD rect = target.player->getViewRectangle();
    target.scaleX = viewScale(rect.width, target.player->viewWidth);
    target.scaleY = viewScale(rect.height, target.player->viewHeight);
    return target.scaleX > 0 && target.scaleY > 0;
}

void setMouseX(TKelnoVar*, double value) {
    PointerTarget target;
    if (!pointerTarget(target)) return;
    TPlayer* player = target.player;
    const double x = finiteOrZero(value);
    const double worldY = Game_getMouseWorldY(player);
    const RectD rect = player->getViewRectangle();
    const double pixels = (x - kLevelTiles * player->mapLevelX - player->viewOriginX) * kPixelsPerTile;
    const double screenX = std::floor((pixels - rect.x) / target.scaleX + 0.0001) + player->viewX;
    const double screenY = screenRowOf(player, x, worldY, target.scaleY);
    target.canvas->setPointerPosition(kMousePointer, {saturateToInt32(screenX), saturateToInt32(screenY)});
}

void setMouseY(TKelnoVar*, double value) {
    PointerTarget target;
    if (!pointerTarget(target)) return;
    const double y = finiteOrZero(value);
    const double worldX = Game_getMouseWorldX(target.player);
    Point2I at = target.canvas->getPointerPosition(kMousePointer);
    at.y = saturateToInt32(screenRowOf(target.player, worldX, y, target.scaleY));
    target.canvas->setPointerPosition(kMousePointer, at);
}

// A screen point of the script in view pixels: scaled by the view's rectangle when it has a size.
double viewPixel(double screen, double rectangleOffset, double scale) {
    const double n = saturateToInt32(std::floor(screen + 0.0001));
    return scale > 0 ? n * scale + rectangleOffset : n;
}

TNativeValue worldxFunction(Args args) {
    TPlayer* player = localTPlayer();
    if (!player || args.empty()) return TNativeValue::ofNumber(0);
    const RectD rect = player->getViewRectangle();
    const double x = viewPixel(args[0].asNumber(), rect.x, viewScale(rect.width, player->viewWidth));
    return TNativeValue::ofNumber(kLevelTiles * player->mapLevelX + player->viewOriginX + x / kPixelsPerTile);
}

TNativeValue worldyFunction(Args args) {
    TPlayer* player = localTPlayer();
    if (!player || args.size() < 2) return TNativeValue::ofNumber(0);
    const RectD rect = player->getViewRectangle();
    const double x = viewPixel(args[0].asNumber(), rect.x, viewScale(rect.width, player->viewWidth));
    const double y = viewPixel(args[1].asNumber(), rect.y, viewScale(rect.height, player->viewHeight));
    return TNativeValue::ofNumber(Game_screenToWorldY(player, saturateToInt32(x), saturateToInt32(y)));
}

// --- buttons and wheel ------------------------------------------------------------------------

bool middleButtonGlobal(TKelnoVar*) {
    return mainCanvas() && middleButtonDown;
}

bool middleButton(TKelnoVar* object) {
    return isWorldViewFocused(false) && middleButtonGlobal(object);
}

int32_t mouseButtonsGlobal(TKelnoVar* object) {
    if (!mainCanvas()) return 0;
    int32_t buttons = 0;
    if (isMouseButtonDown(false)) buttons |= kLeftBit;
    if (middleButtonGlobal(object)) buttons |= kMiddleBit;
    if (isMouseButtonDown(true)) buttons |= kRightBit;
    return buttons;
}

int32_t mouseButtons(TKelnoVar* object) {
    return isWorldViewFocused(false) ? mouseButtonsGlobal(object) : 0;
}

int32_t mouseWheel(TKelnoVar*) {
    return mouseWheelDelta;
}

// --- injected input ---------------------------------------------------------------------------

// kind, key code, text, modifier flags: the road of every key record (the focused control, the
// key states, then the game actions).
TNativeValue invokeKeyEventFunction(Args args) {
    if (args.size() < 4) return {};
    deliverKeyEvent(args[0].asInt(), args[1].asInt(), args[2].asText(), args[3].asInt());
    return {};
}

// action, button, x, y, modifiers and a flag nothing reads: a move on both axes to (x, y), else
// a left-button record.
TNativeValue invokeMouseEventFunction(Args args) {
    if (args.size() < 5) return {};
    const int action = args[0].asInt();
    const int button = args[1].asInt();
    const int modifiers = args[4].asInt();
    if (action == InputEvent::actionMove) {
        front_end::dispatchMouseEvent(nullptr, kMousePointer, kBothAxes, action, button,
                                      finiteOrZero(args[2].asNumber()), finiteOrZero(args[3].asNumber()),
                                      modifiers);
    } else {
        front_end::dispatchMouseEvent(nullptr, kMousePointer, kLeftButton, action, button, 1.0, 0.0,
                                      modifiers);
    }
    return {};
}

// --- the session --------------------------------------------------------------------------------

TNativeValue openKelnoURLFunction(Args args) {
    if (currentGame && !args.empty()) currentGame->openKelnoURL(args[0].asText());
    return {};
}

TNativeValue openServerListFunction(Args) {
    openServerList();
    return {};
}

TNativeValue setKelnoControlRecreateFunction(Args args) {
    if (!args.empty()) setKelnoControlRecreate(args[0].asBool());
    return {};
}

TNativeValue installKelnoFunction(Args args) {
    if (args.empty()) return {};
    const TString folder = installTargetFolder(args[0].asText());
    if (!folder.isEmpty()) installToFolder(folder);
    return {};
}

}  // namespace

// installToFolder treats the folder as a plain prefix, so it must end with a separator. The two
// flags of the script function are the desktop shortcuts' choices; this platform makes none.
TString installTargetFolder(const TString& folder) {
    if (folder.isEmpty()) return folder;
    const char last = folder.charAt(folder.length() - 1);
    if (last == '/' || last == '\\') return folder;
    TString withSeparator = folder;
    withSeparator += '/';
    return withSeparator;
}

void registerScriptInputFunctions() {
    new TScriptProperty("mousex", 'd', mouseX, setMouseX);
    new TScriptProperty("mousey", 'd', mouseY, setMouseY);
    new TScriptProperty("worldx", 'd', "dd", worldxFunction);
    new TScriptProperty("worldy", 'd', "dd", worldyFunction);
    new TScriptProperty("middlemousebuttonglobal", 'b', middleButtonGlobal, nullptr);
    new TScriptProperty("middlemousebutton", 'b', middleButton, nullptr);
    new TScriptProperty("mousebuttonsglobal", 'i', mouseButtonsGlobal, nullptr);
    new TScriptProperty("mousebuttons", 'i', mouseButtons, nullptr);
    new TScriptProperty("mousewheeldelta", 'i', mouseWheel, nullptr);
    new TScriptProperty("Zerazuzev_invokeKeyEvent", 'v', "iisi", invokeKeyEventFunction);
    new TScriptProperty("Zerazuzev_invokeMouseEvent", 'v', "iiddib", invokeMouseEventFunction);
    new TScriptProperty("openKelnoURL", 'v', "s", openKelnoURLFunction);
    new TScriptProperty("Zerazuzev_openServerList", 'v', "", openServerListFunction);
    new TScriptProperty("Zerazuzev_setKelnoControlRecreate", 'v', "b", setKelnoControlRecreateFunction);
    new TScriptProperty("Zerazuzev_installKelno", 'v', "sbb", installKelnoFunction);
}

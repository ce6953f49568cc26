/*
 * Turns the world view's keys, buttons and wheel steps into script events, player actions and
 * messages to the server. A key press passes the Alt switches first; hosted mode then hands it
 * straight to the scripts, while otherwise the emoticons, the details key and the weapon page get
 * their turn before that. A button press outside hosted mode is offered to the open menu page, and
 * what the page leaves becomes events and trigger actions at the world point under the pointer.
 * World positions are found by making the canvas point relative to the player's view area and
 * converting the result.
 */
#include "session/WorldViewInput.h"

#include "base/hooks.h"
#include "client/ClampedInt.h"
#include "client/hooks.h"
#include "client/settings/GameKeys.h"
#include "gui/GuiCanvas.h"
#include "net/Install.h"
#include "net/TClient.h"
#include "player/TPlayer.h"
#include "script/hooks.h"
#include "session/Game.h"
#include "session/MapInput.h"
#include "session/ScreenToLevel.h"
#include "session/Session.h"

int mouseWheelDelta = 0;
bool middleButtonDown = false;

namespace {

// Built-in script events raised on the local player.
constexpr script_event eventMouseDown{10};
constexpr script_event eventMouseUp{11};
constexpr script_event eventMouseWheel{12};
constexpr script_event eventKeyPressed{16};

// Enabled-feature bits.
constexpr uint32_t featureDetailsKey = 0x8;
constexpr uint32_t featureMapClicks = 0x400;
constexpr uint32_t featureProfileClicks = 0x800;

// False for a null player, so callers may use the pointer once this has returned true.
bool menuShownOn(const TPlayer* player, int page) {
    return player && player->playState == PlayState::menuOpen && player->menuPage == page;
}

// The pause, map and weapon pages take the keyboard and the wheel for themselves.
bool menuTakesInput(const TPlayer* player) {
    // The range test relies on the order of the MenuPage values: a page placed between pause and
    // itemList would take the input as well.
    return player && player->playState == PlayState::menuOpen && player->menuPage >= MenuPage::pause &&
           player->menuPage <= MenuPage::itemList;
}

bool printable(const TString& text) {
    // Only the first byte counts. The cast keeps bytes from 128 up, such as the start of a UTF-8
    // sequence, from turning negative where char is signed; a carriage return (13) fails the test.
    return !text.isEmpty() && static_cast<unsigned char>(text.charAt(0)) >= 32;
}

Point2I mousePointer() {
    GuiCanvas* canvas = mainCanvas();
    return canvas ? canvas->getPointerPosition(0) : Point2I{};
}

// A screen point relative to the player's view area.
Point2I inView(TKelnoVar* player, Point2I point) {
    const TPlayer* local = asLocalPlayer(player);
    // Without a local player the empty rectangle leaves the point as it is. The subtraction runs
    // in 64 bits and is clamped, so extreme coordinates cannot overflow; x 300 in a view starting
    // at 100 gives 200.
    const RectI view = local ? local->viewArea() : RectI{};
    return Point2I{clampedInt(static_cast<int64_t>(point.x) - view.x),
                   clampedInt(static_cast<int64_t>(point.y) - view.y)};
}

// Alt+2 / 3 / 4 / 5: consumed (true) when they apply. Alt+2 is the world view's minimap key.
bool altSwitch(TKelnoVar* player, int code, bool repeat) {
    switch (code) {
        case '2':
            if (!player) return false;
            // A repeat is still consumed but switches nothing, so holding the key toggles once.
            if (TPlayer* local = asLocalPlayer(player); local && !repeat)
                local->minimapVisible = !local->minimapVisible;
            return true;
        case '3':
            if (!player) return false;
            if (TPlayer* local = asLocalPlayer(player); local && !repeat) {
                local->playerNamesOnMap = !local->playerNamesOnMap;
            }
            return true;
        case '4':
            if (!repeat) {
                showBandwidth = !showBandwidth;
                // The bandwidth and frame-rate displays exclude each other: using one key always
                // turns the other display off.
                showFps = false;
            }
            return true;
        case '5':
            if (!repeat) {
                showFps = !showFps;
                showBandwidth = false;
            }
            return true;
        default:
            return false;
    }
}

const char* buttonName(int button) {
    switch (button) {
        case 0:
            return "left";
        case 1:
            return "middle";
        case 2:
            return "right";
        default:
            return nullptr;
    }
}

// The menu pages' use of a press outside hosted mode; true when it ends the handling.
bool menuPress(TPlayer* player, int button, int modifiers) {
    const Point2I pointer = mousePointer();
    // A press that hits a weapon also closes the menu; one that misses goes on to the checks
    // below.
    if (menuShownOn(player, MenuPage::itemList) && player->selectWeaponAt(pointer.x, pointer.y)) {
        player->playState = PlayState::playing;
        return true;
    }
    if (menuShownOn(player, MenuPage::reading)) {
        // Middle gives action 7, right 0, and left or a further button 2. This page takes the
        // press whichever button it was.
        const int action = button == 1 ? 7 : button == 2 ? 0 : 2;
        player->handleGameAction(action);
        return true;
    }
    const bool mapPage = menuShownOn(player, MenuPage::map);
    // Either of the two modifier bits in 0x0C is enough to turn the map click into a warp.
    if (mapPage && (modifiers & 0x0C) != 0) {
        const Point2I at = inView(player, pointer);
        Game_warpToMapPoint(at.x, at.y);
        return true;
    }
    // The feature bit lets clicks reach the map without its page being open. The click is passed
    // in canvas coordinates, while the warp above takes a point relative to the view.
    if (mapPage || (static_cast<uint32_t>(player->getEnabledFeatures()) & featureMapClicks) != 0) {
        if (Game_onMapClick(pointer.x, clampedInt(static_cast<int64_t>(pointer.y) + 8))) return true;
    }
    // Opening a profile does not end the handling, so the right press goes on to raise its script
    // event and trigger actions.
    if (button == 2 && (static_cast<uint32_t>(player->getEnabledFeatures()) & featureProfileClicks) != 0) {
        const Point2I at = inView(player, pointer);
        Game_openProfileAt(at.x, at.y);
    }
    return false;
}

}  // namespace

bool Game_onKeyDown(const WorldViewKeyEvent& event) {
    TKelnoVar* player = localPlayer();
    TPlayer* local = asLocalPlayer(player);
    const int code = event.keyCode;
    const int modifiers = event.modifiers;
    // Tested ahead of the mode split, so the Alt switches work in hosted mode too.
    if ((modifiers & 0x10) != 0 && altSwitch(player, code, event.repeat)) return true;

    if (hostedMode()) {
        Game_sendKeyPressed(code, modifiers, event.text, event.trailing);
        setKeyState(code, true);
        return false;
    }
    if ((modifiers & 0x0C) != 0 && player) {
        if (code >= 'A' && code <= 'Z') {
            // The letter is consumed even when the player is not a TPlayer, so scripts get no
            // "keypressed" for it. Keys other than letters fall through to the steps below.
            if (local) local->showLetterEmoticon(static_cast<char>(code - 'A' + 'a'));
            return true;
        }
    } else if ((modifiers & 0x0C) == 0 && code == 'R') {
        // The key is not consumed here: "R" still reaches the scripts and the key state.
        if (!serverControlsMovement() && local &&
            (static_cast<uint32_t>(local->getEnabledFeatures()) & featureDetailsKey) != 0) {
            local->setDetailsFlag(true);
        }
    }
    if (modifiers == 0 && menuShownOn(local, MenuPage::itemList)) {
        if (code == 46) local->dropSelectedWeapon();
        if (code == 13) local->navigateWeaponList(4);
    }
    // A page that takes the input keeps the key from the scripts, yet the key is recorded as
    // pressed below.
    if (player && !menuTakesInput(local)) Game_sendKeyPressed(code, modifiers, event.text, event.trailing);
    setKeyState(code, true);
    return false;
}

void Game_sendKeyPressed(int keyCode, int modifiers, const TString& text, int trailing) {
    TPlayer* player = asLocalPlayer(localPlayer());
    if (!player) return;
    const bool withText = printable(text);
    if (keyCode == 0 && !withText) return;
    // Builds three fields parted by commas. Unprintable text leaves the middle field empty but
    // keeps its commas, so the trailing value stays in third place.
    TString params(getModifiedKeyCode(keyCode, modifiers));
    params += ',';
    if (withText) params += text;
    params += ',';
    params += trailing;
    player->triggerEventWithParams(eventKeyPressed, params);
}

void Game_onMouseButton(int button, bool down, int clickCount, int modifiers) {
    TPlayer* player = asLocalPlayer(localPlayer());
    if (!player) return;
    // Only presses are offered to the menu. The release of a press it took still raises "mouseup",
    // so scripts can see one without a "mousedown" before it.
    if (!hostedMode() && down && menuPress(player, button, modifiers)) return;
    const char* name = buttonName(button);
    // Buttons past the third end here, though the menu page has already had its chance at them.
    if (!name) return;
    if (button == 1) middleButtonDown = down;
    if (!down) {
        player->triggerEventWithParams(eventMouseUp, name);
        return;
    }
    // Even counts are doubles: four quick clicks give a double at the second and the fourth, none
    // at the third.
    const bool isDouble = clickCount > 1 && clickCount % 2 == 0;
    player->triggerEventWithParams(eventMouseDown, name);
    // Comes on top of the plain event: a left double click raises "left" and then "double".
    if (isDouble) player->triggerEventWithParams(eventMouseDown, "double");

    const Point2I pointer = mousePointer();
    const double x = Game_worldXAt(player, pointer.x);
    const double y = Game_worldYAt(player, pointer.x, pointer.y);
    const TString action = TString(name) + "mouse";
    player->triggerAction(x, y, action, TString());
    if (isDouble) player->triggerAction(x, y, "doublemouse", TString());
    if (!currentClient()) return;
    // The local action above uses world tiles, the server gets tiles within the level: a world x
    // of 202.5 with mapLevelX 3 is sent as 202.5 - 192 = 10.5.
    const double localX = x - player->mapLevelX * 64.0;
    const double localY = y - player->mapLevelY * 64.0;
    TClient* client = currentClient();
    if (!client) return;
    client->sendTriggerAction(nullptr, localX, localY, action, TString());
    if (isDouble) client->sendTriggerAction(nullptr, localX, localY, "doublemouse", TString());
}

void Game_onMouseWheel(bool up) {
    // Counted before the player and the menu are looked at, so a step that raises no event still
    // shows in the delta.
    mouseWheelDelta += up ? 1 : -1;
    TPlayer* player = asLocalPlayer(localPlayer());
    if (player && !menuTakesInput(player)) player->triggerEventWithParams(eventMouseWheel, TString());
}

double Game_worldXAt(TKelnoVar* player, int x) {
    // The x conversion needs no y, so 0 is passed; Game_worldYAt needs both.
    return Game_screenToWorldX(asLocalPlayer(player), inView(player, Point2I{x, 0}).x);
}

double Game_worldYAt(TKelnoVar* player, int x, int y) {
    const Point2I at = inView(player, Point2I{x, y});
    return Game_screenToWorldY(asLocalPlayer(player), at.x, at.y);
}

double Game_getMouseWorldX(TKelnoVar* player) {
    return Game_worldXAt(player, mousePointer().x);
}

double Game_getMouseWorldY(TKelnoVar* player) {
    const Point2I pointer = mousePointer();
    return Game_worldYAt(player, pointer.x, pointer.y);
}

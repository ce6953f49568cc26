#include "session/MapInput.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "actors/TServerPlayer.h"
#include "base/MathUtil.h"
#include "base/TList.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "client/ClampedInt.h"
#include "client/hooks.h"
#include "graphics/ImageCache.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiCursor.h"
#include "level/LevelQueries.h"
#include "level/TServerLevel.h"
#include "net/PrivateMessages.h"
#include "net/TClient.h"
#include "player/TPlayer.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "session/Game.h"
#include "session/ScreenToLevel.h"
#include "session/Session.h"

namespace {

// The big map draws a level's 64 tiles in 56 pixels.
constexpr int bigMapPixels = 56;
constexpr int nearby = 20;
constexpr int tooltipNames = 10;

// The local player's maps as the pointer sees them.
struct PlayerMapView {
    // The big map: the menu screen's map page with a map of positive size; its scroll (pixels)
    // and whether the map has a height map.
    bool bigMapShown = false;
    int scrollX = 0;
    int scrollY = 0;
    bool hasHeightMap = false;
    // The map's grid of levels (columns x rows) and its level names, row by row; the list may be
    // shorter than the grid (server files). Null: the map has no level list.
    int columns = 0;
    int rows = 0;
    const TStringList* levelNames = nullptr;
    // The minimap: the level map's size in levels and the minimap image.
    int minimapColumns = 0;
    int minimapRows = 0;
    TString minimapImage;
};

// The maps of the local player: its map (the big map while the menu screen shows the map page)
// and its minimap. False without a local player.
bool mapViewOf(const TPlayer* player, PlayerMapView& map) {
    if (!player) return false;
    const TServerLevel* bigMap = player->candidateMap;
    map.bigMapShown = player->playState == PlayState::menuOpen && player->menuPage == MenuPage::map &&
                      bigMap && bigMap->mapWidth > 0 && bigMap->mapHeight > 0;
    map.scrollX = player->mapScrollX;
    map.scrollY = player->mapScrollY;
    if (bigMap) {
        map.hasHeightMap = bigMap->hasHeightMap;
        map.columns = bigMap->mapWidth;
        map.rows = bigMap->mapHeight;
        map.levelNames = bigMap->levelNames;
    }
    map.minimapColumns = player->minimapColumns;
    map.minimapRows = player->minimapRows;
    map.minimapImage = player->minimapImage;
    return true;
}

TString nicknameOf(const TServerPlayer* player) {
    return player ? player->nick : TString();
}

// The oldest of the player's messages to everybody that a map click has not shown yet.
TString takeQueuedChatLine(TServerPlayer* player) {
    TStringList* queue = player ? player->toallMessages : nullptr;
    if (!queue || queue->count() == 0) return TString();
    const TString line = queue->get(0);
    queue->remove(0);
    return line;
}

// Where a right click looks for the player's body: its world position (tiles).
Point2D worldPosition(TKelnoVar* object) {
    auto* player = dynamic_cast<TServerPlayer*>(object);
    return player ? Point2D{player->getWorldX(), player->getWorldY()} : Point2D{};
}

// The players a right click may hit besides the local player: those of its level, or on a map
// those of the 3 x 3 levels around it row by row, each level's in list order.
void playersAround(const TPlayer& local, TList& players) {
    const auto* self = static_cast<const TKelnoVar*>(&local);
    auto addFrom = [&players, self](const TServerLevel* level) {
        if (!level) return;
        for (int i = 0; i < level->players.count(); ++i) {
            if (level->players.get(i) != self) players.add(level->players.get(i));
        }
    };
    if (!local.levelGridSet) {
        addFrom(local.level);
        return;
    }
    for (size_t row = 0; row < 3; ++row) {
        for (size_t column = 0; column < 3; ++column) addFrom(local.levelGrid[column * 3 + row]);
    }
}

// A hidden player counts for a profile click only while it shows show-images.
bool hiddenWithoutImages(TKelnoVar* player) {
    auto* p = dynamic_cast<TServerPlayer*>(player);
    return p && p->getHidden() && p->showImgs.count() == 0;
}

// The icon point of a player on the shown map, or false when the player has no place there.
bool iconPoint(TPlayer* local, TServerPlayer* player, const PlayerMapView& map, const RectI& view, int& ix,
               int& iy) {
    RemotePlayerMapPlace place;
    if (!player->getMapPlace(place) || place.hiddenOnMap) return false;
    if (map.bigMapShown) {
        if (place.bigMap.x < 0) return false;
        int64_t mx = place.bigMap.x;
        int64_t my = place.bigMap.y;
        if (map.hasHeightMap && place.onBigMap) {
            // Raised ground is drawn higher: the icon moves up by the height at the player.
            mx = saturateToInt32(std::floor(place.worldX + 0.0001));
            my = saturateToInt32(std::floor(place.worldY + 0.0001));
            my -= saturateToInt32(
                std::floor(getPlayerMapHeightAt(local, static_cast<double>(mx), static_cast<double>(my))));
        }
        ix = clampedInt(mx * bigMapPixels / 64 - map.scrollX + view.x);
        iy = clampedInt(my * bigMapPixels / 64 - map.scrollY + view.y);
        return true;
    }
    const Point2I at = place.minimap;
    if (at.x < 0) return false;
    const Point2I box = getImageSize(map.minimapImage);
    const int64_t boxX = static_cast<int64_t>(view.x) + 10;
    const int64_t boxBottom = static_cast<int64_t>(view.y) + view.height - 42;
    const int64_t boxTop = boxBottom - box.y;
    ix = clampedInt(boxX +
                    static_cast<int64_t>(at.x) * box.x / (static_cast<int64_t>(map.minimapColumns) * 64));
    iy = clampedInt(std::min(boxBottom, boxTop + static_cast<int64_t>(at.y) * box.y /
                                                     (static_cast<int64_t>(map.minimapRows) * 64)));
    return true;
}

// The map shown now: the big map, else the minimap of a level map with a size.
bool shownMap(const TPlayer* local, PlayerMapView& map) {
    if (!mapViewOf(local, map)) return false;
    return map.bigMapShown || (map.minimapColumns > 0 && map.minimapRows > 0);
}

}  // namespace

TList* Game_findPlayersAtMapPoint(int x, int y) {
    TPlayer* local = asLocalPlayer(localPlayer());
    // The online players, as the player packets keep them (the scripts' "allplayers").
    TList* players = currentUniverse ? currentUniverse->allPlayers : nullptr;
    PlayerMapView map;
    if (!local || !players || !shownMap(local, map)) return nullptr;
    const RectI view = local->viewArea();
    auto* found = new TList();
    int nearest = -1;
    int nearestDistance = nearby;
    for (int i = 0; i < players->count(); ++i) {
        // The scripts' players array may hold other objects: only players have a map place.
        auto* player = dynamic_cast<TServerPlayer*>(static_cast<TKelnoVar*>(players->get(i)));
        int ix = 0;
        int iy = 0;
        if (!player || !iconPoint(local, player, map, view, ix, iy)) continue;
        const int64_t distance =
            std::llabs(static_cast<int64_t>(ix) - x) + std::llabs(static_cast<int64_t>(iy) - y);
        if (distance >= nearby) continue;
        if (distance < nearestDistance) {
            nearestDistance = static_cast<int>(distance);
            nearest = found->count();
        }
        found->add(player);
    }
    if (nearest > 0) {
        void* first = found->get(nearest);
        found->removeAt(nearest);
        found->insert(0, first);
    }
    return found;
}

TString Game_getMapTooltipText(int x, int y) {
    TList* players = Game_findPlayersAtMapPoint(x, y);
    if (!players) return TString();
    PlayerMapView map;
    mapViewOf(asLocalPlayer(localPlayer()), map);
    TString text;
    for (int i = 0; i < players->count(); ++i) {
        if (i > 0) text += '\n';
        text += nicknameOf(static_cast<TServerPlayer*>(players->get(i)));
        // The minimap's hint ends after the tenth name, also when there are exactly ten.
        if (!map.bigMapShown && i + 1 == tooltipNames) {
            text += "\n...";
            break;
        }
    }
    delete players;
    return text;
}

bool Game_onMapClick(int x, int y) {
    TList* players = Game_findPlayersAtMapPoint(x, y);
    if (!players) return false;
    bool handled = false;
    if (players->count() > 0) {
        TServerPlayer* player = nullptr;
        int kind = noPendingPM;
        findPlayerWithPendingPM(players, &player, &kind);
        TPlayer* local = asLocalPlayer(localPlayer());
        if (!player || kind == noPendingPM) {
            if (local) local->mapMessage = TString();
        } else if (kind == 4) {
            const TString message = mapShortName(nicknameOf(player)) + ": " + takeQueuedChatLine(player);
            if (local) local->mapMessage = message;
            handled = true;
        } else {
            // The event reads its "o" argument as a script value.
            if (currentUniverse)
                currentUniverse->triggerEvent("onMapClick", "o", static_cast<TKelnoVar*>(player));
            handled = true;
        }
    }
    delete players;
    return handled;
}

void Game_warpToMapPoint(int x, int y) {
    TPlayer* local = asLocalPlayer(localPlayer());
    PlayerMapView map;
    if (!local || !mapViewOf(local, map) || !map.levelNames) return;
    const int64_t tileX = (static_cast<int64_t>(x) + map.scrollX) * 64 / bigMapPixels;
    int64_t tileY = (static_cast<int64_t>(y) + map.scrollY) * 64 / bigMapPixels;
    tileY += saturateToInt32(std::floor(
        getPlayerMapHeightAt(local, static_cast<double>(tileX), static_cast<double>(tileY)) + 0.0001));
    const int64_t column = static_cast<int64_t>(std::floor(tileX / 64.0));
    const int64_t row = static_cast<int64_t>(std::floor(tileY / 64.0));
    if (column < 0 || row < 0 || column >= map.columns || row >= map.rows) return;
    const int64_t index = row * map.columns + column;
    // Server map files may list fewer levels than their grid has.
    if (index >= map.levelNames->count()) return;
    const TString level = map.levelNames->get(static_cast<int>(index));
    const int64_t localX = tileX - column * 64;
    const int64_t localY = tileY - row * 64;
    if (!currentClient()) {
        local->loadLevelLocally(level, static_cast<double>(localX), static_cast<double>(localY));
        return;
    }
    TString command("warpto ");
    command += static_cast<unsigned long long>(localX);
    command += ' ';
    command += static_cast<unsigned long long>(localY);
    command += ' ';
    command += level;
    local->setChat(command, true);
    local->chatCountdown = 60;
}

void Game_openProfileAt(int x, int y) {
    TKelnoVar* local = localPlayer();
    TPlayer* player = asLocalPlayer(local);
    if (!player || !currentUniverse || !player->level) return;
    const double wx = Game_screenToWorldX(player, x);
    const double wy = Game_screenToWorldY(player, x, y);
    auto hit = [wx, wy](TKelnoVar* other) {
        const Point2D at = worldPosition(other);
        return wx >= at.x + 0.5 && wx <= at.x + 2.5 && wy >= at.y && wy <= at.y + 3.0;
    };
    TKelnoVar* found = nullptr;
    const TClient* client = currentClient();
    if (!(client && client->clientMode != 0) && hit(local)) found = local;
    if (!found) {
        TList players;
        playersAround(*player, players);
        for (int i = 0; i < players.count() && !found; ++i) {
            auto* other = static_cast<TKelnoVar*>(players.get(i));
            if (!hiddenWithoutImages(other) && hit(other)) found = other;
        }
    }
    if (found) currentUniverse->triggerEvent("onOpenProfileWindow", "o", found);
}

void Game_updateMapTooltip(TGame* game) {
    TKelnoVar* local = localPlayer();
    if (!game || !local || hostedMode()) return;
    GuiCanvas* canvas = mainCanvas();
    const Point2I pointer = canvas ? canvas->getPointerPosition(0) : Point2I{};
    TString text;
    const TPlayer* names = asLocalPlayer(local);
    if (names && (names->showstats & 0x100) != 0 && names->playerNamesOnMap)
        text = Game_getMapTooltipText(pointer.x, pointer.y);
    if (!text.isEmpty()) {
        const GuiCursor* cursor = canvas ? canvas->getCursor() : nullptr;
        const int cursorHeight = cursor ? cursor->extent.y : 0;
        if (canvas)
            canvas->showHint(text,
                             {pointer.x, clampedInt(static_cast<int64_t>(pointer.y) + cursorHeight - 10)});
        game->mapTooltipShown = true;
        return;
    }
    if (game->mapTooltipShown && canvas) canvas->removeHint();
    game->mapTooltipShown = false;
}

TString mapShortName(const TString& nickname) {
    const int bracket = nickname.indexOf('(');
    TString name = (bracket >= 0 ? nickname.subString(0, bracket) : nickname).trim();
    if (name.length() > 8) name = name.subString(0, 8) + ".";
    return name;
}

// The map page: the current map's part pictures (56 pixels a level) under the scroll offsets,
// the markers of the players the map shows, the names of the chosen ones, the title and, online,
// how many others are connected.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "actors/TServerPlayer.h"
#include "base/ColorF.h"
#include "base/MathUtil.h"
#include "client/SessionState.h"
#include "client/settings/ClientOptions.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/TFont.h"
#include "level/TServerLevel.h"
#include "net/SocialLists.h"
#include "net/TClient.h"
#include "player/TPlayer.h"
#include "script/TScriptUniverse.h"

namespace map_page {
namespace {

constexpr int kLevelSide = TServerLevel::kSize;
constexpr int kPartSide = 56;
constexpr int kColourEffect = 1;
// Where the marker pieces sit around a player's point.
constexpr int kIconOffset = 8;
constexpr int kMarkSide = 16;
constexpr int kMarkOffsetX = 10;
constexpr int kMarkOffsetY = 16;
constexpr int kTitleX = 20;
constexpr int kTitleY = 20;
// The count of others stands at a fixed place of the screen, not of the view; where it would
// reach past the view's right edge there, it moves left to end as far from that edge as the
// title starts from the left one.
constexpr int kOthersX = 485;
constexpr int kOthersY = 25;

const TString& titleText() {
    static const TString& kText = *new TString("Map");
    return kText;
}

const TString& othersText() {
    static const TString& kText = *new TString("Others:");
    return kText;
}

const TString& boldStyle() {
    static const TString& kStyle = *new TString("b");
    return kStyle;
}

struct Marker {
    TServerPlayer* player;
    int64_t x;
    int64_t y;
};

int64_t floorToInt64(double value) {
    if (!std::isfinite(value)) return 0;
    return static_cast<int64_t>(std::clamp(std::floor(value), -9.0e15, 9.0e15));
}

// The players the connection lists: online, every player the world knows (as the status bar's
// minimap takes them). The universe's "players" array is no such list: it holds the players
// around the viewer only while the frame's scripts run.
const TList* connectionPlayers() {
    TScriptUniverse* universe = currentUniverse;
    return currentClient() && universe ? universe->allPlayers : nullptr;
}

bool listed(const std::vector<Marker>& markers, const TServerPlayer* player) {
    for (const Marker& m : markers) {
        if (m.player == player) return true;
    }
    return false;
}

void drawWhiteText(const TString& text, int x, int y) {
    const ClientOptions& options = clientOptions();
    Draw_Text(options.defaultFontName, options.defaultFontSize, boldStyle(), x, y,
              reinterpret_cast<const uint8_t*>(text.text()), text.length(), 0, ColorF{1, 1, 1, 1});
}

}  // namespace
}  // namespace map_page

void TPlayer::drawMapScreen() {
    using namespace map_page;
    pushColorEffect(ColorF{0, 0, 0, 1}, kColourEffect);
    Draw_Rectangle(viewX, viewY, viewWidth, viewHeight);
    // The drawing's stack, not the player's own of the same name (its objects' colours): left
    // pushed, the black would cover the part pictures and markers drawn after it on the GL screen.
    ::popColorTransform();

    TServerLevel* map = candidateMap;
    if (map && map->mapParts && map->mapPartsEnabled && viewWidth > 0 && viewHeight > 0) {
        // Only the parts whose square meets the view.
        const int64_t firstColumn = std::max<int64_t>(0, (int64_t{mapScrollX} + kPartSide) / kPartSide - 1);
        const int64_t firstRow = std::max<int64_t>(0, (int64_t{mapScrollY} + kPartSide) / kPartSide - 1);
        for (int64_t i = firstColumn; i < map->mapWidth; ++i) {
            const int64_t left = kPartSide * i - mapScrollX;
            if (left >= viewWidth) break;
            for (int64_t j = firstRow; j < map->mapHeight; ++j) {
                const int64_t top = kPartSide * j - mapScrollY;
                if (top >= viewHeight) break;
                const int64_t x0 = std::max<int64_t>(left, 0);
                const int64_t y0 = std::max<int64_t>(top, 0);
                const int64_t x1 = std::min<int64_t>(left + kPartSide, viewWidth);
                const int64_t y1 = std::min<int64_t>(top + kPartSide, viewHeight);
                if (x1 <= x0 || y1 <= y0) continue;
                TPanelInterface* part =
                    map->getMapPartImage(static_cast<int32_t>(i), static_cast<int32_t>(j), false);
                if (!part) continue;
                const int w = static_cast<int>(x1 - x0);
                const int h = static_cast<int>(y1 - y0);
                Draw_Panel(part, static_cast<double>(viewX + x0), static_cast<double>(viewY + y0), w, h,
                           static_cast<int>(x0 - left), static_cast<int>(y0 - top), w, h);
            }
        }
    }

    if (map && map->mapWidth >= 1 && map->mapHeight >= 1) {
        std::vector<Marker> markers;
        auto gather = [&](const TList* players, bool needsLevelName) {
            for (int k = 0; players && k < players->count(); ++k) {
                auto* p = dynamic_cast<TServerPlayer*>(static_cast<TKelnoVar*>(players->get(k)));
                if (!p || p == this || p->offViewerMap || p->worldMapX < 0) continue;
                if (needsLevelName && p->levelName.isEmpty()) continue;
                if (!listed(markers, p)) markers.push_back(Marker{p, 0, 0});
            }
        };
        TScriptUniverse* universe = currentUniverse;
        gather(connectionPlayers(), false);
        if (universe) gather(universe->allPlayers, true);
        markers.push_back(Marker{this, 0, 0});
        // In the order of the players' places on the map, before the ground lifts any marker.
        std::stable_sort(markers.begin(), markers.end(), [](const Marker& a, const Marker& b) {
            return compareByMapPosition(a.player, b.player) < 0;
        });

        for (Marker& m : markers) {
            TServerPlayer* p = m.player;
            TServerLevel* at = p->level;
            const bool onViewersMap = currentMap && (p == this || (at && at->map == currentMap));
            if (onViewersMap) {
                const int64_t column = p == this ? mapLevelX : at->mapX;
                const int64_t row = p == this ? mapLevelY : at->mapY;
                const double x = p->getlocalx() + double(kLevelSide) * column;
                const double y = p->getlocaly() + double(kLevelSide) * row;
                m.x = floorToInt64(x);
                m.y = floorToInt64(y) - floorToInt64(currentMap->getMapHeightAt(x, y));
            } else {
                m.x = p->worldMapX;
                m.y = p->worldMapY;
            }
        }

        // The viewer alone is named when nobody is chosen.
        TKelnoVar* chosen = selectedlistplayers;
        const int chosenCount = chosen && chosen->hasElementList() ? chosen->getArraySize() : 0;
        auto isNamed = [&](TServerPlayer* p) {
            if (chosenCount == 0) return p == this;
            for (int k = 0; k < chosenCount; ++k) {
                if (chosen->getArrayCellObject(k) == p) return true;
            }
            return false;
        };
        const ClientOptions& options = clientOptions();
        for (const Marker& m : markers) {
            TServerPlayer* p = m.player;
            const int32_t px =
                saturateInt64ToInt32(floorToInt64(double(m.x) * kPartSide / kLevelSide) - mapScrollX);
            const int32_t py =
                saturateInt64ToInt32(floorToInt64(double(m.y) * kPartSide / kLevelSide) - mapScrollY);
            const int64_t sx = int64_t{viewX} + px;
            const int64_t sy = int64_t{viewY} + py;
            drawPlayerListIcon(saturateInt64ToInt32(sx - kIconOffset), saturateInt64ToInt32(sy - kIconOffset),
                               p, false, false);
            int32_t sprite = -1;
            int32_t offset = 0;
            p->getPMWaitingSprite(sprite, offset);
            if (sprite >= 0 && !statusimage.isEmpty()) {
                Draw_Image(statusimage, double(sx - kMarkOffsetX), double(sy - kMarkOffsetY), kMarkSide,
                           kMarkSide, sprite, offset, kMarkSide, kMarkSide);
            }
            if (!isNamed(p)) continue;
            TString name = p->nick;
            if (options.limitNicknames && name.length() > options.nicknameLimit)
                name = name.subString(0, std::max(options.nicknameLimit, 0));
            if (!name.isEmpty())
                drawTextBlock(name, saturateInt64ToInt32(sx), saturateInt64ToInt32(sy),
                              getAlignmentTextColor(p->getAlignment()));
        }
    }

    drawWhiteText(titleText(), viewX + kTitleX, viewY + kTitleY);
    if (const TList* players = connectionPlayers()) {
        const TString others = othersText() + " " + numberText(players->count());
        const ClientOptions& options = clientOptions();
        const int width = getFontTextWidth(options.defaultFontName, options.defaultFontSize, boldStyle(),
                                           others.text(), others.length());
        const int64_t right = int64_t{viewX} + viewWidth;
        int64_t x = kOthersX;
        if (x + width > right) x = std::max<int64_t>(right - kTitleX - width, viewX);
        drawWhiteText(others, saturateInt64ToInt32(x), kOthersY);
    }
    drawBottomMessage();
}

void TPlayer::clampMapScroll() {
    TServerLevel* map = candidateMap;
    if (!map) return;
    const int64_t mapWidth = int64_t{map->mapWidth} * 56, mapHeight = int64_t{map->mapHeight} * 56;
    auto clampAxis = [](int32_t& scroll, int64_t mapSize, int32_t viewSize) {
        if (mapSize < viewSize) {
            scroll = static_cast<int32_t>((mapSize - viewSize) / 2);
            return;
        }
        scroll = static_cast<int32_t>(std::clamp<int64_t>(scroll, 0, mapSize - viewSize));
    };
    clampAxis(mapScrollX, mapWidth, viewWidth);
    clampAxis(mapScrollY, mapHeight, viewHeight);
}

// The status bar (hearts, counters, bars, action slots and their key labels), the minimap, and
// the script function showstats that chooses which of them are shown.
//
// Every part is a source rectangle of the status image (statusimage) drawn 1:1 through
// drawImagePart, so the parts are cut to the view like any image part. Positions below are view
// pixels; the texts take screen pixels (view pixels plus viewX, viewY).
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "actors/TServerNPC.h"
#include "base/MathUtil.h"
#include "client/SessionState.h"
#include "client/settings/TControlBinding.h"
#include "graphics/DrawOperations.h"
#include "graphics/ImageCache.h"
#include "level/TServerLevel.h"
#include "net/SocialLists.h"
#include "net/TClient.h"
#include "player/BuiltInSprites.h"
#include "player/TPlayer.h"
#include "script/ScriptNative.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"

namespace {

constexpr int32_t kWhite = 0xffffff;
constexpr int32_t kAllStatusBits = 0x7ff;
// What a server in a non-zero server mode leaves of the status bar: the minimap.
constexpr int32_t kServerModeStatusBits = 0x500;

// showstats bits of the status-bar elements.
constexpr int32_t kSlotsBit = 1;
constexpr int32_t kPanelBit = 2;
constexpr int32_t kKelnatsBit = 4;
constexpr int32_t kBombsBit = 8;
constexpr int32_t kArrowsBit = 0x10;
constexpr int32_t kHeartsBit = 0x20;
constexpr int32_t kAlignmentBit = 0x40;
constexpr int32_t kMagicBit = 0x80;
constexpr int32_t kMinimapBit = 0x100;

// The minimap: its left edge and the gap below it (view pixels), the tiles of a level, and the
// feature bit that shows the players on it.
constexpr int32_t kMinimapLeft = 10;
constexpr int32_t kMinimapBottomGap = 42;
constexpr int64_t kMinimapLevelTiles = 64;
constexpr int32_t kMinimapMarkersFeature = 0x400;
// A player's marker is a 16 x 16 icon centred on its spot; a waiting message's mark sits above
// and left of the spot.
constexpr int64_t kMinimapIconHalf = 8;
constexpr int64_t kMessageMarkX = 10;
constexpr int64_t kMessageMarkY = 16;
constexpr int32_t kMessageMarkSide = 16;

struct MinimapMarker {
    TServerPlayer* player;
    // The spot on the minimap, view pixels.
    int64_t x;
    int64_t y;
};

// The first heart of each row of small hearts after the first.
constexpr std::array<int, 5> kHeartRows = {5, 11, 16, 22, 27};

int serverMode() {
    const TClient* client = currentClient();
    return client ? client->clientMode : 0;
}

// The players the connection lists (the universe's online players); none offline.
int listedPlayerCount() {
    if (!currentClient()) return 0;
    TScriptUniverse* universe = currentUniverse;
    return universe && universe->allPlayers ? universe->allPlayers->count() : 0;
}

// The digit strip holds 0 to 9: a count is shown as 0 to its largest shown value.
int32_t shownCount(int32_t value, int32_t largest) {
    return std::clamp(value, 0, largest);
}

void drawKeyLabel(const TString& key, int x, int y, int fixedSize) {
    if (key.isEmpty()) return;
    int size = fixedSize;
    if (size == 0) {
        // Longer names in smaller letters, moved down to stay on the slot's line.
        if (key.length() == 1) {
            size = 26;
        } else if (key.length() == 2) {
            size = 20;
            y += 3;
        } else {
            size = 15;
            y += 5;
        }
    }
    static const TString& font = *new TString("Arial");
    static const TString& bold = *new TString("b");
    const ColorF white{1, 1, 1, 1};
    // White is bright: its shadow is dark, as for every shadowed text.
    const ColorF shadow{0, 0, 1, 1};
    Draw_ShadowedText(font, size, bold, x, y, reinterpret_cast<const uint8_t*>(key.text()), key.length(), 0,
                      white, 1, 1, shadow);
}

TNativeValue showStatsFunction(std::span<const TNativeValue> args) {
    TPlayer* player = dynamic_cast<TPlayer*>(static_cast<TKelnoVar*>(currentPlayer));
    if (player && !args.empty()) player->showstats = static_cast<int32_t>(args[0].asUInt() & kAllStatusBits);
    return {};
}

}  // namespace

void TPlayer::registerShowStats() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    new TScriptProperty("showstats", 'v', "u", showStatsFunction);
}

void TPlayer::drawStatusBar() {
    spriteSheetOverride = TString();
    if (statusimage.isEmpty()) return;
    const TString& image = statusimage;
    if (serverMode() != 0) showstats = kServerModeStatusBits;
    const int32_t bits = showstats;
    const int W = viewWidth;

    if (getDefaultMovement()) {
        if (bits & kPanelBit) drawImagePart(image, 274, 30, 80, 33, 120, 16);

        if (bits & kHeartsBit) {
            const double hp = getHP();
            const int32_t limit = getMaxHP();
            const int baseY = (hp > kHeartRows[0] - 1 && hp < kHeartRows[0] + 1) ? 34 : 24;
            const int baseX = W - 198;
            // !(hp > 0) also stops a NaN; past the last row the hearts only move right, so the
            // loop ends at the view's edge however large the numbers are.
            for (int i = 0; i < limit && hp > 0 && i < hp; ++i) {
                const int kind = i <= hp - 1 ? 0 : 1;
                if (hp <= 4) {
                    drawImagePart(image, baseX + 45 * i, baseY, 40 * kind, 0, 40, 44);
                    continue;
                }
                int row = -1;
                while (row + 1 < static_cast<int>(kHeartRows.size()) && i >= kHeartRows[row + 1]) ++row;
                int x = 0, y = baseY;
                if (row < 0) {
                    x = baseX + 35 * i;
                } else {
                    x = baseX + 35 * (i - kHeartRows[row]) +
                        static_cast<int>(std::floor(17.5 * (row + 1) + 0.0001)) - 35;
                    y = baseY + 20 + 20 * row;
                }
                if (row == static_cast<int>(kHeartRows.size()) - 1 && x >= W) break;
                drawImagePart(image, x, y, 80 + 31 * kind, 0, 31, 33);
            }
        }

        if (bits & kKelnatsBit) {
            int32_t value = shownCount(getKelnats(), 9999999);
            std::array<int, 7> digits{};
            int n = 0;
            do {
                digits[n++] = value % 10;
                value /= 10;
            } while (value > 0 && n < 7);
            for (int k = 0; k < n; ++k) {
                const int d = digits[n - 1 - k];
                drawImagePart(image, 238 + 6 * (7 - n) + 12 * k, 48, 14 * d, 81, 14, 16);
            }
        }
        if (bits & kBombsBit) {
            const int32_t bombs = shownCount(getBombsCount(), 99);
            drawImagePart(image, 326, 48, 14 * (bombs / 10), 81, 14, 16);
            drawImagePart(image, 338, 48, 14 * (bombs % 10), 81, 14, 16);
        }
        if (bits & kArrowsBit) {
            const int32_t arrows = shownCount(getArrows(), 99);
            drawImagePart(image, 374, 48, 14 * (arrows / 10), 81, 14, 16);
            drawImagePart(image, 386, 48, 14 * (arrows % 10), 81, 14, 16);
        }

        const bool weaponsOn = getWeaponsEnabled();
        if (bits & kSlotsBit) {
            drawImagePart(image, 15, 30, 202, 0, 22, 33);
            if (weaponsOn) {
                drawImagePart(image, 80, 30, 202, 0, 22, 33);
                drawImagePart(image, 145, 30, 202, 0, 22, 33);
                const int32_t glove = getGlovePower();
                if (glove == 2) {
                    drawScreenSprite(145, 40, 29);
                } else if (glove > 2) {
                    drawScreenSprite(kItemSprites[kItemGlove2], 40, 29);
                }
                if (glove > 1) drawTextBlock(numberText(glove), viewX + 60, viewY + 31, kWhite);
                if (!sword.isEmpty() && getDefaultMovement()) {
                    spriteSheetOverride = sword;
                    drawScreenSprite(17, 105, 31);
                    drawTextBlock(numberText(getSwordPower()), viewX + 125, viewY + 31, kWhite);
                }
                drawSelectedWeaponImage();
            }
        }

        if (bits & kAlignmentBit) {
            drawImagePart(image, 15, 65, 0, 97, 130, 22);
            drawImagePart(image, 37, 71, 0, 119, getAlignment(), 10);
            if (level && level->isSparringZone) drawImagePart(image, 34, 68, 0, 129, 106, 16);
            if (level && level->noPKZone) drawImagePart(image, 150, 69, 176, 60, 14, 14);
            if (ghostsNear) drawImagePart(image, 169, 69, 190, 60, 14, 14);
        }

        if ((bits & kMagicBit) && weaponsOn && getMagicPoints() > 0) {
            drawImagePart(image, 15, 90, 0, 49, 130, 22);
            drawImagePart(image, 37, 96, 0, 71, getMagicPoints(), 10);
        }

        if (bits & kSlotsBit) {
            drawKeyLabel(getActionKeyText(kActionAction), viewX + 16, viewY + 32, 0);
            if (weaponsOn) {
                drawKeyLabel(getActionKeyText(kActionAttack), viewX + 81, viewY + 32, 0);
                drawKeyLabel(getActionKeyText(kActionItem), viewX + 146, viewY + 32, 0);
                drawKeyLabel(getActionKeyText(kActionItemList), viewX + 146, viewY + 27, 10);
            }
        }
    }

    if ((bits & kMinimapBit) && (minimapVisible || listedPlayerCount() > 0)) drawMinimap();

    // The connection keeps no status text of its own yet: in a non-zero server mode nothing
    // replaces the loading texts.
    static const TString& loading = *new TString("loading");
    static const TString& failed = *new TString("failed");
    const TString* status = levelLoading ? &loading : levelFailed ? &failed : nullptr;
    if (status) drawTextBlock(*status, viewX + W - 48, viewY + viewHeight - 88, kWhite);

    drawBottomMessage();
}

void TPlayer::drawSelectedWeaponImage() {
    TKelnoVar* weapon =
        weapons && selectedWeapon >= 0 ? weapons->getArrayCellObject(selectedWeapon) : nullptr;
    auto* npc = dynamic_cast<TServerNPC*>(weapon);
    if (!npc) return;
    const TString image = npc->getImage();
    if (image.isEmpty()) return;
    // Whole, its middle on the slot's middle line.
    const Point2I size = getImageSize(image);
    drawImagePart(image, 170, 45 - size.y / 2, 0, 0, size.x, size.y);
}

namespace {

// The players the connection lists and the viewer, those the minimap places, in the order the
// markers are drawn: top to bottom, left to right, then by id. The minimap's picture is size,
// its bottom at h.
std::vector<MinimapMarker> minimapMarkers(TPlayer& viewer, Point2I size, int h) {
    std::vector<MinimapMarker> markers;
    if (!(viewer.getEnabledFeatures() & kMinimapMarkersFeature)) return markers;
    if (viewer.minimapColumns <= 0 || viewer.minimapRows <= 0) return markers;
    auto place = [&](TServerPlayer* p) {
        if (!p || p->offViewerMinimap || p->minimapX < 0) return;
        const int64_t px =
            int64_t{p->minimapX} * size.x / (int64_t{viewer.minimapColumns} * kMinimapLevelTiles) +
            kMinimapLeft;
        const int64_t py = std::min<int64_t>(
            int64_t{p->minimapY} * size.y / (int64_t{viewer.minimapRows} * kMinimapLevelTiles) + h - size.y,
            h);
        markers.push_back(MinimapMarker{p, px, py});
    };
    TScriptUniverse* universe = currentUniverse;
    if (currentClient() && universe && universe->allPlayers) {
        const TList& players = *universe->allPlayers;
        for (int i = 0; i < players.count(); ++i) {
            auto* p = dynamic_cast<TServerPlayer*>(static_cast<TKelnoVar*>(players.get(i)));
            if (p != &viewer) place(p);
        }
    }
    place(&viewer);
    std::stable_sort(markers.begin(), markers.end(), [](const MinimapMarker& a, const MinimapMarker& b) {
        return std::tie(a.player->minimapY, a.player->minimapX, a.player->id) <
               std::tie(b.player->minimapY, b.player->minimapX, b.player->id);
    });
    return markers;
}

void mixKey(uint64_t& key, uint64_t value) {
    key = (key ^ value) * 1099511628211ull;
}

}  // namespace

void TPlayer::drawMinimap() {
    if (minimapImage.isEmpty()) return;
    const int h = viewHeight - kMinimapBottomGap;
    const Point2I size = getImageSize(minimapImage);
    if (minimapVisible) drawImagePart(minimapImage, kMinimapLeft, h - size.y, 0, 0, size.x, size.y);
    const std::vector<MinimapMarker> markers = minimapMarkers(*this, size, h);

    if (minimapVisible) {
        // Players at one spot share one marker: the first drawn. A set keeps this linear in
        // the players shown (spots are view pixels, well inside 32 bits each).
        std::unordered_set<uint64_t> drawn;
        drawn.reserve(markers.size());
        for (const MinimapMarker& m : markers) {
            const uint64_t spot =
                (static_cast<uint64_t>(static_cast<uint32_t>(m.x)) << 32) | static_cast<uint32_t>(m.y);
            if (!drawn.insert(spot).second) continue;
            drawPlayerListIcon(saturateInt64ToInt32(viewX + m.x - kMinimapIconHalf),
                               saturateInt64ToInt32(viewY + m.y - kMinimapIconHalf), m.player, false, false);
        }
    }
    // A waiting message shows even while the minimap is hidden.
    if (statusimage.isEmpty()) return;
    for (const MinimapMarker& m : markers) {
        int32_t sprite = -1;
        int32_t offset = 0;
        m.player->getPMWaitingSprite(sprite, offset);
        if (sprite < 0) continue;
        drawImagePart(statusimage, saturateInt64ToInt32(m.x - kMessageMarkX),
                      saturateInt64ToInt32(m.y - kMessageMarkY), sprite, offset, kMessageMarkSide,
                      kMessageMarkSide);
    }
}

void TPlayer::markMinimapRepaint() {
    // What the status bar's minimap shows this frame: its picture and place, its markers and
    // their waiting marks, as one key.
    uint64_t key = 14695981039346656037ull;
    RectD box{};
    const int32_t bits = serverMode() != 0 ? kServerModeStatusBits : showstats;
    const bool shown = !statusimage.isEmpty() && level && (bits & kMinimapBit) &&
                       (minimapVisible || listedPlayerCount() > 0) && !minimapImage.isEmpty();
    if (shown) {
        const int h = viewHeight - kMinimapBottomGap;
        const Point2I size = getImageSize(minimapImage);
        mixKey(key, minimapVisible ? 1 : 2);
        for (int i = 0; i < minimapImage.length(); ++i)
            mixKey(key, static_cast<uint8_t>(minimapImage.text()[i]));
        for (int64_t value : {int64_t{size.x}, int64_t{size.y}, int64_t{viewX}, int64_t{viewY}, int64_t{h}})
            mixKey(key, static_cast<uint64_t>(value));
        for (const MinimapMarker& m : minimapMarkers(*this, size, h)) {
            int32_t sprite = -1;
            int32_t offset = 0;
            m.player->getPMWaitingSprite(sprite, offset);
            for (int64_t value : {int64_t{m.player->id}, m.x, m.y, int64_t{sprite}, int64_t{offset}})
                mixKey(key, static_cast<uint64_t>(value));
        }
        // The picture with its markers' and marks' overhang.
        constexpr double kOverhang = 16;
        box = RectD{viewX + kMinimapLeft - kOverhang, viewY + h - size.y - kOverhang, size.x + 2 * kOverhang,
                    size.y + 2 * kOverhang};
    }
    if (key == minimapRepaintKey) return;
    minimapRepaintKey = key;
    // Where it was and where it is now: a screen that repaints only what changed shows it anew.
    addWorldDirtyRect(screenToMapTiles(minimapRepaintBox));
    addWorldDirtyRect(screenToMapTiles(box));
    minimapRepaintBox = box;
}

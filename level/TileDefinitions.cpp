// The rules, the choice of the main tileset and the overlays for the local player's level, the
// image of a tileset position and the redraw of the tiles an overlay image covers.
#include "level/TileDefinitions.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "anim/TLevelObject.h"
#include "base/FileSystem.h"
#include "base/MathUtil.h"
#include "client/hooks.h"
#include "graphics/ImageCache.h"
#include "level/LocalView.h"
#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"
#include "level/TileTypes.h"
#include "level/hooks.h"
#include "net/hooks.h"
#include "script/hooks.h"

namespace tiledefs {

std::vector<TTileDefinition> tileDefinitions;
std::vector<TTileOverlay> tileOverlays;
TString mainTileset;
bool tileDefinitionsChanged = false;

const TString& defaultTileset() {
    static const TString& name = *new TString("pics1.png");
    return name;
}

namespace {

constexpr int64_t kTileSide = 16;

bool isMainTilesetKind(int32_t kind) {
    return kind == 0 || kind == 1 || kind == 2 || kind == 5;
}

// A rule serves a level when its prefix is empty or begins the level's lower-case name; the
// comparison keeps case, so a prefix with capitals serves no level.
bool serves(const TTileDefinition& rule, const TString& levelName) {
    return rule.levelPrefix.isEmpty() || levelName.startsWith(rule.levelPrefix);
}

std::string_view bytesOf(const TString& text) {
    return {text.text(), static_cast<size_t>(text.length())};
}

uint64_t positionKey(int32_t x, int32_t y) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
}

// An overlay's identity: position and image. The views point into the rules and overlays, which
// outlive the sets that hold them.
struct OverlayKey {
    int32_t x;
    int32_t y;
    std::string_view image;
    bool operator==(const OverlayKey& other) const = default;
};

struct OverlayKeyHash {
    size_t operator()(const OverlayKey& key) const {
        return std::hash<std::string_view>()(key.image) ^
               (std::hash<uint64_t>()(positionKey(key.x, key.y)) * 31);
    }
};

// A rectangle of tileset pixels, in 64 bits so that no sum of hostile positions overflows.
struct PixelRect {
    int64_t x, y, width, height;

    bool holdsTile(int64_t tileX, int64_t tileY) const {
        return x <= tileX && tileX + kTileSide <= x + width && y <= tileY && tileY + kTileSide <= y + height;
    }
};

PixelRect rectOf(const TTileOverlay& overlay) {
    return {overlay.x, overlay.y, overlay.width, overlay.height};
}

// Takes the image's size anew; true when it changed.
bool refreshOverlaySize(TTileOverlay& overlay) {
    const Point2I size = getImageSize(overlay.image);
    if (size.x == overlay.width && size.y == overlay.height) return false;
    overlay.width = size.x;
    overlay.height = size.y;
    return true;
}

// The lower-case file name of the local player's level; empty without one.
TString localLevelName() {
    LocalView view;
    if (!localView(view) || !view.level) return TString();
    return getLowerFileName(view.level->fileName);
}

// The level in a slot (0..2 each) of the player's neighbourhood. Without a neighbourhood
// provider the player's own level stands in the middle alone.
TServerLevel* neighbourhoodSlot(TPlayer* player, TServerLevel* ownLevel, int column, int row) {
    TServerLevel* level = nullptr;
    if (!localPlayerWorld().neighbourhoodLevel(player, column, row, level))
        return column == 1 && row == 1 ? ownLevel : nullptr;
    return level;
}

}  // namespace

Point2I tilesetPosition(int32_t tile) {
    return {((tile % 16) + (tile / 512) * 16) * 16, ((tile / 16) % 32) * 16};
}

// --- rules -------------------------------------------------------------------------------------

void addTileDefinition(const TString& image, const TString& levelPrefix, int32_t kind, int32_t x, int32_t y) {
    const TTileDefinition rule{getLowerFileNameOrUrl(image), levelPrefix, kind, x, y};
    if (std::find(tileDefinitions.begin(), tileDefinitions.end(), rule) != tileDefinitions.end()) return;
    // A main tileset takes over its prefix with everything on it; an overlay replaces only the
    // overlay at its position.
    std::erase_if(tileDefinitions, [&](const TTileDefinition& old) {
        if (old.levelPrefix != levelPrefix) return false;
        if (kind != kOverlayKind) return true;
        return old.kind == kOverlayKind && old.x == x && old.y == y;
    });
    tileDefinitions.push_back(rule);
    tileDefinitionsChanged = true;
    updateTileset();
}

void removeTileDefinitions(const TString& levelPrefix) {
    std::erase_if(tileDefinitions, [&](const TTileDefinition& rule) {
        return levelPrefix.isEmpty() || rule.levelPrefix.startsWith(levelPrefix);
    });
    tileDefinitionsChanged = true;
    updateTileset();
}

bool isTileDefinitionImage(const TString& fileName) {
    const TString lower = getLowerFileNameOrUrl(fileName);
    return std::any_of(tileDefinitions.begin(), tileDefinitions.end(),
                       [&](const TTileDefinition& rule) { return rule.image == lower; });
}

// --- the tileset of the local player's level -----------------------------------------------------

bool updateTileset() {
    const TString levelName = localLevelName();
    const TTileDefinition* best = nullptr;
    int bestLength = -1;
    for (const TTileDefinition& rule : tileDefinitions) {
        if (!isMainTilesetKind(rule.kind) || !serves(rule, levelName)) continue;
        if (rule.levelPrefix.length() > bestLength) {
            best = &rule;
            bestLength = rule.levelPrefix.length();
        }
    }
    const TString& image = best ? best->image : defaultTileset();
    const int32_t kind = best ? best->kind : 0;
    bool changed = false;
    if (image != mainTileset || kind != tilesetType) {
        mainTileset = image;
        tilesetType = kind;
        changed = true;
    }
    if (updateTileOverlays(levelName)) changed = true;
    if (changed) levelViews().invalidateTileBuffers();
    return changed;
}

bool updateTileOverlays(const TString& levelName) {
    // Among the overlay rules serving the level at one position, those of the longest prefix
    // stay, all of them when several share that length: the first pass finds the longest prefix
    // of each position, the second keeps its rules in order. (Pairwise comparison would make a
    // file of many overlays quadratic.)
    std::unordered_map<uint64_t, int> longestPrefix;
    for (const TTileDefinition& rule : tileDefinitions) {
        if (rule.kind != kOverlayKind || !serves(rule, levelName)) continue;
        auto [at, added] = longestPrefix.try_emplace(positionKey(rule.x, rule.y), rule.levelPrefix.length());
        if (!added) at->second = std::max(at->second, rule.levelPrefix.length());
    }
    std::vector<const TTileDefinition*> collected;
    std::unordered_set<OverlayKey, OverlayKeyHash> wanted;
    for (const TTileDefinition& rule : tileDefinitions) {
        if (rule.kind != kOverlayKind || !serves(rule, levelName)) continue;
        if (rule.levelPrefix.length() != longestPrefix[positionKey(rule.x, rule.y)]) continue;
        collected.push_back(&rule);
        wanted.insert({rule.x, rule.y, bytesOf(rule.image)});
    }

    bool changed = false;
    // Overlays no rule wants any more go; the others keep their place (and their size).
    const size_t before = tileOverlays.size();
    std::erase_if(tileOverlays, [&](const TTileOverlay& overlay) {
        return wanted.find({overlay.x, overlay.y, bytesOf(overlay.image)}) == wanted.end();
    });
    if (tileOverlays.size() != before) changed = true;
    // Reserved first: the keys of `present` point into the overlays, which must not move.
    tileOverlays.reserve(tileOverlays.size() + collected.size());
    std::unordered_set<OverlayKey, OverlayKeyHash> present;
    for (const TTileOverlay& overlay : tileOverlays)
        present.insert({overlay.x, overlay.y, bytesOf(overlay.image)});
    for (const TTileDefinition* rule : collected) {
        if (!present.insert({rule->x, rule->y, bytesOf(rule->image)}).second) continue;
        tileOverlays.push_back(TTileOverlay{rule->image, rule->x, rule->y, 0, 0});
        changed = true;
    }
    for (TTileOverlay& overlay : tileOverlays) {
        if (refreshOverlaySize(overlay)) changed = true;
    }
    return changed;
}

const TString& getTileDefImage(int32_t& x, int32_t& y) {
    const int64_t tileX = x;
    const int64_t tileY = y;
    const TTileOverlay* chosen = nullptr;
    for (const TTileOverlay& overlay : tileOverlays) {
        if (!rectOf(overlay).holdsTile(tileX, tileY)) continue;
        // The first holder wins, unless a later one is smaller in both directions.
        if (!chosen || (overlay.width < chosen->width && overlay.height < chosen->height)) chosen = &overlay;
    }
    if (!chosen) return mainTileset;
    x = saturateInt64ToInt32(tileX - chosen->x);
    y = saturateInt64ToInt32(tileY - chosen->y);
    return chosen->image;
}

// --- redrawing what an image covers --------------------------------------------------------------

void redrawTilesUsingImage(TKelnoVar* player, const TString& image) {
    auto* object = dynamic_cast<TLevelObject*>(player);
    if (!object || !object->level || image.isEmpty()) return;
    TServerLevel* level = object->level;
    // Height-mapped maps draw terrain tiles, not the tileset.
    if (level->usesHeightMap()) return;
    TPlayer* const local = localPlayerWorld().asLocalPlayer(player);
    if (TServerLevel* map = localPlayerWorld().currentMap(local); map && map->usesHeightMap()) return;

    const TString lower = getLowerFileNameOrUrl(image);
    // The image may have arrived after the tileset was chosen: its overlays take their size now.
    // A tile needs drawing again when it lies in an overlay of the image now, or lay in it
    // before a change of size.
    std::vector<PixelRect> areas;
    for (TTileOverlay& overlay : tileOverlays) {
        if (overlay.image != lower) continue;
        const PixelRect before = rectOf(overlay);
        if (refreshOverlaySize(overlay) && before.width > 0 && before.height > 0) areas.push_back(before);
        areas.push_back(rectOf(overlay));
    }
    if (areas.empty()) return;

    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            TServerLevel* slot = neighbourhoodSlot(local, level, column, row);
            TTilesLayer* board = slot ? slot->layerAt(0) : nullptr;
            if (!board) continue;
            for (int i = 0; i < TServerLevel::kTileCount; ++i) {
                const int32_t tile = board->tiles[i];
                if (tile < 0) continue;
                const Point2I at = tilesetPosition(tile);
                const bool covered = std::any_of(areas.begin(), areas.end(), [&](const PixelRect& area) {
                    return area.holdsTile(at.x, at.y);
                });
                if (!covered) continue;
                netLocalPlayer().redrawTilesArea(
                    object, 0, i % TServerLevel::kSize + TServerLevel::kSize * (column - 1),
                    i / TServerLevel::kSize + TServerLevel::kSize * (row - 1), 1, 1);
            }
        }
    }
}

}  // namespace tiledefs

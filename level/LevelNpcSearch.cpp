// The NPC searches over the levels' shape trees, and the rebuilding of a map's trees when its
// size is set.
//
// The searches take map tiles. While the local player is on a world map, the map's tree holds
// the NPCs of all its member levels (they move to the map when their level joins it), so it is
// searched first; the searched level's own tree is searched after it unless that level is the
// player's own level or the map itself, whose NPCs the map's tree already gave.
#include <algorithm>
#include <cmath>

#include "anim/TBSPTree.h"
#include "anim/TKaniObject.h"
#include "base/Log.h"
#include "base/MathUtil.h"
#include "client/hooks.h"
#include "level/LocalView.h"
#include "level/TServerLevel.h"

namespace {

constexpr double kEdgeTolerance = 0.0001;

// A search coordinate rounded down, NaN as 0, kept where 32-bit sizes can span it.
int64_t searchCoordinate(double value) {
    if (std::isnan(value)) return 0;
    const double lowest = static_cast<double>(-(TServerLevel::kMaxTreeSide - 1));
    const double highest = static_cast<double>(TServerLevel::kMaxTreeSide);
    return static_cast<int64_t>(std::clamp(std::floor(value), lowest, highest));
}

// The end of a search along one axis: rounded down, then one more when the area reaches past it.
int64_t searchEnd(double start, double length) {
    const double end = start + length;
    int64_t rounded = searchCoordinate(end + kEdgeTolerance);
    if (end - kEdgeTolerance > static_cast<double>(rounded)) ++rounded;
    return std::min(rounded, TServerLevel::kMaxTreeSide);
}

struct AreaTest {
    double x;
    double y;
    double width;
    double height;
    bool blockingOnly;
};

// Walks a shape tree over the search's tile rectangle; every NPC that passes its area test goes
// to `found` (when given) as a TKelnoVar*: scripts get such lists as arrays. Returns the first one.
TKaniObject* searchTree(TBSPTree* tree, const AreaTest& test, TList* found) {
    // An empty tree (most levels, every frame of every projectile) answers before the rectangle
    // is rounded or an iterator is made.
    if (!tree || tree->itemsBelow == 0) return nullptr;
    const TServerLevel::SearchRect rect =
        TServerLevel::searchTileRect(test.x, test.y, test.width, test.height);
    TBSPTreeIterator it;
    it.start(tree, rect.x, rect.y, rect.width, rect.height);
    TKaniObject* first = nullptr;
    while (it.hasMore()) {
        auto* npc = static_cast<TKaniObject*>(it.next());
        if (!clientActors().npcTestArea(npc, test.x, test.y, test.width, test.height, test.blockingOnly))
            continue;
        if (!found) return npc;
        if (!first) first = npc;
        found->add(static_cast<TKelnoVar*>(npc));
    }
    return first;
}

}  // namespace

TServerLevel::SearchRect TServerLevel::searchTileRect(double x, double y, double width, double height) {
    const int64_t left = searchCoordinate(x + kEdgeTolerance);
    const int64_t top = searchCoordinate(y + kEdgeTolerance);
    const int64_t right = searchEnd(x, width);
    const int64_t bottom = searchEnd(y, height);
    SearchRect rect;
    rect.x = static_cast<int32_t>(left);
    rect.y = static_cast<int32_t>(top);
    rect.width = saturateInt64ToInt32(right - left);
    rect.height = saturateInt64ToInt32(bottom - top);
    return rect;
}

TKelnoVar* TServerLevel::findNPCInArea(double x, double y, double width, double height, bool blockingOnly) {
    LocalView view;
    return findNPCInArea(localView(view) ? &view : nullptr, x, y, width, height, blockingOnly);
}

TKelnoVar* TServerLevel::findNPCInArea(const LocalView* view, double x, double y, double width, double height,
                                       bool blockingOnly) {
    if (!view) return nullptr;
    const AreaTest test{x, y, width, height, blockingOnly};
    if (TServerLevel* map = localPlayerMap(*view)) {
        if (TKaniObject* npc = searchTree(map->shapeTree, test, nullptr)) return npc;
        if (this == view->level || this == map) return nullptr;
    }
    return searchTree(shapeTree, test, nullptr);
}

void TServerLevel::findNPCsInArea(TList* list, double x, double y, double width, double height,
                                  bool blockingOnly) {
    if (!list) return;
    LocalView view;
    findNPCsInArea(localView(view) ? &view : nullptr, list, x, y, width, height, blockingOnly);
}

void TServerLevel::findNPCsInArea(const LocalView* view, TList* list, double x, double y, double width,
                                  double height, bool blockingOnly) {
    if (!list) return;
    const AreaTest test{x, y, width, height, blockingOnly};
    if (view) {
        if (TServerLevel* map = localPlayerMap(*view)) {
            searchTree(map->shapeTree, test, list);
            // The map's own tree was just searched: a second pass would list its NPCs twice.
            if (this == view->level || this == map) return;
        }
    }
    searchTree(shapeTree, test, list);
}

void TServerLevel::setMapSize(int32_t width, int32_t height) {
    mapWidth = width;
    mapHeight = height;
    if (width <= 0 || height <= 0 || (width == 1 && height == 1)) return;
    const int64_t wanted = static_cast<int64_t>(std::max(width, height)) * kSize;
    int64_t side = 2;
    while (side < wanted && side < kMaxTreeSide) side *= 2;
    if (side < wanted) {
        TString line("Map ");
        line += levelName;
        line += " of ";
        line += width;
        line += " x ";
        line += height;
        line += " levels is larger than its object index; objects past ";
        line += static_cast<int32_t>(kMaxTreeSide);
        line += " tiles are not found";
        logError(line, "levels");
    }
    const auto treeSide = static_cast<int32_t>(side);
    delete drawTree;
    delete shapeTree;
    drawTree = new TBSPTree(nullptr, 0, 0, treeSide, treeSide, true);
    shapeTree = new TBSPTree(nullptr, 0, 0, treeSide, treeSide, true);
    // The NPCs find their new nodes themselves: their rectangles are theirs to compute.
    TList* active = getActiveNPCs();
    for (int i = 0; active && i < active->count(); ++i) {
        if (auto* npc = static_cast<TKaniObject*>(active->get(i))) clientActors().npcReinsertInTrees(npc);
    }
}

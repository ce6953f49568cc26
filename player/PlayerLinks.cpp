// The ways out of a level: its links, the borders of a world map's level, and a map cell the
// server moved the player to. Each ends in a warp (warpTo).
#include "base/FileIndex.h"
#include "base/TStringList.h"
#include "level/TServerLevel.h"
#include "level/TServerLevelLink.h"
#include "net/TClient.h"
#include "player/PlayerLevelPackets.h"
#include "player/TPlayer.h"

namespace {

constexpr double kSide = TServerLevel::kSize;

// Slots of the 3 x 3 neighbourhood (column x 3 + row).
constexpr int kLeftSlot = 0 * 3 + 1;
constexpr int kUpSlot = 1 * 3 + 0;
constexpr int kCentreSlot = 1 * 3 + 1;
constexpr int kDownSlot = 1 * 3 + 2;
constexpr int kRightSlot = 2 * 3 + 1;

constexpr int kDirUp = 0;
constexpr int kDirLeft = 1;
constexpr int kDirDown = 2;
constexpr int kDirRight = 3;

bool holds(const TServerLevelLink& link, double px, double py) {
    return link.x <= px && px <= link.x + link.width && link.y <= py && py <= link.y + link.height;
}

// Where the player, at (x, y) in its level facing dir with the test point (px, py), leaves
// through a link.
struct LinkTest {
    double x, y, px, py;
    int dir;
};

struct LinkTarget {
    TString level;
    double x = 0;
    double y = 0;
};

}  // namespace

void TPlayer::warpTo(const TString& target, double x, double y, bool indexed) {
    if (target.isEmpty()) return;
    if (TClient* client = currentClient()) {
        TString name = target;
        warpToLevel(*client, name, x, y);
        return;
    }
    if (indexed && !isFileIndexed(target)) return;
    loadLevelLocally(target, x, y);
}

void TPlayer::testLinks() {
    if (!level || levelLoading || getAttachedTo()) return;
    if (testMapEdges()) return;

    static constexpr double offsets[4][2] = {{0, -1}, {-1, 0}, {0, 1}, {1, 0}};
    LinkTest at;
    at.x = getlocalx();
    at.y = getlocaly();
    at.dir = getdir();
    const int d = (at.dir >= 0 && at.dir < 4) ? at.dir : kDirDown;
    at.px = at.x + 1.5 + offsets[d][0];
    at.py = at.y + 2 + offsets[d][1];

    // The four sides: shape, slot, when it is taken and the position in the neighbour.
    struct Side {
        int slot;
        bool (*shape)(const TServerLevelLink&);
        bool (*taken)(const LinkTest&, bool inside, bool neighbourLoaded);
        double dx, dy;
    };
    static constexpr Side sides[] = {
        {kLeftSlot, [](const TServerLevelLink& l) { return l.x == 0 && l.width == 1; },
         [](const LinkTest& t, bool inside, bool loaded) {
             return (t.px <= 0 && t.dir == kDirLeft) || t.x < -2.5 || (!loaded && inside);
         },
         kSide, 0},
        {kRightSlot, [](const TServerLevelLink& l) { return l.x == 63 && l.width == 1; },
         [](const LinkTest& t, bool inside, bool loaded) {
             return (t.px >= kSide && t.dir == kDirRight) || t.x > 63.5 || (!loaded && inside);
         },
         -kSide, 0},
        {kUpSlot, [](const TServerLevelLink& l) { return l.y == 0 && l.height == 1; },
         [](const LinkTest& t, bool inside, bool loaded) {
             return (t.py <= 0 && t.dir == kDirUp) || t.y < -3 || (!loaded && inside);
         },
         0, kSide},
        {kDownSlot, [](const TServerLevelLink& l) { return l.y == 63 && l.height == 1; },
         [](const LinkTest& t, bool inside, bool loaded) {
             return (t.py >= kSide && t.dir == kDirDown) || t.y > 63 || (!loaded && inside);
         },
         0, -kSide},
    };

    TServerLevel* here = level;
    bool found = false;
    LinkTarget target;
    for (int i = 0; i < here->links.count() && !found; ++i) {
        auto* link = static_cast<TServerLevelLink*>(here->links.get(i));
        if (!link) continue;
        const bool inside = holds(*link, at.px, at.py);

        // A link to the neighbour of its side is that side's alone: standing in it is not yet
        // leaving (the neighbour is drawn there), and on a map testMapEdges crosses the borders.
        bool edge = false;
        for (const Side& side : sides) {
            const auto slot = static_cast<size_t>(side.slot);
            if (!side.shape(*link) || link->destlevel != neighbourNames[slot]) continue;
            edge = true;
            if (!currentMap && side.taken(at, inside, levelGrid[slot] != nullptr)) {
                target.level = neighbourNames[slot];
                target.x = at.x + side.dx;
                target.y = at.y + side.dy;
                found = true;
            }
            break;
        }
        if (edge || !inside) continue;

        // An ordinary link near a border is taken only facing that border.
        if (at.py <= 1 && at.dir != kDirUp) continue;
        if (at.px <= 1 && at.dir != kDirLeft) continue;
        if (at.py >= 63 && at.dir != kDirDown) continue;
        if (at.px >= 63 && at.dir != kDirRight) continue;
        target.level = link->destlevel;
        target.x = evalLinkDestination(link->destXText, this);
        target.y = evalLinkDestination(link->destYText, this);
        found = true;
    }
    if (found) warpTo(target.level, target.x, target.y, true);
}

bool TPlayer::testMapEdges() {
    if (!currentMap || getAttachedTo()) return false;
    const double x = getlocalx();
    const double y = getlocaly();
    const int column = x < 0 ? 0 : (x >= kSide ? 2 : 1);
    const int row = y < 0 ? 0 : (y >= kSide ? 2 : 1);
    const int slot = column * 3 + row;
    if (slot == kCentreSlot || !levelGrid[static_cast<size_t>(slot)]) return false;
    const TString target = neighbourNames[static_cast<size_t>(slot)];
    warpTo(target, x - (kSide * column - kSide), y - (kSide * row - kSide), true);
    return true;
}

bool TPlayer::warpToMapPosition(bool translate, bool deferred) {
    if (!level || !currentMap || !currentMap->levelNames) return false;
    if (mapLevelX < 0 || mapLevelX >= currentMap->mapWidth || mapLevelY < 0 ||
        mapLevelY >= currentMap->mapHeight)
        return false;
    const int64_t index = static_cast<int64_t>(mapLevelY) * currentMap->mapWidth + mapLevelX;
    if (index >= currentMap->levelNames->count()) return false;
    const TString target = currentMap->levelNames->at(static_cast<int>(index));
    // Offline the level is named by its file's path: compare the file parts.
    if (target.isEmpty() || levelFileName(target) == levelFileName(levelName)) return false;

    double x = getlocalx();
    double y = getlocaly();
    if (translate) {
        x += kSide * level->mapX - kSide * mapLevelX;
        y += kSide * level->mapY - kSide * mapLevelY;
    }
    if (deferred) {
        pendingWarpLevel = target;
        pendingWarpX = x;
        pendingWarpY = y;
    } else {
        warpTo(target, x, y, false);
    }
    return true;
}

bool TPlayer::runPendingWarp() {
    if (pendingWarpLevel.isEmpty()) return false;
    const TString target = pendingWarpLevel;
    // Taken before the warp: a warp that goes nowhere must not come back every frame.
    pendingWarpLevel.clear();
    warpTo(target, pendingWarpX, pendingWarpY, false);
    return true;
}

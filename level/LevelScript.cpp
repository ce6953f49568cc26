// The script class "TServerLevel": the level's size and zone flags, its layer count, and the six
// functions scripts call on a level (map-part names, the NPC searches, corner heights, shots and
// tile types).
//
// The functions act for the script player (the player the running script acts for): without one
// a search gives nothing and setz writes nothing. setz writes the ground through the local
// player's 3 x 3 neighbourhood, so it reaches only the levels loaded around the local player.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "anim/TLevelObject.h"
#include "base/MathUtil.h"
#include "base/TStringList.h"
#include "level/LocalView.h"
#include "level/TProjectile.h"
#include "level/TServerLevel.h"
#include "script/TKelnoVarProperties.h"
#include "script/TProperties.h"
#include "script/TScriptMachine.h"
#include "script/TScriptUniverse.h"
#include "vm/EngineSetup.h"

// --- what the functions do --------------------------------------------------------------------

TString TServerLevel::getMapPartFile(double x, double y) const {
    if (!isMap) return levelName;
    // Cut toward zero, as the script's integer division does.
    const int64_t column = saturateToInt32(std::trunc(x / kSize));
    const int64_t row = saturateToInt32(std::trunc(y / kSize));
    if (column < 0 || row < 0 || column >= mapWidth || row >= mapHeight || !levelNames) return TString();
    const int64_t index = row * mapWidth + column;
    if (index >= levelNames->count()) return TString();
    return levelNames->get(static_cast<int>(index));
}

TKelnoVar* TServerLevel::findAreaNPCsArray(double x, double y, double width, double height) {
    if (!static_cast<TKelnoVar*>(currentPlayer)) return nullptr;
    TList found;
    findNPCsInArea(&found, x, y, width, height, false);
    return newArrayVarFromList(&found, true);
}

int32_t TServerLevel::testNPCIndex(double x, double y) {
    TScriptUniverse* universe = currentUniverse;
    if (!static_cast<TKelnoVar*>(currentPlayer) || !universe || !universe->machine ||
        !universe->machine->currentObject) {
        return -1;
    }
    TKelnoVar* npc = findNPCInArea(x, y, 0, 0, false);
    if (!npc || !universe->npcs) return -1;
    return universe->npcs->indexOf(npc);
}

namespace {

// The slots of the neighbourhood that hold a tile corner: its level (0..2) and the corner in it.
// A corner on a level border belongs to both levels (corner 0 of the one, corner 64 of the
// other): the ground must read the same from either side, so both copies are named.
struct CornerCopies {
    int count = 0;
    int slot[2] = {};
    int corner[2] = {};
};

CornerCopies cornerCopies(int64_t relative) {
    CornerCopies copies;
    // relative lies in -64..128, so the shifted value is never negative.
    const int64_t shifted = relative + TServerLevel::kSize;
    const int slot = static_cast<int>(shifted / TServerLevel::kSize);
    const int corner = static_cast<int>(shifted % TServerLevel::kSize);
    if (slot <= 2) {
        copies.slot[copies.count] = slot;
        copies.corner[copies.count] = corner;
        ++copies.count;
    }
    if (corner == 0 && slot >= 1) {
        copies.slot[copies.count] = slot - 1;
        copies.corner[copies.count] = TServerLevel::kSize;
        ++copies.count;
    }
    return copies;
}

}  // namespace

void TServerLevel::setCornerHeights(int32_t x, int32_t y, int32_t width, int32_t height, float z1, float z2,
                                    float z3, float z4) {
    TKelnoVar* scriptPlayer = currentPlayer;
    if (!scriptPlayer) return;
    LocalView view;
    if (!localView(view)) return;

    // The grids of the neighbourhood, index column * 3 + row; null where nothing can be written.
    float* grids[9] = {};
    bool any = false;
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            TServerLevel* level =
                neighbourhoodLevelAt(view, (column - 1) * int64_t{kSize}, (row - 1) * int64_t{kSize});
            grids[column * 3 + row] = level ? level->heights : nullptr;
            any = any || grids[column * 3 + row];
        }
    }
    if (!any) return;

    // Relative to the script player's level, in 64 bits: x + width may pass 32 bits.
    auto* placed = dynamic_cast<TLevelObject*>(scriptPlayer);
    const int64_t x0 = int64_t{x} - int64_t{kSize} * (placed ? placed->mapX : 0);
    const int64_t y0 = int64_t{y} - int64_t{kSize} * (placed ? placed->mapY : 0);
    const int64_t x1 = x0 + width;
    const int64_t y1 = y0 + height;
    // Only corners of the neighbourhood can be written; the rest of the rectangle is not walked.
    constexpr int64_t kFirst = -kSize;
    constexpr int64_t kLast = 2 * kSize;
    const int64_t firstX = std::max(x0, kFirst);
    const int64_t lastX = std::min(x1, kLast);
    const int64_t firstY = std::max(y0, kFirst);
    const int64_t lastY = std::min(y1, kLast);

    for (int64_t gx = firstX; gx <= lastX; ++gx) {
        const CornerCopies columns = cornerCopies(gx);
        for (int64_t gy = firstY; gy <= lastY; ++gy) {
            // A corner's weight depends only on its distance from (x0, y0), so the ground runs on
            // smoothly across a level border.
            double left;
            double right;
            if (height > 0) {
                const double fy = static_cast<double>(gy - y0) / height;
                left = z1 + (double{z3} - z1) * fy;
                right = z2 + (double{z4} - z2) * fy;
            } else {
                left = (double{z1} + z3) / 2;
                right = (double{z2} + z4) / 2;
            }
            const double value =
                width > 0 ? left + (right - left) * static_cast<double>(gx - x0) / width : (left + right) / 2;

            const CornerCopies rows = cornerCopies(gy);
            for (int c = 0; c < columns.count; ++c) {
                for (int r = 0; r < rows.count; ++r) {
                    float* grid = grids[columns.slot[c] * 3 + rows.slot[r]];
                    if (!grid) continue;
                    grid[rows.corner[r] * kHeightSide + columns.corner[c]] = static_cast<float>(value);
                }
            }
        }
    }
}

// --- the table --------------------------------------------------------------------------------

namespace {

TServerLevel* levelOf(TKelnoVar* o) {
    return dynamic_cast<TServerLevel*>(o);
}

using Args = std::span<const TNativeValue>;

void addProperties(TProperties* t) {
    t->addProperty(
        "height", 'i',
        [](TKelnoVar* o) -> int {
            TServerLevel* level = levelOf(o);
            return level ? level->scriptHeight() : 0;
        },
        nullptr);
    t->addProperty(
        "isnopkzone", 'b',
        [](TKelnoVar* o) -> bool {
            TServerLevel* level = levelOf(o);
            return level && level->noPKZone;
        },
        nullptr);
    t->addProperty(
        "issparringzone", 'b',
        [](TKelnoVar* o) -> bool {
            TServerLevel* level = levelOf(o);
            return level && level->isSparringZone;
        },
        nullptr);
    t->addProperty(
        "nopkzone", 'b',
        [](TKelnoVar* o) -> bool {
            TServerLevel* level = levelOf(o);
            return level && level->noPKZone;
        },
        nullptr);
    t->addProperty(
        "tilelayercount", 'i',
        [](TKelnoVar* o) -> int {
            TServerLevel* level = levelOf(o);
            return level ? level->getLayerCount() : 0;
        },
        [](TKelnoVar* o, int count) {
            if (TServerLevel* level = levelOf(o)) level->setLayerCount(count);
        });
    t->addProperty(
        "width", 'i',
        [](TKelnoVar* o) -> int {
            TServerLevel* level = levelOf(o);
            return level ? level->scriptWidth() : 0;
        },
        nullptr);
}

void addFunctions(TProperties* t) {
    t->addMethod("getMapPartFile", 's', "dd", [](Args args) {
        TServerLevel* level = levelOf(args[0].asObject());
        return TNativeValue::ofText(level ? level->getMapPartFile(args[1].asNumber(), args[2].asNumber())
                                          : TString());
    });
    t->addMethod("findareanpcs", 'o', "dddd", [](Args args) {
        TServerLevel* level = levelOf(args[0].asObject());
        return TNativeValue::ofObject(level ? level->findAreaNPCsArray(args[1].asNumber(), args[2].asNumber(),
                                                                       args[3].asNumber(), args[4].asNumber())
                                            : nullptr);
    });
    t->addMethod("setz", 'v', "iiiidddd", [](Args args) {
        if (TServerLevel* level = levelOf(args[0].asObject())) {
            level->setCornerHeights(
                args[1].asInt(), args[2].asInt(), args[3].asInt(), args[4].asInt(),
                static_cast<float>(args[5].asNumber()), static_cast<float>(args[6].asNumber()),
                static_cast<float>(args[7].asNumber()), static_cast<float>(args[8].asNumber()));
        }
        return TNativeValue();
    });
    t->addMethod("shoot", 'v', "ddddddss", [](Args args) {
        if (TServerLevel* level = levelOf(args[0].asObject())) {
            scriptShoot(level, args[1].asNumber(), args[2].asNumber(), args[3].asNumber(), args[4].asNumber(),
                        args[5].asNumber(), args[6].asNumber(), args[7].asText(), args[8].asText());
        }
        return TNativeValue();
    });
    t->addMethod("testnpc", 'i', "dd", [](Args args) {
        TServerLevel* level = levelOf(args[0].asObject());
        return TNativeValue::ofInt(level ? level->testNPCIndex(args[1].asNumber(), args[2].asNumber()) : -1);
    });
    t->addMethod("tiletype", 'i', "dd", [](Args args) {
        TServerLevel* level = levelOf(args[0].asObject());
        return TNativeValue::ofInt(level ? level->getTileTypeAt(args[1].asNumber(), args[2].asNumber()) : 0);
    });
}

TProperties* makeTServerLevelTable() {
    auto* t = new TProperties("TServerLevel", "TKelnoVar");
    addProperties(t);
    addFunctions(t);
    return t;
}

}  // namespace

TProperties* TServerLevel::table() {
    // Never destroyed: levels may point at it while other statics are torn down.
    static TProperties* const instance = makeTServerLevelTable();
    return instance;
}

void registerServerLevels() {
    // Merged now: the script start-up may have merged every table before this one existed.
    TKelnoVarProperties::get();
    TServerLevel::table()->resolveParent();
}

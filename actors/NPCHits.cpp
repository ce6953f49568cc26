// How NPCs take part in collisions: the area a level search tests against (body box, shape
// rectangle, tile-array cells or opaque pixels), the tile types of a tile-array shape, a script's
// hit with its hearts and push, the NPC's own wall test and the script's hurt of the local player.
//
// Positions are world tiles (level-local plus the map cell's offset); one tile is 16 pixels.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "actors/TServerNPC.h"
#include "actors/TileMeasures.h"
#include "anim/StandardAnimations.h"
#include "anim/TKelnoAni.h"
#include "base/Log.h"
#include "base/MathUtil.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "graphics/ImageCache.h"
#include "level/LevelQueries.h"
#include "level/TServerLevel.h"
#include "level/TileTypes.h"
#include "net/TClient.h"
#include "net/hooks.h"

namespace {

// The array holds x, y, width and height; without both sizes positive, no image part is chosen and
// the whole image counts.
bool hasPartSize(const int32_t part[4]) {
    return part[2] > 0 && part[3] > 0;
}

struct Area {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    // Closed on the near sides, open on the far ones.
    bool holds(double px, double py) const { return x <= px && px < x + width && y <= py && py < y + height; }
    // Rectangles that merely share an edge do not touch: an area from 10 to 12 is missed by a
    // rectangle that starts at 12 and by one that ends at 10.
    bool touches(double rx, double ry, double rw, double rh) const {
        return rx + rw > x && rx < x + width && ry + rh > y && ry < y + height;
    }
};

// Whole tiles from a coordinate, truncated toward zero, kept inside 64-bit range.
int64_t truncatedTile(double value) {
    // The test is written so that NaN fails it too and takes the lower limit, since converting
    // such a value to an integer is undefined. The halved limits leave room to count on from the
    // result without overflow.
    if (!(value > -9.0e18 && value < 9.0e18)) return value > 0 ? INT64_MAX / 2 : INT64_MIN / 2;
    return static_cast<int64_t>(value);
}

// Gives the first whole tile at or after an area's near edge: an area from 10.25 starts its walk
// at 11.
int64_t ceilTile(double value) {
    if (!(value > -9.0e18 && value < 9.0e18)) return value > 0 ? INT64_MAX / 2 : INT64_MIN / 2;
    return static_cast<int64_t>(std::ceil(value));
}

}  // namespace

// A character has a fixed body box of 2 by 2 tiles whatever it looks like. The animation's bounds
// count only when neither a shape nor an image part sets the size; otherwise the pixel size does,
// 32 by 48 pixels making 2 by 3 tiles. The NPC's z is left out here, and getVisibleRectangle()
// takes it off afterwards.
RectF TServerNPC::getShapeRectangle() {
    const double x = getWorldX();
    const double y = getWorldY();
    if (isCharacter) {
        return {static_cast<float>(x + 0.5), static_cast<float>(y + 1.0), 2.0f, 2.0f};
    }
    if (shapeKind == ShapeKind::none && !hasPartSize(imagePart)) {
        if (TKelnoAni* animation = getAni()) {
            const KaniBounds& box = animation->bounds;
            return {static_cast<float>(x + box.x / kPixelsPerTile),
                    static_cast<float>(y + box.y / kPixelsPerTile),
                    static_cast<float>(box.width / kPixelsPerTile),
                    static_cast<float>(box.height / kPixelsPerTile)};
        }
    }
    const Point2I size = getPixelSize();
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(size.x / kPixelsPerTile),
            static_cast<float>(size.y / kPixelsPerTile)};
}

// Cheap refusals come first, then the test gets finer with the kind of shape: box, tile array,
// pixels. Refusing zoom 0 also keeps the pixel test below from dividing by it. With blockingOnly,
// an NPC that has dontBlock set is never hit, which isOnWall() relies on.
bool TServerNPC::testArea(double x, double y, double width, double height, bool blockingOnly) {
    if (!visible || (blockingOnly && dontBlock) || !level || zoom == 0) return false;
    // It is a point only when neither side is positive; with a single positive side it is still
    // tested as a rectangle.
    const bool point = !(width > 0) && !(height > 0);
    const double worldX = getWorldX();
    const double worldY = getWorldY();

    Area area;
    if (isCharacter) {
        area = {worldX + 0.5, worldY + 1.0, 2.0, 2.0};
    } else {
        const Point2I size = getPixelSize();
        area = {worldX, worldY, size.x / kPixelsPerTile, size.y / kPixelsPerTile};
    }

    if (isCharacter || shapeKind == ShapeKind::rectangle)
        return point ? area.holds(x, y) : area.touches(x, y, width, height);

    if (shapeKind == ShapeKind::tileTypes) {
        // The caller's question sets the lowest type that counts: walls for blockers, the first
        // shape type for everything else.
        const int32_t threshold = blockingOnly ? tiletypes::kFirstWall : tiletypes::kFirstShapeType;
        if (point) return area.holds(x, y) && getShapeTileType(x, y) >= threshold;
        // Only the columns and rows shared by the test rectangle and the area are visited: a
        // script's rectangle may be as wide as it likes. Rows past the end of the array have
        // type 0 and end the walk.
        const int64_t cells = shapeTiles ? shapeTiles->getArraySize() : 0;
        // Only whole tiles make columns: a shape 40 pixels wide has 2. Zero columns must leave
        // here, because the row check below could then never end the walk.
        const int64_t columns = shapeWidth / 16;
        if (cells <= 0 || columns <= 0) return false;
        const int64_t firstColumn = std::max(truncatedTile(x), ceilTile(area.x));
        const int64_t firstRow = std::max(truncatedTile(y), ceilTile(area.y));
        for (int64_t r = firstRow;
             static_cast<double>(r) < y + height && static_cast<double>(r) < area.y + area.height; ++r) {
            // The product is the index of the row's first cell. With 10 cells in 4 columns, row 2
            // starts at 8 and is still visited, while row 3 would start at 12 and ends the walk.
            // Working in doubles keeps huge rows from overflowing.
            if (std::floor(static_cast<double>(r) - worldY + kTolerance) * static_cast<double>(columns) >=
                static_cast<double>(cells)) {
                break;
            }
            for (int64_t c = firstColumn;
                 static_cast<double>(c) < x + width && static_cast<double>(c) < area.x + area.width; ++c) {
                if (getShapeTileType(static_cast<double>(c), static_cast<double>(r)) >= threshold)
                    return true;
            }
        }
        return false;
    }

    // Kind 0: the pixels of the animation or the image.
    TKelnoAni* animation = getAni();
    // A zoomed image grows around its centre, so its corner moves out by half the growth: at zoom
    // 2, an image 4 tiles wide starts 2 tiles further left. An animation keeps the unzoomed
    // corner.
    if (!animation) {
        if (image.isEmpty()) return false;
        if (zoom != 1) {
            const double z = std::min(zoom, kMaxAreaZoom);
            area.x -= (z - 1) / 2 * area.width;
            area.y -= (z - 1) / 2 * area.height;
        }
    }
    // The ground is measured under the middle of the tested area's lower edge; negative or NaN
    // heights count as 0. Ground and z cancel out: at y 20 with both at 2 the test stays at 20,
    // while z 3 over ground 2 moves it to 21, one tile further down the picture.
    double ground = getGroundHeight(x + width / 2, y + height);
    if (!(ground > 0)) ground = 0;
    const double testY = y - ground + getz();
    const int32_t px = saturateToInt32((x - area.x) * kPixelsPerTile);
    const int32_t py = saturateToInt32((testY - area.y) * kPixelsPerTile);
    const bool sized = hasPartSize(imagePart);
    // A chosen part starts at its own place in the image, so its origin is added to each texture
    // position below.
    const int32_t ox = sized ? imagePart[0] : 0;
    const int32_t oy = sized ? imagePart[1] : 0;
    if (sized && (px < 0 || px >= imagePart[2] || py < 0 || py >= imagePart[3])) return false;

    const bool unzoomed = zoom == 1;
    // Brings a distance on the zoomed image back to the image's own pixels: 16 at zoom 2 is 8.
    auto zoomed = [this](int32_t value) { return saturateToInt32(value / zoom); };
    if (point) {
        // Animations take the offset from the NPC's position as it is, without part origin or
        // zoom.
        if (animation) return !isTransparentAt(px, py);
        // The sums are made in 64 bits because an offset may already sit at the 32-bit limit.
        if (unzoomed)
            return !isTexturePixelTransparent(getImageTexture(), saturateInt64ToInt32(int64_t(ox) + px),
                                              saturateInt64ToInt32(int64_t(oy) + py));
        return !isTexturePixelTransparent(getImageTexture(), saturateInt64ToInt32(int64_t(ox) + zoomed(px)),
                                          saturateInt64ToInt32(int64_t(oy) + zoomed(py)));
    }

    int32_t pw = saturateToInt32(width * kPixelsPerTile);
    int32_t ph = saturateToInt32(height * kPixelsPerTile);
    if (sized) {
        // Clipped to the part, so that neighbouring pictures in the same image do not count: from
        // px 10 in a part 32 pixels wide, at most 22 remain.
        pw = saturateInt64ToInt32(std::min<int64_t>(pw, int64_t(imagePart[2]) - px));
        ph = saturateInt64ToInt32(std::min<int64_t>(ph, int64_t(imagePart[3]) - py));
    }
    if (animation) return !isRectTransparent(px, py, pw, ph);
    if (unzoomed) {
        return !isTextureRectangleTransparent(getImageTexture(), saturateInt64ToInt32(int64_t(ox) + px),
                                              saturateInt64ToInt32(int64_t(oy) + py), pw, ph);
    }
    return !isTextureRectangleTransparent(getImageTexture(), saturateInt64ToInt32(int64_t(ox) + zoomed(px)),
                                          saturateInt64ToInt32(int64_t(oy) + zoomed(py)), zoomed(pw),
                                          zoomed(ph));
}

// The tolerance keeps a position a hair below a tile border, such as 2.9999..., in the tile it was
// meant for. Points outside the shape have type 0, and the range is checked before the conversion
// to integers, so NaN ends there too.
int32_t TServerNPC::getShapeTileType(double x, double y) {
    if (shapeKind != ShapeKind::tileTypes || !shapeTiles) return 0;
    const double column = std::floor(x - getWorldX() + kTolerance);
    const double row = std::floor(y - getWorldY() + kTolerance);
    const int64_t columns = shapeWidth / 16;
    const int64_t rows = shapeHeight / 16;
    if (!(column >= 0 && column < static_cast<double>(columns) && row >= 0 &&
          row < static_cast<double>(rows))) {
        return 0;
    }
    // Cells are stored row by row: in a shape 4 columns wide, column 2 of row 1 is cell 6. The
    // array may hold fewer cells than the shape's size asks for, and the absent ones read as type
    // 0.
    const int64_t index = columns * static_cast<int64_t>(row) + static_cast<int64_t>(column);
    if (index >= shapeTiles->getArraySize()) return 0;
    return saturateToInt32(std::floor(shapeTiles->getArrayCellFloat(static_cast<int>(index)) + kTolerance));
}

// Works out anew whether the NPC is still hurt, drops the hit if it is, then takes the hearts,
// sets the push direction and tells the script. A hit too weak to cost hearts still pushes and
// raises the event.
void TServerNPC::hit(double power, double x, double y) {
    if (const TClient* client = currentClient(); client && client->freezeIgnored) return;
    // The flag is cleared first so that a stale one cannot block hits; for a character, the
    // animation being played then decides.
    setIsHurt(false);
    if (isCharacter) {
        TKelnoAni* animation = getAni();
        const int kind = animation ? animation->standardType : -1;
        // The hurt and dead kinds show classic sprites 39 and 40.
        if (kind == standard_type::hurt || kind == standard_type::dead) setIsHurt(true);
    }
    // The push set by an earlier hit works as a lock: until both parts are zero again, further
    // hits do nothing.
    if (hurtDX != 0 || hurtDY != 0 || getIsHurt()) return;
    // Checked before setHP(), so that NaN or infinity never gets into the hearts.
    if (!std::isfinite(power)) {
        logError(TString("A hit with an unusable power was ignored: ") + getLogName(), "actors");
        return;
    }

    const double before = getHP();
    // Only whole half hearts hurt; the tolerance keeps a power computed as 0.9999... a whole one.
    setHP(before - std::floor(power + kTolerance) / 2);
    // The hearts are read back, so what setHP() stored decides, not what was asked for. A power of
    // 3 asks for 1.5 hearts less, one of 0.4 for none.
    if (getHP() != before && isCharacter) {
        if (getHP() > 0) hpShowFrames = 60;
        setIsHurt(true);
        setAni(standardAniName(standard_ani::hurt));
    }

    // The push points from the hit to the body centre. For an NPC at 10, 10 hit from 8.5, 8 the
    // difference is 3, 4 with length 5, which gives the direction 0.6, 0.8.
    double dx = (getWorldX() + 1.5) - x;
    double dy = (getWorldY() + 2.0) - y;
    // A hit from nowhere in particular pushes along +x, as one from the body centre does.
    if (!std::isfinite(dx) || !std::isfinite(dy)) dx = dy = 0;
    if (dx == 0 && dy == 0) dx = 1;
    const float length = std::sqrt(static_cast<float>(dx * dx + dy * dy));
    // Squares of tiny differences can round to 0 as a float, and dividing by that must not happen.
    if (length != 0) {
        dx /= length;
        dy /= length;
    }
    hurtDX = dx;
    hurtDY = dy;
    // Raised last, when hearts, animation and push already have their new values.
    receiveEvent(TString("washitnpc"));
}

// Asks the level for walls first and, for a character still free, tests the player's body as well.
// A weapon is tested in the local player's level, other NPCs in their own. Without a level or a
// wallHolder nothing blocks.
bool TServerNPC::isOnWall(TPlayer* wallHolder, double x, double y, double width, double height) {
    TServerLevel* testLevel = nullptr;
    TKelnoVar* local = localPlayer();
    auto* localPlayer = dynamic_cast<TServerPlayer*>(local);
    if (isWeapon && localPlayer) {
        testLevel = localPlayer->getEffectiveLevel();
    } else {
        testLevel = getEffectiveLevel();
    }
    if (!testLevel || !wallHolder) return false;

    // The NPC must not be its own wall.
    const bool savedDontBlock = dontBlock;
    // testArea() turns this NPC down in searches for blockers while this is set. The old value is
    // put back at the end, so no return may be added in between.
    dontBlock = true;
    const bool rectangle = width > 0 && height > 0;
    auto wallIn = [&](TServerLevel* tested) {
        return rectangle ? tested->isWallInArea(x, y, width, height, true) : tested->isWallAt(x, y, true);
    };

    bool blocked = false;
    // On the player's current map the walls belong to the single levels, so the one whose cell
    // holds x, y is looked up among the 3 by 3 around the player. If none of them matches, no wall
    // is found.
    if (testLevel == localPlayerWorld().currentMap(wallHolder)) {
        const double column = std::floor(x / kLevelTiles + kTolerance);
        const double row = std::floor(y / kLevelTiles + kTolerance);
        for (int j = 0; j < 3 && !blocked; ++j) {
            for (int i = 0; i < 3; ++i) {
                TServerLevel* part = nullptr;
                localPlayerWorld().neighbourhoodLevel(wallHolder, i, j, part);
                if (!part || part->mapX != column || part->mapY != row) continue;
                blocked = wallIn(part);
                break;
            }
        }
    } else {
        blocked = wallIn(testLevel);
    }
    if (!blocked && isCharacter) {
        const TKaniObject* viewerObject = localPlayerWorld().playerObject(wallHolder);
        // Only a player on the NPC's own layer is in its way.
        if (viewerObject && viewerObject->layer == layer) {
            blocked = rectangle ? localPlayerWorld().testBodyRect(wallHolder, x, y, width, height)
                                : localPlayerWorld().testBodyRect(wallHolder, x, y, 0, 0);
        }
    }
    dontBlock = savedDontBlock;
    return blocked;
}

// The power counts half hearts, so 3 costs 1.5; dividing by 2.0 keeps the half. The push is the
// plain difference between the NPC's centre and the player's body centre and is not brought to
// length 1 here.
void TServerNPC::hurtPlayer(int32_t power) {
    // The script layer's local player is a script value: only a player can be hurt.
    auto* player = dynamic_cast<TServerPlayer*>(localPlayer());
    if (!player || !netLocalPlayer().canBeHurt(player)) return;
    const Point2F size = getTileSize();
    const double pushX = (player->getWorldX() + 1.5) - (getWorldX() + size.x / 2);
    const double pushY = (player->getWorldY() + 2.0) - (getWorldY() + size.y / 2);
    netLocalPlayer().hurt(player, power / 2.0, pushX, pushY);
}

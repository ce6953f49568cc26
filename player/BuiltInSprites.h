// The built-in sprites: numbered parts of the sprite sheet (the image named by spritesimage)
// that the world view draws for small pictures: ground effects, shadows, hearts, item icons,
// message marks. A row is {x, y, width, height} in pixels of the sheet.
//
// Fourteen rows are fixed by what the scripts and servers use them for (the shadow, the arrows,
// the shield and sword icons, the hurt and dead marks, the item icons named below), and the
// carried bush (261) has a 16 x 32 row beside them; every other number has a 16 x 16 cell of its
// own below them, 32 to a row from y 352, which is where our sprite sheet draws it.
#pragma once

#include <array>
#include <cstdint>

struct SpriteRect {
    int16_t x;
    int16_t y;
    int16_t width;
    int16_t height;
};

constexpr int kBuiltInSpriteCount = 356;
// The first row of the 16 x 16 cells of the numbers without a fixed place.
constexpr int kSpriteCellTop = 352;
constexpr int kSpriteCellsPerRow = 32;

// The row of sprite n; callers check 0 <= n < kBuiltInSpriteCount.
const SpriteRect& builtInSprite(int n);

// The kinds of items a player can show (drawHint indexes both tables): the item's name and the
// built-in sprite that pictures it.
constexpr int kItemKindCount = 24;
inline constexpr const char* kItemNames[kItemKindCount] = {
    "greenrupee",  "bluerupee", "redrupee",    "bombs",        "darts",    "heart",
    "glove1",      "bow",       "bomb",        "shield",       "sword",    "fullheart",
    "superbomb",   "battleaxe", "goldensword", "mirrorshield", "glove2",   "lizardshield",
    "lizardsword", "goldrupee", "fireball",    "fireblast",    "nukeshot", "joltbomb",
};
inline constexpr int16_t kItemSprites[kItemKindCount] = {
    136, 137, 138, 67,  143, 139, 145, 351, 65,  350, 314, 315,
    321, 323, 322, 324, 325, 328, 329, 330, 331, 332, 333, 334,
};
// The item kinds the status bar names.
constexpr int kItemShield = 9;
constexpr int kItemGlove2 = 16;

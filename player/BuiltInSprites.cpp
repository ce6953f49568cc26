#include "player/BuiltInSprites.h"

namespace {

struct FixedRow {
    int number;
    SpriteRect rect;
};

// The carried bush (261) is taller than a cell, so that its picture can reach down to the head
// the carried object is drawn above.
constexpr FixedRow kFixedRows[] = {
    {0, {0, 0, 24, 12}},      {1, {0, 0, 6, 18}},       {2, {6, 0, 8, 20}},       {3, {14, 0, 16, 20}},
    {17, {94, 36, 28, 28}},   {39, {112, 50, 16, 16}},  {40, {96, 66, 16, 16}},   {65, {0, 0, 32, 32}},
    {67, {70, 216, 28, 32}},  {136, {0, 144, 16, 32}},  {145, {28, 212, 28, 32}}, {350, {42, 192, 16, 20}},
    {351, {56, 212, 14, 32}}, {355, {32, 322, 32, 16}}, {261, {128, 0, 16, 32}},
};

constexpr std::array<SpriteRect, kBuiltInSpriteCount> makeTable() {
    std::array<SpriteRect, kBuiltInSpriteCount> table{};
    for (int n = 0; n < kBuiltInSpriteCount; ++n) {
        table[n] = {static_cast<int16_t>(16 * (n % kSpriteCellsPerRow)),
                    static_cast<int16_t>(kSpriteCellTop + 16 * (n / kSpriteCellsPerRow)), 16, 16};
    }
    for (const FixedRow& row : kFixedRows) table[row.number] = row.rect;
    return table;
}

constexpr std::array<SpriteRect, kBuiltInSpriteCount> kTable = makeTable();

}  // namespace

const SpriteRect& builtInSprite(int n) {
    return kTable[n];
}

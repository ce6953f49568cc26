/*
 * Builds the two lookup tables that turn a tile number into its type, and holds the tileset kind
 * by which tileTypeOf chooses between them. Kind 0's table is decoded from rows of characters,
 * while the table of kinds 1 and 2 is expanded from a short list of runs. Both are finished at
 * compile time, and a gap or overlap in the runs stops the build. Only tilesetType changes while
 * the game runs.
 */
#include "level/TileTypes.h"

#include <array>

// Read afresh by each lookup, so a change applies at once to tiles already in a level. In
// tileTypeOf, 5 gives type 0 for every tile, 0 picks kind 0's table, and any other value falls
// through to the table of kinds 1 and 2.
int32_t tilesetType = 0;

namespace {

// Kind 0: one character per tile, 64 tiles a row; digits are types 0 to 9, letters types from
// 10 up (a = 10, k = 20, m = 22).
constexpr const char* kKind0Rows[64] = {
    "00kkmmmm0mmmmmm00kkkmmmm0mmmmmm0kkkkmmmm0mmmmmm000kkmmmm0mmmmmm0",  // 0
    "mmmm0mmm0mmmmmm0mmmmmmmm0mmmmmm0kmmmmmmm0mmmmmm0km0mmmmm0mmmmmm0",  // 1
    "mm0mmmmmmmmmmmm0mm0mmmmmmmmmmm00mmmmmm0m0000m0mmmmmmm00mmllmm0ll",  // 2
    "mmmmmm0mmmmmm0mmmmmml0mmmmmmmmmmmmmmlm00mmmm00mm0mmmm000mmmm00mm",  // 3
    "0mmmm0mmbbm000bb0lmmmmmmbbm000bb0lmmmmbbbmm000mmmbbb0mmm0mm00000",  // 4
    "00bbbmkkmmkkmmmm00bmmmkkmmkkmmmmmmmmmm0000mmmmmmmmmmmm0000mmm00m",  // 5
    "mmmmmm0000mmmm8bmmmmmm00bbmbmm00mmmm6600bmmbmmmmmmmm6600bbm0mmmm",  // 6
    "mmmm0000bbmm0bbmmmmm0mm0bb0mmbbmmmmm0bb0660mm000mmmm880066bmmmm0",  // 7
    "kk00000000000000kkm0000000000m00mm000000000000mmkkmlbbbmm0mmm0bb",  // 8
    "kkmlmmmmmmmmmmbbkkmmmmmmmmmmmmmmkkmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm",  // 9
    "mmmmmmmmmmmmmm00mmmmmmmm00m00mmmmmmmm000033mkk00mmmmm000033mkkmm",  // 10
    "m00m4444mmmmmmmmm00m5555mmm0mmmmm33mmm0mmmmmmmmmm33mmmmmmm0mmmmm",  // 11
    "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm0mmmmmmmkk0",  // 12
    "mmmmm0mmmmmmmkk0mmmmmmmmmm00mmmmmmmm00mmmmmm00mmmmmm00mmmmmmmmm0",  // 13
    "mmmmmm000000mmmmmmmm0000mm00m0mmmmmm0000000000mmmm0000mmmmmmmb00",  // 14
    "mmmmmm00mmmmbbmmmmmmmmmmmmmmmmkkmmmm00mmmmmmmmkk000mmmmmmmmmmmm0",  // 15
    "mmmmmmmmmkk00mmmmmmmmmmmmkk00mmmm0mmm0mmmmm0mmmmmmmm0mmmmmmmmmmm",  // 16
    "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm",  // 17
    "mmmmmmmm000mmmmm0mmmmmm0mmmmmmm00mmmmmm0m00mmmmm0mmmmmm0mmmmmmmm",  // 18
    "0mmmmmm0mmmmmmmm0mmmmmm0mmmmmmm00mmmmmm00mmmmmm00mmmmmm00mmmmmm0",  // 19
    "0mmmmmm0mmmmmmmm0mmmmmm0mmmm000m0mmmmmm00mm0000m0mmmmmm0mmmm000m",  // 20
    "0mmmmmm0mmmm0mmmmmmmmmm0mmmm0mmmmmmmmmmmmm000mmmmmmmmmmmmm0000mm",  // 21
    "mmmmmmmmmmmmmm0mmmmmmmmmmmmmmmmmmmmmmmmm00kmmmmmmmmmmmmm0kkm0mmm",  // 22
    "mmmmmmmmkkmm0mmmmmmmmmm000mm0mmmmmmmmmmmmmmmm000mmmmmmmmmmmmm000",  // 23
    "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm0mmmmmmmmmmmmmmmmmmmmmmmm",  // 24
    "mmmmmmmmmm0mmmm0mmmmmm00000mmmm0mmmmmm00mm0mmmm0mmmmkk333mmmmmmm",  // 25
    "mmmmkk333mmmmmmm00mm0mmmmmmmmmmmmmmm0mmmm0000mm0mmmmmmmmm000mmmm",  // 26
    "mmmm0000mmmmmmmm00mm0000mmmm0mm000mmmm0000000mm000mmmm00kk00mmmm",  // 27
    "mmmmmmmmkk00mmmm0000mmmmmm000000mm00mmmmmm000000mmmmmmmmmm0000mm",  // 28
    "mmmmmmmmmmmmmmmm0mmmmmmmmmmmmmmmmmmmmmm0000mmmmmmm0mmmmmm000mmmm",  // 29
    "mm0mmmmmm000mmmmmm0mmmmmm000mmmmmm0mmmmmm000mmmmmm0mmmmmm000mmmm",  // 30
    "mm0mmmmmm0mmmmmmmm0mmmmmm0mmmmmmkk0mmmmmm00kkmm0kk0mmmmmm00kkmm0",  // 31
    "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm00mmmmmmmmmmmmmm00mmm000660000mm",  // 32
    "mmmmm088660000mmmmmmmm88000000mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm",  // 33
    "mmmmmmmmmmm0mmmmmmmmmmmmmmm0mm00mmmmmmmmm00mmm00mmmmmmmmm00mmmmm",  // 34
    "mmmmmmmmm00mmmmmmmmmmmmmm00m0000m0mm0mmmmmmmmm00m0mm0mmmmmmmmmkk",  // 35
    "mmmmmmmmmmmmmmkkmmmmmmmmmmmmmmkkmmmmmm0mm0mmmmkkmmmmmm00m0mmmmmm",  // 36
    "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm",  // 37
    "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm00mmmmmmmmmmmmmm00mmmmmmmm",  // 38
    "mmmmmm0000mmmmmmmmmmmm0000mmmm000000000000mmmm000000000000mmmmmm",  // 39
    "00kk33330mmmmmm00kkk3333mmmmmmmmkkkk3333mmmmmmmm00kk3333mmmmmmmm",  // 40
    "mmmmmmmmmmmmmmmmmmmm0mmmmm0000mmkmmmmmmmmm0000mmkm0mmmmm0m0000m0",  // 41
    "mm0mmmmmmm0000m0mm0mmmmmmm000000mmmmmmmm0000mmmmmmmmm0mmmmmmmmmm",  // 42
    "00mmmm0mmmmmm0mm00mmm0mmmmmmmmmm00mmmm00mmmm00mm0mmm00mmmmmmmmmm",  // 43
    "00mmm0mmccm000cc0mmmmmmmccm000cc0mmmmmcccmm000mmmcccmmmmmmm00000",  // 44
    "00cccmkkmmkkmmmm00cmmmkkmmkkmmmmmmmmmm0000mmmmmmmmmmmm0000mmmmmm",  // 45
    "mmmmmm0000mmmm9cmmmmmm00ccmcmmmm00007700cmmcmmmm00007700ccm0mmmm",  // 46
    "00000000ccmmmccm00000mm0cc0mmccm00mm0cc0770mmmmmmmmm990077cmmmm0",  // 47
    "000000000000mmmm000000000000mmmmmmcccmmmcccmmmmmmmccccccccmmmmmm",  // 48
    "ccccccccmmmmmmmm00kkmmmm00mmmmmm00kkmkkmmmmmmmmm0000mkkmmmmmmmmm",  // 49
    "0000m00mmmmmmmmm0000mmmmccmmmmmm0000mmmmccmmmmmm222mmmmm0mmmmmmm",  // 50
    "222ccmmcc000mmmmmmmmmmmmkkkkmmmmmmmmmmmm0000mmmmmmmmmmm0mmm0mmmm",  // 51
    "mmmmmmm0kkmmmmmmmmmmmmmk00mmmmmmmmmmmmmk0mkmmmmmmmmmmmmk0mkmmmmm",  // 52
    "mmmm0mmk0m0mmmmmmm000mm0mmmmmmmmmm00mmmk00kmmmmmmmmmmmk00kmmmmmm",  // 53
    "mmmmmmk00kmm8888mmmmmmk33kmm8888mmmmm0k33kmm888mmmmmmm0mmmmm888m",  // 54
    "mmmmmmmmm00m8880mmmmmmmmm00mmmm0mmmmmmmmm00mmmmmmmmmmmmmm00mmmmm",  // 55
    "mmmm000000mmmmmmmmmm000000mmmmmmmmmm000000mmmmmmmmmm000000mmmmmm",  // 56
    "mmmm000000mmmmmmmmmm000000mmmmmmmmmm000000mmmmmmmmmm000000mmmmmm",  // 57
    "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm0",  // 58
    "mm00mmmmmmmmmmm0mm00mmmmmmmmmmm0mm00mmmmmmmmmmm0mm00mmmmmmmmmmmm",  // 59
    "mm00mmmm00mmmm0mmm00mmmm00mmmmmmmmmmmmmm00mmmmmmmmmmmmm333mmmmmm",  // 60
    "mmmmmmm333mmmmmmmmmmmmm0mmmmmmmmmmmmmmmm0mmmmmmmmmmmmmmmmmmmmmmm",  // 61
    "8m88mmmmmmmmmmmm8m88mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmlmml",  // 62
    "0mmmmmmmmmmmllll0mmmmmmmmmmmmllmm00mm00mm0mmmmmm000mm00mm0mmmmmm",  // 63
};

// Each row must hold exactly 64 characters. In a row one short, the last column would read the
// terminating null, which the digit branch turns into -48, stored as 208 and so a wall type;
// characters past the 64th would be ignored.
constexpr TileTypeTable kind0Table() {
    TileTypeTable table{};
    for (int row = 0; row < 64; ++row) {
        for (int column = 0; column < 64; ++column) {
            const char c = kKind0Rows[row][column];
            // Digits sort before letters, so one comparison tells them apart. Tile 632, the
            // default tile of kind 0, is row 9, column 56 (9 * 64 + 56); its 'm' gives 12 + 10 =
            // 22, a wall.
            table[static_cast<size_t>(row * 64 + column)] =
                static_cast<uint8_t>(c <= '9' ? c - '0' : c - 'a' + 10);
        }
    }
    return table;
}

// Kinds 1 and 2: runs of tile numbers (first, last, type), in order and without gaps.
struct Run {
    // Both ends are inclusive: {32, 32, 22} is the single tile 32.
    int first;
    int last;
    uint8_t type;
};
// To give one tile a new type, split its run: a change to tile 300 cuts {288, 319, 2} into
// 288..299, 300..300 and 301..319. No run has type 12, so no tile is lava under kinds 1 and 2.
constexpr Run kKinds1And2Runs[] = {
    {0, 31, 0},       {32, 32, 22},    {33, 63, 0},      {64, 287, 11},   {288, 319, 2},    {320, 383, 3},
    {384, 399, 4},    {400, 415, 5},   {416, 417, 6},    {418, 431, 22},  {432, 433, 6},    {434, 447, 22},
    {448, 479, 0},    {480, 487, 22},  {488, 495, 21},   {496, 503, 22},  {504, 511, 21},   {512, 767, 20},
    {768, 799, 6},    {800, 831, 7},   {832, 911, 8},    {912, 943, 9},   {944, 991, 10},   {992, 1343, 0},
    {1344, 1535, 22}, {1536, 1855, 0}, {1856, 2047, 22}, {2048, 2303, 0}, {2304, 2559, 22}, {2560, 2815, 0},
    {2816, 3071, 22}, {3072, 3327, 0}, {3328, 3583, 22}, {3584, 3839, 0}, {3840, 4095, 22},
};

constexpr TileTypeTable kinds1And2Table() {
    TileTypeTable table{};
    for (const Run& run : kKinds1And2Runs) {
        // A tile in no run would silently keep the 0 it starts with, and one in two runs would
        // take the later type; runsCoverTheTable rules out both.
        for (int tile = run.first; tile <= run.last; ++tile) table[static_cast<size_t>(tile)] = run.type;
    }
    return table;
}

// The runs must cover every tile once, in order.
constexpr bool runsCoverTheTable() {
    // The first tile not yet covered. After {0, 31, 0} it is 32, which the next run must start
    // with: a higher start is a gap, a lower one an overlap, and both fail the same comparison.
    int next = 0;
    for (const Run& run : kKinds1And2Runs) {
        if (run.first != next || run.last < run.first) return false;
        next = run.last + 1;
    }
    // Catches a list that stops early or runs on: the last run must end at 4095, which leaves 4096
    // here.
    return next == tiletypes::kTableSize;
}
static_assert(runsCoverTheTable());

}  // namespace

// Filled at compile time.
constexpr TileTypeTable tileTypesOfKind0 = kind0Table();
constexpr TileTypeTable tileTypesOfKinds1And2 = kinds1And2Table();

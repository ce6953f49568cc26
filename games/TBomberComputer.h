// TBomberComputer: what the bomb maze's scripts ask when they play a computer player. It keeps a
// copy of the board as a grid of byte codes, marks the cells a bomb is about to burn (the danger
// mark kDanger), and answers whether a cell is in danger, whether a bomb laid at a cell still
// leaves a way out, and the shortest way to the nearest cell of a wanted kind. The codes are the
// scripts' own; the object reads them only through the fire rule and the six search modes
// (kModes in TBomberComputer.cpp).
//
// A native object (TStaticVar) made by class name; the universe's collector frees it. It knows
// nothing of the game control: scripts copy the board into it. The grid is owned and lives until
// a load of another size or the object's end. Game thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "script/TStaticVar.h"

class TProperties;

class TBomberComputer : public TStaticVar {
public:
    // The mark addBombDanger writes, and what initDangerFields writes for a column it cannot read.
    static constexpr uint8_t kDanger = 102;
    static constexpr uint8_t kUnreadColumn = 255;
    // A grid wider or higher than this comes from a broken script or server and is refused.
    static constexpr int32_t kMaxGridSide = 1000;
    static constexpr int32_t kModeCount = 6;

    struct Cell {
        int32_t x;
        int32_t y;
    };

    explicit TBomberComputer(const TString& name = TString());
    ~TBomberComputer() override;

    // Takes both search limits, then the grid from an array of columns (each an array of
    // numbers); see the .cpp for the rules of unreadable columns. A null or empty grid object
    // changes nothing but the limits.
    void initDangerFields(TKelnoVar* columns, int32_t modeFiveLimit, int32_t limit);
    // The cell gets the code's low 8 bits; nothing without a grid or outside it.
    void setTile(int32_t x, int32_t y, int32_t code);
    // Marks the bomb's cell and its four fire arms (the up and left arms stop at row and column 1).
    void addBombDanger(int32_t x, int32_t y, int32_t range);
    // True without a grid, outside it, or on a danger mark.
    bool isInDanger(int32_t x, int32_t y) const;
    // Whether a bomb of that range at (x, y) still lets its layer reach a cell out of danger
    // without crossing fire of the bombs already marked.
    bool canLayBomb(int32_t x, int32_t y, int32_t range);
    // The breadth-first search: false (no result) without a grid, outside it or for a mode
    // outside 0..5; otherwise true with `path` holding the cells from the start to the nearest
    // goal, both included, or nothing when no goal lies within the search limit.
    bool findPath(int32_t x, int32_t y, int32_t mode, std::vector<Cell>& path);
    // findPath as a new temporary script array of [x, y] arrays; null where findPath has none.
    TKelnoVar* getPath(int32_t x, int32_t y, int32_t mode);

    bool hasGrid() const { return !grid.empty(); }
    int32_t gridWidth() const { return width; }
    int32_t gridHeight() const { return height; }
    // The code of a cell inside the grid.
    uint8_t codeAt(int32_t x, int32_t y) const {
        return grid[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(width)];
    }

    static TProperties* table();

private:
    bool inside(int32_t x, int32_t y) const {
        return hasGrid() && x >= 0 && y >= 0 && x < width && y < height;
    }
    size_t indexOf(int32_t x, int32_t y) const {
        return static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(width);
    }

    struct QueueEntry {
        int32_t x;
        int32_t y;
        int32_t parent;
    };

    // width × height codes, cell (x, y) at x + y × width; empty without a grid.
    std::vector<uint8_t> grid;
    int32_t width = 0;
    int32_t height = 0;
    int32_t searchLimit = 0;
    int32_t modeFiveSearchLimit = 0;
    // The search's work arrays, kept between calls so that a script's several questions per frame
    // do not allocate each time.
    std::vector<uint8_t> visited;
    std::vector<QueueEntry> queue;
};

// The creator of the type name "TBomberComputer".
TKelnoVar* createTBomberComputer(const TString& name);
// Registers the class table and the creator; installGames() calls it once.
void registerBomberComputer();

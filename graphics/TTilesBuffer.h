// TTilesBuffer: the world view draws the level's tiles once into this buffer and then draws the
// buffer every frame as a few 64 × 64 pictures. The buffer is cut into blocks of 4 × 4 tiles of
// 16 × 16 pixels; each block keeps its pixels in a "TILES" pixel buffer made by the main window
// (a texture buffer on the GLES window, plain memory on a software window).
//
// A block whose 16 tiles are all plain black keeps no pixel buffer and draws as one black
// rectangle in an opaque buffer (the ground) and as nothing in a transparent one (a layer above
// it, whose black tiles are empty and let the ground show). A block is uploaded to its texture only when it
// changed, and at most once per frame (frameTime); an upload that had to allocate the block's pixel memory
// drops it again.
//
// Tile positions are in tiles of the whole buffer; a position outside the blocks changes nothing.
// Source squares are read only where they lie inside the tileset bitmap: a flat tile whose square
// leaves the bitmap draws black, a height-mapped tile reads black outside it. Heights, shades and
// the water level (GraphicsSession::getWaterHeight, graphics/hooks.h) are floats from levels and
// scripts and saturate on conversion, so any value draws something inside the buffer or nothing.
//
// Without a main window no block pixels can be made: drawing and clearing tiles do nothing, and
// draw() shows all-black blocks only. Game thread only.
#pragma once

#include <cstdint>
#include <vector>

class TBitmap;
class TPixelBuffer;

class TTilesBuffer {
public:
    static constexpr int kTileSize = 16;
    static constexpr int kTilesPerBlock = 4;  // per side
    static constexpr int kBlockSize = kTileSize * kTilesPerBlock;
    static constexpr uint16_t kAllBlack = 0xFFFF;
    // Largest side in tiles: far beyond any view, small enough that the block list stays small.
    static constexpr int kMaxSide = 1024;

    struct Block {
        bool opaque = false;
        // Bit (tile column + 4 × tile row) is set while that tile is plain black.
        uint16_t blackTiles = kAllBlack;
        // 64 × 64 pixels; null while every tile is black or nothing was drawn yet. Owned.
        TPixelBuffer* pixels = nullptr;
        // 2 (red, green, blue, alpha) or 4 (blue, green, red, alpha) as the main window's type.
        int pixelType = 2;
        // The pixels changed since the last upload.
        bool modified = false;
        // frameTime of the last upload; a block uploads at most once per frame.
        double uploadedAt = -1;
    };

    // opaque: new block pixels start opaque black instead of transparent, and the buffer may be
    // drawn without blending.
    explicit TTilesBuffer(bool opaque);
    ~TTilesBuffer();
    TTilesBuffer(const TTilesBuffer&) = delete;
    TTilesBuffer& operator=(const TTilesBuffer&) = delete;

    // (width + 3) / 4 × (height + 3) / 4 blocks, truncating (negative sides give none); a side
    // above kMaxSide is refused with a log line and the size kept. Blocks
    // past the new count are deleted from the end, new ones appended all black; the blocks that
    // stay keep their pixels, even where they now lie elsewhere.
    void setSize(int width, int height);
    // One flat tile from the 16 × 16 square at (sourceX, sourceY) of a palette (with its palette),
    // RGB or RGBA tileset. A missing or unusable bitmap, a square not wholly inside it, or one
    // whose every pixel has red, green and blue 0 makes a black tile.
    void drawTile(int tileX, int tileY, int sourceX, int sourceY, const TBitmap* tileset);
    // One height-mapped tile: corner heights (height units of 16 pixels) and shades in the order
    // top-left, top-right, bottom-left, bottom-right. Lit pixels are darkened by the shade, pixels
    // below the water level are tinted by their depth, and each picture column is projected to
    // its heights, possibly into the blocks above.
    void drawTile3D(int tileX, int tileY, int sourceX, int sourceY, const TBitmap* tileset,
                    const float heights[4], const float shades[4]);
    // Sets the tile's pixels to transparent black and marks the block modified; the black mask
    // stays as it was.
    void clearTile(int tileX, int tileY);
    // Rotates the block grid by (offsetX / 4, offsetY / 4) blocks, truncating: block (i, j) becomes
    // the one at ((i + ox) mod across, (j + oy) mod down). Nothing for a zero offset or one of a
    // whole grid side or more. Pointers move, pixels do not.
    void scroll(int offsetX, int offsetY);
    // Draws the buffer with its top-left corner at (x, y) on the current panel, under the
    // profiler section "Draw_Tiles". Only while a local player is drawn with bit 0x400 of its
    // statistics mask set and the effect alpha is above 0; only blocks on the screen.
    void draw(int x, int y);
    // Deletes every block with its pixels; the buffer has no size afterwards.
    void freeBlocks();

    bool isOpaque() const { return opaque_; }
    int blocksAcross() const { return across_; }
    int blocksDown() const { return down_; }
    // Row-major: block (bx, by) is blocks()[by × across + bx].
    const std::vector<Block*>& blocks() const { return blocks_; }

    // The block's pixel memory, making its pixel buffer when missing (filled opaque black or
    // transparent); null without a main window.
    static uint8_t* getBlockPixels(Block& block);
    // The block's pixel buffer with its texture brought up to date; null without a main window.
    static TPixelBuffer* getBlockTexture(Block& block);

private:
    // The block holding tile (tileX, tileY), or null outside the blocks.
    Block* blockOfTile(int tileX, int tileY, int& column, int& row) const;

    bool opaque_ = false;
    int across_ = 0;
    int down_ = 0;
    std::vector<Block*> blocks_;
    std::vector<Block*> scratch_;  // the grid before a scroll, kept to avoid allocating per call
};

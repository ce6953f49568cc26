// TBitmap: the in-memory image. Every image reader fills one, the texture code keeps one per
// loaded image and reads its fields directly, and animated images keep their frames here.
//
// Layout: `data` holds every mipmap level one after the other; level i has max(width >> i, 1) x
// max(height >> i, 1) pixels of `bytesPerPixel` bytes, rows packed top to bottom, and starts at
// levelOffsets[i]. Only the DDS reader fills more than one level. The bitmap owns its data, its
// palette, its frame list and every frame. Every allocation and release of `data` is reported to
// the memory statistics ("memory", "allocbitmap" / "freebitmap").
//
// Formats (the bitmap's own numbers, not the panels' pixel types):
//   0 palette index (1 byte) with `palette`   1, 7 one channel, read like 4
//   2 R, G, B                                  3 R, G, B, A
//   4 grey (1 byte)                            5 two bytes without meaning
//   6 16-bit word: red bits 11-15, green 6-10, blue 1-5, alpha bit 0
//   8, 9, 10 DXT1/3/5 blocks (inside the DDS reader only)
//
// Nothing here throws or logs; failures are false results. Game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"

class TList;
class TPalette;
struct TBitmapFrame;

// Pixel blocks of bitmaps and frames: uninitialised (zeroed with `zeroed`), null when the memory
// is not there. Blocks of this kind change hands between the decoders and the bitmaps.
uint8_t* allocateBitmapBlock(uint64_t size, bool zeroed);
void freeBitmapBlock(uint8_t* block);
// Bytes of pixel blocks allocated and not yet freed, and the most there were at once since the
// last resetBitmapBlockPeak(): what a decode holds at its worst, which the readers' budgets bound.
uint64_t bitmapBlockBytesInUse();
uint64_t bitmapBlockBytesPeak();
void resetBitmapBlockPeak();

class TBitmap {
public:
    static constexpr int kMaxLevels = 12;
    // Side of mip level `level`: halved per level, rounding up, so a 513-wide level has a
    // 257-wide next one, as the DDS reader lays the levels out.
    static int64_t levelSide(int64_t side, int level) {
        for (int i = 0; i < level && side > 1; ++i) side = (side + 1) >> 1;
        return side < 1 ? 1 : side;
    }

    explicit TBitmap(const TString& name);
    TBitmap(int width, int height, bool mipmaps, int format);
    virtual ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    // Makes room for a width x height image of the format (with mipmaps: every level down to
    // 1 x 1, at most 12), zeroed, keeping the leading bytes of the old data. Sides below 1, sides
    // beyond the image limits (ImageLimits.h) and, with mipmaps, sides that are not powers of two
    // of at least 2 change nothing at all.
    void allocate(int width, int height, bool mipmaps, int format);
    // Frees data, palette and frames; format and offsets stay.
    void clear();
    // Converts every level: 0 to 2 or 3 (needs a palette), 2 to 3, 3 to 2, 2 or 3 to 6. The
    // current format succeeds at once; anything else fails and changes nothing.
    bool convert(int newFormat);
    // R, G, B, A of a level-0 pixel. Fails outside the image (negative coordinates included), for
    // format 0 without a palette, and for formats 5 and 8 and above. Format 0 reads an entry with
    // alpha 0 as 0, 0, 0, 0; format 6 gives its three 5-bit fields unscaled and alpha 0 or 255.
    bool getPixel(unsigned x, unsigned y, uint8_t& red, uint8_t& green, uint8_t& blue, uint8_t& alpha) const;
    // Once per bitmap: every pixel equal to the key becomes 0, 0, 0, 0 (RGB is converted to RGBA
    // first; a palette makes its matching entries transparent). Later calls give false.
    bool setColorKey(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
    // Takes ownership; the previous palette is deleted unless it is the same object.
    void setPalette(TPalette* newPalette);
    // This bitmap when it already suits a texture (power-of-two sides up to maxSize, not an
    // indexed image to expand); else a new one (the caller owns it) with power-of-two sides
    // limited to maxSize, the edge pixels repeated into the added room and an indexed image
    // expanded to RGBA (transparent palette) or RGB unless keepIndexed. Mipmapped bitmaps come
    // back unchanged.
    TBitmap* toTextureSize(bool keepIndexed, int maxSize);

    // --- animation (TBitmapAnimation.cpp) --------------------------------------------------
    // Draws a frame over the pixels; with replace (or 3 bytes per pixel) as it is, else only its
    // opaque pixels. A frame whose bytes per pixel differ from the bitmap's is not drawn.
    void composeFrame(const TBitmapFrame* frame, bool replace);
    // Counts the time down and moves on to the next frame when it runs out (one frame at most);
    // true when a new frame was composed.
    bool advanceAnimation(int elapsedMilliseconds);
    // Back to a zeroed picture with frame 0 drawn; a single frame then becomes the still image.
    void rewindAnimation();
    // Sizes the bitmap from frame 0 of a fresh frame list: one frame becomes the picture itself,
    // several are rewound to frame 0.
    void initFromFrames();
    int frameCount() const;
    TBitmapFrame* getFrame(int index) const;

    // Writes the picture to a file typed by the path's extension: ".jpg"/".jpeg" JPEG, ".bmp"
    // BMP, anything else PNG (ImageSaving.cpp). Missing folders are made; an existing file is
    // replaced only by a complete new one, and a refused bitmap leaves it as it was. Announces a
    // written file to the file index. False when nothing was written.
    bool save(const TString& path);

    // Byte count of the level-0 image.
    uint32_t levelZeroBytes() const;

    bool colorKeyApplied = false;
    TList* frames = nullptr;  // TBitmapFrame pointers; null for a still image
    int32_t currentFrame = 0;
    TString name;
    int32_t format = 2;
    uint8_t* data = nullptr;
    uint32_t size = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerPixel = 0;
    int32_t levelCount = 0;
    int32_t levelOffsets[kMaxLevels];
    int32_t frameTimeLeft = -1;
    uint32_t createdAt = 0;
    TPalette* palette = nullptr;

private:
    // Pixels over every level at the current sides.
    uint64_t totalPixels() const;
    void recomputeOffsets();
    void deleteFrames();
    // Replaces data by a new block of total x newBytes bytes filled by `fill`; when the block
    // cannot be allocated, data is left null with the new format and size.
    template <typename Fill>
    void convertToNewBlock(int newFormat, int newBytes, Fill fill);
};

// Bytes per pixel of a bitmap format: 3 for 2, 4 for 3, 2 for 5 and 6, 1 for every other value.
int bitmapFormatBytes(int format);

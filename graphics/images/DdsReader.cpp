// DDS reading: DXT1, DXT3 and DXT5 files with their mipmaps, decoded at once into RGBA.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/Statistics.h"
#include "base/Stream.h"
#include "graphics/images/DxtDecode.h"
#include "graphics/images/ImageLimits.h"
#include "graphics/images/ImageReaders.h"
#include "graphics/images/TBitmap.h"

namespace {

constexpr uint32_t kFlagCaps = 0x1, kFlagPixelFormat = 0x1000, kFlagMipmapCount = 0x20000;
constexpr uint32_t kPixelFourCC = 0x4;

uint32_t wordAt(const uint8_t* header, int index) {
    const uint8_t* p = header + index * 4;
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool fourCCIs(const uint8_t* fourCC, const char* name) {
    for (int i = 0; i < 4; ++i) {
        if (std::toupper(fourCC[i]) != name[i]) return false;
    }
    return true;
}

// Sides of level i: halved, rounded up, from the header's sides (the bitmap sizes its levels
// the same way when it converts them).
void levelSides(int width, int height, int level, int64_t& w, int64_t& h) {
    w = TBitmap::levelSide(width, level), h = TBitmap::levelSide(height, level);
}

// A level with a side under 4 still stores max(side, 4) / 4 blocks per side. They are decoded
// into a zeroed scratch of whole blocks covering the level, (side + 3) / 4 per side, which may
// hold more blocks than are stored (a 2 x 6 level stores one block for eight rows); then the
// level's own rows are copied out, so texels no stored block covers stay 0.
bool decodeSmallLevel(DxtKind kind, const uint8_t* blocks, int w, int h, uint8_t* rgba) {
    const int across = std::max(w, 4) / 4, down = std::max(h, 4) / 4;
    const size_t scratchStride = static_cast<size_t>((w + 3) / 4) * 16;
    const size_t scratchRows = static_cast<size_t>((h + 3) / 4) * 4;
    uint8_t* scratch = allocateBitmapBlock(scratchStride * scratchRows, true);
    if (!scratch) return false;
    decodeDxtBlocks(kind, blocks, across, down, scratch, scratchStride);
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    for (size_t y = 0; y < static_cast<size_t>(h); ++y) {
        std::memcpy(rgba + y * rowBytes, scratch + y * scratchStride, rowBytes);
    }
    freeBitmapBlock(scratch);
    return true;
}

}  // namespace

bool readDDS(TBitmap* bitmap, Stream* stream) {
    if (!bitmap || !stream) return false;
    uint8_t header[128];
    if (!stream->read(sizeof header, header)) return false;
    const uint32_t flags = wordAt(header, 2);
    if (std::memcmp(header, "DDS ", 4) != 0 || wordAt(header, 1) != 124 || !(flags & kFlagCaps) ||
        !(flags & kFlagPixelFormat)) {
        return false;
    }
    if (!(wordAt(header, 20) & kPixelFourCC)) return false;  // RGB, palette and the rest
    const uint8_t* fourCC = header + 21 * 4;
    DxtKind kind;
    int format;
    if (fourCCIs(fourCC, "DXT1")) {
        kind = DxtKind::Dxt1, format = 8;
    } else if (fourCCIs(fourCC, "DXT3")) {
        kind = DxtKind::Dxt3, format = 9;
    } else if (fourCCIs(fourCC, "DXT5")) {
        kind = DxtKind::Dxt5, format = 10;
    } else {
        return false;
    }
    const int64_t width = wordAt(header, 4), height = wordAt(header, 3);
    if (!isImageSizeAllowed(width, height)) return false;
    int levels = 1;
    if (flags & kFlagMipmapCount) {
        const uint32_t count = wordAt(header, 7);
        // A count of 0 with the flag set still means the one image.
        levels = count == 0 ? 1 : count > TBitmap::kMaxLevels ? TBitmap::kMaxLevels : static_cast<int>(count);
    }

    // Compressed and decoded sizes of every level, in 64 bits.
    int64_t blockOffsets[TBitmap::kMaxLevels], pixelOffsets[TBitmap::kMaxLevels];
    int64_t blockBytes = 0, pixelBytes = 0;
    for (int i = 0; i < levels; ++i) {
        int64_t w, h;
        levelSides(static_cast<int>(width), static_cast<int>(height), i, w, h);
        blockOffsets[i] = blockBytes;
        pixelOffsets[i] = pixelBytes;
        blockBytes +=
            ((w < 4 ? 4 : w) / 4) * ((h < 4 ? 4 : h) / 4) * static_cast<int64_t>(dxtBlockBytes(kind));
        pixelBytes += w * h * 4;
    }
    // The level data must be there before anything is allocated for it.
    if (blockBytes > static_cast<int64_t>(stream->getStreamSize() - stream->getPosition())) return false;

    bitmap->clear();
    bitmap->width = static_cast<int32_t>(width);
    bitmap->height = static_cast<int32_t>(height);
    bitmap->bytesPerPixel = 0;
    bitmap->format = format;
    bitmap->levelCount = levels;
    for (int i = 0; i < levels; ++i) bitmap->levelOffsets[i] = static_cast<int32_t>(blockOffsets[i]);
    bitmap->data = allocateBitmapBlock(static_cast<uint64_t>(blockBytes), false);
    if (!bitmap->data) return false;
    bitmap->size = static_cast<uint32_t>(blockBytes);
    reportAction("memory", "allocbitmap", "", static_cast<double>(blockBytes));
    if (!stream->read(bitmap->size, bitmap->data)) return false;

    uint8_t* pixels = allocateBitmapBlock(static_cast<uint64_t>(pixelBytes), true);
    if (!pixels) return false;
    for (int i = 0; i < levels; ++i) {
        int64_t w, h;
        levelSides(static_cast<int>(width), static_cast<int>(height), i, w, h);
        const uint8_t* blocks = bitmap->data + blockOffsets[i];
        uint8_t* out = pixels + pixelOffsets[i];
        if (w >= 4 && h >= 4) {
            decodeDxtLevel(kind, blocks, static_cast<int>(w), static_cast<int>(h), out);
        } else if (!decodeSmallLevel(kind, blocks, static_cast<int>(w), static_cast<int>(h), out)) {
            freeBitmapBlock(pixels);
            return false;
        }
    }
    reportAction("memory", "allocbitmap", "", static_cast<double>(pixelBytes));
    freeBitmapBlock(bitmap->data);
    reportAction("memory", "freebitmap", "", static_cast<double>(bitmap->size));
    bitmap->data = pixels;
    bitmap->size = static_cast<uint32_t>(pixelBytes);
    bitmap->format = 3;
    bitmap->bytesPerPixel = 4;
    for (int i = 0; i < levels; ++i) bitmap->levelOffsets[i] = static_cast<int32_t>(pixelOffsets[i]);
    return true;
}

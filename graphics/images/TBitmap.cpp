/*
 * Implements the storage side of TBitmap: counted pixel blocks, level layout, format conversion,
 * colour keying and the fitting of pictures to texture sides. Pixel memory comes from
 * allocateBitmapBlock() and must go back through freeBitmapBlock(), which finds the size in a
 * header before the pixels. The sides, levelCount and bytesPerPixel together determine the level
 * offsets, so code that changes the pixel size has to recompute them. Conversions either fill a
 * second block and swap it in, or shrink the pixels inside the present one.
 */
#include "graphics/images/TBitmap.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/Clock.h"
#include "base/Statistics.h"
#include "base/TList.h"
#include "graphics/images/ImageLimits.h"
#include "graphics/images/TBitmapFrame.h"
#include "graphics/raster/TPalette.h"

#if defined(__SANITIZE_ADDRESS__)
#define KELNO_POISON_BLOCK_HEADERS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELNO_POISON_BLOCK_HEADERS 1
#endif
#endif
#ifdef KELNO_POISON_BLOCK_HEADERS
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Every pixel block is preceded by its size, so that its release knows what it gives back; 16
// bytes keep the pixels as aligned as new[] made them. Under AddressSanitizer the header is
// poisoned: a read just before a block is still reported.
constexpr uint64_t kBlockHeaderBytes = 16;
// Relaxed atomics are enough for both counters: they are plain statistics, and no other data is
// published through them.
std::atomic<uint64_t> blockBytesInUse{0};
std::atomic<uint64_t> blockBytesPeak{0};

void reportAllocation(double bytes) {
    reportAction("memory", "allocbitmap", "", bytes);
}

void reportRelease(double bytes) {
    reportAction("memory", "freebitmap", "", bytes);
}

bool isPowerOfTwoFromTwo(int side) {
    // Doubling stops at 2^30, the largest power of two an int holds, so a huge side cannot
    // overflow it. A side of 6 stops at 8 and fails; a side of 1 fails because the search starts
    // at 2.
    int value = 2;
    while (value < side && value <= (1 << 29)) value *= 2;
    return value == side;
}

// The smallest power of two of at least 2 that is not below the side, but at most maxSize.
int textureSide(int side, int maxSize) {
    int value = 2;
    while (value < side && value < maxSize) value *= 2;
    // Doubling can step past a limit that is no power of two: side 600 with maxSize 1000 reaches
    // 1024 and is cut to 1000. The inner max keeps the result at 1 or more for a zero or negative
    // limit.
    return std::min(value, std::max(maxSize, 1));
}

}  // namespace

uint8_t* allocateBitmapBlock(uint64_t size, bool zeroed) {
    // The upper bound matches TBitmap::size, which has 32 bits. An empty request gives null, just
    // like a failed one.
    if (size == 0 || size > UINT32_MAX) return nullptr;
    // Through operator new, so that the benchmarks' allocation counter sees pixel blocks too.
    auto* header = new (std::nothrow) uint8_t[size + kBlockHeaderBytes];
    if (!header) return nullptr;
    // The size has to be written before the header is poisoned, since any later access to it would
    // be reported.
    std::memcpy(header, &size, sizeof size);
#ifdef KELNO_POISON_BLOCK_HEADERS
    ASAN_POISON_MEMORY_REGION(header, kBlockHeaderBytes);
#endif
    uint8_t* block = header + kBlockHeaderBytes;
    if (zeroed) std::memset(block, 0, size);
    // fetch_add returns the value before the addition, so size is added again to get this thread's
    // view of the new total.
    const uint64_t inUse = blockBytesInUse.fetch_add(size, std::memory_order_relaxed) + size;
    uint64_t peak = blockBytesPeak.load(std::memory_order_relaxed);
    // A failed exchange reloads peak with the stored value, so the loop ends as soon as another
    // thread has recorded a peak at least as high.
    while (inUse > peak && !blockBytesPeak.compare_exchange_weak(peak, inUse, std::memory_order_relaxed)) {
    }
    return block;
}

void freeBitmapBlock(uint8_t* block) {
    if (!block) return;
    uint8_t* header = block - kBlockHeaderBytes;
#ifdef KELNO_POISON_BLOCK_HEADERS
    // Lifted before the size is read back and the memory returned to the allocator.
    ASAN_UNPOISON_MEMORY_REGION(header, kBlockHeaderBytes);
#endif
    uint64_t size = 0;
    std::memcpy(&size, header, sizeof size);
    blockBytesInUse.fetch_sub(size, std::memory_order_relaxed);
    delete[] header;
}

uint64_t bitmapBlockBytesInUse() {
    return blockBytesInUse.load(std::memory_order_relaxed);
}

uint64_t bitmapBlockBytesPeak() {
    return blockBytesPeak.load(std::memory_order_relaxed);
}

void resetBitmapBlockPeak() {
    blockBytesPeak.store(blockBytesInUse.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

int bitmapFormatBytes(int format) {
    switch (format) {
        case 2:
            return 3;
        case 3:
            return 4;
        case 5:
        case 6:
            return 2;
        default:
            return 1;
    }
}

TBitmap::TBitmap(const TString& bitmapName) : name(bitmapName), createdAt(getTickCount()) {
    // -1 marks levels that have no place in the block yet.
    std::fill(std::begin(levelOffsets), std::end(levelOffsets), -1);
}

TBitmap::TBitmap(int w, int h, bool mipmaps, int newFormat) : TBitmap(TString()) {
    allocate(w, h, mipmaps, newFormat);
}

TBitmap::~TBitmap() {
    clear();
}

void TBitmap::allocate(int w, int h, bool mipmaps, int newFormat) {
    // Both refusals come before the first assignment, so a refused call leaves the old picture
    // intact.
    if (!isImageSizeAllowed(w, h)) return;
    if (mipmaps && (!isPowerOfTwoFromTwo(w) || !isPowerOfTwoFromTwo(h))) return;
    uint8_t* oldData = data;
    const uint32_t oldSize = size;
    format = newFormat;
    width = w;
    height = h;
    bytesPerPixel = bitmapFormatBytes(newFormat);
    levelCount = 1;
    levelOffsets[0] = 0;
    uint64_t total = uint64_t(bytesPerPixel) * uint64_t(w) * uint64_t(h);
    if (mipmaps) {
        // Each offset is the previous one plus the bytes of the previous level. An 8 x 2 RGB image
        // gets levels 8 x 2, 4 x 1, 2 x 1 and 1 x 1 at offsets 0, 48, 60 and 66, 69 bytes in
        // total. Plain halving agrees with levelSide() here because the sides are powers of two.
        int levelW = w, levelH = h;
        while ((levelW > 1 || levelH > 1) && levelCount < kMaxLevels) {
            levelOffsets[levelCount] = levelOffsets[levelCount - 1] + bytesPerPixel * levelW * levelH;
            levelW = std::max(levelW >> 1, 1);
            levelH = std::max(levelH >> 1, 1);
            ++levelCount;
            total += uint64_t(bytesPerPixel) * uint64_t(levelW) * uint64_t(levelH);
        }
    }
    size = static_cast<uint32_t>(total);
    reportAllocation(size);
    data = allocateBitmapBlock(size, true);
    if (oldData) {
        // Copies raw bytes without regard to rows: after a change of width or format the old
        // pixels no longer sit at their old coordinates.
        if (data) std::memcpy(data, oldData, std::min(oldSize, size));
        freeBitmapBlock(oldData);
        reportRelease(oldSize);
    }
}

void TBitmap::clear() {
    if (data) {
        freeBitmapBlock(data);
        data = nullptr;
        // Needs the old size, so it must come before size is reset.
        reportRelease(size);
    }
    size = 0;
    width = 0;
    height = 0;
    levelCount = 0;
    delete palette;
    palette = nullptr;
    deleteFrames();
}

void TBitmap::deleteFrames() {
    if (!frames) return;
    // The list stores untyped pointers, so the cast is needed for the frame's destructor to run.
    for (int i = 0; i < frames->count(); ++i) delete static_cast<TBitmapFrame*>(frames->get(i));
    delete frames;
    frames = nullptr;
}

uint64_t TBitmap::totalPixels() const {
    uint64_t total = 0;
    for (int i = 0; i < levelCount; ++i) {
        // Sides round up: a 5 x 3 image with three levels counts 15 + 6 + 2 = 23 pixels.
        total += uint64_t(levelSide(height, i)) * uint64_t(levelSide(width, i));
    }
    return total;
}

void TBitmap::recomputeOffsets() {
    int64_t offset = 0;
    for (int i = 0; i < levelCount; ++i) {
        levelOffsets[i] = static_cast<int32_t>(offset);
        // With 4 bytes per pixel, levels of 5 x 3, 3 x 2 and 2 x 1 start at 0, 60 and 84.
        offset += int64_t(bytesPerPixel) * levelSide(width, i) * levelSide(height, i);
    }
}

uint32_t TBitmap::levelZeroBytes() const {
    return static_cast<uint32_t>(uint64_t(bytesPerPixel) * uint64_t(std::max(width, 0)) *
                                 uint64_t(std::max(height, 0)));
}

// The old block is released only after fill has run, because the callers' lambdas read from it;
// both blocks therefore exist at once during a conversion. The sides must not change in between,
// as the pixel count is taken from them.
template <typename Fill>
void TBitmap::convertToNewBlock(int newFormat, int newBytes, Fill fill) {
    const uint64_t total = totalPixels();
    const auto newSize = static_cast<uint32_t>(total * uint64_t(newBytes));
    bytesPerPixel = newBytes;
    reportAllocation(newSize);
    uint8_t* block = allocateBitmapBlock(newSize, false);
    if (block && data) fill(block, total);
    if (data) {
        freeBitmapBlock(data);
        reportRelease(size);
    }
    data = block;
    size = newSize;
    format = newFormat;
}

bool TBitmap::convert(int newFormat) {
    if (newFormat == format) return true;
    const uint64_t total = totalPixels();
    if (format == 0 && (newFormat == 2 || newFormat == 3)) {
        if (!palette) return false;
        const TPalette* table = palette;
        const uint8_t* source = data;
        if (newFormat == 2) {
            convertToNewBlock(2, 3, [&](uint8_t* out, uint64_t count) {
                for (uint64_t i = 0; i < count; ++i, out += 3) std::memcpy(out, table->colors[source[i]], 3);
            });
        } else {
            convertToNewBlock(3, 4, [&](uint8_t* out, uint64_t count) {
                for (uint64_t i = 0; i < count; ++i, out += 4) std::memcpy(out, table->colors[source[i]], 4);
            });
        }
    } else if (format == 2 && newFormat == 3) {
        const uint8_t* source = data;
        convertToNewBlock(3, 4, [&](uint8_t* out, uint64_t count) {
            for (uint64_t i = 0; i < count; ++i, out += 4, source += 3) {
                out[0] = source[0];
                out[1] = source[1];
                out[2] = source[2];
                out[3] = 255;
            }
        });
    } else if ((format == 3 && newFormat == 2) || ((format == 2 || format == 3) && newFormat == 6)) {
        // In place: the output never overtakes the input.
        const int inBytes = bytesPerPixel;
        // The block is neither reallocated nor reported again, so size keeps the byte count of the
        // original block, which is also what its later release reports.
        const int outBytes = newFormat == 2 ? 3 : 2;
        if (data) {
            const uint8_t* in = data;
            uint8_t* out = data;
            for (uint64_t i = 0; i < total; ++i, in += inBytes, out += outBytes) {
                // The samples are read before anything is written, since the first output pixel
                // lies on top of the first input pixel.
                const uint8_t r = in[0], g = in[1], b = in[2];
                if (newFormat == 2) {
                    out[0] = r;
                    out[1] = g;
                    out[2] = b;
                } else {
                    // Alpha 128 and above sets the bit, and RGB input always sets it. For example
                    // 255, 128, 0 with alpha 200 packs to 31 << 11 | 16 << 6 | 0 | 1 = 0xFC01.
                    const uint8_t alphaBit = inBytes == 4 ? in[3] >> 7 : 1;
                    const auto word =
                        static_cast<uint16_t>((r >> 3) << 11 | (g >> 3) << 6 | (b >> 3) << 1 | alphaBit);
                    std::memcpy(out, &word, 2);
                }
            }
        }
        format = newFormat;
        bytesPerPixel = outBytes;
    } else {
        return false;
    }
    // All conversions that get here changed bytesPerPixel, so the old offsets no longer fit.
    recomputeOffsets();
    return true;
}

bool TBitmap::getPixel(unsigned x, unsigned y, uint8_t& red, uint8_t& green, uint8_t& blue,
                       uint8_t& alpha) const {
    // Negative coordinates arrive as huge unsigned values and fail the same comparison.
    if (x >= static_cast<unsigned>(width) || y >= static_cast<unsigned>(height) || !data) return false;
    const uint8_t* pixel =
        data + levelOffsets[0] + uint64_t(bytesPerPixel) * (uint64_t(y) * uint64_t(std::max(width, 1)) + x);
    switch (format) {
        case 0: {
            if (!palette) return false;
            const uint8_t* entry = palette->colors[*pixel];
            if (entry[3] == 0) {
                red = green = blue = alpha = 0;
            } else {
                red = entry[0];
                green = entry[1];
                blue = entry[2];
                alpha = entry[3];
            }
            return true;
        }
        case 1:
        case 4:
        case 7:
            // The single channel also serves as alpha, so a value of 0 reads as fully transparent.
            red = green = blue = alpha = *pixel;
            return true;
        case 2:
            red = pixel[0];
            green = pixel[1];
            blue = pixel[2];
            alpha = 255;
            return true;
        case 3:
            red = pixel[0];
            green = pixel[1];
            blue = pixel[2];
            alpha = pixel[3];
            return true;
        case 6: {
            uint16_t word;
            std::memcpy(&word, pixel, 2);
            red = (word >> 11) & 31;
            green = (word >> 6) & 31;
            blue = (word >> 1) & 31;
            alpha = (word & 1) ? 255 : 0;
            return true;
        }
        default:
            return false;
    }
}

bool TBitmap::setColorKey(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    if (colorKeyApplied) return false;
    // Set before the format checks, so a call that fails below uses up the single attempt as well.
    colorKeyApplied = true;
    if (format == 0) return palette && palette->setTransparentColor(red, green, blue);
    // The conversion gives each pixel alpha 255, so on a former RGB image only a key with alpha
    // 255 can match.
    if (format == 2) convert(3);
    if (format != 3) return false;
    if (!data) return true;
    const uint8_t key[4] = {red, green, blue, alpha};
    const uint64_t total = totalPixels();
    uint8_t* pixel = data;
    for (uint64_t i = 0; i < total; ++i, pixel += 4) {
        if (std::memcmp(pixel, key, 4) == 0) std::memset(pixel, 0, 4);
    }
    return true;
}

void TBitmap::setPalette(TPalette* newPalette) {
    // Without this test, setting the current palette again would delete it and keep a dangling
    // pointer.
    if (newPalette == palette) return;
    delete palette;
    palette = newPalette;
}

TBitmap* TBitmap::toTextureSize(bool keepIndexed, int maxSize) {
    const int w = std::max(width, 1), h = std::max(height, 1);
    const bool expand = format == 0 && palette && !keepIndexed;
    auto fits = [&](int side) { return isPowerOfTwoFromTwo(side) && side <= maxSize; };
    // The caller has to compare the result with this bitmap: only a different pointer is a new
    // object to delete.
    if (!expand && fits(w) && fits(h)) return this;
    if (levelCount != 1) return this;
    const int newW = textureSide(w, maxSize), newH = textureSide(h, maxSize);
    auto* copy = new TBitmap(newW, newH, false, format);
    if (copy->data && data) {
        const int bpp = bytesPerPixel;
        // A side above the limit is cropped, not scaled: width 300 with maxSize 256 loses its last
        // 44 columns.
        const int copyW = std::min(newW, w);
        const uint8_t* source = data + levelOffsets[0];
        for (int y = 0; y < std::min(newH, h); ++y) {
            uint8_t* row = copy->data + uint64_t(y) * newW * bpp;
            std::memcpy(row, source + uint64_t(y) * w * bpp, uint64_t(copyW) * bpp);
            // Repeats the last copied pixel to the right: a 3-wide row widened to 4 gets column 2
            // again in column 3.
            for (int x = copyW; x < newW; ++x) std::memcpy(row + x * bpp, row + (copyW - 1) * bpp, bpp);
        }
        const uint64_t rowBytes = uint64_t(newW) * bpp;
        for (int y = h; y < newH; ++y) {
            // Each added row copies the one above, including its right-hand padding, so the new
            // corner takes the colour of the last source pixel.
            std::memcpy(copy->data + y * rowBytes, copy->data + (y - 1) * rowBytes, rowBytes);
        }
    }
    // The copy needs a palette object of its own, because each bitmap deletes the one it holds. It
    // must be set before convert(), which refuses format 0 without a palette.
    if (format == 0 && palette) copy->setPalette(new TPalette(*palette));
    if (expand) copy->convert(copy->palette->hasTransparency ? 3 : 2);
    return copy;
}

// The frames of an animated bitmap: composing one over the picture, moving on with time, going
// back to the start, and making the bitmap from a fresh frame list.

#include <algorithm>
#include <cstring>

#include "base/Statistics.h"
#include "base/TList.h"
#include "graphics/images/TBitmap.h"
#include "graphics/images/TBitmapFrame.h"
#include "graphics/raster/TPalette.h"

// initFromFrames nulls both pointers when it moves them into the bitmap, so a frame frees just
// what it still holds.
TBitmapFrame::~TBitmapFrame() {
    freeBitmapBlock(data);
    delete palette;
}

int TBitmap::frameCount() const {
    return frames ? frames->count() : 0;
}

TBitmapFrame* TBitmap::getFrame(int index) const {
    return frames ? static_cast<TBitmapFrame*>(frames->get(index)) : nullptr;
}

// With replace set, the visible pixels are copied as they are; without it, a pixel lands only when
// its alpha is 255. The palette is taken before the pixel checks, so an overlapping frame hands
// over its colours even when its pixels can't be drawn, while a frame wholly outside changes
// nothing.
void TBitmap::composeFrame(const TBitmapFrame* frame, bool replace) {
    if (!frame || frame->width <= 0 || frame->height <= 0) return;
    // Summed in 64 bits because x plus width can pass the int32 range. Past this test x is greater
    // than -width, so negating it below can't overflow.
    if (int64_t(frame->x) + frame->width <= 0 || frame->x >= width) return;
    if (int64_t(frame->y) + frame->height <= 0 || frame->y >= height) return;
    if (frame->palette) {
        if (!palette) palette = new TPalette();
        *palette = *frame->palette;
    }
    if (bytesPerPixel == 1 && !palette) return;
    // A frame of another pixel size would be read past its end.
    if (!frame->data || !data || frame->bitsPerPixel != bytesPerPixel * 8) return;

    const int bpp = bytesPerPixel;
    // A frame at x = -1, 2 wide, on a 4 wide bitmap gives skipX 1, left 0 and columns min(1, 4) -
    // 0 = 1. At x = 3, 3 wide, it gives skipX 0, left 3 and columns min(6, 4) - 3 = 1.
    const int skipX = std::max(0, -frame->x), skipY = std::max(0, -frame->y);
    const int left = std::max(frame->x, 0), top = std::max(frame->y, 0);
    const int columns = static_cast<int>(std::min<int64_t>(int64_t(frame->x) + frame->width, width)) - left;
    const int rows = static_cast<int>(std::min<int64_t>(int64_t(frame->y) + frame->height, height)) - top;
    const uint64_t sourceStride = uint64_t(frame->width) * bpp;
    const uint64_t targetStride = uint64_t(width) * bpp;
    for (int row = 0; row < rows; ++row) {
        const uint8_t* in = frame->data + uint64_t(row + skipY) * sourceStride + uint64_t(skipX) * bpp;
        uint8_t* out = data + levelOffsets[0] + uint64_t(row + top) * targetStride + uint64_t(left) * bpp;
        // Three-byte pixels carry no alpha to test, so they are copied whole in both modes.
        if (replace || bpp == 3) {
            std::memcpy(out, in, uint64_t(columns) * bpp);
        } else if (bpp == 1) {
            for (int i = 0; i < columns; ++i) {
                if (palette->colors[in[i]][3] == 255) out[i] = in[i];
            }
        } else if (bpp == 4) {
            for (int i = 0; i < columns; ++i) {
                if (in[i * 4 + 3] == 255) std::memcpy(out + i * 4, in + i * 4, 4);
            }
        }
    }
}

// Moves at most one frame per call. Time beyond the current frame's delay is dropped: with 100
// left, 500 elapsed shows the next frame for its whole delay.
bool TBitmap::advanceAnimation(int elapsedMilliseconds) {
    if (!frames || frames->isEmpty() || !data) return false;
    frameTimeLeft -= elapsedMilliseconds;
    if (frameTimeLeft > 0) return false;
    const TBitmapFrame* current = getFrame(currentFrame);
    const bool clearFirst = currentFrame >= frames->count() - 1 || (current && current->disposal == 2);
    currentFrame = (currentFrame + 1) % frames->count();
    const TBitmapFrame* next = getFrame(currentFrame);
    const bool coversAll = next->x == 0 && next->y == 0 && next->width == width && next->height == height;
    // A covering frame needs no clearing, because clearFirst also makes composeFrame replace every
    // pixel.
    if (clearFirst && !coversAll) std::memset(data + levelOffsets[0], 0, levelZeroBytes());
    composeFrame(next, clearFirst);
    frameTimeLeft = next->delay;
    return true;
}

void TBitmap::rewindAnimation() {
    if (!frames || frames->isEmpty() || !data) return;
    std::memset(data + levelOffsets[0], 0, levelZeroBytes());
    currentFrame = 0;
    const TBitmapFrame* first = getFrame(0);
    composeFrame(first, true);
    // Read before deleteFrames, which ends the frame's life.
    frameTimeLeft = first->delay;
    if (frames->count() == 1) deleteFrames();
}

void TBitmap::initFromFrames() {
    TBitmapFrame* first = getFrame(0);
    if (!first) return;
    if (data) {
        freeBitmapBlock(data);
        data = nullptr;
        // Has to come before size is recomputed, so that the report gives the freed block's size.
        reportAction("memory", "freebitmap", "", size);
    }
    format = first->bitsPerPixel == 24 ? 2 : first->bitsPerPixel == 32 ? 3 : 0;
    width = first->width;
    height = first->height;
    bytesPerPixel = first->bitsPerPixel / 8;
    size = levelZeroBytes();
    levelCount = 1;
    levelOffsets[0] = 0;
    reportAction("memory", "allocbitmap", "", size);
    if (frames->count() == 1) {
        data = first->data;
        first->data = nullptr;
        if (first->palette) {
            // The frame is about to go: its palette moves instead of being copied.
            setPalette(first->palette);
            first->palette = nullptr;
        }
        deleteFrames();
        return;
    }
    // If this yields null, rewindAnimation returns at its data check and nothing is drawn.
    data = allocateBitmapBlock(size, true);
    rewindAnimation();
}

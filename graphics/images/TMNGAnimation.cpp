/*
 * Manages the inflated scanlines of PNG and MNG frames and plays the frames in order. The size and
 * coverage checks decide whether the canvas can skip zeroing, or even be the frame's own block.
 * After that, each makeNextBitmap call sets the palette, has decodeFrame write the canvas, then
 * steps the frame and loop counters.
 */
#include "graphics/images/TMNGAnimation.h"

#include <algorithm>
#include <climits>

#include "graphics/images/PngLayout.h"
#include "graphics/images/TBitmap.h"

using namespace png_layout;

TMNGFrame::~TMNGFrame() {
    freeData();
}

void TMNGFrame::freeData() {
    freeBitmapBlock(data);
    data = nullptr;
    dataSize = 0;
}

// Each row starts with a filter byte, so a 4 x 2 image of 8-bit RGB needs 2 * (1 + 12) = 26 bytes.
// In an interlaced image a pass without columns or rows adds nothing, not even filter bytes.
uint64_t TMNGFrame::expectedDataSize() const {
    if (width <= 0 || height <= 0) return 0;
    const int bits = storedBitsPerPixel(colorType, bitDepth);
    if (!interlaced) return uint64_t(height) * (1 + rowBytes(uint64_t(width), bits));
    uint64_t total = 0;
    for (const auto& pass : kPasses) {
        const uint64_t columns = passSpan(uint64_t(width), pass[0], pass[1]);
        const uint64_t rows = passSpan(uint64_t(height), pass[2], pass[3]);
        if (columns > 0 && rows > 0) total += rows * (1 + rowBytes(columns, bits));
    }
    return total;
}

// The list hands back untyped pointers, so the frames are deleted here through their real type.
// The canvas is left to the base destructor.
TMNGAnimation::~TMNGAnimation() {
    for (int i = 0; i < frameList.count(); ++i) delete getFrame(i);
}

bool TMNGAnimation::hasFrameData() const {
    for (int i = 0; i < frameList.count(); ++i) {
        if (getFrame(i)->data) return true;
    }
    return false;
}

// The data size matters because init leaves the canvas unzeroed on true: a truncated frame would
// leave stale bytes showing.
bool TMNGAnimation::firstFrameCoversCanvas() const {
    if (frameList.count() != 1) return false;
    const TMNGFrame* frame = getFrame(0);
    // With all its data, at the origin, of the canvas's size and pixel size, decodeFrame writes
    // every canvas pixel.
    return frame->data && frame->dataSize >= frame->expectedDataSize() && frame->x == 0 && frame->y == 0 &&
           frame->width == canvasWidth && frame->height == canvasHeight &&
           (outputBitsPerPixel(frame->colorType, frame->bitDepth) + 7) / 8 * 8 == canvasBitsPerPixel;
}

uint8_t* TMNGAnimation::releaseCanvasBlock() {
    if (!firstFrameCoversCanvas()) return nullptr;
    TMNGFrame* frame = getFrame(0);
    if (frame->interlaced || frame->bitDepth != 8 || frame->colorType == 4) return nullptr;
    uint8_t* block = frame->data;
    frame->data = nullptr;
    frame->dataSize = 0;
    // The frame no longer has data, so this flag is what records that its scanlines wait in the
    // canvas.
    scanlinesInCanvas = true;
    return block;
}

int TMNGAnimation::makeNextBitmap() {
    if (currentFrameIndex >= frameCount) return 1000;
    TMNGFrame* frame = getFrame(currentFrameIndex);
    if (!frame) return 1000;
    // The palette is copied, so applying the transparent index below leaves the frame's and the
    // global palette unchanged.
    if (frame->hasOwnPalette) {
        currentPaletteSize = frame->paletteSize;
        currentPalette = frame->palette;
    } else {
        currentPaletteSize = globalPaletteSize;
        currentPalette = globalPalette;
    }
    transparentIndex = frame->hasOwnTransparentIndex ? frame->transparentIndex : globalTransparentIndex;
    if (transparentIndex >= 0 && transparentIndex <= 255)
        currentPalette.setTransparentIndex(transparentIndex);
    decodeFrame(frame);
    if (++currentFrameIndex >= frameCount) {
        // loopsLeft counts repeats after the first pass: 1 drops to 0 at the end of pass one, and
        // pass two then stops the animation. A negative value loops without end.
        if (loopsLeft == 0) {
            animating = false;
        } else if (loopsLeft > 0) {
            --loopsLeft;
        }
        currentFrameIndex = 0;
    }
    // Ticks per second is never 0 (the reader reads 0 as 100); the result stays small enough for
    // the callers to scale it to milliseconds.
    const int64_t hundredths = int64_t(frame->delay) * 100 / std::max(ticksPerSecond, 1);
    // Comes after the loop step, so the frame that ends the last pass is released too; while
    // animating, data stays for the next pass.
    if (!animating) frame->freeData();
    return static_cast<int>(std::clamp<int64_t>(hundredths, 0, INT_MAX / 10));
}

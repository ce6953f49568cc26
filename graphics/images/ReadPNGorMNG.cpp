/*
 * Turns a PNG or MNG stream into the frame list of a bitmap. TMNGAnimation parses the stream and
 * redraws one canvas, and each frame takes that canvas as its pixels. When the list is done,
 * initFromFrames() makes the bitmap's own picture from it, and the result depends on whether that
 * picture has data.
 */
#include <cstring>
#include <memory>

#include "base/TList.h"
#include "graphics/images/ImageLimits.h"
#include "graphics/images/ImageReaders.h"
#include "graphics/images/TBitmap.h"
#include "graphics/images/TBitmapFrame.h"
#include "graphics/images/TMNGAnimation.h"

bool readPNGorMNG(TBitmap* bitmap, Stream* stream) {
    if (!bitmap) return false;
    auto decoder = std::make_unique<TMNGAnimation>();
    if (!decoder->init(stream) || !decoder->canvas) return false;
    const int count = decoder->frameList.count();
    const uint64_t canvasBytes = uint64_t(decoder->canvasWidth) * uint64_t(decoder->canvasHeight) *
                                 uint64_t(decoder->canvasBitsPerPixel) / 8;
    // Every frame becomes a copy of the canvas: all of them must fit the frame budget before the
    // first copy is made.
    FrameBudget budget;
    if (!budget.take(uint64_t(count) * canvasBytes)) return false;
    for (int i = 0; i < count; ++i) {
        // Must run before the palette and canvas are read below, as both are taken in the state
        // this call leaves.
        const int delay = decoder->makeNextBitmap() * 10;
        auto frame = std::make_unique<TBitmapFrame>();
        frame->bitsPerPixel = decoder->canvasBitsPerPixel;
        frame->width = decoder->canvasWidth;
        frame->height = decoder->canvasHeight;
        frame->delay = delay;
        frame->disposal = 2;
        if (decoder->canvasBitsPerPixel == 8) frame->palette = new TPalette(decoder->currentPalette);
        if (count == 1) {
            frame->data = decoder->canvas;
            // The frame owns the block now; the null keeps the decoder from holding it too.
            decoder->canvas = nullptr;
        } else {
            frame->data = allocateBitmapBlock(canvasBytes, false);
            // Frames already added stay, so a shortened animation can still succeed.
            if (!frame->data) break;
            std::memcpy(frame->data, decoder->canvas, canvasBytes);
        }
        if (!bitmap->frames) bitmap->frames = new TList();
        bitmap->frames->add(frame.release());
    }
    decoder.reset();
    if (bitmap->frameCount() == 0) return false;
    bitmap->initFromFrames();
    return bitmap->data != nullptr;
}

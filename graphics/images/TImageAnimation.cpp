/*
 * Prepares a decode: init has the subclass parse the stream into frame records, then obtains the
 * canvas later frames are drawn into, which the destructor frees unless a caller has taken it.
 */
#include "graphics/images/TImageAnimation.h"

#include "graphics/images/ImageLimits.h"
#include "graphics/images/TBitmap.h"

TImageAnimation::TImageAnimation() = default;

TImageAnimation::~TImageAnimation() {
    freeBitmapBlock(canvas);
}

bool TImageAnimation::init(Stream* source) {
    stream = source;
    if (!parsePicture()) return false;
    frameCount = frameList.count();
    // A picture none of whose images inflated would only give an empty canvas.
    if (!hasFrameData()) return false;
    if (!isImageSizeAllowed(canvasWidth, canvasHeight) || canvasBitsPerPixel <= 0) return false;
    const uint64_t bytes = uint64_t(canvasWidth) * uint64_t(canvasHeight) * uint64_t(canvasBitsPerPixel) / 8;
    // Must follow hasFrameData, since releasing the block leaves its frame without data.
    canvas = releaseCanvasBlock();
    if (!canvas) canvas = allocateBitmapBlock(bytes, !firstFrameCoversCanvas());
    if (!canvas) return false;
    animating = frameCount > 1;
    return true;
}

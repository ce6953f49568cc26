// The largest image the engine decodes. Every reader checks the sizes a file declares (image
// headers, animation canvases) against it before it allocates anything for them, so a few
// hostile bytes cannot ask for gigabytes. Sizes are taken as 64-bit values: the products that
// follow (width x height x bytes per pixel) cannot overflow.
#pragma once

#include <cstdint>

// Neither side may exceed this many pixels ...
constexpr int64_t kMaxImageSide = 16384;
// ... nor the whole image this many (64 Mpixels: 256 MB at four bytes per pixel).
constexpr int64_t kMaxImagePixels = int64_t{64} * 1024 * 1024;

// True for sides of 1 to kMaxImageSide whose product is at most kMaxImagePixels.
inline bool isImageSizeAllowed(int64_t width, int64_t height) {
    return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}

// All the frames of one image (an animated GIF's or MNG's) decode to at most this many bytes
// together: the largest single image, so that many frames of allowed sides cannot add up to
// gigabytes. Frames are counted in bytes, not in number: a thousand tiny frames are fine.
constexpr int64_t kMaxImageFrameBytes = kMaxImagePixels * 4;

// The frame bytes of one image taken so far. A reader asks before it allocates a frame and fails
// the image when the answer is no.
struct FrameBudget {
    int64_t used = 0;

    // True, counting them, when `bytes` more keep the frames within kMaxImageFrameBytes.
    bool take(uint64_t bytes) {
        if (bytes > static_cast<uint64_t>(kMaxImageFrameBytes - used)) return false;
        used += static_cast<int64_t>(bytes);
        return true;
    }
};

// TMNGAnimation: the PNG and MNG decoder. parsePicture walks the chunk stream once and records
// one TMNGFrame per embedded image (header, palette, transparent index, delay, inflated
// scanlines); decodeFrame turns a frame's scanlines into canvas pixels. A PNG is a one-frame
// stream of the same machinery. The handheld's "CgBI" form (raw deflate data, premultiplied
// blue-green-red-alpha pixels) is read too. Chunk checksums are not verified.
//
// What a hostile file can ask for is bounded: declared sides are checked against the image
// limits (ImageLimits.h) before anything is allocated, a frame is inflated only into a block of
// exactly its expected size, and decoding clips every frame to the canvas.
#pragma once

#include <cstdint>

#include "graphics/images/TImageAnimation.h"
#include "graphics/raster/TPalette.h"

// One embedded image, owned by the animation's frame list.
struct TMNGFrame {
    int32_t bitDepth = 8;
    int32_t colorType = 3;  // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
    int32_t x = 0;          // no chunk moves a frame: every frame sits at the canvas origin
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t delay = 1000;  // ticks
    bool interlaced = false;
    TPalette palette;
    int32_t paletteSize = 0;  // entries a PLTE chunk or the grey ramp filled
    bool hasOwnPalette = false;
    int32_t transparentIndex = -1;
    bool hasOwnTransparentIndex = false;
    uint8_t* data = nullptr;  // inflated scanlines (allocateBitmapBlock); null when none
    uint32_t dataSize = 0;

    ~TMNGFrame();
    // Scanline bytes the frame's header calls for (filter bytes included), in 64 bits.
    uint64_t expectedDataSize() const;
    void freeData();
};

class TMNGAnimation : public TImageAnimation {
public:
    TMNGAnimation() = default;
    ~TMNGAnimation() override;

    int makeNextBitmap() override;
    bool parsePicture() override;
    bool hasFrameData() const override;
    bool firstFrameCoversCanvas() const override;
    // The only image's scanline block, when its rows can become canvas rows where they lie: a
    // non-interlaced image of 8-bit samples (not grey + alpha) covering the canvas. One large
    // block per decode instead of two, and no freshly mapped pages written twice.
    uint8_t* releaseCanvasBlock() override;
    // Writes one frame's pixels into the canvas, clipped to it. Nothing for a null frame or
    // canvas, a frame without a positive size or without all its data, and a frame whose bytes
    // per pixel differ from the canvas's.
    void decodeFrame(TMNGFrame* frame);

    TMNGFrame* getFrame(int index) const { return static_cast<TMNGFrame*>(frameList.get(index)); }

    int32_t loopsLeft = 0;
    int32_t ticksPerSecond = 100;
    int32_t globalTransparentIndex = -1;
    int32_t globalPaletteSize = 0;
    // The canvas holds frame 0's scanlines, still to be decoded where they lie.
    bool scanlinesInCanvas = false;
};

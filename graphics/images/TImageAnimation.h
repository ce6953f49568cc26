// TImageAnimation: a multi-frame image decoder. It owns a canvas buffer and a list of frames and
// decodes one frame into the canvas per makeNextBitmap, giving that frame's display time.
// TMNGAnimation (PNG and MNG) is the only one; the bitmap reader (readPNGorMNG) reads the canvas,
// its sides, bits per pixel and current palette directly and may take the canvas buffer over
// (setting canvas to null so the destructor leaves it).
#pragma once

#include <cstdint>

#include "base/TList.h"
#include "graphics/raster/TPalette.h"

class Stream;

class TImageAnimation {
public:
    TImageAnimation();
    virtual ~TImageAnimation();
    TImageAnimation(const TImageAnimation&) = delete;
    TImageAnimation& operator=(const TImageAnimation&) = delete;

    // Reads the stream (positioned at the file's first byte) with parsePicture, then makes a
    // zeroed canvas of canvasWidth x canvasHeight x canvasBitsPerPixel / 8 bytes (not zeroed
    // when the first frame covers it; the decoder's own block when it releases one). Fails, with
    // nothing allocated, when the picture is refused, when no frame holds pixel data, when the
    // canvas would be empty or beyond the image limits, or when it cannot be allocated.
    virtual bool init(Stream* source);
    // Decodes the next frame into the canvas; its display time in hundredths of a second.
    virtual int makeNextBitmap() { return 0; }
    virtual bool parsePicture() { return false; }
    // True when at least one frame still holds data to decode.
    virtual bool hasFrameData() const { return false; }
    // True when the only frame's decode writes every byte of the canvas, so that zeroing the
    // canvas first would be wasted (the common single-image PNG).
    virtual bool firstFrameCoversCanvas() const { return false; }
    // A block the decoder gives up to serve as the canvas (its only image's data, decoded in
    // place), or null when it makes none; called by init, the canvas takes ownership.
    virtual uint8_t* releaseCanvasBlock() { return nullptr; }

    TList frameList;  // the decoder's own frame records
    int32_t currentFrameIndex = 0;
    Stream* stream = nullptr;  // only while reading
    uint8_t* canvas = nullptr;
    int32_t canvasWidth = 0;
    int32_t canvasHeight = 0;
    int32_t canvasBitsPerPixel = 0;  // 8, 24 or 32 once read
    bool cgbi = false;
    int32_t frameCount = 0;
    int32_t loopLimit = 0;
    int32_t transparentIndex = -1;  // in effect for the frame last decoded
    bool animating = false;
    TPalette globalPalette;
    TPalette currentPalette;  // of the frame last decoded, its transparent colour applied
    int32_t currentPaletteSize = 0;
};

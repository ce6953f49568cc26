// TBitmapFrame: one frame of an animated bitmap, owned by the bitmap's frame list. The GIF and
// PNG/MNG readers make them; TBitmap composes them into its own pixels (TBitmap.h).
#pragma once

#include <cstdint>

class TPalette;

struct TBitmapFrame {
    TBitmapFrame() = default;
    // Frees the pixel block and the palette.
    ~TBitmapFrame();
    TBitmapFrame(const TBitmapFrame&) = delete;
    TBitmapFrame& operator=(const TBitmapFrame&) = delete;

    // width x height pixels of bitsPerPixel / 8 bytes, rows top to bottom, no padding; owned
    // (allocated with allocateBitmapBlock).
    uint8_t* data = nullptr;
    int32_t bitsPerPixel = 8;  // 8 (palette indices), 24 (RGB) or 32 (RGBA)
    int32_t x = 0;             // position of the top-left corner in the bitmap
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    TPalette* palette = nullptr;  // colour table of an 8-bit frame; owned; may be null
    int32_t delay = 0;            // milliseconds the frame stays
    int32_t disposal = 0;         // 2: the bitmap is cleared before the next frame
};

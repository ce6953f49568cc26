// TPalette: the colour table of every indexed image. 256 entries of red, green, blue, alpha
// bytes, all 0 at construction, and the index of the transparent entry (-1: none).
//
// Copies are by value: everything, flag and transparent index included. The image readers fill
// it, every 8-bit animation frame keeps its own copy, bitmaps keep one, and the raster kernels
// look indexed source pixels up in it.
#pragma once

#include <cstdint>

class TPalette {
public:
    TPalette();
    TPalette(const TPalette& other) = default;
    TPalette& operator=(const TPalette& other) = default;
    virtual ~TPalette();

    // Stores the index even when it is out of range. For 0 to 255: sets hasTransparency and
    // alpha 0 on every entry with the same red, green and blue as that entry (so a colour held
    // twice becomes transparent twice), and gives true. Any other value changes nothing else.
    bool setTransparentIndex(int index);
    // Sets hasTransparency and alpha 0 on every entry with that red, green and blue; true when an
    // entry matched or the flag was not set before.
    bool setTransparentColor(uint8_t red, uint8_t green, uint8_t blue);

    int32_t hasTransparency = 0;  // 1 once a transparent colour or index was applied
    uint8_t colors[256][4];       // red, green, blue, alpha
    int32_t transparentIndex = -1;
};

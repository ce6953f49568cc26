// Facts of the PNG scanline layout shared by the reader and the decoder: bits per pixel as
// stored and as written to the canvas, and the Adam7 passes.
#pragma once

#include <cstdint>

namespace png_layout {

// Bits per pixel written to the canvas: RGB 3 samples, grey + alpha and RGBA 4, else 1.
inline int outputBitsPerPixel(int colorType, int bitDepth) {
    switch (colorType) {
        case 2:
            return bitDepth * 3;
        case 4:
        case 6:
            return bitDepth * 4;
        default:
            return bitDepth;
    }
}

// Bits per pixel of the scanlines as stored (grey + alpha: two 8-bit samples).
inline int storedBitsPerPixel(int colorType, int bitDepth) {
    return colorType == 4 ? 16 : outputBitsPerPixel(colorType, bitDepth);
}

// x start, x step, y start, y step of the seven passes.
constexpr int kPasses[7][4] = {{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4},
                               {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}};

// Columns (or rows) of a pass over a side: none when the start lies beyond the edge.
inline uint64_t passSpan(uint64_t side, int start, int step) {
    return side > uint64_t(start) ? (side - start + step - 1) / step : 0;
}

// Bytes of one stored row of `pixels` pixels, without its filter byte.
inline uint64_t rowBytes(uint64_t pixels, int storedBits) {
    return (pixels * uint64_t(storedBits) + 7) / 8;
}

}  // namespace png_layout

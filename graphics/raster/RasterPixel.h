// Pixel access shared by the raster kernels (not for use outside graphics/raster): colour bytes
// from doubles, the channel positions of the byte-addressed types and the 15/16-bit words.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "graphics/raster/PixelTypes.h"

namespace raster {

// trunc(value * 255), saturated to 0..255; NaN reads as 0.
inline uint8_t colourByte(double value) {
    const double scaled = value * 255.0;
    if (!(scaled > 0.0)) return 0;
    if (scaled >= 255.0) return 255;
    return static_cast<uint8_t>(scaled);
}

// Byte positions of red and blue in the byte-addressed colour types (green is always byte 1,
// alpha byte 3 of the 4-byte types).
constexpr int redOffset(int type) {
    return type == kPixelBGR || type == kPixelBGRA ? 2 : 0;
}
constexpr int blueOffset(int type) {
    return type == kPixelBGR || type == kPixelBGRA ? 0 : 2;
}
constexpr bool hasAlpha(int type) {
    return type == kPixelRGBA || type == kPixelBGRA;
}
constexpr bool isByteColour(int type) {
    return type >= kPixelRGB && type <= kPixelBGRA;
}
constexpr bool isWordColour(int type) {
    return type == kPixel15Bit || type == kPixel16Bit;
}

inline uint16_t loadWord(const uint8_t* p) {
    uint16_t word;
    std::memcpy(&word, p, 2);
    return word;
}
inline void storeWord(uint8_t* p, uint16_t word) {
    std::memcpy(p, &word, 2);
}

// The fields of a 15-bit (type 5) or 16-bit (type 6) word and their widening to 8 bits by a left
// shift: red and blue 5 bits, green 5 bits in type 5 and 6 in type 6.
struct WordLayout {
    int redShift, greenShift, greenBits;
};
constexpr WordLayout wordLayout(int type) {
    return type == kPixel16Bit ? WordLayout{11, 5, 6} : WordLayout{10, 5, 5};
}

// Old fields widened to 8 bits.
inline void widenWord(int type, uint16_t word, int& red, int& green, int& blue) {
    const WordLayout l = wordLayout(type);
    red = ((word >> l.redShift) & 31) << 3;
    green = ((word >> l.greenShift) & ((1 << l.greenBits) - 1)) << (8 - l.greenBits);
    blue = (word & 31) << 3;
}

// The top bits of three 8-bit values packed into a word (bit 15 of type 5 stays 0).
inline uint16_t packWord(int type, int red, int green, int blue) {
    const WordLayout l = wordLayout(type);
    return static_cast<uint16_t>(((red & 255) >> 3) << l.redShift |
                                 ((green & 255) >> (8 - l.greenBits)) << l.greenShift | (blue & 255) >> 3);
}

// A colour byte cut to the bits a field of the type keeps (green of type 6: 6 bits, else 5).
inline int cutRed(int value) {
    return value & 0xF8;
}
inline int cutGreen(int type, int value) {
    return type == kPixel16Bit ? value & 0xFC : value & 0xF8;
}

}  // namespace raster

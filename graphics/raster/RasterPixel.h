// Pixel access shared by the raster kernels (not for use outside graphics/raster): colour bytes
// from doubles, the channel positions of the byte-addressed types and the 15/16-bit words.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "graphics/raster/PixelTypes.h"
#include "graphics/raster/RasterKernels.h"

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

// A texel (bytes) multiplied by the tint and blended into pixel p of a type 1 to 6 by the tint's
// mode, in floating point as the GL screen blends; 32-bit types blend their alpha by the same
// factors.
inline void tintPixel(uint8_t* p, int type, int red, int green, int blue, int alpha, const RasterTint& tint) {
    constexpr float kUnit = 1.0f / 255;
    const float sr = red * kUnit * tint.red, sg = green * kUnit * tint.green, sb = blue * kUnit * tint.blue;
    const float sa = alpha * kUnit * tint.alpha;
    float dr, dg, db, da = 1;
    if (isWordColour(type)) {
        const WordLayout l = wordLayout(type);
        const uint16_t word = loadWord(p);
        dr = float((word >> l.redShift) & 31) / 31;
        dg = float((word >> l.greenShift) & ((1 << l.greenBits) - 1)) / float((1 << l.greenBits) - 1);
        db = float(word & 31) / 31;
    } else {
        dr = p[redOffset(type)] * kUnit, dg = p[1] * kUnit, db = p[blueOffset(type)] * kUnit;
        if (hasAlpha(type)) da = p[3] * kUnit;
    }
    float r, g, b, a;
    switch (tint.mode) {
        case 0:
            r = sr * sa + dr, g = sg * sa + dg, b = sb * sa + db, a = sa * sa + da;
            break;
        case 2:
            r = dr * (1 - sr), g = dg * (1 - sg), b = db * (1 - sb), a = da * (1 - sa);
            break;
        case 3:
            r = sr + dr * (1 - sa), g = sg + dg * (1 - sa), b = sb + db * (1 - sa), a = sa + da * (1 - sa);
            break;
        default:
            r = sr * sa + dr * (1 - sa), g = sg * sa + dg * (1 - sa), b = sb * sa + db * (1 - sa);
            a = sa * sa + da * (1 - sa);
            break;
    }
    auto scaled = [](float v, int top) {
        if (!(v > 0)) return 0;
        if (v >= 1) return top;
        return static_cast<int>(v * float(top) + 0.5f);
    };
    if (isWordColour(type)) {
        const WordLayout l = wordLayout(type);
        storeWord(p,
                  static_cast<uint16_t>(scaled(r, 31) << l.redShift |
                                        scaled(g, (1 << l.greenBits) - 1) << l.greenShift | scaled(b, 31)));
        return;
    }
    p[redOffset(type)] = static_cast<uint8_t>(scaled(r, 255));
    p[1] = static_cast<uint8_t>(scaled(g, 255));
    p[blueOffset(type)] = static_cast<uint8_t>(scaled(b, 255));
    if (hasAlpha(type)) p[3] = static_cast<uint8_t>(scaled(a, 255));
}

}  // namespace raster

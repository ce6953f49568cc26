// The pixel types: the numbered memory layouts of one pixel in a software panel or pixel buffer.
// Multi-byte types are one 16- or 32-bit word in the machine's byte order; the lists give the
// bytes in memory order.
//
//   0  1 byte   index into a TPalette
//   1  3 bytes  red, green, blue
//   2  4 bytes  red, green, blue, alpha
//   3  3 bytes  blue, green, red
//   4  4 bytes  blue, green, red, alpha
//   5  2 bytes  15-bit colour: red bits 10-14, green 5-9, blue 0-4, bit 15 written as 0
//   6  2 bytes  16-bit colour: red bits 11-15, green 5-10, blue 0-4
//   7  2 bytes  moved only by copies between equal types
//
// These numbers differ from the TBitmap formats (graphics/images/TBitmap.h).
#pragma once

enum PixelType : int {
    kPixelIndexed = 0,
    kPixelRGB = 1,
    kPixelRGBA = 2,
    kPixelBGR = 3,
    kPixelBGRA = 4,
    kPixel15Bit = 5,
    kPixel16Bit = 6,
    kPixelTwoBytes = 7,
};

// Bytes per pixel of a pixel type; 0 for a number that is not one.
int getPixelTypeSize(int pixelType);
// The source pixel type the raster kernels read a TBitmap format as: format 2 (RGB) gives 1,
// format 3 (RGBA) gives 2, every other format 0 (indexed through the bitmap's palette).
int bitmapFormatToPixelType(int bitmapFormat);

/*
 * Translates pixel type numbers to byte sizes and bitmap formats to pixel types, through two
 * switches without state.
 */
#include "graphics/raster/PixelTypes.h"

int getPixelTypeSize(int pixelType) {
    switch (pixelType) {
        case kPixelIndexed:
            return 1;
        case kPixelRGB:
        case kPixelBGR:
            return 3;
        case kPixelRGBA:
        case kPixelBGRA:
            return 4;
        case kPixel15Bit:
        case kPixel16Bit:
        case kPixelTwoBytes:
            return 2;
        default:
            // blitWith returns on a 0 before it computes any address from the size.
            return 0;
    }
}

int bitmapFormatToPixelType(int bitmapFormat) {
    switch (bitmapFormat) {
        case 2:
            return kPixelRGB;
        case 3:
            return kPixelRGBA;
        default:
            return kPixelIndexed;
    }
}

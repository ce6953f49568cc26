// The scaled image blit. Every pair of source and destination type gets its own row loop
// (templates below), so the per-pixel work is the conversion and the blend and nothing else.
#include <cmath>
#include <cstring>
#include <limits>

#include "graphics/raster/RasterKernels.h"
#include "graphics/raster/RasterPixel.h"
#include "graphics/raster/RasterSimd.h"
#include "graphics/raster/TPalette.h"

using namespace raster;

namespace {

// trunc(value), saturated to the 64-bit range; NaN reads as 0.
int64_t truncSaturated(double value) {
    if (!(value == value)) return 0;
    if (value >= 9.2e18) return std::numeric_limits<int64_t>::max();
    if (value <= -9.2e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

// Source pixel as red, green, blue, alpha.
template <int S>
inline void readSource(const uint8_t* row, int column, const TPalette* palette, int& r, int& g, int& b,
                       int& a) {
    if constexpr (S == kPixelIndexed) {
        const uint8_t* entry = palette->colors[row[column]];
        r = entry[0], g = entry[1], b = entry[2], a = entry[3];
    } else if constexpr (S == kPixelRGB) {
        const uint8_t* p = row + column * 3;
        r = p[0], g = p[1], b = p[2], a = 255;
    } else if constexpr (S == kPixelRGBA) {
        const uint8_t* p = row + column * 4;
        r = p[0], g = p[1], b = p[2], a = p[3];
    } else {
        const uint8_t* p = row + column * 4;
        r = p[2], g = p[1], b = p[0], a = p[3];
    }
}

template <int D>
inline void storePixel(uint8_t* p, int r, int g, int b, int a) {
    if constexpr (D == kPixel15Bit || D == kPixel16Bit) {
        storeWord(p, packWord(D, r, g, b));
    } else {
        p[redOffset(D)] = static_cast<uint8_t>(r);
        p[1] = static_cast<uint8_t>(g);
        p[blueOffset(D)] = static_cast<uint8_t>(b);
        if constexpr (hasAlpha(D)) p[3] = static_cast<uint8_t>(a);
    }
}

template <int D>
inline void blendPixel(uint8_t* p, int r, int g, int b, int a) {
    if (a == 255) {
        storePixel<D>(p, r, g, b, 255);
        return;
    }
    if (a == 0) return;
    const int k = 255 - a;
    if constexpr (D == kPixel15Bit || D == kPixel16Bit) {
        int oldRed, oldGreen, oldBlue;
        widenWord(D, loadWord(p), oldRed, oldGreen, oldBlue);
        storeWord(p, packWord(D, ((a * r) >> 8) + ((k * oldRed) >> 8), ((a * g) >> 8) + ((k * oldGreen) >> 8),
                              ((a * b) >> 8) + ((k * oldBlue) >> 8)));
    } else {
        constexpr int ro = redOffset(D), bo = blueOffset(D);
        p[ro] = static_cast<uint8_t>(((a * r) >> 8) + ((k * p[ro]) >> 8));
        p[1] = static_cast<uint8_t>(((a * g) >> 8) + ((k * p[1]) >> 8));
        p[bo] = static_cast<uint8_t>(((a * b) >> 8) + ((k * p[bo]) >> 8));
        if constexpr (hasAlpha(D)) p[3] = static_cast<uint8_t>(a + ((k * p[3]) >> 8));
    }
}

struct RowJob {
    uint8_t* out;
    const uint8_t* sourceRow;  // the row's first pixel at the source start column
    int count;
    int64_t counter;  // 16.16 column counter of a scaled row
    int64_t step;
    const TPalette* palette;
    bool opaque;  // a stored pixel gets alpha 255 (type 4 into type 2, unscaled)
};

constexpr bool isFourByte(int type) {
    return type == kPixelRGBA || type == kPixelBGRA;
}

// Contiguous rows take source column i for destination pixel i; scaled rows follow the counter.
// Without `Wide` every pixel goes through the one-pixel loop (the plain blit of the tests).
template <int S, int D, bool Blend, bool Contiguous, bool Wide>
void blitRow(const RowJob& job) {
    constexpr int size = D == kPixelRGB || D == kPixelBGR ? 3 : (D == kPixelRGBA || D == kPixelBGRA ? 4 : 2);
    // Locals, not the job's fields: the stores through `out` could alias the job as far as the
    // compiler knows, which would reload every field on every step.
    uint8_t* out = job.out;
    const uint8_t* const sourceRow = job.sourceRow;
    const int count = job.count;
    const int64_t step = job.step;
    int64_t counter = job.counter;
    int i = 0;
#if KELNO_RASTER_SSE2
    // Between 4-byte types blends go eight pixels at a time and stores four; the loop below
    // finishes the row.
    if constexpr (Wide && isFourByte(S) && isFourByte(D)) {
        // The four source pixels for destination pixels at..at+3, in the destination's byte order.
        auto next4 = [&](int at) {
            __m128i pixels;
            if constexpr (Contiguous) {
                pixels = simd::load4(sourceRow + at * 4);
            } else {
                const int64_t c0 = counter >> 16, c1 = (counter + step) >> 16,
                              c2 = (counter + 2 * step) >> 16, c3 = (counter + 3 * step) >> 16;
                counter += 4 * step;
                pixels = simd::gather4(sourceRow, c0 * 4, c1 * 4, c2 * 4, c3 * 4);
            }
            if constexpr (redOffset(S) != redOffset(D)) pixels = simd::swapRedBlue(pixels);
            return pixels;
        };
        if constexpr (Blend) {
            for (; i + 8 <= count; i += 8, out += 32) {
                const __m128i first = next4(i);
                const __m128i second = next4(i + 4);
                simd::blend8(out, first, second);
            }
            if (i + 4 <= count) {
                simd::blend4(out, next4(i));
                i += 4;
                out += 16;
            }
        } else {
            const __m128i opaqueBits = _mm_set1_epi32(job.opaque ? static_cast<int32_t>(0xFF000000u) : 0);
            for (; i + 4 <= count; i += 4, out += 16) simd::store4(out, _mm_or_si128(next4(i), opaqueBits));
        }
    }
#endif
    for (; i < count; ++i, out += size) {
        int column;
        if constexpr (Contiguous) {
            column = i;
        } else {
            column = static_cast<int>(counter >> 16);
            counter += step;
        }
        int r, g, b, a;
        readSource<S>(sourceRow, column, job.palette, r, g, b, a);
        if constexpr (Blend) {
            blendPixel<D>(out, r, g, b, a);
        } else {
            storePixel<D>(out, r, g, b, job.opaque ? 255 : a);
        }
    }
}

using RowFunction = void (*)(const RowJob&);

template <int S, bool Blend, bool Contiguous, bool Wide>
RowFunction rowFunctionFor(int destinationType) {
    switch (destinationType) {
        case kPixelRGB:
            return &blitRow<S, kPixelRGB, Blend, Contiguous, Wide>;
        case kPixelRGBA:
            return &blitRow<S, kPixelRGBA, Blend, Contiguous, Wide>;
        case kPixelBGR:
            return &blitRow<S, kPixelBGR, Blend, Contiguous, Wide>;
        case kPixelBGRA:
            return &blitRow<S, kPixelBGRA, Blend, Contiguous, Wide>;
        case kPixel15Bit:
            return &blitRow<S, kPixel15Bit, Blend, Contiguous, Wide>;
        case kPixel16Bit:
            return &blitRow<S, kPixel16Bit, Blend, Contiguous, Wide>;
        default:
            return nullptr;  // types 0 and 7 are only moved by the raw copy
    }
}

template <bool Blend, bool Contiguous, bool Wide>
RowFunction rowFunctionFor(int sourceType, int destinationType) {
    switch (sourceType) {
        case kPixelIndexed:
            return rowFunctionFor<kPixelIndexed, Blend, Contiguous, Wide>(destinationType);
        case kPixelRGB:
            return rowFunctionFor<kPixelRGB, Blend, Contiguous, Wide>(destinationType);
        case kPixelRGBA:
            return rowFunctionFor<kPixelRGBA, Blend, Contiguous, Wide>(destinationType);
        case kPixelBGRA:
            return rowFunctionFor<kPixelBGRA, Blend, Contiguous, Wide>(destinationType);
        default:
            return nullptr;  // types 3, 5, 6 and 7 are only moved by the raw copy
    }
}

template <bool Wide>
RowFunction rowFunctionFor(int sourceType, int destinationType, bool blend, bool contiguous) {
    if (blend) {
        return contiguous ? rowFunctionFor<true, true, Wide>(sourceType, destinationType)
                          : rowFunctionFor<true, false, Wide>(sourceType, destinationType);
    }
    return contiguous ? rowFunctionFor<false, true, Wide>(sourceType, destinationType)
                      : rowFunctionFor<false, false, Wide>(sourceType, destinationType);
}

// Whether the source's pixels are blended: sources with alpha when `blendAlpha`, indexed
// sources when their palette has a transparent colour (and `blendAlpha`), never RGB.
bool blendsSource(int sourceType, const TPalette* palette, bool blendAlpha) {
    switch (sourceType) {
        case kPixelRGBA:
        case kPixelBGRA:
            return blendAlpha;
        case kPixelIndexed:
            return blendAlpha && palette && palette->hasTransparency == 1;
        default:
            return false;
    }
}

template <bool Wide>
void blitWith(uint8_t* destination, int destinationType, int destinationPitch, int destinationX,
              int destinationY, int destinationWidth, int destinationHeight, const uint8_t* source,
              int sourceType, int sourcePitch, double sourceX, double sourceY, double sourceWidth,
              double sourceHeight, const TPalette* palette, bool blend, bool flip) {
    if (!destination || !source || destinationHeight < 1 || destinationWidth <= 0) return;
    const int destinationSize = getPixelTypeSize(destinationType);
    const int sourceSize = getPixelTypeSize(sourceType);
    if (destinationSize == 0 || sourceSize == 0) return;
    uint8_t* origin = destination + static_cast<ptrdiff_t>(destinationY) * destinationPitch +
                      static_cast<ptrdiff_t>(destinationX) * destinationSize;

    const int64_t startColumn = truncSaturated(sourceX);
    const int64_t topRow = truncSaturated(sourceY);
    const double fx = sourceX - std::trunc(sourceX);
    const double fy = sourceY - std::trunc(sourceY);
    // With flip the rows go up from the rectangle's last row.
    const int64_t firstRow = flip ? topRow + truncSaturated(sourceHeight) - 1 : topRow;
    const int64_t rowDirection = flip ? -1 : 1;
    auto sourceRow = [&](int64_t offset) {
        return source + static_cast<ptrdiff_t>(firstRow + rowDirection * offset) * sourcePitch +
               static_cast<ptrdiff_t>(startColumn) * sourceSize;
    };

    const bool unscaled = destinationWidth == sourceWidth && destinationHeight == sourceHeight;
    if (unscaled && !blend && sourceType == destinationType) {
        const int64_t rows = truncSaturated(sourceHeight);
        const size_t bytes = static_cast<size_t>(truncSaturated(sourceWidth)) * sourceSize;
        // Rows that fill their pitch on both sides are one block, moved in one call (the C
        // library's large-block copy is a little faster than row calls). Row by row, a block
        // moved down over itself repeats the rows it has already written; that case keeps the
        // row loop and its result.
        if (Wide && !flip && rows > 1 && static_cast<int64_t>(bytes) == sourcePitch &&
            sourcePitch == destinationPitch) {
            const uintptr_t o = reinterpret_cast<uintptr_t>(origin),
                            n = reinterpret_cast<uintptr_t>(sourceRow(0));
            const size_t blockBytes = bytes * static_cast<size_t>(rows);
            if (o <= n || o >= n + blockBytes) {
                std::memmove(origin, sourceRow(0), blockBytes);
                return;
            }
        }
        for (int64_t r = 0; r < rows; ++r) {
            uint8_t* out = origin + static_cast<ptrdiff_t>(r) * destinationPitch;
            const uint8_t* in = sourceRow(r);
#if KELNO_RASTER_SSE2
            // A forward copy gives what the move gives unless the row's destination starts
            // inside its source after the first byte.
            const uintptr_t o = reinterpret_cast<uintptr_t>(out), n = reinterpret_cast<uintptr_t>(in);
            if (Wide && (o <= n || o >= n + bytes)) {
                simd::copyForward(out, in, bytes);
                continue;
            }
#endif
            std::memmove(out, in, bytes);
        }
        return;
    }
    if (sourceType == kPixelIndexed && !palette) return;

    // Unscaled, the blend flag decides; scaled, sources with alpha always blend.
    const bool blendPixels = blendsSource(sourceType, palette, unscaled ? blend : true);
    const RowFunction row = rowFunctionFor<Wide>(sourceType, destinationType, blendPixels, unscaled);
    if (!row) return;
    RowJob job{nullptr,
               nullptr,
               destinationWidth,
               0,
               0,
               palette,
               unscaled && sourceType == kPixelBGRA && destinationType == kPixelRGBA};
    if (unscaled) {
        for (int j = 0; j < destinationHeight; ++j) {
            job.out = origin + static_cast<ptrdiff_t>(j) * destinationPitch;
            job.sourceRow = sourceRow(j);
            row(job);
        }
        return;
    }
    job.step = truncSaturated(sourceWidth * 65536.0) / destinationWidth;
    const int64_t rowStep = truncSaturated(sourceHeight * 65536.0) / destinationHeight;
    const int64_t columnStart = truncSaturated(fx * 65536.0);
    int64_t rowCounter = truncSaturated(fy * 65536.0);
    for (int j = 0; j < destinationHeight; ++j, rowCounter += rowStep) {
        job.out = origin + static_cast<ptrdiff_t>(j) * destinationPitch;
        job.sourceRow = sourceRow(rowCounter >> 16);
        job.counter = columnStart;
        row(job);
    }
}

}  // namespace

void blitScaled(uint8_t* destination, int destinationType, int destinationPitch, int destinationX,
                int destinationY, int destinationWidth, int destinationHeight, const uint8_t* source,
                int sourceType, int sourcePitch, double sourceX, double sourceY, double sourceWidth,
                double sourceHeight, const TPalette* palette, bool blend, bool flip) {
    blitWith<true>(destination, destinationType, destinationPitch, destinationX, destinationY,
                   destinationWidth, destinationHeight, source, sourceType, sourcePitch, sourceX, sourceY,
                   sourceWidth, sourceHeight, palette, blend, flip);
}

void blitScaledTinted(uint8_t* destination, int destinationType, int destinationPitch, int destinationX,
                      int destinationY, int destinationWidth, int destinationHeight, const uint8_t* source,
                      int sourceType, int sourcePitch, double sourceX, double sourceY, double sourceWidth,
                      double sourceHeight, const TPalette* palette, const RasterTint& tint) {
    if (!destination || !source || destinationHeight < 1 || destinationWidth <= 0) return;
    if (!(isByteColour(destinationType) || isWordColour(destinationType))) return;
    if (sourceType == kPixelIndexed
            ? !palette
            : sourceType != kPixelRGB && sourceType != kPixelRGBA && sourceType != kPixelBGRA) {
        return;
    }
    const int destinationSize = getPixelTypeSize(destinationType);
    const int64_t startColumn = truncSaturated(sourceX);
    const int64_t topRow = truncSaturated(sourceY);
    // The columns and rows blitScaled reads: one for one unscaled, else its 16.16 counters.
    const bool unscaled = destinationWidth == sourceWidth && destinationHeight == sourceHeight;
    const int64_t step = unscaled ? 65536 : truncSaturated(sourceWidth * 65536.0) / destinationWidth;
    const int64_t rowStep = unscaled ? 65536 : truncSaturated(sourceHeight * 65536.0) / destinationHeight;
    const int64_t columnStart = unscaled ? 0 : truncSaturated((sourceX - std::trunc(sourceX)) * 65536.0);
    int64_t rowCounter = unscaled ? 0 : truncSaturated((sourceY - std::trunc(sourceY)) * 65536.0);
    for (int j = 0; j < destinationHeight; ++j, rowCounter += rowStep) {
        const uint8_t* row = source + static_cast<ptrdiff_t>(topRow + (rowCounter >> 16)) * sourcePitch;
        uint8_t* out = destination + static_cast<ptrdiff_t>(destinationY + j) * destinationPitch +
                       static_cast<ptrdiff_t>(destinationX) * destinationSize;
        int64_t counter = columnStart;
        for (int i = 0; i < destinationWidth; ++i, counter += step, out += destinationSize) {
            const int column = static_cast<int>(startColumn + (counter >> 16));
            int r, g, b, a;
            switch (sourceType) {
                case kPixelIndexed:
                    readSource<kPixelIndexed>(row, column, palette, r, g, b, a);
                    break;
                case kPixelRGB:
                    readSource<kPixelRGB>(row, column, palette, r, g, b, a);
                    break;
                case kPixelRGBA:
                    readSource<kPixelRGBA>(row, column, palette, r, g, b, a);
                    break;
                default:
                    readSource<kPixelBGRA>(row, column, palette, r, g, b, a);
                    break;
            }
            tintPixel(out, destinationType, r, g, b, a, tint);
        }
    }
}

void raster::blitScaledOnePixelAtATime(uint8_t* destination, int destinationType, int destinationPitch,
                                       int destinationX, int destinationY, int destinationWidth,
                                       int destinationHeight, const uint8_t* source, int sourceType,
                                       int sourcePitch, double sourceX, double sourceY, double sourceWidth,
                                       double sourceHeight, const TPalette* palette, bool blend, bool flip) {
    blitWith<false>(destination, destinationType, destinationPitch, destinationX, destinationY,
                    destinationWidth, destinationHeight, source, sourceType, sourcePitch, sourceX, sourceY,
                    sourceWidth, sourceHeight, palette, blend, flip);
}

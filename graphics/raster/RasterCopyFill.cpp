// Copies, rotation, rectangle fills and the glyph coverage blit.
#include <cstdint>
#include <cstring>

#include "graphics/raster/RasterKernels.h"
#include "graphics/raster/RasterPixel.h"
#include "graphics/raster/RasterSimd.h"

using namespace raster;

// Works one row at a time, holding the unwritten source pixel in `current`, so averaging in place
// at the same position never reads a value this call has already changed. Positions are only
// checked for being negative; the caller must keep both rectangles inside their images.
void smoothCopyRect(uint8_t* destination, int destinationType, int destinationPitch, int destinationX,
                    int destinationY, int width, int height, const uint8_t* source, int sourceType,
                    int sourcePitch, int sourceX, int sourceY) {
    if (!destination || !source || destinationX < 0 || destinationY < 0 || sourceX < 0 || sourceY < 0 ||
        width <= 0 || height <= 0 || sourceType != kPixelRGBA ||
        (destinationType != kPixelRGBA && destinationType != kPixelBGRA)) {
        return;
    }
    const bool swap = destinationType == kPixelBGRA;
    for (int r = 0; r < height; ++r) {
        // The row product is computed as ptrdiff_t, so a far row times a large pitch cannot
        // overflow int. The 4 is the byte size of a pixel, fixed because the guard above admits no
        // other types.
        const uint8_t* in = source + static_cast<ptrdiff_t>(sourceY + r) * sourcePitch + sourceX * 4;
        uint8_t* out =
            destination + static_cast<ptrdiff_t>(destinationY + r) * destinationPitch + destinationX * 4;
        // The source may be the destination: the right neighbour is read before the pixel under
        // it is written, and carried into the next step.
        uint8_t current[4];
        std::memcpy(current, in, 4);
        for (int c = 0; c < width; ++c) {
            uint8_t result[4];
            // The last column has no right neighbour inside the rectangle, so nothing beyond
            // `width` is read. A width of 1 therefore becomes a plain copy.
            if (c + 1 < width) {
                uint8_t next[4];
                std::memcpy(next, in + (c + 1) * 4, 4);
                // The sum is an int, so it cannot wrap before the shift: 255 and 254 give 509 >> 1
                // = 254.
                for (int i = 0; i < 4; ++i) result[i] = static_cast<uint8_t>((current[i] + next[i]) >> 1);
                std::memcpy(current, next, 4);
            } else {
                std::memcpy(result, current, 4);
            }
            // The swap touches only `result`. `current` stays in source order, because the next
            // step averages it with another source pixel.
            if (swap) std::swap(result[0], result[2]);
            std::memcpy(out + c * 4, result, 4);
        }
    }
}

// Walks the destination row by row and the source column by column. A source block 3 wide and 2
// tall with rows A B C and D E F comes out as the three rows D A, E B, F C. Pixels are written as
// they are read with nothing held back, so the two blocks must not overlap.
void rotateCopyRect(uint8_t* destination, int destinationType, int destinationPitch, int destinationX,
                    int destinationY, const uint8_t* source, int sourceType, int sourcePitch, int sourceX,
                    int sourceY, int sourceWidth, int sourceHeight) {
    const int size = getPixelTypeSize(sourceType);
    // Only the sizes have to match, not the types. Pixels move as raw bytes, so two different
    // types of one size are copied without any channel conversion.
    if (!destination || !source || sourceWidth <= 0 || sourceHeight <= 0 ||
        size != getPixelTypeSize(destinationType) || (size != 4 && size != 2)) {
        return;
    }
    // Destination row i is source column sourceX + i, read from the bottom row up.
    for (int i = 0; i < sourceWidth; ++i) {
        uint8_t* out =
            destination + static_cast<ptrdiff_t>(destinationY + i) * destinationPitch + destinationX * size;
        const uint8_t* in =
            source + static_cast<ptrdiff_t>(sourceY + sourceHeight - 1) * sourcePitch + (sourceX + i) * size;
        for (int j = 0; j < sourceHeight; ++j) {
            std::memcpy(out + j * size, in, size);
            in -= sourcePitch;
        }
    }
}

namespace {

// One 8-bit channel of a fill: colour byte plus the kept share of the old value.
inline uint8_t fillChannel(int colour, int keep, int old) {
    // With `keep` at most 255 the product fits easily in an int, and the shift truncates. For
    // inputs within 0 to 1 the sum stays inside a byte: alpha 0.5 with full red gives colour 127
    // and keep 127, so an old 200 becomes 127 + (25400 >> 8 = 99) = 226.
    return static_cast<uint8_t>(colour + ((keep * old) >> 8));
}

// Fills 2-byte pixels. `colour` is in red, green, blue order and already multiplied by alpha when
// blending; `keep` 0 means a plain store.
void fillWords(uint8_t* row0, int type, int pitch, int width, int height, const uint8_t colour[3], int keep) {
    // The cut values stay on the byte scale, since the blend below adds them to widened old fields
    // before packing. Only green's cut depends on the type; blue shares red's.
    const int red = cutRed(colour[0]), green = cutGreen(type, colour[1]), blue = cutRed(colour[2]);
    const uint16_t solid = packWord(type, red, green, blue);
    for (int y = 0; y < height; ++y) {
        uint8_t* p = row0 + static_cast<ptrdiff_t>(y) * pitch;
        for (int x = 0; x < width; ++x, p += 2) {
            if (keep == 0) {
                storeWord(p, solid);
                continue;
            }
            int oldRed, oldGreen, oldBlue;
            widenWord(type, loadWord(p), oldRed, oldGreen, oldBlue);
            storeWord(p, packWord(type, fillChannel(red, keep, oldRed), fillChannel(green, keep, oldGreen),
                                  fillChannel(blue, keep, oldBlue)));
        }
    }
}

// One row of a 4-byte fill that stores `pixel`.
void fillWordRow(uint8_t* p, int width, const uint8_t pixel[4]) {
    uint32_t word;
    std::memcpy(&word, pixel, 4);
    int i = 0;
#if KELNO_RASTER_SSE2
    // Single pixels up to a 16-byte boundary, then aligned 16-byte stores.
    for (; i < width && (reinterpret_cast<uintptr_t>(p + i * 4) & 15) != 0; ++i)
        std::memcpy(p + i * 4, &word, 4);
    const __m128i four = _mm_set1_epi32(static_cast<int32_t>(word));
    // Sixteen pixels, 64 bytes, a turn. For a row of 40 pixels starting 4 bytes past a boundary: 3
    // single pixels, two turns here (35 done), one group of four (39), and one pixel in the last
    // loop.
    for (; i + 16 <= width; i += 16) {
        auto* out = reinterpret_cast<__m128i*>(p + i * 4);
        _mm_store_si128(out, four);
        _mm_store_si128(out + 1, four);
        _mm_store_si128(out + 2, four);
        _mm_store_si128(out + 3, four);
    }
    for (; i + 4 <= width; i += 4) _mm_store_si128(reinterpret_cast<__m128i*>(p + i * 4), four);
#endif
    for (; i < width; ++i) std::memcpy(p + i * 4, &word, 4);
}

// One row of a 4-byte fill that blends: every byte, alpha included, follows the same rule.
void blendWordRow(uint8_t* p, int width, const uint8_t pixel[4], int keep) {
    int i = 0;
#if KELNO_RASTER_SSE2
    uint32_t word;
    std::memcpy(&word, pixel, 4);
    const __m128i colour = _mm_set1_epi32(static_cast<int32_t>(word));
    // `keep` and the old bytes are at most 255, so a product is at most 65025. It fits an unsigned
    // 16-bit word, which is why the low half of the product and a logical shift are enough.
    const __m128i factor = _mm_set1_epi16(static_cast<int16_t>(keep));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= width; i += 4) {
        const __m128i old = simd::load4(p + i * 4);
        const __m128i low = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(old, zero), factor), 8);
        const __m128i high = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(old, zero), factor), 8);
        // The kept shares are below 256; the byte sum wraps like the one-pixel code's.
        simd::store4(p + i * 4, _mm_add_epi8(colour, _mm_packus_epi16(low, high)));
    }
#endif
    // Finishes the pixels left over from the groups of four, or does the whole row without SSE2.
    // Rows start at a pixel, so b & 3 is the channel index within `pixel`.
    for (int b = i * 4; b < width * 4; ++b) p[b] = fillChannel(pixel[b & 3], keep, p[b]);
}

}  // namespace

// Turns the colour into bytes once, then picks a row routine by pixel size and by whether any of
// the old pixel is kept. The rectangle is not checked against the image, so the caller must have
// clipped it.
void fillRect(uint8_t* destination, int type, int pitch, int x, int y, int width, int height, double red,
              double green, double blue, double alpha, bool replace) {
    if (!destination || width <= 0 || height <= 0 || !(isByteColour(type) || isWordColour(type))) return;
    uint8_t colour[3];  // red, green, blue
    uint8_t alphaByte;
    int keep = 0;
    if (replace) {
        colour[0] = colourByte(red);
        colour[1] = colourByte(green);
        colour[2] = colourByte(blue);
        alphaByte = colourByte(alpha);
    } else {
        // Alpha is multiplied in before the conversion to bytes, so the inner loops need just one
        // product per channel, the one for the old value.
        colour[0] = colourByte(red * alpha);
        colour[1] = colourByte(green * alpha);
        colour[2] = colourByte(blue * alpha);
        alphaByte = colourByte(alpha);
        // `keep` also becomes 0 when alpha is above 254/255, because the conversion truncates.
        // Such a blend takes the same plain store as `replace`.
        keep = colourByte(1.0 - alpha);
    }
    const int size = getPixelTypeSize(type);
    uint8_t* row0 = destination + static_cast<ptrdiff_t>(y) * pitch + x * size;
    if (isWordColour(type)) {
        fillWords(row0, type, pitch, width, height, colour, keep);
        return;
    }
    // The pixel in memory order; 3-byte types use the first three bytes.
    uint8_t pixel[4];
    // Red and blue positions follow the type's byte order, while green is at byte 1 in every byte
    // type drawn here.
    pixel[redOffset(type)] = colour[0];
    pixel[1] = colour[1];
    pixel[blueOffset(type)] = colour[2];
    pixel[3] = alphaByte;
    for (int r = 0; r < height; ++r) {
        uint8_t* p = row0 + static_cast<ptrdiff_t>(r) * pitch;
        if (size == 4) {
            if (keep == 0) {
                fillWordRow(p, width, pixel);
            } else {
                blendWordRow(p, width, pixel, keep);
            }
        } else {
            for (int i = 0; i < width; ++i, p += 3) {
                for (int c = 0; c < 3; ++c) p[c] = keep == 0 ? pixel[c] : fillChannel(pixel[c], keep, p[c]);
            }
        }
    }
}

// Scales each coverage byte by alpha into a weight w, then mixes w parts of the colour with 255 -
// w parts of the old pixel. Zero or negative sizes need no check, as the loops then do not run.
void blitCoverage(uint8_t* destination, int type, int pitch, int destinationX, int destinationY,
                  int destinationWidth, int destinationHeight, const uint8_t* coverage, int coveragePitch,
                  int coverageX, int coverageY, int width, int height, double red, double green, double blue,
                  double alpha) {
    if (!destination || !coverage || destinationWidth != width || destinationHeight != height ||
        !(isByteColour(type) || isWordColour(type))) {
        return;
    }
    const int a = colourByte(alpha);
    const int size = getPixelTypeSize(type);
    const bool word = isWordColour(type);
    int colour[3] = {colourByte(red), colourByte(green), colourByte(blue)};
    // Word types blend with the colour already reduced to the bits they can store, on the same
    // byte scale as the widened old fields.
    if (word) {
        colour[0] = cutRed(colour[0]);
        colour[1] = cutGreen(type, colour[1]);
        colour[2] = cutRed(colour[2]);
    }
    const int ro = redOffset(type), bo = blueOffset(type);
    const bool alphaChannel = hasAlpha(type);
#if KELNO_RASTER_SSE2
    // 4-byte types, four pixels at a time. The weight w = (a * coverage) >> 8 is at most 254,
    // so no pixel takes the w == 255 store; w == 0 keeps the old pixel. The colour's factors as
    // 16-bit words of two pixels, with 256 for the alpha word so that its part is w itself.
    int16_t factorWords[8];
    for (int k = 0; k < 2; ++k) {
        factorWords[k * 4 + ro] = static_cast<int16_t>(colour[0]);
        factorWords[k * 4 + 1] = static_cast<int16_t>(colour[1]);
        factorWords[k * 4 + bo] = static_cast<int16_t>(colour[2]);
        factorWords[k * 4 + 3] = 256;
    }
    const __m128i factors = _mm_loadu_si128(reinterpret_cast<const __m128i*>(factorWords));
    // Products shifted right by 8 come from the high half of 16-bit products with one factor
    // moved up by 8 bits: (x * (y << 8)) >> 16 == (x * y) >> 8 for bytes x and y (and y = 256).
    const __m128i alphaHigh = _mm_set1_epi16(static_cast<int16_t>(a << 8));
    const __m128i fullHigh = _mm_set1_epi16(static_cast<int16_t>(255 << 8));
#endif
    for (int r = 0; r < height; ++r) {
        const uint8_t* cov = coverage + static_cast<ptrdiff_t>(coverageY + r) * coveragePitch + coverageX;
        uint8_t* p = destination + static_cast<ptrdiff_t>(destinationY + r) * pitch + destinationX * size;
        int i = 0;
#if KELNO_RASTER_SSE2
        if (size == 4) {
            const __m128i zero = _mm_setzero_si128();
            for (; i + 4 <= width; i += 4, p += 16) {
                int32_t four;
                std::memcpy(&four, cov + i, 4);
                // Four uncovered pixels are skipped together, which suits the empty areas around a
                // glyph. The loop header still moves both i and p on.
                if (four == 0) continue;
                // Four weights as words (w << 8), then each spread over its pixel's four words.
                const __m128i weight =
                    _mm_mulhi_epu16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero), alphaHigh);
                const __m128i weightHigh = _mm_slli_epi16(weight, 8);
                // Doubling the words twice gives w0 four times and w1 four times in wLow, and
                // likewise w2 and w3 in wHigh, so each channel of a pixel meets its own weight.
                const __m128i pairs = _mm_unpacklo_epi16(weightHigh, weightHigh);
                const __m128i wLow = _mm_unpacklo_epi32(pairs, pairs),
                              wHigh = _mm_unpackhi_epi32(pairs, pairs);
                const __m128i old = simd::load4(p);
                // (w * colour) >> 8 + ((255 - w) * old) >> 8
                const __m128i low = _mm_add_epi16(
                    _mm_mulhi_epu16(wLow, factors),
                    _mm_mulhi_epu16(_mm_sub_epi16(fullHigh, wLow), _mm_unpacklo_epi8(old, zero)));
                const __m128i high = _mm_add_epi16(
                    _mm_mulhi_epu16(wHigh, factors),
                    _mm_mulhi_epu16(_mm_sub_epi16(fullHigh, wHigh), _mm_unpackhi_epi8(old, zero)));
                // Doubling the word masks makes one 32-bit mask per pixel. It is needed because
                // the formula alone would darken a pixel of weight 0: with 255 kept, an old 200
                // becomes 51000 >> 8 = 199.
                const __m128i untouched =
                    _mm_unpacklo_epi16(_mm_cmpeq_epi16(weight, zero), _mm_cmpeq_epi16(weight, zero));
                simd::store4(p, _mm_or_si128(_mm_and_si128(untouched, old),
                                             _mm_andnot_si128(untouched, _mm_packus_epi16(low, high))));
            }
        }
#endif
        // Takes the last width % 4 pixels of 4-byte types and whole rows of the others. Its
        // arithmetic must stay equal to the SSE2 block's, or the pixels at the end of a row would
        // differ from their neighbours.
        for (; i < width; ++i, p += size) {
            // Alpha 255 and coverage 128 give w = 32640 >> 8 = 127 and keep = 128. A colour byte
            // of 255 over an old 200 then becomes 126 + 100 = 226. Very low coverage can round
            // down to 0 and leave the pixel alone.
            const int w = ((a * cov[i]) >> 8) & 255;
            if (w == 0) continue;
            const int keep = 255 - w;
            if (word) {
                int oldRed, oldGreen, oldBlue;
                widenWord(type, loadWord(p), oldRed, oldGreen, oldBlue);
                if (w == 255) {
                    storeWord(p, packWord(type, colour[0], colour[1], colour[2]));
                } else {
                    storeWord(p, packWord(type, ((w * colour[0]) >> 8) + ((keep * oldRed) >> 8),
                                          ((w * colour[1]) >> 8) + ((keep * oldGreen) >> 8),
                                          ((w * colour[2]) >> 8) + ((keep * oldBlue) >> 8)));
                }
                continue;
            }
            if (w == 255) {
                p[ro] = static_cast<uint8_t>(colour[0]);
                p[1] = static_cast<uint8_t>(colour[1]);
                p[bo] = static_cast<uint8_t>(colour[2]);
                if (alphaChannel) p[3] = 255;
                continue;
            }
            p[ro] = static_cast<uint8_t>(((w * colour[0]) >> 8) + ((keep * p[ro]) >> 8));
            p[1] = static_cast<uint8_t>(((w * colour[1]) >> 8) + ((keep * p[1]) >> 8));
            p[bo] = static_cast<uint8_t>(((w * colour[2]) >> 8) + ((keep * p[bo]) >> 8));
            // The weight itself is the incoming alpha, with no product, matching the factor 256 in
            // the SSE2 block.
            if (alphaChannel) p[3] = static_cast<uint8_t>(w + ((keep * p[3]) >> 8));
        }
    }
}

// Four-pixel SSE2 steps of the 4-byte kernels (not for use outside graphics/raster). They compute
// exactly what the one-pixel code in the kernels computes, four pixels at a time; the kernels use
// them where SSE2 is available (every x86-64) and keep their one-pixel loops for the rest of a
// row and for other machines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class TPalette;

namespace raster {
// `blitScaled` with every pixel through its one-pixel loop and rows moved by memmove: the path
// of machines without SSE2, kept callable so that the tests hold the wide steps to it.
void blitScaledOnePixelAtATime(uint8_t* destination, int destinationType, int destinationPitch,
                               int destinationX, int destinationY, int destinationWidth,
                               int destinationHeight, const uint8_t* source, int sourceType, int sourcePitch,
                               double sourceX, double sourceY, double sourceWidth, double sourceHeight,
                               const TPalette* palette, bool blend, bool flip);
}  // namespace raster

#if defined(__SSE2__)
#include <emmintrin.h>
#define KELNO_RASTER_SSE2 1
#else
#define KELNO_RASTER_SSE2 0
#endif

#if KELNO_RASTER_SSE2
namespace raster::simd {

inline __m128i load4(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void store4(uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
inline __m128i loadPixel(const uint8_t* p) {
    int32_t word;
    std::memcpy(&word, p, 4);
    return _mm_cvtsi32_si128(word);
}
// Four pixels of a row at the given byte offsets.
inline __m128i gather4(const uint8_t* row, int64_t o0, int64_t o1, int64_t o2, int64_t o3) {
    const __m128i low = _mm_unpacklo_epi32(loadPixel(row + o0), loadPixel(row + o1));
    const __m128i high = _mm_unpacklo_epi32(loadPixel(row + o2), loadPixel(row + o3));
    return _mm_unpacklo_epi64(low, high);
}

// Copies `bytes` bytes forward, 64 at a time and then 16, the last few one by one. Safe when the
// ranges do not overlap or `out` lies at or before `in` (each step loads before it stores, and
// never reads what an earlier step wrote).
inline void copyForward(uint8_t* out, const uint8_t* in, size_t bytes) {
    size_t i = 0;
    for (; i + 64 <= bytes; i += 64) {
        const __m128i a = load4(in + i), b = load4(in + i + 16), c = load4(in + i + 32),
                      d = load4(in + i + 48);
        store4(out + i, a);
        store4(out + i + 16, b);
        store4(out + i + 32, c);
        store4(out + i + 48, d);
    }
    for (; i + 16 <= bytes; i += 16) store4(out + i, load4(in + i));
    for (; i < bytes; ++i) out[i] = in[i];
}

// Bytes 0 and 2 of every pixel exchanged (red-green-blue-alpha <-> blue-green-red-alpha).
inline __m128i swapRedBlue(__m128i v) {
    const __m128i keep = _mm_set1_epi32(static_cast<int32_t>(0xFF00FF00u));
    const __m128i low = _mm_set1_epi32(0xFF);
    return _mm_or_si128(_mm_and_si128(v, keep), _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 16), low),
                                                             _mm_slli_epi32(_mm_and_si128(v, low), 16)));
}

// One half (two pixels) of the blend below. `source` holds the two pixels' bytes as 16-bit words
// (byte in the low half), `oldHigh` the old pixels' bytes in the high halves (byte << 8), so that
// the unsigned high product of the 16-bit multiply, (x * (byte << 8)) >> 16, is (x * byte) >> 8,
// the truncation of the one-pixel code, without a shift.
inline __m128i blendWords(__m128i source, __m128i oldHigh) {
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(source, 0xFF), 0xFF);
    const __m128i keep = _mm_xor_si128(alpha, _mm_set1_epi16(255));
    // The source part: (a * colour) >> 8 on the colour words and the alpha itself on the alpha
    // word, as (colour << 8) times a, and (alpha << 8) times 256, high halves.
    const __m128i factors = _mm_or_si128(_mm_and_si128(alpha, _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1)),
                                         _mm_set_epi16(256, 0, 0, 0, 256, 0, 0, 0));
    const __m128i sourceHigh = _mm_slli_epi16(source, 8);
    return _mm_add_epi16(_mm_mulhi_epu16(factors, sourceHigh), _mm_mulhi_epu16(keep, oldHigh));
}

// Four 4-byte pixels (colour bytes 0-2, alpha byte 3) blended over four old ones: alpha 255
// stores the source, alpha 0 keeps the old pixel, any other alpha a gives
// ((a * colour) >> 8) + (((255 - a) * old) >> 8) per colour byte and a + (((255 - a) * old) >> 8)
// for the alpha byte. Whole groups that are all opaque or all transparent skip the arithmetic.
inline void blend4(uint8_t* out, __m128i source) {
    const __m128i alphaBits = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
    const __m128i alpha = _mm_and_si128(source, alphaBits);
    const __m128i opaque = _mm_cmpeq_epi32(alpha, alphaBits);
    const __m128i clear = _mm_cmpeq_epi32(alpha, _mm_setzero_si128());
    const int opaqueMask = _mm_movemask_epi8(opaque);
    if (opaqueMask == 0xFFFF) {
        store4(out, source);
        return;
    }
    const int clearMask = _mm_movemask_epi8(clear);
    if (clearMask == 0xFFFF) return;
    const __m128i old = load4(out);
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = blendWords(_mm_unpacklo_epi8(source, zero), _mm_unpacklo_epi8(zero, old));
    const __m128i high = blendWords(_mm_unpackhi_epi8(source, zero), _mm_unpackhi_epi8(zero, old));
    __m128i result = _mm_packus_epi16(low, high);
    if ((opaqueMask | clearMask) != 0) {
        result = _mm_or_si128(_mm_andnot_si128(_mm_or_si128(opaque, clear), result),
                              _mm_or_si128(_mm_and_si128(opaque, source), _mm_and_si128(clear, old)));
    }
    store4(out, result);
}

// Eight pixels as two groups of four: a run that is all opaque or all transparent is decided
// with one test for the eight, the rest go through blend4 group by group.
inline void blend8(uint8_t* out, __m128i first, __m128i second) {
    const __m128i alphaBits = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
    const __m128i alphaFirst = _mm_and_si128(first, alphaBits),
                  alphaSecond = _mm_and_si128(second, alphaBits);
    const __m128i bothOpaque = _mm_cmpeq_epi32(_mm_and_si128(alphaFirst, alphaSecond), alphaBits);
    if (_mm_movemask_epi8(bothOpaque) == 0xFFFF) {
        store4(out, first);
        store4(out + 16, second);
        return;
    }
    const __m128i bothClear = _mm_cmpeq_epi32(_mm_or_si128(alphaFirst, alphaSecond), _mm_setzero_si128());
    if (_mm_movemask_epi8(bothClear) == 0xFFFF) return;
    blend4(out, first);
    blend4(out + 16, second);
}

}  // namespace raster::simd
#endif

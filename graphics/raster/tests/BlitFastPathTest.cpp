// The blit's several-pixels-at-a-time steps (the row copy, and the four- and eight-pixel store
// and blend between 4-byte types) against a plain one-pixel-at-a-time blit written out here from
// the kernels' rules, on random rectangles: widths 1 to 67, start columns and buffer offsets that
// move the rows off every 16-byte boundary, pitches with slack, and sources whose alpha comes in
// runs of 0, of 255 and of anything, so that whole groups, mixed groups and row tails all occur.
// Every byte of the destination buffer is compared, so a write outside the rectangle shows too.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/raster/PixelTypes.h"
#include "graphics/raster/RasterKernels.h"
#include "graphics/raster/RasterSimd.h"
#include "graphics/raster/TPalette.h"

namespace blit_fast_path_test {
namespace {

// A 64-bit linear congruential generator that relies on unsigned wrap-around. Each test starts it
// from its own fixed seed, so a failing case comes back identically on the next run. Adding or
// removing a draw changes every case after it.
struct Noise {
    uint64_t state;
    uint32_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The low bits of such a generator repeat after short periods, so only the upper 31 bits
        // are handed out.
        return static_cast<uint32_t>(state >> 33);
    }
    // Gives 0 to n - 1; n must be positive, since the remainder by 0 is undefined.
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
};

// Pixel memory that starts `offset` bytes into its allocation, with `slack` bytes after each row.
struct Buffer {
    // Members are initialised in this order, not in the order of the constructor's list: pitch
    // reads size, and storage reads pitch, so size, pitch and storage must stay in this sequence.
    int width, height, type, size, pitch, offset;
    // A vector, so copying a Buffer copies all its bytes. The tests depend on that when they take
    // the plain copy before the blit.
    std::vector<uint8_t> storage;

    // The offset bytes before the first row and the 16 bytes after the last one belong to the
    // allocation. A write that strays a little way out of the pixels lands there and is found by
    // the comparison. For 5 pixels of 4 bytes and a slack of 3, the pitch is 23.
    Buffer(int w, int h, int pixelType, int slack, int startOffset)
        : width(w),
          height(h),
          type(pixelType),
          size(getPixelTypeSize(pixelType)),
          pitch(w * size + slack),
          offset(startOffset),
          storage(static_cast<size_t>(pitch) * h + startOffset + 16) {}
    uint8_t* data() { return storage.data() + offset; }
    uint8_t* at(int x, int y) { return data() + y * pitch + x * size; }
};

// Random bytes; for 4-byte types the alpha byte comes in runs of 0, 255 or random values.
void fillRandom(Buffer& buffer, Noise& noise) {
    // Slack, lead-in and tail bytes are randomised too, so a stray write is likely to change what
    // was there.
    for (uint8_t& byte : buffer.storage) byte = static_cast<uint8_t>(noise.next());
    if (buffer.size != 4) return;
    int runLeft = 0, kind = 0;
    for (int y = 0; y < buffer.height; ++y)
        for (int x = 0; x < buffer.width; ++x) {
            // The test comes before the decrement, so a run covers one pixel more than the number
            // drawn: a draw of 1 serves this pixel and the next. Runs are therefore 2 to 13 pixels
            // long, and they carry on across row ends.
            if (runLeft-- <= 0) {
                runLeft = 1 + noise.below(12);
                kind = noise.below(3);
            }
            buffer.at(x, y)[3] = kind == 0 ? 0 : kind == 1 ? 255 : static_cast<uint8_t>(noise.next());
        }
}

// The one-pixel rules between the 4-byte types: types 2 (red first) and 4 (blue first).
void plainPixel(uint8_t* out, int destinationType, const uint8_t* in, int sourceType, bool blend,
                bool storeOpaque) {
    // The source order is undone here, once, so the rules below work on red, green and blue
    // whichever type they came from.
    const int r = sourceType == kPixelBGRA ? in[2] : in[0], g = in[1],
              b = sourceType == kPixelBGRA ? in[0] : in[2];
    const int a = in[3];
    // The places of red and blue add up to 2: for a blue-first destination ro is 2 and bo 0,
    // otherwise ro is 0 and bo 2.
    const int ro = destinationType == kPixelBGRA ? 2 : 0, bo = 2 - ro;
    // Alpha 255 needs this branch even when blending, because the formula below would lose one
    // step: (255 * 200) >> 8 is 199, not 200.
    if (!blend || a == 255) {
        out[ro] = static_cast<uint8_t>(r);
        out[1] = static_cast<uint8_t>(g);
        out[bo] = static_cast<uint8_t>(b);
        out[3] = static_cast<uint8_t>(storeOpaque ? 255 : a);
        return;
    }
    // Alpha 0 must leave the destination as it is. The formula would darken it, turning 200 into
    // (255 * 200) >> 8 = 199.
    if (a == 0) return;
    const int k = 255 - a;
    // Each product is shifted before the sum, and that decides the rounding. White over white at
    // alpha 128 gives 127 + 126 = 253, while shifting the sum 65025 once would give 254. The
    // kernels are compared byte for byte, so the two forms can't be exchanged.
    out[ro] = static_cast<uint8_t>(((a * r) >> 8) + ((k * out[ro]) >> 8));
    out[1] = static_cast<uint8_t>(((a * g) >> 8) + ((k * out[1]) >> 8));
    out[bo] = static_cast<uint8_t>(((a * b) >> 8) + ((k * out[bo]) >> 8));
    // Alpha adds the source's full value, not a weighted one: 128 over 255 gives 128 + 126 = 254.
    // The sum can't pass 255, as the second term is at most 255 - a.
    out[3] = static_cast<uint8_t>(a + ((k * out[3]) >> 8));
}

// A random rectangle of a random size inside both buffers, and buffers to hold it.
struct Case {
    int width, height, sourceX, sourceY, destinationX, destinationY;
};
// Height is 1 to 4, columns start at 0 to 8 and rows at 0 to 2. Braces fix the evaluation order
// from left to right, so the draws always reach the same fields; a call with parentheses would not
// promise that.
Case randomCase(Noise& noise, int width) {
    return Case{width, 1 + noise.below(4), noise.below(9), noise.below(3), noise.below(9), noise.below(3)};
}

// Compares whole allocations, so both buffers must have the same layout; callers get this by
// copying one from the other. Only the first difference is reported.
void expectSameBytes(Buffer& fast, Buffer& plain, const char* what) {
    for (size_t i = 0; i < fast.storage.size(); ++i) {
        if (fast.storage[i] != plain.storage[i]) {
            // Counted from the first pixel, so a byte changed in the lead-in shows as a negative
            // position.
            const int64_t at = static_cast<int64_t>(i) - fast.offset;
            // FAIL returns from this helper alone, and only works in a function returning void.
            // That is why each caller asks HasFatalFailure afterwards.
            FAIL() << what << ": byte " << at << " (row " << at / fast.pitch << ", byte " << at % fast.pitch
                   << " of it) is " << int(fast.storage[i]) << ", one pixel at a time gives "
                   << int(plain.storage[i]);
        }
    }
}

// Both 4-byte types in all four pairings, stored and blended, at every width from 1 to 67, so each
// possible remainder after groups of four or eight pixels turns up.
TEST(RasterBlitFastPath, UnscaledFourBytePairsMatchThePlainBlit) {
    Noise noise{1};
    const int types[2] = {kPixelRGBA, kPixelBGRA};
    for (int width = 1; width <= 67; ++width)
        for (int sourceType : types)
            for (int destinationType : types)
                for (bool blend : {false, true}) {
                    SCOPED_TRACE(testing::Message() << sourceType << " -> " << destinationType
                                                    << (blend ? " blend" : " store") << ", width " << width);
                    const Case c = randomCase(noise, width);
                    // Three spare columns and one spare row beyond the rectangle keep real pixels
                    // next to its edges, where an overrun would do visible damage.
                    Buffer source(c.sourceX + width + 3, c.sourceY + c.height + 1, sourceType,
                                  noise.below(12), noise.below(16));
                    Buffer fast(c.destinationX + width + 3, c.destinationY + c.height + 1, destinationType,
                                noise.below(12), noise.below(16));
                    fillRandom(source, noise);
                    fillRandom(fast, noise);
                    // Has to be taken after the fill and before the blit: both versions then start
                    // from the same bytes, which matters for blending as well as for the untouched
                    // surroundings.
                    Buffer plain = fast;
                    blitScaled(fast.data(), destinationType, fast.pitch, c.destinationX, c.destinationY,
                               width, c.height, source.data(), sourceType, source.pitch, c.sourceX, c.sourceY,
                               width, c.height, nullptr, blend, false);
                    // Unscaled, a blue-first source stored into a red-first destination is made opaque.
                    const bool storeOpaque =
                        !blend && sourceType == kPixelBGRA && destinationType == kPixelRGBA;
                    for (int y = 0; y < c.height; ++y)
                        for (int x = 0; x < width; ++x)
                            plainPixel(plain.at(c.destinationX + x, c.destinationY + y), destinationType,
                                       source.at(c.sourceX + x, c.sourceY + y), sourceType, blend,
                                       storeOpaque);
                    expectSameBytes(fast, plain, "unscaled");
                    // Leaves at the first bad case, while the scoped trace still names its types,
                    // mode and width.
                    if (HasFatalFailure()) return;
                }
}

// Shrinks and enlarges by random ratios: 1 to 80 source columns go into 1 to 67, and 1 to 4 rows
// into 1 to 4.
TEST(RasterBlitFastPath, ScaledFourBytePairsMatchThePlainBlit) {
    // Nearest sampling: destination column x reads source column (x * step) >> 16 with step
    // trunc(sourceWidth * 65536) / destinationWidth, and rows the same way; scaled, alpha blends.
    Noise noise{2};
    const int types[2] = {kPixelRGBA, kPixelBGRA};
    for (int width = 1; width <= 67; ++width)
        for (int sourceType : types)
            for (int destinationType : types) {
                const int sourceWidth = 1 + noise.below(80), sourceHeight = 1 + noise.below(4);
                SCOPED_TRACE(testing::Message() << sourceType << " -> " << destinationType << ", "
                                                << sourceWidth << " wide into " << width);
                const Case c = randomCase(noise, width);
                Buffer source(c.sourceX + sourceWidth + 2, c.sourceY + sourceHeight, sourceType,
                              noise.below(12), noise.below(16));
                Buffer fast(c.destinationX + width + 2, c.destinationY + c.height + 1, destinationType,
                            noise.below(12), noise.below(16));
                fillRandom(source, noise);
                fillRandom(fast, noise);
                Buffer plain = fast;
                blitScaled(fast.data(), destinationType, fast.pitch, c.destinationX, c.destinationY, width,
                           c.height, source.data(), sourceType, source.pitch, c.sourceX, c.sourceY,
                           sourceWidth, sourceHeight, nullptr, false, false);
                // With both sizes equal the blit counts as unscaled, and the blend flag passed
                // above, false, would make it store. The blending expected below would then be the
                // wrong rule.
                if (sourceWidth == width && sourceHeight == c.height) continue;  // unscaled: the test above
                // For 10 columns into 3 the step is 655360 / 3 = 218453, and column 2 reads 436906
                // >> 16 = 6. Truncating the step keeps the last column read inside the source.
                const int64_t step = int64_t(sourceWidth) * 65536 / width,
                              rowStep = int64_t(sourceHeight) * 65536 / c.height;
                // Blending is expected although the call passed false, since scaling overrides the
                // flag. The opaque argument has no effect here, because when blending only alpha
                // 255 reaches the store.
                for (int y = 0; y < c.height; ++y)
                    for (int x = 0; x < width; ++x)
                        plainPixel(plain.at(c.destinationX + x, c.destinationY + y), destinationType,
                                   source.at(c.sourceX + static_cast<int>((x * step) >> 16),
                                             c.sourceY + static_cast<int>((y * rowStep) >> 16)),
                                   sourceType, true, false);
                expectSameBytes(fast, plain, "scaled");
                if (HasFatalFailure()) return;
            }
}

// Equal types, unscaled and not blended, must come through as raw bytes, alpha included. The loop
// steps through the type constants as consecutive integers.
TEST(RasterBlitFastPath, EqualTypesCopyRowsByteForByte) {
    Noise noise{3};
    for (int type = kPixelIndexed; type <= kPixelTwoBytes; ++type)
        for (int width = 1; width <= 67; ++width)
            for (bool flip : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << "type " << type << ", width " << width << (flip ? ", flipped" : ""));
                const Case c = randomCase(noise, width);
                Buffer source(c.sourceX + width + 2, c.sourceY + c.height + 1, type, noise.below(12),
                              noise.below(16));
                Buffer fast(c.destinationX + width + 2, c.destinationY + c.height + 1, type, noise.below(12),
                            noise.below(16));
                fillRandom(source, noise);
                fillRandom(fast, noise);
                Buffer plain = fast;
                blitScaled(fast.data(), type, fast.pitch, c.destinationX, c.destinationY, width, c.height,
                           source.data(), type, source.pitch, c.sourceX, c.sourceY, width, c.height, nullptr,
                           false, flip);
                // A flip reverses the order of rows within the rectangle and leaves each row's
                // bytes in order: at height 4, destination row 0 takes source row 3.
                for (int y = 0; y < c.height; ++y)
                    std::memcpy(plain.at(c.destinationX, c.destinationY + y),
                                source.at(c.sourceX, c.sourceY + (flip ? c.height - 1 - y : y)),
                                static_cast<size_t>(width) * source.size);
                expectSameBytes(fast, plain, "copy");
                if (HasFatalFailure()) return;
            }
}

TEST(RasterBlitFastPath, CopyWithinOneImageMovesRowByRowAsBefore) {
    // The source may be the destination. Each row is moved as by memmove, top row first, so a
    // rectangle moved down over itself repeats its rows; moved up, left or right it is intact.
    Noise noise{4};
    // Column and row offsets. They include shifts of 1 and 17 pixels, just past a pixel or a
    // 16-pixel group, so narrow rectangles clear themselves sideways while wide ones overlap.
    const int shifts[][2] = {{-5, 0}, {5, 0},   {-1, 0}, {1, 0},  {0, -1},
                             {0, 1},  {-3, -2}, {3, 2},  {17, 1}, {-17, -1}};
    for (int type : {kPixelIndexed, kPixelRGB, kPixelRGBA, kPixel16Bit})
        for (int width : {1, 3, 4, 15, 16, 17, 31, 64, 67})
            for (const auto& shift : shifts) {
                SCOPED_TRACE(testing::Message() << "type " << type << ", width " << width << ", moved by "
                                                << shift[0] << "," << shift[1]);
                // Starting at column 20 and row 3 leaves room for the largest shifts, 17 columns
                // and 2 rows, in either direction.
                const int height = 4, sourceX = 20, sourceY = 3;
                Buffer fast(sourceX + width + 24, sourceY + height + 6, type, noise.below(12),
                            noise.below(16));
                fillRandom(fast, noise);
                Buffer plain = fast;
                const int destinationX = sourceX + shift[0], destinationY = sourceY + shift[1];
                blitScaled(fast.data(), type, fast.pitch, destinationX, destinationY, width, height,
                           fast.data(), type, fast.pitch, sourceX, sourceY, width, height, nullptr, false,
                           false);
                // Reads from the buffer it writes, so later rows see earlier results. Moved down
                // by one row, source row 3 lands on row 4, which is then copied to row 5, and so
                // on: all four destination rows end up equal to row 3.
                for (int y = 0; y < height; ++y)
                    std::memmove(plain.at(destinationX, destinationY + y), plain.at(sourceX, sourceY + y),
                                 static_cast<size_t>(width) * plain.size);
                expectSameBytes(fast, plain, "copy within one image");
                if (HasFatalFailure()) return;
            }
    // Rows that fill their pitch form one block in memory, moved up or down over itself (or onto
    // itself) and into another image.
    for (int type : {kPixelIndexed, kPixelRGB, kPixelRGBA})
        for (int width : {1, 5, 16, 67})
            for (int shift : {-3, -1, 1, 3, 0}) {
                SCOPED_TRACE(testing::Message() << "whole rows of type " << type << ", width " << width
                                                << ", moved by " << shift);
                const int height = 6;
                // No slack, so rows follow each other without a gap. The 14 rows hold the block,
                // rows 4 to 9, at every shift: it ends up between rows 1 and 12.
                Buffer fast(width, height + 8, type, 0, noise.below(16));
                fillRandom(fast, noise);
                Buffer other(width, height, type, 0, noise.below(16));
                fillRandom(other, noise);
                // Both copies are made before either blit runs, because the first blit changes the
                // source of the second.
                Buffer plain = fast, plainOther = other;
                // A single memmove of the block would give a different result when moving down. By
                // 3 rows, rows 7 to 9 first take 4 to 6, then rows 10 to 12 read those new rows,
                // so 4 to 6 appear twice.
                blitScaled(fast.data(), type, fast.pitch, 0, 4 + shift, width, height, fast.data(), type,
                           fast.pitch, 0, 4, width, height, nullptr, false, false);
                // Takes rows 1 to 6 of the image as the first blit left them, so the expected copy
                // below must likewise come after the moves.
                blitScaled(other.data(), type, other.pitch, 0, 0, width, height, fast.data(), type,
                           fast.pitch, 0, 1, width, height, nullptr, false, false);
                for (int y = 0; y < height; ++y)
                    std::memmove(plain.at(0, 4 + shift + y), plain.at(0, 4 + y),
                                 static_cast<size_t>(width) * plain.size);
                // One copy covers all rows only because neither buffer has slack and their pitches
                // are equal.
                std::memcpy(plainOther.at(0, 0), plain.at(0, 1), static_cast<size_t>(height) * plain.pitch);
                expectSameBytes(fast, plain, "whole rows within one image");
                expectSameBytes(other, plainOther, "whole rows into another image");
                if (HasFatalFailure()) return;
            }
}

// Here the expected bytes come from the library's own one-pixel loops and not from plainPixel,
// which knows only the 4-byte types. What is checked is that the two paths agree.
TEST(RasterBlitFastPath, EveryTypePairMatchesTheOnePixelLoops) {
    // The path of machines without the wide steps, over whole rows: every source type the blit
    // converts from into every destination type, stored and blended, unscaled and scaled.
    Noise noise{5};
    TPalette palette;
    for (auto& entry : palette.colors)
        for (uint8_t& byte : entry) byte = static_cast<uint8_t>(noise.next());
    // Every third entry gets a definite alpha: even indices such as 6 become 255, odd ones such as
    // 3 become 0. Random bytes alone would rarely hit either special case.
    for (int i = 0; i < 256; i += 3) palette.colors[i][3] = i % 2 ? 0 : 255;
    // Set directly, as no transparent colour is being chosen. While the flag is 0, indexed pixels
    // are expected to be stored even when blending is asked for, and the blended path would go
    // untested.
    palette.hasTransparency = 1;
    for (int sourceType : {kPixelIndexed, kPixelRGB, kPixelRGBA, kPixelBGRA})
        for (int destinationType = kPixelRGB; destinationType <= kPixel16Bit; ++destinationType)
            for (bool blend : {false, true})
                for (bool scaled : {false, true})
                    for (int width = 1; width <= 67; width += 1 + noise.below(5)) {
                        SCOPED_TRACE(testing::Message() << sourceType << " -> " << destinationType
                                                        << (blend ? " blend" : " store")
                                                        << (scaled ? " scaled" : "") << ", width " << width);
                        const Case c = randomCase(noise, width);
                        // Only the width is scaled; the height stays equal. The random source
                        // width may happen to match the destination, which does no harm as both
                        // calls get the same arguments.
                        const int sourceWidth = scaled ? 1 + noise.below(80) : width;
                        Buffer source(c.sourceX + sourceWidth + 2, c.sourceY + c.height + 1, sourceType,
                                      noise.below(12), noise.below(16));
                        Buffer fast(c.destinationX + width + 2, c.destinationY + c.height + 1,
                                    destinationType, noise.below(12), noise.below(16));
                        fillRandom(source, noise);
                        fillRandom(fast, noise);
                        Buffer plain = fast;
                        blitScaled(fast.data(), destinationType, fast.pitch, c.destinationX, c.destinationY,
                                   width, c.height, source.data(), sourceType, source.pitch, c.sourceX,
                                   c.sourceY, sourceWidth, c.height, &palette, blend, false);
                        // Same arguments as above apart from the buffer. The copy has the same
                        // pitch, so the rows line up.
                        raster::blitScaledOnePixelAtATime(
                            plain.data(), destinationType, plain.pitch, c.destinationX, c.destinationY, width,
                            c.height, source.data(), sourceType, source.pitch, c.sourceX, c.sourceY,
                            sourceWidth, c.height, &palette, blend, false);
                        expectSameBytes(fast, plain, "against the one-pixel loops");
                        if (HasFatalFailure()) return;
                    }
}

}  // namespace
}  // namespace blit_fast_path_test

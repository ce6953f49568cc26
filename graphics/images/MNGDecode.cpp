// TMNGAnimation::decodeFrame: one frame's inflated scanlines into canvas pixels.
//
// Rows are unfiltered in place in the frame's own data, and each row's filter byte is then set
// to 0 (none): a frame decoded again on the next loop of an animation finds plain rows and
// copies them. Nothing is allocated here.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "graphics/images/PngLayout.h"
#include "graphics/images/TMNGAnimation.h"

using namespace png_layout;

namespace {

inline uint8_t paeth(int left, int above, int upperLeft) {
    const int p = above - upperLeft;
    const int q = left - upperLeft;
    const int pa = std::abs(p), pb = std::abs(q), pc = std::abs(p + q);
    return static_cast<uint8_t>((pa <= pb && pa <= pc) ? left : (pb <= pc ? above : upperLeft));
}

// Undoes one row's filter. `above` is the unfiltered row before it, null for the first row of an
// image or pass (it then counts as zeros, like the bytes left of the row's start). Unit is the
// filter's byte distance, a constant for the common pixel sizes so the loops stay tight.
template <int Unit>
void unfilterRow(uint8_t* row, const uint8_t* above, size_t count, int filter, int unit = Unit) {
    if constexpr (Unit > 0) unit = Unit;
    const size_t u = static_cast<size_t>(unit);
    switch (filter) {
        case 1:
            for (size_t i = u; i < count; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - u]);
            break;
        case 2:
            if (above) {
                for (size_t i = 0; i < count; ++i) row[i] = static_cast<uint8_t>(row[i] + above[i]);
            }
            break;
        case 3:
            if (above) {
                for (size_t i = 0; i < std::min(u, count); ++i)
                    row[i] = static_cast<uint8_t>(row[i] + (above[i] >> 1));
                for (size_t i = u; i < count; ++i) {
                    row[i] = static_cast<uint8_t>(row[i] + ((row[i - u] + above[i]) >> 1));
                }
            } else {
                for (size_t i = u; i < count; ++i) row[i] = static_cast<uint8_t>(row[i] + (row[i - u] >> 1));
            }
            break;
        case 4:
            if (above) {
                for (size_t i = 0; i < std::min(u, count); ++i)
                    row[i] = static_cast<uint8_t>(row[i] + above[i]);
                for (size_t i = u; i < count; ++i) {
                    row[i] = static_cast<uint8_t>(row[i] + paeth(row[i - u], above[i], above[i - u]));
                }
            } else {
                // With zeros above, Paeth always picks the left byte.
                for (size_t i = u; i < count; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - u]);
            }
            break;
        default:
            break;  // 0 and unknown types leave the row as it is
    }
}

void unfilter(uint8_t* row, const uint8_t* above, size_t count, int filter, int unit) {
    switch (unit) {
        case 1:
            unfilterRow<1>(row, above, count, filter);
            break;
        case 2:
            unfilterRow<2>(row, above, count, filter);
            break;
        case 3:
            unfilterRow<3>(row, above, count, filter);
            break;
        case 4:
            unfilterRow<4>(row, above, count, filter);
            break;
        default:
            unfilterRow<0>(row, above, count, filter, unit);
            break;
    }
}

// Writes `count` pixels of an unfiltered row to the canvas, `step` canvas pixels apart.
void writePixels(const uint8_t* row, uint8_t* out, int count, int step, int colorType, int bitDepth,
                 int outBytes) {
    if (colorType == 4) {
        for (int i = 0; i < count; ++i, out += 4 * step) {
            out[0] = out[1] = out[2] = row[i * 2];
            out[3] = row[i * 2 + 1];
        }
    } else if (bitDepth < 8) {
        const int mask = (1 << bitDepth) - 1;
        for (int i = 0; i < count; ++i, out += step) {
            const int bit = i * bitDepth;
            *out = static_cast<uint8_t>((row[bit >> 3] >> (8 - bitDepth - (bit & 7))) & mask);
        }
    } else if (step == 1) {
        std::memcpy(out, row, size_t(count) * outBytes);
    } else {
        for (int i = 0; i < count; ++i, out += outBytes * step)
            std::memcpy(out, row + i * outBytes, outBytes);
    }
}

// Premultiplied blue, green, red, alpha back to straight red, green, blue, alpha.
void convertCgbiRow(uint8_t* pixel, int count) {
    for (int i = 0; i < count; ++i, pixel += 4) {
        const unsigned alpha = pixel[3];
        const uint8_t b0 = pixel[0], b2 = pixel[2];
        if (alpha == 0) {
            pixel[0] = b2;
            pixel[2] = b0;
            continue;
        }
        // Invalid premultiplied data (a colour above its alpha) is limited to 255.
        pixel[0] = static_cast<uint8_t>(std::min(255u, b2 * 255u / alpha));
        pixel[1] = static_cast<uint8_t>(std::min(255u, pixel[1] * 255u / alpha));
        pixel[2] = static_cast<uint8_t>(std::min(255u, b0 * 255u / alpha));
    }
}

}  // namespace

void TMNGAnimation::decodeFrame(TMNGFrame* frame) {
    if (scanlinesInCanvas && canvas && frame && frame == getFrame(0)) {
        // The scanlines lie in the canvas itself (releaseCanvasBlock): each row is unfiltered
        // where it was inflated and moved down over the filter bytes before it. A row's final
        // place never reaches the unread rows after it, and the row above is read at its final
        // place. Decoded once: the scanlines are gone afterwards.
        scanlinesInCanvas = false;
        const size_t canvasStride = size_t(canvasWidth) * (canvasBitsPerPixel / 8);
        const int unit = canvasBitsPerPixel / 8;
        for (int y = 0; y < canvasHeight; ++y) {
            uint8_t* row = canvas + size_t(y) * (canvasStride + 1);
            uint8_t* target = canvas + size_t(y) * canvasStride;
            unfilter(row + 1, y > 0 ? target - canvasStride : nullptr, canvasStride, row[0], unit);
            std::memmove(target, row + 1, canvasStride);
        }
        if (cgbi && unit == 4) {
            for (int y = 0; y < canvasHeight; ++y)
                convertCgbiRow(canvas + size_t(y) * canvasStride, canvasWidth);
        }
        return;
    }
    if (!frame || !canvas || frame->width <= 0 || frame->height <= 0 || !frame->data) return;
    const int outBits = outputBitsPerPixel(frame->colorType, frame->bitDepth);
    const int outBytes = (outBits + 7) / 8;
    // A frame of another pixel size than the canvas was made for is not drawn.
    if (outBytes * 8 != canvasBitsPerPixel) return;
    if (frame->dataSize < frame->expectedDataSize()) return;
    // Every frame sits at its x, y (the origin) and is clipped to the canvas.
    if (frame->x < 0 || frame->y < 0 || frame->x >= canvasWidth || frame->y >= canvasHeight) return;
    const int storedBits = storedBitsPerPixel(frame->colorType, frame->bitDepth);
    const int unit = std::max(1, (storedBits + 7) / 8);
    const int visibleWidth = std::min(frame->width, canvasWidth - frame->x);
    const int visibleHeight = std::min(frame->height, canvasHeight - frame->y);
    const size_t canvasStride = size_t(canvasWidth) * outBytes;
    uint8_t* origin = canvas + size_t(frame->y) * canvasStride + size_t(frame->x) * outBytes;

    uint8_t* data = frame->data;
    if (!frame->interlaced) {
        const size_t stride = 1 + rowBytes(uint64_t(frame->width), storedBits);
        for (int y = 0; y < visibleHeight; ++y) {
            uint8_t* row = data + size_t(y) * stride;
            unfilter(row + 1, y > 0 ? row + 1 - stride : nullptr, stride - 1, row[0], unit);
            row[0] = 0;
            writePixels(row + 1, origin + size_t(y) * canvasStride, visibleWidth, 1, frame->colorType,
                        frame->bitDepth, outBytes);
        }
    } else {
        for (const auto& pass : kPasses) {
            const auto columns = static_cast<int>(passSpan(uint64_t(frame->width), pass[0], pass[1]));
            const auto rows = static_cast<int>(passSpan(uint64_t(frame->height), pass[2], pass[3]));
            if (columns == 0 || rows == 0) continue;
            const size_t stride = 1 + rowBytes(uint64_t(columns), storedBits);
            // Columns of this pass that land inside the canvas.
            const int visibleColumns =
                visibleWidth > pass[0] ? std::min(columns, (visibleWidth - pass[0] + pass[1] - 1) / pass[1])
                                       : 0;
            for (int j = 0; j < rows; ++j) {
                const int y = pass[2] + j * pass[3];
                if (y >= visibleHeight) break;
                uint8_t* row = data + size_t(j) * stride;
                unfilter(row + 1, j > 0 ? row + 1 - stride : nullptr, stride - 1, row[0], unit);
                row[0] = 0;
                if (visibleColumns > 0) {
                    writePixels(row + 1, origin + size_t(y) * canvasStride + size_t(pass[0]) * outBytes,
                                visibleColumns, pass[1], frame->colorType, frame->bitDepth, outBytes);
                }
            }
            data += size_t(rows) * stride;
        }
    }

    if (cgbi && outBytes == 4) {
        for (int y = 0; y < visibleHeight; ++y)
            convertCgbiRow(origin + size_t(y) * canvasStride, visibleWidth);
    }
}

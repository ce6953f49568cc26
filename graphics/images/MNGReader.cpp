// The PNG/MNG chunk reader: TMNGAnimation::parsePicture.
//
// Image data is inflated while the IDAT chunks are read, straight into a block of exactly the
// size the image header calls for: nothing holds the compressed data, and a stream that would
// inflate to more than that stops at the block's end. The frame keeps the block only when its
// IEND arrives after the stream ended at exactly the expected size. Before a frame's block is
// made, the frame's decoded bytes are taken from the image's frame budget (ImageLimits.h); a
// frame past it fails the whole picture.

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/Stream.h"
#include "graphics/images/GraphicsGlobals.h"
#include "graphics/images/ImageLimits.h"
#include "graphics/images/PngLayout.h"
#include "graphics/images/TBitmap.h"
#include "graphics/images/TMNGAnimation.h"

namespace {

// Of every chunk but IDAT only this many bytes are read; a field beyond them counts as absent.
constexpr uint32_t kChunkBufferSize = 1024;
// IDAT data goes to the inflater in pieces of this size.
constexpr uint32_t kInflatePiece = 32768;

uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

int32_t saturated(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

bool isChunk(const char name[4], const char* wanted) {
    return std::memcmp(name, wanted, 4) == 0;
}

// The image being read between its IHDR and its IEND, and its inflater.
class PendingImage {
public:
    explicit PendingImage(FrameBudget& frameBudget) : budget(frameBudget) {}
    ~PendingImage() { drop(); }

    void start(TMNGFrame* target) {
        drop();
        frame = target;
    }
    TMNGFrame* current() const { return frame; }
    // A frame would have taken the frames of the picture past their budget.
    bool overBudget() const { return pastBudget; }

    // Inflates one IDAT chunk of `length` bytes read from the stream.
    void feed(Stream* stream, uint32_t length, bool rawDeflate, uint8_t* piece) {
        if (!frame || failed || finished) return;
        if (!started && !begin(rawDeflate)) {
            failed = true;
            return;
        }
        while (length > 0 && !finished && !failed) {
            const uint32_t count = std::min(length, kInflatePiece);
            if (!stream->read(count, piece)) {
                failed = true;
                return;
            }
            length -= count;
            inflater.next_in = piece;
            inflater.avail_in = count;
            while (inflater.avail_in > 0 && !finished && !failed) {
                const int result = inflate(&inflater, Z_NO_FLUSH);
                if (result == Z_STREAM_END) {
                    finished = true;
                } else if (result != Z_OK) {
                    // Z_BUF_ERROR here means the data goes on past the expected size.
                    failed = true;
                }
            }
        }
    }

    // At IEND: the frame keeps its data when it inflated to exactly the expected size.
    void finish() {
        if (frame && finished && !failed && inflater.total_out == expected) {
            frame->freeData();
            frame->data = block;
            frame->dataSize = static_cast<uint32_t>(expected);
            block = nullptr;
        }
        drop();
    }

    void drop() {
        if (started) inflateEnd(&inflater);
        started = finished = failed = false;
        freeBitmapBlock(block);
        block = nullptr;
        frame = nullptr;
    }

private:
    bool begin(bool rawDeflate) {
        expected = frame->expectedDataSize();
        if (expected == 0 || expected > UINT32_MAX) return false;
        // Counted as the pixels the frame decodes to, so that one image of the largest size fits
        // even though its scanlines carry a filter byte per row more.
        const int outputBytes = (png_layout::outputBitsPerPixel(frame->colorType, frame->bitDepth) + 7) / 8;
        if (!budget.take(uint64_t(frame->width) * uint64_t(frame->height) * uint64_t(outputBytes))) {
            pastBudget = true;
            return false;
        }
        block = allocateBitmapBlock(expected, false);
        if (!block) return false;
        std::memset(&inflater, 0, sizeof inflater);
        // The handheld's form is raw deflate; window bits -15 take every stream -8 would.
        const int result = rawDeflate ? inflateInit2(&inflater, -15) : inflateInit(&inflater);
        if (result != Z_OK) return false;
        started = true;
        inflater.next_out = block;
        inflater.avail_out = static_cast<uInt>(expected);
        return true;
    }

    FrameBudget& budget;
    bool pastBudget = false;
    TMNGFrame* frame = nullptr;
    z_stream inflater{};
    uint8_t* block = nullptr;
    uint64_t expected = 0;
    bool started = false;
    bool finished = false;
    bool failed = false;
};

// The timing state of the chunk walk, in ticks. 64 bits: delays come from the file as unsigned
// 32-bit values and are added up.
struct Timing {
    int64_t elapsed = 0;
    int64_t currentDelay = 1;
    int64_t defaultDelay = 1;
    int64_t carried = 0;
    bool perSubframe = false;
    bool earlyFraming = false;
};

void fillGreyRamp(TPalette& palette) {
    for (int i = 0; i < 256; ++i) {
        palette.colors[i][0] = palette.colors[i][1] = palette.colors[i][2] = static_cast<uint8_t>(i);
        palette.colors[i][3] = 255;
    }
}

bool isSupportedFormat(int colorType, int bitDepth) {
    switch (colorType) {
        case 0:
        case 2:
        case 4:
        case 6:
            return bitDepth == 8;
        case 3:
            return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
        default:
            return false;
    }
}

}  // namespace

bool TMNGAnimation::parsePicture() {
    if (!stream) return false;
    Stream* source = stream;
    stream = nullptr;  // released whatever happens below
    uint8_t signature[8];
    if (!source->read(8, signature)) return false;
    const bool isPng = std::memcmp(signature, pngSignature().text(), 8) == 0;
    const bool isMng = std::memcmp(signature, mngSignature().text(), 8) == 0;
    if (!isPng && !isMng) return false;

    cgbi = false;
    const uint64_t streamSize = source->getStreamSize();
    Timing timing;
    FrameBudget budget;
    PendingImage pending(budget);
    uint8_t buffer[kChunkBufferSize];
    uint8_t piece[kInflatePiece];

    for (;;) {
        const uint64_t position = source->getPosition();
        if (position + 8 > streamSize) break;
        uint8_t header[8];
        if (!source->read(8, header)) break;
        const uint32_t length = be32(header);
        if (length >= 0x80000000u) break;
        char name[4] = {static_cast<char>(header[4]), static_cast<char>(header[5]),
                        static_cast<char>(header[6]), static_cast<char>(header[7])};
        if (name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
        const uint64_t dataStart = position + 8;
        const bool isEnd = isChunk(name, "IEND");
        if (dataStart + length + (isEnd ? 0 : 4) > streamSize) break;

        bool stop = false;
        if (isChunk(name, "IDAT")) {
            pending.feed(source, length, cgbi, piece);
            if (pending.overBudget()) return false;
        } else {
            const uint32_t n = std::min(length, kChunkBufferSize);
            if (n > 0 && !source->read(n, buffer)) break;
            TMNGFrame* current = pending.current();
            if (isChunk(name, "MHDR")) {
                if (n >= 8) {
                    const uint32_t w = be32(buffer), h = be32(buffer + 4);
                    if (w > kMaxImageSide || h > kMaxImageSide ||
                        uint64_t(w) * h > uint64_t(kMaxImagePixels)) {
                        return false;
                    }
                    canvasWidth = static_cast<int32_t>(w);
                    canvasHeight = static_cast<int32_t>(h);
                } else if (n >= 4) {
                    const uint32_t w = be32(buffer);
                    if (w > kMaxImageSide) return false;
                    canvasWidth = static_cast<int32_t>(w);
                }
                if (n >= 12) {
                    // 0 ticks per second would divide by zero; it reads as the default.
                    const uint32_t ticks = be32(buffer + 8);
                    ticksPerSecond = ticks == 0 ? 100 : saturated(ticks);
                }
            } else if (isChunk(name, "FRAM")) {
                if (frameList.isEmpty()) timing.earlyFraming = true;
                if (timing.perSubframe) timing.elapsed += timing.currentDelay;
                if (n >= 1) {
                    if (buffer[0] == 1 || buffer[0] == 3) timing.perSubframe = false;
                    if (buffer[0] == 2 || buffer[0] == 4) timing.perSubframe = true;
                }
                uint32_t nameEnd = 1;
                for (uint32_t i = 1; i < n; ++i) {
                    if (buffer[i] == 0) {
                        nameEnd = i;
                        break;
                    }
                }
                // Only the bytes read count: a delay field past them is absent.
                if (n < nameEnd + 9 || buffer[nameEnd + 1] == 0) {
                    timing.currentDelay = timing.defaultDelay;
                } else {
                    timing.currentDelay = be32(buffer + nameEnd + 5);
                    if (buffer[nameEnd + 1] == 2) timing.defaultDelay = timing.currentDelay;
                }
            } else if (isChunk(name, "TERM")) {
                if (n >= 10) loopLimit = saturated(be32(buffer + 6));
                loopsLeft = saturated(int64_t(loopLimit) - 1);
            } else if (isChunk(name, "IHDR")) {
                if (!timing.perSubframe) timing.elapsed += timing.currentDelay;
                if (frameList.isEmpty()) {
                    timing.carried = timing.elapsed;
                } else {
                    getFrame(frameList.count() - 1)->delay = saturated(timing.elapsed);
                }
                auto* frame = new TMNGFrame();
                uint32_t w = 0, h = 0;
                if (n >= 4) w = be32(buffer);
                if (n >= 8) h = be32(buffer + 4);
                if (n >= 9) frame->bitDepth = buffer[8];
                if (n >= 10) frame->colorType = buffer[9];
                if (n >= 13) frame->interlaced = buffer[12] != 0;
                frameList.add(frame);
                pending.start(frame);
                if (!isSupportedFormat(frame->colorType, frame->bitDepth)) return false;
                // Refused before anything is sized from it.
                if (w > kMaxImageSide || h > kMaxImageSide || uint64_t(w) * h > uint64_t(kMaxImagePixels)) {
                    return false;
                }
                frame->width = static_cast<int32_t>(w);
                frame->height = static_cast<int32_t>(h);
                if (frame->colorType == 0 || frame->colorType == 4) {
                    fillGreyRamp(frame->palette);
                    frame->paletteSize = 256;
                    frame->hasOwnPalette = true;
                    if (globalPaletteSize == 0) {
                        globalPalette = frame->palette;
                        globalPaletteSize = 256;
                    }
                }
                timing.elapsed = 0;
            } else if (isChunk(name, "PLTE")) {
                const int count = static_cast<int>(std::min<uint32_t>(length / 3, 256));
                TPalette palette;
                for (int i = 0; i < count; ++i) {
                    palette.colors[i][0] = buffer[i * 3];
                    palette.colors[i][1] = buffer[i * 3 + 1];
                    palette.colors[i][2] = buffer[i * 3 + 2];
                    palette.colors[i][3] = 255;
                }
                if (current) {
                    current->palette = palette;
                    current->paletteSize = count;
                    current->hasOwnPalette = true;
                    if (globalPaletteSize == 0) {
                        globalPalette = palette;
                        globalPaletteSize = count;
                    }
                } else {
                    globalPalette = palette;
                    globalPaletteSize = count;
                }
            } else if (isChunk(name, "TRNS")) {
                int index = -1;
                for (uint32_t i = 0; i < n && i <= 255; ++i) {
                    if (buffer[i] == 0) {
                        index = static_cast<int>(i);
                        break;
                    }
                }
                if (current) {
                    current->transparentIndex = index;
                    current->hasOwnTransparentIndex = true;
                } else {
                    globalTransparentIndex = index;
                    transparentIndex = index;
                }
            } else if (isEnd) {
                pending.finish();
                stop = isPng;
            } else if (isChunk(name, "MEND")) {
                timing.carried += timing.elapsed;
                if (timing.earlyFraming && timing.perSubframe) timing.carried += timing.currentDelay;
                if (!frameList.isEmpty()) getFrame(frameList.count() - 1)->delay = saturated(timing.carried);
                stop = isMng;
            } else if (isChunk(name, "CgBI")) {
                cgbi = true;
            }
        }
        if (stop) break;
        source->setPosition(static_cast<uint32_t>(std::min(dataStart + length + 4, streamSize)));
    }

    pending.drop();
    if (canvasWidth < 1 && canvasHeight < 1 && !frameList.isEmpty()) {
        canvasWidth = getFrame(0)->width;
        canvasHeight = getFrame(0)->height;
    }
    if (canvasBitsPerPixel == 0 && !frameList.isEmpty()) {
        const TMNGFrame* first = getFrame(0);
        canvasBitsPerPixel = (png_layout::outputBitsPerPixel(first->colorType, first->bitDepth) + 7) / 8 * 8;
    }
    return true;
}

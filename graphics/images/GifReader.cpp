// GIF reading through giflib over the engine's streams.
//
// giflib reads through our callback in exactly the pieces it needs (no read-ahead), so the
// reader can look at an image descriptor itself before giflib does: an image that gives 0 for a
// side stands for the screen's side, and the descriptor handed on to giflib says so, because
// giflib counts the pixels it will deliver from the descriptor.
#include <gif_lib.h>

#include <cstring>
#include <memory>

#include "base/Stream.h"
#include "base/TList.h"
#include "graphics/images/ImageLimits.h"
#include "graphics/images/ImageReaders.h"
#include "graphics/images/TBitmap.h"
#include "graphics/images/TBitmapFrame.h"
#include "graphics/raster/TPalette.h"

namespace {

struct GifInput {
    Stream* stream;
    uint8_t pending[9];  // a rewritten image descriptor, served before the stream
    int pendingCount = 0;
    int pendingAt = 0;
};

int readGifBytes(GifFileType* gif, GifByteType* buffer, int count) {
    auto* input = static_cast<GifInput*>(gif->UserData);
    int done = 0;
    while (done < count && input->pendingAt < input->pendingCount)
        buffer[done++] = input->pending[input->pendingAt++];
    if (done == count) return count;
    Stream* stream = input->stream;
    const uint32_t before = stream->getPosition();
    if (stream->read(static_cast<uint32_t>(count - done), buffer + done)) return count;
    return stream->status == Stream::StreamEOS ? done + static_cast<int>(stream->getPosition() - before)
                                               : done;
}

struct GifCloser {
    void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

// The graphic-control state: set by each graphic control extension, applied to every image
// after it.
struct GraphicControl {
    int transparentIndex = -1;
    int disposal = 0;
    int delay = 0;  // milliseconds
};

// Reads the 9-byte descriptor that follows an image separator and queues it for giflib, with a
// side of 0 replaced by the screen's. False when the file ends inside it.
bool prepareDescriptor(GifInput& input, const GifFileType* gif) {
    uint8_t* d = input.pending;
    if (!input.stream->read(9, d)) return false;
    auto side = [](const uint8_t* p) { return p[0] | p[1] << 8; };
    if (side(d + 4) == 0)
        d[4] = static_cast<uint8_t>(gif->SWidth), d[5] = static_cast<uint8_t>(gif->SWidth >> 8);
    if (side(d + 6) == 0)
        d[6] = static_cast<uint8_t>(gif->SHeight), d[7] = static_cast<uint8_t>(gif->SHeight >> 8);
    input.pendingCount = 9;
    input.pendingAt = 0;
    return true;
}

// Interlaced images store rows in four passes: start 0 step 8, 4 step 8, 2 step 4, 1 step 2.
void copyInterlacedRows(TBitmapFrame& frame, const uint8_t* rows) {
    const size_t width = static_cast<size_t>(frame.width);
    static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    int fileRow = 0;
    for (int pass = 0; pass < 4; ++pass) {
        for (int target = kStart[pass]; target < frame.height; target += kStep[pass]) {
            std::memcpy(frame.data + target * width, rows + fileRow * width, width);
            ++fileRow;
        }
    }
}

bool readImage(GifFileType* gif, GifInput& input, const GraphicControl& control, FrameBudget& budget,
               TBitmap* bitmap) {
    if (!prepareDescriptor(input, gif) || DGifGetImageDesc(gif) == GIF_ERROR) return false;
    const GifImageDesc& desc = gif->Image;
    const int width = desc.Width, height = desc.Height;
    if (!isImageSizeAllowed(width, height)) return false;
    const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (!budget.take(bytes)) return false;
    // The rows in file order; they are the frame's pixels unless the image is interlaced.
    std::unique_ptr<uint8_t[], void (*)(uint8_t*)> rows(allocateBitmapBlock(bytes, false), freeBitmapBlock);
    if (!rows || DGifGetLine(gif, rows.get(), static_cast<int>(bytes)) == GIF_ERROR) return false;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || map->ColorCount <= 0 || !map->Colors) return false;

    auto frame = std::make_unique<TBitmapFrame>();
    frame->palette = new TPalette();
    const int colours = map->ColorCount < 256 ? map->ColorCount : 256;
    for (int i = 0; i < colours; ++i) {
        uint8_t* entry = frame->palette->colors[i];
        entry[0] = map->Colors[i].Red, entry[1] = map->Colors[i].Green, entry[2] = map->Colors[i].Blue,
        entry[3] = 255;
    }
    if (control.transparentIndex >= 0) frame->palette->setTransparentIndex(control.transparentIndex);
    frame->bitsPerPixel = 8;
    frame->x = desc.Left;
    frame->y = desc.Top;
    frame->width = width;
    frame->height = height;
    frame->delay = control.delay;
    frame->disposal = control.disposal;
    if (desc.Interlace) {
        frame->data = allocateBitmapBlock(bytes, false);
        if (!frame->data) return false;
        copyInterlacedRows(*frame, rows.get());
    } else {
        frame->data = rows.release();
    }
    if (!bitmap->frames) bitmap->frames = new TList();
    bitmap->frames->add(frame.release());
    return true;
}

bool readExtension(GifFileType* gif, GraphicControl& control) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
    // giflib gives each sub-block with its length in byte 0. A control block shorter than its
    // 4 bytes is ignored.
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
        const int flags = block[1];
        control.transparentIndex = (flags & 1) ? block[4] : -1;
        control.disposal = (flags >> 2) & 7;
        control.delay = (block[2] + block[3] * 256) * 10;
    }
    // Application blocks (looping) and every other extension are skipped: animations loop for
    // ever.
    while (block) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
    }
    return true;
}

}  // namespace

bool readGIF(TBitmap* bitmap, Stream* stream) {
    if (!bitmap || !stream) return false;
    GifInput input{stream, {}, 0, 0};
    int error = 0;
    GifHandle gif(DGifOpen(&input, readGifBytes, &error));
    if (!gif) return false;
    const int screenWidth = gif->SWidth, screenHeight = gif->SHeight;
    if (!isImageSizeAllowed(screenWidth, screenHeight)) return false;
    GraphicControl control;
    FrameBudget budget;
    for (;;) {
        GifRecordType type = TERMINATE_RECORD_TYPE;
        // A record stream that breaks off ends the file after the images read so far.
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR || type == TERMINATE_RECORD_TYPE) break;
        if (type == IMAGE_DESC_RECORD_TYPE) {
            if (!readImage(gif.get(), input, control, budget, bitmap)) return false;
        } else if (type == EXTENSION_RECORD_TYPE) {
            if (!readExtension(gif.get(), control)) return false;
        }
    }
    gif.reset();
    if (bitmap->frameCount() == 0) return false;
    bitmap->allocate(screenWidth, screenHeight, false, 0);
    if (!bitmap->data) return false;
    bitmap->rewindAnimation();
    return true;
}

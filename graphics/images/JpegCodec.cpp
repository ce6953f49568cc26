// JPEG reading and writing through libjpeg over the engine's streams.
//
// libjpeg reports a fatal error (corrupt data, a failed allocation, a stream that stopped taking
// bytes) by calling the error manager's exit handler, which must not return. Ours jumps back
// with longjmp into the function that set it up, which then destroys the codec object and fails.
// Those functions hold only plain C state (everything lives in one struct the caller owns), so
// the jump skips no C++ destructor; the bitmap the reader allocated into belongs to the caller,
// which deletes it after a failed read.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

#include "base/Stream.h"
#include "graphics/images/GraphicsGlobals.h"
#include "graphics/images/ImageLimits.h"
#include "graphics/images/ImageReaders.h"
#include "graphics/images/ImageWriters.h"
#include "graphics/images/TBitmap.h"

namespace {

constexpr size_t kBufferBytes = 4096;
// The reader's input buffer. libjpeg decodes entropy-coded data on its fast path only while the
// buffer holds a few kilobytes more than a macroblock can take (six blocks of 512 bytes for 4:2:0
// colour), so a small buffer would keep it on its slow path most of the time.
constexpr size_t kReadBufferBytes = 65536;

struct JpegErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
};

[[noreturn]] void exitByJump(j_common_ptr codec) {
    longjmp(reinterpret_cast<JpegErrorManager*>(codec->err)->jump, 1);
}

// Warnings (a cut file, a bad marker) are neither printed nor fatal: readers stay silent.
void ignoreMessage(j_common_ptr) {}

void setUpErrors(JpegErrorManager& errors) {
    jpeg_std_error(&errors.base);
    errors.base.error_exit = exitByJump;
    errors.base.output_message = ignoreMessage;
}

// --- the stream adapters ----------------------------------------------------------------------

// Bytes actually read: all of them, or on a short read at the end of the stream the part that
// was there.
size_t readFromStream(Stream* stream, uint8_t* buffer, size_t count) {
    const uint32_t before = stream->getPosition();
    if (stream->read(static_cast<uint32_t>(count), buffer)) return count;
    return stream->status == Stream::StreamEOS ? stream->getPosition() - before : 0;
}

struct JpegSource {
    jpeg_source_mgr base;
    Stream* stream;
    JOCTET buffer[kReadBufferBytes];
};

void initSource(j_decompress_ptr) {}

// As the library's own file source: when the data runs out, a fake end-of-image marker lets a
// cut file decode as far as it goes.
boolean fillInput(j_decompress_ptr codec) {
    auto* source = reinterpret_cast<JpegSource*>(codec->src);
    size_t count = readFromStream(source->stream, source->buffer, kReadBufferBytes);
    if (count == 0) {
        WARNMS(codec, JWRN_JPEG_EOF);
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        count = 2;
    }
    source->base.next_input_byte = source->buffer;
    source->base.bytes_in_buffer = count;
    return TRUE;
}

void skipInput(j_decompress_ptr codec, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* source = codec->src;
    while (count > static_cast<long>(source->bytes_in_buffer)) {
        count -= static_cast<long>(source->bytes_in_buffer);
        (void)source->fill_input_buffer(codec);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<size_t>(count);
}

void termSource(j_decompress_ptr) {}

struct JpegDestination {
    jpeg_destination_mgr base;
    Stream* stream;
    JOCTET buffer[kBufferBytes];
};

void initDestination(j_compress_ptr codec) {
    auto* destination = reinterpret_cast<JpegDestination*>(codec->dest);
    destination->base.next_output_byte = destination->buffer;
    destination->base.free_in_buffer = kBufferBytes;
}

void writeOut(j_compress_ptr codec, size_t count) {
    auto* destination = reinterpret_cast<JpegDestination*>(codec->dest);
    if (count > 0 && !destination->stream->write(static_cast<uint32_t>(count), destination->buffer)) {
        ERREXIT(codec, JERR_FILE_WRITE);
    }
}

boolean emptyOutput(j_compress_ptr codec) {
    writeOut(codec, kBufferBytes);
    initDestination(codec);
    return TRUE;
}

void termDestination(j_compress_ptr codec) {
    auto* destination = reinterpret_cast<JpegDestination*>(codec->dest);
    writeOut(codec, kBufferBytes - destination->base.free_in_buffer);
    if (destination->stream->status != Stream::StreamOk) ERREXIT(codec, JERR_FILE_WRITE);
}

// --- reading ----------------------------------------------------------------------------------

struct JpegRead {
    jpeg_decompress_struct codec;
    JpegErrorManager errors;
    JpegSource source;
};

// Plain C state only between setjmp and the jumps (see the top of the file).
bool decodeJpeg(JpegRead* state, TBitmap* bitmap, Stream* stream) {
    jpeg_decompress_struct* codec = &state->codec;
    setUpErrors(state->errors);
    codec->err = &state->errors.base;
    if (setjmp(state->errors.jump)) {
        jpeg_destroy_decompress(codec);
        return false;
    }
    jpeg_create_decompress(codec);
    state->source.base.init_source = initSource;
    state->source.base.fill_input_buffer = fillInput;
    state->source.base.skip_input_data = skipInput;
    state->source.base.resync_to_restart = jpeg_resync_to_restart;
    state->source.base.term_source = termSource;
    state->source.base.bytes_in_buffer = 0;
    state->source.base.next_input_byte = nullptr;
    state->source.stream = stream;
    codec->src = &state->source.base;

    bool ok = jpeg_read_header(codec, TRUE) == JPEG_HEADER_OK &&
              (codec->out_color_space == JCS_GRAYSCALE || codec->out_color_space == JCS_RGB) &&
              isImageSizeAllowed(codec->image_width, codec->image_height);
    if (ok) {
        jpeg_start_decompress(codec);
        const int width = static_cast<int>(codec->output_width);
        const int height = static_cast<int>(codec->output_height);
        const int components = codec->output_components;
        bitmap->allocate(width, height, false, codec->out_color_space == JCS_GRAYSCALE ? 4 : 2);
        ok = bitmap->data != nullptr && bitmap->width == width && bitmap->height == height &&
             bitmap->bytesPerPixel == components;
        if (ok) {
            // Several rows per call: the library hands out as many as one of its row groups holds.
            constexpr int kRowsPerCall = 16;
            JSAMPROW rows[kRowsPerCall];
            const size_t stride = static_cast<size_t>(components) * width;
            for (int y = 0; y < height;) {
                const int wanted = std::min(kRowsPerCall, height - y);
                for (int i = 0; i < wanted; ++i) rows[i] = bitmap->data + static_cast<size_t>(y + i) * stride;
                const int got =
                    static_cast<int>(jpeg_read_scanlines(codec, rows, static_cast<JDIMENSION>(wanted)));
                if (got <= 0) break;
                y += got;
            }
            jpeg_finish_decompress(codec);
        }
    }
    jpeg_destroy_decompress(codec);
    return ok;
}

// --- writing ----------------------------------------------------------------------------------

struct JpegWrite {
    jpeg_compress_struct codec;
    JpegErrorManager errors;
    JpegDestination destination;
};

bool encodeJpeg(JpegWrite* state, TBitmap* bitmap, Stream* stream) {
    jpeg_compress_struct* codec = &state->codec;
    setUpErrors(state->errors);
    codec->err = &state->errors.base;
    if (setjmp(state->errors.jump)) {
        jpeg_destroy_compress(codec);
        return false;
    }
    jpeg_create_compress(codec);
    state->destination.base.init_destination = initDestination;
    state->destination.base.empty_output_buffer = emptyOutput;
    state->destination.base.term_destination = termDestination;
    state->destination.stream = stream;
    codec->dest = &state->destination.base;

    const int width = bitmap->width > 1 ? bitmap->width : 1;
    const int height = bitmap->height > 1 ? bitmap->height : 1;
    codec->image_width = static_cast<JDIMENSION>(width);
    codec->image_height = static_cast<JDIMENSION>(height);
    codec->input_components = bitmap->bytesPerPixel;
    codec->in_color_space = bitmap->format == 2 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(codec);
    // The script value goes in unchanged; the library keeps it within 1 to 100.
    jpeg_set_quality(codec, static_cast<int>(jpegQuality), FALSE);
    jpeg_start_compress(codec, TRUE);
    const size_t stride = static_cast<size_t>(bitmap->bytesPerPixel) * width;
    for (int y = 0; y < height; ++y) {
        JSAMPROW row = bitmap->data + y * stride;
        jpeg_write_scanlines(codec, &row, 1);
    }
    jpeg_finish_compress(codec);
    jpeg_destroy_compress(codec);
    return true;
}

}  // namespace

bool readJPEG(TBitmap* bitmap, Stream* stream) {
    if (!bitmap || !stream || stream->getStreamSize() == 0) return false;
    auto* state = new JpegRead();
    const bool ok = decodeJpeg(state, bitmap, stream);
    delete state;
    return ok;
}

bool writeJPEG(TBitmap* bitmap, Stream* stream) {
    if (!bitmap || !stream || !bitmap->data) return false;
    const int format = bitmap->format;
    if (format != 2 && format != 1 && format != 4 && format != 7) return false;
    if (bitmap->height > 4095) return false;
    const int expectedBytes = format == 2 ? 3 : 1;
    if (bitmap->bytesPerPixel != expectedBytes) return false;
    // The rows read are max(side, 1) wide and high: a bitmap without sides has no such row.
    if (bitmap->width < 1 || bitmap->height < 1) return false;
    auto* state = new JpegWrite();
    const bool ok = encodeJpeg(state, bitmap, stream);
    delete state;
    return ok;
}

// BMP reading and writing, TGA reading. Every multi-byte field is little-endian.
#include <cstring>
#include <memory>

#include "base/Stream.h"
#include "graphics/images/ImageLimits.h"
#include "graphics/images/ImageReaders.h"
#include "graphics/images/ImageWriters.h"
#include "graphics/images/TBitmap.h"
#include "graphics/raster/TPalette.h"

namespace {

// The top byte is widened to unsigned before the shift, since a value of 128 or more would
// otherwise move into the sign bit of an int.
uint32_t u32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t u16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

using Block = std::unique_ptr<uint8_t[], void (*)(uint8_t*)>;

// Bytes from the stream's position to its end.
uint64_t remainingBytes(const Stream* stream) {
    // A position at or past the end gives 0; a plain unsigned subtraction would wrap to a huge
    // count there.
    const uint32_t size = stream->getStreamSize(), position = stream->getPosition();
    return size > position ? size - position : 0;
}

}  // namespace

// --- BMP ----------------------------------------------------------------------------------------

bool readBMP(TBitmap* bitmap, Stream* stream) {
    // Everything that can be refused from the header and the stream size is refused before
    // allocate; a failed read after that returns false with the bitmap already resized and partly
    // filled.
    if (!bitmap || !stream) return false;
    uint8_t header[54];
    if (!stream->read(sizeof header, header)) return false;
    const uint32_t dataOffset = u32(header + 10);
    const int64_t width = static_cast<int32_t>(u32(header + 18));
    const int64_t signedHeight = static_cast<int32_t>(u32(header + 22));
    const int bits = u16(header + 28);
    const uint32_t compression = u32(header + 30);
    const uint32_t coloursUsed = u32(header + 46);
    // Only uncompressed pixels are decoded, so any other compression value is refused here.
    if (compression != 0 || width < 0) return false;
    // |INT_MIN| is taken in 64 bits and then refused by the size limit.
    const int64_t height = signedHeight < 0 ? -signedHeight : signedHeight;
    if (!isImageSizeAllowed(width, height)) return false;

    int format;
    if (bits == 4 || bits == 8) {
        // 0 means a full table; a count above 256 reads the 256 entries a palette holds.
        const uint32_t entries = coloursUsed == 0 || coloursUsed > 256 ? 256 : coloursUsed;
        uint8_t table[1024];
        if (!stream->read(entries * 4, table)) return false;
        if (!bitmap->palette) bitmap->setPalette(new TPalette());
        for (uint32_t i = 0; i < entries; ++i) {
            // The file stores blue, green, red and an unused byte; the palette wants red, green,
            // blue, alpha, so each entry is made opaque. Entries past the file's count are not
            // touched by this loop.
            uint8_t* entry = bitmap->palette->colors[i];
            entry[0] = table[i * 4 + 2], entry[1] = table[i * 4 + 1], entry[2] = table[i * 4], entry[3] = 255;
        }
        format = 0;
    } else if (bits == 24) {
        format = 2;
    } else if (bits == 32) {
        format = 3;
    } else {
        return false;
    }
    // Rows are padded to a multiple of four bytes: 5 pixels at 24 bits take 15 bytes and occupy
    // 16, while 5 pixels at 4 bits take 3 and occupy 4.
    const int64_t rowBytes = ((width * bits + 7) / 8 + 3) / 4 * 4;
    const int64_t pixelBytes = bits == 4 ? (width / 2) : width * (bits / 8);
    // The pixels must be in the file before the bitmap is made for them (the last row's padding
    // may be missing).
    if (static_cast<int64_t>(dataOffset) + rowBytes * (height - 1) + (bits == 4 ? rowBytes : pixelBytes) >
        static_cast<int64_t>(stream->getStreamSize())) {
        return false;
    }
    bitmap->allocate(static_cast<int>(width), static_cast<int>(height), false, format);
    if (!bitmap->data || bitmap->width != width || bitmap->height != height) return false;
    // A seek that only reports the end of the stream is let through; the row reads below still
    // fail if bytes are missing.
    if (!stream->setPosition(dataOffset) && stream->status != Stream::StreamEOS) return false;

    const int bytesPerPixel = bitmap->bytesPerPixel;
    const size_t stride = static_cast<size_t>(width) * bytesPerPixel;
    // Nothing below checks rowBytes against this buffer, so it relies on isImageSizeAllowed: 8200
    // bytes hold 16400 four-bit pixels, and a higher width limit needs a larger buffer.
    uint8_t rowBuffer[8200];  // one padded 4-bit row of the widest image
    for (int64_t fileRow = 0; fileRow < height; ++fileRow) {
        // A positive height means the file starts with the bottom row, so with height 3 file row 0
        // goes to y 2; a negative height means top row first.
        const int64_t y = signedHeight < 0 ? fileRow : height - 1 - fileRow;
        uint8_t* out = bitmap->data + y * stride;
        if (bits == 4) {
            if (!stream->read(static_cast<uint32_t>(rowBytes), rowBuffer)) return false;
            for (int64_t i = 0; i < width / 2; ++i) {
                // The high half of the byte is the left pixel: 0x3A gives index 3, then index 10.
                out[2 * i] = rowBuffer[i] >> 4;
                out[2 * i + 1] = rowBuffer[i] & 15;
            }
            continue;
        }
        if (!stream->read(static_cast<uint32_t>(pixelBytes), out)) return false;
        // The padding is skipped only between rows, because the size check above allows the last
        // row to end without it.
        if (fileRow + 1 < height &&
            !stream->setPosition(stream->getPosition() + static_cast<uint32_t>(rowBytes - pixelBytes))) {
            return false;
        }
        if (bits >= 24) {
            // Blue and red trade places within the row just read; the fourth byte of a 32-bit
            // pixel stays as stored.
            for (int64_t x = 0; x < width; ++x) std::swap(out[x * bytesPerPixel], out[x * bytesPerPixel + 2]);
        }
    }
    return true;
}

// Format and bytes per pixel must agree, as the copy loops step through the source by
// bytesPerPixel. The header and colour table go out before the pixel block is allocated, so a
// failure there leaves a partial file in the stream.
bool writeBMP(TBitmap* bitmap, Stream* stream) {
    if (!bitmap || !stream || !bitmap->data) return false;
    int bits;
    if (bitmap->format == 2 && bitmap->bytesPerPixel == 3) {
        bits = 24;
    } else if (bitmap->format == 3 && bitmap->bytesPerPixel == 4) {
        bits = 32;
    } else if (bitmap->format == 0 && bitmap->palette && bitmap->bytesPerPixel == 1) {
        bits = 8;
    } else {
        return false;
    }
    if (bitmap->width < 1 || bitmap->height < 1) return false;
    const uint32_t width = static_cast<uint32_t>(bitmap->width),
                   height = static_cast<uint32_t>(bitmap->height);
    const uint64_t rowBytes = ((static_cast<uint64_t>(bits) * width + 7) / 8 + 3) / 4 * 4;
    const uint64_t imageBytes = rowBytes * height;
    const uint32_t coloursUsed = bits == 8 ? 256 : 0;
    const uint32_t dataOffset = 54 + 4 * coloursUsed;
    // The header's size fields and the final write take 32-bit values, so the total is computed in
    // 64 bits and refused when it would not fit.
    if (imageBytes + dataOffset > UINT32_MAX) return false;

    // Bytes not set below stay 0, which among others marks the pixels as uncompressed.
    uint8_t header[54] = {'B', 'M'};
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) header[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(2, static_cast<uint32_t>(dataOffset + imageBytes));
    put32(10, dataOffset);
    put32(14, 40);
    put32(18, width);
    // The height is written as positive, which promises bottom-up rows; the pixel loop must keep
    // that order.
    put32(22, height);
    header[26] = 1;
    header[28] = static_cast<uint8_t>(bits);
    put32(34, static_cast<uint32_t>(imageBytes));
    put32(46, coloursUsed);
    if (!stream->write(sizeof header, header)) return false;
    if (bits == 8) {
        uint8_t table[1024];
        for (int i = 0; i < 256; ++i) {
            const uint8_t* entry = bitmap->palette->colors[i];
            // Palette alpha is dropped: the fourth byte is written as 0, and readBMP sets 255 when
            // loading.
            table[i * 4] = entry[2], table[i * 4 + 1] = entry[1], table[i * 4 + 2] = entry[0],
                      table[i * 4 + 3] = 0;
        }
        if (!stream->write(sizeof table, table)) return false;
    }
    Block pixels(allocateBitmapBlock(imageBytes, true), freeBitmapBlock);
    if (!pixels) return false;
    const int bytesPerPixel = bitmap->bytesPerPixel;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* in = bitmap->data + static_cast<size_t>(y) * width * bytesPerPixel;
        // Image row 0 is the last in the file: with height 3 it starts at 2 * rowBytes.
        uint8_t* out = pixels.get() + (height - 1 - y) * rowBytes;
        if (bits == 8) {
            std::memcpy(out, in, width);
            continue;
        }
        for (uint32_t x = 0; x < width; ++x, in += bytesPerPixel, out += bytesPerPixel) {
            out[0] = in[2], out[1] = in[1], out[2] = in[0];
            if (bits == 32) out[3] = in[3];
        }
    }
    return stream->write(static_cast<uint32_t>(imageBytes), pixels.get()) &&
           stream->status == Stream::StreamOk;
}

// --- TGA ----------------------------------------------------------------------------------------

namespace {

// Pixel values from the bytes after the header, the image ID and the colour map: a byte past
// the end reads as 0, a packet header past the end counts as a run of one value.
struct TgaInput {
    const uint8_t* bytes;
    uint64_t size;
    uint64_t at = 0;

    // The position advances past the end too, and nothing is dereferenced there, so a null block
    // with size 0 is valid input.
    uint8_t byte() { return at < size ? bytes[at++] : (at++, 0); }
};

}  // namespace

// The rest of the file is loaded into memory in one read and decoded from there. The bitmap is not
// changed until the header, the colour map and that read have succeeded.
bool readTGA(TBitmap* bitmap, Stream* stream) {
    if (!bitmap || !stream) return false;
    uint8_t header[18];
    if (!stream->read(sizeof header, header)) return false;
    const int idLength = header[0], mapType = header[1], imageType = header[2];
    const int mapLength = u16(header + 5), mapEntryBits = header[7];
    const int64_t width = u16(header + 12), height = u16(header + 14);
    const int depth = header[16], descriptor = header[17];
    if (depth != 24 && depth != 32) return false;
    if (width * height == 0 || !isImageSizeAllowed(width, height)) return false;
    if (!stream->setPosition(stream->getPosition() + idLength) && stream->status != Stream::StreamEOS)
        return false;
    if (imageType == 0) return false;
    if (mapType != 0) {
        if (imageType == 3 || imageType == 11) return false;
        if (mapEntryBits != 15 && mapEntryBits != 16 && mapEntryBits != 24 && mapEntryBits != 32)
            return false;
        // The map is checked and skipped: the pixel values are direct colours.
        const uint32_t mapBytes = static_cast<uint32_t>(mapLength) * ((mapEntryBits + 7) / 8);
        if (mapBytes > remainingBytes(stream)) return false;
        if (!stream->setPosition(stream->getPosition() + mapBytes) && stream->status != Stream::StreamEOS)
            return false;
    }
    // Types 9 to 11 are the run-length forms of types 1 to 3.
    const bool runLength = imageType >= 9 && imageType <= 11;
    if (!runLength && (imageType < 1 || imageType > 3)) return false;
    const int valueBytes = depth / 8;
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    const uint64_t available = remainingBytes(stream);
    // Plain pixel data must all be there.
    if (!runLength && pixels * valueBytes > available) return false;

    // With nothing left no block is made; a run-length image then decodes entirely from the zeros
    // TgaInput supplies.
    Block input(available ? allocateBitmapBlock(available, false) : nullptr, freeBitmapBlock);
    if (available && (!input || !stream->read(static_cast<uint32_t>(available), input.get()))) return false;
    bitmap->allocate(static_cast<int>(width), static_cast<int>(height), false, valueBytes == 4 ? 3 : 2);
    if (!bitmap->data || bitmap->width != width || bitmap->height != height) return false;

    // The low four descriptor bits count the alpha bits per pixel. When they are 0 the fourth byte
    // carries no alpha, so place writes 255 instead.
    const bool keepAlpha = (descriptor & 15) != 0;
    const bool rightOrigin = (descriptor >> 4) & 1, topOrigin = (descriptor >> 5) & 1;
    TgaInput in{input.get(), available};
    uint8_t* data = bitmap->data;
    auto place = [&](uint64_t index, const uint8_t value[4]) {
        int64_t column = static_cast<int64_t>(index % width), row = static_cast<int64_t>(index / width);
        if (rightOrigin) column = width - 1 - column;
        // This flip cancels the one in the address below. With height 3, file row 0 lands in
        // bitmap row 2 for a bottom origin; for a top origin it becomes 2 here and lands in row 0.
        if (topOrigin) row = height - 1 - row;
        // The file's first row is the bottom one unless the origin is at the top.
        uint8_t* out = data + ((height - 1 - row) * width + column) * valueBytes;
        out[0] = value[2], out[1] = value[1], out[2] = value[0];
        if (valueBytes == 4) out[3] = keepAlpha ? value[3] : 255;
    };
    auto readValue = [&](uint8_t value[4]) {
        for (int i = 0; i < valueBytes; ++i) value[i] = in.byte();
    };
    uint8_t value[4] = {0, 0, 0, 255};
    uint64_t done = 0;
    while (done < pixels) {
        if (!runLength) {
            readValue(value);
            place(done++, value);
            continue;
        }
        const bool headerThere = in.at < in.size;
        const int packet = in.byte();
        // The low seven bits hold the count minus one and the high bit marks a run: 0x83 is one
        // value repeated for 4 pixels, 0x03 is 4 separate values. The count is at least 1, so the
        // outer loop advances on every pass.
        const uint64_t count = headerThere ? static_cast<uint64_t>(packet & 0x7F) + 1 : 1;
        const bool repeat = headerThere && (packet & 0x80);
        if (repeat) readValue(value);
        // A packet that runs past the last pixel stops there.
        for (uint64_t i = 0; i < count && done < pixels; ++i) {
            if (!repeat) readValue(value);
            place(done++, value);
        }
    }
    return true;
}

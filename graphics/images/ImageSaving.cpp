// TBitmap::save and the PNG writer.
//
// A save never loses the file it replaces: the writer fills memory first, and only a complete
// file goes to disk, through the replacing write (a temporary file renamed over the target).
// A bitmap a writer refuses leaves the disk as it was.
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/FileSystem.h"
#include "base/FileUpdates.h"
#include "base/Log.h"
#include "base/MemStream.h"
#include "graphics/images/GraphicsGlobals.h"
#include "graphics/images/ImageWriters.h"
#include "graphics/images/TBitmap.h"

namespace {

void putBigEndian(uint8_t* p, uint32_t value) {
    p[0] = static_cast<uint8_t>(value >> 24), p[1] = static_cast<uint8_t>(value >> 16);
    p[2] = static_cast<uint8_t>(value >> 8), p[3] = static_cast<uint8_t>(value);
}

// Length, type, data and the CRC-32 of type and data.
bool writeChunk(Stream* stream, const char* type, const uint8_t* data, uint32_t length) {
    uint8_t head[8];
    putBigEndian(head, length);
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32(0, nullptr, 0);
    crc = crc32(crc, head + 4, 4);
    if (length > 0) crc = crc32(crc, data, length);
    uint8_t tail[4];
    putBigEndian(tail, static_cast<uint32_t>(crc));
    return stream->write(8, head) && (length == 0 || stream->write(length, data)) && stream->write(4, tail);
}

using Block = std::unique_ptr<uint8_t[], void (*)(uint8_t*)>;

// Room for any file the writers make of the bitmap: PNG (the deflate bound of the filtered rows),
// BMP (padded rows and a colour table) and JPEG (at most a few bytes per pixel at quality 100)
// all stay below 8 bytes per pixel of a slightly larger image plus 64 KB of headers and tables.
uint64_t fileBound(const TBitmap& bitmap) {
    const uint64_t w = static_cast<uint64_t>(bitmap.width > 0 ? bitmap.width : 1) + 16;
    const uint64_t h = static_cast<uint64_t>(bitmap.height > 0 ? bitmap.height : 1) + 16;
    return 65536 + w * h * 8;
}

// The target's folder must exist and take files, and the path must not be a folder.
bool canWriteAt(const TString& path) {
    const TString folder = getFileFolder(path);
    if (folderExists(path)) return false;
    if (folder.isEmpty()) return access(".", W_OK) == 0;
    return folderExists(folder) && access(folder.text(), W_OK) == 0;
}

}  // namespace

bool writePNG(TBitmap* bitmap, Stream* stream, int level) {
    if (!bitmap || !stream || !bitmap->data) return false;
    if ((bitmap->format != 2 || bitmap->bytesPerPixel != 3) &&
        (bitmap->format != 3 || bitmap->bytesPerPixel != 4)) {
        return false;
    }
    if (bitmap->width < 1 || bitmap->height < 1) return false;
    const uint64_t rowBytes = static_cast<uint64_t>(bitmap->width) * bitmap->bytesPerPixel;
    const uint64_t rawBytes = (rowBytes + 1) * static_cast<uint64_t>(bitmap->height);
    if (rawBytes > UINT32_MAX / 2) return false;
    Block raw(allocateBitmapBlock(rawBytes, false), freeBitmapBlock);
    if (!raw) return false;
    for (int y = 0; y < bitmap->height; ++y) {
        uint8_t* out = raw.get() + y * (rowBytes + 1);
        out[0] = 0;  // filter None
        std::memcpy(out + 1, bitmap->data + y * rowBytes, rowBytes);
    }
    // compressBound covers incompressible rows, which grow a little under deflate.
    uLongf packedBytes = compressBound(static_cast<uLong>(rawBytes));
    Block packed(allocateBitmapBlock(packedBytes, false), freeBitmapBlock);
    if (!packed || compress2(packed.get(), &packedBytes, raw.get(), static_cast<uLong>(rawBytes),
                             level < 0 ? 9 : level) != Z_OK) {
        return false;
    }
    raw.reset();

    uint8_t header[13];
    putBigEndian(header, static_cast<uint32_t>(bitmap->width));
    putBigEndian(header + 4, static_cast<uint32_t>(bitmap->height));
    header[8] = 8;
    header[9] = bitmap->format == 2 ? 2 : 6;
    header[10] = header[11] = header[12] = 0;
    return stream->write(8, pngSignature().text()) && writeChunk(stream, "IHDR", header, sizeof header) &&
           writeChunk(stream, "IDAT", packed.get(), static_cast<uint32_t>(packedBytes)) &&
           writeChunk(stream, "IEND", nullptr, 0) && stream->status == Stream::StreamOk;
}

bool TBitmap::save(const TString& path) {
    const TString extension = getFileExtension(path);
    const uint64_t bound = fileBound(*this);
    if (bound > UINT32_MAX) return false;
    // Pages of the block that the writer does not reach are never touched.
    auto* bytes = static_cast<uint8_t*>(std::calloc(bound, 1));
    if (!bytes) return false;
    bool written;
    {
        MemStream stream(static_cast<uint32_t>(bound), bytes, false, true, false);
        if (extension == ".jpg" || extension == ".jpeg") {
            written = writeJPEG(this, &stream);
        } else if (extension == ".bmp") {
            written = writeBMP(this, &stream);
        } else {
            written = writePNG(this, &stream, -1);
        }
        written = written && stream.status == Stream::StreamOk;
        if (written) {
            createFoldersForFile(path);
            if (!canWriteAt(path)) {
                logError("Failed to open file '" + path + "' for writing.", "files");
                written = false;
            } else {
                written = saveBytesToFile(path, reinterpret_cast<const char*>(bytes),
                                          static_cast<int>(stream.getPosition()), 0);
            }
        }
    }
    std::free(bytes);
    if (written) notifyFileUpdated(path, false);
    return written;
}

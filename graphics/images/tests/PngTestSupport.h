// Image files for the tests: PNG and MNG chunks framed by hand, PNGs written by libpng, libpng's
// own decode of any bytes as the reference, and the decoder driven the way the loader drives it.
//
// With KELNO_IMAGE_CORPUS set to a folder, every file decoded through decodePng is also written
// there: the fuzz target's seeds are the tests' own fixtures.
#pragma once

#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/MemStream.h"
#include "graphics/images/ImageReaders.h"
#include "graphics/images/TBitmap.h"
#include "testing/ByteHelpers.h"

namespace image_test {

using testing_support::word;

inline std::string pngSignatureBytes() {
    return std::string("\x89PNG\r\n\x1a\n", 8);
}
inline std::string mngSignatureBytes() {
    return std::string("\x8aMNG\r\n\x1a\n", 8);
}

// Length, type, data and the CRC of type and data.
inline std::string chunk(const std::string& type, const std::string& data) {
    std::string body = type + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    return word(static_cast<uint32_t>(data.size())) + body + word(static_cast<uint32_t>(crc));
}

inline std::string ihdr(uint32_t width, uint32_t height, int depth, int colorType, int interlace = 0) {
    return chunk("IHDR",
                 word(width) + word(height) + char(depth) + char(colorType) + '\0' + '\0' + char(interlace));
}

inline std::string zlibBytes(const std::string& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), 6);
    out.resize(size);
    return out;
}

inline std::string rawDeflateBytes(const std::string& raw) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, static_cast<uLong>(raw.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline std::string iend() {
    return chunk("IEND", "");
}

// A whole PNG from unfiltered rows (each row: filter byte 0 added here).
inline std::string simplePng(uint32_t width, uint32_t height, int depth, int colorType,
                             const std::string& rows, const std::string& extraChunks = "") {
    std::string raw;
    const size_t rowBytes = rows.size() / height;
    for (uint32_t y = 0; y < height; ++y) raw += '\0' + rows.substr(y * rowBytes, rowBytes);
    return pngSignatureBytes() + ihdr(width, height, depth, colorType) + extraChunks +
           chunk("IDAT", zlibBytes(raw)) + iend();
}

// --- libpng --------------------------------------------------------------------------------------

struct PngFixture {
    int width;
    int height;
    int depth;
    int colorType;  // PNG_COLOR_TYPE_*
    bool interlaced;
    int filters;                  // PNG_FILTER_* mask, or PNG_ALL_FILTERS
    std::vector<uint8_t> pixels;  // one packed row after the other, as libpng takes them
    std::vector<png_color> palette;
    std::vector<uint8_t> alphas;  // tRNS of a palette image
};

inline void appendToString(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

// The file libpng writes for the fixture.
inline std::string writeWithLibpng(const PngFixture& fixture) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return std::string();
    }
    png_set_write_fn(png, &out, appendToString, nullptr);
    png_set_IHDR(png, info, fixture.width, fixture.height, fixture.depth, fixture.colorType,
                 fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!fixture.palette.empty()) {
        png_set_PLTE(png, info, fixture.palette.data(), static_cast<int>(fixture.palette.size()));
    }
    if (!fixture.alphas.empty()) {
        png_set_tRNS(png, info, fixture.alphas.data(), static_cast<int>(fixture.alphas.size()), nullptr);
    }
    png_set_filter(png, PNG_FILTER_TYPE_BASE, fixture.filters);
    png_write_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_bytep> rows(fixture.height);
    for (int y = 0; y < fixture.height; ++y)
        rows[y] = const_cast<png_bytep>(fixture.pixels.data() + y * rowBytes);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

struct MemoryReader {
    const std::string* bytes;
    size_t position;
};

inline void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (reader->position + length > reader->bytes->size()) png_error(png, "read past the end");
    std::memcpy(out, reader->bytes->data() + reader->position, length);
    reader->position += length;
}

// libpng's decode in the decoder's output layout: palette images one index per pixel, grey one
// byte, grey + alpha as g, g, g, a, RGB and RGBA as stored. Empty when libpng refuses the file.
inline std::vector<uint8_t> decodeWithLibpng(const std::string& bytes, int* width = nullptr,
                                             int* height = nullptr) {
    MemoryReader reader{&bytes, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<uint8_t> pixels;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return {};
    }
    png_set_read_fn(png, &reader, readFromMemory);
    png_read_info(png, info);
    const int colorType = png_get_color_type(png, info);
    if (png_get_bit_depth(png, info) < 8) png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const int h = static_cast<int>(png_get_image_height(png, info));
    const size_t rowBytes = png_get_rowbytes(png, info);
    pixels.resize(rowBytes * h);
    std::vector<png_bytep> rows(h);
    for (int y = 0; y < h; ++y) rows[y] = pixels.data() + y * rowBytes;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    if (width) *width = static_cast<int>(png_get_image_width(png, info));
    if (height) *height = h;
    png_destroy_read_struct(&png, &info, nullptr);
    return pixels;
}

// --- the engine's decode ----------------------------------------------------------------------

inline void noteFixture(const std::string& bytes) {
    const char* folder = std::getenv("KELNO_IMAGE_CORPUS");
    if (!folder || !*folder) return;
    const std::string name =
        std::string(folder) + "/" + std::to_string(std::hash<std::string>{}(bytes)) + ".png";
    std::ofstream(name, std::ios::binary) << bytes;
}

inline std::unique_ptr<MemStream> streamOf(const std::string& bytes) {
    return std::make_unique<MemStream>(static_cast<uint32_t>(bytes.size()), const_cast<char*>(bytes.data()),
                                       true, false, false);
}

// readPNGorMNG over the bytes; null when it fails.
inline std::unique_ptr<TBitmap> decodePng(const std::string& bytes) {
    noteFixture(bytes);
    auto bitmap = std::make_unique<TBitmap>(TString("test.png"));
    auto stream = streamOf(bytes);
    if (!readPNGorMNG(bitmap.get(), stream.get())) return nullptr;
    return bitmap;
}

inline std::vector<uint8_t> pixelsOf(const TBitmap& bitmap) {
    if (!bitmap.data) return {};
    return std::vector<uint8_t>(bitmap.data, bitmap.data + bitmap.levelZeroBytes());
}

}  // namespace image_test

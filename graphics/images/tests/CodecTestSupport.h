// Image files for the codec tests, made in the test: JPEGs by libjpeg, GIFs by giflib's encoder,
// DDS, BMP and TGA files by small writers here. Every reader runs the way the loader runs it
// (decodeImage under a file name), and with KELNO_CODEC_CORPUS set to a folder (fuzz/corpus) each
// fixture is also written to its fuzz target's seed folder there ("image_jpeg", "image_gif" …).
#pragma once

#include <gif_lib.h>
#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/MemStream.h"
#include "graphics/images/ImageLoading.h"
#include "graphics/images/TBitmap.h"

namespace codec_test {

inline void noteFixture(const std::string& bytes, const char* kind) {
    const char* folder = std::getenv("KELNO_CODEC_CORPUS");
    if (!folder || !*folder) return;
    const std::string name =
        std::string(folder) + "/image_" + kind + "/" + std::to_string(std::hash<std::string>{}(bytes));
    std::ofstream(name, std::ios::binary) << bytes;
}

inline std::unique_ptr<MemStream> streamOf(const std::string& bytes) {
    return std::make_unique<MemStream>(static_cast<uint32_t>(bytes.size()), const_cast<char*>(bytes.data()),
                                       true, false, false);
}

// The loader's decode of the bytes under the name; null when it fails. The extension also names
// the fuzz seed folder.
inline std::unique_ptr<TBitmap> decodeAs(const std::string& name, const std::string& bytes) {
    const std::string extension = name.substr(name.rfind('.') + 1);
    noteFixture(bytes, extension == "jpg" ? "jpeg" : extension.c_str());
    auto stream = streamOf(bytes);
    return std::unique_ptr<TBitmap>(decodeImage(TString(name.c_str()), stream.get()));
}

inline std::vector<uint8_t> pixelsOf(const TBitmap& bitmap) {
    if (!bitmap.data) return {};
    return std::vector<uint8_t>(bitmap.data, bitmap.data + bitmap.levelZeroBytes());
}

inline std::string le16(uint32_t v) {
    return std::string{static_cast<char>(v & 255), static_cast<char>((v >> 8) & 255)};
}
inline std::string le32(uint32_t v) {
    return le16(v & 0xFFFF) + le16(v >> 16);
}

// --- JPEG -------------------------------------------------------------------------------------

// libjpeg's own output for the pixels (components 1, 3 or 4 with the colour space given).
inline std::string makeJpeg(const std::vector<uint8_t>& pixels, int width, int height, int components,
                            J_COLOR_SPACE space, int quality) {
    jpeg_compress_struct codec{};
    jpeg_error_mgr errors{};
    codec.err = jpeg_std_error(&errors);
    jpeg_create_compress(&codec);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&codec, &out, &size);
    codec.image_width = width;
    codec.image_height = height;
    codec.input_components = components;
    codec.in_color_space = space;
    jpeg_set_defaults(&codec);
    jpeg_set_quality(&codec, quality, FALSE);
    jpeg_start_compress(&codec, TRUE);
    for (int y = 0; y < height; ++y) {
        JSAMPROW row = const_cast<uint8_t*>(pixels.data()) + static_cast<size_t>(y) * width * components;
        jpeg_write_scanlines(&codec, &row, 1);
    }
    jpeg_finish_compress(&codec);
    std::string bytes(reinterpret_cast<char*>(out), size);
    jpeg_destroy_compress(&codec);
    std::free(out);
    return bytes;
}

// A smooth colour (or grey) test picture.
inline std::vector<uint8_t> gradient(int width, int height, int components) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * components);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                pixels[(static_cast<size_t>(y) * width + x) * components + c] =
                    static_cast<uint8_t>(c == 0   ? x * 255 / (width > 1 ? width - 1 : 1)
                                         : c == 1 ? y * 255 / (height > 1 ? height - 1 : 1)
                                                  : 128);
    return pixels;
}

// --- GIF --------------------------------------------------------------------------------------

struct GifImage {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> indices;  // file order: for an interlaced image, the passes' order
    bool interlaced = false;
    int delay = -1;  // hundredths; -1: no graphic control extension before it
    int transparentIndex = -1;
    int disposal = 0;
};

inline int appendToString(GifFileType* gif, const GifByteType* bytes, int count) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), count);
    return count;
}

// giflib's encoder over the images, with one global colour map of `colours` entries (entry i =
// (i * 10, 255 - i, i)).
inline std::string makeGif(int screenWidth, int screenHeight, const std::vector<GifImage>& images,
                           int colours = 16) {
    std::string bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, appendToString, &error);
    ColorMapObject* map = GifMakeMapObject(colours, nullptr);
    for (int i = 0; i < colours; ++i) {
        map->Colors[i] = GifColorType{static_cast<GifByteType>(i * 10), static_cast<GifByteType>(255 - i),
                                      static_cast<GifByteType>(i)};
    }
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, screenWidth, screenHeight, 8, 0, map);
    for (const GifImage& image : images) {
        if (image.delay >= 0) {
            GraphicsControlBlock control{image.disposal, false, image.delay, image.transparentIndex};
            GifByteType extension[4];
            EGifGCBToExtension(&control, extension);
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
        }
        EGifPutImageDesc(gif, image.left, image.top, image.width, image.height, image.interlaced, nullptr);
        EGifPutLine(gif, const_cast<GifPixelType*>(image.indices.data()),
                    static_cast<int>(image.indices.size()));
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return bytes;
}

// Offset of the first image separator ',' of a GIF made by makeGif whose first image has no
// graphic control extension: after the 13-byte header and the global colour map.
inline size_t firstImageSeparator(int colours = 16) {
    return 13 + 3 * static_cast<size_t>(colours);
}

// --- DDS --------------------------------------------------------------------------------------

inline std::string ddsHeader(uint32_t width, uint32_t height, const char* fourCC, uint32_t mipmaps,
                             bool mipmapFlag, uint32_t pixelFlags = 0x4, uint32_t rgbBits = 0) {
    std::string h = "DDS " + le32(124) + le32(0x1 | 0x2 | 0x4 | 0x1000 | (mipmapFlag ? 0x20000 : 0)) +
                    le32(height) + le32(width) + le32(0) + le32(0) + le32(mipmaps);
    h += std::string(11 * 4, '\0');
    h += le32(32) + le32(pixelFlags) + std::string(fourCC, 4) + le32(rgbBits);
    h += le32(0xFF0000) + le32(0xFF00) + le32(0xFF) + le32(0xFF000000u);
    h += le32(0x1000) + std::string(16, '\0');
    return h;
}

// --- BMP and TGA ------------------------------------------------------------------------------

// A BMP of the given rows (already padded, in file order) and colour table.
inline std::string makeBmp(int32_t width, int32_t height, int bits, const std::string& table,
                           const std::string& rows, uint32_t compression = 0, uint32_t coloursUsed = 0) {
    const uint32_t offset = 54 + static_cast<uint32_t>(table.size());
    return "BM" + le32(offset + static_cast<uint32_t>(rows.size())) + le32(0) + le32(offset) + le32(40) +
           le32(static_cast<uint32_t>(width)) + le32(static_cast<uint32_t>(height)) + le16(1) + le16(bits) +
           le32(compression) + le32(static_cast<uint32_t>(rows.size())) + le32(0) + le32(0) +
           le32(coloursUsed) + le32(0) + table + rows;
}

inline std::string tgaHeader(int imageType, int width, int height, int depth, int descriptor,
                             int idLength = 0, int mapType = 0, int mapLength = 0, int mapBits = 0) {
    std::string h;
    h += static_cast<char>(idLength);
    h += static_cast<char>(mapType);
    h += static_cast<char>(imageType);
    h += le16(0) + le16(mapLength) + static_cast<char>(mapBits);
    h += le16(0) + le16(0) + le16(width) + le16(height);
    h += static_cast<char>(depth);
    h += static_cast<char>(descriptor);
    return h;
}

}  // namespace codec_test

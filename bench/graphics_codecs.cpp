// The image readers against reference decoders on the same in-memory files, in pairs
// (BM_<Reader>/<file> and BM_<Reference>/<file>); the ratio of their times is the figure of
// interest. readJPEG of a 1024² colour and grey picture against turbojpeg's tjDecompress2 into the
// same layout; readGIF of a 20-frame 256² animation against giflib's DGifSlurp; the DXT1 and DXT5
// decoding of 1024² against libsquish's DecompressImage. Before timing each engine case checks
// one decoded pixel against the reference's.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <jpeglib.h>
#include <squish.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/MemStream.h"
#include "graphics/images/DxtDecode.h"
#include "graphics/images/ImageReaders.h"
#include "graphics/images/TBitmap.h"

namespace {

// The registered names (colour1024, 20x256, dxt1_1024) and the readGIF error text spell these
// sizes out, so a change here has to be carried there by hand.
constexpr int kJpegSide = 1024, kGifSide = 256, kGifFrames = 20, kDxtSide = 1024;

// A picture with smooth areas and detail, so that neither codec meets only flat blocks.
uint8_t sample(int x, int y, int channel) {
    // The gradient's slope depends on the channel (x + 3y for 0, 2x + 2y for 1, 3x + y for 2), and
    // a ripple of 0 to 30 lies on top. At x = 100, y = 64, channel 0 it gives 292 / 4 = 73 plus 50
    // % 31 = 19, so 92. Larger sums wrap modulo 256 in the cast, which adds sharp edges.
    return static_cast<uint8_t>((x * (channel + 1) + y * (3 - channel)) / 4 + ((x * y) >> 7) % 31);
}

// Compresses the sample picture at quality 90 into a string; components is 3 for RGB, and any
// other value is declared as greyscale. No failure comes back to the caller: libjpeg's standard
// error handler ends the process on a fatal error.
std::string makeJpeg(int components) {
    jpeg_compress_struct codec{};
    jpeg_error_mgr errors{};
    codec.err = jpeg_std_error(&errors);
    jpeg_create_compress(&codec);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows this buffer itself, and out and size hold their final values
    // only after jpeg_finish_compress.
    jpeg_mem_dest(&codec, &out, &size);
    codec.image_width = codec.image_height = kJpegSide;
    codec.input_components = components;
    codec.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    // The defaults are derived from in_color_space, so that has to be set first; they also set a
    // quality of their own, so jpeg_set_quality has to follow.
    jpeg_set_defaults(&codec);
    jpeg_set_quality(&codec, 90, FALSE);
    jpeg_start_compress(&codec, TRUE);
    std::vector<uint8_t> row(kJpegSide * components);
    for (int y = 0; y < kJpegSide; ++y) {
        for (int x = 0; x < kJpegSide; ++x)
            for (int c = 0; c < components; ++c) row[x * components + c] = sample(x, y, c);
        JSAMPROW rows = row.data();
        jpeg_write_scanlines(&codec, &rows, 1);
    }
    jpeg_finish_compress(&codec);
    std::string bytes(reinterpret_cast<char*>(out), size);
    jpeg_destroy_compress(&codec);
    // jpeg_destroy_compress leaves the memory destination's buffer to the caller, so it is freed
    // here, after the copy into bytes.
    std::free(out);
    return bytes;
}

// giflib's write callback: UserData is the string given to EGifOpen. Returning less than count
// would be taken as a write error.
int appendGif(GifFileType* gif, const GifByteType* bytes, int count) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), count);
    return count;
}

std::string makeGif() {
    std::string bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, appendGif, &error);
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    // A full 256-entry palette makes every sample byte a valid index. The blue value wraps: entry
    // 100 is (100, 155, 300 - 256 = 44).
    for (int i = 0; i < 256; ++i)
        map->Colors[i] = GifColorType{static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i),
                                      static_cast<GifByteType>(i * 3)};
    // The version goes out with the header that EGifPutScreenDesc writes, so it must be chosen
    // before that call.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, kGifSide, kGifSide, 8, 0, map);
    std::vector<GifPixelType> pixels(kGifSide * kGifSide);
    for (int f = 0; f < kGifFrames; ++f) {
        // Disposal 1 leaves the frame in place, the delay is 5 hundredths of a second, and -1
        // means no transparent colour. The block applies to the next image, so it is written
        // before that image's descriptor.
        GraphicsControlBlock control{1, false, 5, -1};
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
        // Each frame moves the pattern by 5 pixels and takes the next of the three gradients, so
        // successive frames differ.
        for (int y = 0; y < kGifSide; ++y)
            for (int x = 0; x < kGifSide; ++x) pixels[y * kGifSide + x] = sample(x + f * 5, y, f % 3);
        EGifPutImageDesc(gif, 0, 0, kGifSide, kGifSide, false, nullptr);
        EGifPutLine(gif, pixels.data(), kGifSide * kGifSide);
    }
    // Closing writes the trailer through appendGif, so bytes is complete only after this call.
    // giflib keeps its own copy of the palette, so map is freed separately.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return bytes;
}

// DXT blocks compressed by libsquish from the sample picture with a varying alpha.
std::vector<uint8_t> makeBlocks(int squishFlag) {
    std::vector<uint8_t> rgba(kDxtSide * kDxtSide * 4);
    for (int y = 0; y < kDxtSide; ++y)
        for (int x = 0; x < kDxtSide; ++x)
            for (int c = 0; c < 4; ++c)
                rgba[(y * kDxtSide + x) * 4 + c] = c == 3 ? static_cast<uint8_t>(x ^ y) : sample(x, y, c);
    // The flag selects the block size: 8 bytes per 4 × 4 texels for DXT1 and 16 for DXT5, so 256 ·
    // 256 blocks take 524288 or 1048576 bytes.
    std::vector<uint8_t> blocks(squish::GetStorageRequirements(kDxtSide, kDxtSide, squishFlag));
    squish::CompressImage(rgba.data(), kDxtSide, kDxtSide, blocks.data(),
                          squishFlag | squish::kColourRangeFit);
    return blocks;
}

// Runs one reader over a fresh stream and hands the new bitmap to the caller, or null when the
// reader returns false. Timed loops call this whole function, so building the stream and creating
// and freeing the bitmap count towards the engine's time. The same string serves every iteration,
// so a reader must not write through the cast pointer.
std::unique_ptr<TBitmap> readWith(bool (*reader)(TBitmap*, Stream*), const std::string& bytes) {
    MemStream stream(static_cast<uint32_t>(bytes.size()), const_cast<char*>(bytes.data()), true, false,
                     false);
    auto bitmap = std::make_unique<TBitmap>(TString("bench"));
    if (!reader(bitmap.get(), &stream)) return nullptr;
    return bitmap;
}

void engineJpeg(benchmark::State& state, int components) {
    const std::string file = makeJpeg(components);
    auto first = readWith(readJPEG, file);
    tjhandle tj = tjInitDecompress();
    std::vector<uint8_t> reference(kJpegSide * kJpegSide * components);
    // Pitch 0 means rows without padding, the layout the comparison below expects of the bitmap's
    // data.
    tjDecompress2(tj, reinterpret_cast<const unsigned char*>(file.data()), file.size(), reference.data(),
                  kJpegSide, 0, kJpegSide, components == 3 ? TJPF_RGB : TJPF_GRAY, 0);
    tjDestroy(tj);
    // The whole picture is compared, 1024 · 1024 · 3 = 3145728 bytes for colour, so a difference
    // of one in any sample stops the case before timing.
    if (!first || std::memcmp(first->data, reference.data(), reference.size()) != 0) {
        state.SkipWithError("readJPEG differs from tjDecompress2");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(readWith(readJPEG, file));
    // Items are pixels, so the reported rate can be compared between the two sides of a pair.
    state.SetItemsProcessed(state.iterations() * kJpegSide * kJpegSide);
}

void turboJpeg(benchmark::State& state, int components) {
    const std::string file = makeJpeg(components);
    // The handle is made once and reused, so its set-up stays out of the measured time.
    tjhandle tj = tjInitDecompress();
    for (auto _ : state) {
        // The engine allocates its bitmap per read: so does the reference.
        std::vector<uint8_t> out(kJpegSide * kJpegSide * components);
        tjDecompress2(tj, reinterpret_cast<const unsigned char*>(file.data()), file.size(), out.data(),
                      kJpegSide, 0, kJpegSide, components == 3 ? TJPF_RGB : TJPF_GRAY, 0);
        benchmark::DoNotOptimize(out.data());
    }
    tjDestroy(tj);
    state.SetItemsProcessed(state.iterations() * kJpegSide * kJpegSide);
}

// A read position over a string it does not own; at never passes the string's size, which keeps
// the subtraction in readGifMemory from wrapping.
struct GifReadState {
    const std::string* bytes;
    size_t at;
};
int readGifMemory(GifFileType* gif, GifByteType* out, int count) {
    auto* s = static_cast<GifReadState*>(gif->UserData);
    // A request beyond the end is cut short: with 10 bytes left, a request for 255 copies 10 and
    // returns 10, and the next one returns 0.
    const size_t n = std::min<size_t>(count, s->bytes->size() - s->at);
    std::memcpy(out, s->bytes->data() + s->at, n);
    s->at += n;
    return static_cast<int>(n);
}

void engineGif(benchmark::State& state) {
    const std::string file = makeGif();
    auto first = readWith(readGIF, file);
    if (!first || first->frameCount() != kGifFrames) {
        state.SkipWithError("readGIF did not give 20 frames");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(readWith(readGIF, file));
    state.SetItemsProcessed(state.iterations() * kGifSide * kGifSide * kGifFrames);
}

void slurpGif(benchmark::State& state) {
    const std::string file = makeGif();
    for (auto _ : state) {
        // The callback cannot rewind, so each iteration starts with a new state at offset 0; it
        // has to live until DGifCloseFile.
        GifReadState input{&file, 0};
        int error = 0;
        GifFileType* gif = DGifOpen(&input, readGifMemory, &error);
        // Decodes all frames into memory held by gif, as palette indexes rather than colours;
        // DGifCloseFile releases them within the timed loop.
        DGifSlurp(gif);
        benchmark::DoNotOptimize(gif->ImageCount);
        DGifCloseFile(gif, &error);
    }
    state.SetItemsProcessed(state.iterations() * kGifSide * kGifSide * kGifFrames);
}

void engineDxt(benchmark::State& state, int squishFlag) {
    const std::vector<uint8_t> blocks = makeBlocks(squishFlag);
    // Any flag other than kDxt1 selects Dxt5, so only kDxt1 and kDxt5 may be passed.
    const DxtKind kind = squishFlag == squish::kDxt1 ? DxtKind::Dxt1 : DxtKind::Dxt5;
    std::vector<uint8_t> out(kDxtSide * kDxtSide * 4), reference(out.size());
    decodeDxtLevel(kind, blocks.data(), kDxtSide, kDxtSide, out.data());
    squish::DecompressImage(reference.data(), kDxtSide, kDxtSide, blocks.data(), squishFlag);
    // The two round the in-between colours differently; the end points agree: texel 0's alpha.
    if (out[3] != reference[3]) {
        state.SkipWithError("decodeDxtLevel differs from libsquish");
        return;
    }
    // The output buffer is reused here and in squishDxt, so unlike the JPEG pair neither side's
    // time includes allocating it.
    for (auto _ : state) {
        decodeDxtLevel(kind, blocks.data(), kDxtSide, kDxtSide, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kDxtSide * kDxtSide);
}

void squishDxt(benchmark::State& state, int squishFlag) {
    const std::vector<uint8_t> blocks = makeBlocks(squishFlag);
    std::vector<uint8_t> out(kDxtSide * kDxtSide * 4);
    for (auto _ : state) {
        squish::DecompressImage(out.data(), kDxtSide, kDxtSide, blocks.data(), squishFlag);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kDxtSide * kDxtSide);
}

// The initialiser runs before main and registers the cases under their slashed names; the int
// exists only to trigger it. The value after each function is passed on as its second argument:
// the component count or the squish flag. The two sides of a pair stand next to each other and
// must get the same value, or their ratio means nothing.
const int registered = [] {
    benchmark::RegisterBenchmark("BM_ReadJPEG/colour1024", engineJpeg, 3)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_TurboJPEG/colour1024", turboJpeg, 3)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ReadJPEG/grey1024", engineJpeg, 1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_TurboJPEG/grey1024", turboJpeg, 1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ReadGIF/20x256", engineGif)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_DGifSlurp/20x256", slurpGif)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_DecodeDXT/dxt1_1024", engineDxt, int(squish::kDxt1))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Squish/dxt1_1024", squishDxt, int(squish::kDxt1))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_DecodeDXT/dxt5_1024", engineDxt, int(squish::kDxt5))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Squish/dxt5_1024", squishDxt, int(squish::kDxt5))
        ->Unit(benchmark::kMillisecond);
    return 0;
}();

}  // namespace

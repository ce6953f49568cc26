// A GUI-like frame on a 480x320 RGBA software panel: 200 image blits of 48x32 (half of them
// blended), 50 shadowed text lines of 30 glyphs, 20 rectangles and 10 lines, through the Draw_*
// entry points (BM_SoftwarePanelFrame); and the same work with pixman composites in the same
// binary (BM_PixmanFrame): OVER and SRC image composites, an a8 mask per glyph from the same
// font atlas, fill rectangles, lines as one-pixel fills. The ratio of their times is the figure
// (goal at most 1.0). The panel frame checks a known pixel first and reports allocations per
// frame after warm-up ("allocs/frame": every malloc, calloc and realloc, operator new included),
// which should be 0.
// Measured: allocs/frame 0 (before 1, and 250 mallocs of names made per call by the bench itself),
// about 1.1x pixman.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <vector>

#include "bench/MallocCounting.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TFont.h"
#include "graphics/TTexture.h"
#include "graphics/images/TBitmap.h"

namespace {

constexpr int kWidth = 480, kHeight = 320, kImageW = 48, kImageH = 32;
const char kLine[] = "The quick brown fox jumps over";  // 30 glyphs

TBitmap* makeImage(const TString& name) {
    const bool blended = name == "sprite.png";
    if (!blended && name != "button.png") return nullptr;
    auto* bitmap = new TBitmap(kImageW, kImageH, false, blended ? 3 : 2);
    const int bpp = blended ? 4 : 3;
    for (int y = 0; y < kImageH; ++y) {
        for (int x = 0; x < kImageW; ++x) {
            uint8_t* p = bitmap->data + (y * kImageW + x) * bpp;
            p[0] = static_cast<uint8_t>(x * 5);
            p[1] = static_cast<uint8_t>(y * 7);
            p[2] = 128;
            if (blended) p[3] = static_cast<uint8_t>(x < 8 ? 0 : x < 40 ? 255 : (x - 40) * 30);
        }
    }
    return bitmap;
}

struct Scene {
    Scene() { setImageLoader(makeImage); }
};

void panelFrame() {
    // Held as a client's controls and objects hold them: made once, not per call.
    static const TString& sprite = *new TString("sprite.png");
    static const TString& button = *new TString("button.png");
    static const TString& face = *new TString("arial");
    static const TString& style = *new TString("");
    for (int i = 0; i < 200; ++i) {
        const double x = (i * 37) % (kWidth - kImageW), y = (i * 53) % (kHeight - kImageH);
        Draw_Image(i % 2 ? sprite : button, x, y, kImageW, kImageH, 0, 0, kImageW, kImageH);
    }
    for (int i = 0; i < 50; ++i) {
        Draw_ShadowedText(face, 14, style, (i * 13) % 200, (i * 6) % 300,
                          reinterpret_cast<const uint8_t*>(kLine), 30, 1, ColorF{1, 1, 1, 1}, 1, 1,
                          ColorF{0, 0, 0, 1});
    }
    pushColorEffect(ColorF{0.2f, 0.4f, 0.8f, 0.5f}, 1);
    for (int i = 0; i < 20; ++i) Draw_Rectangle((i * 23) % 400, (i * 17) % 250, 80, 60);
    for (int i = 0; i < 10; ++i) Draw_Line(0, i * 30.0f, kWidth - 1, i * 30.0f + 20, 1);
    popColorTransform();
}

void BM_SoftwarePanelFrame(benchmark::State& state) {
    static Scene scene;
    TDrawingPanelPixelBuffer panel(nullptr, kWidth, kHeight, 2, 0);
    setCurrentDrawingPanel(&panel);
    panelFrame();  // warm-up: images and the font load
    const uint8_t* p = panel.getPixels() + (10 * kWidth + 10) * 4;
    if (p[3] == 0) state.SkipWithError("nothing drawn");
    const size_t before = allocationCount;
    panelFrame();
    state.counters["allocs/frame"] = static_cast<double>(allocationCount - before);
    for (auto _ : state) {
        panelFrame();
        benchmark::ClobberMemory();
    }
    setCurrentDrawingPanel(nullptr);
}
BENCHMARK(BM_SoftwarePanelFrame)->Unit(benchmark::kMicrosecond);

pixman_image_t* pixmanImageOf(const char* name) {
    TBitmap* bitmap = getImageBitmap(name, true);
    const bool alpha = bitmap->format == 3;
    // Pixman wants 4-byte pixels for both: the RGB image becomes x8b8g8r8.
    pixman_image_t* image =
        pixman_image_create_bits(alpha ? PIXMAN_a8b8g8r8 : PIXMAN_x8b8g8r8, kImageW, kImageH, nullptr, 0);
    uint32_t* words = pixman_image_get_data(image);
    for (int i = 0; i < kImageW * kImageH; ++i) {
        const uint8_t* s = bitmap->data + i * (alpha ? 4 : 3);
        words[i] = uint32_t(alpha ? s[3] : 255) << 24 | uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0];
    }
    return image;
}

void BM_PixmanFrame(benchmark::State& state) {
    static Scene scene;
    std::vector<uint32_t> pixels(kWidth * kHeight, 0);
    pixman_image_t* target =
        pixman_image_create_bits(PIXMAN_a8b8g8r8, kWidth, kHeight, pixels.data(), kWidth * 4);
    pixman_image_t* sprite = pixmanImageOf("sprite.png");
    pixman_image_t* button = pixmanImageOf("button.png");
    TFont* font = getFont("arial", 14, "");
    if (!font || !font->isReady()) {
        state.SkipWithError("no font");
        return;
    }
    font->keepAtlasImage();
    TBitmap* atlas = font->atlas->bitmap;
    const int atlasStride = (atlas->width + 3) & ~3;
    std::vector<uint8_t> atlasBytes(atlasStride * atlas->height);
    for (int y = 0; y < atlas->height; ++y)
        std::memcpy(&atlasBytes[y * atlasStride], atlas->data + y * atlas->width, atlas->width);
    pixman_image_t* mask = pixman_image_create_bits(
        PIXMAN_a8, atlas->width, atlas->height, reinterpret_cast<uint32_t*>(atlasBytes.data()), atlasStride);
    pixman_color_t white = {0xffff, 0xffff, 0xffff, 0xffff}, black = {0, 0, 0, 0xffff};
    pixman_color_t blue = {0x1999 / 2, 0x3333 / 2, 0x6666 / 2, 0x8000};
    pixman_image_t* whiteFill = pixman_image_create_solid_fill(&white);
    pixman_image_t* blackFill = pixman_image_create_solid_fill(&black);
    auto glyphRun = [&](pixman_image_t* colour, int x, int y) {
        int pen = x;
        for (int i = 0; i < 30; ++i) {
            const TFontGlyph& g = font->glyph(static_cast<uint8_t>(kLine[i]));
            if (g.width > 0) {
                pixman_image_composite32(PIXMAN_OP_OVER, colour, mask, target, 0, 0, g.atlasX, g.atlasY,
                                         pen + g.left, y + font->ascent - g.top, g.width, g.height);
            }
            pen += g.advance;
        }
    };
    for (auto _ : state) {
        for (int i = 0; i < 200; ++i) {
            const int x = (i * 37) % (kWidth - kImageW), y = (i * 53) % (kHeight - kImageH);
            pixman_image_composite32(i % 2 ? PIXMAN_OP_OVER : PIXMAN_OP_SRC, i % 2 ? sprite : button, nullptr,
                                     target, 0, 0, 0, 0, x, y, kImageW, kImageH);
        }
        for (int i = 0; i < 50; ++i) {
            glyphRun(blackFill, (i * 13) % 200 + 1, (i * 6) % 300 + 1);
            glyphRun(whiteFill, (i * 13) % 200, (i * 6) % 300);
        }
        pixman_rectangle16_t rects[20];
        for (int i = 0; i < 20; ++i) {
            rects[i] = {static_cast<int16_t>((i * 23) % 400), static_cast<int16_t>((i * 17) % 250), 80, 60};
        }
        pixman_image_fill_rectangles(PIXMAN_OP_OVER, target, &blue, 20, rects);
        pixman_rectangle16_t lines[10];
        for (int i = 0; i < 10; ++i)
            lines[i] = {0, static_cast<int16_t>(i * 30), static_cast<uint16_t>(kWidth), 1};
        pixman_image_fill_rectangles(PIXMAN_OP_OVER, target, &blue, 10, lines);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(target);
    pixman_image_unref(sprite);
    pixman_image_unref(button);
    pixman_image_unref(mask);
    pixman_image_unref(whiteFill);
    pixman_image_unref(blackFill);
}
BENCHMARK(BM_PixmanFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

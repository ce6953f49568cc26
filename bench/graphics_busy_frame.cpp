// A busy 480 x 320 frame, drawn the same way on the headless GLES screen and on a software panel:
// - a ground tile layer of 64 x 64 tiles (a TTilesBuffer, 16 x 16 blocks of 64 x 64 pixels) drawn
//   scrolled by one pixel up and left, so the blocks at the edges are cut;
// - 200 skinless controls as the GUI paints an opaque control: its fill in the profile's colour
//   (pushColorEffect, Draw_Rectangle, pop), then a one-pixel border of four thin rectangles in
//   the border colour. They go through the drawing layer (Draw_*), not through a GUI canvas: the
//   canvas's own pass is bench_gui_frame's subject, this frame measures the drawing below it;
// - 100 images of 48 x 32 under a drawing transform each: a third scaled by 1.5 about their
//   centre (stretched blits), the rest turned about it (two textured triangles each), half of
//   them with alpha (blended);
// - 50 text lines of 30 glyphs (Draw_Text, arial 14).
//
// BM_GlesFrame: the frame on the headless GLES screen (Mesa's surfaceless EGL, llvmpipe, as the
// drawing tests and bench_world_frame make it), glClear before and glFinish after. Time is the
// game thread's CPU per frame; "process_us" adds llvmpipe's own threads. "gl_calls" counts
// glDrawArrays a frame, and "gl_tiles", "gl_controls", "gl_images", "gl_text" the draws of each
// part (one per drawn block, per rectangle, per image, per string); the row fails unless the
// tiles take 48 draws (8 x 6 blocks meet the screen) and the text 50.
//
// BM_SoftwareFrame: the frame on a 480 x 320 RGBA software panel, against the reference: the
// raster-kernel calls the same frame makes (fillRect, blitScaled, blitCoverage,
// fillTexturedTriangleByCentres), recorded once with their arguments worked out the panel's way and then
// replayed straight into the kernels on the same pixels: the same pixel work without the
// drawing layer (no entry points, stacks, clipping, image or font look-ups, modification
// region). Before timing, the replay's picture must equal the panel's, pixel for pixel. Each
// iteration times one frame and one replay in the thread's CPU time; the row's time is the
// frame's ("us_per_frame"), "ref_us" the replay's and "ratio" frame / replay (goal at most
// 1.2). "allocs" counts the allocations of one frame after warm-up.
// BM_SoftwareParts: the same comparison part by part (tiles, controls, images, text), to show
// where the drawing layer's own time goes.
//
// KELNO_BENCH_PNG_DIR=<folder> writes one frame of each (busy_frame_gles.png,
// busy_frame_software.png, busy_frame_replay.png) there, to look at.
// Measured (Release, loaded machine): software 1.05 ms against 0.93 ms, 1.13x (1.29-1.34x before
// the text and tile paths went straight to the kernels), allocs=0; GLES 3.7 ms game-thread CPU,
// 11.8 ms with llvmpipe's threads, 1198 draw calls (48 tile blocks, 1000 rectangles, 100 images, 50
// strings).
#include <benchmark/benchmark.h>

#include <GLES/gl.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/AllocationCounting.h"
#include "bench/PairedTiming.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/GLCalls.h"
#include "graphics/ImageCache.h"
#include "graphics/PanelArithmetic.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TFont.h"
#include "graphics/TPixelBuffer.h"
#include "graphics/TTexture.h"
#include "graphics/TTilesBuffer.h"
#include "graphics/TWindow.h"
#include "graphics/hooks.h"
#include "graphics/images/TBitmap.h"
#include "graphics/raster/PixelTypes.h"
#include "graphics/raster/RasterKernels.h"
#include "scriptlib/TTransform2D.h"
#include "testing/headless/HeadlessGles.h"

namespace {

using bench::threadSeconds;

constexpr int kWidth = 480, kHeight = 320;
constexpr int kTiles = 64;  // tiles a side of the layer
constexpr int kControls = 200, kImages = 100, kTexts = 50;
constexpr int kImageW = 48, kImageH = 32;
constexpr int kControlW = 40, kControlH = 24;
const char kLine[] = "The quick brown fox jumps over";  // 30 glyphs
constexpr int kLineLength = 30;

double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// --- content --------------------------------------------------------------------------------

// sprite.png: RGBA with transparent, opaque and fading columns; icon.png: RGB.
TBitmap* makeImage(const TString& name) {
    const bool blended = name == "sprite.png";
    if (!blended && name != "icon.png") return nullptr;
    auto* bitmap = new TBitmap(kImageW, kImageH, false, blended ? 3 : 2);
    const int bpp = blended ? 4 : 3;
    for (int y = 0; y < kImageH; ++y) {
        for (int x = 0; x < kImageW; ++x) {
            uint8_t* p = bitmap->data + (y * kImageW + x) * bpp;
            p[0] = static_cast<uint8_t>(blended ? 255 - x * 4 : x * 5);
            p[1] = static_cast<uint8_t>(y * 7);
            p[2] = static_cast<uint8_t>(blended ? 60 : 200);
            if (blended) p[3] = static_cast<uint8_t>(x < 6 ? 0 : x < 36 ? 255 : (47 - x) * 20);
        }
    }
    return bitmap;
}

// A 256 x 256 RGBA tileset of 256 squares, none plain black, each with a frame so the blocks'
// seams and the one-pixel scroll show.
TBitmap* makeTileset() {
    auto* bitmap = new TBitmap(256, 256, false, 3);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            uint8_t* p = bitmap->data + (y * 256 + x) * 4;
            const int square = (y / 16) * 16 + x / 16;
            const bool edge = x % 16 == 0 || y % 16 == 0;
            p[0] = static_cast<uint8_t>(edge ? 30 : 40 + (square * 37) % 80);
            p[1] = static_cast<uint8_t>(edge ? 60 : 90 + (square * 53) % 100);
            p[2] = static_cast<uint8_t>(edge ? 30 : 30 + (x + y) % 40);
            p[3] = 255;
        }
    }
    return bitmap;
}

// A local player showing the tiles.
struct ShowingTiles final : LocalPlayerView {
    bool statisticsMask(uint32_t& mask) override {
        mask = 0x400;
        return true;
    }
};

// The game screen fixed at kWidth x kHeight.
struct GameScreen final : GraphicsClient {
    Point2I screenSize() override { return {kWidth, kHeight}; }
};

// Everything a frame draws, placed once.
struct Content {
    struct Control {
        int x, y;
        ColorF fill;
    };
    struct Image {
        const TString* name;
        double x, y, angle, scale;
    };
    struct Text {
        int x, y;
        ColorF colour;
    };

    Content() {
        static const ColorF fills[4] = {{0.35f, 0.47f, 0.78f, 1},
                                        {0.8f, 0.75f, 0.6f, 1},
                                        {0.3f, 0.6f, 0.35f, 1},
                                        {0.9f, 0.9f, 0.95f, 0.6f}};
        for (int i = 0; i < kControls; ++i) {
            controls.push_back(
                {(i * 37) % (kWidth - kControlW), (i * 53) % (kHeight - kControlH), fills[i % 4]});
        }
        // Centres far enough from the edges that a turned or scaled image stays on the panel.
        for (int i = 0; i < kImages; ++i) {
            const double cx = 40 + (i * 41) % (kWidth - 80), cy = 30 + (i * 29) % (kHeight - 60);
            const bool scaled = i % 3 == 0;
            images.push_back({i % 2 ? &sprite : &icon, cx - kImageW / 2, cy - kImageH / 2,
                              scaled ? 0.0 : 0.3 + 0.57 * (i % 11), scaled ? 1.5 : 1.0});
        }
        for (int i = 0; i < kTexts; ++i) {
            texts.push_back({4 + (i * 29) % (kWidth - 260), 2 + (i * 37) % (kHeight - 20),
                             i % 2 ? ColorF{1, 1, 1, 1} : ColorF{1, 0.9f, 0.3f, 0.85f}});
        }
    }

    TString sprite{"sprite.png"}, icon{"icon.png"}, font{"arial"}, style;
    ColorF border{0.1f, 0.1f, 0.15f, 1};
    std::vector<Control> controls;
    std::vector<Image> images;
    std::vector<Text> texts;
};

const Content& content() {
    static const Content* instance = new Content;
    return *instance;
}

// The ground layer: every tile set, under whichever main window is current when it is made.
std::unique_ptr<TTilesBuffer> makeTileLayer() {
    static TBitmap* tileset = makeTileset();
    auto tiles = std::make_unique<TTilesBuffer>(true);
    tiles->setSize(kTiles, kTiles);
    for (int y = 0; y < kTiles; ++y) {
        for (int x = 0; x < kTiles; ++x) {
            tiles->drawTile(x, y, 16 * ((x * 7 + y * 3) % 16), 16 * ((x + y * 5) % 16), tileset);
        }
    }
    return tiles;
}

void drawTiles(TTilesBuffer& tiles) {
    tiles.draw(-1, -1);
}

void drawControls() {
    const Content& c = content();
    for (const Content::Control& control : c.controls) {
        pushColorEffect(control.fill, 1);
        Draw_Rectangle(control.x, control.y, kControlW, kControlH);
        popColorTransform();
        pushColorEffect(c.border, 1);
        Draw_Rectangle(control.x, control.y, kControlW, 1);
        Draw_Rectangle(control.x, control.y + kControlH - 1, kControlW, 1);
        Draw_Rectangle(control.x, control.y + 1, 1, kControlH - 2);
        Draw_Rectangle(control.x + kControlW - 1, control.y + 1, 1, kControlH - 2);
        popColorTransform();
    }
}

void drawImages() {
    for (const Content::Image& image : content().images) {
        pushRotateScaleTransform(image.x + kImageW / 2, image.y + kImageH / 2, image.angle, image.scale,
                                 image.scale);
        Draw_Image(*image.name, image.x, image.y, kImageW, kImageH, 0, 0, kImageW, kImageH);
        popTransform();
    }
}

void drawTexts() {
    const Content& c = content();
    for (const Content::Text& text : c.texts) {
        Draw_Text(c.font, 14, c.style, text.x, text.y, reinterpret_cast<const uint8_t*>(kLine), kLineLength,
                  1, text.colour);
    }
}

void drawFrame(TTilesBuffer& tiles) {
    drawTiles(tiles);
    drawControls();
    drawImages();
    drawTexts();
}

void writePicture(const char* name, const uint8_t* rgba) {
    const char* folder = std::getenv("KELNO_BENCH_PNG_DIR");
    if (!folder || !*folder) return;
    TBitmap bitmap(kWidth, kHeight, false, 3);
    if (!bitmap.data) return;
    uint8_t* out = bitmap.data + bitmap.levelOffsets[0];
    for (int i = 0; i < kWidth * kHeight; ++i) {
        std::memcpy(out + 4 * i, rgba + 4 * i, 3);
        out[4 * i + 3] = 255;
    }
    bitmap.save(TString((std::string(folder) + "/" + name).c_str()));
}

// Hooks the frame needs from the world view and the client: tiles shown, a 480 x 320 screen.
// The GLES context comes first, whichever panel runs first: images and font atlases made
// without it would have no textures on the screen.
void setHooks() {
    headless_gles::makeCurrent();
    static ShowingTiles showing;
    Seam<LocalPlayerView>::install(&showing);
    static GameScreen screen;
    Seam<GraphicsClient>::install(&screen);
    setImageLoader(makeImage);
}

// Images and fonts are loaded again under each panel's main window: those loaded for a software
// window have no textures for the screen.
void forgetImagesAndFonts() {
    clearImageCache();
    clearFonts();
}

// --- the kernel calls of a frame --------------------------------------------------------------

// One raster-kernel call with its arguments, as the software panel would make it.
struct KernelCall {
    enum Kind { fill, blit, coverage, triangle } kind = fill;
    int x = 0, y = 0, width = 0, height = 0;
    double red = 0, green = 0, blue = 0, alpha = 0;
    bool flag = false;  // replace for fills, blend for blits
    const uint8_t* source = nullptr;
    int sourceType = 0, sourcePitch = 0;
    double sx = 0, sy = 0, sw = 0, sh = 0;  // blits; coverage uses sx, sy as its integers
    const TPalette* palette = nullptr;
    int sourceWidth = 0, sourceHeight = 0;  // triangles
    Point2I points[3];
    TTransform2D mapping;
};

// The panel's own arithmetic for the parts of it the frame uses, shapes inside the clip.
using panel_arithmetic::coverStart;
using panel_arithmetic::fitSource;

// Records what a frame asks of the kernels while the panel underneath draws it as usual.
class KernelRecorder : public TDrawingPanelPixelBuffer {
public:
    KernelRecorder() : TDrawingPanelPixelBuffer(nullptr, kWidth, kHeight, kPixelRGBA, 0) {}

    // The tile layer draws blocks through blitPixels, which is no panel entry: its calls are
    // worked out from the blocks, as TTilesBuffer::draw walks them.
    void recordTiles(const TTilesBuffer& tiles, int x, int y) {
        for (int by = 0; by < tiles.blocksDown(); ++by) {
            const int64_t cornerY = int64_t(y) + 64 * by;
            if (!(cornerY > -64 && cornerY < kHeight)) continue;
            for (int bx = 0; bx < tiles.blocksAcross(); ++bx) {
                const int64_t cornerX = int64_t(x) + 64 * bx;
                if (!(cornerX > -64 && cornerX < kWidth)) continue;
                const TTilesBuffer::Block& block = *tiles.blocks()[size_t(by) * tiles.blocksAcross() + bx];
                if (block.blackTiles == TTilesBuffer::kAllBlack || !block.pixels || !block.pixels->pixels) {
                    ++unreplayable;
                    continue;
                }
                recordBlit(double(cornerX), double(cornerY), 64, 64, block.pixels->pixels,
                           block.pixels->pixelType, block.pixels->getPitch(), 0, 0, 64, 64, nullptr,
                           !tiles.isOpaque(), 64, 64);
            }
        }
    }

    void drawRectangle(double x, double y, double w, double h, bool replace) override {
        float red, green, blue, alpha;
        int mode;
        getColorEffect(red, green, blue, alpha, mode);
        if (getCurrentTransform() || x < 0 || y < 0 || x + w > kWidth || y + h > kHeight ||
            x != std::floor(x) || y != std::floor(y) || w != std::floor(w) || h != std::floor(h)) {
            ++unreplayable;
        } else if (alpha > 0 || replace) {
            KernelCall call;
            call.kind = KernelCall::fill;
            call.x = int(x), call.y = int(y), call.width = int(w), call.height = int(h);
            call.red = red, call.green = green, call.blue = blue, call.alpha = alpha;
            call.flag = replace;
            calls.push_back(call);
        }
        TDrawingPanelPixelBuffer::drawRectangle(x, y, w, h, replace);
    }

    void drawImage(const TString& name, double x, double y, double w, double h, int sourceX, int sourceY,
                   int sourceWidth, int sourceHeight) override {
        TBitmap* bitmap = getImageBitmap(name, false);
        const TTransform2D* top = getCurrentTransform();
        if (!bitmap || !bitmap->data || sourceX != 0 || sourceY != 0 || sourceWidth > bitmap->width ||
            sourceHeight > bitmap->height) {
            ++unreplayable;
        } else {
            const uint8_t* pixels = bitmap->data + bitmap->levelOffsets[0];
            const int type = bitmapFormatToPixelType(bitmap->format),
                      pitch = bitmap->width * bitmap->bytesPerPixel;
            if (top && top->hasRotation()) {
                TTransform2D mapping;
                mapping.setRectMapping(RectD{x, y, w, h},
                                       RectD{0, 0, double(sourceWidth), double(sourceHeight)});
                TTransform2D inverse;
                top->getInverse(inverse);
                mapping.multiply(inverse);
                auto mapped = [&](double px, double py) {
                    top->transformPoint(px, py);
                    return Point2I{static_cast<int32_t>(px), static_cast<int32_t>(py)};
                };
                const Point2I tl = mapped(x, y), tr = mapped(x + w, y), bl = mapped(x, y + h),
                              br = mapped(x + w, y + h);
                const Point2I first[3] = {tl, tr, bl}, second[3] = {tr, bl, br};
                recordTriangle(first, pixels, type, pitch, bitmap, mapping);
                recordTriangle(second, pixels, type, pitch, bitmap, mapping);
            } else {
                double x0 = x, y0 = y, x1 = x + w, y1 = y + h;
                if (top) {
                    top->transformPoint(x0, y0);
                    top->transformPoint(x1, y1);
                }
                recordBlit(x0, y0, x1 - x0, y1 - y0, pixels, type, pitch, sourceX, sourceY, sourceWidth,
                           sourceHeight, bitmap->palette, true, bitmap->width, bitmap->height);
            }
        }
        TDrawingPanelPixelBuffer::drawImage(name, x, y, w, h, sourceX, sourceY, sourceWidth, sourceHeight);
    }

    void drawText(const TString& fontName, int size, const TString& style, int x, int y,
                  const uint8_t* characters, int count, int effectMode, const ColorF& colour, bool shadow,
                  int shadowX, int shadowY, const ColorF& shadowColour) override {
        TDrawingPanelPixelBuffer::drawText(fontName, size, style, x, y, characters, count, effectMode, colour,
                                           shadow, shadowX, shadowY, shadowColour);
        TFont* font = getFont(fontName, size, style);
        if (shadow || getCurrentTransform() || !font || !font->isReady() || !font->atlas ||
            !font->atlas->bitmap) {
            ++unreplayable;
            return;
        }
        const TBitmap* atlas = font->atlas->bitmap;
        int pen = x;
        for (int i = 0; i < count; ++i) {
            const TFontGlyph& glyph = font->glyph(characters[i]);
            if (glyph.width > 0) {
                const int left = pen + glyph.left, top = y + font->ascent - glyph.top;
                if (left < 0 || top < 0 || left + glyph.width > kWidth || top + glyph.height > kHeight) {
                    ++unreplayable;
                } else {
                    KernelCall call;
                    call.kind = KernelCall::coverage;
                    call.x = left, call.y = top, call.width = glyph.width, call.height = glyph.height;
                    call.source = atlas->data + atlas->levelOffsets[0];
                    call.sourcePitch = atlas->width * atlas->bytesPerPixel;
                    call.sx = glyph.atlasX, call.sy = glyph.atlasY;
                    call.red = colour.r, call.green = colour.g, call.blue = colour.b, call.alpha = colour.a;
                    calls.push_back(call);
                }
            }
            pen += glyph.advance;
        }
    }

    std::vector<KernelCall> calls;
    int unreplayable = 0;

private:
    void recordBlit(double dx, double dy, double dw, double dh, const uint8_t* source, int sourceType,
                    int sourcePitch, double sx, double sy, double sw, double sh, const TPalette* palette,
                    bool blend, int imageWidth, int imageHeight) {
        if (!(dw > 0) || !(dh > 0)) {
            ++unreplayable;
            return;
        }
        const double scaleX = sw / dw, scaleY = sh / dh;
        if (dx < 0) {
            sx -= dx * scaleX, sw += dx * scaleX, dw += dx, dx = 0;
        }
        if (dy < 0) {
            sy -= dy * scaleY, sh += dy * scaleY, dh += dy, dy = 0;
        }
        if (dx + dw > kWidth) dw = kWidth - dx, sw = dw * scaleX;
        if (dy + dh > kHeight) dh = kHeight - dy, sh = dh * scaleY;
        const int64_t ix0 = coverStart(dx), iy0 = coverStart(dy);
        const int64_t ix1 = std::min<int64_t>(coverStart(dx + dw), kWidth),
                      iy1 = std::min<int64_t>(coverStart(dy + dh), kHeight);
        if (ix1 <= ix0 || iy1 <= iy0) return;
        const int pixelWidth = int(ix1 - ix0), pixelHeight = int(iy1 - iy0);
        sx = std::max(sx + scaleX * (double(ix0) - dx), 0.0);
        sy = std::max(sy + scaleY * (double(iy0) - dy), 0.0);
        sw = scaleX * pixelWidth;
        sh = scaleY * pixelHeight;
        if (!fitSource(sx, sw, pixelWidth, imageWidth) || !fitSource(sy, sh, pixelHeight, imageHeight))
            return;
        KernelCall call;
        call.kind = KernelCall::blit;
        call.x = int(ix0), call.y = int(iy0), call.width = pixelWidth, call.height = pixelHeight;
        call.source = source, call.sourceType = sourceType, call.sourcePitch = sourcePitch;
        call.sx = sx, call.sy = sy, call.sw = sw, call.sh = sh;
        call.palette = palette;
        call.flag = blend;
        calls.push_back(call);
    }

    void recordTriangle(const Point2I points[3], const uint8_t* source, int sourceType, int sourcePitch,
                        const TBitmap* bitmap, const TTransform2D& mapping) {
        for (int i = 0; i < 3; ++i) {
            if (points[i].x < 0 || points[i].x >= kWidth || points[i].y < 0 || points[i].y >= kHeight) {
                ++unreplayable;
                return;
            }
        }
        KernelCall call;
        call.kind = KernelCall::triangle;
        std::copy(points, points + 3, call.points);
        call.source = source, call.sourceType = sourceType, call.sourcePitch = sourcePitch;
        call.palette = bitmap->palette;
        call.sourceWidth = bitmap->width, call.sourceHeight = bitmap->height;
        call.mapping = mapping;
        calls.push_back(call);
    }
};

// The recorded calls straight into the kernels, on a type-2 block of kWidth x kHeight.
void replay(const KernelCall* first, const KernelCall* end, uint8_t* pixels, int pitch) {
    for (const KernelCall* call = first; call != end; ++call) {
        const KernelCall& c = *call;
        switch (c.kind) {
            case KernelCall::fill:
                fillRect(pixels, kPixelRGBA, pitch, c.x, c.y, c.width, c.height, c.red, c.green, c.blue,
                         c.alpha, c.flag);
                break;
            case KernelCall::blit:
                blitScaled(pixels, kPixelRGBA, pitch, c.x, c.y, c.width, c.height, c.source, c.sourceType,
                           c.sourcePitch, c.sx, c.sy, c.sw, c.sh, c.palette, c.flag, false);
                break;
            case KernelCall::coverage:
                blitCoverage(pixels, kPixelRGBA, pitch, c.x, c.y, c.width, c.height, c.source, c.sourcePitch,
                             int(c.sx), int(c.sy), c.width, c.height, c.red, c.green, c.blue, c.alpha);
                break;
            case KernelCall::triangle: {
                fillTexturedTriangleByCentres(pixels, kPixelRGBA, pitch, c.points, 0, 0, kWidth - 1,
                                              kHeight - 1, c.source, c.sourceType, c.sourcePitch, c.palette,
                                              c.sourceWidth, c.sourceHeight, c.mapping, nullptr);
                break;
            }
        }
    }
}

// --- the software panel -------------------------------------------------------------------------

struct SoftwareScene {
    SoftwareScene() {
        setHooks();
        // Tile blocks are plain memory under a software main window.
        TWindow* saved = mainWindow();
        setMainWindow(&window);
        tiles = makeTileLayer();
        setMainWindow(saved);
    }
    TWindow window;
    std::unique_ptr<TTilesBuffer> tiles;
};

// The parts of the frame, in drawing order.
void (*const kParts[4])(TTilesBuffer&) = {drawTiles, [](TTilesBuffer&) { drawControls(); },
                                          [](TTilesBuffer&) { drawImages(); },
                                          [](TTilesBuffer&) { drawTexts(); }};
const char* const kPartNames[4] = {"tiles", "controls", "images", "text"};

// The software panel with the frame drawn, and the frame's kernel calls recorded and checked
// against it; `failure` says why not.
struct SoftwareRun {
    SoftwareRun() {
        static SoftwareScene* shared = new SoftwareScene;
        scene = shared;
        savedWindow = mainWindow();
        setMainWindow(&scene->window);
        forgetImagesAndFonts();

        // Record the kernel calls of one frame (after a warm-up frame has loaded images and font).
        setCurrentDrawingPanel(&recorder);
        drawFrame(*scene->tiles);
        recorder.calls.clear();
        recorder.unreplayable = 0;
        recorder.recordTiles(*scene->tiles, -1, -1);
        partEnds[0] = recorder.calls.size();
        for (int part = 1; part < 4; ++part) {
            kParts[part](*scene->tiles);
            partEnds[part] = recorder.calls.size();
        }
        setCurrentDrawingPanel(&panel);
        drawFrame(*scene->tiles);
        const size_t before = allocationCount;
        drawFrame(*scene->tiles);
        allocations = allocationCount - before;

        const size_t bytes = size_t(kWidth) * kHeight * 4;
        std::vector<uint8_t> reference(bytes, 0);
        replay(recorder.calls.data(), recorder.calls.data() + recorder.calls.size(), reference.data(),
               kWidth * 4);
        int differing = 0;
        for (size_t i = 0; i < bytes; i += 4)
            differing += std::memcmp(&reference[i], panel.getPixels() + i, 4) != 0;
        writePicture("busy_frame_software.png", panel.getPixels());
        writePicture("busy_frame_replay.png", reference.data());
        if (recorder.unreplayable != 0 || differing != 0) {
            failure = "the replay does not match the frame: " + std::to_string(recorder.unreplayable) +
                      " calls not replayable, " + std::to_string(differing) + " pixels differ";
        }
    }
    ~SoftwareRun() {
        setCurrentDrawingPanel(nullptr);
        setMainWindow(savedWindow);
    }
    // The recorded calls of parts first .. last - 1 into the panel.
    void replayParts(int first, int last) {
        const KernelCall* calls = recorder.calls.data();
        replay(calls + (first ? partEnds[first - 1] : 0), calls + partEnds[last - 1], panel.getPixels(),
               panel.getPitch());
    }

    SoftwareScene* scene = nullptr;
    TWindow* savedWindow = nullptr;
    KernelRecorder recorder;
    TDrawingPanelPixelBuffer panel{nullptr, kWidth, kHeight, kPixelRGBA, 0};
    size_t partEnds[4] = {};
    size_t allocations = 0;
    std::string failure;
};

void BM_SoftwareFrame(benchmark::State& state) {
    SoftwareRun run;
    if (!run.failure.empty()) {
        state.SkipWithError(run.failure.c_str());
        return;
    }
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const double t0 = threadSeconds();
        drawFrame(*run.scene->tiles);
        benchmark::ClobberMemory();
        const double t1 = threadSeconds();
        run.replayParts(0, 4);
        benchmark::ClobberMemory();
        const double t2 = threadSeconds();
        ours += t1 - t0;
        theirs += t2 - t1;
        state.SetIterationTime(t1 - t0);
    }
    const double frames = double(state.iterations());
    state.counters["us_per_frame"] = ours / frames * 1e6;
    state.counters["ref_us"] = theirs / frames * 1e6;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    state.counters["allocs"] = double(run.allocations);
    state.counters["kernel_calls"] = double(run.recorder.calls.size());
}
BENCHMARK(BM_SoftwareFrame)->Unit(benchmark::kMicrosecond)->UseManualTime();

// Where the difference lies: each part of the frame drawn ten times, then its recorded calls
// replayed ten times, part after part (so each side meets caches warmed by its own part);
// counters "<part>_us" and "<part>_ref_us" per drawing of the part.
void BM_SoftwareParts(benchmark::State& state) {
    SoftwareRun run;
    if (!run.failure.empty()) {
        state.SkipWithError(run.failure.c_str());
        return;
    }
    double ours[4] = {}, theirs[4] = {};
    for (auto _ : state) {
        for (int part = 0; part < 4; ++part) {
            const double t0 = threadSeconds();
            for (int n = 0; n < 10; ++n) kParts[part](*run.scene->tiles);
            const double t1 = threadSeconds();
            for (int n = 0; n < 10; ++n) run.replayParts(part, part + 1);
            ours[part] += t1 - t0;
            theirs[part] += threadSeconds() - t1;
        }
    }
    const double runs = 10.0 * double(state.iterations());
    for (int part = 0; part < 4; ++part) {
        state.counters[std::string(kPartNames[part]) + "_us"] = ours[part] / runs * 1e6;
        state.counters[std::string(kPartNames[part]) + "_ref_us"] = theirs[part] / runs * 1e6;
    }
}
BENCHMARK(BM_SoftwareParts)->Unit(benchmark::kMillisecond);

// --- the GLES screen ----------------------------------------------------------------------------

struct GlesScene {
    GlesScene() {
        const headless_gles::Context& context = headless_gles::makeCurrent();
        if (!context.ok) {
            failure = context.failure;
            return;
        }
        setHooks();
        if (!createMainWindow()) {
            failure = "no main window";
            return;
        }
        screen = mainWindow()->renderPanel;
        window = mainWindow();
        glDisable(GL_DITHER);
        tiles = makeTileLayer();
    }
    std::string failure;
    TWindow* window = nullptr;
    TPanelInterface* screen = nullptr;
    std::unique_ptr<TTilesBuffer> tiles;
};

void glesFrame(GlesScene& scene) {
    glClear(GL_COLOR_BUFFER_BIT);
    drawFrame(*scene.tiles);
    glFinish();
}

void BM_GlesFrame(benchmark::State& state) {
    static GlesScene* scene = new GlesScene;
    if (!scene->failure.empty()) {
        state.SkipWithError(scene->failure.c_str());
        return;
    }
    TWindow* savedWindow = mainWindow();
    setMainWindow(scene->window);
    forgetImagesAndFonts();
    setCurrentDrawingPanel(scene->screen);
    scene->screen->setClipRect(0, 0, kWidth, kHeight);
    glesFrame(*scene);  // uploads the blocks, images and the font atlas

    // The draw calls of each part of one frame.
    glClear(GL_COLOR_BUFFER_BIT);
    int parts[4];
    glCalls() = GLCallCounters();
    drawTiles(*scene->tiles);
    parts[0] = glCalls().drawArrays;
    drawControls();
    parts[1] = glCalls().drawArrays - parts[0];
    drawImages();
    parts[2] = glCalls().drawArrays - parts[0] - parts[1];
    drawTexts();
    parts[3] = glCalls().drawArrays - parts[0] - parts[1] - parts[2];
    glFinish();
    const int total = glCalls().drawArrays;
    const std::vector<uint8_t> picture = headless_gles::readGamePicture();
    if (picture.size() == size_t(kWidth) * kHeight * 4) writePicture("busy_frame_gles.png", picture.data());
    // 8 x 6 blocks meet the screen at the one-pixel scroll.
    if (parts[0] != 48 || parts[3] != kTexts) {
        const std::string why = "expected 48 tile draws and " + std::to_string(kTexts) + " text draws, got " +
                                std::to_string(parts[0]) + " and " + std::to_string(parts[3]);
        state.SkipWithError(why.c_str());
    } else {
        const double process0 = processSeconds();
        for (auto _ : state) glesFrame(*scene);
        const double process = processSeconds() - process0;
        state.counters["process_us"] = process / double(state.iterations()) * 1e6;
    }
    state.counters["gl_calls"] = total;
    state.counters["gl_tiles"] = parts[0];
    state.counters["gl_controls"] = parts[1];
    state.counters["gl_images"] = parts[2];
    state.counters["gl_text"] = parts[3];
    setCurrentDrawingPanel(nullptr);
    setMainWindow(savedWindow);
}
BENCHMARK(BM_GlesFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

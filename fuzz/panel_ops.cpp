// Drawing calls with any doubles on small software panels of every pixel type: no write may
// leave the pixel block (ASan), whatever the coordinates, sizes, transforms or clips.
//
// Input: pixel type, width and height (one byte each), then operations: an opcode byte and its
// arguments, doubles as 8 raw bytes and integers as 4 (little-endian). A short tail ends the run.
// Opcode 14 with bit 16 set draws a triangle batch. The seeds in corpus/panel_ops/ are the edge
// table of graphics/tests/ReferenceSceneTest.cpp, and shrunk_curves, built by hand: curves a
// trillion pixels wide under transforms that shrink them to a few pixels, wide, thin and turned.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/FuzzSupport.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/images/TBitmap.h"
#include "graphics/raster/TPalette.h"

// The shadowed-text operation looks its face up through fontconfig.
KELNO_FUZZ_FONTCONFIG_LEAKS_ARE_NOT_OURS

namespace {

using Reader = fuzz_support::ByteReader;

// Three small images: RGBA, RGB and indexed.
TBitmap* loadImage(const TString& name) {
    // The bare file name picks the pixel format, and a name outside the three gives -1 and then
    // null, so "missing.png" takes the drawing calls down their path for an image that can't be
    // loaded.
    const int format = name == "rgba.png" ? 3 : name == "rgb.png" ? 2 : name == "indexed.png" ? 0 : -1;
    if (format < 0) return nullptr;
    auto* bitmap = new TBitmap(7, 5, false, format);
    // The fill below writes through data, so a bitmap that got no pixel block is handed back as it
    // is.
    if (!bitmap->data) return bitmap;
    // The cast keeps the low eight bits: byte 6 becomes 222 and byte 7 becomes 3 (259 - 256). As
    // 37 is odd, no value repeats within 256 bytes.
    for (uint32_t i = 0; i < bitmap->levelZeroBytes(); ++i) bitmap->data[i] = static_cast<uint8_t>(i * 37);
    if (format == 0) {
        auto* palette = new TPalette;
        // Each entry's fourth component equals its index, so entry 0 holds 0 and entry 255 holds
        // 255, with every step between.
        for (int i = 0; i < 256; ++i) palette->colors[i][3] = static_cast<uint8_t>(i);
        bitmap->setPalette(palette);
    }
    return bitmap;
}

// Indexed by the top two bits of the opcode, so it must keep four entries.
const char* const kImages[] = {"rgba.png", "rgb.png", "indexed.png", "missing.png"};

}  // namespace

// No drawn result is compared with anything: an input fails only by crashing or by a sanitizer
// report.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        fuzz_support::scratchFolder();
        setImageLoader(loadImage);
        return true;
    }();
    (void)ready;
    Reader in(data, size);
    const int type = in.byte() % 8;
    // Both sides run from 0 to 47, so panels with no pixels at all are covered too.
    const int width = in.byte() % 48, height = in.byte() % 48;
    TDrawingPanelPixelBuffer panel(nullptr, width, height, type, 0);
    // The source for operations 5 and 12. It stays 9 by 6 while operation 12 passes any 32-bit
    // source rectangle, so most rectangles reach outside it.
    TDrawingPanelPixelBuffer source(nullptr, 9, 6, 2, 0);
    // The free drawing functions below take no panel and work on the current one; the others are
    // given the panel directly.
    setCurrentDrawingPanel(&panel);
    const uint8_t text[] = "Fuzzed glyphs";
    while (in.has(1)) {
        const uint8_t op = in.byte();
        // The opcode is shared out by bits: the low four choose the operation, the top two the
        // image, and several operations use bit 16 as a switch. For example 82 is operation 2 with
        // "rgb.png" and bit 16 set.
        const TString image = kImages[op >> 6];
        switch (op % 16) {
            case 0: {
                // Declarators are initialised from left to right, so the operands leave the input
                // in this order; reads placed as arguments of one call would have no fixed order.
                const double x = in.number(), y = in.number(), w = in.number(), h = in.number();
                panel.drawRectangle(x, y, w, h, op & 16);
                break;
            }
            case 1: {
                const double x1 = in.number(), y1 = in.number(), x2 = in.number(), y2 = in.number();
                panel.drawLine(x1, y1, x2, y2, in.number());
                break;
            }
            case 2: {
                const double x = in.number(), y = in.number(), w = in.number(), h = in.number();
                const int sx = in.int32(), sy = in.int32(), sw = in.int32(), sh = in.int32();
                Draw_Image(image, x, y, w, h, sx, sy, sw, sh);
                break;
            }
            case 3: {
                const double x = in.number(), y = in.number(), w = in.number(), h = in.number();
                const int sx = in.int32(), sy = in.int32(), tw = in.int32(), th = in.int32();
                const int ox = in.int32(), oy = in.int32();
                Draw_TiledImage(image, x, y, w, h, sx, sy, tw, th, ox, oy);
                break;
            }
            case 4: {
                float vertices[12], uv[12];
                // Two to six vertices, so at most 12 floats, which is what both arrays hold. Two
                // is one short of a triangle.
                const int count = 2 + in.byte() % 5;
                for (int i = 0; i < 2 * count; ++i) vertices[i] = static_cast<float>(in.number());
                // The remainder keeps its sign, so the values run from -63 to 63: -70 gives -6.
                for (int i = 0; i < 2 * count; ++i) uv[i] = static_cast<float>(in.int32() % 64);
                const int modes[] = {5, 6, 9, 0};
                // Bits 16 and 32 choose the mode and bit 64 whether an image is used. Bit 64 is
                // also the low bit of the image index, so the image here is "rgb.png" or
                // "missing.png".
                Draw_Polygon(modes[(op >> 4) & 3], vertices, count, op & 64 ? image : TString(), uv);
                break;
            }
            case 5: {
                float vertices[8];
                for (float& v : vertices) v = static_cast<float>(in.number());
                double row1[4], row2[4];
                for (double& v : row1) v = in.number();
                for (double& v : row2) v = in.number();
                drawTexturedPolygonOnCurrentPanel(op & 16 ? &source : nullptr, vertices, 4, row1, row2, 0);
                break;
            }
            case 6: {
                const double x = in.number(), y = in.number(), w = in.number(), h = in.number();
                Draw_Clip(x, y, w, h);
                break;
            }
            case 7: {
                const double x = in.number(), y = in.number(), angle = in.number(), sx = in.number();
                pushRotateScaleTransform(x, y, angle, sx, in.number());
                break;
            }
            case 8:
                // Nothing ties pops to pushes: an input may pop before it has pushed anything, and
                // one pop acts on both stacks.
                popTransform();
                popColorTransform();
                break;
            case 9: {
                const float r = static_cast<float>(in.number()), a = static_cast<float>(in.number());
                pushColorEffect(ColorF{r, 0.5f, 0.25f, a}, in.byte() % 5);
                break;
            }
            case 10: {
                const int x = in.int32(), y = in.int32(), textSize = in.int32();
                // The length leaves out the terminating zero, giving 13 characters; the text size
                // is any 32-bit value.
                Draw_ShadowedText("arial", textSize, op & 16 ? "us" : "", x, y, text, sizeof text - 1, 1,
                                  ColorF{1, 1, 1, 1}, 2, 2, ColorF{0, 0, 0, 1});
                break;
            }
            case 11: {
                const double x0 = in.number(), y0 = in.number(), cx = in.number(), cy = in.number();
                const double x1 = in.number(), y1 = in.number();
                drawQuadraticCurve(&panel, x0, y0, cx, cy, x1, y1, in.number());
                break;
            }
            case 12: {
                const double x = in.number(), y = in.number(), w = in.number(), h = in.number();
                const int sx = in.int32(), sy = in.int32(), sw = in.int32(), sh = in.int32();
                Draw_Panel(&source, x, y, w, h, sx, sy, sw, sh);
                break;
            }
            case 13: {
                // 96 bytes, the first eight set and the rest zero. The rectangle below is not
                // bounded by them, so a read past the array is ASan's to report.
                const uint8_t pixels[6 * 4 * 4] = {1, 2, 3, 4, 5, 6, 7, 8};
                const int x = in.int32(), y = in.int32(), w = in.int32(), h = in.int32();
                drawPixelsOnPanel(&panel, x, y, w, h, in.byte() % 3, in.byte() % 2, 1 + in.byte() % 3,
                                  1 + in.byte() % 2, pixels, op & 16 ? 24 : 32, 24);
                break;
            }
            case 14:
                if (op & 16) {
                    // A triangle batch of up to 12 vertices: position, texture point and colour
                    // each from raw doubles, then the blend mode.
                    float positions[24], texturePoints[24], colours[48];
                    // 0 to 12, matching the arrays (24 is 2 * 12, 48 is 4 * 12). Empty batches and
                    // counts that are not multiples of three are included.
                    const int count = in.byte() % 13;
                    for (int i = 0; i < count; ++i) {
                        for (int k = 0; k < 2; ++k) positions[2 * i + k] = static_cast<float>(in.number());
                        for (int k = 0; k < 2; ++k)
                            texturePoints[2 * i + k] = static_cast<float>(in.number());
                        for (int k = 0; k < 4; ++k) colours[4 * i + k] = static_cast<float>(in.number());
                    }
                    Draw_TriangleBatch(image, in.byte() % 8, positions, texturePoints, colours, count);
                } else {
                    // The panel changes size in mid-run while it is current, so later operations
                    // meet the new size with the transforms pushed earlier.
                    panel.setSize(in.byte() % 48, in.byte() % 48);
                }
                break;
            // Only operation 15 lands here.
            default: {
                const double x = in.number(), y = in.number(), w = in.number(), h = in.number();
                panel.setClipRect(x, y, w, h);
                break;
            }
        }
    }
    // Inputs may end with pushes still open. The stacks outlive this call, so leftovers would
    // change how the next input draws and a failure could not be repeated from its own input.
    clearTransforms();
    clearColorTransforms();
    // The panel is a local, so the current-panel pointer must be dropped before it is destroyed.
    setCurrentDrawingPanel(nullptr);
    return 0;
}

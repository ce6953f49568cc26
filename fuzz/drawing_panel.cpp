// Script drawing panels under outside drawing commands: the script methods with any integers and
// any line widths (NaN and infinities included), parts made, sized and deleted in any order (a
// panel may die before its parts), resizes, graphics resets, image files arriving and leaving,
// replays, drawing on screen at any zoom and stretches with no current panel, on small software
// panels. After every step each live panel keeps at most 101 operations, a part with a port shares
// its source's, and the drawing stacks are as they were. A write outside a port or a use of a
// destroyed one is ASan's to find.
//
// The input is a header byte (the first panel's width and height, modulo 40 each, from its two
// halves), then steps: an operation byte whose high three bits pick the panel it acts on (among
// the live ones, modulo their count), then its operands (integers as 4 bytes little-endian,
// doubles as 8 raw bytes):
//    0 "drawimage" x, y, image                 1 "drawimagerectangle" x, y, image, sx, sy, sw, sh
//    2 "drawimagestretched" x, y, w, h, image, sx, sy, sw, sh (an image is a byte: its low two
//      bits pick one of the four names)
//    3 "drawline" x1, y1, x2, y2, width (double)
//    4 "drawcurve" three points, width (double)
//    5 "drawtext" x, y and a text (a length byte and the bytes)
//    6 "clearrectangle" x, y, w, h             7 "clearall"
//    8 a part: x, y, w, h (at most 8 panels)   9 the panel deleted (its parts live on)
//   10 setSize: a width and a height byte (signed, times 8 when bit 4 of the operation is set)
//   11 a graphics reset                       12 the image of the next byte arrives or goes
//   13 a replay                               14 drawn on screen at x, y and a zoom (double)
//   15 the screen taken away or given back (no current panel: no ports are made)
// The images: "a.png" 7 x 5, "b.png" 16 x 16 (absent at first), "tiles" (the tileset "set.png",
// 32 x 32, with an overlay "b.png" over its tile (16, 0)) and "none.png", never there.
//
// Seeds in corpus/drawing_panel/ follow the drawing-panel tests' cases in that form. Build and
// run as fuzz/README.md says for every target (clang, -DKELNO_FUZZ=ON).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "display/TDrawingPanel.h"
#include "fuzz/FuzzSupport.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/images/TBitmap.h"
#include "level/TileDefinitions.h"
#include "script/ScriptNative.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "session/FrontEndInput.h"
#include "startup/Startup.h"

namespace {

using Reader = fuzz_support::ByteReader;

fuzz_support::FuzzClock fuzzClock;
bool lateImageThere = false;

TBitmap* solid(int width, int height, uint8_t shade) {
    auto* bitmap = new TBitmap(width, height, false, 3);
    if (bitmap->data) {
        for (uint32_t i = 0; i < bitmap->levelZeroBytes(); ++i)
            bitmap->data[i] = static_cast<uint8_t>(shade + i);
    }
    return bitmap;
}

TBitmap* loadImage(const TString& name) {
    if (name == "a.png") return solid(7, 5, 40);
    if (name == "set.png") return solid(32, 32, 90);
    if (name == "b.png" && lateImageThere) return solid(16, 16, 200);
    return nullptr;
}

const char* const kImages[] = {"a.png", "b.png", "tiles", "none.png"};

TNativeValue number(int32_t value) {
    return TNativeValue::ofInt(value);
}

// Calls the script method on the panel with the arguments.
void callMethod(TDrawingPanel* panel, const char* method, std::vector<TNativeValue> arguments) {
    TScriptProperty* entry = panel->classTable->findProperty(TString(method));
    if (!entry || !entry->function) fuzz_support::fail("no script method", method);
    arguments.insert(arguments.begin(), TNativeValue::ofObject(panel));
    entry->function(std::span<const TNativeValue>(arguments));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        fuzz_support::scratchFolder();
        installEngine();
        setClockSource(&fuzzClock);
        setImageLoader(loadImage);
        tiledefs::mainTileset = "set.png";
        tiledefs::tileOverlays = {{TString("b.png"), 16, 0, 16, 16}};
        return true;
    }();
    (void)ready;
    Reader in(data, size);
    TDrawingPanelPixelBuffer screen(nullptr, 48, 48, 2, 0);
    setCurrentDrawingPanel(&screen);
    clearImageCache();
    lateImageThere = false;
    graphicsResetTime = 0;
    const int transforms = drawingTransformStack()->count(), colours = colorTransformStack()->count();

    const uint8_t header = in.byte();
    std::vector<TDrawingPanel*> panels;
    panels.push_back(new TDrawingPanel(TString("root"), false));
    panels[0]->setSize((header & 15) * 40 / 16, (header >> 4) * 40 / 16);

    while (in.has(1) && !panels.empty()) {
        const uint8_t op = in.byte();
        TDrawingPanel* panel = panels[(op >> 5) % panels.size()];
        switch (op & 15) {
            case 0: {
                const int x = in.int32(), y = in.int32();
                callMethod(panel, "drawimage",
                           {number(x), number(y), TNativeValue::ofText(kImages[in.byte() & 3])});
                break;
            }
            case 1: {
                const int x = in.int32(), y = in.int32();
                const TNativeValue image = TNativeValue::ofText(kImages[in.byte() & 3]);
                const int sx = in.int32(), sy = in.int32(), sw = in.int32();
                callMethod(
                    panel, "drawimagerectangle",
                    {number(x), number(y), image, number(sx), number(sy), number(sw), number(in.int32())});
                break;
            }
            case 2: {
                std::vector<TNativeValue> args;
                for (int i = 0; i < 4; ++i) args.push_back(number(in.int32()));
                args.push_back(TNativeValue::ofText(kImages[in.byte() & 3]));
                for (int i = 0; i < 4; ++i) args.push_back(number(in.int32()));
                callMethod(panel, "drawimagestretched", args);
                break;
            }
            case 3: {
                std::vector<TNativeValue> args;
                for (int i = 0; i < 4; ++i) args.push_back(number(in.int32()));
                args.push_back(TNativeValue::ofNumber(in.number()));
                callMethod(panel, "drawline", args);
                break;
            }
            case 4: {
                std::vector<TNativeValue> args;
                for (int i = 0; i < 6; ++i) args.push_back(number(in.int32()));
                args.push_back(TNativeValue::ofNumber(in.number()));
                callMethod(panel, "drawcurve", args);
                break;
            }
            case 5: {
                const int x = in.int32(), y = in.int32();
                callMethod(panel, "drawtext", {number(x), number(y), TNativeValue::ofText(in.text())});
                break;
            }
            case 6: {
                std::vector<TNativeValue> args;
                for (int i = 0; i < 4; ++i) args.push_back(number(in.int32()));
                callMethod(panel, "clearrectangle", args);
                break;
            }
            case 7:
                callMethod(panel, "clearall", {});
                break;
            case 8: {
                const int x = in.int32(), y = in.int32(), w = in.int32(), h = in.int32();
                if (panels.size() < 8) {
                    if (TDrawingPanel* part = panel->createPart(TString("part"), x, y, w, h))
                        panels.push_back(part);
                }
                break;
            }
            case 9:
                panels.erase(std::find(panels.begin(), panels.end(), panel));
                delete panel;
                break;
            case 10: {
                const int scale = op & 16 ? 8 : 1;
                const int w = static_cast<int8_t>(in.byte()) * scale;
                panel->setSize(w, static_cast<int8_t>(in.byte()) * scale);
                break;
            }
            case 11:
                graphicsResetTime = fuzzClock.now + 0.5;
                fuzzClock.now += 1;
                break;
            case 12: {
                const uint8_t which = in.byte();
                lateImageThere = which & 1;
                clearImageCache();
                panel->onFileDownloaded(TString(kImages[which >> 1 & 3]));
                break;
            }
            case 13:
                panel->replay();
                break;
            case 14: {
                const int x = in.int32(), y = in.int32();
                panel->draw(x, y, in.number());
                break;
            }
            case 15:
                setCurrentDrawingPanel(currentDrawingPanel() ? nullptr : &screen);
                break;
        }
        for (TDrawingPanel* p : panels) {
            if (p->operationCount() > TDrawingPanel::kRecordLimit + 1) {
                fuzz_support::fail("record over its cap", std::to_string(p->operationCount()));
            }
            if (p->getSource() && p->getPort() && p->getPort() != p->getSource()->getPort()) {
                fuzz_support::fail("a part paints into a port its source does not have", "");
            }
        }
        if (drawingTransformStack()->count() != transforms || colorTransformStack()->count() != colours) {
            fuzz_support::fail("painting left the drawing stacks changed", "");
        }
    }
    for (TDrawingPanel* p : panels) delete p;
    setCurrentDrawingPanel(nullptr);
    return 0;
}

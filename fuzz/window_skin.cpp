// Window frames from skins a server sends: the skin text is loaded as "skins/fuzzwin.uis" with
// every section reader, then two windows on one canvas, one under that skin and one with a plain
// frame from a generated bitmap array, are drawn into a 64 x 64 software panel at the extents,
// places and states the input gives (negative and huge extents, minimised, maximised, external,
// buttons switched off, pointer 0 up or down anywhere). Drawing leaves the colour stack and the
// clip as it found them, and a title button is either not pressable (a zero rectangle) or has a
// positive width and height.
//
// The input: 12 parameter bytes, then the skin text.
//   0-1, 2-3  width and height (little-endian 16-bit, signed)
//   4, 5      x and y (signed bytes)
//   6         bit 0 minimised, 1 maximised, 2 external, 3 no close, 4 no minimise,
//             5 no maximise, 6 stretched background, 7 pointer 0 down
//   7         pointer 0: x in the low nibble, y in the high one, 5 pixels a step
//   8         bits 0-1: 22, 23, 24 or 24 plain pieces; bits 2-5 the pieces' scale (1-16);
//             bit 6: extents and places near the ends of the 32-bit range; bit 7: justify right
//   9         bit 0: the plain window in front; bit 1: clientrelative; the rest unused
//   10-11     unused
// Skin images are made from their names: sizes 1-40 x 1-30 with magenta stripes. The seeds in
// corpus/window_skin/ are the window frame tests' skins behind parameters of several kinds.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/FileUpdates.h"
#include "base/TString.h"
#include "fuzz/FuzzSupport.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TFont.h"
#include "graphics/images/TBitmap.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/TGUIStyle.h"
#include "gui/shell/GuiWindowCtrl.h"
#include "script/TScriptUniverse.h"
#include "startup/Startup.h"

namespace {

constexpr int kPanelSide = 64;
constexpr size_t kParameterBytes = 12;

void setPixel(TBitmap* bitmap, int x, int y, uint32_t rgba) {
    uint8_t* p = bitmap->data + (size_t(y) * bitmap->width + x) * 4;
    p[0] = uint8_t(rgba >> 24);
    p[1] = uint8_t(rgba >> 16);
    p[2] = uint8_t(rgba >> 8);
    p[3] = uint8_t(rgba);
}

// "fuzzwin<count>_<scale>.png": a bitmap array of `count` pieces side by side under a magenta
// separator row, piece i (scale + i % 3) x (scale + i % 5).
TBitmap* pieceArray(int count, int scale) {
    int width = -1, height = 0;
    for (int i = 0; i < count; ++i) {
        width += scale + i % 3 + 1;
        height = std::max(height, scale + i % 5);
    }
    auto* bitmap = new TBitmap(width, height + 2, false, 3);
    if (!bitmap->data) return bitmap;
    for (int y = 0; y < height + 2; ++y) {
        for (int x = 0; x < width; ++x) setPixel(bitmap, x, y, 0xff00ffffu);
    }
    int x0 = 0;
    for (int i = 0; i < count; ++i) {
        const int w = scale + i % 3, h = scale + i % 5;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) setPixel(bitmap, x0 + x, 1 + y, 0x204060ffu + (uint32_t(i) << 24));
        }
        x0 += w + 1;
    }
    return bitmap;
}

TBitmap* loadImage(const TString& name) {
    int count = 0, scale = 0;
    if (std::sscanf(name.text(), "fuzzwin%d_%d.png", &count, &scale) == 2) return pieceArray(count, scale);
    uint32_t hash = 2166136261u;
    for (int i = 0; i < name.length(); ++i) hash = (hash ^ uint8_t(name.text()[i])) * 16777619u;
    const int w = 1 + int(hash % 40), h = 1 + int((hash >> 8) % 30);
    auto* bitmap = new TBitmap(w, h, false, 3);
    if (!bitmap->data) return bitmap;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            setPixel(bitmap, x, y, x % 5 == 0 ? 0xff00ffffu : 0x80808080u + uint32_t(y));
    }
    return bitmap;
}

struct Scene {
    GuiCanvas* canvas = nullptr;
    GuiControlProfile* profile = nullptr;
    GuiWindowCtrl* skinned = nullptr;
    GuiWindowCtrl* plain = nullptr;
};

GuiWindowCtrl* addWindow(GuiCanvas* canvas, GuiControlProfile* profile) {
    auto* window = new GuiWindowCtrl(TString());
    window->setProfile(profile);
    window->setText(TString("Fuzzed & framed"));
    canvas->addObject(window);
    auto* child = new GuiControl(TString());
    child->bounds = {4, 4, 10, 10};
    child->setProfile(profile);
    window->addObject(child);
    return window;
}

Scene makeScene() {
    Scene scene;
    scene.profile = new GuiControlProfile(TString("WindowFuzzProfile"));
    scene.profile->opaque = true;
    scene.profile->fillColor = {40, 80, 120, 200};
    scene.profile->transparency = 0.75f;
    scene.profile->fontType = "Arial";
    scene.profile->fontSize = 10;
    if (currentUniverse) currentUniverse->addObject(scene.profile);
    scene.canvas = new GuiCanvas(nullptr);
    scene.canvas->pin();
    scene.canvas->resize({0, 0}, {kPanelSide, kPanelSide});
    scene.skinned = addWindow(scene.canvas, scene.profile);
    scene.plain = addWindow(scene.canvas, scene.profile);
    return scene;
}

int stackDepth() {
    TList* stack = colorTransformStack();
    return stack ? stack->count() : 0;
}

bool zeroOrPositive(const RectI& r) {
    const bool zero = r.x == 0 && r.y == 0 && r.width == 0 && r.height == 0;
    return zero || (r.width > 0 && r.height > 0);
}

void place(GuiWindowCtrl* window, const uint8_t* p) {
    const bool extreme = (p[8] & 0x40) != 0;
    int64_t w = int16_t(uint16_t(p[0] | p[1] << 8)), h = int16_t(uint16_t(p[2] | p[3] << 8));
    int64_t x = int8_t(p[4]), y = int8_t(p[5]);
    if (extreme) {
        w = w < 0 ? INT32_MIN + w + 32768 : INT32_MAX - w;
        h = h < 0 ? INT32_MIN + h + 32768 : INT32_MAX - h;
        x = x < 0 ? INT32_MIN - x : INT32_MAX - x;
        y = y < 0 ? INT32_MIN - y : INT32_MAX - y;
    }
    // Written as scripts and saved files may leave them, past any minimum extent.
    window->bounds = {int32_t(x), int32_t(y), int32_t(w), int32_t(h)};
    window->clientrelative = (p[9] & 2) != 0;
    window->minimized = (p[6] & 1) != 0;
    window->maximized = (p[6] & 2) != 0 && !window->minimized;
    window->isexternal = (p[6] & 4) != 0;
    window->canClose = (p[6] & 8) == 0;
    window->canMinimize = (p[6] & 16) == 0;
    window->canMaximize = (p[6] & 32) == 0;
    window->tile = (p[6] & 64) == 0;
    window->updateClientBounds();
}

void draw(GuiWindowCtrl* window) {
    const int depth = stackDepth();
    const RectD clip = Draw_GetClip();
    window->onRender(window->getPosition());
    if (stackDepth() != depth) fuzz_support::fail("a frame left the colour stack changed", "");
    const RectD after = Draw_GetClip();
    if (after.x != clip.x || after.y != clip.y || after.width != clip.width || after.height != clip.height)
        fuzz_support::fail("a frame left the clip changed", "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TDrawingPanelPixelBuffer* panel = [] {
        fuzz_support::scratchFolder();
        installEngine();
        setImageLoader(loadImage);
        // Every face is the one file: the system's lookup keeps memory of its own for the process.
        systemFontLookup = [](const TString&, const TString&) {
            return TString("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
        };
        auto* made = new TDrawingPanelPixelBuffer(nullptr, kPanelSide, kPanelSide, 2, 0);
        setCurrentDrawingPanel(made);
        return made;
    }();
    static Scene scene = makeScene();
    (void)panel;

    uint8_t p[kParameterBytes] = {};
    std::memcpy(p, data, std::min(size, kParameterBytes));
    const uint8_t* text = data + std::min(size, kParameterBytes);
    const size_t textSize = size - std::min(size, kParameterBytes);

    const std::string path = fuzz_support::writeScratchFile("data/skins/fuzzwin.uis", text, textSize);
    notifyFileUpdated(TString(path.c_str()), false);
    TGUIStyle* style = TGUIStyle::getStyle("fuzzwin.uis");
    style->load();
    scene.skinned->setStyle(style);

    static const int pieceCounts[4] = {22, 23, 24, 24};
    char bitmap[32];
    std::snprintf(bitmap, sizeof bitmap, "fuzzwin%d_%d.png", pieceCounts[p[8] & 3], 1 + ((p[8] >> 2) & 15));
    scene.profile->setBitmap(TString(bitmap));
    scene.profile->justify = (p[8] & 0x80) ? 2 : 0;

    GuiCanvasPointer* pointer = scene.canvas->getPointer(0);
    if (pointer) {
        pointer->x = float((p[7] & 15) * 5);
        pointer->y = float((p[7] >> 4) * 5);
        pointer->leftDown = (p[6] & 0x80) != 0;
    }
    (p[9] & 1 ? scene.plain : scene.skinned)->bringToFront();

    Draw_Clip(0, 0, kPanelSide, kPanelSide);
    for (GuiWindowCtrl* window : {scene.skinned, scene.plain}) {
        place(window, p);
        draw(window);
    }
    for (const RectI& r : {scene.skinned->closeButtonRect, scene.skinned->minimizeButtonRect,
                           scene.skinned->maximizeButtonRect}) {
        if (!zeroOrPositive(r)) fuzz_support::fail("a title button rectangle of no size", "");
    }
    return 0;
}

// What the GUI controls' fuzz targets share: a clock the input moves, the engine set up once with a
// software panel, a profile in a real font, a canvas with a content control to build under, the
// script entries called and written as scripts do, and a plain image loader with one bitmap array.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/Clock.h"
#include "client/settings/InputEvent.h"
#include "fuzz/FuzzSupport.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/images/TBitmap.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "script/ScriptNative.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "startup/Startup.h"

namespace gui_fuzzing {

// The clock every engine clock reads while a target runs; the input moves it.
class FuzzClock : public ClockSource {
public:
    double absoluteTime() override { return now; }
    int64_t unixTime() override { return int64_t(now + kUnixTimeOf2001); }
    double now = 0;
};
inline FuzzClock fuzzClock;

// Once per process: a scratch data folder, the whole engine, the clock above, images from
// loader, and a software panel of width x height as the current panel.
inline void setUpGuiWorld(int width, int height, TBitmap* (*loader)(const TString&)) {
    fuzz_support::scratchFolder();
    installEngine();
    setClockSource(&fuzzClock);
    setImageLoader(loader);
    setCurrentDrawingPanel(new TDrawingPanelPixelBuffer(nullptr, width, height, 2, 0));
}

// "pieces.png": three 6 x 6 pieces between magenta separators (a profile's bitmap array); any
// other name a plain 24 x 8 image.
inline TBitmap* loadPiecesOrPlain(const TString& name) {
    if (!(name == "pieces.png")) return new TBitmap(24, 8, false, 3);
    constexpr int width = 3 * 6 + 2, height = 8;
    auto* bitmap = new TBitmap(width, height, false, 3);
    uint8_t* pixels = bitmap->data + bitmap->levelOffsets[0];
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool separator = y == 0 || y == height - 1 || x == 6 || x == 13;
            uint8_t* p = pixels + (size_t(y) * width + x) * bitmap->bytesPerPixel;
            p[0] = separator ? 0xff : uint8_t(x * 10);
            p[1] = separator ? 0x00 : 0x40;
            p[2] = separator ? 0xff : 0x60;
            if (bitmap->bytesPerPixel == 4) p[3] = 0xff;
        }
    }
    return bitmap;
}

// A profile that takes input, in Arial 12 with a dark first font colour, kept by the universe.
inline GuiControlProfile* newFuzzProfile(const char* name) {
    auto* profile = new GuiControlProfile(TString(name));
    profile->modal = true;
    profile->fontType = "Arial";
    profile->fontSize = 12;
    profile->fontColors[0] = {10, 20, 30, 255};
    if (currentUniverse) currentUniverse->addObject(profile);
    return profile;
}

// A pinned canvas of width x height whose content control (in profile) the target builds under;
// endScreen takes it down with everything under it.
struct Screen {
    GuiCanvas* canvas = nullptr;
    GuiControl* content = nullptr;
};
inline Screen newScreen(int width, int height, GuiControlProfile* profile) {
    Screen screen;
    screen.canvas = new GuiCanvas(nullptr);
    screen.canvas->pin();
    screen.canvas->resize({0, 0}, {width, height});
    screen.content = new GuiControl(TString());
    screen.content->bounds = {0, 0, width, height};
    screen.content->clientBounds = {0, 0, width, height};
    screen.content->setProfile(profile);
    screen.canvas->setContentControl(screen.content);
    return screen;
}
inline void endScreen(GuiCanvas* canvas) {
    canvas->unpin();
    delete canvas;
}

// The whole canvas drawn into width x height; the draw must leave the colour stack and the clip
// as it found them.
inline void drawAndCheck(GuiCanvas* canvas, int width, int height) {
    const TList* stack = colorTransformStack();
    const int depth = stack ? stack->count() : 0;
    Draw_Clip(0, 0, width, height);
    const RectD clip = Draw_GetClip();
    canvas->repaint(true);
    canvas->renderFrame();
    stack = colorTransformStack();
    if ((stack ? stack->count() : 0) != depth) fuzz_support::fail("a draw left the colour stack changed", "");
    const RectD after = Draw_GetClip();
    if (after.x != clip.x || after.y != clip.y || after.width != clip.width || after.height != clip.height)
        fuzz_support::fail("a draw left the clip changed", "");
}

// The pointer moved to (x, y), and a pointer button pressed or released (InputEvent's actions).
inline void pointerTo(GuiCanvas* canvas, int x, int y) {
    InputEvent move;
    move.deviceType = InputEvent::devicePointer;
    move.objectCode = InputEvent::objectBothAxes;
    move.first = float(x);
    move.second = float(y);
    canvas->processInputEvent(&move);
}
inline void pointerButton(GuiCanvas* canvas, int which, uint8_t action) {
    InputEvent press;
    press.deviceType = InputEvent::devicePointer;
    press.objectCode = InputEvent::objectButton;
    press.keyCode = uint16_t(which);
    press.action = action;
    canvas->processInputEvent(&press);
}

// The script entries of a class table, as scripts reach them; a missing one stops the run.
inline TScriptProperty* scriptProperty(TProperties* table, const char* name) {
    TScriptProperty* found = table->findProperty(TString(name));
    if (!found) fuzz_support::fail("a property is missing", name);
    return found;
}
inline TNativeValue callScriptMethod(TProperties* table, TKelnoVar* object, const char* name,
                                     std::vector<TNativeValue> args) {
    TScriptProperty* method = table->findProperty(TString(name));
    if (!method || !method->function) fuzz_support::fail("a method is missing", name);
    args.insert(args.begin(), TNativeValue::ofObject(object));
    return method->function(std::span<const TNativeValue>(args.data(), args.size()));
}
inline void writeScriptProperty(TKelnoVar* object, TProperties* table, const char* name,
                                const TString& value) {
    scriptProperty(table, name)->writeString(object, value);
}

}  // namespace gui_fuzzing

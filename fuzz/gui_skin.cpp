// Skins, files a server sends: any bytes as "skins/fuzz.uis" (its includes may name the second
// scratch file "skins/fuzz-include.ini", which holds the same bytes), loaded into its style with
// every section reader; then every section of the file, and the parts the controls ask for, are
// decoded as image parts and drawn, every frame of each, into a small software panel through
// rectangles of every kind (smaller than the margins, empty, negative). Each part is made once per
// load (a second request gives the same one), at most maxSkinNames sections and keys are made and
// 256 title buttons read, the frame counts the readers fix stay fixed, and drawing leaves the
// colour stack as it found it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/FileUpdates.h"
#include "base/THashList.h"
#include "base/TList.h"
#include "base/TString.h"
#include "fuzz/FuzzSupport.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/images/TBitmap.h"
#include "gui/StyleDrawing.h"
#include "gui/TGUIStyle.h"
#include "startup/Startup.h"

namespace {

const char* const namedParts[] = {"Buttons",
                                  "Taskbar.Button",
                                  "SunkEdge",
                                  "ComboButton",
                                  "Progress",
                                  "progress",
                                  "HorzScroll",
                                  "VertScroll",
                                  "HorzScrollThumb",
                                  "VertScrollThumb",
                                  "Trackbar.Track",
                                  "Tabs",
                                  "StartPanel.UserPane",
                                  "Taskbar.Horz",
                                  "Taskbar.TrayHorz",
                                  "Taskbar.RebarHorz"};

// Every image a skin names: 30 x 20 pixels, so that margins and frame counts from the file meet
// an image smaller than they are.
TBitmap* loadAnyImage(const TString&) {
    auto* bitmap = new TBitmap(30, 20, false, 3);
    return bitmap;
}

const RectI destinations[] = {
    {2, 3, 40, 30}, {5, 5, 3, 2}, {0, 0, 0, 0}, {10, 10, -8, 12}, {-20, -20, 90, 70}};

void checkPart(TGUIStyle* style, const TString& section) {
    TGUIStyleInfo::Button* part = TGUIStyle::getButton(style, section);
    if (!part) fuzz_support::fail("getButton gave null for a style", "");
    if (TGUIStyle::getButton(style, section) != part) fuzz_support::fail("a part was decoded twice", "");
    TList* stack = colorTransformStack();
    const int depth = stack ? stack->count() : 0;
    for (const RectI& dest : destinations) {
        for (int frame = -1; frame <= 5; ++frame) drawStylePart(dest, style, section, 5, frame, frame == 2);
    }
    stack = colorTransformStack();
    if ((stack ? stack->count() : 0) != depth) fuzz_support::fail("a part left the colour stack changed", "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TDrawingPanelPixelBuffer* panel = [] {
        installEngine();
        setImageLoader(loadAnyImage);
        auto* made = new TDrawingPanelPixelBuffer(nullptr, 64, 48, 2, 0);
        setCurrentDrawingPanel(made);
        Draw_Clip(0, 0, 64, 48);
        return made;
    }();
    (void)panel;

    const std::string path = fuzz_support::writeScratchFile("data/skins/fuzz.uis", data, size);
    const std::string include = fuzz_support::writeScratchFile("data/skins/fuzz-include.ini", data, size);
    notifyFileUpdated(TString(include.c_str()), false);
    // Also reads the style again when it exists (the skins step of the file refresh).
    notifyFileUpdated(TString(path.c_str()), false);
    TGUIStyle* style = TGUIStyle::getStyle("fuzz.uis");
    style->load();

    int names = 0;
    if (style->variables) {
        style->variables->forEachObject([&names](THashListObject* object) {
            const auto* section = static_cast<TKelnoVar*>(object);
            names += 1 + (section->variables ? section->variables->count() : 0);
        });
    }
    if (names > TGUIStyle::maxSkinNames)
        fuzz_support::fail("sections and keys past the bound", std::to_string(names));

    const TGUIStyleInfo& info = style->info;
    if (info.titleButtons.count() > TGUIStyle::maxTitleButtons)
        fuzz_support::fail("too many title buttons", "");
    if (info.scrollbarFrames != 23 || info.trackFrames != 5 || info.thumbDownFrames != 5 ||
        info.thumbLeftFrames != 5)
        fuzz_support::fail("a fixed frame count changed", "");
    if (info.comboGlyphFrames != 4 && info.comboGlyphFrames != 5) fuzz_support::fail("combo frames", "");
    for (const auto& part : info.frameParts) {
        if (!part.image.isEmpty() && part.frameCount < 1)
            fuzz_support::fail("a frame part without frames", "");
    }

    // Every section the file made, then the names the controls ask for.
    std::vector<TString> sections;
    if (style->variables) {
        style->variables->forEachObject(
            [&sections](THashListObject* object) { sections.push_back(object->name); });
    }
    for (const TString& section : sections) checkPart(style, section);
    for (const char* section : namedParts) checkPart(style, TString(section));
    return 0;
}

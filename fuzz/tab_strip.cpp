// Tab strips under scripts' calls (server scripts are outside data): tabs added, inserted,
// removed, found and selected through the strip's script entries with any numbers and texts, the
// settings written as scripts write them, tabs' own members, icon sizes and icons painted, keys,
// presses on tabs and arrows held and dragged, right presses, pointer moves, frame passes, new
// sizes, the skin switched on and off and the strip made inactive, played into a strip on a
// fresh canvas drawn into a small software panel. After every step the selection is none or a
// tab, the window starts at a tab index of 0 or more, the settings and the icon size lie in their
// ranges with every tab holding an icon exactly while the strip has a size, "rows" shows the
// tabs, and the selected tab stays selected when other tabs come or go; every draw leaves the
// colour stack and the clip as it found them. Reads outside a text are ASan's, overflows UBSan's
// to find.
//
// The input is a header byte (bit 0: the profile has the 24 strip pieces, bit 1: the strip
// starts under the skin, bit 2: its profile's "overridestylefont"), then steps: an operation
// byte, then its operands (integers are 4 bytes little-endian, small ones 2-byte signed, texts a
// length byte and the bytes):
//    0 "addRow" id text          1 "insertRow" index id text   2 "removeRow" index
//    3 "removeRowById" id        4 "clearRows"                 5 "setSelectedRow" index
//    6 "setSelectedById" id      7 "clearSelection"            8 "makeVisible" index
//    9 "makeVisibleById" id     10 "setIconSize" w h
//   11 a setting: a byte (0 "tabwidth", 1 "leveling", 2 "overlapwidth") and an integer
//   12 a tab's member: a tab byte, a byte (0 "text", 1 "hint", 2 "id", 3 "setText") and its value
//   13 a key: code (2 bytes) and modifiers                     14 a draw
//   15 a press and release at x, y (small)                     16 a right press there
//   17 the pointer there                                        18 the left button down there
//   19 the left button up                                       20 the reads: "findText" text,
//      "findTextId", "getRowNumById" id, "getRowAtPoint" x y, "getRowIdAtPoint", the selection's
//      and the settings' readers and "selected"
//   21 the strip resized to w, h (small)                        22 the skin switched
//   23 the clock forward a byte of 50 ms and the frame pass    24 the strip made (in)active
//   25 a tab's icon painted: a tab byte
// Other operation numbers do nothing.
//
// Seeds in corpus/tab_strip/ are the tab-strip tests' cases in that form. Build and run as
// fuzz/README.md says for every target (clang, -DKELNO_FUZZ=ON).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/FileUpdates.h"
#include "display/TDrawingPanel.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/GuiFuzzing.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/images/TBitmap.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/TGUIStyle.h"
#include "gui/shell/GuiTabCtrl.h"
#include "script/ScriptNative.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "startup/Startup.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 60;
constexpr int kMaxSteps = 300;
constexpr int kPieces = 24;
constexpr int kPieceSide = 6;

using gui_fuzzing::fuzzClock;

const char* const kSkinText =
    "[Tabs]\nImage=tabfuzz_tabs.png\nFrameCount=5\nLeftWidth=3\nRightWidth=3\nTopHeight=3\nBottomHeight=3\n"
    "[Font0]\nFontName=arial\nFontHeight=12\n"
    "[Scrollbar]\nImage=tabfuzz_scroll.png\nTrans=1\n";

// An image of width x height, its pixels from the position.
TBitmap* makeImage(int width, int height, bool separators) {
    auto* bitmap = new TBitmap(width, height, false, 3);
    uint8_t* pixels = bitmap->data + bitmap->levelOffsets[0];
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool separator =
                separators && (y == 0 || y == height - 1 || x % (kPieceSide + 1) == kPieceSide);
            uint8_t* p = pixels + (size_t(y) * width + x) * bitmap->bytesPerPixel;
            p[0] = separator ? 0xff : uint8_t(x * 7);
            p[1] = separator ? 0x00 : 0x40;
            p[2] = separator ? 0xff : uint8_t(y * 20);
        }
    }
    return bitmap;
}

// The 24 strip pieces between magenta separators, the skin's two images, else a plain image.
TBitmap* loadAnyImage(const TString& name) {
    if (name == "tabfuzz_pieces.png") return makeImage(kPieces * (kPieceSide + 1) - 1, kPieceSide + 2, true);
    if (name == "tabfuzz_tabs.png") return makeImage(5 * 12, 12, false);
    if (name == "tabfuzz_scroll.png") return makeImage(GuiTabCtrl::kScrollbarFrames * 9, 9, false);
    return makeImage(8, 8, false);
}

TNativeValue callMethod(GuiTabCtrl* strip, const char* name, std::vector<TNativeValue> args) {
    return gui_fuzzing::callScriptMethod(GuiTabCtrl::table(), strip, name, std::move(args));
}

using gui_fuzzing::scriptProperty;

std::string describe(GuiTabCtrl* strip) {
    return "tabs " + std::to_string(strip->rowCount()) + " selected " + std::to_string(strip->selectedRow) +
           " first " + std::to_string(strip->firstVisibleRow) + " visible " +
           std::to_string(strip->maxvisibletabs) + " width " + std::to_string(strip->tabwidth) + " icon " +
           std::to_string(strip->iconWidth) + "x" + std::to_string(strip->iconHeight);
}

void checkStrip(GuiTabCtrl* strip) {
    const int count = strip->rowCount();
    if (strip->selectedRow < -1 || strip->selectedRow >= count)
        fuzz_support::fail("a selection off the tabs", describe(strip));
    if (strip->firstVisibleRow < 0) fuzz_support::fail("a window before the first tab", describe(strip));
    if (strip->tabwidth < 1 || strip->tabwidth > GuiTabCtrl::kMaxSetting || strip->leveling < 0 ||
        strip->leveling > GuiTabCtrl::kMaxSetting || strip->overlapwidth < 0 ||
        strip->overlapwidth > GuiTabCtrl::kMaxSetting) {
        fuzz_support::fail("a setting out of its range", describe(strip));
    }
    if (strip->iconWidth < 0 || strip->iconWidth > 64 || strip->iconHeight < 0 || strip->iconHeight > 64 ||
        (strip->iconWidth == 0) != (strip->iconHeight == 0)) {
        fuzz_support::fail("an icon size out of its range", describe(strip));
    }
    if (strip->pressedPart < 0 || strip->pressedPart > 2)
        fuzz_support::fail("a press on no part", describe(strip));
    const bool icons = strip->iconWidth > 0;
    for (int i = 0; i < count; ++i) {
        GuiTabCtrlEntry* tab = strip->getTab(i);
        if (!tab) fuzz_support::fail("a missing tab", describe(strip));
        if ((tab->getIcon() != nullptr) != icons)
            fuzz_support::fail("a tab's icon against the size", describe(strip));
    }
    auto* rows = static_cast<TKelnoVar*>(strip->ownVariables()->find(TString("rows")));
    if (!rows || rows->getArraySize() != count)
        fuzz_support::fail("\"rows\" does not show the tabs", describe(strip));
}

void draw(GuiCanvas* canvas) {
    gui_fuzzing::drawAndCheck(canvas, kWidth, kHeight);
}

using gui_fuzzing::pointerTo;

void button(GuiCanvas* canvas, int which, uint8_t action) {
    gui_fuzzing::pointerButton(canvas, which, action);
}

void tabMember(GuiTabCtrl* strip, fuzz_support::ByteReader& in) {
    const int index = in.byte();
    const int member = in.byte() % 4;
    GuiTabCtrlEntry* tab = strip->getTab(strip->rowCount() > 0 ? index % strip->rowCount() : 0);
    TProperties* table = GuiTabCtrlEntry::table();
    if (member == 3) {
        const TString text = in.text();
        TScriptProperty* method = scriptProperty(table, "setText");
        if (tab && method->function) {
            std::vector<TNativeValue> args{TNativeValue::ofObject(tab), TNativeValue::ofText(text)};
            method->function(std::span<const TNativeValue>(args.data(), args.size()));
        }
        return;
    }
    static const char* const names[] = {"text", "hint", "id"};
    const TString value = member == 2 ? TString(int(in.int32())) : in.text();
    if (tab) scriptProperty(table, names[member])->writeString(tab, value);
}

void reads(GuiTabCtrl* strip, fuzz_support::ByteReader& in) {
    const TNativeValue text = TNativeValue::ofText(in.text());
    const TNativeValue id = TNativeValue::ofInt(in.int32());
    const TNativeValue x = TNativeValue::ofInt(in.value<int16_t>());
    const TNativeValue y = TNativeValue::ofInt(in.value<int16_t>());
    const int found = callMethod(strip, "findText", {text}).asInt();
    if (found < -1 || found >= strip->rowCount())
        fuzz_support::fail("a found tab off the tabs", describe(strip));
    callMethod(strip, "findTextId", {text});
    callMethod(strip, "getRowNumById", {id});
    const int hit = callMethod(strip, "getRowAtPoint", {x, y}).asInt();
    if (hit < -1 || hit >= strip->rowCount()) fuzz_support::fail("a hit off the tabs", describe(strip));
    callMethod(strip, "getRowIdAtPoint", {x, y});
    for (const char* name : {"getSelectedRow", "getSelectedId", "getSelectedText", "rowCount"})
        callMethod(strip, name, {});
    callMethod(strip, "isRowSelected", {id});
    callMethod(strip, "isIdSelected", {id});
    for (const char* name :
         {"tabwidth", "leveling", "overlapwidth", "maxvisibletabs", "iconWidth", "iconHeight"}) {
        scriptProperty(GuiTabCtrl::table(), name)->readString(strip);
    }
    if (scriptProperty(GuiTabCtrl::table(), "selected")->readObject(strip) != strip->getSelectedTab())
        fuzz_support::fail("\"selected\" is not the selected tab", describe(strip));
}

struct Scene {
    GuiCanvas* canvas = nullptr;
    GuiTabCtrl* strip = nullptr;
    TGUIStyle* skin = nullptr;
};

void step(Scene& scene, fuzz_support::ByteReader& in) {
    GuiTabCtrl* strip = scene.strip;
    GuiCanvas* canvas = scene.canvas;
    const uint8_t op = in.byte();
    auto i32 = [&] { return TNativeValue::ofInt(in.int32()); };
    auto text = [&] { return TNativeValue::ofText(in.text()); };
    auto small = [&] { return int(in.value<int16_t>()); };
    // A tab other than the selected one coming or going leaves the selected tab selected.
    GuiTabCtrlEntry* selected = strip->getSelectedTab();
    bool keepsSelection = false;
    switch (op) {
        case 0: {
            const TNativeValue id = i32();
            callMethod(strip, "addRow", {id, text()});
            keepsSelection = true;
            break;
        }
        case 1: {
            const TNativeValue index = i32();
            const TNativeValue id = i32();
            callMethod(strip, "insertRow", {index, id, text()});
            keepsSelection = true;
            break;
        }
        case 2: {
            const TNativeValue index = i32();
            keepsSelection = index.asInt() != strip->selectedRow;
            callMethod(strip, "removeRow", {index});
            break;
        }
        case 3: {
            const TNativeValue id = i32();
            keepsSelection = strip->findTabById(id.asInt()) != strip->selectedRow || strip->selectedRow < 0;
            callMethod(strip, "removeRowById", {id});
            break;
        }
        case 4:
            callMethod(strip, "clearRows", {});
            if (strip->rowCount() != 0 || strip->selectedRow != -1)
                fuzz_support::fail("a cleared strip keeps tabs", describe(strip));
            break;
        case 5:
            callMethod(strip, "setSelectedRow", {i32()});
            break;
        case 6:
            callMethod(strip, "setSelectedById", {i32()});
            break;
        case 7:
            callMethod(strip, "clearSelection", {});
            break;
        case 8:
            callMethod(strip, "makeVisible", {i32()});
            break;
        case 9:
            callMethod(strip, "makeVisibleById", {i32()});
            break;
        case 10: {
            const TNativeValue w = i32();
            callMethod(strip, "setIconSize", {w, i32()});
            break;
        }
        case 11: {
            static const char* const names[] = {"tabwidth", "leveling", "overlapwidth"};
            const int which = in.byte() % 3;
            scriptProperty(GuiTabCtrl::table(), names[which])->writeString(strip, TString(int(in.int32())));
            break;
        }
        case 12:
            tabMember(strip, in);
            break;
        case 13: {
            GuiEvent event;
            event.keyCode = in.value<uint16_t>();
            event.modifiers = in.byte();
            strip->onKeyDown(event);
            break;
        }
        case 14:
            draw(canvas);
            break;
        case 15: {
            const int x = small();
            pointerTo(canvas, x, small());
            button(canvas, InputEvent::buttonLeft, InputEvent::actionPress);
            button(canvas, InputEvent::buttonLeft, InputEvent::actionRelease);
            break;
        }
        case 16: {
            const int x = small();
            pointerTo(canvas, x, small());
            button(canvas, InputEvent::buttonRight, InputEvent::actionPress);
            button(canvas, InputEvent::buttonRight, InputEvent::actionRelease);
            break;
        }
        case 17: {
            const int x = small();
            pointerTo(canvas, x, small());
            break;
        }
        case 18: {
            const int x = small();
            pointerTo(canvas, x, small());
            button(canvas, InputEvent::buttonLeft, InputEvent::actionPress);
            break;
        }
        case 19:
            button(canvas, InputEvent::buttonLeft, InputEvent::actionRelease);
            break;
        case 20:
            reads(strip, in);
            break;
        case 21: {
            const int w = small();
            strip->resize(strip->getPosition(), {w, small()});
            break;
        }
        case 22:
            strip->setStyle(strip->getStyle() ? nullptr : scene.skin);
            break;
        case 23:
            fuzzClock.now += in.byte() * 0.05;
            canvas->processTimer();
            break;
        case 24:
            strip->setActive(!strip->active);
            break;
        case 25: {
            const int index = in.byte();
            GuiTabCtrlEntry* tab = strip->getTab(strip->rowCount() > 0 ? index % strip->rowCount() : 0);
            if (TDrawingPanel* icon = tab ? tab->getIcon() : nullptr)
                icon->drawImage(0, 0, "tabfuzz_icon.png");
            break;
        }
        default:
            break;
    }
    if (keepsSelection && selected && strip->getSelectedTab() != selected)
        fuzz_support::fail("the selection left its tab", describe(strip));
}

}  // namespace

KELNO_FUZZ_FONTCONFIG_LEAKS_ARE_NOT_OURS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static GuiControlProfile* profile = [] {
        gui_fuzzing::setUpGuiWorld(kWidth, kHeight, loadAnyImage);
        GuiControlProfile* made = gui_fuzzing::newFuzzProfile("TabStripFuzzProfile");
        made->fontColors[1] = {200, 20, 30, 255};
        made->fontColors[2] = {90, 90, 90, 255};
        return made;
    }();
    static TGUIStyle* skin = [] {
        const std::string path = fuzz_support::writeScratchFile("data/skins/tabfuzz.uis",
                                                                reinterpret_cast<const uint8_t*>(kSkinText),
                                                                std::char_traits<char>::length(kSkinText));
        notifyFileUpdated(TString(path.c_str()), false);
        TGUIStyle* style = TGUIStyle::getStyle("tabfuzz.uis");
        style->load();
        return style;
    }();

    fuzz_support::ByteReader in(data, size);
    const uint8_t settings = in.byte();
    profile->setBitmap(TString((settings & 1) != 0 ? "tabfuzz_pieces.png" : ""));
    profile->overridestylefont = (settings & 4) != 0;
    fuzzClock.now = getStartTime() + 1.0;
    Draw_Clip(0, 0, kWidth, kHeight);

    Scene scene;
    scene.skin = skin;
    const gui_fuzzing::Screen screen = gui_fuzzing::newScreen(kWidth, kHeight, profile);
    scene.canvas = screen.canvas;
    GuiControl* content = screen.content;
    scene.strip = new GuiTabCtrl(TString());
    scene.strip->bounds = {5, 5, 150, 30};
    scene.strip->clientBounds = {0, 0, 150, 30};
    scene.strip->setProfile(profile);
    if ((settings & 2) != 0) scene.strip->setStyle(skin);
    content->addObject(scene.strip);

    for (int n = 0; n < kMaxSteps && in.more(); ++n) {
        step(scene, in);
        checkStrip(scene.strip);
    }
    draw(scene.canvas);
    scene.strip->setStyle(nullptr);
    gui_fuzzing::endScreen(scene.canvas);
    return 0;
}

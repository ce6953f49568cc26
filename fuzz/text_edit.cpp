// Text entries under outside input: key events of any code, modifier byte and text, lines from the
// on-screen keyboard (any bytes, zero bytes included), pasted text, scripts' calls with any
// numbers, and presses, drags and releases at any point, played into a fresh canvas of entries
// (a plain one, one in the password input type, one in a skin's look, the account password field
// and the numeric slider) that is drawn every few steps into a small software panel on a clock
// the input moves. After every step each entry's caret lies within its text, the text within its
// length limit, the history within its size and its index within the history; the account
// password raises no "onTextChanged", no "onAction" with text and keeps no history; a slider that
// steps holds the pointer; every draw leaves the colour stack as it found it. Reads outside a
// text are ASan's to find.
//
// The input is a header of four bytes, then steps. The header: the profile's justification and
// settings (bits 0-1 justify, 2 numbersOnly, 3 returnTab, 4 tabComplete, 5 opaque, 6 border
// pieces, 7 overwrite mode), the length limit (an index into kLimits), the skin's "SunkEdge"
// left and right widths (signed, as a skin file may give them). Each step is an operation byte,
// whose high three bits pick the entry it acts on (modulo the five), then its operands:
//    0 key: code (2 bytes, little-endian), modifiers, a byte whose bits 0-1 pick press, repeat
//      or release and bits 2-3 the text's length (0-3), then the text
//    1 a line from the keyboard: a length byte and the bytes (cut at a zero byte and the limit)
//    2 paste: a length byte and the bytes put on the clipboard, then Ctrl+V to the focus
//    3 setText: a byte (its low three bits plus one: the repeats), a length byte and the
//      bytes, repeated (texts beyond the limit)
//    4 setSelection: two 4-byte integers       5 historySize: a 4-byte integer
//    6 setCursorPos: a 4-byte integer           7 undo
//    8 press, 9 move, 10 release: x and y as 2-byte signed integers; the pointer moves there
//      (the canvas keeps it inside itself; a move with the button down is a drag), then the
//      left button goes down (8) or up (10)
//   11 focus to the entry                       12 no focus (the entry commits)
//   13 copy or cut (a byte: odd cuts)           14 history back, 15 forward
//   16 the entry made inactive or active        17 the clock forward by a byte of 10 ms steps
//   18 a draw                                   19 the input type: default, password,
//                                                  number or email (a byte)
//   20 the slider's "value": an 8-byte double   21 its "format": a length byte and the bytes
//   22 its "range": two 4-byte floats           23 its "increment": a 4-byte float
//   24 its "allowedit" switched
//   25 the password field: a byte (0 "setPasswordOfAccount" with a length byte and the name,
//      1 "clearPassword", 2 "applyPassword")
// Other operation numbers are read as key presses without text of the code in the byte after.
// The shell's keyboard slots are a stand-in as in the GUI tests: the entry a press hands the
// keyboard to is kept and takes the next line; a line without one is dropped.
//
// Seeds in corpus/text_edit/ are the key tests' cases in that form. Build and run as
// fuzz/README.md says for every target (clang, -DKELNO_FUZZ=ON).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/Clock.h"
#include "base/TList.h"
#include "base/TStringList.h"
#include "client/hooks.h"
#include "client/settings/InputEvent.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/GuiFuzzing.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TWindow.h"
#include "graphics/images/TBitmap.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControl.h"
#include "gui/GuiControlProfile.h"
#include "gui/TGUIStyle.h"
#include "gui/controls/GuiAccountPasswordCtrl.h"
#include "gui/controls/GuiTextEditCtrl.h"
#include "gui/controls/GuiTextEditSliderCtrl.h"
#include "script/TEventObject.h"
#include "script/TKelnoVar.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "startup/Startup.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 100;
constexpr int kMaxSteps = 400;
const int kLimits[] = {255, 0, 1, 5, 16, -1, 1000, 300};

using gui_fuzzing::fuzzClock;

// The main window, for its clipboard: a plain text.
class ClipboardWindow : public TWindow {
public:
    void setClipboard(const TString& text) override { clipboard = text; }
    TString getClipboard() override { return clipboard; }
    TString clipboard;
};
ClipboardWindow* window = nullptr;

// The stand-in for the shell's keyboard: the control the next line goes to.
GuiControl* keyboardTarget = nullptr;

class FuzzKeyboard final : public PlatformShell {
public:
    void setVirtualKeyboardControl(GuiControl* control) override { keyboardTarget = control; }
};

// "pieces.png": fourteen pieces of their own sizes between magenta separators, the bitmap array
// of the entries' border and of the slider's arrows; any other name a plain 40 x 20 image.
TBitmap* loadAnyImage(const TString& name) {
    if (!(name == "pieces.png")) return new TBitmap(40, 20, false, 3);
    static const int sizes[14][2] = {{3, 3}, {4, 5},  {3, 3},  {3, 3},  {6, 3},  {3, 3},  {3, 4},
                                     {3, 3}, {10, 7}, {11, 7}, {12, 7}, {10, 8}, {11, 8}, {12, 8}};
    int width = -1;
    for (const auto& size : sizes) width += size[0] + 1;
    constexpr int height = 10;
    auto* bitmap = new TBitmap(width, height, false, 3);
    uint8_t* pixels = bitmap->data + bitmap->levelOffsets[0];
    for (int y = 0; y < height; ++y) {
        int left = 0;
        int piece = 0;
        for (int x = 0; x < width; ++x) {
            while (piece < 14 && x >= left + sizes[piece][0]) left += sizes[piece++][0] + 1;
            const bool inside = piece < 14 && x >= left && y >= 1 && y < 1 + sizes[piece][1];
            uint8_t* p = pixels + (size_t(y) * width + x) * bitmap->bytesPerPixel;
            p[0] = inside ? uint8_t(0x20 + piece * 8) : 0xff;
            p[1] = inside ? 0x40 : 0x00;
            p[2] = inside ? 0x60 : 0xff;
            if (bitmap->bytesPerPixel == 4) p[3] = 0xff;
        }
    }
    return bitmap;
}

GuiControlProfile* makeProfile() {
    auto* profile = new GuiControlProfile(TString("TextEditFuzzProfile"));
    profile->modal = true;
    profile->fontType = "Arial";
    profile->fontSize = 12;
    profile->fontColors[0] = {10, 20, 30, 255};
    profile->fontColors[1] = {250, 240, 230, 255};
    profile->fontColors[2] = {120, 120, 120, 255};
    profile->fillColor = {200, 200, 200, 160};
    profile->fillColorHL = {0, 0, 200, 255};
    profile->cursorColor = {255, 0, 0, 255};
    profile->transparency = 0.5f;
    if (currentUniverse) currentUniverse->addObject(profile);
    return profile;
}

TGUIStyle* makeSkin() {
    TGUIStyle* skin = TGUIStyle::getStyle("textedit-fuzz.uis");
    skin->info.parts.clear(true);
    auto* part = new TGUIStyleInfo::Button("SunkEdge");
    part->image = "sunkedge.png";
    part->leftWidth = part->rightWidth = part->topHeight = part->bottomHeight = 3;
    skin->info.parts.add(part);
    skin->info.windowColor = {200, 210, 220, 128};
    skin->info.windowTextColor = {1, 2, 3, 255};
    skin->info.grayTextColor = {90, 91, 92, 255};
    return skin;
}

// The account password's events: none may carry the password.
class PasswordEventChecker : public TEventObject {
public:
    void dispatchEvent(const TString& eventName, TKelnoVar* params) override {
        if (eventName == "onTextChanged") fuzz_support::fail("the password field raised onTextChanged", "");
        if (!(eventName == "onAction")) return;
        for (int i = 0; params && i < params->getArraySize(); ++i) {
            if (!params->getArrayCellString(i).isEmpty())
                fuzz_support::fail("onAction carried the password", "");
        }
    }
    bool hasCatchersFor(const TString&) const override { return true; }
};

struct Scene {
    GuiCanvas* canvas = nullptr;
    GuiTextEditCtrl* entries[5] = {};
    int count = 0;
    GuiAccountPasswordCtrl* password = nullptr;
    GuiTextEditSliderCtrl* slider = nullptr;
};

template <typename Entry = GuiTextEditCtrl>
Entry* addEntry(Scene& scene, GuiControl* parent, int x, int y, int w, int h, GuiControlProfile* profile,
                int maxLength) {
    auto* entry = new Entry(TString());
    entry->bounds = {x, y, w, h};
    entry->clientBounds = {0, 0, w, h};
    entry->setProfile(profile);
    entry->maxLength = maxLength;
    parent->addObject(entry);
    scene.entries[scene.count++] = entry;
    return entry;
}

std::string describe(GuiTextEditCtrl* entry) {
    return "length " + std::to_string(entry->getTextLength()) + " caret " + std::to_string(entry->cursorPos) +
           " selection " + std::to_string(entry->selStart) + ".." + std::to_string(entry->selEnd) +
           " history " + std::to_string(entry->history->count()) + " index " +
           std::to_string(entry->historyIndex) + " size " + std::to_string(entry->historySize);
}

void checkEntry(GuiTextEditCtrl* entry) {
    const int length = entry->getText().length();
    if (entry->getTextLength() != length) fuzz_support::fail("two lengths of one text", describe(entry));
    if (entry->cursorPos < 0 || entry->cursorPos > length)
        fuzz_support::fail("caret outside the text", describe(entry));
    const int limit = entry->maxLength < 0 ? 0 : entry->maxLength;
    if (length > limit) fuzz_support::fail("text beyond the length limit", describe(entry));
    const int count = entry->history->count();
    const int room = entry->historySize < 0 ? 0 : std::max(entry->historySize, 1);
    if (count > room) fuzz_support::fail("history beyond its size", describe(entry));
    if (entry->historyIndex < 0 || entry->historyIndex > count)
        fuzz_support::fail("history index outside the history", describe(entry));
}

void checkScene(Scene& scene) {
    for (int i = 0; i < scene.count; ++i) checkEntry(scene.entries[i]);
    if (scene.password->history->count() != 0) fuzz_support::fail("the password field keeps a history", "");
    GuiCanvasPointer* pointer = scene.canvas->getPointer(0);
    if (scene.slider->stepMode != GuiTextEditSliderCtrl::Idle &&
        (!pointer || pointer->lockedControl != scene.slider))
        fuzz_support::fail("a slider steps without holding the pointer", describe(scene.slider));
}

void draw(Scene& scene) {
    TList* stack = colorTransformStack();
    const int depth = stack ? stack->count() : 0;
    scene.canvas->addUpdateRect({0, 0, double(kWidth), double(kHeight)});
    scene.canvas->frameUpdate(true);
    scene.canvas->renderFrame();
    stack = colorTransformStack();
    if ((stack ? stack->count() : 0) != depth) fuzz_support::fail("a draw left the colour stack changed", "");
}

void key(Scene& scene, uint16_t code, uint8_t modifiers, uint8_t action, const TString& text) {
    InputEvent event;
    event.deviceType = InputEvent::deviceKeyboard;
    event.keyCode = code;
    event.modifiers = modifiers;
    event.action = action;
    event.text = text;
    event.trailing = text.isEmpty() ? 0 : static_cast<uint8_t>(text.charAt(0));
    scene.canvas->processInputEvent(&event);
}

// The pointer as the platform reports it: moved by the difference to the point read, then, for
// a press or a release, the left button there.
void pointer(Scene& scene, fuzz_support::ByteReader& in, int button) {
    const double x = in.value<int16_t>();
    const double y = in.value<int16_t>();
    GuiCanvasPointer* record = scene.canvas->getPointer(0);
    if (!record) return;
    InputEvent move;
    move.deviceType = InputEvent::devicePointer;
    move.objectCode = InputEvent::objectBothAxes;
    move.first = float(x - record->x);
    move.second = float(y - record->y);
    scene.canvas->processInputEvent(&move);
    if (button == 0) return;
    InputEvent press;
    press.deviceType = InputEvent::devicePointer;
    press.objectCode = InputEvent::objectButton;
    press.keyCode = InputEvent::buttonLeft;
    press.action = button > 0 ? InputEvent::actionPress : InputEvent::actionRelease;
    press.first = button > 0 ? 1.0f : 0.0f;
    scene.canvas->processInputEvent(&press);
}

void step(Scene& scene, fuzz_support::ByteReader& in) {
    const uint8_t op = in.byte();
    GuiTextEditCtrl* entry = scene.entries[(op >> 5) % scene.count];
    switch (op & 31) {
        case 0: {
            const uint16_t code = in.value<uint16_t>();
            const uint8_t modifiers = in.byte();
            const uint8_t kind = in.byte();
            const uint8_t action = (kind & 3) == 1   ? InputEvent::actionRepeat
                                   : (kind & 3) == 2 ? InputEvent::actionRelease
                                                     : InputEvent::actionPress;
            const int length = (kind >> 2) & 3;
            std::string text;
            for (int i = 0; i < length && in.more(); ++i) text.push_back(static_cast<char>(in.byte()));
            key(scene, code, modifiers, action, TString(text.data(), int(text.size())));
            break;
        }
        case 1: {
            const TString line = in.text();
            if (GuiControl* target = keyboardTarget) {
                keyboardTarget = nullptr;
                target->onVirtualKeyboardText(line);
            }
            break;
        }
        case 2:
            window->clipboard = in.text();
            key(scene, 86, 0x04, InputEvent::actionPress, TString());
            break;
        case 3: {
            const uint8_t repeat = in.byte();
            const TString piece = in.text();
            TString text;
            for (int i = 0; i <= repeat % 8; ++i) text = text + piece;
            entry->setText(text);
            break;
        }
        case 4: {
            const int32_t start = in.int32();
            entry->setSelection(start, in.int32());
            break;
        }
        case 5:
            entry->setHistorySize(in.int32());
            break;
        case 6:
            entry->setCursorPos(in.int32());
            break;
        case 7:
            entry->undo();
            break;
        case 8:
            pointer(scene, in, 1);
            break;
        case 9:
            pointer(scene, in, 0);
            break;
        case 10:
            pointer(scene, in, -1);
            break;
        case 11:
            entry->makeFirstResponder();
            break;
        case 12:
            scene.canvas->setFirstResponder(nullptr);
            break;
        case 13:
            entry->copySelection((in.byte() & 1) != 0);
            break;
        case 14:
            entry->historyBack();
            break;
        case 15:
            entry->historyForward();
            break;
        case 16:
            entry->setActive(!entry->active);
            break;
        case 17:
            fuzzClock.now += in.byte() * 0.01;
            break;
        case 18:
            draw(scene);
            break;
        case 19: {
            static const char* const types[] = {"default", "password", "number", "email"};
            entry->setInputType(TString(types[in.byte() & 3]));
            break;
        }
        case 20:
            scene.slider->setValue(in.number());
            break;
        case 21:
            scene.slider->setFormat(in.text());
            break;
        case 22:
            scene.slider->range.x = in.value<float>();
            scene.slider->range.y = in.value<float>();
            break;
        case 23:
            scene.slider->increment = in.value<float>();
            break;
        case 24:
            scene.slider->allowEdit = !scene.slider->allowEdit;
            break;
        case 25: {
            const uint8_t call = in.byte() % 3;
            if (call == 0) scene.password->setPasswordOfAccount(in.text());
            if (call == 1) scene.password->clearPassword();
            if (call == 2) scene.password->applyPassword();
            break;
        }
        default:
            key(scene, in.byte(), 0, InputEvent::actionPress, TString());
            break;
    }
}

}  // namespace

KELNO_FUZZ_FONTCONFIG_LEAKS_ARE_NOT_OURS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static GuiControlProfile* profile = [] {
        gui_fuzzing::setUpGuiWorld(kWidth, kHeight, loadAnyImage);
        window = new ClipboardWindow;
        setMainWindow(window);
        static FuzzKeyboard keyboard;
        Seam<PlatformShell>::install(&keyboard);
        return makeProfile();
    }();
    static TGUIStyle* skin = makeSkin();

    fuzz_support::ByteReader in(data, size);
    const uint8_t settings = in.byte();
    const int maxLength = kLimits[in.byte() % (sizeof kLimits / sizeof kLimits[0])];
    skin->info.sunkEdgeLeftWidth = in.value<int8_t>();
    skin->info.sunkEdgeRightWidth = in.value<int8_t>();
    profile->justify = settings & 3;
    profile->numbersOnly = (settings & 4) != 0;
    profile->returnTab = (settings & 8) != 0;
    profile->opaque = (settings & 32) != 0;
    // The border's pieces (and the slider's arrows) or none.
    profile->border = (settings & 64) != 0 ? 1 : 0;
    profile->setBitmap(TString((settings & 64) != 0 ? "pieces.png" : ""));

    fuzzClock.now = getStartTime() + 1.0;
    window->clipboard = TString();
    keyboardTarget = nullptr;
    Draw_Clip(0, 0, kWidth, kHeight);

    Scene scene;
    scene.canvas = new GuiCanvas(nullptr);
    scene.canvas->pin();
    scene.canvas->resize({0, 0}, {kWidth, kHeight});
    auto* content = new GuiControl(TString());
    content->bounds = {0, 0, kWidth, kHeight};
    content->clientBounds = {0, 0, kWidth, kHeight};
    scene.canvas->setContentControl(content);
    addEntry(scene, content, 10, 10, 120, 20, profile, maxLength);
    addEntry(scene, content, 10, 40, 50, 18, profile, maxLength)->setPassword(true);
    addEntry(scene, content, 70, 40, 80, 24, profile, maxLength)->setStyle(skin);
    scene.password = addEntry<GuiAccountPasswordCtrl>(scene, content, 10, 70, 60, 20, profile, maxLength);
    scene.password->createScriptState();
    delete scene.password->scriptState->eventObject;
    scene.password->scriptState->eventObject = new PasswordEventChecker;
    scene.password->removeFromActiveList();
    scene.slider = addEntry<GuiTextEditSliderCtrl>(scene, content, 80, 70, 70, 22, profile, maxLength);
    for (int i = 0; i < scene.count; ++i) {
        scene.entries[i]->tabComplete = (settings & 16) != 0;
        scene.entries[i]->insertMode = (settings & 128) == 0;
    }

    for (int n = 0; n < kMaxSteps && in.more(); ++n) {
        step(scene, in);
        checkScene(scene);
        if (n % 4 == 3) draw(scene);
    }
    draw(scene);
    checkScene(scene);

    keyboardTarget = nullptr;
    scene.canvas->unpin();
    delete scene.canvas;
    return 0;
}

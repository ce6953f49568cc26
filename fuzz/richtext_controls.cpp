// The rich-text view and editor under scripts' writes and a player's touches and keys (markup comes
// from other players, texts and numbers from server scripts): a view and an editor one above the
// other in a scroll control on a fresh canvas, laid out on a fixed-metrics font (every image
// 12 x 9) and drawn into a small software panel. After every step each control's cursor lies in
// its text, a selection lies in the text with its start before its end, the buffer ends with a
// zero byte, "tabspaces" stays within 0 to 1024, "getLines" has one element per laid-out line,
// an insertion under a limit never grows a text past
// the larger of its length before and "maxChars" - 1 bytes, and every draw leaves the colour stack
// and the clip as it found them.
//
// The input is a header byte (bit 0: the view's word wrap off, bit 1: "htmllinks" on, bit 2:
// "autoindenting" on, bit 3: the view's "parsetags" off), then steps: an operation byte whose
// lowest bit picks the control (0 the view, 1 the editor) and whose other bits pick the
// operation, then its operands. Integers are 4 bytes little-endian, coordinates 2-byte signed
// (canvas), texts a length byte and the bytes:
//    0 "text" text                      1 "addText" text, reflow byte
//    2 "maxChars" integer               3 "cursorposition" integer
//    4 "selectText" integer integer     5 "tabspaces" integer (the editor's)
//    6 "disallowedtags" text            7 a key: code (2 bytes), modifier byte, text
//    8 a press at x y                   9 a drag to x y
//   10 a release at x y                11 a right press at x y
//   12 a frame and a draw              13 "deselectText", "getLines", "getLine" integer, "reflow"
//   14 "scrollToBottom", "scrollToTag" text, "scrollToTop"
//   15 "setCursorColumnAndLine" integer integer, "getCursorLine"
//   16 "allowedtags" text               17 "deniedSound" text and "showcursor" byte
// Other operation numbers do nothing.
//
// Seeds in corpus/richtext_controls/ are the rich-text controls' tests' cases in that form, built
// by hand. Build and run as fuzz/README.md says for every target (clang, -DKELNO_FUZZ=ON).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/hooks.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/GuiFuzzing.h"
#include "fuzz/MarkupFuzzing.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/GuiEvents.h"
#include "gui/controls/GuiScrollCtrl.h"
#include "richtext/GuiMLTextCtrl.h"
#include "richtext/GuiMLTextEditCtrl.h"
#include "richtext/THTMLLayout.h"
#include "script/ScriptNative.h"

KELNO_FUZZ_FONTCONFIG_LEAKS_ARE_NOT_OURS

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kMaxSteps = 300;

TProperties* tableOf(GuiMLTextCtrl* control) {
    return dynamic_cast<GuiMLTextEditCtrl*>(control) ? GuiMLTextEditCtrl::table() : GuiMLTextCtrl::table();
}

TNativeValue call(GuiMLTextCtrl* control, const char* name, std::vector<TNativeValue> args) {
    return gui_fuzzing::callScriptMethod(tableOf(control), control, name, std::move(args));
}

void write(GuiMLTextCtrl* control, const char* name, const TString& value) {
    gui_fuzzing::writeScriptProperty(control, tableOf(control), name, value);
}

std::string describe(const GuiMLTextCtrl* c) {
    return "length " + std::to_string(c->bufferLength) + " cursor " + std::to_string(c->cursorPos) +
           " selection " + (c->hasSelection ? "" : "(off) ") + std::to_string(c->selStart) + ".." +
           std::to_string(c->selEnd) + " maxChars " + std::to_string(c->maxChars);
}

void check(const GuiMLTextCtrl* c, int32_t lengthBefore, bool inserted) {
    if (c->cursorPos < 0 || c->cursorPos > c->bufferLength)
        fuzz_support::fail("a cursor off the text", describe(c));
    if (c->hasSelection && (c->selStart < 0 || c->selStart > c->selEnd || c->selEnd > c->bufferLength))
        fuzz_support::fail("a selection off the text", describe(c));
    if (c->bufferLength < 0 || (c->buffer && c->buffer[c->bufferLength] != 0) ||
        (!c->buffer && c->bufferLength != 0))
        fuzz_support::fail("a buffer without its end", describe(c));
    if (inserted && c->maxChars > 0 && c->bufferLength > std::max(lengthBefore, c->maxChars - 1))
        fuzz_support::fail("an insertion past the limit", describe(c));
    if (const auto* editor = dynamic_cast<const GuiMLTextEditCtrl*>(c)) {
        if (editor->tabSpaces < 0 || editor->tabSpaces > GuiMLTextEditCtrl::kMaxTabSpaces)
            fuzz_support::fail("tabspaces out of its range", describe(c));
    }
}

void pointerAt(GuiCanvas* canvas, fuzz_support::ByteReader& in) {
    const int x = in.value<int16_t>();
    gui_fuzzing::pointerTo(canvas, x, in.value<int16_t>());
}

// What one step may insert: typed text, "addText", "text", paste and the editor's keys.
bool step(GuiCanvas* canvas, GuiMLTextCtrl* control, uint8_t op, fuzz_support::ByteReader& in) {
    auto i32 = [&] { return TNativeValue::ofInt(in.int32()); };
    switch (op) {
        case 0:
            write(control, "text", in.text());
            return false;
        case 1: {
            const TNativeValue text = TNativeValue::ofText(in.text());
            call(control, "addText", {text, TNativeValue::ofBool(in.byte() & 1)});
            return true;
        }
        case 2:
            write(control, "maxChars", TString(int(in.int32())));
            return false;
        case 3:
            write(control, "cursorposition", TString(int(in.int32())));
            return false;
        case 4: {
            const TNativeValue start = i32();
            call(control, "selectText", {start, i32()});
            return false;
        }
        case 5:
            if (auto* editor = dynamic_cast<GuiMLTextEditCtrl*>(control)) {
                write(editor, "tabspaces", TString(int(in.int32())));
            } else {
                in.int32();
            }
            return false;
        case 6:
            write(control, "disallowedtags", in.text());
            return false;
        case 7: {
            GuiEvent event;
            event.keyCode = in.value<uint16_t>();
            event.modifiers = in.byte();
            event.text = in.text();
            control->onKeyDown(event);
            return true;
        }
        case 8:
            pointerAt(canvas, in);
            gui_fuzzing::pointerButton(canvas, InputEvent::buttonLeft, InputEvent::actionPress);
            return false;
        case 9:
            pointerAt(canvas, in);
            return false;
        case 10:
            pointerAt(canvas, in);
            gui_fuzzing::pointerButton(canvas, InputEvent::buttonLeft, InputEvent::actionRelease);
            return false;
        case 11:
            pointerAt(canvas, in);
            gui_fuzzing::pointerButton(canvas, InputEvent::buttonRight, InputEvent::actionPress);
            gui_fuzzing::pointerButton(canvas, InputEvent::buttonRight, InputEvent::actionRelease);
            return false;
        case 12:
            gui_fuzzing::fuzzClock.now += 0.05;
            gui_fuzzing::drawAndCheck(canvas, kWidth, kHeight);
            return false;
        case 13:
            call(control, "deselectText", {});
            if (TKelnoVar* lines = call(control, "getLines", {}).asObject()) {
                if (lines->getArraySize() != control->getLayout()->lineCount())
                    fuzz_support::fail("getLines of another length than the lines", describe(control));
                // A temporary: the script run that asked would delete it.
                delete lines;
            }
            call(control, "getLine", {i32()});
            call(control, "reflow", {});
            return false;
        case 14:
            call(control, "scrollToBottom", {});
            call(control, "scrollToTag", {TNativeValue::ofText(in.text())});
            call(control, "scrollToTop", {});
            return false;
        case 15: {
            const TNativeValue column = i32();
            call(control, "setCursorColumnAndLine", {column, i32()});
            call(control, "getCursorLine", {});
            return false;
        }
        case 16:
            write(control, "allowedtags", in.text());
            return false;
        case 17:
            write(control, "deniedSound", in.text());
            if (auto* editor = dynamic_cast<GuiMLTextEditCtrl*>(control)) {
                write(editor, "showcursor", TString(int(in.byte() & 1)));
            } else {
                in.byte();
            }
            return false;
        default:
            return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static GuiControlProfile* profile = [] {
        gui_fuzzing::setUpGuiWorld(kWidth, kHeight, gui_fuzzing::loadPiecesOrPlain);
        markup_fuzzing::useFixedMetrics();
        // A followed web link would start the desktop's opener once per run.
        static HostProgram opensNothing;
        Seam<HostProgram>::install(&opensNothing);
        GuiControlProfile* made = gui_fuzzing::newFuzzProfile("RichTextFuzzProfile");
        made->fillColorHL = {0, 0, 200, 255};
        made->cursorColor = {200, 0, 0, 255};
        return made;
    }();

    fuzz_support::ByteReader in(data, size);
    const uint8_t settings = in.byte();
    Draw_Clip(0, 0, kWidth, kHeight);

    const gui_fuzzing::Screen screen = gui_fuzzing::newScreen(kWidth, kHeight, profile);
    GuiCanvas* canvas = screen.canvas;
    auto* scroll = new GuiScrollCtrl(TString());
    scroll->bounds = {5, 5, 140, 100};
    scroll->clientBounds = {0, 0, 140, 100};
    scroll->setProfile(profile);
    screen.content->addObject(scroll);
    auto* view = new GuiMLTextCtrl(TString());
    view->bounds = {0, 0, 120, 40};
    view->clientBounds = {0, 0, 120, 40};
    view->setProfile(profile);
    scroll->addObject(view);
    auto* editor = new GuiMLTextEditCtrl(TString());
    editor->bounds = {0, 50, 120, 40};
    editor->clientBounds = {0, 0, 120, 40};
    editor->setProfile(profile);
    scroll->addObject(editor);
    write(view, "wordWrap", TString(int((settings & 1) == 0)));
    write(view, "htmllinks", TString(int((settings & 2) != 0)));
    write(editor, "autoindenting", TString(int((settings & 4) != 0)));
    write(view, "parsetags", TString(int((settings & 8) == 0)));

    for (int n = 0; n < kMaxSteps && in.more(); ++n) {
        const uint8_t op = in.byte();
        GuiMLTextCtrl* control = (op & 1) ? static_cast<GuiMLTextCtrl*>(editor) : view;
        const int32_t lengthBefore = control->bufferLength;
        const bool inserted = step(canvas, control, uint8_t(op >> 1), in);
        check(view, view == control ? lengthBefore : view->bufferLength, inserted && view == control);
        check(editor, editor == control ? lengthBefore : editor->bufferLength, inserted && editor == control);
    }
    gui_fuzzing::drawAndCheck(canvas, kWidth, kHeight);
    gui_fuzzing::endScreen(canvas);
    return 0;
}

// The rich-text control suites' fixtures.
//
// MLTextFixture<Control>: a canvas (320 x 240) holding a key-recording form, in it a scroll
// control at (10, 10, 200, 100) without a border, in it the control under test ("text", 180 x 20
// at the scroll control's content origin), all awake. The layout measures with the fixed-metrics
// font of LayoutTestSupport.h (size 12: 6 px a byte, lines 12 px high plus 2 of spacing), the
// main window records the clipboard, script events on the control are recorded as "text:event(…)"
// (gui/tests/GuiTestSupport.h), and touches and keys go through the canvas as the platform hands
// them over. Control is GuiMLTextCtrl or a class derived from it (the editor).
//
// MLTextScriptFixture: kasm programs in the shared script world (gui/shell/tests'
// ShellScriptFixture) that make the controls by class name.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/TWindow.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/GuiEvents.h"
#include "gui/controls/GuiScrollCtrl.h"
#include "gui/shell/tests/ShellScriptFixture.h"
#include "gui/tests/GuiTestSupport.h"
#include "gui/tests/KeyTestSupport.h"
#include "richtext/GuiMLTextCtrl.h"
#include "richtext/LayoutServices.h"
#include "richtext/THTMLLayout.h"
#include "richtext/tests/LayoutTestSupport.h"
#include "script/TScriptUniverse.h"
#include "testing/ScopedSeam.h"

namespace mltext_test {

using gui_test::eventsMatching;
using gui_test::str;

inline TString bytes(const std::string& text) {
    return TString(text.data(), int(text.size()));
}

using namespace key_test;

// The fixed-metrics font for the layout while it lives: size 12 gives 6 px a byte, ascent 9,
// descent 3, text height 12; the image-size table starts empty.
class ScopedFixedMetrics final : public layout_test::FixedMetrics {
public:
    ScopedFixedMetrics() { layout_test::imageSizes().clear(); }

private:
    ScopedSeam<RichTextLayoutServices> seam_{*this};
};

template <class Control>
class MLTextFixture : public gui_test::GuiFixture {
protected:
    static constexpr int kFontSize = 12;
    static constexpr int kAdvance = 6;
    // Where the control's content origin lies on the canvas.
    static constexpr Point2I kOrigin{10, 10};

    MLTextFixture() : savedWindow_(mainWindow()) {
        setMainWindow(&window);
        canvas->resize({0, 0}, {320, 240});

        profile = addProfile("MLTextProfile", true, true);
        profile->fontType = "Fixed";
        profile->fontSize = kFontSize;
        profile->lineSpacing = 2;
        profile->borderThickness = 0;
        profile->fillColorHL = {0, 0, 200, 255};
        profile->cursorColor = {200, 0, 0, 255};
        profile->fontColors[0] = {0, 0, 0, 255};
        profile->fontColors[1] = {255, 255, 255, 255};
        scrollProfile = addProfile("MLScrollProfile", true, false);
        scrollProfile->borderThickness = 0;
        scrollProfile->focusOnShow = false;

        form = new KeySink();
        form->bounds = {0, 0, 320, 240};
        form->clientBounds = {0, 0, 320, 240};
        canvas->addObject(form);

        scroll = new GuiScrollCtrl(TString("scroll"));
        scroll->setProfile(scrollProfile);
        scroll->hScrollBarMode = GuiScrollCtrl::kAlwaysOff;
        scroll->vScrollBarMode = GuiScrollCtrl::kAlwaysOff;
        gui_test::recordEvents(scroll, "scroll");
        control = new Control(TString("text"));
        control->setProfile(profile);
        control->resize({0, 0}, {180, 20});
        control->deniedSound = "deny";
        gui_test::recordEvents(control, "text");
        scroll->addObject(control);
        form->addObject(scroll);
        if (!form->awake) form->wake();
        scroll->resize({10, 10}, {200, 100});
        gui_test::eventLog().clear();
    }
    ~MLTextFixture() override { setMainWindow(savedWindow_); }

    // --- text -----------------------------------------------------------------------------------
    void setText(const std::string& text) { control->setText(text.data(), int32_t(text.size())); }
    std::string text() const { return std::string(control->getBuffer(), size_t(control->getBufferLength())); }
    // The per-frame pass of the whole canvas (onPreRender: the reflow and the cursor's line).
    void frame() { canvas->frameUpdate(true); }
    // The text of each laid-out line as its items show it.
    std::vector<std::string> lineTexts() const {
        std::vector<std::string> texts;
        for (const THTMLLine* line = control->getLayout()->lines; line; line = line->next) {
            std::string shown;
            for (const THTMLItem* item = line->items; item; item = item->next) {
                shown.append(item->shownCharacters(), size_t(item->shownLength()));
            }
            texts.push_back(shown);
        }
        return texts;
    }

    // --- touches, in the control's own coordinates, through the canvas ----------------------------
    Point2I canvasPoint(int x, int y) {
        const Point2D p = control->localToGlobal({double(x), double(y)}, false, false);
        return {int(p.x), int(p.y)};
    }
    void moveTo(int x, int y) {
        const Point2I p = canvasPoint(x, y);
        gui_test::pointerTo(canvas, p.x, p.y);
    }
    // A point given on the canvas itself (for drags outside the scroll control).
    void moveToCanvas(int x, int y) { gui_test::pointerTo(canvas, x, y); }
    void press(int x, int y) {
        moveTo(x, y);
        gui_test::pointerButton(canvas, kButtonLeft, kActionMake);
    }
    void dragTo(int x, int y) { moveTo(x, y); }
    void release() { gui_test::pointerButton(canvas, kButtonLeft, kActionBreak); }
    void release(int x, int y) {
        moveTo(x, y);
        release();
    }
    void tap(int x, int y) {
        press(x, y);
        release();
    }
    void rightPress(int x, int y) {
        moveTo(x, y);
        gui_test::pointerButton(canvas, kButtonRight, kActionMake);
        gui_test::pointerButton(canvas, kButtonRight, kActionBreak);
    }

    // --- keys -----------------------------------------------------------------------------------
    // Through the canvas to the first responder, as the platform hands a key over.
    bool key(uint16_t code, uint8_t modifiers = 0, const std::string& typed = {}) {
        return gui_test::keyRecord(canvas, code, kActionMake, modifiers, bytes(typed));
    }
    bool type(const std::string& typed) { return key(uint16_t(typed.empty() ? 0 : 'X'), 0, typed); }
    // Straight to the control, for its answer.
    bool keyDown(uint16_t code, uint8_t modifiers = 0, const std::string& typed = {}) {
        GuiEvent event;
        event.keyCode = code;
        event.modifiers = modifiers;
        event.text = bytes(typed);
        return control->onKeyDown(event);
    }

    // --- what was recorded ---------------------------------------------------------------------
    int soundsNamed(const std::string& name) const {
        int count = 0;
        for (const std::string& s : gui_test::Services::sounds) count += s.rfind(name + "@", 0) == 0 ? 1 : 0;
        return count;
    }
    void clearRecords() {
        gui_test::eventLog().clear();
        gui_test::Services::sounds.clear();
        form->keys.clear();
        window.clipboard.clear();
        window.sets = 0;
    }

    ScopedFixedMetrics layoutServices_;
    ClipboardWindow window;
    GuiControlProfile* profile = nullptr;
    GuiControlProfile* scrollProfile = nullptr;
    KeySink* form = nullptr;
    GuiScrollCtrl* scroll = nullptr;
    Control* control = nullptr;

private:
    TWindow* savedWindow_;
};

// Scripts: programs make controls by class name into global variables; the test finds them there.
class MLTextScriptFixture : public shell_script_test::ShellScriptFixture {
protected:
    template <class T = GuiMLTextCtrl>
    T* made(const char* name) {
        return dynamic_cast<T*>(world.universe()->findVar(name));
    }
    // A global variable as a text ("<none>" when it does not exist).
    std::string var(const char* name) {
        TKelnoVar* v = world.universe()->findVar(name);
        return v ? str(v->readString()) : "<none>";
    }
    static std::string pushText(const std::string& text) { return "pushs \"" + text + "\"\n"; }
    static std::string pushNumber(long long n) { return "pushn " + std::to_string(n) + "\n"; }

    ScopedFixedMetrics layoutServices_;
};

}  // namespace mltext_test

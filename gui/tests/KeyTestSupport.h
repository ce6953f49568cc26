// Key codes and modifier bits as the platform hands them to the GUI, and a window whose clipboard
// keeps what it is given: what the keyboard tests of the text entries and the rich-text controls
// drive their controls with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/TString.h"
#include "graphics/TWindow.h"
#include "gui/GuiControl.h"
#include "gui/GuiEvents.h"

namespace key_test {

enum Key : uint16_t {
    kBackspace = 8,
    kTab = 9,
    kEnter = 13,
    kPause = 19,
    kEscape = 27,
    kEnd = 35,
    kHome = 36,
    kLeft = 37,
    kUp = 38,
    kRight = 39,
    kDown = 40,
    kInsert = 45,
    kDelete = 46,
    kKeyA = 65,
    kKeyC = 67,
    kKeyV = 86,
    kKeyX = 88,
    kF1 = 112,
    kF24 = 135,
};

// The left key of each modifier pair; the right ones are the next bits up.
constexpr uint8_t kShift = 0x01;
constexpr uint8_t kCtrl = 0x04;
constexpr uint8_t kAlt = 0x10;
constexpr uint8_t kSuper = 0x40;

// A window whose clipboard keeps what it is given and counts the writes.
class ClipboardWindow : public TWindow {
public:
    void setClipboard(const TString& text) override {
        clipboard.assign(text.text(), size_t(text.length()));
        ++sets;
    }
    TString getClipboard() override { return TString(clipboard.data(), int(clipboard.size())); }
    std::string clipboard;
    int sets = 0;
};

// A parent that records the keys its child hands up to it and lets them go on.
class KeySink : public GuiControl {
public:
    KeySink() : GuiControl(TString("form")) {}
    bool onKeyDown(const GuiEvent& event) override {
        keys.push_back(event.keyCode);
        return false;
    }
    std::vector<int> keys;
};

}  // namespace key_test

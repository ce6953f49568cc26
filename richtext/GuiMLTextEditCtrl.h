// GuiMLTextEditCtrl: the editable rich-text field. Tags are not interpreted (the raw text is laid
// out) and links are inert; it adds a drawn cursor that does not blink, keyboard editing with word
// moves, Shift selection, clipboard keys, tab insertion and automatic indentation. Everything else
// (buffer, layout, touches, scrolling, script surface) is GuiMLTextCtrl's. Game thread only.
#pragma once

#include <cstdint>

#include "richtext/GuiMLTextCtrl.h"

class GuiMLTextEditCtrl : public GuiMLTextCtrl {
public:
    explicit GuiMLTextEditCtrl(const TString& name = TString());
    ~GuiMLTextEditCtrl() override;

    void onRender(Point2I offset) override;
    bool onKeyDown(const GuiEvent& event) override;

    // The script table "GuiMLTextEditCtrl" on "GuiMLTextCtrl"; made on first use, never destroyed.
    static TProperties* table();

    static constexpr int32_t kMaxTabSpaces = 1024;

    int32_t tabSpaces = 0;  // 0..kMaxTabSpaces; 0 lets Tab pass on
    bool autoIndent = false;
    bool showCursor = true;
};

// The creator of the type name "GuiMLTextEditCtrl".
TKelnoVar* createGuiMLTextEditCtrl(const TString& name);
// Registers "GuiMLTextEditCtrl" with its creator (after "GuiMLTextCtrl").
void registerGuiMLTextEditCtrl();

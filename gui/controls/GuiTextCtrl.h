// GuiTextCtrl: the single-line text label, and the base of every control that shows one line of
// text (the text entry, the combo box, the window control).
//
// The text is a byte string of at most maxLength bytes (255). setText, getText and
// getTextLength are virtual: subclasses keep or present their text their own way, and the
// script property "text" and the methods "getText"/"setText" go through them.
//
// A change of text raises "onTextChanged" with the new text, fits the control to its text
// (the profile's autoSizeWidth/autoSizeHeight) and marks it dirty. The comparison is made with
// the text as given, before it is cut to maxLength: a longer text whose first bytes equal the
// stored text stores the same text again and still raises the event, which scripts may count
// on.
//
// Drawing: the text justified in the control's rectangle, in the skin's "WindowText" colour
// ("GrayText" when inactive) when a skin is in effect, else in the profile's fontColor; no "&"
// marker handling. Then the children. Game thread only.
#pragma once

#include "base/TString.h"
#include "gui/GuiControl.h"

class TProperties;

class GuiTextCtrl : public GuiControl {
public:
    explicit GuiTextCtrl(const TString& name = TString());
    ~GuiTextCtrl() override;

    // --- added virtual operations, in their order -------------------------------------------
    virtual void setText(const TString& value);
    virtual TString getText();
    virtual int getTextLength();

    // --- GuiControl overrides -------------------------------------------------------------------
    Point2I getRequiredParentExtent(Point2I parentClientExtent) override;
    void onRender(Point2I offset) override;
    bool onWake() override;

    // Fits the extent to the text as the profile asks (autoSizeWidth: the text's width, 2 more
    // for an italic fontStyle; autoSizeHeight: the font height + 4) and applies it through
    // resize at the current position, so "onResize" follows a change. Nothing without a profile.
    void autoSize();

    // The script table ("GuiTextCtrl" on "GuiControl"); made on first use, never destroyed.
    static TProperties* table();

    static constexpr int kDefaultMaxLength = 255;

    TString text;
    // Most bytes the text may hold; not reachable from scripts.
    int32_t maxLength = kDefaultMaxLength;
};

// The creator of the type name "GuiTextCtrl".
TKelnoVar* createGuiTextCtrl(const TString& name);
// Registers the script class "GuiTextCtrl" with its creator.
void registerGuiTextCtrl();

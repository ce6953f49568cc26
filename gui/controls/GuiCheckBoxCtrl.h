// GuiCheckBoxCtrl and GuiRadioCtrl: a box with a caption beside it. The check box is a toggle
// button, the radio control a radio button; presses, keys, the accelerator, "onAction" and the
// radio group are the button base's.
//
// Drawing picks the radio look or the check-box look by `buttonType` when it draws, not by class:
// a check box set to "RadioButton" draws and behaves as a radio button, and a radio control set to
// "PushButton" or "ToggleButton" draws as a check box and leaves its group.
//
// Skin look: the skin's radio or check-box image, one frame of it unscaled at the left, centred
// vertically, magenta transparent. Images of more than 7 frames show frames 0 (normal), 1 (held)
// and 3 (inactive), 4 further on when checked; smaller ones only 0 and 1 (checked). The caption
// follows in the skin's "WindowText" colour, "GrayText" when inactive.
//
// Profile look: pieces of the profile's bitmap array, 0 unchecked, 1 checked, 2 and 3 the same
// held, and 2 for any inactive box; an array of 3 pieces or fewer has no box. The caption in the
// profile's fontColor whatever the state.
//
// The caption's "&" is drawn as a character in both looks, though it still marks the
// accelerator. Game thread only.
#pragma once

#include "gui/controls/GuiButtonBaseCtrl.h"

class TProperties;

class GuiCheckBoxCtrl : public GuiButtonBaseCtrl {
public:
    explicit GuiCheckBoxCtrl(const TString& name = TString());
    ~GuiCheckBoxCtrl() override;

    void onRender(Point2I offset) override;

    // The script table ("GuiCheckBoxCtrl" on "GuiButtonBaseCtrl", no entries of its own); made
    // on first use, never destroyed.
    static TProperties* table();

private:
    void renderSkinned(TGUIStyle* skin, Point2I offset);
    void renderWithProfile(GuiControlProfile* profile, Point2I offset);
    // The top of a box of that height, centred on the control.
    int32_t boxTop(Point2I offset, int boxHeight) const;
    // The caption in the rest of the control right of the indent.
    void drawCaption(GuiControlProfile* profile, Point2I offset, int indent, ColorI colour);
};

class GuiRadioCtrl : public GuiCheckBoxCtrl {
public:
    explicit GuiRadioCtrl(const TString& name = TString());
    ~GuiRadioCtrl() override;

    // The script table ("GuiRadioCtrl" on "GuiCheckBoxCtrl", no entries of its own).
    static TProperties* table();
};

// The creators of the type names "GuiCheckBoxCtrl" and "GuiRadioCtrl".
TKelnoVar* createGuiCheckBoxCtrl(const TString& name);
TKelnoVar* createGuiRadioCtrl(const TString& name);
// Registers the script classes "GuiCheckBoxCtrl" and "GuiRadioCtrl" with their creators.
void registerGuiCheckBoxCtrl();

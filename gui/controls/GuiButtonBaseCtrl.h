// GuiButtonBaseCtrl: the behaviour every engine-drawn button shares (the text button, the check
// box and radio button, the bitmap button). It draws nothing of its own.
//
// A pointer press, Enter or Space, or the caption's accelerator key holds the button down
// (`pressed`); the matching release acts. Acting flips a toggle button, checks a radio button and
// unchecks the other radio buttons of its group under the same parent, and raises "onAction".
// Dragging off a held button shows it released, dragging back holds it again, and only a release
// over the button acts. Presses and hovering play the profile's sounds on the root canvas; the
// arrow keys move the keyboard focus between tab stops.
//
// An inactive button ignores presses, swallows keys and never acts. Its pointer release still
// lets go of the pointer: a button made inactive while held would otherwise keep the pointer,
// and every later press of it would go to a dead control.
//
// Scripts never create a bare button base: its class table is registered without a creator.
// Game thread only.
#pragma once

#include "base/TString.h"
#include "gui/GuiControl.h"

class TProperties;

class GuiButtonBaseCtrl : public GuiControl {
public:
    enum ButtonType : int32_t { PushButton = 0, ToggleButton = 1, RadioButton = 2 };

    explicit GuiButtonBaseCtrl(const TString& name = TString());
    ~GuiButtonBaseCtrl() override;

    // --- GuiControl overrides -------------------------------------------------------------------
    void onMouseUp(const GuiEvent& event) override;
    void onMouseDown(const GuiEvent& event) override;
    void onMouseEnter(const GuiEvent& event) override;
    void onMouseLeave(const GuiEvent& event) override;
    bool onKeyDown(const GuiEvent& event) override;
    bool onKeyUp(const GuiEvent& event) override;
    bool acceleratorKeyDown(const GuiEvent& event) override;
    bool acceleratorKeyUp(const GuiEvent& event) override;
    void onAction() override;
    // Radio group clearing: a radio button of the sender's group number is unchecked.
    void onMessage(GuiControl* sender, int message) override;

    // Whether the event's typed text is the caption's accelerator: the character after the first
    // "&", compared ignoring case. "&" and "_" typed never match; a caption ending in "&" has none.
    bool isAcceleratorKey(const GuiEvent& event) const;

    // The accessors behind "text": the setter stores without a repaint.
    TString getText() const { return text; }
    void setText(const TString& value) { text = value; }

    // "buttonType": the name of the type, and the type of an exactly spelled name (-1 for any
    // other text).
    static TString buttonTypeName(int32_t type);
    static int32_t buttonTypeOf(const TString& name);

    // The script table ("GuiButtonBaseCtrl" on "GuiControl"); made on first use, never destroyed.
    static TProperties* table();

    TString text;
    bool pressed = false;
    bool checked = false;
    int32_t buttonType = PushButton;
    int32_t groupNum = -1;
};

// Registers the script class "GuiButtonBaseCtrl", without a creator.
void registerGuiButtonBaseCtrl();

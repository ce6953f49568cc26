// GuiProgressCtrl: a fraction from 0 to 1 shown as a bar filled from the left. Scripts write it
// through "progress"; the microphone-level display feeds its bar through setProgress.
//
// Two looks, chosen again on every draw: with a skin, the empty bar is frame 0 of the skin's
// "Progress" part over the whole control and the fill frame 1 over the filled width, never
// narrower than the part's LeftWidth + RightWidth (its fixed ends); without one, the filled
// width in the profile's fill colour and, when the profile has a border, a two-line frame.
// The filled width is the control's width times the fraction, truncated: a bar 200 pixels wide
// shows nothing below 0.005. Game thread only.
#pragma once

#include "gui/GuiControl.h"

class TProperties;

class GuiProgressCtrl : public GuiControl {
public:
    explicit GuiProgressCtrl(const TString& name = TString());

    void onRender(Point2I offset) override;

    // Stores the value limited to 0..1 (NaN as 0) and marks the control dirty, only when the
    // stored value changes.
    void setProgress(float value);

    // The script table: "progress" on top of "GuiControl". Made on first use, never destroyed.
    static TProperties* table();

    float progress = 0.0f;

private:
    void renderWithStyle(TGUIStyle* style, RectI rect);
    void renderWithProfile(Point2I offset);
};

// The creator of the type name "GuiProgressCtrl".
TKelnoVar* createGuiProgressCtrl(const TString& name);

// Registers the script class "GuiProgressCtrl" with its creator.
void registerGuiProgressCtrl();

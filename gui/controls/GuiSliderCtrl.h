// GuiSliderCtrl: a number picked from a range by dragging a thumb along a track, by a press on
// the track, or with the navigation keys. Horizontal when the control is at least as wide as it
// is high, vertical (minimum at the top) otherwise.
//
// setValue is the one place the value changes: it limits the value to the range, measures the
// thumb from the look in use (piece 3 of the profile's bitmap array, or a fifth of the skin's
// thumb image), places `thumbRect` and raises "onAction" with the new value when it changed.
// Property writes, keys, the pointer, resizes and a new range all go through it. An empty range
// (min equal to max) puts the thumb at the start, and the pointer on a track no longer than the
// thumb reads as the minimum: neither has a ratio to divide by.
//
// A press locks the pointer to the slider until the release, which raises "onReleaseSlider"; a
// release while the slider is inactive, asleep or hidden raises nothing but still lets the
// pointer go, so a slider switched off while held never keeps it. A drag with Shift held
// (modifier bits 0x3) snaps to `ticks` + 1 equal steps. Under a skin the track is the
// "Trackbar.Track" part and the thumb one of five frames of "Trackbar.ThumbDown" (horizontal)
// or "Trackbar.ThumbLeft" (vertical): normal, held, inactive. Without one the profile's pieces
// 0 to 2 make the track and piece 3 the thumb. The value can be shown as text ("%0.3f") under
// the thumb when the control is high enough.
//
// Sizes and positions from scripts are summed in 64 bits; doubles that become coordinates
// saturate. Game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"
#include "gui/GuiControl.h"

class TProperties;

class GuiSliderCtrl : public GuiControl {
public:
    explicit GuiSliderCtrl(const TString& name = TString());

    void resize(Point2I position, Point2I extent) override;
    void onRender(Point2I offset) override;
    bool onWake() override;
    void onMouseUp(const GuiEvent& event) override;
    void onMouseDown(const GuiEvent& event) override;
    void onMouseDragged(const GuiEvent& event) override;
    void onMouseEnter(const GuiEvent& event) override;
    void onMouseLeave(const GuiEvent& event) override;
    bool onKeyDown(const GuiEvent& event) override;

    // The value limited to the range (NaN as min), the thumb measured and placed, the control
    // marked dirty; "onAction" with the value when it changed.
    void setValue(float v);
    // The new range, then setValue with the current value so that it lies within it.
    void setRange(Point2F value);
    // The value as text under the thumb, kept within the control's width; only while
    // `showValueText` is set and there is a profile.
    void drawValueText(RectI rect);

    // The script table: "range", "ticks" and "value" on top of "GuiControl". Made on first use,
    // never destroyed.
    static TProperties* table();

    float value = 0.5f;
    // In the control's own coordinates.
    RectI thumbRect;
    Point2I thumbSize{8, 20};
    // The thumb's size along the slider: its width when horizontal, its height when vertical.
    int32_t thumbLength = 10;
    bool showValueText = false;
    bool pressed = false;
    // x the minimum, y the maximum.
    Point2F range{0.0f, 1.0f};
    uint32_t ticks = 1000;

private:
    bool isHorizontal() const { return bounds.width >= bounds.height; }
    // The skin's thumb image for the slider's orientation; empty when there is none.
    const TString& thumbImage(TGUIStyle* style) const;
    // Whether the value text fits under a thumb of the current size.
    bool valueTextFits(GuiControlProfile* profile);
    // The value under the pointer, not yet limited to the range.
    double valueAt(Point2I canvasPoint);
    // The distance of one key step or snap: the range over ticks + 1 equal steps, or with 2
    // ticks or fewer the thumb's length taken as a value.
    double stepSize() const;
    void renderWithStyle(TGUIStyle* style, RectI rect);
    void renderWithProfile(RectI rect);

    // The text drawValueText drew last and the value it was made from: formatted again only
    // when the value changes, not on every frame.
    TString valueText;
    float valueTextOf = 0.0f;
    bool valueTextMade = false;
};

// The creator of the type name "GuiSliderCtrl".
TKelnoVar* createGuiSliderCtrl(const TString& name);

// Registers the script class "GuiSliderCtrl" with its creator.
void registerGuiSliderCtrl();

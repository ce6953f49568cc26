// GuiTextEditSliderCtrl: a text entry that holds one number, shown through a display format,
// kept inside a range and changed in steps of a fixed increment.
//
// Steps come from an up and a down arrow drawn at the right edge of the field (one step at the
// press, then repeated steps that speed up while the arrow is held) and from a press anywhere on
// the control dragged above or below it (repeated steps whose speed grows with the distance).
// Repeated steps are made while the control draws: each draw adds `stepSpeed` to
// `stepAccumulator` and a step is taken whenever that reaches 1 or -1, so at full speed the
// value moves one increment per draw. Steps are made only while the control is active, and
// every release stops them and lets go of the pointer, so a slider disabled while held neither
// runs on to the end of its range nor keeps the pointer.
//
// Typing is optional ("allowedit"); a typed number becomes the value, unclamped, at the next
// press. Without it the control refuses every key but Ctrl+Tab and is no tab stop.
//
// The text is "" until the value or the format is first written or a step is made. The format
// is script text: only the engine's formatter (TString::formatWithParameters, widths capped)
// reads it, through TSlider_FormatParameters, which hands the one number to every conversion.
//
// Arrows come from the profile's bitmap array (14 pieces or more): 1, 4 and 6 give the top,
// right and bottom insets, 8 to 10 the up arrow (normal, held, inactive), 11 to 13 the down
// arrow. Where they were drawn last is where presses find them; a profile with fewer pieces
// shows none, and presses then never step. Game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"
#include "gui/controls/GuiTextEditCtrl.h"

class TProperties;

// The argument source that feeds one number to every conversion of a format: the integer
// conversions read floor(value + 0.0001) (so 3.99995 shows as 4), %f the value, %s the
// engine's shortest number text. The index of a numbered argument is ignored.
class TSlider_FormatParameters : public TStringFormatParameters {
public:
    explicit TSlider_FormatParameters(double v) : value(v) {}
    ~TSlider_FormatParameters() override = default;

    double getNextF64() override { return value; }
    int32_t getNextS32() override;
    uint32_t getNextU32() override { return static_cast<uint32_t>(getNextS32()); }
    // The text stays valid as long as this object (until the next string read).
    const char* getNextString() override;
    double getIndexedF64(int) override { return getNextF64(); }
    int32_t getIndexedS32(int) override { return getNextS32(); }
    uint32_t getIndexedU32(int) override { return getNextU32(); }
    const char* getIndexedString(int) override { return getNextString(); }

    double value = 0.0;
    TString textCache;
};

class GuiTextEditSliderCtrl : public GuiTextEditCtrl {
public:
    enum StepMode : int32_t { Idle = 0, Dragging = 1, UpHeld = 2, DownHeld = 3 };

    explicit GuiTextEditSliderCtrl(const TString& name = TString());
    ~GuiTextEditSliderCtrl() override;

    // --- GuiControl overrides ------------------------------------------------------------------
    // Steps (while a drag or a held arrow asks for them), then the field, then the arrows.
    void onRender(Point2I offset) override;
    // The caret's blink while focused, whether or not "showcursor" is set; the selecting drag's
    // caret moves.
    void onPreRender() override;
    void onMouseUp(const GuiEvent& event) override;
    void onMouseDown(const GuiEvent& event) override;
    void onMouseDragged(const GuiEvent& event) override;
    // Null without "allowedit": the control and its children are skipped.
    GuiControl* findFirstTabControl() override;
    GuiControl* findPrevTabControl(GuiControl* from, bool start) override;
    GuiControl* findNextTabControl(GuiControl* from, bool start) override;
    // The entry's handling with "allowedit", while editing or inactive, and for Ctrl+Tab; every
    // other key is refused (false) and not passed on.
    bool onKeyDown(const GuiEvent& event) override;

    // --- the number -------------------------------------------------------------------------------
    // Into the range; the minimum is tested first, so with min above max every value below min
    // becomes min and every other value above max becomes max.
    void clampValue();
    TString formatValue() const;
    // setText with formatValue() (the caret goes to the end).
    void refreshText();
    // The script writes: store, then clamp and show (value) or show (format).
    void setValue(double v);
    void setFormat(const TString& v);

    // The script table ("GuiTextEditSliderCtrl" on "GuiTextEditCtrl"); made on first use, never
    // destroyed.
    static TProperties* table();

    // Milliseconds an arrow is held before it repeats, and by which the speed climbs.
    static constexpr uint32_t kRepeatDelay = 250;
    // The held arrow's speed per kRepeatDelay held (the float, widened).
    static constexpr float kArrowSpeed = 0.15f;

    // --- fields, in their order ---------------------------------------------------------------
    double stepAccumulator = 0.0;
    // Steps per draw, -1..1; positive steps up.
    double stepSpeed = 0.0;
    // Tick counter of the last press.
    uint32_t pressTime = 0;
    // Where the arrows were last drawn, control-local.
    RectI upArrowRect{0, 0, 0, 0};
    RectI downArrowRect{0, 0, 0, 0};
    double value = 0.0;
    float increment = 1.0f;
    // (min, max).
    Point2F range{0.0f, 100.0f};
    TString format;
    bool allowEdit = false;
    int32_t stepMode = Idle;

private:
    // One step up (direction > 0) or down, clamped and shown.
    void step(int direction);
    // The stepping at the start of a draw.
    void stepWhileHeld();
    // Places the arrow rectangles from the profile's pieces and draws them.
    void renderArrows(Point2I offset);
};

// The creator of the type name "GuiTextEditSliderCtrl".
TKelnoVar* createGuiTextEditSliderCtrl(const TString& name);
// Registers the script class "GuiTextEditSliderCtrl" with its creator.
void registerGuiTextEditSliderCtrl();

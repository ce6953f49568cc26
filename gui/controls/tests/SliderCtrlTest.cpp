// The slider: its class, the value kept in its range and the events its changes raise, where
// the thumb goes (orientations, thumb sizes from each look, empty ranges and short tracks,
// sizes as large as scripts make them), the pointer (press, drag, snapping, release, the
// pointer locked and let go, hover), the keys, both looks and the value text, and a slider made
// by a script.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TTexture.h"
#include "gui/GuiCanvas.h"
#include "gui/TGUIStyle.h"
#include "gui/controls/GuiSliderCtrl.h"
#include "gui/tests/DrawingTestSupport.h"
#include "gui/tests/GuiTestSupport.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "testing/graphics/GlesFixture.h"
#include "vm/tests/InterpTestSupport.h"

namespace slider_ctrl_test {
namespace {

using drawing_test::describeAll;
using gui_test::eventLog;
using gui_test::str;
using testing_support::MemoryBitmaps;

// Skin images: a track of 5 frames of 12 x 6, thumbs of 5 frames of 11 x 17 (down) and 15 x 9
// (left).
constexpr int kTrackFrame = 12, kTrackHeight = 6;
// The two thumb images differ in both directions, so an expected rectangle shows which one was
// measured. The height of 17 also tests rounding: centred across a 20 high slider it gives (20 -
// 17) / 2 = 1, the half pixel dropped.
constexpr int kDownFrame = 11, kDownHeight = 17;
constexpr int kLeftFrame = 15, kLeftHeight = 9;

// Fixture on a recording panel: draw calls land in panel, script events in eventLog(). It holds
// one profile and one skin, and a test picks the look per slider by the style it passes to add().
// Images are registered by name before a slider can ask for them, and pieces keeps the source
// rectangles of the five-piece sheet for the draw checks.
class Slider : public drawing_test::RecordedGuiFixture {
protected:
    Slider() {
        // Wide and high enough for a pointer to leave a 200 wide slider and still be on the
        // canvas, as the locked drag to (390, 100) needs.
        canvas->resize({0, 0}, {400, 300});
        images.add("track5.png",
                   MemoryBitmaps::rgba(5 * kTrackFrame, kTrackHeight, [](int, int) { return 0x606060ffu; }));
        images.add("down5.png",
                   MemoryBitmaps::rgba(5 * kDownFrame, kDownHeight, [](int, int) { return 0x2040a0ffu; }));
        images.add("left5.png",
                   MemoryBitmaps::rgba(5 * kLeftFrame, kLeftHeight, [](int, int) { return 0xa04020ffu; }));
        // Five pieces, no two of one width or height: track ends, middle, the thumb, a spare.
        images.add("slider_pieces5.png",
                   drawing_test::pieceImage({{4, 6}, {5, 7}, {6, 8}, {10, 14}, {3, 3}}, &pieces));
        images.add("slider_pieces4.png", drawing_test::pieceImage({{4, 6}, {5, 7}, {6, 8}, {10, 14}}));

        skin = new TGUIStyle(TString("slidertest.uis"));
        // The track image is named twice on purpose: this entry makes a slider take the skin look
        // (with it emptied the profile look draws, as a test below shows), and the Trackbar.Track
        // part added below carries the image that gets drawn.
        skin->info.trackImage = "track5.png";
        skin->info.thumbDownImage = "down5.png";
        skin->info.thumbLeftImage = "left5.png";
        auto* track = new TGUIStyleInfo::Button(TString("Trackbar.Track"));
        track->image = "track5.png";
        skin->info.parts.add(track);

        profile = addProfile("SliderProfile");
        profile->fontType = "Arial";
        profile->fontSize = 12;
        profile->fontColors[0] = {10, 20, 30, 255};
        profile->soundButtonOver = "over";
        // Keeps showing a slider from giving it the focus, so a test that finds it to be first
        // responder after a press sees the effect of the press.
        profile->focusOnShow = false;
    }
    // Order matters: each slider made by add() drops its style before the skin is deleted, so none
    // is left pointing at freed memory. This runs before the base fixture's destructor, while the
    // canvas and its sliders still exist.
    ~Slider() override {
        for (GuiSliderCtrl* s : made_) s->setStyle(nullptr);
        delete skin;
    }

    // A slider at (x, y, w, h) under the canvas, awake, events recorded as "s".
    GuiSliderCtrl* add(int x, int y, int w, int h, TGUIStyle* style = nullptr) {
        auto* slider = new GuiSliderCtrl(TString("s"));
        slider->bounds = {x, y, w, h};
        slider->clientBounds = {0, 0, w, h};
        slider->setProfile(profile);
        slider->setStyle(style);
        gui_test::recordEvents(slider, "s");
        canvas->addObject(slider);
        // Wakes the slider by hand only if joining the canvas has not done it already; a second
        // wake would place nothing.
        if (!slider->awake) slider->wake();
        // Remembered so that the destructor can take the style away again; the list does not
        // delete the sliders.
        made_.push_back(slider);
        eventLog().clear();
        return slider;
    }
    // Clears the recorded calls first, so the checks that follow see this one drawing and nothing
    // from earlier sliders.
    void render(GuiSliderCtrl* slider) {
        panel.clear();
        slider->onRender(slider->getPosition());
    }
    // Points are in canvas coordinates, not the slider's own: a test with a slider at (10, 20)
    // adds that offset itself.
    static GuiEvent at(int x, int y, uint8_t modifiers = 0) {
        GuiEvent event;
        event.point = {x, y};
        event.modifiers = modifiers;
        return event;
    }
    static GuiEvent key(int32_t code) {
        GuiEvent event;
        event.keyCode = code;
        return event;
    }
    static std::string rect(const RectI& r) {
        return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
               std::to_string(r.height);
    }

    MemoryBitmaps images;
    std::vector<RectI> pieces;
    TGUIStyle* skin = nullptr;
    GuiControlProfile* profile = nullptr;

private:
    // Sliders whose style the destructor must clear. One created without add() and without a style
    // needs no entry.
    std::vector<GuiSliderCtrl*> made_;
};

// Checks a slider fresh from its creator, before any wake or layout. That is why thumbLength is 10
// here, while the later tests see 8 for the same default thumb: the real length is set once the
// thumb is placed.
TEST_F(Slider, ClassCreatorAndDefaults) {
    TProperties* table = TProperties::find("GuiSliderCtrl");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(str(table->parentName), "GuiControl");
    const std::unique_ptr<GuiSliderCtrl> made = gui_test::madeByCreator<GuiSliderCtrl>("GuiSliderCtrl");
    ASSERT_NE(made, nullptr);
    GuiSliderCtrl* slider = made.get();
    EXPECT_EQ(str(slider->getObjectType()), "GuiSliderCtrl");
    EXPECT_EQ(slider->areaclickpriority, 2);
    EXPECT_EQ(slider->value, 0.5f);
    EXPECT_EQ(slider->thumbSize.x, 8);
    EXPECT_EQ(slider->thumbSize.y, 20);
    EXPECT_EQ(slider->thumbLength, 10);
    EXPECT_EQ(slider->ticks, 1000u);
    EXPECT_FALSE(slider->showValueText);
    EXPECT_FALSE(slider->pressed);
    const struct {
        const char* property;
        const char* text;
    } reads[] = {{"range", "0,1"}, {"ticks", "1000"}, {"value", "0.5"}};
    // Reads through the script properties instead of the fields, so the text a script would get is
    // tested too: the range as two numbers joined by a comma, the value without trailing zeros.
    for (const auto& r : reads) {
        TScriptProperty* property = table->findProperty(r.property);
        ASSERT_NE(property, nullptr) << r.property;
        EXPECT_EQ(str(property->readString(slider)), r.text) << r.property;
    }
    EXPECT_NE(table->findProperty("extent"), nullptr);
}

// --- value and range -------------------------------------------------------------------------

TEST_F(Slider, TheValueStaysInItsRangeAndEachChangeRaisesOnAction) {
    TScriptProperty* value = GuiSliderCtrl::table()->findProperty("value");
    TScriptProperty* range = GuiSliderCtrl::table()->findProperty("range");
    ASSERT_NE(value, nullptr);
    ASSERT_NE(range, nullptr);
    const struct {
        const char* name;
        const char* range;  // written first (nullptr: 0,1)
        double written;     // then the value (NaN: none)
        float stored;
        std::vector<std::string> events;
    } cases[] = {
        {"2 in 0,1 stores 1", nullptr, 2.0, 1.0f, {"s:onAction(1,)"}},
        {"-3 in 0,1 stores 0", nullptr, -3.0, 0.0f, {"s:onAction(0,)"}},
        {"the same value raises nothing", nullptr, 0.5, 0.5f, {}},
        {"range 0,10 keeps 0.5", "0,10", std::nan(""), 0.5f, {}},
        {"range 1,10 moves 0.5 to 1", "1,10", std::nan(""), 1.0f, {"s:onAction(1,)"}},
        {"range -5,0.25 moves it to 0.25", "-5,0.25", std::nan(""), 0.25f, {"s:onAction(0.25,)"}},
        {"min above max: max", "3,2", std::nan(""), 2.0f, {"s:onAction(2,)"}},
        {"an empty range: its one value", "0.75,0.75", std::nan(""), 0.75f, {"s:onAction(0.75,)"}},
        {"beyond the float range: the maximum", nullptr, 1e300, 1.0f, {"s:onAction(1,)"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        GuiSliderCtrl* slider = add(0, 0, 200, 20);
        if (k.range) range->writeString(slider, k.range);
        // NaN in the table means that no value is written, as 0 or a negative number would be a
        // real case.
        if (!std::isnan(k.written)) value->writeFloat(slider, k.written);
        EXPECT_EQ(slider->value, k.stored);
        EXPECT_EQ(eventLog(), k.events);
        // Again: nothing more.
        eventLog().clear();
        // Writes the same input a second time: the stored value is already within the range, so no
        // further onAction may follow. Without this, a script that reacts to onAction by writing
        // the value back could go round for ever.
        if (!std::isnan(k.written)) value->writeFloat(slider, k.written);
        if (k.range) range->writeString(slider, k.range);
        EXPECT_TRUE(eventLog().empty());
    }

    // NaN from native code reads as the minimum.
    GuiSliderCtrl* slider = add(0, 0, 200, 20);
    // A minimum of 0.25 tells the answer for NaN apart from 0 and from the starting value 0.5.
    range->writeString(slider, "0.25,1");
    slider->setValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(slider->value, 0.25f);
    // The range reads back as written, tiny numbers as 0; ticks as stored.
    range->writeString(slider, "0.00001,2.5");
    EXPECT_EQ(str(range->readString(slider)), "0,2.5");
    TScriptProperty* ticks = GuiSliderCtrl::table()->findProperty("ticks");
    ticks->writeFloat(slider, 7);
    EXPECT_EQ(slider->ticks, 7u);
}

// --- the thumb ---------------------------------------------------------------------------------

TEST_F(Slider, WhereTheThumbGoes) {
    // The cases of height 20 expect no text. With a text height of 4 or less, 20 + 4 - 4 would fit
    // into 20 and they would fail for want of a font, not because of the slider.
    ASSERT_GT(profile->getTextHeight(), 4) << "no font for Arial";
    const int textHeight = profile->getTextHeight();
    const struct {
        const char* name;
        int w, h;
        const char* bitmap;  // of the profile
        bool skinned;
        const char* range;
        float value;
        bool text;
        const char* thumb;
        int length;
    } cases[] = {
        // 20 + the font's height - 4 > 20: no text, the thumb centred across. (The text only
        // moves a horizontal thumb.)
        {"200 x 20, default thumb, 0.5", 200, 20, "", false, "0,1", 0.5f, false, "96,0,8,20", 8},
        {"at the minimum", 200, 20, "", false, "0,1", 0.0f, false, "0,0,8,20", 8},
        {"at the maximum", 200, 20, "", false, "0,1", 1.0f, false, "192,0,8,20", 8},
        {"a quarter of 10..20, truncated", 107, 22, "", false, "10,20", 12.5f, false, "24,1,8,20", 8},
        // High enough for the text: the thumb half its height down.
        {"200 x 40: room for the text", 200, 40, "", false, "0,1", 0.5f, 20 + textHeight - 4 <= 40,
         "96,10,8,20", 8},
        {"vertical: minimum at the top", 20, 200, "", false, "0,1", 0.25f, true, "6,45,8,20", 20},
        {"vertical at the maximum", 30, 200, "", false, "0,1", 1.0f, true, "11,180,8,20", 20},
        {"thumb of piece 3 with 5 pieces", 200, 20, "slider_pieces5.png", false, "0,1", 0.5f, false,
         "95,3,10,14", 10},
        {"4 pieces keep the default thumb", 200, 20, "slider_pieces4.png", false, "0,1", 0.5f, false,
         "96,0,8,20", 8},
        {"skin: a fifth of the down thumb", 200, 20, "slider_pieces5.png", true, "0,1", 1.0f, false,
         "189,1,11,17", 11},
        {"skin, vertical: a fifth of the left thumb", 20, 200, "", true, "0,1", 1.0f, true, "2,191,15,9", 9},
        // No ratio to place the thumb by: it starts the track.
        {"an empty range", 200, 20, "", false, "1,1", 1.0f, false, "0,0,8,20", 8},
        {"a track no longer than the thumb", 8, 8, "", false, "0,1", 1.0f, false, "0,-6,8,20", 8},
        {"a range wider than a float", 200, 20, "", false, "-3e38,3e38", 3e38f, false, "0,0,8,20", 8},
        {"an extent as large as scripts make it", INT_MAX, 20, "", false, "0,1", 1.0f, false,
         "2147483639,0,8,20", 8},
        {"a negative width is vertical", -100, 20, "", false, "0,1", 1.0f, false, "-54,0,8,20", 20},
    };
    TScriptProperty* range = GuiSliderCtrl::table()->findProperty("range");
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The image is put into the profile before add() wakes the slider, so the first placing of
        // the thumb already measures the right piece.
        profile->setBitmap(k.bitmap);
        GuiSliderCtrl* slider = add(10, 20, k.w, k.h, k.skinned ? skin : nullptr);
        range->writeString(slider, k.range);
        // Setting the value moves the thumb at once; the rectangle is checked without drawing
        // anything.
        slider->setValue(k.value);
        EXPECT_EQ(slider->showValueText, k.text);
        EXPECT_EQ(rect(slider->thumbRect), k.thumb);
        EXPECT_EQ(slider->thumbLength, k.length);
    }
}

// Placing follows the shape at the time: 100 x 20 puts the thumb at (100 - 8) / 2 = 46 along x,
// and after the resize to 20 x 100 it lies at (100 - 20) / 2 = 40 along y, with the length changed
// from the thumb's width 8 to its height 20.
TEST_F(Slider, WakingAndResizingPlaceTheThumbAgain) {
    auto* slider = new GuiSliderCtrl(TString("s"));
    slider->bounds = {0, 0, 100, 20};
    slider->clientBounds = {0, 0, 100, 20};
    slider->setProfile(profile);
    canvas->addObject(slider);
    if (!slider->awake) slider->wake();
    EXPECT_EQ(rect(slider->thumbRect), "46,0,8,20");
    EXPECT_EQ(slider->thumbLength, 8);
    slider->resize({0, 0}, {20, 100});
    EXPECT_EQ(rect(slider->thumbRect), "6,40,8,20");
    EXPECT_EQ(slider->thumbLength, 20);
    // A second wake changes nothing.
    slider->thumbRect = {};
    EXPECT_FALSE(slider->onWake());
    EXPECT_EQ(rect(slider->thumbRect), "0,0,0,0");
}

// --- the pointer -------------------------------------------------------------------------------

TEST_F(Slider, APressMovesTheValueUnderThePointer) {
    const struct {
        const char* name;
        int w, h;
        Point2I local;  // the press, in the slider's coordinates
        float value;
    } cases[] = {
        {"horizontal: x over the track less the thumb", 200, 20, {96, 5}, 0.5f},
        {"the left end", 200, 20, {0, 5}, 0.0f},
        {"past the right end: the maximum", 200, 20, {300, 5}, 1.0f},
        {"left of the control: the minimum", 200, 20, {-40, 5}, 0.0f},
        {"vertical: y over the height", 20, 200, {5, 50}, 0.25f},
        // Without a track to divide by, the ratio is 0.
        {"a track no longer than the thumb", 8, 8, {4, 4}, 0.0f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        GuiSliderCtrl* slider = add(10, 20, k.w, k.h);
        // No case expects 0.75, so a press that did nothing would show. The log is cleared after
        // it because this change raises an onAction of its own.
        slider->setValue(0.75f);
        eventLog().clear();
        slider->onMouseDown(at(10 + k.local.x, 20 + k.local.y));
        EXPECT_FLOAT_EQ(slider->value, k.value);
        EXPECT_TRUE(slider->pressed);
        EXPECT_TRUE(slider->isMouseLocked(0));
        EXPECT_TRUE(slider->isFirstResponder());
        // Release: "onReleaseSlider" with the value, the pointer let go.
        slider->onMouseUp(at(0, 0));
        EXPECT_FALSE(slider->pressed);
        EXPECT_FALSE(slider->isMouseLocked(0));
        ASSERT_FALSE(eventLog().empty());
        // Compares just the start of the last event: rfind with position 0 can match only there.
        // The press may have logged an onAction before it, so the release has to be the last
        // entry.
        EXPECT_EQ(eventLog().back().rfind("s:onReleaseSlider(", 0), 0u) << eventLog().back();
        slider->mouseUnlock();
    }
}

// Snapping rounds to the nearest multiple of 1 / (ticks + 1). For x = 50 the raw value is 50 / 192
// = 0.26042, or 260.68 steps of 1/1001, so it becomes 261 / 1001 = 0.26074. Either of the modifier
// bits 0x1 and 0x2 turns it on, with or without 0x4. The drags are sent without a press before
// them: a drag sets the value from its own point.
TEST_F(Slider, DraggingWithShiftSnapsToTheTicks) {
    GuiSliderCtrl* slider = add(0, 0, 200, 20);
    // 1000 ticks on 0..1: steps of 1/1001.
    for (const int x : {1, 7, 50, 133, 191}) {
        SCOPED_TRACE(x);
        const double raw = x / 192.0;
        slider->onMouseDragged(at(x, 5));
        EXPECT_FLOAT_EQ(slider->value, float(raw));
        for (const uint8_t modifiers : {uint8_t(0x1), uint8_t(0x2), uint8_t(0x3), uint8_t(0x7)}) {
            slider->onMouseDragged(at(x, 5, modifiers));
            // The snapped value must be a whole number of steps, and below it must be the nearest
            // one, at most half a step from the raw value. The tolerances cover float rounding:
            // near 1 it is well under 1e-4 of a step.
            const double steps = slider->value * 1001.0;
            EXPECT_NEAR(steps, std::round(steps), 1e-3) << int(modifiers);
            EXPECT_NEAR(slider->value, raw, 0.5 / 1001 + 1e-6) << int(modifiers);
        }
        // Ctrl alone does not snap.
        slider->onMouseDragged(at(x, 5, 0x4));
        EXPECT_FLOAT_EQ(slider->value, float(raw));
    }
    // Dragged out of the control: limited to the range, then snapped.
    slider->onMouseDragged(at(500, 5, 0x3));
    EXPECT_EQ(slider->value, 1.0f);
    // 2 ticks or fewer: no snapping; an empty range snaps to its one value.
    slider->ticks = 2;
    // The raw 1 / 192 is far from any multiple of 1/3, the step that 2 ticks would give; snapping
    // would have moved it to 0.
    slider->onMouseDragged(at(1, 5, 0x3));
    EXPECT_FLOAT_EQ(slider->value, float(1 / 192.0));
    slider->ticks = 1000;
    slider->setRange({0.5f, 0.5f});
    slider->onMouseDragged(at(100, 5, 0x3));
    EXPECT_EQ(slider->value, 0.5f);
}

// The same press, drag and release, but sent to the canvas, which has to find the slider and keep
// sending to it while it holds the pointer. The press at local x 48 gives 48 / 192 = 0.25. The two
// onAction events are 0.5 to 0.25 and 0.25 to 1; the release adds none, since the value does not
// change again.
TEST_F(Slider, ThePointerThroughTheCanvas) {
    GuiSliderCtrl* slider = add(10, 20, 200, 20);
    gui_test::pointerTo(canvas, 10 + 48, 25);
    eventLog().clear();
    gui_test::pointerButton(canvas, kButtonLeft, kActionMake);
    EXPECT_FLOAT_EQ(slider->value, 0.25f);
    EXPECT_EQ(canvas->getPointer(0)->lockedControl, slider);
    // Dragged beyond the control, still locked: the maximum.
    gui_test::pointerTo(canvas, 390, 100);
    EXPECT_EQ(slider->value, 1.0f);
    gui_test::pointerButton(canvas, kButtonLeft, kActionBreak);
    EXPECT_EQ(canvas->getPointer(0)->lockedControl, nullptr);
    EXPECT_EQ(gui_test::eventsMatching("onAction").size(), 2u);
    EXPECT_EQ(gui_test::eventsMatching("onReleaseSlider"), std::vector<std::string>{"s:onReleaseSlider(1,)"});
}

// The state is tested on input, but the lock must be given back in any state: a slider switched
// off while held would otherwise keep the pointer from the other controls.
TEST_F(Slider, InactiveAsleepOrHiddenSlidersIgnoreThePointerButLetItGo) {
    const struct {
        const char* name;
        void (*off)(GuiSliderCtrl*);
    } cases[] = {
        {"inactive", [](GuiSliderCtrl* s) { s->setActive(false); }},
        {"asleep", [](GuiSliderCtrl* s) { s->sleep(); }},
        {"hidden", [](GuiSliderCtrl* s) { s->visible = false; }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        GuiSliderCtrl* slider = add(0, 0, 200, 20);
        // Ignored presses and drags.
        k.off(slider);
        eventLog().clear();
        // A press at x 0 would set the value to 0 if it were handled, so an unchanged 0.5 proves
        // that it was ignored.
        slider->onMouseDown(at(0, 5));
        slider->onMouseDragged(at(0, 5));
        EXPECT_EQ(slider->value, 0.5f);
        EXPECT_FALSE(slider->pressed);
        EXPECT_FALSE(slider->isMouseLocked(0));
        // Held, then switched off: the release raises nothing but lets the pointer go.
        GuiSliderCtrl* held = add(0, 30, 200, 20);
        held->onMouseDown(at(96, 35));
        ASSERT_TRUE(held->isMouseLocked(0));
        k.off(held);
        // Cleared after the switch, so that only what the release raises is looked at.
        eventLog().clear();
        held->onMouseUp(at(96, 35));
        EXPECT_FALSE(held->isMouseLocked(0));
        EXPECT_FALSE(held->pressed);
        EXPECT_TRUE(eventLog().empty());
    }
}

// pressed and the lock are separate: leaving while held drops pressed but keeps the lock, and
// coming back sets pressed again because the lock is still there. Entering without a lock plays
// the sound and does not press.
TEST_F(Slider, HoverHoldsThePressWhileLockedAndPlaysTheOverSound) {
    GuiSliderCtrl* slider = add(0, 0, 200, 20);
    slider->onMouseEnter(at(100, 5));
    EXPECT_EQ(gui_test::Services::sounds.size(), 1u);
    EXPECT_FALSE(slider->pressed);
    // Reset so that the check after the leave shows a redraw was asked for since this point.
    slider->dirty = false;
    slider->onMouseDown(at(100, 5));
    slider->onMouseLeave(at(300, 5));
    EXPECT_FALSE(slider->pressed);
    EXPECT_TRUE(slider->dirty);
    gui_test::Services::sounds.clear();
    slider->onMouseEnter(at(100, 5));
    EXPECT_TRUE(slider->pressed);
    EXPECT_TRUE(gui_test::Services::sounds.empty()) << "no sound while locked";
    // Lets the pointer go first, so the silence tested next comes from the slider being inactive
    // and not from the lock.
    slider->onMouseUp(at(100, 5));
    // An inactive slider plays nothing.
    slider->setActive(false);
    slider->onMouseEnter(at(100, 5));
    EXPECT_TRUE(gui_test::Services::sounds.empty());
}

// --- keys --------------------------------------------------------------------------------------

TEST_F(Slider, KeysMoveByOneStep) {
    const double tick = 1.0 / 1001;
    const struct {
        const char* name;
        unsigned ticks;
        float start;
        int32_t code;
        double value;
    } cases[] = {
        {"End: the maximum", 1000, 0.5f, kKeyEnd, 1.0},
        {"Home: the minimum", 1000, 0.5f, kKeyHome, 0.0},
        {"Left: one tick down", 1000, 0.5f, kKeyLeft, 0.5 - tick},
        {"Up: one tick down", 1000, 0.5f, kKeyUp, 0.5 - tick},
        {"Right: one tick up", 1000, 0.5f, kKeyRight, 0.5 + tick},
        {"Down: one tick up", 1000, 0.5f, kKeyDown, 0.5 + tick},
        {"Left at the minimum stays", 1000, 0.0f, kKeyLeft, 0.0},
        {"Right near the maximum stops there", 1000, 0.9999f, kKeyRight, 1.0},
        // Two ticks or fewer: the thumb's length (8) as the step, an end at once.
        {"2 ticks, Right: the maximum", 2, 0.5f, kKeyRight, 1.0},
        {"2 ticks, Up: the minimum", 2, 0.5f, kKeyUp, 0.0},
        {"0 ticks, Left: the minimum", 0, 0.5f, kKeyLeft, 0.0},
        {"another key changes nothing", 1000, 0.5f, kKeyEnter, 0.5},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        GuiSliderCtrl* slider = add(0, 0, 200, 20);
        // The cases with few ticks rely on this length as their step.
        ASSERT_EQ(slider->thumbLength, 8);
        slider->ticks = k.ticks;
        slider->setValue(k.start);
        slider->onKeyDown(key(k.code));
        EXPECT_FLOAT_EQ(slider->value, float(k.value));
    }
    // An inactive slider swallows every key.
    GuiSliderCtrl* slider = add(0, 0, 200, 20);
    slider->setActive(false);
    for (const int32_t code : {kKeyEnd, kKeyHome, kKeyLeft, kKeyRight, kKeyTab, kKeyEnter}) {
        EXPECT_TRUE(slider->onKeyDown(key(code))) << code;
        EXPECT_EQ(slider->value, 0.5f) << code;
    }
}

// --- drawing -----------------------------------------------------------------------------------

TEST_F(Slider, TheProfileLookDrawsTheTrackAcrossAndThePieceThumb) {
    profile->setBitmap("slider_pieces5.png");
    ASSERT_EQ(pieces.size(), 5u);
    const RectI &l = pieces[0], &m = pieces[1], &r = pieces[2], &t = pieces[3];
    const auto image = [](const RectI& source, int x, int y, int w, int h) {
        return "drawImage slider_pieces5.png " + std::to_string(x) + "," + std::to_string(y) + "," +
               std::to_string(w) + "," + std::to_string(h) + "," + rect(source);
    };
    // Horizontal 200 x 20 at (10, 20): the track a quarter down; the thumb of piece 3 at 0.5. (The
    // value text, shown when the control is high enough, is another test's.)
    GuiSliderCtrl* slider = add(10, 20, 200, 20);
    render(slider);
    EXPECT_EQ(describeAll(panel.callsOf("drawImage")),
              (std::vector<std::string>{image(l, 10, 25, 4, 6), image(r, 204, 25, 6, 8),
                                        image(m, 14, 25, 190, 7), image(t, 105, 23, 10, 14)}));
    // Vertical 30 x 100: the track still across, a quarter down.
    slider = add(10, 20, 30, 100);
    // The thumb goes down by (100 - 14) / 2 = 43 to y 63, while the track is laid out across the
    // width of 30 as before, its middle 30 - 4 - 6 = 20 wide.
    render(slider);
    EXPECT_EQ(describeAll(panel.callsOf("drawImage")),
              (std::vector<std::string>{image(l, 10, 45, 4, 6), image(r, 34, 45, 6, 8),
                                        image(m, 14, 45, 20, 7), image(t, 20, 63, 10, 14)}));
    // Fewer than 5 pieces: nothing but the value text (none here).
    profile->setBitmap("slider_pieces4.png");
    slider = add(10, 20, 200, 20);
    render(slider);
    EXPECT_TRUE(panel.calls.empty());
}

// The frame follows the state: 0 at rest, 1 held, 2 inactive, and inactive wins over held, which
// is why that case sets both. The track keeps its image's thickness and is centred across: 20 +
// (20 - 6) / 2 = 27 for the horizontal slider, 10 + (30 - 12) / 2 = 19 for the vertical one.
TEST_F(Slider, TheSkinLookDrawsTheTrackPartAndAThumbFrame) {
    const struct {
        const char* name;
        int w, h;
        bool active, pressed;
        const char* thumb;
        int frameWidth, frameHeight, frame;
        RectI track;  // the part's destination, from its drawn pieces
    } cases[] = {
        {"horizontal",
         200,
         20,
         true,
         false,
         "down5.png",
         kDownFrame,
         kDownHeight,
         0,
         {10, 27, 200, kTrackHeight}},
        {"horizontal held",
         200,
         20,
         true,
         true,
         "down5.png",
         kDownFrame,
         kDownHeight,
         1,
         {10, 27, 200, kTrackHeight}},
        {"horizontal inactive",
         200,
         20,
         false,
         true,
         "down5.png",
         kDownFrame,
         kDownHeight,
         2,
         {10, 27, 200, kTrackHeight}},
        {"vertical",
         30,
         200,
         true,
         false,
         "left5.png",
         kLeftFrame,
         kLeftHeight,
         0,
         {19, 20, kTrackFrame, 200}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        GuiSliderCtrl* slider = add(10, 20, k.w, k.h, skin);
        slider->setActive(k.active);
        slider->pressed = k.pressed;
        render(slider);
        // Collects the outer edges of the track's draw calls, because the part may be drawn as
        // several pieces; together they have to fill the expected rectangle.
        double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
        std::vector<PanelCall> thumbs;
        for (const PanelCall& call : panel.callsOf("drawImage")) {
            if (str(call.name) == k.thumb) {
                thumbs.push_back(call);
                continue;
            }
            ASSERT_EQ(str(call.name), "track5.png");
            left = std::min(left, call.values[0]);
            top = std::min(top, call.values[1]);
            right = std::max(right, call.values[0] + call.values[2]);
            bottom = std::max(bottom, call.values[1] + call.values[3]);
        }
        EXPECT_EQ(left, k.track.x);
        EXPECT_EQ(top, k.track.y);
        EXPECT_EQ(right, k.track.x + k.track.width);
        EXPECT_EQ(bottom, k.track.y + k.track.height);
        ASSERT_EQ(thumbs.size(), 1u);
        const std::vector<double>& v = thumbs[0].values;
        // The recorded values are the destination's x, y, width and height, then the source's. A
        // frame starts at its number times the frame width, so the inactive one is read from x 2 *
        // 11 = 22, and the thumb is drawn unscaled.
        EXPECT_EQ(v[0], 10 + slider->thumbRect.x);
        EXPECT_EQ(v[1], 20 + slider->thumbRect.y);
        EXPECT_EQ(v[2], k.frameWidth);
        EXPECT_EQ(v[3], k.frameHeight);
        EXPECT_EQ(v[4], k.frameWidth * k.frame);
        EXPECT_EQ(v[6], k.frameWidth);
        // The thumb over the track.
        EXPECT_EQ(str(panel.callsOf("drawImage").back().name), k.thumb);
    }

    // Magenta is made transparent only in thumbs whose section asks for it.
    clearImageCache();
    skin->info.thumbDownTrans = true;
    render(add(10, 20, 200, 20, skin));
    TTexture* down = findOrCreateTexture(TString("down5.png"));
    ASSERT_NE(down, nullptr);
    EXPECT_TRUE(down->colorKeyApplied);
    render(add(10, 20, 30, 200, skin));
    TTexture* left = findOrCreateTexture(TString("left5.png"));
    ASSERT_NE(left, nullptr);
    EXPECT_FALSE(left->colorKeyApplied);

    // Without a track image the profile look draws instead.
    skin->info.trackImage = "";
    profile->setBitmap("slider_pieces5.png");
    GuiSliderCtrl* slider = add(10, 20, 200, 20, skin);
    render(slider);
    const std::vector<PanelCall> drawn = panel.callsOf("drawImage");
    // Three track pieces and the thumb, the same four draws as in the profile look test.
    ASSERT_EQ(drawn.size(), 4u);
    for (const PanelCall& call : drawn) EXPECT_EQ(str(call.name), "slider_pieces5.png");
}

// The text is centred under the thumb and then pushed inside the control. At the maximum the
// thumb's middle is at 10 + 192 + 4 = 206; a text 30 wide would run from 191 to 221, so it is
// moved to 210 - 30 = 180. The height used here is 4 more than the text needs.
TEST_F(Slider, TheValueTextSitsUnderTheThumbWithinTheControl) {
    const int textHeight = profile->getTextHeight();
    ASSERT_GT(textHeight, 4) << "no font for Arial";
    const int high = 20 + textHeight;
    const struct {
        const char* name;
        float value;
        const char* text;
        bool skinned;
    } cases[] = {
        {"the middle", 0.5f, "0.500", false},
        {"the minimum: moved right to the left edge", 0.0f, "0.000", false},
        {"the maximum: moved left to end at the right edge", 1.0f, "1.000", false},
        {"three decimals, rounded", 0.12345f, "0.123", true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        GuiSliderCtrl* slider = add(10, 20, 200, high, k.skinned ? skin : nullptr);
        ASSERT_TRUE(slider->showValueText);
        slider->setValue(k.value);
        render(slider);
        const std::vector<PanelCall> texts = panel.callsOf("drawText");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(str(texts[0].text), k.text);
        // Measured with the profile's own font, so the expected position holds whichever font the
        // machine provides.
        const int width = profile->getTextWidth(TString(k.text));
        const RectI& t = slider->thumbRect;
        int x = 10 + t.x + t.width / 2 - width / 2;
        if (x < 10) x = 10;
        if (x + width > 210) x = 210 - width;
        EXPECT_EQ(texts[0].values[1], x);
        EXPECT_GE(texts[0].values[1], 10);
        EXPECT_LE(texts[0].values[1] + width, 210);
        // The text starts 2 pixels above the thumb's lower edge.
        EXPECT_EQ(texts[0].values[2], 20 + t.y + t.height - 2);
        EXPECT_FLOAT_EQ(float(texts[0].values[4]), 10 / 255.0f);
        EXPECT_FLOAT_EQ(float(texts[0].values[5]), 20 / 255.0f);
        EXPECT_FLOAT_EQ(float(texts[0].values[6]), 30 / 255.0f);
    }
    // One pixel too low: no text.
    GuiSliderCtrl* slider = add(10, 20, 200, high - 5);
    EXPECT_FALSE(slider->showValueText);
    render(slider);
    EXPECT_TRUE(panel.callsOf("drawText").empty());
}

// --- on the software panel ------------------------------------------------------------------------

// Three sliders on a light ground: the profile look with its value text, the skin look held, and
// a vertical skin slider. Written as PNG for a look; the thumbs are where the values put them.
TEST_F(Slider, TheLooksOnTheSoftwarePanel) {
    ASSERT_GT(profile->getTextHeight(), 4) << "no font for Arial";
    constexpr int kWidth = 260, kHeight = 120;
    TDrawingPanelPixelBuffer pixels(nullptr, kWidth, kHeight, 2, 0);
    setCurrentDrawingPanel(&pixels);
    Draw_Clip(0, 0, kWidth, kHeight);
    pushColorEffect(ColorF{0.9f, 0.9f, 0.85f, 1.0f}, 1);
    Draw_Rectangle(0, 0, kWidth, kHeight);
    // Taken off again before the sliders are drawn, or the ground's colour would be applied to
    // them too.
    popColorTransform();

    // Track pieces dark grey, the thumb piece red.
    images.add("look5.png",
               drawing_test::pieceImage({{4, 6}, {4, 6}, {4, 6}, {10, 16}, {2, 2}}, [](size_t i, int, int) {
                   return i == 3 ? 0xc03020ffu : 0x404040ffu;
               }));
    // Thumb frames: blue normal, green held, grey inactive, two more unused.
    const auto frames = [](int frameWidth) {
        return [frameWidth](int x, int) -> uint32_t {
            static const uint32_t colours[] = {0x2040c0ffu, 0x20a040ffu, 0x909090ffu, 0, 0};
            return colours[x / frameWidth];
        };
    };
    // Uses the names the skin already refers to, so the skin draws these coloured frames in place
    // of the plain ones from the constructor.
    images.add("down5.png", MemoryBitmaps::rgba(5 * kDownFrame, kDownHeight, frames(kDownFrame)));
    images.add("left5.png", MemoryBitmaps::rgba(5 * kLeftFrame, kLeftHeight, frames(kLeftFrame)));
    profile->setBitmap("look5.png");
    profile->fontColors[0] = {0, 0, 0, 255};

    GuiSliderCtrl* plain = add(10, 10, 200, 40);
    ASSERT_TRUE(plain->showValueText);
    plain->setValue(0.25f);
    plain->onRender(plain->getPosition());
    GuiSliderCtrl* held = add(10, 70, 200, 20, skin);
    held->setValue(0.75f);
    held->pressed = true;
    held->onRender(held->getPosition());
    GuiSliderCtrl* upright = add(225, 10, 20, 100, skin);
    upright->setValue(0.5f);
    upright->onRender(upright->getPosition());
    testing_support::writePng("gui_controls_sliders", pixels.getPixels(), kWidth, kHeight, 4);

    // Joins the first three bytes of a pixel into 0xRRGGBB and leaves alpha out, so the expected
    // colours are the image colours without their last byte.
    const auto rgb = [&](int x, int y) {
        const uint8_t* p = pixels.getPixels() + y * pixels.getPitch() + x * pixels.bytesPerPixel;
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    };
    // Adds the slider's bounds to its thumb, which is enough as the sliders sit directly under the
    // canvas.
    const auto centre = [&](GuiSliderCtrl* s) {
        const RectI& t = s->thumbRect;
        return rgb(s->bounds.x + t.x + t.width / 2, s->bounds.y + t.y + t.height / 2);
    };
    // The profile thumb a quarter along, the track under it, the value text below it.
    EXPECT_EQ(plain->thumbRect.x, 47);
    EXPECT_EQ(centre(plain), 0xc03020u);
    EXPECT_EQ(rgb(10 + 150, 10 + 10 + 2), 0x404040u) << "the track a quarter down";
    // Counts dark pixels in the lower half of the control. The track is as dark but lies higher,
    // in rows 20 to 25, and the red thumb and the light ground are too bright in at least one
    // channel, so what is counted is the black text.
    int ink = 0;
    for (int y = 10 + 20; y < 50; ++y) {
        for (int x = 10; x < 210; ++x) {
            const uint32_t c = rgb(x, y);
            ink += (c >> 16) < 0x60 && ((c >> 8) & 0xff) < 0x60 && (c & 0xff) < 0x60;
        }
    }
    EXPECT_GT(ink, 5) << "the value text";
    // The held skin thumb three quarters along in green; the upright one in blue, half-way down.
    EXPECT_EQ(held->thumbRect.x, (200 - kDownFrame) * 3 / 4);
    EXPECT_EQ(centre(held), 0x20a040u);
    EXPECT_EQ(upright->thumbRect.y, (100 - kLeftHeight) / 2);
    EXPECT_EQ(centre(upright), 0x2040c0u);
    // The track part under the held slider, left of its thumb.
    EXPECT_EQ(rgb(20, 80), 0x606060u);
    // pixels is local to this test, so the fixture's panel is made current again before it goes
    // away.
    setCurrentDrawingPanel(&panel);
}

// --- scripts -----------------------------------------------------------------------------------

class SliderScript : public vm_test::InterpFixture {
protected:
    // Assembler text that stores into a member of the object "s": push is the instruction for the
    // value, such as "pushn 20", and goes between the member lookup and the assignment.
    static std::string assign(const char* member, const std::string& push) {
        return std::string("name \"s\"\nobj\npushs \"") + member + "\"\nmember\n" + push + "\nassign\n";
    }
};

TEST_F(SliderScript, AScriptMakesASliderAndSetsItsRangeAndValue) {
    ASSERT_EQ(run("pushs \"s\"\npushs \"GuiSliderCtrl\"\nnew\npop\n" + assign("range", "pushs \"1,10\"") +
                  "pushn 0\nret"),
              3);
    // The slider is looked up by the name the script gave it; the cast yields null if that object
    // is of another class.
    auto* slider = dynamic_cast<GuiSliderCtrl*>(world.universe()->findVar("s"));
    ASSERT_NE(slider, nullptr);
    // The range moved 0.5 to 1.
    EXPECT_EQ(slider->value, 1.0f);
    // Recording starts after the range was written, so the move from 0.5 to 1 is not in the log.
    // Of the next script, 20 is cut to 10 and raises one onAction; writing ticks raises nothing.
    gui_test::eventLog().clear();
    gui_test::recordEvents(slider, "s");
    ASSERT_EQ(run(assign("value", "pushn 20") + assign("ticks", "pushn 5") + "pushn 0\nret"), 3);
    EXPECT_EQ(slider->value, 10.0f);
    EXPECT_EQ(slider->ticks, 5u);
    EXPECT_EQ(gui_test::eventLog(), std::vector<std::string>{"s:onAction(10,)"});
    EXPECT_TRUE(world.debugMessages().empty());
}

}  // namespace
}  // namespace slider_ctrl_test

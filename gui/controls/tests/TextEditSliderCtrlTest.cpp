// The numeric slider: its class and defaults, the value kept in its range and shown through the
// format (every conversion reads the one number), the arrows placed and drawn from the profile's
// pieces, a held arrow's steps on a fake tick clock, drags above and below the control, a typed
// number taken at the next press, the keys and tab stops without "allowedit", the caret's blink,
// and the mends: no steps while inactive, every release stops and lets go, a body press locks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/controls/GuiTextEditSliderCtrl.h"
#include "gui/tests/DrawingTestSupport.h"
#include "gui/tests/GuiTestSupport.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "testing/ControllableClock.h"
#include "testing/graphics/GlesFixture.h"
#include "vm/tests/InterpTestSupport.h"

namespace text_edit_slider_ctrl_test {
namespace {

using drawing_test::EffectRecordingPanel;
using gui_test::str;
using testing_support::MemoryBitmaps;

constexpr int32_t kTab = 9;
constexpr int32_t kKeyA = 65;
constexpr int32_t kKey5 = 53;

// The slider's place on the 200 x 400 canvas.
constexpr int kX = 20, kY = 150, kW = 100, kH = 20;

// A parent that records the keys passed up to it.
class RecordingParent : public GuiControl {
public:
    explicit RecordingParent(const char* name) : GuiControl(TString(name)) {}
    bool onKeyDown(const GuiEvent& event) override {
        keysDown.push_back(event.keyCode);
        return true;
    }
    std::vector<int> keysDown;
};

class TextEditSlider : public gui_test::GuiFixture {
protected:
    TextEditSlider() : saved_(currentDrawingPanel()) {
        clearImageCache();
        clearTransforms();
        clearColorTransforms();
        setCurrentDrawingPanel(&panel);
        // 14 pieces, each of its own size: 1 gives the top inset (5), 4 the right one (6), 6 the
        // bottom one (4); 8 to 10 the up arrow, 11 to 13 the down arrow (normal, held, inactive).
        images.add("arrows.png", drawing_test::pieceImage({{3, 3},
                                                           {4, 5},
                                                           {3, 3},
                                                           {3, 3},
                                                           {6, 3},
                                                           {3, 3},
                                                           {3, 4},
                                                           {3, 3},
                                                           {10, 7},
                                                           {11, 7},
                                                           {12, 7},
                                                           {10, 8},
                                                           {11, 8},
                                                           {12, 8}},
                                                          &pieces));
        images.add("arrows13.png", drawing_test::pieceImage(std::vector<std::pair<int, int>>(13, {10, 7})));
        canvas->resize({0, 0}, {200, 400});
        profile = addProfile("SliderProfile", true, true);
        profile->focusOnShow = false;
        profile->setBitmap("arrows.png");
        parent = new RecordingParent("content");
        parent->bounds = {0, 0, 200, 400};
        parent->clientBounds = {0, 0, 200, 400};
        canvas->addObject(parent);
        slider = addSlider(kX, kY, kW, kH);
    }
    ~TextEditSlider() override {
        setCurrentDrawingPanel(saved_);
        clearColorTransforms();
        clearImageCache();
    }

    GuiTextEditSliderCtrl* addSlider(int x, int y, int w, int h) {
        auto* s = new GuiTextEditSliderCtrl(TString("slider"));
        s->bounds = {x, y, w, h};
        s->clientBounds = {0, 0, w, h};
        s->setProfile(profile);
        parent->addObject(s);
        return s;
    }

    // Draws the slider where it sits on the canvas; the recorded calls are the last draw's.
    void draw(int times = 1) {
        for (int i = 0; i < times; ++i) {
            panel.clear();
            slider->onRender({slider->bounds.x, slider->bounds.y});
        }
    }
    std::vector<std::string> arrowsDrawn() const {
        std::vector<std::string> out;
        for (const PanelCall& call : panel.callsOf("drawImage")) out.push_back(drawing_test::describe(call));
        return out;
    }

    // --- the pointer through the canvas -------------------------------------------------------------
    void pointerButton(uint8_t action) { gui_test::pointerButton(canvas, kButtonLeft, action); }
    void moveTo(int x, int y) { gui_test::pointerTo(canvas, x, y); }
    void pressAt(int x, int y) {
        moveTo(x, y);
        pointerButton(kActionMake);
    }
    void release() { pointerButton(kActionBreak); }
    // A point inside the arrows the last draw placed (canvas coordinates).
    void pressUp() { pressAt(kX + slider->upArrowRect.x + 1, kY + slider->upArrowRect.y + 1); }
    // The down arrow's bottom row: in a low control the up arrow, found first, covers its top.
    void pressDown() {
        const RectI& r = slider->downArrowRect;
        pressAt(kX + r.x + 1, kY + r.y + r.height - 1);
    }
    void pressBody() { pressAt(kX + 5, kY + 5); }
    GuiControl* lockedControl() { return canvas->getPointer(0)->lockedControl; }

    static GuiEvent pointerEvent(int x, int y) {
        GuiEvent event;
        event.point = {x, y};
        return event;
    }
    static GuiEvent keyEvent(int32_t code, uint8_t modifiers = 0, const char* text = "") {
        GuiEvent event;
        event.keyCode = code;
        event.modifiers = modifiers;
        event.text = TString(text);
        return event;
    }

    TScriptProperty* property(const char* name) { return slider->classTable->findProperty(TString(name)); }
    std::string text() { return str(slider->getText()); }

    testing_support::ControllableClock clock;
    MemoryBitmaps images;
    std::vector<RectI> pieces;
    EffectRecordingPanel panel;
    GuiControlProfile* profile = nullptr;
    RecordingParent* parent = nullptr;
    GuiTextEditSliderCtrl* slider = nullptr;

private:
    TPanelInterface* saved_;
};

// --- the class -------------------------------------------------------------------------------------

TEST_F(TextEditSlider, ItsClassCreatorAndDefaults) {
    TProperties* table = TProperties::find("GuiTextEditSliderCtrl");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(str(table->parentName), "GuiTextEditCtrl");
    const std::unique_ptr<GuiTextEditSliderCtrl> made =
        gui_test::madeByCreator<GuiTextEditSliderCtrl>("GuiTextEditSliderCtrl");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->classTable, table);
    EXPECT_EQ(made->areaclickpriority, 2);
    EXPECT_EQ(str(made->getText()), "") << "no text until the value or the format is written";
    EXPECT_EQ(made->value, 0.0);
    EXPECT_EQ(made->increment, 1.0f);
    EXPECT_EQ(str(made->format), "%d");
    EXPECT_FALSE(made->allowEdit);
    EXPECT_EQ(made->stepMode, 0);
    EXPECT_EQ(made->stepSpeed, 0.0);
    EXPECT_EQ(made->upArrowRect.width, 0);
    EXPECT_EQ(made->downArrowRect.height, 0);
    // Its own entries, the entry's and the label's.
    for (const char* name : {"allowedit", "format", "increment", "range", "value", "historySize",
                             "setSelection", "text", "extent"}) {
        EXPECT_NE(table->findProperty(TString(name)), nullptr) << name;
    }
    GuiTextEditSliderCtrl unnamed;
    EXPECT_EQ(unnamed.classTable, GuiTextEditSliderCtrl::table());
}

// --- values and formats -------------------------------------------------------------------------------

TEST_F(TextEditSlider, ValuesAreKeptInTheRangeAndShownThroughTheFormat) {
    const struct {
        const char* name;
        const char* range;   // written first; null keeps the default
        const char* format;  // written before the value; null keeps "%d"
        double written;
        double stored;
        const char* shown;
    } cases[] = {
        {"inside", nullptr, nullptr, 5, 5, "5"},
        {"above the range", nullptr, nullptr, 150, 100, "100"},
        {"below the range", nullptr, nullptr, -3, 0, "0"},
        {"%d rounds down", nullptr, nullptr, 2.5, 2.5, "2"},
        {"%d of nearly 4", nullptr, nullptr, 3.99995, 3.99995, "4"},
        {"%d of a negative half", "-10,10", nullptr, -0.5, -0.5, "-1"},
        {"%s: the shortest number", nullptr, "%s", 2.5, 2.5, "2.5"},
        {"two conversions, one number", nullptr, "%d of %d", 7, 7, "7 of 7"},
        {"numbered arguments name it too", nullptr, "%2$d/%1$s/%3$.1f", 7.3, 7.3, "7/7.3/7.3"},
        {"%f", nullptr, "%.2f", 2.5, 2.5, "2.50"},
        {"%x", "0,1000", "%x", 255, 255, "ff"},
        {"%u of a negative", "-10,10", "%u", -1, -1, "4294967295"},
        {"%c", nullptr, "[%c]", 65, 65, "[A]"},
        {"min above max: below min", "10,0", nullptr, 5, 10, "10"},
        {"min above max: above max", "10,0", nullptr, 20, 0, "0"},
        {"huge values saturate", "-1e12,1e12", nullptr, 1e11, 1e11, "2147483647"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GuiTextEditSliderCtrl* s = addSlider(0, 0, 50, 20);
        TProperties* table = s->classTable;
        if (c.range) table->findProperty("range")->writeString(s, TString(c.range));
        if (c.format) table->findProperty("format")->writeString(s, TString(c.format));
        table->findProperty("value")->writeFloat(s, c.written);
        EXPECT_EQ(s->value, c.stored);
        EXPECT_EQ(table->findProperty("value")->readFloat(s), c.stored);
        EXPECT_EQ(str(s->getText()), c.shown);
        EXPECT_EQ(s->cursorPos, s->getTextLength()) << "the caret at the end";
    }
}

TEST_F(TextEditSlider, TheFormatIsReadOnlyByTheEnginesFormatter) {
    // Script text that would misread a variable-argument list: every conversion gets the number,
    // widths are capped, unknown conversions read nothing.
    const struct {
        const char* format;
        const char* shown;  // null: only the length is checked
        int length;
    } cases[] = {
        {"%s%s%s%s%s%s", "333333", 6}, {"%n%p", nullptr, -1}, {"%500d", nullptr, 120},
        {"%.500f", nullptr, -1},       {"%", nullptr, -1},    {"no conversion", "no conversion", 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        property("value")->writeFloat(slider, 3);
        property("format")->writeString(slider, TString(c.format));
        EXPECT_EQ(str(property("format")->readString(slider)), c.format);
        if (c.shown) {
            EXPECT_EQ(text(), c.shown);
        }
        if (c.length >= 0) {
            EXPECT_EQ(slider->getTextLength(), c.length);
        }
        EXPECT_LE(slider->getTextLength(), slider->maxLength);
    }
}

TEST_F(TextEditSlider, WritingTheFormatShowsTheValueAndTheRangeWaitsForTheNextChange) {
    EXPECT_EQ(text(), "");
    property("format")->writeString(slider, TString("%d%%"));
    EXPECT_EQ(text(), "0%") << "the format alone shows the value";

    property("value")->writeFloat(slider, 50);
    property("range")->writeString(slider, TString("0, 10"));
    EXPECT_EQ(str(property("range")->readString(slider)), "0,10");
    EXPECT_EQ(slider->value, 50) << "a new range neither clamps";
    EXPECT_EQ(text(), "50%") << "nor redisplays";
    property("value")->writeFloat(slider, 40);
    EXPECT_EQ(slider->value, 10);

    const struct {
        const char* written;
        const char* read;
    } ranges[] = {{"-2.5,7", "-2.5,7"}, {"1", "0,0"}, {"", "0,0"}, {"0.00001,3", "0,3"}, {"5 6", "5,6"}};
    for (const auto& r : ranges) {
        property("range")->writeString(slider, TString(r.written));
        EXPECT_EQ(str(property("range")->readString(slider)), r.read) << r.written;
    }

    // "increment" takes any number as a 32-bit float; "allowedit" is a boolean.
    for (const double increment : {0.25, 0.0, -2.0}) {
        property("increment")->writeFloat(slider, increment);
        EXPECT_EQ(slider->increment, float(increment));
        EXPECT_EQ(property("increment")->readFloat(slider), increment);
    }
    property("allowedit")->writeFloat(slider, 1);
    EXPECT_TRUE(slider->allowEdit);
    EXPECT_EQ(property("allowedit")->readFloat(slider), 1.0);
    property("allowedit")->writeString(slider, TString("false"));
    EXPECT_FALSE(slider->allowEdit);
}

// --- arrows ------------------------------------------------------------------------------------------

TEST_F(TextEditSlider, ArrowsArePlacedAtTheRightEdgeFromTheProfilesPieces) {
    const auto image = [&](int index, int x, int y) {
        const RectI& p = pieces[size_t(index)];
        return "drawImage arrows.png " + std::to_string(x) + "," + std::to_string(y) + "," +
               std::to_string(p.width) + "," + std::to_string(p.height) + "," + std::to_string(p.x) + "," +
               std::to_string(p.y) + "," + std::to_string(p.width) + "," + std::to_string(p.height);
    };
    // Right inset 6, top inset 5, bottom inset 4; the arrows' widths 10 to 12, heights 7 and 8.
    const struct {
        const char* name;
        bool active;
        int32_t stepMode;
        int up, down;
        RectI upRect, downRect;
    } cases[] = {
        {"idle", true, 0, 8, 11, {84, 5, 10, 7}, {84, 8, 10, 8}},
        {"up held", true, 2, 9, 11, {83, 5, 11, 7}, {84, 8, 10, 8}},
        {"down held", true, 3, 8, 12, {84, 5, 10, 7}, {83, 8, 11, 8}},
        {"dragging", true, 1, 8, 11, {84, 5, 10, 7}, {84, 8, 10, 8}},
        {"inactive", false, 2, 10, 13, {82, 5, 12, 7}, {82, 8, 12, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        slider->setActive(c.active);
        slider->stepMode = c.stepMode;
        slider->stepSpeed = 0;
        draw();
        const RectI& u = slider->upArrowRect;
        const RectI& d = slider->downArrowRect;
        EXPECT_EQ((std::vector<int>{u.x, u.y, u.width, u.height}),
                  (std::vector<int>{c.upRect.x, c.upRect.y, c.upRect.width, c.upRect.height}));
        EXPECT_EQ((std::vector<int>{d.x, d.y, d.width, d.height}),
                  (std::vector<int>{c.downRect.x, c.downRect.y, c.downRect.width, c.downRect.height}));
        EXPECT_EQ(arrowsDrawn(),
                  (std::vector<std::string>{image(c.up, kX + c.upRect.x, kY + c.upRect.y),
                                            image(c.down, kX + c.downRect.x, kY + c.downRect.y)}));
    }
}

TEST_F(TextEditSlider, WithoutFourteenPiecesNoArrowsAreDrawnAndPressesNeverStep) {
    const struct {
        const char* name;
        const char* bitmap;
        bool profile;
    } cases[] = {{"13 pieces", "arrows13.png", true}, {"no bitmap", "", true}, {"no profile", "", false}};
    GuiControlProfile* p = addProfile("ShortProfile");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        p->setBitmap(c.bitmap);
        slider->setProfile(c.profile ? p : nullptr);
        property("value")->writeFloat(slider, 50);
        draw();
        EXPECT_TRUE(arrowsDrawn().empty());
        EXPECT_EQ(slider->upArrowRect.width, 0);
        EXPECT_EQ(slider->downArrowRect.width, 0);
        // The whole control: no press finds an arrow.
        for (int y = 0; y < kH; y += 3) {
            for (int x = 0; x < kW; x += 3) {
                slider->onMouseDown(pointerEvent(kX + x, kY + y));
                slider->onMouseUp(pointerEvent(kX + x, kY + y));
            }
        }
        EXPECT_EQ(slider->value, 50);
        EXPECT_EQ(slider->stepMode, 0);
    }
    // Rectangles once placed stay when the pieces go.
    slider->setProfile(profile);
    draw();
    slider->setProfile(nullptr);
    draw();
    EXPECT_EQ(slider->upArrowRect.x, 84);
}

// --- held arrows -----------------------------------------------------------------------------------

TEST_F(TextEditSlider, AHeldArrowStepsAtThePressThenAfter250MsFasterAndFaster) {
    property("value")->writeFloat(slider, 20);
    draw();
    clock.advanceMilliseconds(1000);  // the press time is the tick counter's, not 0

    pressUp();
    EXPECT_EQ(slider->value, 21) << "one step at the press";
    EXPECT_EQ(text(), "21");
    EXPECT_EQ(slider->stepMode, 2);
    EXPECT_EQ(lockedControl(), slider);

    // (ms since the press, draws, value after them, speed)
    const struct {
        int ms;
        int draws;
        double value;
        double speed;
    } steps[] = {
        {0, 10, 21, 0.15f},       {250, 10, 21, 0.15f},
        {251, 6, 21, 0.15f},      {251, 1, 22, 0.15f},  // the seventh draw at 0.15
        {500, 1, 22, 2 * 0.15f},  {1000, 1, 22, 4 * 0.15f},
        {1499, 1, 23, 5 * 0.15f}, {1750, 5, 28, 1.0},  // one step per draw from 1750 ms
        {60000, 3, 31, 1.0},
    };
    double at = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(std::to_string(s.ms) + " ms");
        clock.advanceMilliseconds(s.ms - at);
        at = s.ms;
        draw(s.draws);
        EXPECT_EQ(slider->value, s.value);
        EXPECT_EQ(slider->stepSpeed, s.speed);
    }
    EXPECT_EQ(text(), "31");

    release();
    EXPECT_EQ(slider->stepMode, 0);
    EXPECT_EQ(slider->stepSpeed, 0);
    EXPECT_EQ(lockedControl(), nullptr);
    clock.advanceMilliseconds(5000);
    draw(10);
    EXPECT_EQ(slider->value, 31) << "nothing after the release";
}

TEST_F(TextEditSlider, TheDownArrowStepsDownToTheRangesEnd) {
    property("range")->writeString(slider, TString("0,10"));
    property("value")->writeFloat(slider, 4);
    property("increment")->writeFloat(slider, 1.5);
    draw();
    pressDown();
    EXPECT_EQ(slider->value, 2.5);
    EXPECT_EQ(slider->stepMode, 3);
    EXPECT_EQ(slider->stepSpeed, double(-0.15f));
    clock.advanceMilliseconds(1750);
    draw();
    EXPECT_EQ(slider->stepSpeed, -1.0);
    EXPECT_EQ(slider->value, 1);
    draw(3);
    EXPECT_EQ(slider->value, 0);
    EXPECT_EQ(text(), "0");
    release();

    // An up press at 99.5 stores the range's end.
    property("range")->writeString(slider, TString("0,100"));
    property("increment")->writeFloat(slider, 1);
    property("value")->writeFloat(slider, 99.5);
    pressUp();
    EXPECT_EQ(slider->value, 100);
    EXPECT_EQ(text(), "100");
    release();
}

// --- drags -------------------------------------------------------------------------------------------

TEST_F(TextEditSlider, DragsAboveAndBelowSetTheSpeedByTheDistance) {
    // (control's top and height, pointer's canvas y) -> speed; the canvas is 400 high.
    const struct {
        const char* name;
        int top, height, y;
        double speed;
        int32_t mode;
    } cases[] = {
        {"50 above a top at 150: half", 150, 20, 100, 0.5, 1},
        {"100 above: full", 150, 20, 50, 1.0, 1},
        {"150 above: clamped", 150, 20, 0, 1.0, 1},
        {"1 above", 150, 20, 149, double(1.0f - 99.0f / 100.0f), 1},
        {"near the canvas top the reach is the top", 40, 20, 20, 0.5, 1},
        {"a top above the canvas: full", -10, 20, -20, 1.0, 1},
        {"50 below a bottom at 170: half down", 150, 20, 220, -0.5, 1},
        {"far below: clamped", 150, 20, 399, -1.0, 1},
        {"near the canvas bottom the reach is the room left", 330, 20, 375, -0.5, 1},
        {"no room below: full down", 390, 20, 415, -1.0, 1},
        {"level with the top edge", 150, 20, 150, 0.7, 0},
        {"level with the bottom edge", 150, 20, 170, 0.7, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GuiTextEditSliderCtrl* s = addSlider(kX, c.top, kW, c.height);
        s->stepSpeed = 0.7;  // what a level drag keeps
        s->mouseLock(0);     // as its own press left it
        s->onMouseDragged(pointerEvent(kX + 5, c.y));
        s->mouseUnlock();
        EXPECT_EQ(s->stepMode, c.mode);
        EXPECT_EQ(s->stepSpeed, c.speed);
    }

    // Without a canvas nothing can hold the pointer: a drag steps nothing.
    GuiTextEditSliderCtrl alone;
    alone.onMouseDragged(pointerEvent(0, -50));
    EXPECT_EQ(alone.stepMode, 0);
    EXPECT_EQ(alone.stepSpeed, 0);
}

TEST_F(TextEditSlider, ADragBegunElsewhereNeverSteps) {
    // The press landed on a control that took no pointer; the drag then passes above the slider.
    property("value")->writeFloat(slider, 50);
    draw();
    slider->onMouseDragged(pointerEvent(kX + 5, kY - 80));
    EXPECT_EQ(slider->stepMode, 0);
    EXPECT_EQ(slider->stepSpeed, 0);
    draw(5);
    EXPECT_EQ(slider->value, 50);
}

TEST_F(TextEditSlider, ABodyPressLocksThePointerSoDragsStepAtOnce) {
    property("value")->writeFloat(slider, 50);
    draw();
    pressBody();
    EXPECT_EQ(lockedControl(), slider) << "the drags above and below must reach it";
    EXPECT_EQ(slider->value, 50);
    EXPECT_EQ(slider->stepMode, 0);

    // 50 px above the top: half speed, a step every second draw, no wait.
    moveTo(kX + 5, kY - 50);
    EXPECT_EQ(slider->stepMode, 1);
    EXPECT_EQ(slider->stepSpeed, 0.5);
    slider->stepAccumulator = 0;
    draw(4);
    EXPECT_EQ(slider->value, 52);
    // 100 px below the bottom: full speed down.
    moveTo(kX + 5, kY + kH + 100);
    EXPECT_EQ(slider->stepSpeed, -1);
    draw(3);
    EXPECT_EQ(slider->value, 49);
    // Back level: no steps, the selection drag of the entry instead.
    moveTo(kX + 5, kY + 5);
    EXPECT_EQ(slider->stepMode, 0);
    draw(3);
    EXPECT_EQ(slider->value, 49);

    release();
    EXPECT_EQ(lockedControl(), nullptr);
    EXPECT_EQ(slider->stepSpeed, 0);
}

TEST_F(TextEditSlider, DragsWhileAnArrowIsHeldAreIgnored) {
    draw();
    pressUp();
    moveTo(kX + 5, kY + kH + 100);
    EXPECT_EQ(slider->stepMode, 2);
    EXPECT_EQ(slider->stepSpeed, double(0.15f));
    release();
}

// --- the mends -----------------------------------------------------------------------------------------

TEST_F(TextEditSlider, AnInactiveSliderNeverStepsAndItsReleaseStopsAndLetsGo) {
    const struct {
        const char* name;
        bool arrow;  // else a drag far above
    } cases[] = {{"held arrow", true}, {"drag", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        slider->setActive(true);
        property("value")->writeFloat(slider, 50);
        draw();
        if (c.arrow) {
            pressUp();
        } else {
            pressBody();
            moveTo(kX + 5, 0);
        }
        const double held = slider->value;
        ASSERT_NE(slider->stepMode, 0);
        ASSERT_EQ(lockedControl(), slider);

        slider->setActive(false);
        clock.advanceMilliseconds(5000);
        draw(20);
        EXPECT_EQ(slider->value, held) << "no steps while inactive";
        moveTo(kX + 5, 10);
        release();
        EXPECT_EQ(slider->stepMode, 0);
        EXPECT_EQ(slider->stepSpeed, 0);
        EXPECT_EQ(lockedControl(), nullptr) << "the pointer is free again";

        // Active again, it stands still until the next press.
        slider->setActive(true);
        draw(20);
        EXPECT_EQ(slider->value, held);
        // Inactive presses and drags do nothing.
        slider->setActive(false);
        slider->onMouseDown(pointerEvent(kX + slider->upArrowRect.x + 1, kY + slider->upArrowRect.y + 1));
        slider->onMouseDragged(pointerEvent(kX, 0));
        EXPECT_EQ(slider->value, held);
        EXPECT_EQ(slider->stepMode, 0);
    }
}

// --- typing and keys ----------------------------------------------------------------------------------

TEST_F(TextEditSlider, ATypedNumberBecomesTheValueUnclampedAtTheNextPress) {
    property("allowedit")->writeFloat(slider, 1);
    draw();
    const struct {
        const char* typed;  // null: the formatted text stays; a text that is no number reads -1
        bool onArrow;
        double value;
        const char* shown;
    } cases[] = {
        {"150", false, 150, "150"}, {"-7.5", false, -7.5, "-7.5"}, {"abc", false, -1, "abc"},
        {"", false, 0, ""},         {"42", true, 43, "43"},        {"150", true, 100, "100"},
        {nullptr, false, 2.5, "2"},  // the formatted text is no typed number: 2.5 stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "(formatted)");
        property("value")->writeFloat(slider, 2.5);
        if (c.typed) slider->setText(c.typed);
        if (c.onArrow) {
            pressUp();
        } else {
            pressBody();
        }
        release();
        EXPECT_EQ(slider->value, c.value);
        EXPECT_EQ(text(), c.shown) << "the text keeps what was typed until the value is next formatted";
    }
}

TEST_F(TextEditSlider, WithoutAllowEditKeysButCtrlTabAreRefusedAndItIsNoTabStop) {
    slider->makeFirstResponder();
    const struct {
        const char* name;
        int32_t code;
        uint8_t modifiers;
        const char* text;
        bool refused;
    } keys[] = {
        {"a letter", kKeyA, 0, "a", true},
        {"a digit", kKey5, 0, "5", true},
        {"Tab", kTab, 0, "", true},
        {"Shift+Tab", kTab, kModShift, "", true},
        {"Ctrl+Tab (left Ctrl)", kTab, 0x04, "", false},
        {"Ctrl+Tab (right Ctrl)", kTab, 0x08, "", false},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        parent->keysDown.clear();
        const bool handled = slider->onKeyDown(keyEvent(k.code, k.modifiers, k.text));
        if (k.refused) {
            EXPECT_FALSE(handled);
            EXPECT_TRUE(parent->keysDown.empty()) << "a refused key is not passed on";
        } else {
            // The entry's handling passes Ctrl+Tab on to the parent.
            EXPECT_EQ(parent->keysDown, std::vector<int>{kTab});
        }
        EXPECT_EQ(text(), "");
    }

    // With "allowedit" the entry types: the typed number is taken, unclamped, at the next press.
    slider->allowEdit = true;
    property("value")->writeFloat(slider, 1);
    for (const char* digit : {"5", "0"}) {
        EXPECT_TRUE(slider->onKeyDown(keyEvent(int32_t(digit[0]), 0, digit))) << digit;
    }
    EXPECT_EQ(text(), "150");
    EXPECT_EQ(slider->value, 1);
    pressBody();
    release();
    EXPECT_EQ(slider->value, 150);
    EXPECT_EQ(text(), "150");

    // Tab stops: none without "allowedit", the control with it; the search passes on to the
    // controls around it.
    GuiControlProfile* tabs = addProfile("TabProfile", true, true);
    GuiControl* box = addControl(parent, "box", 0, 300, 200, 100);
    GuiControl* before = addControl(box, "before", 0, 0, 20, 20, tabs);
    GuiTextEditSliderCtrl* s = new GuiTextEditSliderCtrl(TString("s"));
    s->bounds = {30, 0, 50, 20};
    s->setProfile(tabs);
    box->addObject(s);
    GuiControl* after = addControl(box, "after", 90, 0, 20, 20, tabs);
    ASSERT_TRUE(s->awake);
    EXPECT_EQ(s->findFirstTabControl(), nullptr);
    EXPECT_EQ(box->findNextTabControl(before, true), after);
    EXPECT_EQ(box->findPrevTabControl(after, true), before);
    EXPECT_EQ(s->findLastTabControl(), s) << "kept from the control";
    s->allowEdit = true;
    EXPECT_EQ(s->findFirstTabControl(), s);
    EXPECT_EQ(box->findNextTabControl(before, true), s);
    EXPECT_EQ(box->findPrevTabControl(after, true), s);
}

// --- the caret -----------------------------------------------------------------------------------------

TEST_F(TextEditSlider, TheCaretBlinksWhileFocusedEvenWithoutShowCursor) {
    property("format")->writeString(slider, TString("%d units"));
    slider->showCursor = false;
    slider->onPreRender();
    EXPECT_EQ(slider->blinkFrameCount, 0) << "not counted without the focus";
    slider->makeFirstResponder();
    ASSERT_TRUE(slider->isFirstResponder());

    // (tick ms, pre-renders, cursorOn after them): a flip needs more than 500 ms since the last
    // one and more than 3 frames counted since it.
    const struct {
        int ms;
        int frames;
        bool on;
    } blinks[] = {{400, 5, false},  {501, 1, true},   {1000, 10, true},
                  {1003, 1, false}, {1600, 3, false}, {1600, 1, true}};
    ASSERT_FALSE(slider->cursorOn);
    for (const auto& b : blinks) {
        SCOPED_TRACE(std::to_string(b.ms) + " ms");
        clock.setSinceStart(b.ms / 1000.0);
        slider->dirty = false;
        for (int i = 0; i < b.frames; ++i) slider->onPreRender();
        EXPECT_EQ(slider->cursorOn, b.on);
    }
    EXPECT_EQ(slider->lastBlinkTime, getTickCount());
    EXPECT_TRUE(slider->dirty) << "a flip marks the control dirty";

    // A selecting drag moves the caret one character per frame, within the text, and leaves the
    // selection and the dirty state alone.
    slider->selecting = true;
    slider->selStart = 1;
    slider->selEnd = 3;
    slider->cursorPos = 1;
    slider->autoScroll = -1;
    slider->dirty = false;
    for (const int expected : {0, 0}) {
        slider->onPreRender();
        EXPECT_EQ(slider->cursorPos, expected);
    }
    slider->autoScroll = 1;
    slider->cursorPos = slider->getTextLength() - 1;
    for (const int expected : {slider->getTextLength(), slider->getTextLength()}) {
        slider->onPreRender();
        EXPECT_EQ(slider->cursorPos, expected);
    }
    EXPECT_EQ(slider->selStart, 1);
    EXPECT_EQ(slider->selEnd, 3);
    EXPECT_FALSE(slider->dirty);
}

// --- one frame on the software panel ------------------------------------------------------------------

// Three sliders drawn into pixels and written as PNG for a look: idle, its up arrow held, and
// inactive; each in a dark frame, its number on the left, the arrows at the right edge.
TEST_F(TextEditSlider, ThreeSlidersOnTheSoftwarePanel) {
    constexpr int kWidth = 160, kHeight = 84, kRow = 26;
    profile->fontType = "Arial";
    profile->fontSize = 14;
    profile->fontColors[0] = {0, 0, 0, 255};
    profile->fontColors[2] = {150, 150, 150, 255};
    profile->opaque = true;
    profile->fillColor = {255, 255, 255, 255};
    profile->border = 1;
    ASSERT_GT(profile->getTextWidth(TString("42")), 0) << "no font for Arial";

    // Pieces 0 to 7 a frame 2 pixels wide; 8 to 13 triangles 9 wide and 6 high pointing up or
    // down: dark, blue when held, pale when inactive, on white.
    constexpr uint32_t kFrame = 0x404040ffu, kDark = 0x202020ffu, kBlue = 0x2060e0ffu, kPale = 0xb0b0b0ffu;
    std::vector<std::pair<int, int>> sizes(8, {2, 2});
    sizes.insert(sizes.end(), 6, {9, 6});
    images.add("sliderlook.png", drawing_test::pieceImage(sizes, [&](size_t i, int x, int y) -> uint32_t {
                   if (i < 8) return kFrame;
                   const bool up = i < 11;
                   const int row = up ? y : 5 - y;
                   if (std::abs(x - 4) > row) return 0xffffffffu;
                   const uint32_t colours[3] = {kDark, kBlue, kPale};
                   return colours[(i - 8) % 3];
               }));
    profile->setBitmap("sliderlook.png");

    TDrawingPanelPixelBuffer pixels(nullptr, kWidth, kHeight, 2, 0);
    setCurrentDrawingPanel(&pixels);
    Draw_Clip(0, 0, kWidth, kHeight);
    pushColorEffect(ColorF{0.9f, 0.9f, 0.85f, 1.0f}, 1);
    Draw_Rectangle(0, 0, kWidth, kHeight);
    popColorTransform();

    std::vector<GuiTextEditSliderCtrl*> rows;
    for (int i = 0; i < 3; ++i) {
        GuiTextEditSliderCtrl* s = addSlider(4, 4 + kRow * i, 120, 22);
        property("format")->writeString(s, TString("%d %%"));
        property("value")->writeFloat(s, 42 + i);
        rows.push_back(s);
    }
    rows[1]->stepMode = GuiTextEditSliderCtrl::UpHeld;
    rows[2]->setActive(false);
    for (GuiTextEditSliderCtrl* s : rows) s->onRender(s->getPosition());
    testing_support::writePng("gui_controls_text_edit_sliders", pixels.getPixels(), kWidth, kHeight, 4);

    const auto rgba = [&](int x, int y) {
        const uint8_t* p = pixels.getPixels() + y * pixels.getPitch() + x * pixels.bytesPerPixel;
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | 0xffu;
    };
    // Each arrow's widest row (the up arrow's bottom, the down arrow's top) in its colour; the
    // up arrow 2 below the top, the down arrow 2 above the bottom, both 2 left of the right edge.
    const uint32_t upColours[3] = {kDark, kBlue, kPale};
    const uint32_t downColours[3] = {kDark, kDark, kPale};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const int top = 4 + kRow * i, right = 4 + 120;
        EXPECT_EQ(rgba(right - 2 - 5, top + 2 + 5), upColours[i]);
        EXPECT_EQ(rgba(right - 2 - 5, top + 22 - 2 - 6), downColours[i]);
        EXPECT_EQ(rgba(right - 1, top + 11), kFrame) << "the frame";
        EXPECT_EQ(rgba(right - 2 - 10, top + 11), 0xffffffffu) << "the field left of the arrows";
        // The number on the left, dark (grey when inactive).
        int ink = 0;
        for (int y = top + 2; y < top + 20; ++y) {
            for (int x = 6; x < 60; ++x) ink += (rgba(x, y) >> 24) < 0xe0 ? 1 : 0;
        }
        EXPECT_GT(ink, 10);
    }
}

// --- scripts ---------------------------------------------------------------------------------------------

// A kasm program makes a slider by class name and writes its entries.
class TextEditSliderScript : public vm_test::InterpFixture {
protected:
    TextEditSliderScript() { runner->setProtectedObject(1); }
};

TEST_F(TextEditSliderScript, ScriptsMakeASliderAndWriteItsEntries) {
    const auto set = [](const char* property, const std::string& value) {
        return std::string("name \"made\"\nobj\npushs \"") + property + "\"\nmember\n" + value + "\nassign\n";
    };
    ASSERT_EQ(
        run("pushs \"made\"\npushs \"GuiTextEditSliderCtrl\"\nnew\npop\n" + set("range", "pushs \"0,50\"") +
            set("format", "pushs \"%d of %d\"") + set("value", "pushn 70") + set("allowedit", "pushn 1") +
            set("increment", "pushn 0.5") + "pushn 0\nret"),
        3);
    auto* made = dynamic_cast<GuiTextEditSliderCtrl*>(world.universe()->findVar("made"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->value, 50);
    EXPECT_EQ(str(made->getText()), "50 of 50");
    EXPECT_TRUE(made->allowEdit);
    EXPECT_EQ(made->increment, 0.5f);
}

}  // namespace
}  // namespace text_edit_slider_ctrl_test

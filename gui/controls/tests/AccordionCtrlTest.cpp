// The animated container base and the accordion: clamped selection with its start and end
// events, the eased step and a redirect, the animation time, drawing settled and running, the
// frame clock kept by the canvas without a game; the accordion's headers and strips, its client
// area, rows inserted and removed around the open one, presses, keys, file arrivals, the rows
// it owns and its script classes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "graphics/DrawOperations.h"
#include "graphics/FrameTime.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/hooks.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/TGUIStyle.h"
#include "gui/controls/GuiAccordionCtrl.h"
#include "gui/controls/GuiAnimationCtrl.h"
#include "gui/tests/DrawingTestSupport.h"
#include "gui/tests/GuiTestSupport.h"
#include "gui/tests/SceneTestSupport.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "testing/ControllableClock.h"
#include "testing/graphics/MemoryBitmaps.h"
#include "vm/tests/InterpTestSupport.h"

namespace accordion_ctrl_test {
namespace {

using gui_test::CountingControl;
using gui_test::eventLog;
using gui_test::eventsMatching;
using gui_test::str;
using testing_support::MemoryBitmaps;

// The base with a fixed number of rows and nothing drawn of its own.
class Rows : public GuiAnimationCtrl {
public:
    explicit Rows(int count) : GuiAnimationCtrl(TString("rows")), count_(count) {}
    int getNumEntries() override { return count_; }
    // Stores the number and nothing else: a selection beyond the new end stays until the next
    // setSelectedRow clamps it.
    void setCount(int count) { count_ = count; }

private:
    int count_;
};

// The point is in canvas coordinates, so a press on a control placed at (20, 10) has to include
// that offset.
GuiEvent eventAt(int x, int y) {
    GuiEvent e;
    e.point = {x, y};
    return e;
}

GuiEvent keyEvent(int32_t code) {
    GuiEvent e;
    e.keyCode = code;
    return e;
}

// Gives a rectangle as "x,y,width,height", so a failed comparison prints readable numbers. The
// last two are extents, not the right and bottom edges.
std::string rectText(const RectI& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

using gui_test::FrameClock;

// --- the base ------------------------------------------------------------------------------------------

class AnimationCtrl : public drawing_test::RecordedGuiFixture {
protected:
    // Recording starts before the control joins the canvas, and the log is emptied last, so events
    // raised by adding and waking do not count. The control is woken by hand only if joining the
    // canvas did not do it.
    AnimationCtrl() {
        rows = new Rows(4);
        gui_test::recordEvents(rows, "rows");
        canvas->addObject(rows);
        if (!rows->awake) rows->wake();
        eventLog().clear();
    }
    // One per-frame step at the given frame time.
    void stepAt(double t) {
        // Sets the global frame time and calls the per-frame hook directly, past the canvas, so a
        // position can be checked at an exact time.
        frameTime = t;
        rows->onPreRender();
    }

    // The expectations count from a frame time of 100: a one-second animation begun before any
    // step has to end at exactly 101.0.
    FrameClock clock;
    Rows* rows = nullptr;
};

// With an animation time of 0 the whole change happens inside setSelectedRow: position and
// selection agree on return, and the start event (old row, new row) is followed at once by the end
// event (new row).
TEST_F(AnimationCtrl, ImmediateChangesAreClampedAndRaiseBothEvents) {
    rows->setAnimationTime(0);
    struct Case {
        const char* name;
        int request;
        int selected;
        std::vector<std::string> events;
    } cases[] = {
        {"to row 2", 2, 2, {"rows:onAnimationStart(0,2)", "rows:onAnimationEnd(2,)"}},
        {"past the last", 99, 3, {"rows:onAnimationStart(2,3)", "rows:onAnimationEnd(3,)"}},
        {"the same row", 3, 3, {}},
        {"negative", -5, 0, {"rows:onAnimationStart(3,0)", "rows:onAnimationEnd(0,)"}},
        {"lowest int", std::numeric_limits<int>::min(), 0, {}},
        {"highest int",
         std::numeric_limits<int>::max(),
         3,
         {"rows:onAnimationStart(0,3)", "rows:onAnimationEnd(3,)"}},
    };
    // The cases are a chain, each starting on the row the one before left. The lowest int
    // therefore raises nothing: it clamps to 0, and row 0 is already selected by the -5 before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eventLog().clear();
        rows->setSelectedRow(c.request);
        EXPECT_EQ(rows->selectedRow, c.selected);
        EXPECT_EQ(rows->rowPosition, double(c.selected));
        EXPECT_EQ(eventLog(), c.events);
    }
    // Without rows every request is row 0.
    rows->setCount(0);
    // With a count of 0 the last row would be -1; the selection has to come out as 0 and not as
    // that negative index.
    rows->setSelectedRow(3);
    EXPECT_EQ(rows->selectedRow, 0);
}

// selectedRow names the target at once, while rowPosition travels there along (sin(pi * f - pi /
// 2) + 1) / 2, f being the elapsed share of the time. From row 0 to row 2 that gives 0.293 at a
// quarter, 1.0 at half and 1.707 at three quarters.
TEST_F(AnimationCtrl, TheStepFollowsTheEasedCurveAndEndsOnce) {
    rows->setAnimationTime(1.0);
    rows->setSelectedRow(2);
    EXPECT_EQ(eventLog(), std::vector<std::string>{"rows:onAnimationStart(0,2)"});
    EXPECT_EQ(rows->selectedRow, 2);
    EXPECT_EQ(rows->rowPosition, 0.0);
    EXPECT_TRUE(rows->isAnimating());
    struct Step {
        double time;
        double position;
    } steps[] = {
        {100.0, 0.0},
        // (sin(pi/4 - pi/2) + 1) / 2 of the way.
        {100.25, 2 * (1 - std::sqrt(0.5)) / 2},
        {100.5, 1.0},
        {100.75, 2 * (1 + std::sqrt(0.5)) / 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.time);
        // Cleared before each step, so the mark seen afterwards comes from this step. That
        // includes the one at 100.0, where the position has not moved yet.
        rows->dirty = false;
        stepAt(s.time);
        EXPECT_NEAR(rows->rowPosition, s.position, 1e-9);
        // Marked for drawing on every frame of the run.
        EXPECT_TRUE(rows->dirty);
    }
    EXPECT_EQ(eventLog().size(), 1u);
    // At the full time the position is compared exactly, not nearly: it has to land on the row
    // itself, because a rest of rounding would leave the control between two rows.
    stepAt(101.0);
    EXPECT_EQ(rows->rowPosition, 2.0);
    EXPECT_FALSE(rows->isAnimating());
    EXPECT_EQ(eventsMatching("onAnimationEnd"), std::vector<std::string>{"rows:onAnimationEnd(2,)"});
    // Settled: further frames change nothing and mark nothing.
    rows->dirty = false;
    stepAt(105.0);
    EXPECT_FALSE(rows->dirty);
    EXPECT_EQ(eventLog().size(), 2u);
}

// A redirect keeps the motion going by pretending it began earlier and elsewhere. The phase is f -
// 0.25 held within 0 to 0.5, the start time moves back by the phase, and the start position is
// target + (position - target) / (1 - phase).
TEST_F(AnimationCtrl, ARedirectHalfWayContinuesWithoutASecondStart) {
    rows->setAnimationTime(1.0);
    rows->setSelectedRow(2);
    stepAt(100.5);
    ASSERT_DOUBLE_EQ(rows->rowPosition, 1.0);
    rows->setSelectedRow(3);
    EXPECT_EQ(rows->selectedRow, 3);
    // f = 0.5 - 0.25: the curve restarts a quarter in, from 3 + (1 - 3) / 0.75.
    EXPECT_DOUBLE_EQ(rows->startRowPosition, 3 - 2 / 0.75);
    EXPECT_DOUBLE_EQ(rows->startTime, 100.25);
    // From a start of 0.333 the eased share at phase 0.25 is 0.146, so the position becomes 0.333
    // + 2.667 * 0.146 = 0.724. That is 0.276 short of 1.0, which is why the tolerance is as wide
    // as 0.3.
    stepAt(100.5);
    // Not far from where it was (the redirect approximates the curve), and on towards the target.
    EXPECT_NEAR(rows->rowPosition, 1.0, 0.3);
    // Taken after the small jump back, so the loop checks that the movement never reverses from
    // here on, not that the redirect itself is seamless.
    double last = rows->rowPosition;
    for (double t = 100.6; t < 101.25; t += 0.1) {
        stepAt(t);
        EXPECT_GE(rows->rowPosition, last);
        last = rows->rowPosition;
    }
    // The shifted start of 100.25 plus one second. The log then holds one start, with the first
    // target, and one end, with the final target.
    stepAt(101.25);
    EXPECT_EQ(rows->rowPosition, 3.0);
    EXPECT_EQ(eventLog(),
              (std::vector<std::string>{"rows:onAnimationStart(0,2)", "rows:onAnimationEnd(3,)"}));

    // Back to the row it is moving to: nothing changes.
    rows->setSelectedRow(1);
    stepAt(101.5);
    const double at = rows->rowPosition;
    const double start = rows->startTime;
    // The repeated request must be ignored, not handled as a redirect: at f = 0.25 a redirect
    // would have phase 0 and move the start time from 101.25 to 101.5, so repeated calls could
    // hold the animation back.
    rows->setSelectedRow(1);
    EXPECT_EQ(rows->rowPosition, at);
    EXPECT_EQ(rows->startTime, start);

    // Redirected right at the start (f < 0) and late (f > 0.5): the curve's phase is 0 or a half.
    struct Case {
        double elapsed;
        double phase;
        double divisor;
    } cases[] = {{0.1, 0.0, 1.0}, {0.9, 0.5, 0.5}};
    // At 0.1 the phase would be -0.15 and is raised to 0; at 0.9 it would be 0.65 and is lowered
    // to 0.5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        // A time of 0 settles whatever was still running, including the redirect of the case
        // before, so both cases start at rest on row 0.
        rows->setAnimationTime(0);
        rows->setSelectedRow(0);
        rows->setAnimationTime(1.0);
        rows->setSelectedRow(2);
        stepAt(frameTime + c.elapsed);
        const double position = rows->rowPosition;
        rows->setSelectedRow(3);
        // Both limits join without a jump. At phase 0 the start is the present position. At phase
        // 0.5 the curve is exactly half-way: from 1.951 the start becomes 3 - 1.049 / 0.5 = 0.902,
        // and the middle of 0.902 and 3 is 1.951 again.
        EXPECT_DOUBLE_EQ(rows->startRowPosition, 3 + (position - 3) / c.divisor);
        EXPECT_DOUBLE_EQ(rows->startTime, frameTime - c.phase);
    }
}

// Goes through the script property, so it covers the setter's rules as well as the stored number:
// the default is 0.5 seconds, and both a negative time and NaN are stored as 0.
TEST_F(AnimationCtrl, TheAnimationTimeSetting) {
    TScriptProperty* time = rows->classTable->findProperty(TString("animationtime"));
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->readFloat(rows), 0.5);
    struct Case {
        double written;
        double stored;
    } cases[] = {{2.0, 2.0}, {-1.0, 0.0}, {std::nan(""), 0.0}, {0.25, 0.25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        time->writeFloat(rows, c.written);
        EXPECT_EQ(time->readFloat(rows), c.stored);
    }
    // Settled: a time of 0 raises nothing.
    eventLog().clear();
    // Nothing is running, so there is no animation to end and no end event may appear.
    time->writeFloat(rows, 0);
    EXPECT_TRUE(eventLog().empty());

    // Running: a time of 0 settles on the target at once, and the animation ends as any other.
    time->writeFloat(rows, 1.0);
    rows->setSelectedRow(3);
    stepAt(100.3);
    ASSERT_TRUE(rows->isAnimating());
    // Writing the property has to act on the running animation, not just store the number: the
    // position jumps from part-way to row 3, and the single end event is raised within the write.
    time->writeFloat(rows, 0);
    EXPECT_EQ(rows->rowPosition, 3.0);
    EXPECT_EQ(eventLog(),
              (std::vector<std::string>{"rows:onAnimationStart(0,3)", "rows:onAnimationEnd(3,)"}));
}

TEST_F(AnimationCtrl, ChildrenAreDrawnOnlyWhenSettled) {
    Draw_Clip(0, 0, 480, 320);
    auto* child = new CountingControl("child");
    rows->addObject(child);
    rows->setAnimationTime(1.0);
    // An animation time of 1 second alone does not hold the children back; what counts is whether
    // the position has reached the selected row.
    rows->onRender({0, 0});
    EXPECT_EQ(child->renders, 1);
    rows->setSelectedRow(1);
    stepAt(100.5);
    rows->onRender({0, 0});
    EXPECT_EQ(child->renders, 1);
    stepAt(101.0);
    // The step at 101.0 settled the control, so this draw reaches the child again and its count
    // goes from 1 to 2.
    rows->onRender({0, 0});
    EXPECT_EQ(child->renders, 2);
}

// The step is driven by the canvas timer here, with a wall clock under the test's control in place
// of frame times set by hand.
TEST_F(AnimationCtrl, WithoutAGameTheCanvasStepStillAdvancesIt) {
    testing_support::ControllableClock wall{5000.0};
    gui_test::Services::screenW = 480;
    gui_test::Services::screenH = 320;
    // This first call has to come before the selection: it moves the frame time to 5000. An
    // animation begun earlier would have a start time far in the past and be over at the next
    // step.
    canvas->processTimer();
    ASSERT_EQ(frameTime, 5000.0);
    rows->setAnimationTime(1.0);
    rows->setSelectedRow(2);
    wall.advance(0.5);
    canvas->processTimer();
    EXPECT_NEAR(rows->rowPosition, 1.0, 1e-9);
    // 0.5 + 0.6 = 1.1 seconds lies past the end; the position must stop at the target, not run
    // beyond it.
    wall.advance(0.6);
    canvas->processTimer();
    EXPECT_EQ(rows->rowPosition, 2.0);
    EXPECT_EQ(eventsMatching("onAnimationEnd"), std::vector<std::string>{"rows:onAnimationEnd(2,)"});
}

// The class has a script table but no creator: scripts can use its functions on derived controls
// but cannot make a bare GuiAnimationCtrl.
TEST_F(AnimationCtrl, ScriptTable) {
    TProperties* table = TProperties::find(TString("GuiAnimationCtrl"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(str(table->parentName), "GuiControl");
    EXPECT_EQ(TObjectCreator::find(TString("GuiAnimationCtrl")), nullptr);
    rows->setAnimationTime(0);
    // Calls a script function as the interpreter would see it: the object is the first argument
    // and the integers follow. A missing function is reported as a failure and gives -1, so the
    // null pointer is not called.
    auto call = [this](const char* name, std::vector<int> values) {
        TScriptProperty* p = rows->classTable->findProperty(TString(name));
        EXPECT_NE(p, nullptr) << name;
        std::vector<TNativeValue> args{TNativeValue::ofObject(rows)};
        for (int v : values) args.push_back(TNativeValue::ofInt(v));
        return p ? p->function(std::span<const TNativeValue>(args.data(), args.size())).asInt() : -1;
    };
    EXPECT_EQ(call("rowCount", {}), 4);
    call("setSelectedRow", {2});
    EXPECT_EQ(call("getSelectedRow", {}), 2);
    TScriptProperty* selected = rows->classTable->findProperty(TString("selectedrow"));
    ASSERT_NE(selected, nullptr);
    // The property write takes the same clamp as the function: 7 becomes 3, the last of four rows.
    selected->writeFloat(rows, 7);
    EXPECT_EQ(selected->readFloat(rows), 3.0);
    // Too few arguments: nothing.
    call("setSelectedRow", {});
    EXPECT_EQ(rows->selectedRow, 3);
}

// --- the accordion ------------------------------------------------------------------------------------

class Accordion : public drawing_test::RecordedGuiFixture {
protected:
    // The header images differ in height and in width, but the layout depends on their widths
    // alone, since a header is drawn at the control's height. The profile is made here because
    // makeAccordion hands it to each new control.
    Accordion() {
        canvas->resize({0, 0}, {480, 320});
        images.add("h40.png", MemoryBitmaps::solid(40, 30, 0x336699ffu));
        images.add("short.png", MemoryBitmaps::solid(40, 20, 0x996633ffu));
        images.add("tall.png", MemoryBitmaps::solid(30, 160, 0x669933ffu));
        images.add("bg.png", MemoryBitmaps::solid(100, 50, 0x202020ffu));
        profile = addProfile("AccordionProfile", true, false);
    }

    // A w x h accordion at (0, 0) on the canvas with `count` rows of ids 10, 11, ... and 40-pixel
    // headers, changing rows at once unless animated.
    GuiAccordionCtrl* makeAccordion(int w, int h, int count, bool animated = false) {
        accordion = new GuiAccordionCtrl(TString("acc"));
        accordion->setProfile(profile);
        // Written to the field directly, so none of the setter's work on a running animation takes
        // place. Tests that need that work call setAnimationTime.
        accordion->animationTime = animated ? 1.0 : 0.0;
        gui_test::recordEvents(accordion, "acc");
        canvas->addObject(accordion);
        if (!accordion->awake) accordion->wake();
        // An index of -1 appends. The image is set only after createRow has returned, so the
        // header widths are not known while the row is being added; the resize that follows lays
        // the control out with them.
        for (int i = 0; i < count; ++i) accordion->createRow(10 + i, -1)->image = "h40.png";
        accordion->resize({0, 0}, {w, h});
        eventLog().clear();
        return accordion;
    }
    // A child filling the client area as it was when added, following its size.
    GuiControl* addChild() {
        // Its bounds are relative to the client area, hence the origin of (0, 0). They are copied
        // from the area as it is now, so rows and selection have to be in place before the call.
        auto* child = new CountingControl("child");
        child->bounds = {0, 0, accordion->clientBounds.width, accordion->clientBounds.height};
        child->clientBounds = {0, 0, child->bounds.width, child->bounds.height};
        child->setSizing(1, 1);
        accordion->addObject(child);
        return child;
    }
    std::vector<int> ids() const {
        std::vector<int> out;
        for (int i = 0; i < accordion->rows.count(); ++i) out.push_back(accordion->rowAt(i)->id);
        return out;
    }
    std::vector<std::string> draw(Point2I offset = {0, 0}) {
        // The recorder is emptied first, so the result lists the calls of this one draw in their
        // order. The offset is where the control's origin falls on the panel.
        Draw_Clip(0, 0, 480, 320);
        panel.clear();
        accordion->onRender(offset);
        return drawing_test::describeAll(panel.calls);
    }

    FrameClock clock;
    MemoryBitmaps images;
    GuiControlProfile* profile = nullptr;
    GuiAccordionCtrl* accordion = nullptr;
};

// Three headers of 40 leave a strip of 300 - 120 = 180. With row 1 open, two headers stand before
// the strip, so it begins at 80 and the last header at 260. The drawing offset moves the pictures
// but not headerRect or clientBounds, which stay relative to the control.
TEST_F(Accordion, HeadersTheOpenStripAndTheClientArea) {
    makeAccordion(300, 100, 3);
    accordion->setBackgroundImage("bg.png");
    accordion->setSelectedRow(1);
    EXPECT_EQ(rectText(accordion->clientBounds), "80,0,180,100");
    EXPECT_EQ(draw({5, 7}), (std::vector<std::string>{
                                "drawImage h40.png 5,7,40,100,0,0,40,30",
                                "drawImage h40.png 45,7,40,100,0,0,40,30",
                                "drawImage bg.png 85,7,180,100,0,0,100,50",
                                "drawImage h40.png 265,7,40,100,0,0,40,30",
                            }));
    const char* headers[] = {"0,0,40,100", "40,0,40,100", "260,0,40,100"};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rectText(accordion->rowAt(i)->headerRect), headers[i]) << i;

    // A background wider than the strip: the client area keeps to the strip.
    images.add("wide.png", MemoryBitmaps::solid(400, 50, 0x202020ffu));
    accordion->setBackgroundImage("wide.png");
    EXPECT_EQ(rectText(accordion->clientBounds), "80,0,180,100");
    // Without rows the client area is the whole control.
    accordion->clearRows();
    EXPECT_EQ(rectText(accordion->clientBounds), "0,0,300,100");
    EXPECT_EQ(draw(), std::vector<std::string>{});
}

TEST_F(Accordion, StripsHalfWayAddUpToTheWholeWidth) {
    // An odd width on purpose: the strips share 301 - 120 = 181 pixels, which do not divide
    // evenly, so a pixel lost or doubled by rounding would show.
    makeAccordion(301, 100, 3);
    accordion->setBackgroundImage("bg.png");
    // Moving from row 0 to row 1, half-way: W = 181.
    accordion->selectedRow = 1;
    accordion->rowPosition = 0.5;
    auto* child = static_cast<CountingControl*>(addChild());
    EXPECT_EQ(draw(), (std::vector<std::string>{
                          "drawImage h40.png 0,0,40,100,0,0,40,30",
                          "drawImage bg.png 40,0,90,100,0,0,50,50",
                          "drawImage h40.png 130,0,40,100,0,0,40,30",
                          "drawImage bg.png 170,0,91,100,0,0,50,50",
                          "drawImage h40.png 261,0,40,100,0,0,40,30",
                      }));
    // The children wait for the end.
    EXPECT_EQ(child->renders, 0);
    accordion->rowPosition = 1.0;
    draw();
    EXPECT_EQ(child->renders, 1);

    struct Case {
        double position;
        int left;
        int right;
    } cases[] = {{0.25, 135, 46}, {0.99, 1, 180}, {0.0001, 180, 1}};
    // The closing strip's width is cut down to whole pixels and the opening strip takes the rest,
    // so the sum stays 181. At 0.25 that is 181 * 0.75 = 135.75, hence 135 and 46; at 0.0001 it is
    // 180.98, hence 180 and 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        accordion->rowPosition = c.position;
        // Picks the background pieces out of the recorded calls, leaving out the headers. The
        // third value of such a call is the width drawn.
        const std::vector<PanelCall> strips = [this] {
            draw();
            std::vector<PanelCall> found;
            for (const PanelCall& call : panel.calls) {
                if (call.name == "bg.png") found.push_back(call);
            }
            return found;
        }();
        ASSERT_EQ(strips.size(), 2u);
        EXPECT_EQ(strips[0].values[2], c.left);
        EXPECT_EQ(strips[1].values[2], c.right);
        EXPECT_EQ(c.left + c.right, 181);
    }
}

TEST_F(Accordion, HeadersOfAnyHeightAreDrawnAtTheControlsHeight) {
    makeAccordion(300, 100, 0);
    accordion->createRow(1, -1)->image = "short.png";
    accordion->createRow(2, -1)->image = "tall.png";
    accordion->createRow(3, -1)->image = "missing.png";
    accordion->setSelectedRow(2);
    // The missing header counts 0 wide: W = 300 - 70.
    EXPECT_EQ(draw(), (std::vector<std::string>{
                          "drawImage short.png 0,0,40,100,0,0,40,20",
                          "drawImage tall.png 40,0,30,100,0,0,30,160",
                      }));
    EXPECT_EQ(rectText(accordion->rowAt(2)->headerRect), "70,0,0,100");
    EXPECT_EQ(rectText(accordion->clientBounds), "70,0,230,100");
    // A resize keeps the minimum extent's strip beside the headers.
    accordion->resize({0, 0}, {50, 100});
    EXPECT_EQ(rectText(accordion->clientBounds), "70,0,8,100");
    // Headers wider than the control leave an empty strip, not one of negative width.
    accordion->bounds.width = 50;
    accordion->refreshClientBounds();
    EXPECT_EQ(rectText(accordion->clientBounds), "70,0,0,100");
}

// Profile border 5: the strip is a skinned button ("Buttons" frame by state, inactive first), or
// the profile's nine-piece frame without a skin, in place of the background image.
TEST_F(Accordion, ABorderFiveStripIsASkinnedButton) {
    // Five frames of 10 x 12 pixels side by side.
    images.add("acc-button.png", MemoryBitmaps::solid(50, 12, 0x808080ffu));
    TGUIStyle* skin = TGUIStyle::getStyle("accordion-strip-test.uis");
    skin->info.parts.clear(true);
    auto* buttons = new TGUIStyleInfo::Button("Buttons");
    buttons->image = "acc-button.png";
    // Margins of 3 cut a 10 x 12 frame into corners of 3 x 3 and a centre of 4 x 6. Nine pieces
    // result, which is the number of calls checked below.
    buttons->leftWidth = buttons->rightWidth = buttons->topHeight = buttons->bottomHeight = 3;
    skin->info.parts.add(buttons);

    // Headers without images: the strip's pieces are all that is drawn.
    makeAccordion(200, 50, 2);
    // The image does not exist, so both headers are 0 wide and the strip covers the full 200 x 50.
    for (int i = 0; i < 2; ++i) accordion->rowAt(i)->image = "none.png";
    accordion->setBackgroundImage("bg.png");
    profile->border = 5;
    accordion->guiStyle = skin;
    // Finds the button frame from the source x of the first piece: the frames lie 10 pixels apart,
    // so dividing by 10 gives the index. With nothing drawn it returns -1, which matches no case
    // and avoids reading an empty list.
    auto frameDrawn = [this]() {
        draw({10, 20});
        const std::vector<PanelCall> drawn = panel.callsOf("drawImage");
        if (drawn.empty()) return -1;
        EXPECT_EQ(drawn.size(), 9u);
        EXPECT_EQ(drawn[0].name, "acc-button.png");
        EXPECT_EQ(drawn[0].values[0], 10);
        EXPECT_EQ(drawn[0].values[1], 20);
        return int(drawn[0].values[4]) / 10;
    };
    const struct {
        const char* name;
        bool focused, inactive, pointerOver;
        int frame;
    } cases[] = {
        {"normal", false, false, false, 0},
        {"focus owner", true, false, false, 1},
        {"inactive", false, true, false, 2},
        {"pointer over", false, false, true, 3},
        {"focus before pointer", true, false, true, 1},
        {"inactive before focus", true, true, false, 2},
    };
    // The combined cases fix the precedence: inactive wins over focus, and focus wins over the
    // pointer. The states are set as plain fields, so no focus or pointer events take part.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        canvas->firstresponder = k.focused ? accordion : nullptr;
        accordion->active = !k.inactive;
        accordion->mouseOver = k.pointerOver;
        EXPECT_EQ(frameDrawn(), k.frame);
    }
    canvas->firstresponder = nullptr;
    accordion->active = true;
    accordion->mouseOver = false;
    skin->info.parts.clear(true);

    // Without a skin: the profile's nine pieces around the strip.
    accordion->guiStyle = nullptr;
    std::vector<RectI> pieces;
    images.add("accordion-nine.png",
               drawing_test::pieceImage(
                   {{3, 4}, {5, 4}, {6, 5}, {3, 7}, {5, 7}, {6, 7}, {4, 3}, {5, 2}, {6, 3}}, &pieces));
    profile->setBitmap("accordion-nine.png");
    const std::vector<std::string> drawn = draw({10, 20});
    ASSERT_EQ(drawn.size(), 9u);
    // The centre first, inside the strip's 200 x 50 at (10, 20).
    EXPECT_EQ(drawn[0], "drawImage accordion-nine.png 13,24,191,44,21,1,5,7");
}

// The selection is an index, so it has to move with the rows. An insert at or before the open row
// raises it by one and keeps id 12 open; a removal before it lowers it by one. Removing the open
// row keeps the index, which opens the row that followed it.
TEST_F(Accordion, RowsInsertedAndRemovedAroundTheOpenOne) {
    struct Case {
        const char* name;
        bool insert;
        int index;
        std::vector<int> ids;
        int selected;
    } cases[] = {
        // Open: row 2 (id 12) of 10, 11, 12, 13.
        {"insert at 0", true, 0, {99, 10, 11, 12, 13}, 3},
        {"insert at the open row", true, 2, {10, 11, 99, 12, 13}, 3},
        {"insert after it", true, 3, {10, 11, 12, 99, 13}, 2},
        {"append (-1)", true, -1, {10, 11, 12, 13, 99}, 2},
        {"insert past the end appends", true, 9, {10, 11, 12, 13, 99}, 2},
        {"remove before it", false, 0, {11, 12, 13}, 1},
        {"remove the open row", false, 2, {10, 11, 13}, 2},
        {"remove after it", false, 3, {10, 11, 12}, 2},
        {"remove out of range", false, 4, {10, 11, 12, 13}, 2},
        {"remove negative", false, -1, {10, 11, 12, 13}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeAccordion(400, 100, 4);
        accordion->setSelectedRow(2);
        if (c.insert) {
            accordion->createRow(99, c.index);
        } else {
            accordion->removeRow(c.index);
        }
        EXPECT_EQ(ids(), c.ids);
        EXPECT_EQ(accordion->selectedRow, c.selected);
        // Each case builds its own accordion, so the old one is taken off the canvas first and
        // then released; otherwise the accordions of earlier cases would pile up there.
        canvas->removeObject(accordion);
        machineServices().releaseVar(accordion);
    }

    // The open last row removed: the one before it opens.
    makeAccordion(400, 100, 3);
    accordion->setSelectedRow(2);
    // Index 2 no longer exists with two rows left, so the selection falls to 1 and the strip is
    // 400 - 80 = 320 wide.
    accordion->removeRow(2);
    EXPECT_EQ(accordion->selectedRow, 1);
    EXPECT_EQ(rectText(accordion->clientBounds), "80,0,320,100");
    // By id: the first with it; an unknown id removes nothing.
    accordion->createRow(10, -1);
    // The ids are 10, 11, 10 at this point, as ids need not be unique. Only the first match goes,
    // which leaves 11, 10.
    accordion->removeRowById(10);
    EXPECT_EQ(ids(), (std::vector<int>{11, 10}));
    accordion->removeRowById(77);
    EXPECT_EQ(ids(), (std::vector<int>{11, 10}));
}

TEST_F(Accordion, AnInsertBeforeTheOpenRowAnimatesToItsNewPlace) {
    makeAccordion(400, 100, 3, true);
    // Switched off for one selection, so that row 1 is open and at rest before the insert, then
    // switched on again.
    accordion->animationTime = 0;
    accordion->setSelectedRow(1);
    accordion->animationTime = 1.0;
    eventLog().clear();
    // The open row moves from index 1 to 2 while rowPosition still says 1.0. That difference
    // starts an animation, although the same row stays open.
    accordion->createRow(99, 0);
    EXPECT_EQ(accordion->selectedRow, 2);
    EXPECT_EQ(accordion->rowPosition, 1.0);
    EXPECT_EQ(eventLog(), std::vector<std::string>{"acc:onAnimationStart(1,2)"});
}

// clientBounds belongs to the settled layout, so it is replaced at the end of the animation and
// not frame by frame. Going from row 0 to row 2 moves it by two headers, from 40 to 120.
TEST_F(Accordion, TheEndOfAnAnimationMovesTheChildrenIntoTheNewStrip) {
    makeAccordion(300, 100, 3, true);
    GuiControl* child = addChild();
    EXPECT_EQ(rectText(accordion->clientBounds), "40,0,180,100");
    accordion->setSelectedRow(2);
    frameTime = 100.5;
    accordion->onPreRender();
    // Not yet: the client area stays until the end.
    EXPECT_EQ(rectText(accordion->clientBounds), "40,0,180,100");
    frameTime = 101.0;
    accordion->onPreRender();
    EXPECT_EQ(rectText(accordion->clientBounds), "120,0,180,100");
    // The child's bounds are relative to the client area, whose size did not change. It moves with
    // the strip while its own rectangle stays the same.
    EXPECT_EQ(rectText(child->bounds), "0,0,180,100");

    // Stopped by an animation time of 0: the same.
    accordion->setSelectedRow(0);
    frameTime = 101.3;
    accordion->onPreRender();
    // Ending early has to run the same closing work as the last frame. If it only set the
    // position, the client area would stay at 120 beside an open row 0.
    accordion->setAnimationTime(0);
    EXPECT_EQ(rectText(accordion->clientBounds), "40,0,180,100");
    EXPECT_EQ(eventsMatching("onAnimationEnd"),
              (std::vector<std::string>{"acc:onAnimationEnd(2,)", "acc:onAnimationEnd(0,)"}));
}

// Times and sizes from scripts: an endless animation redirected (which makes the position NaN)
// and a control as wide as it gets lay out and draw without overflowing, and a time of 0 still
// settles the animation.
TEST_F(Accordion, ExtremeTimesAndSizesDrawSafely) {
    makeAccordion(300, 100, 3, true);
    accordion->setBackgroundImage("bg.png");
    accordion->setAnimationTime(std::numeric_limits<double>::infinity());
    accordion->setSelectedRow(1);
    frameTime = 100.5;
    accordion->onPreRender();
    // Half a second is a share of 0 of an infinite time, so the position stays exactly at the
    // start.
    EXPECT_EQ(accordion->rowPosition, 0.0);
    accordion->setSelectedRow(2);
    accordion->onPreRender();
    // NaN is equal to no row number, so the control still counts as animating.
    EXPECT_TRUE(accordion->isAnimating());
    // Nothing is compared here: the point is that drawing and layout get through a NaN position.
    // Converting NaN to an integer is undefined in C++, so it must not reach a pixel width
    // unchecked.
    draw();
    accordion->refreshClientBounds();
    accordion->setAnimationTime(0);
    EXPECT_EQ(accordion->rowPosition, 2.0);
    EXPECT_EQ(rectText(accordion->clientBounds), "120,0,180,100");

    accordion->bounds.width = std::numeric_limits<int32_t>::max();
    accordion->refreshClientBounds();
    EXPECT_EQ(rectText(accordion->clientBounds),
              "120,0," + std::to_string(std::numeric_limits<int32_t>::max() - 120) + ",100");
    // Between rows 1 and 2 at the greatest width, the three headers and both strips still have to
    // be drawn, five calls in all.
    accordion->rowPosition = 1.5;
    const std::vector<std::string> drawn = draw();
    EXPECT_EQ(drawn.size(), 5u);
}

TEST_F(Accordion, ClearRowsSelectsRowZeroAndTheChildrenFillTheControl) {
    makeAccordion(300, 100, 3);
    accordion->setSelectedRow(2);
    GuiControl* child = addChild();
    ASSERT_EQ(rectText(child->bounds), "0,0,180,100");
    // Both the selection and the layout start over: row 2 becomes 0, and the child, which follows
    // the client area's size, grows from 180 to 300 wide.
    accordion->clearRows();
    EXPECT_EQ(accordion->selectedRow, 0);
    EXPECT_EQ(accordion->rows.count(), 0);
    EXPECT_EQ(rectText(accordion->clientBounds), "0,0,300,100");
    EXPECT_EQ(rectText(child->bounds), "0,0,300,100");
}

TEST_F(Accordion, PressesSelectAHeaderTakeTheFocusAndLockThePointer) {
    makeAccordion(300, 100, 3);
    canvas->resize({0, 0}, {480, 320});
    // Moved off the origin so that the conversion of points is covered: the events carry canvas
    // coordinates, while the headers are kept relative to the control.
    accordion->resize({20, 10}, {300, 100});
    struct Case {
        const char* name;
        int x, y;
        int selected;
    } cases[] = {
        // Row 0 open: headers at 0, 220 and 260.
        {"header 2 left edge", 20 + 260, 10, 2},
        // Row 2 open: headers at 0, 40 and 80.
        {"header 0 bottom-right pixel", 20 + 39, 10 + 99, 0},
        {"right of header 0 (exclusive)", 20 + 40, 50, 0},
        {"below the control", 20 + 230, 10 + 100, 0},
        {"header 1", 20 + 259, 50, 1},
        // Row 1 open: the strip from 80 to 259.
        {"in the strip", 20 + 150, 50, 1},
    };
    // The order matters, since each press meets the layout left by the one before. The first opens
    // row 2, which moves header 1 from 220 to 40. A point 40 to the right of the edge then misses
    // header 0, whose last pixel is 39.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared each time, so the focus seen afterwards was taken by this press. Presses that
        // hit no header take the focus and lock the pointer as well.
        accordion->clearFirstResponder();
        accordion->onMouseDown(eventAt(c.x, c.y));
        EXPECT_EQ(accordion->selectedRow, c.selected);
        EXPECT_TRUE(accordion->isFirstResponder());
        EXPECT_TRUE(accordion->isMouseLocked(0));
        accordion->onMouseUp(eventAt(c.x, c.y));
        EXPECT_FALSE(accordion->isMouseLocked(0));
    }

    // Inactive: a press does nothing, and a release still lets go of the pointer.
    accordion->onMouseDown(eventAt(25, 15));
    ASSERT_EQ(accordion->selectedRow, 0);
    accordion->setActive(false);
    // At 270 this lies on header 2 while row 0 is open, so an active control would have opened row
    // 2.
    accordion->onMouseDown(eventAt(20 + 270, 15));
    EXPECT_EQ(accordion->selectedRow, 0);
    EXPECT_TRUE(accordion->isMouseLocked(0));
    accordion->onMouseUp(eventAt(20 + 270, 15));
    EXPECT_FALSE(accordion->isMouseLocked(0));
}

// Left and Right stop at the ends without wrapping, and a key that cannot move further still
// counts as handled. Up and Down are left to others and do not take the focus.
TEST_F(Accordion, KeysMoveTheSelection) {
    makeAccordion(400, 100, 4);
    struct Case {
        int32_t key;
        bool handled;
        int selected;
    } cases[] = {
        {kKeyRight, true, 1}, {kKeyRight, true, 2}, {kKeyEnd, true, 3},
        {kKeyRight, true, 3}, {kKeyLeft, true, 2},  {kKeyHome, true, 0},
        {kKeyLeft, true, 0},  {kKeyDown, false, 0}, {kKeyUp, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        accordion->clearFirstResponder();
        EXPECT_EQ(accordion->onKeyDown(keyEvent(c.key)), c.handled);
        EXPECT_EQ(accordion->selectedRow, c.selected);
        EXPECT_EQ(accordion->isFirstResponder(), c.handled);
    }
    // No check of activity.
    accordion->setActive(false);
    EXPECT_TRUE(accordion->onKeyDown(keyEvent(kKeyEnd)));
    EXPECT_EQ(accordion->selectedRow, 3);
}

TEST_F(Accordion, FileArrivalsRepaintForTheirImagesOnly) {
    makeAccordion(300, 100, 2);
    accordion->rowAt(1)->image = "late.png";
    accordion->setBackgroundImage("back.png");
    accordion->setSelectedRow(1);
    // The header arrives: the strip is narrower now, and the client area follows.
    images.add("late.png", MemoryBitmaps::solid(60, 30, 0x123456ffu));
    // Drops what the cache holds under this name, so the next lookup finds the image just added
    // and not the earlier failure.
    removeTextureOfFile("late.png");
    struct Case {
        const char* file;
        bool answer;
    } cases[] = {{"late.png", true}, {"back.png", true}, {"other.png", false}, {"LATE.PNG", false}};
    // The answer depends on the name alone: back.png counts although no such image was added, and
    // LATE.PNG does not match because case matters.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        accordion->dirty = false;
        EXPECT_EQ(accordion->onFileDownloaded(c.file), c.answer);
        EXPECT_EQ(accordion->dirty, c.answer);
    }
    // The header is now 60 wide, so the strip starts at 40 + 60 = 100 and keeps 200 of the 300
    // pixels.
    EXPECT_EQ(rectText(accordion->clientBounds), "100,0,200,100");
}

TEST_F(Accordion, RemovedRowsAreReleased) {
    makeAccordion(300, 100, 3);
    // A script variable does not keep a removed row alive: it reads as null afterwards instead of
    // pointing at a freed object. This is checked for a single removal, for clearRows and for the
    // end of the accordion itself.
    TKelnoVar held;
    held.writeObject(accordion->rowAt(1));
    ASSERT_EQ(held.readObject(), accordion->rowAt(1));
    EXPECT_EQ(accordion->rowAt(1)->owner, accordion);
    accordion->removeRow(1);
    EXPECT_EQ(held.readObject(), nullptr);
    held.writeObject(accordion->rowAt(0));
    accordion->clearRows();
    EXPECT_EQ(held.readObject(), nullptr);
    // The accordion's own rows go with it (ASan: none is left behind or used after).
    accordion->createRow(5, -1);
    held.writeObject(accordion->rowAt(0));
    canvas->removeObject(accordion);
    machineServices().releaseVar(accordion);
    EXPECT_EQ(held.readObject(), nullptr);
}

// --- a drawn picture --------------------------------------------------------------------------------

constexpr uint32_t kRed = 0xc03030, kGreen = 0x30a040, kBlue = 0x3050c0, kLeftHalf = 0xe0c060,
                   kRightHalf = 0x60c0e0;
constexpr uint32_t kChild = 0xf0f0f0;

// A quarter of the way from row 0 to row 1 on the software panel, then settled on row 1 with the
// child in the open strip; both frames written as PNG.
TEST_F(Accordion, APictureOfTheSlideAndTheSettledRow) {
    // The constants are 0xRRGGBB; the shift makes room for an opaque alpha byte at the end.
    images.add("red.png", MemoryBitmaps::solid(40, 30, kRed << 8 | 0xffu));
    images.add("green.png", MemoryBitmaps::solid(40, 60, kGreen << 8 | 0xffu));
    images.add("blue.png", MemoryBitmaps::solid(40, 30, kBlue << 8 | 0xffu));
    // Two colours side by side, so that a pixel on the screen tells which part of the background a
    // strip shows.
    images.add("halves.png", MemoryBitmaps::rgba(100, 50, [](int x, int) {
                   return (x < 50 ? kLeftHalf : kRightHalf) << 8 | 0xffu;
               }));
    GuiControl* root = addControl(nullptr, "root", 0, 0, 480, 320, fillProfile("PictureBlack", 0, 0, 0));
    canvas->setContentControl(root);
    makeAccordion(301, 100, 3, true);
    // makeAccordion puts the control directly on the canvas, so it is taken off before the root
    // control gets it as a child.
    canvas->removeObject(accordion);
    root->addObject(accordion);
    accordion->resize({20, 20}, {301, 100});
    const char* headers[] = {"red.png", "green.png", "blue.png"};
    for (int i = 0; i < 3; ++i) accordion->rowAt(i)->image = headers[i];
    accordion->setBackgroundImage("halves.png");
    GuiControl* child =
        addControl(nullptr, "child", 0, 0, 181, 100, fillProfile("PictureChild", 0xf0, 0xf0, 0xf0));
    child->setSizing(1, 1);
    accordion->addObject(child);

    // W = 181; at 0.25 the strip of row 0 is 135 wide from source 0..75 (the left half over its
    // first 90 pixels), that of row 1 46 wide from source 0..25.
    accordion->setSelectedRow(1);
    // Overrides the running position so that the picture does not depend on a frame time.
    accordion->rowPosition = 0.25;
    TDrawingPanelPixelBuffer software(nullptr, screen_test::kGameWidth, screen_test::kGameHeight, 2, 0);
    setCurrentDrawingPanel(&software);
    canvas->repaint(true);
    windowCanvases().renderFrame(canvas);
    scene_test::writeFrame("gui_controls_accordion_sliding", software);
    const int y = 20 + 50;
    const struct {
        const char* what;
        int x;
        uint32_t rgb;
    } sliding[] = {
        {"header 0", 20 + 20, kRed},
        {"row 0's strip, left half", 20 + 80, kLeftHalf},
        {"row 0's strip, right half", 20 + 150, kRightHalf},
        {"header 1", 20 + 195, kGreen},
        {"row 1's strip", 20 + 237, kLeftHalf},
        {"header 2", 20 + 280, kBlue},
        {"right of the control", 20 + 305, 0x000000},
    };
    // Relative to the control, row 0's strip covers 40 to 174 and changes colour at 130, header 1
    // begins at 175, and row 1's strip runs from 215 to 260. That strip shows source 0 to 25,
    // which lies wholly in the left half.
    for (const auto& p : sliding) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(scene_test::rgbAt(software, p.x, y), p.rgb);
    }
    // The green header, 60 high, stretched to the full 100.
    EXPECT_EQ(scene_test::rgbAt(software, 20 + 195, 20 + 99), kGreen);
    EXPECT_EQ(scene_test::rgbAt(software, 20 + 195, 20 + 100), 0x000000u);

    // Settled on row 1: the children appear in its strip, 80 to 260.
    accordion->setAnimationTime(0);
    canvas->repaint(true);
    windowCanvases().renderFrame(canvas);
    scene_test::writeFrame("gui_controls_accordion_settled", software);
    const struct {
        const char* what;
        int x;
        uint32_t rgb;
    } settled[] = {
        {"header 0", 20 + 20, kRed},
        {"header 1", 20 + 60, kGreen},
        {"the child, left edge", 20 + 80, kChild},
        {"the child, right edge", 20 + 260, kChild},
        {"header 2", 20 + 262, kBlue},
    };
    // The strip is 181 wide from 80, so 260 is the child's last pixel and header 2 begins at 261.
    // The child hides the background picture completely.
    for (const auto& p : settled) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(scene_test::rgbAt(software, p.x, y), p.rgb);
    }
    // The software panel is a local object, so the recorder is made current again before the panel
    // goes out of scope and leaves a dangling pointer.
    setCurrentDrawingPanel(&panel);
}

// --- scripts ---------------------------------------------------------------------------------------------

class AccordionScript : public vm_test::InterpFixture {
protected:
    AccordionScript() { runner->setProtectedObject(1); }
    // Builds the text of one method call on the variable "a": the mark goes before the arguments
    // to show where they begin. The result stays on the stack, so the caller has to add a pop or
    // an assign.
    static std::string call(const char* method, const std::string& argumentPushes = "") {
        return "mark\n" + argumentPushes + "name \"a\"\nobj\ncallm \"" + method + "\"\n";
    }
    static std::string make() { return "pushs \"a\"\npushs \"GuiAccordionCtrl\"\nnew\npop\n"; }
};

TEST_F(AccordionScript, ScriptsMakeAnAccordionAndItsRows) {
    ASSERT_NE(TProperties::find(TString("GuiAccordionEntry")), nullptr);
    // Rows have a class table for their members but no creator, so a script gets one from addRow
    // or insertRow and not with new.
    EXPECT_EQ(TObjectCreator::find(TString("GuiAccordionEntry")), nullptr);
    EXPECT_EQ(str(TProperties::find(TString("GuiAccordionCtrl"))->parentName), "GuiAnimationCtrl");
    // Row 7 is appended and gets its image through "r", then row 8 goes in at index 0, which moves
    // row 7 to index 1. The animation time is set to 0 before the selection, and the requested row
    // 5 is clamped to 1.
    const std::string program =
        make() + "name \"r\"\n" + call("addRow", "pushn 7\n") + "assign\n" +
        "name \"r\"\nobj\npushs \"image\"\nmember\npushs \"h.png\"\nassign\n" + "name \"s\"\n" +
        call("insertRow", "pushn 8\npushn 0\n") + "assign\n" +
        "name \"a\"\nobj\npushs \"backgroundimage\"\nmember\npushs \"b.png\"\nassign\n" +
        "name \"a\"\nobj\npushs \"animationtime\"\nmember\npushn 0\nassign\n" +
        call("setSelectedRow", "pushn 5\n") + "pop\npushn 0\nret";
    ASSERT_EQ(run(program), 3);
    auto* a = dynamic_cast<GuiAccordionCtrl*>(world.universe()->findVar("a"));
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->rows.count(), 2);
    EXPECT_EQ(a->rowAt(0)->id, 8);
    EXPECT_EQ(a->rowAt(1)->id, 7);
    EXPECT_EQ(str(a->rowAt(1)->image), "h.png");
    EXPECT_EQ(str(a->backgroundImage), "b.png");
    EXPECT_EQ(a->selectedRow, 1);
    // The script's variable holds the row itself, and "rows" shows the list.
    EXPECT_EQ(world.universe()->findVar("r")->readObject(), a->rowAt(1));
    auto* rowsVar = static_cast<TKelnoVar*>(a->ownVariables()->find(TString("rows")));
    ASSERT_NE(rowsVar, nullptr);
    // The same address, not a copy: the script variable shows the control's own list, so later
    // inserts and removals appear in it.
    EXPECT_EQ(rowsVar->elementObjects(), &a->rows);

    // Once id 8 is gone, index 0 is row 7, so the second call empties the list and "r" has to read
    // as null.
    ASSERT_EQ(run(call("removeRowById", "pushn 8\n") + "pop\n" + call("removeRow", "pushn 0\n") + "pop\n" +
                  "pushn 0\nret"),
              3);
    EXPECT_EQ(a->rows.count(), 0);
    EXPECT_EQ(world.universe()->findVar("r")->readObject(), nullptr);
}

TEST_F(AccordionScript, RestrictedAccessRefusesEveryRowChange) {
    // The row is added before access is restricted, so that the refused removals have something
    // they could have removed.
    ASSERT_EQ(run(make() + call("addRow", "pushn 1\n") + "pop\n" + "pushn 0\nret"), 3);
    auto* a = dynamic_cast<GuiAccordionCtrl*>(world.universe()->findVar("a"));
    ASSERT_NE(a, nullptr);
    a->setScriptAccessRestricted(true);
    const std::string program =
        "name \"r\"\n" + call("addRow", "pushn 2\n") + "assign\n" + "name \"s\"\n" +
        call("insertRow", "pushn 3\npushn 0\n") + "assign\n" + call("removeRow", "pushn 0\n") + "pop\n" +
        call("removeRowById", "pushn 1\n") + "pop\n" + call("clearRows") + "pop\n" + "pushn 0\nret";
    ASSERT_EQ(run(program), 3);
    // Null results: the variables hold no row.
    for (const char* name : {"r", "s"}) {
        TKelnoVar* held = world.universe()->findVar(name);
        ASSERT_NE(held, nullptr) << name;
        EXPECT_EQ(dynamic_cast<GuiAccordionEntry*>(held->readObject()), nullptr) << name;
    }
    // Both the count and the id are needed: a clear followed by an add would also leave one row,
    // but not the one with id 1.
    ASSERT_EQ(a->rows.count(), 1);
    EXPECT_EQ(a->rowAt(0)->id, 1);
}

}  // namespace
}  // namespace accordion_ctrl_test

// Show and hide transitions driven by a test frame clock: the main canvas's timer step reads the
// absolute clock when no game runs, steps every transition, and the frame draws the control
// moved, faded, flipped or turned. A recording panel shows the exact drawing calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "graphics/DrawingStacks.h"
#include "graphics/FrameTime.h"
#include "graphics/tests/RecordingPanel.h"
#include "gui/TGUIAnimation.h"
#include "gui/tests/GuiTestSupport.h"
#include "script/TScriptProperty.h"
#include "testing/ControllableClock.h"

namespace transition_test {
namespace {

using gui_test::str;

// Records the colour effect's alpha with every rectangle.
class AlphaPanel : public RecordingPanel {
public:
    void drawRectangle(double x, double y, double w, double h, bool replace) override {
        float r, g, b, a;
        int mode;
        getColorEffect(r, g, b, a, mode);
        calls.push_back(panelCall("drawRectangle", "", {x, y, w, h, double(replace), double(a)}));
    }
};

class Transition : public gui_test::GuiFixture {
protected:
    Transition() {
        gui_test::Services::screenW = 200;
        gui_test::Services::screenH = 100;
        savedFrameTime_ = frameTime;
        previous_ = currentDrawingPanel();
        setCurrentDrawingPanel(&panel);
        canvas->resize({0, 0}, {200, 100});
        content = addControl(nullptr, "content", 0, 0, 200, 100);
        canvas->setContentControl(content);
        fill = addProfile("Fill", true, false);
        fill->opaque = true;
        fill->fillColor = {0, 0, 255, 255};
        target = addControl(content, "target", 40, 20, 100, 50, fill);
        canvas->processTimer();
    }
    ~Transition() override {
        setCurrentDrawingPanel(previous_);
        frameTime = savedFrameTime_;
    }

    // One timer step after `seconds` of clock time.
    void step(double seconds) {
        clock.advance(seconds);
        canvas->processTimer();
    }
    // The whole canvas drawn; the panel's earlier calls are dropped first.
    void draw() {
        panel.calls.clear();
        canvas->addUpdateRect({0, 0, 200, 100});
        canvas->renderFrame();
    }
    // The fills drawn at the target's size.
    std::vector<PanelCall> targetFills() {
        std::vector<PanelCall> found;
        for (const PanelCall& call : panel.callsOf("drawRectangle")) {
            if (call.values[2] == 100 && call.values[3] == 50) found.push_back(call);
        }
        return found;
    }
    TGUIAnimation* animate(GuiControl* c, const char* kind, float duration = 1, float delay = 0) {
        TGUIAnimation* a = c->createAnimation();
        EXPECT_NE(a, nullptr);
        if (!a) return nullptr;
        a->classTable->findProperty("transition")->writeString(a, kind);
        a->duration = duration;
        a->delay = delay;
        return a;
    }

    testing_support::ControllableClock clock{5000.0};
    AlphaPanel panel;
    GuiControl* content = nullptr;
    GuiControl* target = nullptr;
    GuiControlProfile* fill = nullptr;

private:
    TPanelInterface* previous_ = nullptr;
    double savedFrameTime_ = 0;
};

TEST_F(Transition, NamesAreReadInAnyCaseAndDeriveTheKind) {
    TGUIAnimation* a = target->createAnimation();
    ASSERT_NE(a, nullptr);
    TScriptProperty* property = a->classTable->findProperty("transition");
    ASSERT_NE(property, nullptr);
    const struct {
        const char* written;
        const char* read;
        int kind;
        bool show, is3D;
    } cases[] = {
        {"FadeIn", "fadein", 2, true, false},
        {"fadeout", "fadeout", 1, false, false},
        {"MOVEINBOTTOM", "moveinbottom", 10, true, false},
        {"flipoutleft", "flipoutleft", 11, false, true},
        {"RotateInRight", "rotateinright", 18, true, true},
        {"nosuch", "", 0, false, false},
        {"", "", 0, false, false},
        {"fade in", "", 0, false, false},
    };
    for (const auto& k : cases) {
        property->writeString(a, k.written);
        EXPECT_EQ(str(property->readString(a)), k.read) << k.written;
        EXPECT_EQ(a->transition, k.kind) << k.written;
        EXPECT_EQ(a->isShow, k.show) << k.written;
        EXPECT_EQ(a->is3D, k.is3D) << k.written;
    }
    // Every kind: its name leads back to it; the "in" kinds are the even ones, 3D above 10.
    for (int i = 1; i <= TGUIAnimation::kKindCount; ++i) {
        property->writeString(a, TGUIAnimation::nameOf(i));
        EXPECT_EQ(a->transition, i);
        EXPECT_EQ(a->isShow, i % 2 == 0) << i;
        EXPECT_EQ(a->is3D, i > 10) << i;
    }
    // The other properties store what scripts write; the timing name changes nothing.
    EXPECT_EQ(str(a->classTable->findProperty("timing")->readString(a)), "linear");
    a->classTable->findProperty("duration")->writeFloat(a, 2.5);
    a->classTable->findProperty("delay")->writeFloat(a, 0.25);
    a->classTable->findProperty("tabfirstonshow")->writeFloat(a, 0);
    EXPECT_EQ(a->duration, 2.5f);
    EXPECT_EQ(a->delay, 0.25f);
    EXPECT_FALSE(a->tabFirstOnShow);
}

TEST_F(Transition, FadeInTakesTwentyOneStepsAndFocusesTheFirstTabControl) {
    GuiControl* field = addControl(target, "field", 5, 5, 20, 10, addProfile("Field", false, true));
    target->setVisible(false);
    animate(target, "fadein");
    EXPECT_TRUE(target->visible);
    EXPECT_FALSE(field->isFirstResponder());
    // Gaps of a whole second: each step adds 0.05 s at most, the first nothing.
    int steps = 0;
    while (target->isInAnimation() && steps < 100) {
        step(1.0);
        ++steps;
        if (target->isInAnimation()) {
            EXPECT_FALSE(field->isFirstResponder()) << steps;
        }
    }
    EXPECT_EQ(steps, 21);
    EXPECT_TRUE(target->visible);
    EXPECT_EQ(target->animations, nullptr);
    EXPECT_TRUE(field->isFirstResponder());
}

TEST_F(Transition, FadesDrawTheControlsOwnDrawingAtTheirAlpha) {
    const struct {
        const char* kind;
        float time;
        double alpha;
    } cases[] = {{"fadein", 0.5f, 0.5}, {"fadein", 0.25f, 0.25}, {"fadeout", 0.25f, 0.75}, {"fadeout", 0, 1}};
    for (const auto& k : cases) {
        TGUIAnimation* a = animate(target, k.kind);
        a->currentTime = k.time;
        draw();
        const std::vector<PanelCall> fills = targetFills();
        ASSERT_EQ(fills.size(), 1u) << k.kind << " " << k.time;
        EXPECT_EQ(fills[0].values[0], 40);
        EXPECT_NEAR(fills[0].values[5], k.alpha, 1e-6) << k.kind << " " << k.time;
        target->stopAnimations();
    }
    // The effect is popped again: the next fill is opaque.
    draw();
    ASSERT_EQ(targetFills().size(), 1u);
    EXPECT_EQ(targetFills()[0].values[5], 1);
}

TEST_F(Transition, SlidesMoveTheControlToAndFromTheParentsEdges) {
    // The target sits at (40, 20), 100 x 50, in a 200 x 100 client area.
    const struct {
        const char* kind;
        float time;
        double x, y;
    } cases[] = {
        {"moveoutleft", 0.5f, -30, 20}, {"moveoutleft", 1, -100, 20},    {"moveoutleft", 0.25f, 5, 20},
        {"moveinleft", 0.25f, -65, 20}, {"moveinleft", 1, 40, 20},       {"moveoutright", 0.25f, 80, 20},
        {"moveoutright", 1, 200, 20},   {"moveinright", 0.25f, 160, 20}, {"moveouttop", 0.25f, 40, 3},
        {"moveouttop", 1, 40, -50},     {"moveintop", 0.25f, 40, -33},   {"moveoutbottom", 0.25f, 40, 40},
        {"moveoutbottom", 1, 40, 100},  {"moveinbottom", 0.25f, 40, 80}, {"moveinbottom", 0, 40, 100},
    };
    for (const auto& k : cases) {
        TGUIAnimation* a = animate(target, k.kind);
        a->currentTime = k.time;
        draw();
        const std::vector<PanelCall> fills = targetFills();
        ASSERT_EQ(fills.size(), 1u) << k.kind << " " << k.time;
        EXPECT_EQ(fills[0].values[0], k.x) << k.kind << " " << k.time;
        EXPECT_EQ(fills[0].values[1], k.y) << k.kind << " " << k.time;
        target->stopAnimations();
    }
    // Two slides add up; the fade of a third applies to the moved drawing.
    animate(target, "moveoutleft")->currentTime = 0.5f;
    animate(target, "moveouttop")->currentTime = 0.25f;
    animate(target, "fadeout")->currentTime = 0.5f;
    draw();
    ASSERT_EQ(targetFills().size(), 1u);
    EXPECT_EQ(targetFills()[0].values[0], -30);
    EXPECT_EQ(targetFills()[0].values[1], 3);
    EXPECT_NEAR(targetFills()[0].values[5], 0.5, 1e-6);
}

TEST_F(Transition, ADelayKeepsTheControlVisibleButUndrawn) {
    target->setVisible(false);
    TGUIAnimation* a = animate(target, "fadein", 1, 2);
    int undrawn = 0;
    for (int frame = 0; frame < 80; ++frame) {
        step(0.05);
        if (!target->isInAnimation()) break;  // ended and deleted
        EXPECT_TRUE(target->visible) << frame;
        draw();
        const bool drawn = !targetFills().empty();
        if (!drawn) ++undrawn;
        EXPECT_EQ(drawn, a->currentTime >= 2.0f) << frame << " at " << a->currentTime;
    }
    // The first step adds nothing; then 2 s at 0.05 s a frame (float sums may need one more).
    EXPECT_GE(undrawn, 40);
    EXPECT_LE(undrawn, 42);
    EXPECT_FALSE(target->isInAnimation());
    EXPECT_TRUE(target->visible);
}

TEST_F(Transition, HideTransitionsEndHiddenAndScriptsVisibilityStopsThem) {
    animate(target, "moveoutright", 0.1f);
    step(1.0);
    step(1.0);
    EXPECT_TRUE(target->isInAnimation());
    EXPECT_TRUE(target->visible);
    step(1.0);
    EXPECT_FALSE(target->isInAnimation());
    EXPECT_FALSE(target->visible);

    // Writing "visible" from a script stops what runs; the transition's own hiding does not.
    animate(target, "fadeout");
    EXPECT_TRUE(target->visible);
    target->classTable->findProperty("isinanimation")->writeFloat(target, 1);
    EXPECT_TRUE(target->isInAnimation());
    target->setVisibleFromScript(true);
    EXPECT_FALSE(target->isInAnimation());

    // Transitions that cannot run end at their first step without touching the target.
    TGUIAnimation* none = target->createAnimation();
    TGUIAnimation* still = animate(target, "fadeout", 0);
    ASSERT_NE(none, nullptr);
    ASSERT_NE(still, nullptr);
    step(0.05);
    EXPECT_FALSE(target->isInAnimation());
    EXPECT_TRUE(target->visible);
}

// A script answering "onHide" by stopping the control's transitions, inside the last step.
class StopOnHide : public TEventObject {
public:
    explicit StopOnHide(GuiControl* control) : control_(control) {}
    void dispatchEvent(const TString& eventName, TKelnoVar*) override {
        if (eventName == "onHide") control_->stopAnimations();
    }
    bool hasCatchersFor(const TString&) const override { return true; }

private:
    GuiControl* control_;
};

TEST_F(Transition, StoppingTransitionsFromTheirOwnEndIsSafe) {
    target->createScriptState();
    delete target->scriptState->eventObject;
    target->scriptState->eventObject = new StopOnHide(target);
    target->removeFromActiveList();
    animate(target, "fadeout", 0.05f);
    animate(target, "fadeout", 5);
    step(1.0);
    step(1.0);  // the first ends: hidden, and the handler drops both
    EXPECT_FALSE(target->visible);
    EXPECT_FALSE(target->isInAnimation());
    EXPECT_EQ(target->animations, nullptr);
    step(0.05);
}

TEST_F(Transition, FlipsDrawTheCacheAsOneMeshOfTheirHalfTurn) {
    target->setVisible(false);
    TGUIAnimation* a = animate(target, "flipinleft");
    EXPECT_TRUE(target->isIn3DAnimation());
    // No off-screen copy yet: nothing at all is drawn.
    panel.calls.clear();
    TGUIAnimation::renderControl(target, {40, 20, 100, 50});
    EXPECT_TRUE(panel.calls.empty());

    // The first half of an "in" flip draws nothing (the copy is made and filled meanwhile).
    for (float time : {0.0f, 0.25f, 0.49f}) {
        a->currentTime = time;
        draw();
        EXPECT_TRUE(panel.callsOf("drawPanelGeometry").empty()) << time;
        EXPECT_TRUE(targetFills().empty()) << time;
    }
    ASSERT_NE(target->cachePanel, nullptr);
    auto* cache = static_cast<RecordingPanel*>(target->cachePanel);
    EXPECT_FALSE(cache->callsOf("drawRectangle").empty());

    // The second half: one call of 384 vertices, widening towards the end.
    double lastWidth = 0;
    for (float time : {0.55f, 0.75f, 0.95f}) {
        a->currentTime = time;
        draw();
        const std::vector<PanelCall> meshes = panel.callsOf("drawPanelGeometry");
        ASSERT_EQ(meshes.size(), 1u) << time;
        const PanelCall& mesh = meshes[0];
        EXPECT_EQ(mesh.values[0], 4);
        EXPECT_EQ(mesh.values[1], 384);
        EXPECT_EQ(mesh.name, "texture");
        ASSERT_EQ(mesh.vertices.size(), 384u * 4);
        float left = 1e9f, right = -1e9f, maxU = 0, maxV = 0;
        for (size_t v = 0; v < 384; ++v) {
            left = std::min(left, mesh.vertices[4 * v]);
            right = std::max(right, mesh.vertices[4 * v]);
            maxU = std::max(maxU, mesh.vertices[4 * v + 2]);
            maxV = std::max(maxV, mesh.vertices[4 * v + 3]);
        }
        // Centred on the control, the cache's whole picture mapped onto it.
        EXPECT_NEAR((left + right) / 2, 90, 1e-3) << time;
        EXPECT_GT(right - left, lastWidth) << time;
        lastWidth = right - left;
        EXPECT_EQ(maxU, 100);
        EXPECT_EQ(maxV, 50);
        // The left edge is the far one: inset vertically, the right edge at full height.
        const double p3 = 1 - time, s = std::sin(p3 * M_PI);
        EXPECT_NEAR(mesh.vertices[0], 40 + s * 50, 1e-3);
        EXPECT_NEAR(mesh.vertices[1], 20 + s * 50 / 6, 1e-3);
        EXPECT_EQ(mesh.vertices[2], 0);
        EXPECT_EQ(mesh.vertices[3], 0);
        // The cell's second vertex is (1, 0): one column right, texture one eighth across.
        EXPECT_NEAR(mesh.vertices[4], 40 + s * 50 + (100 - 2 * s * 50) / 8, 1e-3);
        EXPECT_NEAR(mesh.vertices[6], 12.5, 1e-6);
    }
    // Without its copy the flip draws nothing, not even the control itself.
    target->releaseCachePanel();
    panel.calls.clear();
    TGUIAnimation::renderControl(target, {40, 20, 100, 50});
    EXPECT_TRUE(panel.calls.empty());
}

TEST_F(Transition, RotationsAreOneFanTurnedAndScaled) {
    const struct {
        const char* kind;
        float time;
        double scale, turn;  // the size against the control's, and the angle turned
    } cases[] = {
        {"rotateoutright", 0.5f, 0.5, 3 * M_PI},
        {"rotateoutleft", 0.5f, 0.5, -3 * M_PI},
        {"rotateoutright", 0, 1, 0},
        {"rotateinright", 0.75f, 0.75, -6 * M_PI * 0.25},
        {"rotateinleft", 0.75f, 0.75, 6 * M_PI * 0.25},
        {"rotateoutright", 1.0f / 12, 11.0 / 12, M_PI / 2},
    };
    for (const auto& k : cases) {
        TGUIAnimation* a = animate(target, k.kind);
        a->currentTime = k.time;
        draw();
        const std::vector<PanelCall> fans = panel.callsOf("drawPanelGeometry");
        ASSERT_EQ(fans.size(), 1u) << k.kind << " " << k.time;
        EXPECT_EQ(fans[0].values[0], 6);
        EXPECT_EQ(fans[0].values[1], 4);
        ASSERT_EQ(fans[0].vertices.size(), 16u);
        // The corners of the control about its centre (90, 45), scaled and turned.
        const double corners[4][2] = {{-50, -25}, {50, -25}, {50, 25}, {-50, 25}};
        const float texture[4][2] = {{0, 0}, {100, 0}, {100, 50}, {0, 50}};
        for (int i = 0; i < 4; ++i) {
            const double x = corners[i][0] * k.scale, y = corners[i][1] * k.scale;
            const double ex = 90 + x * std::cos(k.turn) - y * std::sin(k.turn);
            const double ey = 45 + x * std::sin(k.turn) + y * std::cos(k.turn);
            EXPECT_NEAR(fans[0].vertices[4 * i], ex, 1e-3) << k.kind << " corner " << i;
            EXPECT_NEAR(fans[0].vertices[4 * i + 1], ey, 1e-3) << k.kind << " corner " << i;
            EXPECT_EQ(fans[0].vertices[4 * i + 2], texture[i][0]);
            EXPECT_EQ(fans[0].vertices[4 * i + 3], texture[i][1]);
        }
        target->stopAnimations();
        EXPECT_EQ(target->cachePanel, nullptr);
    }
}

TEST_F(Transition, AControlHoldsAtMostAThousandTransitions) {
    TScriptProperty* method = GuiControl::table()->findProperty("createAnimation");
    ASSERT_NE(method, nullptr);
    const TNativeValue args[1] = {TNativeValue::ofObject(target)};
    for (int i = 0; i < 1000; ++i) {
        ASSERT_NE(method->function(std::span<const TNativeValue>(args, 1)).asObject(), nullptr) << i;
    }
    EXPECT_EQ(method->function(std::span<const TNativeValue>(args, 1)).asObject(), nullptr);
    EXPECT_EQ(target->createAnimation(), nullptr);
    EXPECT_EQ(target->animations->count(), 1000);
    EXPECT_EQ(TGUIAnimation::liveList().count(), 1000);
    target->classTable->findProperty("isinanimation")->writeFloat(target, 0);
    EXPECT_FALSE(target->isInAnimation());
    EXPECT_EQ(TGUIAnimation::liveList().count(), 0);
    EXPECT_NE(target->createAnimation(), nullptr);
}

TEST_F(Transition, ATransitioningControlCannotBeHit) {
    content->setProfile(fill);
    target->setProfile(fill);
    EXPECT_EQ(canvas->findHitControl({60, 30}, -1, 0), target);
    animate(target, "fadein");
    EXPECT_EQ(canvas->findHitControl({60, 30}, -1, 0), content);
    target->stopAnimations();
    EXPECT_EQ(canvas->findHitControl({60, 30}, -1, 0), target);
}

TEST_F(Transition, TheTimerStepRunsTheFrameClockWithoutAGame) {
    clock.setAbsoluteTime(7000);
    canvas->processTimer();
    EXPECT_EQ(frameTime, 7000);
    // With a game the game's frame keeps the clock.
    gui_test::Services::gameExists = true;
    clock.setAbsoluteTime(7100);
    canvas->processTimer();
    EXPECT_EQ(frameTime, 7000);
    EXPECT_EQ(gui_test::Services::gameTimerRuns, 1);
}

TEST_F(Transition, ScriptValuesOfAnySizeDrawSafely) {
    const float nan = std::nanf("");
    const float inf = INFINITY;
    const struct {
        const char* name;
        const char* kind;
        float time, delay, duration;
        RectI bounds;
        bool ends;  // within two steps
    } cases[] = {
        {"time NaN", "moveoutleft", nan, 0, 1, {40, 20, 100, 50}, true},
        {"delay NaN", "fadein", 0.5f, nan, 1, {40, 20, 100, 50}, true},
        {"duration NaN", "flipinleft", 0.5f, 0, nan, {40, 20, 100, 50}, true},
        {"endless", "rotateinleft", 0.5f, 0, inf, {40, 20, 100, 50}, false},
        {"huge rotation",
         "rotateoutright",
         0.5f,
         0,
         1,
         {-2000000000, -2000000000, INT32_MAX, INT32_MAX},
         false},
        {"huge slide",
         "moveinbottom",
         0.5f,
         0,
         1,
         {INT32_MAX - 5, INT32_MAX - 5, INT32_MAX, INT32_MAX},
         false},
        {"flat rotation", "rotateoutleft", 0.5f, 0, 1, {40, 20, 0, 0}, false},
    };
    for (const auto& k : cases) {
        target->bounds = k.bounds;
        animate(target, k.kind, k.duration, k.delay)->currentTime = k.time;
        draw();
        draw();
        step(1.0);
        step(1.0);
        draw();
        EXPECT_EQ(!target->isInAnimation(), k.ends) << k.name;
        target->stopAnimations();
        EXPECT_EQ(target->cachePanel, nullptr) << k.name;
        target->setVisible(true);
    }
}

TEST_F(Transition, DelayAllTakesTimeFromEveryLiveTransition) {
    GuiControl* other = addControl(content, "other", 0, 0, 10, 10);
    TGUIAnimation* a = animate(target, "fadein");
    TGUIAnimation* b = animate(other, "flipinleft");
    a->currentTime = 0.5f;
    b->currentTime = 0.25f;
    TGUIAnimation::delayAll(0.125);
    EXPECT_EQ(a->currentTime, 0.375f);
    EXPECT_EQ(b->currentTime, 0.125f);
    // Destroying a control ends its transitions.
    content->removeObject(other);
    machineServices().releaseVar(other);
    EXPECT_EQ(TGUIAnimation::liveList().count(), 1);
}

}  // namespace
}  // namespace transition_test

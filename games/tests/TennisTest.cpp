// The tennis control: its projection, the flight step with bounces and the slow-down, stop, the
// trail, the shadow's colour effect, hostile values, and a rally played frame by frame against
// games/tests/tennis_rally_golden.txt and drawn as tennis_rally.png.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "display/TParticle.h"
#include "display/TParticleEmitter.h"
#include "display/TShowImg.h"
#include "games/GuiTennisCtrl.h"
#include "games/tests/BombMazeSupport.h"
#include "games/tests/TennisFuzzInput.h"
#include "games/tests/TennisSupport.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TPanelInterface.h"
#include "gui/controls/GuiShowImgCtrl.h"
#include "script/TObjectCreator.h"
#include "testing/GoldenText.h"
#include "testing/graphics/GlesFixture.h"
#include "testing/graphics/MemoryBitmaps.h"

namespace tennis_test {
namespace {

using namespace bomb_maze_support;
using tennis_support::shootByScript;
using testing_support::MemoryBitmaps;

// The float values are written straight into a control's fields, as the shadow alpha rows do,
// while the double infinity goes through setMemberFloat like a script's number. The direct way
// matters for NaN, because a NaN written by a script reads 0 and would not reach the drawing code
// as NaN.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr float kInfF = std::numeric_limits<float>::infinity();

// A control in a script world whose events are recorded.
class TennisFixture : public ::testing::Test {
public:
    // Frames are not run by a loop here: each test calls onPreRender or onRender itself, so the
    // number of steps is exactly what the test asks for. The trace is cleared first because it
    // outlives a single test and bounceEvents counts everything in it.
    TennisFixture() {
        trace().clear();
        control = new GuiTennisCtrl(TString("tennis"));
        control->createScriptState();
        // The script state's own event object is freed before its pointer is overwritten with the
        // recorder, otherwise nothing would point to it any more. From here on the control's
        // events become lines such as "event onBallBounced()" in the trace.
        delete control->scriptState->eventObject;
        recorder = new EventRecorder;
        control->scriptState->eventObject = recorder;
        control->removeFromActiveList();
        handle.set(control);
    }
    // The control is looked up through the handle instead of the raw pointer, so it is deleted
    // only if the handle still leads to it. This body runs before the members are destroyed, so
    // the world still exists while the control goes.
    ~TennisFixture() override {
        if (auto* c = static_cast<GuiTennisCtrl*>(handle.get())) delete c;
    }

    // Counts over the whole trace since the fixture was made, so the result is a running total: a
    // second shot does not start it again at 0, unlike the control's own bounced field. The
    // comparison is with the full line, empty argument list included.
    int bounceEvents() const {
        int n = 0;
        for (const std::string& line : trace())
            if (line == "event onBallBounced()") ++n;
        return n;
    }

    // Members are constructed before the constructor's body runs, so the script world is ready
    // when the control is created there.
    testing_support::VmTestWorld world;
    GuiTennisCtrl* control = nullptr;
    EventRecorder* recorder = nullptr;
    TVarHandle handle;
};

class Tennis : public TennisFixture {};

// Goes the way a script does: the class is found by its name, its creator function makes the
// object, and the defaults are read by their lower-case script names. Nothing else holds the new
// control, so the test deletes it.
TEST_F(Tennis, ScriptsCreateItByNameWithItsDefaults) {
    TObjectCreator* creator = TObjectCreator::find(TString("GuiTennisCtrl"));
    ASSERT_NE(creator, nullptr);
    TKelnoVar* made = creator->function(TString("court"));
    auto* tennis = dynamic_cast<GuiTennisCtrl*>(made);
    ASSERT_NE(tennis, nullptr);
    EXPECT_EQ(str(tennis->ballImage), "skilltennis_ball.png");
    EXPECT_EQ(str(tennis->getMemberString(TString("shadowimage"))), "skilltennis_ballshadow.png");
    EXPECT_EQ(str(tennis->getMemberString(TString("moveeffect"))), "Game_Tennis_BallEffect");
    EXPECT_FLOAT_EQ(tennis->getMemberFloat(TString("courtwidth")), 180);
    EXPECT_FLOAT_EQ(tennis->getMemberFloat(TString("gravity")), 0.8f);
    EXPECT_FLOAT_EQ(tennis->getMemberFloat(TString("shadowalpha")), 0.5f);
    delete tennis;
}

TEST_F(Tennis, TheCourtIsSeenInPerspective) {
    struct Row {
        const char* name;
        float x, y, z;
        // The shadow has the ball's x and lies 6 lower for a ball on the ground. Height moves only
        // realY, which is why the second row has the two 37.5 apart.
        float realX, realY, shadowX, shadowY;
    };
    const Row rows[] = {
        {"the court's origin", 0, 0, 0, 324, 212, 324, 218},
        {"near half, in the air", 100, 180, 40, 423, 297.5f, 423, 335},
        // At y = -360 the x scale is 0.72 (at 360 it would be 1.08).
        {"far baseline", -90, -360, 0, 259.2f, 60.8f, 259.2f, 66.8f},
        {"near baseline", -90, 360, 0, 226.8f, 446, 226.8f, 452},
    };
    // Checked before anything is written, so a control that has not moved its ball yet must
    // already hold the projected origin.
    EXPECT_FLOAT_EQ(control->getMemberFloat(TString("realx")), 324) << "a new control";
    EXPECT_FLOAT_EQ(control->getMemberFloat(TString("realy")), 212);
    // The same control takes all rows, and x, y and z are written one after another. The results
    // are read only after the third write, when the projection has all three of the row's values.
    for (const Row& row : rows) {
        control->setMemberFloat(TString("ballx"), row.x);
        control->setMemberFloat(TString("bally"), row.y);
        control->setMemberFloat(TString("ballz"), row.z);
        EXPECT_NEAR(control->getMemberFloat(TString("realx")), row.realX, 1e-4) << row.name;
        EXPECT_NEAR(control->getMemberFloat(TString("realy")), row.realY, 1e-4) << row.name;
        EXPECT_NEAR(control->shadowX, row.shadowX, 1e-4) << row.name;
        EXPECT_NEAR(control->shadowY, row.shadowY, 1e-4) << row.name;
    }
    // realx and realy are the control's to write.
    control->setMemberFloat(TString("realx"), 5);
    EXPECT_NEAR(control->realX, 226.8f, 1e-4);

    // A perspective value shows with the next ball write, not before.
    control->setMemberFloat(TString("screencenterx"), 100);
    // With the offset at 0 instead of -50, the near baseline lands at 0.65 * 360 + 268 - 6 = 496
    // instead of 446. Writing ballz with the value it already has is enough to bring in both
    // changed settings.
    control->setMemberFloat(TString("perspectiveyoffset"), 0);
    EXPECT_NEAR(control->realX, 226.8f, 1e-4);
    control->setMemberFloat(TString("ballz"), 0);
    EXPECT_NEAR(control->realX, -97.2f + 100 - 6, 1e-4);
    EXPECT_NEAR(control->realY, 0.65f * 360 + 268 - 6, 1e-4);
}

TEST_F(Tennis, AZeroCourtHeightCountsTheDepthAsLevelAndHostileValuesDrawSaturated) {
    // k = y / 0 would make every place NaN; with k = 0 the ball at (100, 180, 40) is drawn at
    // x 90 + 330 - 6 and y 67 + 268 - 30 - 6.
    control->setMemberFloat(TString("courtheight"), 0);
    control->setMemberFloat(TString("ballx"), 100);
    control->setMemberFloat(TString("bally"), 180);
    control->setMemberFloat(TString("ballz"), 40);
    EXPECT_FLOAT_EQ(control->realX, 414);
    EXPECT_FLOAT_EQ(control->realY, 299);
    // With x still 100 and the depth at 0, the width scale stays at 0.9, so realX remains 90 + 324
    // = 414. A NaN from 0 / 0 would have spread into both coordinates.
    control->setMemberFloat(TString("bally"), 0);
    EXPECT_FLOAT_EQ(control->realX, 414) << "0 / 0 counts as 0 too";

    // Scripts write infinities (a NaN write reads 0), and infinities make NaN on the way.
    struct Row {
        const char* name;
        // The members are written in this order. A perspective factor has to come first, because
        // it takes effect only with the next ball write.
        const char* first;
        double firstValue;
        const char* second;
        double secondValue;
        float drawnX, drawnY;
    };
    const double huge = 1e300;
    const float edge = GuiTennisCtrl::kMaxDrawCoordinate;
    // Infinity times a scale of 0 is NaN, and a NaN place is drawn at 0; a true product of 0 would
    // have given the centre, 324. The other overflowing places stop at plus or minus
    // kMaxDrawCoordinate, and the coordinate that is not affected keeps its usual 324 or 212.
    const Row rows[] = {
        {"infinitely far across", "ballx", kInf, nullptr, 0, edge, 212},
        {"infinity times a width scale of 0", "perspectivexfactor1", 0, "ballx", kInf, 0, 212},
        {"huge, far behind", "bally", -huge, nullptr, 0, 324, -edge},
        {"infinitely high", "ballz", kInf, nullptr, 0, 324, -edge},
        {"infinitely deep", "bally", kInf, nullptr, 0, 324, edge},
    };
    for (const Row& row : rows) {
        // Each row gets a new control, so an infinity left in a field by one row cannot reach the
        // next.
        GuiTennisCtrl fresh;
        fresh.setMemberFloat(TString(row.first), row.firstValue);
        if (row.second) fresh.setMemberFloat(TString(row.second), row.secondValue);
        EXPECT_EQ(fresh.drawnBallX(), row.drawnX) << row.name;
        EXPECT_EQ(fresh.drawnBallY(), row.drawnY) << row.name;
        EXPECT_EQ(fresh.drawnShadowX(), row.drawnX) << row.name;
        // The shadow's y is only required to be finite, because the rows give the ball's y and the
        // two differ: a ball infinitely high still has its shadow on the ground.
        EXPECT_TRUE(std::isfinite(fresh.drawnShadowY())) << row.name;
    }
    EXPECT_EQ(control->timeFactor, 1.0f);
    // The script passes the factor as a double and the control keeps a float. 1e300 is far beyond
    // the float range, so it must become the largest float and not infinity.
    shootByScript(*control, 0, TString("0,0,10"), TString("1,1,1"), 1e300);
    EXPECT_EQ(control->timeFactor, std::numeric_limits<float>::max()) << "the factor saturates when narrowed";
}

TEST_F(Tennis, ABallDroppedFromTheGroundBouncesOnceAndRests) {
    // A leftover count shows that shooting starts the count again at 0.
    control->bounced = 7;
    shootByScript(*control, 2, TString("0,0,0"), TString("0,0,0"), 1);
    EXPECT_TRUE(control->inFlight);
    EXPECT_EQ(control->bounced, 0);
    EXPECT_EQ(control->getMemberFloat(TString("side")), 2);

    // The height moves by the fall speed from before this step, and gravity is added afterwards.
    // So the first step leaves the ball at 0 with a fall speed of 0.8, and only the second takes
    // it to -0.8, below the ground.
    control->onPreRender();
    EXPECT_EQ(control->ballZ, 0) << "z 0 is not below the ground: still in the air";
    EXPECT_FLOAT_EQ(control->fallSpeed, 0.8f);
    EXPECT_TRUE(control->inFlight);
    EXPECT_EQ(bounceEvents(), 0);

    control->onPreRender();
    // The ball strikes at 0.8 and comes back with 0.66 of it, 0.528. Coming to rest sets height
    // and fall speed to 0 but leaves velocityZ at the bounce value, so inFlight is what tells
    // whether the ball still moves.
    EXPECT_FLOAT_EQ(control->velocityZ, 0.528f);
    EXPECT_FALSE(control->inFlight) << "0.528 is below the stop height 2";
    EXPECT_EQ(control->ballZ, 0);
    EXPECT_EQ(control->fallSpeed, 0);
    EXPECT_EQ(control->getMemberFloat(TString("bounced")), 1);
    EXPECT_EQ(bounceEvents(), 1);

    control->onPreRender();
    EXPECT_EQ(bounceEvents(), 1) << "a resting ball does not step";
}

TEST_F(Tennis, ABounceDampsTheBallAndMovesItByItsDampedVelocity) {
    shootByScript(*control, 0, TString("10,20,1"), TString("5,-10,0"), 1);
    // Set by hand so that the next step strikes the ground at a known speed, without counting the
    // frames gravity would need.
    control->fallSpeed = 3;
    control->onPreRender();
    // z 1 - 3 < 0: struck at 3, up at 3 * 0.66, just below the stop height.
    EXPECT_FALSE(control->inFlight);
    EXPECT_FLOAT_EQ(control->velocityZ, 1.98f);
    EXPECT_EQ(bounceEvents(), 1);
    // The resting ball is put back into flight for a second bounce, this time at 5 - 0.5 below the
    // ground. It goes up at 5 * 0.66 = 3.3, above the stop height of 2, so it flies on.
    control->inFlight = true;
    control->ballZ = 0.5f;
    control->velocityZ = 0;
    control->fallSpeed = 5;
    const float x = control->ballX, y = control->ballY;
    control->onPreRender();
    EXPECT_FLOAT_EQ(control->velocityZ, 3.3f);
    EXPECT_TRUE(control->inFlight);
    // Each bounce multiplies the sideways velocity by 0.6 before the ball moves. After two bounces
    // 5 has become 1.8 and -10 has become -3.6, and those are the distances of this step.
    EXPECT_FLOAT_EQ(control->ballX, x + 5 * 0.6f * 0.6f);
    EXPECT_FLOAT_EQ(control->ballY, y - 10 * 0.6f * 0.6f);
    EXPECT_EQ(control->bounced, 2);
}

// With a time factor of 1 the far half moves the ball by a fixed 0.8 of its velocity, whatever the
// depth. With 0.5 the share fits 1 - 0.4 * depth and is then multiplied by the factor: 0.8 at half
// depth, 0.6 at the baseline. At y = -900 that would be 1 - 0.4 * 2.5 = 0, so the share is held at
// 0.5.
TEST_F(Tennis, TheFarHalfSlowsTheBallDown) {
    struct Row {
        const char* name;
        bool slowDown;
        float y;
        double factor;
        float share;  // of the velocity moved in one step
    };
    const Row rows[] = {
        {"a serve halfway", true, -180, 1, 0.8f},
        {"a serve at the far baseline", true, -360, 1, 0.8f},
        {"half time halfway", true, -180, 0.5, 0.8f * 0.5f},
        {"half time at the far baseline", true, -360, 0.5, 0.6f * 0.5f},
        {"half time beyond the baseline: at most half", true, -900, 0.5, 0.5f * 0.5f},
        {"half time at the net", true, 0, 0.5, 0.5f},
        {"half time on the near half", true, 120, 0.5, 0.5f},
        {"slow-down off", false, -360, 0.5, 0.5f},
    };
    for (const Row& row : rows) {
        control->setMemberFloat(TString("slowdownball"), row.slowDown ? 1 : 0);
        char position[64];
        // The height of 100 keeps the ball off the ground during the single step, so no bounce
        // damping mixes with the share. As x starts at 0, ballX afterwards is the distance moved.
        std::snprintf(position, sizeof position, "0,%g,100", double(row.y));
        shootByScript(*control, 0, TString(position), TString("10,0,0"), row.factor);
        control->onPreRender();
        EXPECT_NEAR(control->ballX, 10 * row.share, 1e-5) << row.name;
        EXPECT_NEAR(control->fallSpeed, 0.8f * row.share, 1e-5) << row.name << ": gravity is slowed alike";
    }
}

TEST_F(Tennis, StopFreezesTheBallAndKeepsItsBounces) {
    // Heavy gravity: the first bounce sends the ball up at 4 * 0.66, and it flies on.
    control->setMemberFloat(TString("gravity"), 4);
    shootByScript(*control, 0, TString("0,100,0.5"), TString("1,-2,0"), 1);
    // The first step leaves z at 0.5 and brings the fall speed to 4, the second strikes and sends
    // the ball up at 2.64, above the stop height of 2, and the third is in the air again. The ball
    // is therefore stopped in mid-flight.
    for (int i = 0; i < 3; ++i) control->onPreRender();
    ASSERT_EQ(control->bounced, 1);
    ASSERT_TRUE(control->inFlight);
    const float x = control->ballX, y = control->ballY, z = control->ballZ, realY = control->realY;
    // Stop is called through the script table, where the object it works on is passed as the first
    // argument.
    TScriptProperty* stop = GuiTennisCtrl::table()->findProperty(TString("stop"));
    ASSERT_NE(stop, nullptr);
    const TNativeValue args[] = {TNativeValue::ofObject(control)};
    stop->function(std::span<const TNativeValue>(args));
    for (int i = 0; i < 5; ++i) control->onPreRender();
    EXPECT_FALSE(control->inFlight);
    EXPECT_EQ(control->ballX, x);
    EXPECT_EQ(control->ballY, y);
    EXPECT_EQ(control->ballZ, z);
    EXPECT_EQ(control->realY, realY);
    EXPECT_EQ(control->bounced, 1);
}

// A text with one or two numbers must not set a part of the place: "1,2" gives 0 for x and y as
// well. The shot from 5,5,5 before each text makes sure that zeros come from the text and are not
// left from earlier.
TEST_F(Tennis, TextsWithoutThreeNumbersShootFromTheOriginAtRest) {
    const char* texts[] = {"", "1,2", "7"};
    for (const char* text : texts) {
        shootByScript(*control, 0, TString("5,5,5"), TString("5,5,5"), 1);
        shootByScript(*control, 0, TString(text), TString(text), 1);
        EXPECT_EQ(control->ballX, 0) << text;
        EXPECT_EQ(control->ballY, 0) << text;
        EXPECT_EQ(control->velocityZ, 0) << text;
    }
}

// The heights run 1.6, 2.4, 2.4, 1.6 and about 0, so the ball comes down on the ground within the
// six steps. The list of expected places is built from the steps that did not raise the bounce
// count, and must match the emitter's particles in number and order.
TEST_F(Tennis, EveryAirborneStepTrailsTheNamedEffect) {
    auto* effect = new GuiShowImgCtrl(TString("Game_Tennis_BallEffect"));
    // The control knows its effect by name only, so the effect has to be in the universe under the
    // name that moveeffect has by default.
    world.universe()->addObject(effect);
    TParticleEmitter* emitter = effect->getShowImg()->getEmitter();
    ASSERT_NE(emitter, nullptr);
    emitter->setParticleTypes(1);
    // One particle per emission and no automatic emission make the particle count equal to the
    // number of times the control emitted.
    emitter->nrOfParticles = 1;
    emitter->emitAutomatically = false;

    shootByScript(*control, 0, TString("0,200,0"), TString("2,-10,1.6"), 1);
    std::vector<std::pair<float, float>> expected;
    for (int i = 0; i < 6 && control->inFlight; ++i) {
        const int32_t before = control->bounced;
        control->onPreRender();
        if (control->bounced == before) expected.emplace_back(control->realX - 27, control->realY - 28);
    }
    ASSERT_GE(control->bounced, 1) << "the run passes a bounce, which emits nothing";
    ASSERT_EQ(emitter->particleCount, int32_t(expected.size()));
    // The particles are linked from oldest to newest, the order in which the expected places were
    // collected.
    const TParticle* p = emitter->oldest;
    for (const auto& [x, y] : expected) {
        ASSERT_NE(p, nullptr);
        EXPECT_FLOAT_EQ(p->x, x);
        EXPECT_FLOAT_EQ(p->y, y);
        p = p->newer;
    }

    // A name that finds nothing, or no name: nothing.
    for (const char* name : {"nothing", ""}) {
        // The emitter keeps its earlier particles, so an unchanged count means that this step
        // added none.
        control->moveEffect = name;
        shootByScript(*control, 0, TString("0,200,50"), TString("2,-10,0"), 1);
        control->onPreRender();
        EXPECT_EQ(emitter->particleCount, int32_t(expected.size())) << name;
    }
}

// The court, ball and shadow the tests draw with, made in memory.
void addTennisImages(MemoryBitmaps& images) {
    images.add("skilltennis_ball.png", MemoryBitmaps::rgba(12, 12, [](int x, int y) {
                   // Doubling the coordinates puts the centre between the pixels 5 and 6 without
                   // fractions: x runs from -11 to 11, and 121 is 11 squared. The shadow below
                   // uses 4 * y - 10 for its 6 rows, which makes an ellipse half as high as it is
                   // wide.
                   const int dx = 2 * x - 11, dy = 2 * y - 11;
                   return dx * dx + dy * dy <= 121 ? MemoryBitmaps::opaque(0xe8f040) : 0u;
               }));
    images.add("skilltennis_ballshadow.png", MemoryBitmaps::rgba(12, 6, [](int x, int y) {
                   const int dx = 2 * x - 11, dy = 4 * y - 10;
                   return dx * dx + dy * dy <= 121 ? MemoryBitmaps::opaque(0x000000) : 0u;
               }));
    // The court as the default perspective draws it (centre 330, 268: the whole court needs 660 x
    // 480): lines at y = ±360 and 0, x = ±180 · scale.
    images.add("test_court.png", MemoryBitmaps::rgb(660, 480, [](int px, int py) {
                   const double screenY = py;
                   // Invert the perspective's vertical mapping for the court row of this pixel.
                   const double vy = screenY - 268;
                   // Row 452 is the near baseline: 452 - 268 + 50 = 234, and 234 / 0.65 = 360.
                   // Above the net line the divisor is 0.42, so the sign has to be tested first.
                   // If the control's default perspective changes, these numbers must change with
                   // it, or the ball will not fit the drawn court.
                   const double y = vy + 50 < 0 ? (vy + 50) / 0.42 : (vy + 50) / 0.65;
                   const double k = y / 360;
                   // The half width in pixels for this row: 194.4 at the near baseline and 129.6
                   // at the far one.
                   const double half = (k * 0.2 + 1) * 0.9 * 180;
                   const double x = px - 330;
                   if (y < -360 || y > 360 || std::fabs(x) > half + 1) return MemoryBitmaps::opaque(0x3a6a3a);
                   // The side lines are measured in pixels, but the other lines in court units,
                   // where a far row covers 1 / 0.42, about 2.4 units, and a near one about 1.5.
                   // The tolerances are wide enough for a row to fall inside them.
                   const bool line = std::fabs(std::fabs(x) - half) < 1.5 || std::fabs(y + 360) < 3 ||
                                     std::fabs(y - 360) < 4 || std::fabs(y) < 2.5;
                   return MemoryBitmaps::opaque(line ? 0xf0f0f0 : 0x3b7fc0);
               }));
}

// A software panel that records every image it is asked to draw with the colour effect in force.
class EffectRecordingPanel : public TDrawingPanelPixelBuffer {
public:
    EffectRecordingPanel() : TDrawingPanelPixelBuffer(nullptr, 480, 320, 2, 0) {}
    struct Drawn {
        std::string image;
        double x, y;
        float alpha;
        int mode;
    };
    void drawImage(const TString& imageName, double x, double y, double width, double height, int sourceX,
                   int sourceY, int sourceWidth, int sourceHeight) override {
        Drawn d{str(imageName), x, y, 0, 0};
        float red, green, blue;
        getColorEffect(red, green, blue, d.alpha, d.mode);
        drawn.push_back(d);
        TDrawingPanelPixelBuffer::drawImage(imageName, x, y, width, height, sourceX, sourceY, sourceWidth,
                                            sourceHeight);
    }
    std::vector<Drawn> drawn;
};

TEST_F(Tennis, TheShadowIsDrawnUnderAMultiplyEffectOfItsAlphaAndTheBallAfterIt) {
    MemoryBitmaps images;
    addTennisImages(images);
    struct Row {
        float shadowAlpha;
        float drawnAlpha;
    };
    // The alpha is limited to 0 to 1: infinity becomes 1, while -2 and NaN become 0.
    const Row rows[] = {{0.5f, 0.5f}, {1, 1}, {0.25f, 0.25f}, {kNaN, 0}, {kInfF, 1}, {-2, 0}};
    for (const Row& row : rows) {
        EffectRecordingPanel panel;
        // The current panel is a global pointer and this one is a local object, so the saved panel
        // is put back before the row ends. Otherwise the pointer would outlive the panel.
        TPanelInterface* saved = currentDrawingPanel();
        setCurrentDrawingPanel(&panel);
        control->shadowAlpha = row.shadowAlpha;
        control->setMemberFloat(TString("ballz"), 40);
        control->onRender({10, 20});
        setCurrentDrawingPanel(saved);
        ASSERT_EQ(panel.drawn.size(), 2u) << row.shadowAlpha;
        const auto& shadow = panel.drawn[0];
        const auto& ball = panel.drawn[1];
        EXPECT_EQ(shadow.image, "skilltennis_ballshadow.png");
        EXPECT_FLOAT_EQ(shadow.alpha, row.drawnAlpha) << row.shadowAlpha;
        EXPECT_EQ(shadow.mode, 1) << "multiply";
        EXPECT_EQ(shadow.x, 10 + 324);
        EXPECT_EQ(shadow.y, 20 + 218);
        EXPECT_EQ(ball.image, "skilltennis_ball.png");
        EXPECT_EQ(ball.alpha, 1) << "the effect is popped before the ball";
        EXPECT_EQ(ball.x, 10 + 324);
        // A height of 40 lifts the ball by 30 at the net, from 212 to 182, while the shadow stays
        // at 218. The 10 and 20 are the offset given to onRender.
        EXPECT_EQ(ball.y, 20 + 182);
    }
    // Missing images draw nothing.
    control->ballImage = "missing.png";
    control->shadowImage = "";
    EffectRecordingPanel panel;
    TPanelInterface* saved = currentDrawingPanel();
    setCurrentDrawingPanel(&panel);
    control->onRender({0, 0});
    setCurrentDrawingPanel(saved);
    EXPECT_TRUE(panel.drawn.empty());
}

// --- the rally --------------------------------------------------------------------------------

// The rally: a serve from the near baseline bounces on the far half (slowed down there), the far
// player returns it once it has passed y = -250, and it bounces on the near half; ten frames later
// the near player stops it. One line per frame.
std::vector<std::string> playRally(GuiTennisCtrl& control, const std::function<void()>& afterFrame) {
    std::vector<std::string> lines;
    control.setMemberFloat(TString("slowdownball"), 1);
    shootByScript(control, 0, TString("40,330,40"), TString("-3,-24,6"), 1);
    bool returned = false;
    int stopAt = -1;
    // The 80 frames are only an upper bound, so that a rally that goes wrong still ends. The stop
    // comes at frame 60.
    for (int frame = 0; frame < 80; ++frame) {
        control.onPreRender();
        char line[160];
        std::snprintf(line, sizeof line,
                      "%02d ball %.4f %.4f %.4f real %.4f %.4f shadow %.4f %.4f bounced %d %s", frame,
                      double(control.ballX), double(control.ballY), double(control.ballZ),
                      double(control.realX), double(control.realY), double(control.shadowX),
                      double(control.shadowY), control.bounced, control.inFlight ? "flying" : "resting");
        lines.emplace_back(line);
        // Runs before a possible return shot, so the picture shows the same place that the line
        // above has recorded.
        if (afterFrame) afterFrame();
        if (!returned && control.side == 0 && control.bounced == 1 && control.ballY < -250) {
            returned = true;
            char at[96];
            // The return starts from the place rounded to four decimals, as it would in a text
            // sent by a script. The later golden lines depend on this rounding.
            std::snprintf(at, sizeof at, "%.4f,%.4f,%.4f", double(control.ballX), double(control.ballY),
                          double(control.ballZ));
            shootByScript(control, 1, TString(at), TString("4,22,5"), 1);
            lines.emplace_back("return from " + std::string(at));
        }
        // Shooting the return has set bounced back to 0, so the serve's bounce cannot count here
        // in the same frame. Without that reset the stop would be timed from the return shot
        // instead of from its bounce.
        if (returned && stopAt < 0 && control.bounced == 1) stopAt = frame + 10;
        if (frame == stopAt) {
            control.stop();
            lines.emplace_back("stop");
            break;
        }
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

TEST_F(Tennis, ARallyFollowsItsGoldenPositionsFrameByFrame) {
    MemoryBitmaps images;
    addTennisImages(images);
    TDrawingPanelPixelBuffer panel(nullptr, 660, 480, 2, 0);
    TPanelInterface* saved = currentDrawingPanel();
    setCurrentDrawingPanel(&panel);
    Draw_Image(TString("test_court.png"), 0, 0, 660, 480, 0, 0, 660, 480);
    // Every frame's ball and shadow over the court, so the picture shows the rally's path.
    const std::vector<std::string> lines = playRally(*control, [this] { control->onRender({0, 0}); });
    setCurrentDrawingPanel(saved);
    testing_support::writePanelPng("tennis_rally", panel, 660, 480);

    EXPECT_EQ(bounceEvents(), 2) << "one bounce on each half";
    ASSERT_FALSE(control->inFlight);
    EXPECT_GT(control->ballY, 0) << "the return came back to the near half";

    GuiTennisCtrl again;
    // The second control has no recorder and draws nothing, yet must give the same text: the
    // flight may depend only on its inputs, not on rendering or on anything left from the first
    // run.
    EXPECT_EQ(joined(playRally(again, nullptr)), joined(lines)) << "a replay";

    const std::string text = joined(lines);
    const std::string path = std::string(KELNO_TEST_SOURCE_DIR) + "/tennis_rally_golden.txt";
    testing_support::expectMatchesGoldenFile(text, path);
}

// The cases above as runs of the mini_games fuzz target: each plays here with every drawn place
// finite, and with KELNO_MINI_GAMES_CORPUS=<folder> they are written there as its seeds.
TEST(TennisSeeds, CasesAsFuzzSeeds) {
    using tennis_fuzz::Writer;
    const double nan = std::nan("");
    struct Seed {
        const char* name;
        Writer run;
    };
    const Seed seeds[] = {
        {"tennis_projection",
         Writer().number("ballx", 100).number("bally", 180).number("ballz", 40).frames(1)},
        {"tennis_drop_and_bounce", Writer().shoot(0, "0,0,0", "0,0,0", 1).frames(3)},
        {"tennis_slowdown_half_time",
         Writer().number("slowdownball", 1).shoot(0, "0,-360,100", "10,0,0", 0.5).frames(2)},
        {"tennis_rally_serve", Writer()
                                   .number("slowdownball", 1)
                                   .shoot(0, "40,330,40", "-3,-24,6", 1)
                                   .frames(30)
                                   .shoot(1, "-33.08,-254.64,27.39", "4,22,5", 1)
                                   .frames(31)
                                   .stop()
                                   .frames(2)},
        {"tennis_zero_court_height",
         Writer().number("courtheight", 0).shoot(0, "10,-100,5", "1,2,3", 0.5).frames(10)},
        {"tennis_hostile_values", Writer()
                                      .number("ballx", std::numeric_limits<double>::infinity())
                                      .number("perspectivexfactor1", 0)
                                      .number("ballz", nan)
                                      .number("gravity", -1e300)
                                      .shoot(3, "1e39,-1e39,nan", "inf,1,-inf", nan)
                                      .frames(4)
                                      .text("moveeffect", "")
                                      .text("ballimage", "../x.png")
                                      .frames(1)},
    };
    const char* folder = std::getenv("KELNO_MINI_GAMES_CORPUS");
    for (const Seed& seed : seeds) {
        // The first byte tells the fuzz target which game to run. play gets only the bytes after
        // it, hence the + 1 and - 1, while the file written as a seed keeps it.
        std::string bytes(1, char(tennis_fuzz::kTennisGame));
        bytes += seed.run.bytes();
        GuiTennisCtrl control;
        // Counts the calls of the check. Without it, a run that could not be read would make no
        // frame and pass with nothing tested.
        int frames = 0;
        tennis_fuzz::play(control, reinterpret_cast<const uint8_t*>(bytes.data()) + 1, bytes.size() - 1,
                          [&frames](const GuiTennisCtrl& c) {
                              ++frames;
                              EXPECT_TRUE(std::isfinite(c.drawnBallX()) && std::isfinite(c.drawnBallY()));
                              EXPECT_TRUE(std::isfinite(c.drawnShadowX()) && std::isfinite(c.drawnShadowY()));
                          });
        EXPECT_GT(frames, 0) << seed.name << " reads to its end";
        if (folder) std::ofstream(std::string(folder) + "/" + seed.name, std::ios::binary) << bytes;
    }
}

}  // namespace
}  // namespace tennis_test

// The demo set's skin "toon.wba" (written by kdemo into <build>/data from the text sources in
// data/demo/offline/toon/) in one scene: "Buttons" frames at two sizes in the normal, focus,
// inactive and pointer-over states with their captions, "SunkEdge" wells, borders 1 to 5, the four
// boxes, active and inactive caption bars, a flip and a rotation half-way through, a hint and the
// skin's cursor. The software panel's frame is written as PNG under $KELNO_TEST_PNG_DIR (default
// /tmp/kelno-test-png/) and checked at points; the headless GLES screen draws the same scene and
// agrees with it pixel by pixel, one step per 5-6-5 field, off line and glyph edges.
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TDrawingPanelTexture.h"
#include "graphics/TFont.h"
#include "graphics/TWindow.h"
#include "graphics/hooks.h"
#include "graphics/tests/ScreenTestSupport.h"
#include "gui/GuiCursor.h"
#include "gui/StyleDrawing.h"
#include "gui/TGUIAnimation.h"
#include "gui/tests/SceneTestSupport.h"
#include "gui/tests/StyleTestSupport.h"
#include "scriptlib/hooks.h"
#include "testing/ControllableClock.h"
#include "testing/ScopedSeam.h"
#include "testing/graphics/GlesFixture.h"

namespace skin_scene_test {
namespace {

using scene_test::EdgeMarkingPanel;
using scene_test::rgbAt;
using scene_test::writeFrame;
using screen_test::Frame565;
using screen_test::kGameHeight;
using screen_test::kGameWidth;

// A leaf control that draws its profile's fill and border, then whatever the scene asks of it in
// its rectangle.
class Painted : public GuiControl {
public:
    using Paint = std::function<void(Painted*, RectI)>;
    Painted(const char* name, Paint paint) : GuiControl(TString(name)), paint_(std::move(paint)) {}
    void onRender(Point2I offset) override {
        GuiControl::onRender(offset);
        if (paint_) paint_(this, RectI{offset.x, offset.y, bounds.width, bounds.height});
    }

private:
    Paint paint_;
};

// The rectangles where the flip and the rotation draw textured triangles.
constexpr RectI kFlipArea{250, 226, 100, 60};
constexpr RectI kRotationArea{370, 226, 100, 60};
constexpr Point2I kPointer{392, 180};

// The hint text: a plain control laid out to 70 x 12.
struct HintText final : RichText {
    GuiControl* newHintText() override { return new GuiControl(TString()); }
    Point2I hintTextExtent(GuiControl*) override { return {70, 12}; }
};

class SkinScene : public scene_test::SceneFixture {
protected:
    SkinScene() { gui_test::Services::cursorHidden = false; }

    // A skinned button: frame by its state (onRender's border 5), the caption in the matching
    // state's look of the "Buttons" part, centred as a button lays out its caption.
    Painted* button(GuiControl* parent, const char* name, RectI r, const char* caption, int state) {
        return add(parent,
                   new Painted(name,
                               [caption, state](Painted* self, RectI at) {
                                   TGUIStyleInfo::Button* part =
                                       TGUIStyle::getButton(self->getStyle(), "Buttons");
                                   GuiControlProfile& look = part->profiles[state];
                                   look.justify = 1;
                                   self->drawJustifiedText(&look, {at.x, at.y}, {at.width, at.height},
                                                           TString(caption), look.fontColors[0], true);
                               }),
                   r, skinned_);
    }

    // The whole scene on the canvas, in the current drawing panel's kind; the transitions stepped
    // once by the timer, then set half-way.
    void buildScene() {
        canvas->resize({0, 0}, {kGameWidth, kGameHeight});
        profile("GuiHintProfile", {0, 0, 0, 0});
        profile("GuiHintBackgroundProfile", {255, 250, 200, 255}, 1, {60, 50, 20, 255});
        skinned_ = profile("SceneSkinned", {0, 0, 0, 0}, 5);
        GuiControl* content = addControl(nullptr, "content", 0, 0, kGameWidth, kGameHeight,
                                         profile("SceneBack", {244, 236, 216, 255}));
        content->setStyleName("toon.wba");
        canvas->setContentControl(content);
        style_ = content->getStyle();
        ASSERT_NE(style_, nullptr);

        // "Buttons" at 100 x 32: normal, focus, inactive, pointer over.
        button(content, "normal", {10, 10, 100, 32}, "&Open", 0);
        GuiControl* focused = button(content, "focus", {126, 10, 100, 32}, "&Focus", 3);
        Painted* inactive = button(content, "inactive", {242, 10, 100, 32}, "Inactive", 2);
        inactive->active = false;
        button(content, "over", {358, 10, 100, 32}, "O&ver", 0)->mouseOver = true;
        // And at 150 x 56, beside two "SunkEdge" wells.
        button(content, "big", {10, 54, 150, 56}, "&Big button", 0);
        button(content, "bigover", {170, 54, 150, 56}, "Big &over", 0)->mouseOver = true;
        GuiControlProfile* wellText = profile("SceneWellText", {0, 0, 0, 0});
        wellText->fontType = "arial";
        wellText->fontSize = 12;
        wellText->fontColors[0] = {32, 36, 64, 255};
        add(content,
            new Painted("well",
                        [wellText](Painted* self, RectI at) {
                            drawStylePart(at, self->getStyle(), "SunkEdge", 1, 0, false);
                            self->drawJustifiedText(wellText, {at.x + 8, at.y}, {at.width - 16, at.height},
                                                    "Sunk edge", wellText->fontColors[0], false);
                        }),
            {330, 54, 140, 24});
        add(content,
            new Painted("smallwell",
                        [](Painted* self, RectI at) {
                            drawStylePart(at, self->getStyle(), "SunkEdge", 1, 0, false);
                        }),
            {330, 86, 60, 24});

        // Borders 1 to 4 as lines, 5 from the skin.
        for (int b = 1; b <= 5; ++b) {
            const std::string name = "SceneBorder" + std::to_string(b);
            add(content, new Painted(name.c_str(), nullptr), {10 + (b - 1) * 92, 122, 80, 40},
                profile(name.c_str(), {200, 210, 230, 255}, b, {200, 40, 40, 255}));
        }
        // The four boxes.
        GuiControlProfile* boxes = profile("SceneBoxes", {170, 190, 150, 255}, 0, {40, 60, 120, 255});
        const std::function<void(RectI, GuiControlProfile*)> drawBox[] = {drawRaisedBox, drawSunkenBox,
                                                                          drawRaisedBox3D, drawSunkenBox3D};
        for (int i = 0; i < 4; ++i) {
            auto draw = drawBox[i];
            add(content, new Painted("box", [draw, boxes](Painted*, RectI at) { draw(at, boxes); }),
                {10 + i * 92, 174, 80, 40});
        }
        // Caption bars: the "Buttons" frame stretched, the caption looks of the skin's text keys.
        for (int i = 0; i < 2; ++i) {
            add(content,
                new Painted(i ? "inactivecaption" : "activecaption",
                            [i](Painted* self, RectI at) {
                                TGUIStyle* skin = self->getStyle();
                                drawStylePart(at, skin, "Buttons", 5, i ? 2 : 0, false);
                                GuiControlProfile& look =
                                    i ? skin->info.inactiveCaptionProfile : skin->info.activeCaptionProfile;
                                self->drawJustifiedText(&look, {at.x + 6 + skin->info.captionTextShift, at.y},
                                                        {at.width - 12, at.height},
                                                        i ? "Inactive &window" : "Toon &window",
                                                        look.fontColors[0], true);
                            }),
                {10, 226 + i * 34, 230, 26});
        }

        // A flip and a rotation, each of a panel holding a skinned button.
        const RectI areas[2] = {kFlipArea, kRotationArea};
        const int kinds[2] = {TGUIAnimation::kFlipOutLeft, TGUIAnimation::kRotateOutRight};
        for (int i = 0; i < 2; ++i) {
            Painted* panel = add(
                content, new Painted(i ? "rotating" : "flipping", nullptr), areas[i],
                profile(i ? "SceneRotating" : "SceneFlipping",
                        i ? ColorI{120, 200, 120, 255} : ColorI{230, 190, 90, 255}, 1, {40, 40, 40, 255}));
            button(panel, "inside", {10, 14, 80, 32}, i ? "&Turn" : "&Flip", 0);
            transitions_[i] = panel->createAnimation();
            transitions_[i]->setTransition(kinds[i]);
        }

        focused->makeFirstResponder();
        ASSERT_TRUE(focused->isFirstResponder());

        auto* cursor = new GuiCursor(TString("toon"));
        cursor->setBitmap("toon_cursor.png");
        cursor->hotSpot = {8, 8};
        cursor_.reset(cursor);
        canvas->setCursor(cursor);
        canvas->setPointerPosition(0, kPointer);
        canvas->setHint("Toon hint", 0);
    }

    // One timer step (the hint appears, the transitions start), the transitions half-way.
    void stepToHalfWay() {
        clock_.advance(0.05);
        windowCanvases().processTimer(canvas);
        transitions_[0]->currentTime = 0.25f;  // half-way to edge-on
        transitions_[1]->currentTime = 0.5f;   // half size, turned by three half turns
        canvas->repaint(true);
    }

    void tearDownScene() {
        canvas->removeHint();
        canvas->setCursor(nullptr);
        cursor_.reset();
        canvas->clearControls();
    }

    GuiControlProfile* skinned_ = nullptr;
    TGUIStyle* style_ = nullptr;
    TGUIAnimation* transitions_[2] = {};
    std::unique_ptr<GuiCursor> cursor_;
    testing_support::ControllableClock clock_{1000.0};
    HintText richText_;
    ScopedSeam<RichText> richTextSeam_{richText_};
};

TEST_F(SkinScene, TheSkinDrawsOnTheSoftwarePanel) {
    EdgeMarkingPanel panel;
    TPanelInterface* previous = currentDrawingPanel();
    setCurrentDrawingPanel(&panel);
    buildScene();
    ASSERT_FALSE(HasFatalFailure());
    stepToHalfWay();
    canvas->renderFrame();
    writeFrame("gui_skin_scene_software", panel);

    // The archive's first ".uis" member is the skin, its images the archive's other members.
    EXPECT_EQ(style_, TGUIStyle::findStyle("toon.uis"));
    TGUIStyleInfo::Button* buttons = TGUIStyle::getButton(style_, "Buttons");
    EXPECT_EQ(gui_test::str(buttons->image), "toon_buttons.png");
    EXPECT_EQ(buttons->frameCount, 5);
    EXPECT_EQ(gui_test::str(style_->info.activeCaptionProfile.fontType), "arial");
    ASSERT_FALSE(checkedFiles().empty());
    EXPECT_EQ(checkedFiles()[0], "toon.wba");
    const struct {
        const char* what;
        int x, y;
        uint32_t rgb;
    } points[] = {
        {"background", 5, 5, 0xF4ECD8},
        {"normal frame's outline", 10, 10, 0x1A2440},
        {"normal frame's lit top", 60, 11, 0x8AB0FF},
        {"normal face", 14, 25, 0x3A6AD0},
        {"focus face", 130, 25, 0xE0902A},
        {"inactive face", 246, 25, 0x8A8A8A},
        {"pointer-over face", 362, 25, 0x5A8AF0},
        {"normal frame's shaded bottom", 60, 39, 0x24448C},
        {"big frame's corner piece unstretched", 12, 56, 0x8AB0FF},
        {"big frame's shaded bottom", 80, 107, 0x24448C},
        {"big pointer-over face", 175, 70, 0x5A8AF0},
        {"well's outline", 330, 54, 0x303848},
        {"well's shadow", 360, 55, 0x8A8070},
        {"well's pale inside", 334, 66, 0xF4ECD8},
        {"small well's lit bottom edge", 360, 107, 0xFFFAF0},
        {"border 1's face", 40, 140, 0xC8D2E6},
        {"border 5: the skin's normal frame", 378, 122, 0x1A2440},
        {"border 5's face", 400, 150, 0x3A6AD0},
        {"raised box's face", 50, 194, 0xAABE96},
        {"active caption bar", 200, 230, 0x3A6AD0},
        {"inactive caption bar", 200, 264, 0x8A8A8A},
        {"cursor's red middle", kPointer.x, kPointer.y, 0xD02020},
        {"cursor's white rim", kPointer.x - 7, kPointer.y, 0xFFFFFF},
        {"the flip's untouched background", 252, 284, 0xF4ECD8},
    };
    for (const auto& p : points) EXPECT_EQ(rgbAt(panel, p.x, p.y), p.rgb) << p.what;
    // The hint below the pointer by the cursor's height less 10, in its own colours.
    ASSERT_NE(canvas->hintContainer, nullptr);
    EXPECT_EQ(canvas->hintContainer->bounds.x, kPointer.x);
    EXPECT_EQ(canvas->hintContainer->bounds.y, kPointer.y + 6);
    EXPECT_EQ(rgbAt(panel, kPointer.x + 40, kPointer.y + 12), 0xFFFAC8u);
    // Half-way turned: the flip narrows towards its left edge, the rotation is upside down at
    // half size about the middle, the skinned button inside each still there.
    EXPECT_EQ(rgbAt(panel, kFlipArea.x + 3, kFlipArea.y + 30), 0xF4ECD8u);
    EXPECT_EQ(rgbAt(panel, kFlipArea.x + 50, kFlipArea.y + 5), 0xE6BE5Au);
    EXPECT_EQ(rgbAt(panel, kRotationArea.x + 5, kRotationArea.y + 5), 0xF4ECD8u);
    EXPECT_EQ(rgbAt(panel, kRotationArea.x + 62, kRotationArea.y + 30), 0x3A6AD0u);  // the face
    EXPECT_EQ(rgbAt(panel, kRotationArea.x + 50, kRotationArea.y + 37), 0x8AB0FFu);  // its lit top
    EXPECT_EQ(rgbAt(panel, kRotationArea.x + 50, kRotationArea.y + 21), 0x78C878u);  // the panel above it
    // Lines and texts were drawn (and marked as edges).
    int edges = 0;
    for (bool e : panel.edges) edges += e;
    EXPECT_GT(edges, 2000);

    tearDownScene();
    setCurrentDrawingPanel(previous);
}

// What may differ between the panels: the pixels a line or a text run touched on the software
// panel (with their neighbours), and inside the flip's and the rotation's rectangles every pixel
// whose 5 x 5 neighbourhood is not of one colour in the software picture (the GL screen filters
// the turned copy, the software panel samples it; the triangles' edges are each panel's own).
std::vector<bool> mayDiffer(const EdgeMarkingPanel& software, const Frame565& expected) {
    std::vector<bool> skip = software.edges;
    for (const RectI& area : {kFlipArea, kRotationArea}) scene_test::skipUneven(skip, expected, area);
    return skip;
}

class SkinSceneGles : public SkinScene {
protected:
    void SetUp() override { openScreen(); }
    void TearDown() override {
        tearDownScene();
        closeScreen();
    }
};

// The same scene through the software panel and the GL screen agrees, one step per 5-6-5 field,
// everywhere but on line and glyph edges and the turned copies' edges.
TEST_F(SkinSceneGles, TheScreenAgreesWithTheSoftwarePanel) {
    EdgeMarkingPanel software;
    setCurrentDrawingPanel(&software);
    buildScene();
    ASSERT_FALSE(HasFatalFailure());
    stepToHalfWay();
    windowCanvases().renderFrame(canvas);
    tearDownScene();
    const Frame565 expected = screen_test::reduceTo565(software);

    setCurrentDrawingPanel(screen_);
    buildScene();
    ASSERT_FALSE(HasFatalFailure());
    stepToHalfWay();
    windowCanvases().renderFrame(windowCanvases().canvasForWindow(mainWindow()));
    EXPECT_NE(dynamic_cast<TDrawingPanelTexture*>(transitions_[1]->target->cachePanel), nullptr);
    const Frame565 frame = screen_test::readGameFrame();
    testing_support::writePng("gui_skin_scene_software565", screen_test::expand565(expected).data(),
                              kGameWidth, kGameHeight, 4);
    testing_support::writePng("gui_skin_scene_gles", screen_test::expand565(frame).data(), kGameWidth,
                              kGameHeight, 4);

    const int compared = scene_test::expectAgreement(frame, expected, mayDiffer(software, expected));
    // Nearly all of the frame is compared: the skipped pixels are the edges only.
    EXPECT_GT(compared, kGameWidth * kGameHeight * 85 / 100);
}

}  // namespace
}  // namespace skin_scene_test

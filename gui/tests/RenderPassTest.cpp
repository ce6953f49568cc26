// The render pass under a restricted connection: unprotected controls (and what lies in them)
// are left out, protected ones drawn, and the restriction in force is asked once per pass, so
// that a change between frames shows at the next frame.
#include <gtest/gtest.h>

#include "graphics/DrawOperations.h"
#include "graphics/TDrawingPanelPort.h"
#include "gui/tests/GuiTestSupport.h"
#include "testing/ScopedSeam.h"

namespace render_pass_test {
namespace {

int restriction = 0;
int restrictionAsks = 0;

// The fixture's services, with the restriction value under the test's control.
class RestrictedServices final : public gui_test::RecordingServices {
public:
    int restrictionValue() override {
        ++restrictionAsks;
        return restriction;
    }
};

class RenderPass : public gui_test::GuiFixture {
protected:
    RenderPass() {
        restriction = 0;
        restrictionAsks = 0;
        previous_ = currentDrawingPanel();
        setCurrentDrawingPanel(&panel);
        Draw_Clip(0, 0, 100, 100);
        canvas->resize({0, 0}, {100, 100});
    }
    ~RenderPass() override { setCurrentDrawingPanel(previous_); }

    GuiControlProfile* filled(const char* name, ColorI colour) {
        GuiControlProfile* profile = addProfile(name);
        profile->opaque = true;
        profile->fillColor = colour;
        return profile;
    }
    GuiControl* add(GuiControl* parent, const char* name, int x, int y, int w, int h,
                    GuiControlProfile* profile, int protection) {
        GuiControl* c = addControl(parent, name, x, y, w, h, profile);
        c->protectionLevel = static_cast<uint8_t>(protection);
        return c;
    }
    // The whole canvas painted again.
    void frame() {
        canvas->addUpdateRect({0, 0, 100, 100});
        canvas->frameUpdate(true);
        canvas->renderFrame();
    }
    uint32_t pixel(int x, int y) {
        const uint8_t* p = panel.getPixels() + y * panel.getPitch() + x * panel.bytesPerPixel;
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }

    RestrictedServices restricted_;
    ScopedSeam<GuiClientServices> restrictedSeam_{restricted_};
    TDrawingPanelPixelBuffer panel{nullptr, 100, 100, 2, 0};
    TPanelInterface* previous_ = nullptr;
};

constexpr uint32_t kRed = 0xFF0000FFu, kGreen = 0x00FF00FFu, kBlue = 0x0000FFFFu, kNothing = 0;

TEST_F(RenderPass, RestrictedConnectionsDrawOnlyProtectedControlsAndFollowChangesBetweenFrames) {
    GuiControlProfile* red = filled("RedProfile", {255, 0, 0, 255});
    GuiControlProfile* green = filled("GreenProfile", {0, 255, 0, 255});
    GuiControlProfile* blue = filled("BlueProfile", {0, 0, 255, 255});
    // A protected panel holding an unprotected and a protected child, and an unprotected
    // control beside it with a protected child of its own.
    GuiControl* top = add(canvas, "top", 0, 0, 50, 50, red, 2);
    add(top, "open", 10, 10, 10, 10, blue, 0);
    add(top, "kept", 30, 30, 10, 10, green, 1);
    GuiControl* side = add(canvas, "side", 60, 60, 30, 30, blue, 0);
    add(side, "inside", 5, 5, 10, 10, green, 2);

    struct Step {
        int restriction;
        uint32_t open, kept, side, inside;
    };
    const Step steps[] = {
        {1, kRed, kGreen, kNothing, kNothing},
        {0, kBlue, kGreen, kBlue, kGreen},
        // Hidden again: the protected parent's fill covers the place of the unprotected child.
        {3, kRed, kGreen, kBlue, kGreen},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.restriction);
        restriction = s.restriction;
        restrictionAsks = 0;
        frame();
        EXPECT_EQ(pixel(5, 5), kRed);
        EXPECT_EQ(pixel(15, 15), s.open);
        EXPECT_EQ(pixel(35, 35), s.kept);
        EXPECT_EQ(pixel(62, 62), s.side);
        EXPECT_EQ(pixel(70, 70), s.inside);
        // Once for each of the canvas's children and once for each child loop begun outside a
        // pass: never once per control.
        EXPECT_LE(restrictionAsks, 4);
    }
}

TEST_F(RenderPass, ManyChildrenAskOncePerPass) {
    GuiControlProfile* red = filled("RedProfile", {255, 0, 0, 255});
    GuiControlProfile* blue = filled("BlueProfile", {0, 0, 255, 255});
    GuiControl* top = add(canvas, "top", 0, 0, 100, 100, red, 0);
    for (int i = 0; i < 50; ++i) {
        GuiControl* child = add(top, "child", (i % 10) * 10, (i / 10) * 10, 8, 8, blue, 0);
        add(child, "grandchild", 2, 2, 4, 4, red, 0);
    }
    frame();
    EXPECT_EQ(pixel(1, 1), kBlue);
    EXPECT_EQ(pixel(3, 3), kRed);
    EXPECT_EQ(pixel(9, 9), kRed);
    EXPECT_EQ(restrictionAsks, 2);
    // Outside a pass, a control drawn on its own asks for itself.
    restrictionAsks = 0;
    Draw_Clip(0, 0, 100, 100);
    top->renderWithEffects({0, 0});
    EXPECT_EQ(restrictionAsks, 2);
}

}  // namespace
}  // namespace render_pass_test

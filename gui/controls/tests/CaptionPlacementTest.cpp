// Where a button's caption lands in the picture, for each of the profile's justifications, on a
// text button (the profile look) and a bitmap button (its fill): the bounding box of the
// caption's pixels, drawn white on the software panel, sits in the middle of the button from top
// to bottom, and at its left edge, its middle or its right edge, within two pixels. The
// pictures go under $KELNO_TEST_PNG_DIR as gui_controls_caption_places.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "graphics/DrawOperations.h"
#include "graphics/TDrawingPanelPort.h"
#include "gui/controls/GuiBitmapButtonCtrl.h"
#include "gui/controls/GuiButtonCtrl.h"
#include "gui/tests/DrawingTestSupport.h"
#include "gui/tests/GuiTestSupport.h"
#include "testing/graphics/GlesFixture.h"

namespace caption_placement_test {
namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 120;

struct Box {
    int left = kWidth, top = kHeight, right = -1, bottom = -1;
};

class CaptionPlacement : public drawing_test::RecordedGuiFixture {
protected:
    CaptionPlacement() {
        profile = addProfile("CaptionProfile");
        profile->fontType = "Arial";
        profile->fontSize = 14;
        profile->fontColors[0] = {255, 255, 255, 255};
        // The bitmap button's fill: black, so only the caption is light.
        profile->fillColor = {0, 0, 0, 255};
    }

    // The caption's pixels inside the rectangle.
    Box captionBox(TDrawingPanelPixelBuffer& pixels, RectI rect) const {
        Box box;
        for (int y = rect.y; y < rect.y + rect.height; ++y) {
            for (int x = rect.x; x < rect.x + rect.width; ++x) {
                const uint8_t* p = pixels.getPixels() + y * pixels.getPitch() + x * pixels.bytesPerPixel;
                if (p[0] < 128) continue;
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
        }
        return box;
    }

    GuiControlProfile* profile = nullptr;
};

TEST_F(CaptionPlacement, EachJustificationOnATextButtonAndABitmapButton) {
    ASSERT_GT(profile->getTextWidth(TString("Games")), 0) << "no font for Arial";
    TDrawingPanelPixelBuffer pixels(nullptr, kWidth, kHeight, 2, 0);
    setCurrentDrawingPanel(&pixels);
    Draw_Clip(0, 0, kWidth, kHeight);
    const char* const justifications[] = {"left", "center", "right"};
    for (int justify = 0; justify < 3; ++justify) {
        profile->justify = justify;
        for (const bool bitmapButton : {false, true}) {
            SCOPED_TRACE(std::string(justifications[justify]) +
                         (bitmapButton ? " bitmap button" : " text button"));
            // Side by side, each in a row of its justification; sizes of the demo's buttons.
            const RectI rect{10 + (bitmapButton ? 150 : 0), 10 + 36 * justify, 120, 26};
            GuiButtonBaseCtrl* button = nullptr;
            if (bitmapButton) {
                button = new GuiBitmapButtonCtrl(TString("bitmapButton"));
            } else {
                button = new GuiButtonCtrl(TString("textButton"));
            }
            button->bounds = rect;
            button->setProfile(profile);
            button->setText(TString("Games"));
            canvas->addObject(button);
            button->onRender({rect.x, rect.y});

            const Box box = captionBox(pixels, rect);
            ASSERT_GE(box.right, 0) << "no caption";
            // Twice the middles: an odd size needs no rounding, and two pixels are four here.
            EXPECT_LE(std::abs(box.top + box.bottom + 1 - (2 * rect.y + rect.height)), 4)
                << "caption from y " << box.top << " to " << box.bottom;
            switch (justify) {
                case 0:
                    EXPECT_LE(box.left - rect.x, 2) << "caption from x " << box.left;
                    break;
                case 1:
                    EXPECT_LE(std::abs(box.left + box.right + 1 - (2 * rect.x + rect.width)), 4)
                        << "caption from x " << box.left << " to " << box.right;
                    break;
                default:
                    EXPECT_LE(rect.x + rect.width - 1 - box.right, 2) << "caption to x " << box.right;
                    break;
            }
            canvas->removeObject(button);
            delete button;
        }
    }
    testing_support::writePng("gui_controls_caption_places", pixels.getPixels(), kWidth, kHeight, 4);
    setCurrentDrawingPanel(&panel);
}

}  // namespace
}  // namespace caption_placement_test

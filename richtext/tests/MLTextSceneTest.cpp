// The view drawn on the software panel: a heading, a list, a link and a selection in a view
// inside a scroll control on a filled form, in a real font. The picture is written as
// richtext_view_scene.png under $KELNO_TEST_PNG_DIR (default /tmp/kelno-test-png/), and each
// part shows where the layout put it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/FrameTime.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TFont.h"
#include "richtext/GuiMLTextCtrl.h"
#include "richtext/THTMLLayout.h"
#include "richtext/tests/MLTextTestSupport.h"
#include "richtext/tests/SceneSupport.h"
#include "testing/ScopedSeam.h"
#include "testing/graphics/GlesFixture.h"

namespace mltext_scene_test {
namespace {

using namespace mltext_test;

// Draws a real page of markup into a software panel and checks the pixels against the layout's own
// item rectangles. The constructor restyles the shared fixture with a real font and a set of
// well-separated colours. The test then lays the text out with one frame, sets a selection, draws
// the form and saves the picture. Each check takes an item's position from the layout and counts
// the pixels there that match a colour, so it does not depend on fixed text positions.
constexpr int kWidth = 320, kHeight = 240;
constexpr ColorI kForm{236, 232, 214, 255};
constexpr ColorI kBody{40, 40, 40, 255};
constexpr ColorI kLink{0, 70, 230, 255};
constexpr ColorI kSelection{250, 170, 40, 255};

class MLTextScene : public MLTextFixture<GuiMLTextCtrl> {
protected:
    // The base fixture has already built the controls, so only their looks and sizes change here.
    // Font colours 4 and 5 get the same blue, so the link's pixels match whichever of the two it
    // is drawn with.
    MLTextScene() {
        profile->fontType = "DejaVu Sans";
        profile->fontSize = 13;
        profile->fontColors[0] = kBody;
        profile->fontColors[4] = kLink;
        profile->fontColors[5] = kLink;
        profile->fillColorHL = kSelection;
        profile->fontColors[1] = {255, 255, 255, 255};
        formProfile = fillProfile("MLSceneFormProfile", kForm.r, kForm.g, kForm.b);
        form->setProfile(formProfile);
        // The scroll control now covers 10..250 by 10..210, which leaves the form bare at (290,
        // 225), the point tested at the end.
        scroll->resize({10, 10}, {240, 200});
        control->resize({0, 0}, {220, 20});
    }
    ColorI pixel(TDrawingPanelPort& panel, int x, int y) { return scene_support::panelPixel(panel, x, y); }
    // Pixels of the rectangle (in the view's coordinates) that `test` accepts.
    template <class Test>
    int countIn(TDrawingPanelPort& panel, int x, int y, int w, int h, Test test) {
        int count = 0;
        // Only the corner is converted from view to canvas; width and height are taken over as
        // they are, one view unit to one pixel.
        const Point2I at = canvasPoint(x, y);
        for (int py = at.y; py < at.y + h; ++py) {
            for (int px = at.x; px < at.x + w; ++px) {
                // Pixels outside the panel are skipped, so an item lying partly off the picture
                // counts only its visible part.
                if (px >= 0 && py >= 0 && px < kWidth && py < kHeight)
                    count += test(pixel(panel, px, py)) ? 1 : 0;
            }
        }
        return count;
    }
    // Returns the first item that shows exactly this text, or null. A text the layout divided
    // among several items is not found, so callers ask for short pieces.
    const THTMLItem* itemShowing(const char* text) const {
        for (const THTMLLine* line = control->getLayout()->lines; line; line = line->next) {
            for (const THTMLItem* item = line->items; item; item = item->next) {
                if (std::string(item->shownCharacters(), size_t(item->shownLength())) == text) return item;
            }
        }
        return nullptr;
    }

    GuiControlProfile* formProfile = nullptr;

private:
    // Being a member, it is built after the base fixture with its fixed-metrics font but before
    // this constructor's body runs, and it is destroyed before the base.
    scene_support::RealFonts realFonts_;
};

// The tolerance is inclusive and applies to each channel on its own; alpha is not compared. With
// 2, a red of 236 accepts 234 to 238.
bool near(ColorI a, ColorI b, int tolerance = 12) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

TEST_F(MLTextScene, HeadingListLinkAndSelectionDrawWhereTheyWereLaidOut) {
    const std::string source =
        "<h2>Heading</h2><ul><li>first item<li>second item</ul>A <a href=\"next.html\">link</a> "
        "and some text to select, wrapping at the view's width.";
    setText(source);
    frame();
    // Selection offsets count bytes of the source with its tags, so the start is looked up in the
    // markup itself. The 9 added below is the length of "some text".
    const int from = int(source.find("some text"));
    control->hasSelection = true;
    control->selStart = from;
    control->selEnd = from + 9;

    TDrawingPanelPixelBuffer panel(nullptr, kWidth, kHeight, 2, 0);
    scene_support::drawForm(*form, panel, kWidth, kHeight);
    testing_support::writePanelPng("richtext_view_scene", panel, kWidth, kHeight);

    const THTMLItem* heading = itemShowing("Heading");
    const THTMLItem* second = itemShowing("second item");
    const THTMLItem* link = itemShowing("link");
    ASSERT_NE(heading, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(link, nullptr);
    EXPECT_GT(heading->ascent, second->ascent);
    EXPECT_GT(second->x, 0);
    ASSERT_NE(control->getLayout()->boxes, nullptr);

    // Body text at 40 passes, while the link's blue of 230, the selection's red of 250 and the
    // light form all fail on at least one channel.
    auto ink = [](ColorI c) { return c.r < 150 && c.g < 150 && c.b < 150; };
    EXPECT_GT(countIn(panel, heading->x, heading->y, heading->width, heading->ascent + heading->descent, ink),
              20);
    EXPECT_GT(countIn(panel, second->x, second->y, second->width, second->ascent + second->descent, ink), 10);
    // A tolerance of 60 also takes in glyph edges blended with the background. Body text still
    // fails, since its blue of 40 is far from 230.
    EXPECT_GT(countIn(panel, link->x, link->y, link->width, link->ascent + link->descent + 2,
                      [](ColorI c) { return near(c, kLink, 60) && c.b > c.r + 60; }),
              5);
    // The selection's fill under "some text".
    int selected = 0;
    // "some text" need not be an item of its own, so the rectangles of all items are searched and
    // the colour alone picks out the selected part.
    for (const THTMLLine* line = control->getLayout()->lines; line; line = line->next) {
        for (const THTMLItem* item = line->items; item; item = item->next) {
            selected += countIn(panel, item->x, item->y, item->width, item->ascent + item->descent,
                                [](ColorI c) { return near(c, kSelection); });
        }
    }
    EXPECT_GT(selected, 50);
    // The form's fill beside the scroll control.
    EXPECT_TRUE(near(pixel(panel, 290, 225), kForm, 2));
}

}  // namespace
}  // namespace mltext_scene_test

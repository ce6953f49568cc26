// The rich-text controls drawn on the software panel at the 480 x 320 canvas: a view in a scroll
// control (a heading, a bulleted list, a link, a selection and an image with alt text) above an
// editor showing its raw text with its cursor, in a real font (DejaVu Sans through fontconfig).
// Checked at points taken from the layouts and written as richtext_scene.png under
// $KELNO_TEST_PNG_DIR.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TFont.h"
#include "gui/GuiCanvas.h"
#include "gui/controls/GuiScrollCtrl.h"
#include "gui/tests/GuiTestSupport.h"
#include "richtext/GuiMLTextCtrl.h"
#include "richtext/GuiMLTextEditCtrl.h"
#include "richtext/THTMLLayout.h"
#include "testing/graphics/GlesFixture.h"
#include "testing/graphics/MemoryBitmaps.h"

namespace richtext_scene_test {
namespace {

using testing_support::MemoryBitmaps;

// The fixture builds both the canvas and the software panel at this size, so a control's canvas
// position is also the panel pixel that a check reads.
constexpr int kWidth = 480;
constexpr int kHeight = 320;
// Colours are written as 0xRRGGBB, the form rgbAt() gives back. They all differ, so the colour of
// one pixel tells which part of the scene painted it.
constexpr uint32_t kBackground = 0xDCE2E8, kPage = 0xFFFFFF, kSelection = 0x3060C0, kPicture = 0xE08020,
                   kCursor = 0xD01010, kEditorFill = 0xF4F0E0, kBullet = 0x204060;
// Both frames are in canvas coordinates and end at x = 320. The scroll control covers rows 16 to
// 195 and the editor starts at 212, so background shows between them and to their right.
constexpr RectI kScrollFrame{20, 16, 300, 180};
constexpr RectI kEditorFrame{20, 212, 300, 92};
const char* const kFace = "DejaVu Sans";

const char* const kMarkup =
    "<h1>Rich text</h1>"
    "<ul><li>a heading above</li><li>a list of two</li></ul>"
    "Visit <a href=\"http://example.org/\">the site</a> or look at "
    "<img src=\"scene-picture.png\" alt=\"a picture\"> this picture.";
const char* const kTyped = "Typed <b>raw</b> &amp; text\n    indented line";

// The narrowing casts keep the low byte after each shift: 0xE08020 gives red 224, green 128 and
// blue 32, with full alpha.
ColorI colour(uint32_t rgb) {
    return {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
}

uint32_t rgbAt(TDrawingPanelPort& panel, int x, int y) {
    return testing_support::panelRgbAt(panel, x, y);
}

// Swaps the process-wide drawing state (font lookup, font and image caches, transforms, current
// panel) for the scene's own while a test lives. A test calls buildScene() first and draw() after
// it; the control pointers are null until then.
class RichTextScene : public gui_test::GuiFixture {
protected:
    RichTextScene() {
        savedLookup_ = systemFontLookup;
        // The lookup is replaced before the fonts are cleared, so a font asked for from here on is
        // found through fontconfig and not taken from an earlier test's cache.
        systemFontLookup = findSystemFontFile;
        clearFonts();
        clearTransforms();
        clearColorTransforms();
        images_.add("scene-picture.png", MemoryBitmaps::solid(24, 16, MemoryBitmaps::opaque(kPicture)));
        // Doubling the coordinates puts the centre between pixels 3 and 4. Pixel (1,2) gives 25 +
        // 9 = 34 and is inside; (0,3) gives 49 + 1 = 50 and is already outside. That leaves 32
        // opaque pixels with a transparent rim.
        images_.add("gui_htmllist_disc.png", MemoryBitmaps::rgba(8, 8, [](int x, int y) {
                        const int dx = 2 * x - 7, dy = 2 * y - 7;
                        return dx * dx + dy * dy <= 49 ? MemoryBitmaps::opaque(kBullet) : 0u;
                    }));
        saved_ = currentDrawingPanel();
        setCurrentDrawingPanel(&panel_);
    }
    ~RichTextScene() override {
        // The controls go first, while the panel, images and fonts they were drawn with still
        // exist. The global panel pointer must then be put back before the members are destroyed,
        // or it would point to a dead panel_.
        canvas->clearControls();
        setCurrentDrawingPanel(saved_);
        clearImageCache();
        // Cleared before the old lookup returns, so fonts loaded through this scene's lookup do
        // not stay cached for the next test.
        clearFonts();
        systemFontLookup = savedLookup_;
        clearColorTransforms();
    }

    // The scroll control, view and editor share this look and differ only in name and fill. With
    // no border, the checks can add layout positions directly to a control's corner.
    GuiControlProfile* textProfile(const char* name, uint32_t fill) {
        GuiControlProfile* p = addProfile(name, true, true);
        p->opaque = true;
        p->fillColor = colour(fill);
        p->fontType = kFace;
        p->fontSize = 13;
        p->lineSpacing = 2;
        p->fontColors[0] = {20, 24, 32, 255};
        p->fontColors[1] = {255, 255, 255, 255};
        p->fillColorHL = colour(kSelection);
        p->cursorColor = colour(kCursor);
        p->borderThickness = 0;
        return p;
    }

    // Builds the tree from the outside in, sets the texts and runs a frame update, and only then
    // sets the selection and cursor, which are positions in those texts. The second update comes
    // after these changes and before draw().
    void buildScene() {
        canvas->resize({0, 0}, {kWidth, kHeight});
        GuiControl* content = addControl(nullptr, "content", 0, 0, kWidth, kHeight);
        GuiControlProfile* back = addProfile("SceneBackground");
        back->opaque = true;
        back->fillColor = colour(kBackground);
        content->setProfile(back);
        canvas->setContentControl(content);

        scroll = new GuiScrollCtrl(TString("scroll"));
        GuiControlProfile* scrollLook = textProfile("SceneScroll", kPage);
        scroll->setProfile(scrollLook);
        scroll->hScrollBarMode = GuiScrollCtrl::kAlwaysOff;
        scroll->vScrollBarMode = GuiScrollCtrl::kAlwaysOff;
        view = new GuiMLTextCtrl(TString("view"));
        view->setProfile(textProfile("SceneView", kPage));
        // The width is 300 - 12 = 288, a margin of 6 on both sides. The height of 20 is only a
        // start: the checks look for pixels further down, so the view's text must not be cut
        // there.
        view->resize({6, 6}, {kScrollFrame.width - 12, 20});
        scroll->addObject(view);
        content->addObject(scroll);
        scroll->resize({kScrollFrame.x, kScrollFrame.y}, {kScrollFrame.width, kScrollFrame.height});

        editor = new GuiMLTextEditCtrl(TString("editor"));
        editor->setProfile(textProfile("SceneEditor", kEditorFill));
        content->addObject(editor);
        editor->resize({kEditorFrame.x, kEditorFrame.y}, {kEditorFrame.width, kEditorFrame.height});

        view->setText(kMarkup, int32_t(std::strlen(kMarkup)));
        editor->setText(kTyped, int32_t(std::strlen(kTyped)));
        canvas->frameUpdate(true);
        // "the site" selected, the editor focused with its cursor after "raw".
        const int32_t site = int32_t(std::string(kMarkup).find("the site"));
        // Selection positions count bytes of the markup source, tags included. "the site" has 8
        // bytes, so selEnd lies just past its last one.
        view->hasSelection = true;
        view->selStart = site;
        view->selEnd = site + 8;
        editor->makeFirstResponder();
        // The editor's text is raw, so the tags count as characters: "</b>" starts at offset 12,
        // right after "raw".
        editor->setCursorPosition(int32_t(std::string(kTyped).find("</b>")));
        canvas->frameUpdate(true);
    }

    void draw() {
        // The clip is opened to the whole canvas first, so a narrower one left over cannot cut off
        // part of the frame.
        Draw_Clip(0, 0, kWidth, kHeight);
        canvas->repaint(true);
        canvas->renderFrame();
    }

    TDrawingPanelPixelBuffer panel_{nullptr, kWidth, kHeight, 2, 0};
    MemoryBitmaps images_;
    // Plain pointers set by buildScene(). The controls are handed to the tree with addObject(),
    // and this class does not delete them itself.
    GuiScrollCtrl* scroll = nullptr;
    GuiMLTextCtrl* view = nullptr;
    GuiMLTextEditCtrl* editor = nullptr;

private:
    // Values found by the constructor, kept only for the destructor to put back.
    TPanelInterface* saved_ = nullptr;
    SystemFontLookup savedLookup_ = nullptr;
};

// The item that shows source position `at`, or null.
const THTMLItem* itemAt(const THTMLLayout* layout, int32_t at) {
    // Walks the lines and their items in order and returns the first match. A position that no
    // item covers, as may happen inside a tag, gives null, so callers must check the result.
    for (const THTMLLine* line = layout->lines; line; line = line->next) {
        for (const THTMLItem* item = line->items; item; item = item->next) {
            // The end is exclusive: where one item ends at the position the next one starts, only
            // the next one matches, and an empty item never does.
            if (at >= item->getStart() && at < item->getEnd()) return item;
        }
    }
    return nullptr;
}

TEST_F(RichTextScene, AViewInAScrollControlAboveAnEditorWithItsCursor) {
    buildScene();
    draw();
    // Written before the first check, so the picture is there to look at even when an assertion
    // ends the test early.
    testing_support::writePanelPng("richtext_scene", panel_, kWidth, kHeight);

    const THTMLLayout* layout = view->getLayout();
    ASSERT_NE(layout->lines, nullptr);
    // Layout positions count from the view's corner, which is (26, 22) on the panel: the scroll
    // frame's corner plus the view's offset of 6.
    const Point2I viewAt{kScrollFrame.x + 6, kScrollFrame.y + 6};

    // The heading's line is taller than the list's.
    ASSERT_NE(layout->lines->next, nullptr);
    EXPECT_GT(layout->lines->height, layout->lines->next->height + 4);

    // The picture where its box lies, its alt text kept for the hint.
    const THTMLBox* picture = nullptr;
    for (const THTMLBox* box = layout->boxes; box; box = box->next) {
        if (box->alt == "a picture") picture = box;
    }
    ASSERT_NE(picture, nullptr);
    EXPECT_GE(picture->width, 24) << "the image and its spacing";
    // Sampled at the middle of the box because the box may include spacing around the image. The
    // image is one solid colour, so an exact match holds wherever inside it the point falls.
    EXPECT_EQ(rgbAt(panel_, viewAt.x + picture->x + picture->width / 2,
                    viewAt.y + picture->y + picture->height / 2),
              kPicture);

    // The selection's fill behind "the site": its top row, above the glyphs.
    const std::string markup = kMarkup;
    // One byte past the start is still within the shown words, so the item found is the link's
    // text and not the one before it.
    const THTMLItem* site = itemAt(layout, int32_t(markup.find("the site")) + 1);
    ASSERT_NE(site, nullptr);
    const THTMLLine* siteLine = layout->lines;
    // The item's y decides its line: the one whose rows, from y up to but not including y +
    // height, contain it. If none does, the loop ends at null and the assertion below stops the
    // test.
    while (siteLine && !(siteLine->y <= site->y && site->y < siteLine->y + siteLine->height))
        siteLine = siteLine->next;
    ASSERT_NE(siteLine, nullptr);
    EXPECT_EQ(rgbAt(panel_, viewAt.x + site->x + 2, viewAt.y + siteLine->y), kSelection);

    // A bullet beside the first item.
    int bulletPixels = 0;
    // Counts exact matches in an area 120 wide and 80 high at the view's corner. One disc has 32
    // opaque pixels, so asking for more than 10 shows that a bullet was drawn without fixing its
    // exact place.
    for (int y = viewAt.y; y < viewAt.y + 80; ++y) {
        for (int x = viewAt.x; x < viewAt.x + 120; ++x) bulletPixels += rgbAt(panel_, x, y) == kBullet;
    }
    EXPECT_GT(bulletPixels, 10);

    // The editor shows its raw text and its cursor in the cursor colour, one pixel wide.
    EXPECT_EQ(std::string(editor->getLayout()->lines->items->shownCharacters(), 5), "Typed");
    // getCursorRect() fills these in the editor's own coordinates, so the frame's corner is added
    // below. The colour it returns is not used, since the check reads the painted pixel.
    Point2I top, bottom;
    ColorI ignored;
    editor->getCursorRect(top, bottom, ignored);
    const int cx = kEditorFrame.x + top.x, cy = kEditorFrame.y + (top.y + bottom.y) / 2;
    EXPECT_EQ(rgbAt(panel_, cx, cy), kCursor);
    EXPECT_NE(rgbAt(panel_, cx + 2, kEditorFrame.y + bottom.y + 3), kCursor);
    // Sized to its two lines by the reflow, filled to its right edge.
    EXPECT_EQ(editor->bounds.height, editor->getLayout()->contentHeight);
    EXPECT_EQ(
        rgbAt(panel_, kEditorFrame.x + kEditorFrame.width - 4, kEditorFrame.y + editor->bounds.height - 2),
        kEditorFill);
    // A point right of both frames, which end at x = 320, so only the content control's fill can
    // be here.
    EXPECT_EQ(rgbAt(panel_, 400, 100), kBackground);
}

}  // namespace
}  // namespace richtext_scene_test

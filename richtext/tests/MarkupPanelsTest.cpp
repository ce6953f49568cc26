// One laid-out document (a heading and body text in two sizes of a real font, a link, a
// selection, a rule and an image with text beside it, on a background) drawn on the software
// panel and on the headless GLES screen: the two pictures agree within one 5-6-5 step per
// channel, glyph edges excepted on at most 0.1 % of the pixels, and the picture shows each part
// where the layout put it. Both pictures are written under $KELNO_TEST_PNG_DIR
// (default /tmp/kelno-test-png/) as markup_panels_software.png and markup_panels_gl.png.
#include <gtest/gtest.h>

#include <string>

#include "graphics/DrawOperations.h"
#include "graphics/FrameTime.h"
#include "graphics/TFont.h"
#include "graphics/tests/ScreenTestSupport.h"
#include "gui/GuiControlProfile.h"
#include "richtext/LayoutServices.h"
#include "richtext/THTMLLayout.h"
#include "testing/ScopedSeam.h"
#include "testing/graphics/MemoryBitmaps.h"

namespace markup_panels_test {

namespace {

using namespace screen_test;
using testing_support::MemoryBitmaps;

const char* const kFace = "DejaVu Sans";
// The line ends in build() are byte offsets into this text: "Body" starts at byte 8 and "Beside"
// at 41. New wording has to move them too.
const std::string kSource = "Heading Body text and a link, then more. Beside the picture.";
constexpr Point2I kOrigin{12, 10};
constexpr ColorI kBackground{236, 232, 214, 255};
constexpr ColorI kHeadingColour{20, 30, 110, 255};
constexpr ColorI kBodyColour{40, 40, 40, 255};
constexpr ColorI kLinkColour{0, 70, 230, 255};
constexpr ColorI kSelectionFill{250, 170, 40, 255};

// Keeps the top 5, 6 and 5 bits and drops alpha, so a colour compares with a frame's pixel:
// kBackground {236, 232, 214} gives 29, 58 and 26, packed as 0xEF5A.
uint16_t to565(ColorI c) {
    return uint16_t((c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3));
}

// Builds the document through the layout's own operations instead of parsing markup. Both panels
// then draw the same lines, items and boxes, and a difference between the pictures comes from the
// drawing.
class MarkupPanels : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (HasFatalFailure()) return;
        savedLookup_ = systemFontLookup;
        savedFrameTime_ = frameTime;
        // kFace needs a real font file. Fonts are cleared here and again in TearDown(), so that
        // none loaded under one lookup is left for the other.
        systemFontLookup = findSystemFontFile;
        clearFonts();
        // A fixed time keeps the two renders, made one after the other, from seeing different
        // clocks.
        frameTime = 1000.0;
        // Four flat quadrants, drawn at its own size so that neither panel filters it.
        images.add("pic.png", MemoryBitmaps::rgb(32, 32, [](int x, int y) {
                       return x < 16 ? (y < 16 ? 0xC03020FFu : 0x30A040FFu)
                                     : (y < 16 ? 0x2040C0FFu : 0xE0C020FFu);
                   }));
        profile.lineSpacing = 2;
        profile.fillColorHL = kSelectionFill;
        profile.fontColors[1] = {255, 255, 255, 255};
        build();
    }
    void TearDown() override {
        // Emptied while the fonts and services it was built with are still in place; the globals
        // go back afterwards.
        layout.clear();
        clearFonts();
        systemFontLookup = savedLookup_;
        frameTime = savedFrameTime_;
        ScreenTest::TearDown();
    }

    // Makes the new style current for the runs that follow and links it into layout.styles;
    // nothing here deletes it. Both link colours are equal, so the link's ink is the same
    // whichever is drawn.
    THTMLStyle* style(int size, const char* letters, ColorI colour) {
        auto* s = new THTMLStyle(nullptr);
        s->setFont(kFace, size);
        s->setFontStyle(letters);
        s->textColor = colour;
        s->linkColor = kLinkColour;
        s->linkColorHL = kLinkColour;
        s->nextStyle = layout.styles;
        layout.styles = s;
        layout.style = s;
        return s;
    }
    // Queues the next occurrence of the piece from parsePos on and moves parsePos behind it. After
    // "Heading" parsePos is 7, so "Body text and a " is found at 8 and the blank between them is
    // in no item. A failed assertion leaves this function, not the test.
    void run(const char* piece) {
        const auto at = kSource.find(piece, size_t(layout.parsePos));
        ASSERT_NE(at, std::string::npos) << piece;
        const int length = int(std::char_traits<char>::length(piece));
        layout.addPendingItem(int(at), length);
        layout.parsePos = int(at) + length;
    }
    void build() {
        layout.setProfile(&profile);
        layout.setText(kSource.data(), int(kSource.size()));
        layout.setExtent({440, 0});
        layout.resetGeometry();
        layout.align = new THTMLAlignNode();
        layout.hasBackground = true;
        layout.bgColor = kBackground;

        style(22, "b", kHeadingColour);
        run("Heading");
        layout.flushPending();
        layout.endLine(8);

        THTMLStyle* body = style(12, "", kBodyColour);
        run("Body text and a ");
        THTMLLink* link = layout.addLinkRecord();
        layout.currentLink = link;
        run("link");
        layout.currentLink = nullptr;
        layout.style = body;
        run(", then more.");
        layout.trimTrailingBlanks();
        layout.flushPending();
        layout.endLine(41);

        layout.addRuleLine(2);

        // The zero size leaves the picture at its own 32 x 32, and {5, 0} is the space around it.
        // The box has to come before the text, which then starts to its right.
        layout.addImageBox("pic.png", "", 41, {0, 0}, {5, 0}, "");
        run("Beside the picture.");
        layout.parsePos = int(kSource.size());
        layout.flushPending();
        layout.endLine(layout.parsePos);
        // A reflow would lay kSource out as plain markup and lose the styles, link and image made
        // by hand.
        layout.dirty = false;

        // "text and" selected.
        const int from = int(kSource.find("text and"));
        layout.setSelection(true, from, from + 8);
    }
    // The full clip replaces one left by earlier drawing. The panel is unset afterwards because
    // the software one is a local of the test.
    void renderOn(TPanelInterface* panel) {
        setCurrentDrawingPanel(panel);
        Draw_Clip(0, 0, kGameWidth, kGameHeight);
        layout.render(kOrigin);
        setCurrentDrawingPanel(nullptr);
    }

    // Compares an item's whole text, so a run that was wrapped or split gives null and fails the
    // test's assertions instead of being measured in part.
    const THTMLItem* itemShowing(const char* text) const {
        for (const THTMLLine* line = layout.lines; line; line = line->next) {
            for (const THTMLItem* item = line->items; item; item = item->next) {
                if (std::string(item->shownCharacters(), size_t(item->shownLength())) == text) return item;
            }
        }
        return nullptr;
    }
    // Pixels in the item's rectangle (x, y, width, its ascent + descent) that `test` accepts.
    template <class Test>
    int countIn(const Frame565& frame, const THTMLItem* item, Test test) const {
        int count = 0;
        for (int y = kOrigin.y + item->y; y < kOrigin.y + item->y + item->ascent + item->descent; ++y) {
            for (int x = kOrigin.x + item->x; x < kOrigin.x + item->x + item->width; ++x) {
                if (x >= 0 && y >= 0 && x < kGameWidth && y < kGameHeight)
                    count += test(frame[size_t(y) * kGameWidth + x]);
            }
        }
        return count;
    }
    static uint16_t at(const Frame565& frame, int x, int y) { return frame[size_t(y) * kGameWidth + x]; }
    void writeFrame(const std::string& name, const Frame565& frame) {
        const std::vector<uint8_t> rgba = expand565(frame);
        testing_support::writePng(name, rgba.data(), kGameWidth, kGameHeight, 4);
    }

    MemoryBitmaps images;
    // The layout keeps a pointer to the profile, so it is declared after it and destroyed first.
    GuiControlProfile profile;
    THTMLLayout layout;

private:
    ScopedSeam<RichTextLayoutServices> services_;
    SystemFontLookup savedLookup_ = nullptr;
    double savedFrameTime_ = 0;
};

TEST_F(MarkupPanels, SoftwareAndScreenAgreeAndShowEachPartWhereTheLayoutPutIt) {
    const THTMLItem* heading = itemShowing("Heading");
    const THTMLItem* link = itemShowing("link");
    const THTMLItem* beside = itemShowing("Beside the picture.");
    ASSERT_NE(heading, nullptr);
    ASSERT_NE(link, nullptr);
    ASSERT_NE(beside, nullptr);
    ASSERT_NE(layout.boxes, nullptr);
    const THTMLLine* rule = nullptr;
    for (const THTMLLine* line = layout.lines; line; line = line->next) {
        if (line->kind) rule = line;
    }
    ASSERT_NE(rule, nullptr);

    TDrawingPanelPixelBuffer software(nullptr, kGameWidth, kGameHeight, 2, 0);
    renderOn(&software);
    const Frame565 expected = reduceTo565(software);
    renderOn(screen);
    const Frame565 frame = readGameFrame();
    // Written before the frames are compared, so that a failing run still leaves both pictures to
    // look at.
    writeFrame("markup_panels_software", expected);
    writeFrame("markup_panels_gl", frame);

    expectFramesAgree(frame, expected);

    // The picture is not blank: the background at the corner, the heading's ink, the link's
    // colour (and its underline), the rule's grey across the width, the image's quadrants beside
    // the text, the selection's fill under "text and".
    const Frame565* pictures[] = {&expected, &frame};
    for (const Frame565* picture : pictures) {
        SCOPED_TRACE(picture == &frame ? "GL" : "software");
        // This pixel lies above and left of kOrigin: the background has to reach beyond the text's
        // own area.
        EXPECT_FALSE(differs(at(*picture, 2, 2), to565(kBackground)));
        EXPECT_GT(countIn(*picture, heading, [](uint16_t p) { return !differs(p, to565(kHeadingColour)); }),
                  40);
        EXPECT_GT(countIn(*picture, link, [](uint16_t p) { return !differs(p, to565(kLinkColour)); }), 10);
        // The rule is kind rows thick and centred in its line's height plus spacing: a height of
        // 10, a spacing of 2 and a kind of 2 would put it 5 rows below the line's top.
        const int ruleY = kOrigin.y + rule->y + (rule->height + profile.lineSpacing - rule->kind) / 2;
        for (int x : {kOrigin.x, kOrigin.x + 200, kOrigin.x + layout.wrapWidth - 1}) {
            EXPECT_FALSE(differs(at(*picture, x, ruleY), to565({64, 64, 64, 255}))) << x;
        }
        EXPECT_FALSE(differs(at(*picture, kOrigin.x + layout.wrapWidth, ruleY), to565(kBackground)));
        const THTMLBox* box = layout.boxes;
        const int imageX = kOrigin.x + box->hspace + box->x, imageY = kOrigin.y + box->vspace + box->y;
        // In a 32 pixel picture, 4 and 28 fall well inside opposite quadrants, so a flipped image
        // fails.
        EXPECT_FALSE(differs(at(*picture, imageX + 4, imageY + 4), to565({0xC0, 0x30, 0x20, 255})));
        EXPECT_FALSE(differs(at(*picture, imageX + 28, imageY + 28), to565({0xE0, 0xC0, 0x20, 255})));
        EXPECT_GT(kOrigin.x + beside->x, imageX + 32);
        const THTMLItem* body = itemShowing("Body text and a ");
        ASSERT_NE(body, nullptr);
        const int selectedX = kOrigin.x + body->x + body->style->getTextWidth("Body ", 5);
        // The second line is the body text. Its height plus 1 is the lower of the two spacing
        // rows, under the glyphs, so the probes meet fill or background and no ink.
        const int bandBottom = kOrigin.y + layout.lines->next->y + layout.lines->next->height + 1;
        EXPECT_FALSE(differs(at(*picture, selectedX + 1, bandBottom), to565(kSelectionFill)));
        EXPECT_FALSE(differs(at(*picture, selectedX - 2, bandBottom), to565(kBackground)));
    }
}

}  // namespace

}  // namespace markup_panels_test

// The text list's cells and drawing: following a scroll control's inner width, measured cells
// kept right as rows come, go and change, text columns (clipped, hidden, cut off), the colours
// of each row state with and without a skin, images and blinking icons.
#include <gtest/gtest.h>

#include <algorithm>

#include "display/TDrawingPanel.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/hooks.h"
#include "gui/TGUIStyle.h"
#include "gui/controls/GuiScrollCtrl.h"
#include "gui/shell/tests/TextListTestSupport.h"
#include "gui/tests/SceneTestSupport.h"
#include "testing/ControllableClock.h"
#include "testing/graphics/MemoryBitmaps.h"

namespace text_list_test {
namespace {

// Tests build a list with makeList, draw it either whole through draw or one cell at a time
// through drawCell, and then read the calls the recording panel kept. The picture test at the end
// swaps in a software panel and reads pixels instead.
class TextListView : public ListFixture {
protected:
    // A 200 x 150 scroll control at (20, 10) without a border; its bars only when needed.
    GuiScrollCtrl* makeScroll() {
        GuiControlProfile* scrollProfile = addProfile("ScrollProfile");
        scrollProfile->borderThickness = 0;
        auto* scroll = new GuiScrollCtrl(TString("scroll"));
        // With no border and both bars off, nothing takes room from the rows, so list positions
        // can be counted straight from (20, 10) and widths from 200.
        scroll->bounds = {20, 10, 200, 150};
        scroll->clientBounds = {0, 0, 200, 150};
        scroll->setProfile(scrollProfile);
        scroll->hScrollBarMode = GuiScrollCtrl::kAlwaysOff;
        scroll->vScrollBarMode = GuiScrollCtrl::kAlwaysOff;
        canvas->addObject(scroll);
        return scroll;
    }
    // Icons are left out, so this holds only while the icon is no higher than the text.
    // MeasuredCellsFollowTheWidestRow writes out its own formula once it sets a 40 high icon.
    int cellHeight() { return std::max(0, profile->getTextHeight()) + profile->lineSpacing; }

    // The calls of one drawing of the list at its place.
    std::vector<PanelCall> draw(GuiTextListCtrl* list) {
        // Calls left from building the list or an earlier drawing would otherwise be counted with
        // this one. The clip is set after the clear, so each drawing starts from the full 480 x
        // 320 area.
        panel.clear();
        Draw_Clip(0, 0, 480, 320);
        const Point2D at = list->localToGlobal({0, 0}, true, false);
        list->onRender({int(at.x), int(at.y)});
        return panel.calls;
    }
    std::vector<PanelCall> texts(GuiTextListCtrl* list) { return callsNamed(draw(list), "drawText"); }
};

// The text colour and fill of a drawn row, as bytes.
struct Look {
    // -1 stands for "no such call". A colour byte lies in 0 to 255, so it can't be mistaken for a
    // drawn colour.
    int text = -1;
    int fill = -1;
};

// Calls and effects run in parallel: effects[i] belongs to calls[i]. A later call overwrites an
// earlier one, so the result is the last text and the last rectangle drawn. Channels are
// fractions, and adding 0.5 before the cast rounds them back: 20/255 becomes 20 and not 19.
Look lookOf(const std::vector<PanelCall>& calls, const std::vector<drawing_test::Effect>& effects) {
    Look look;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].operation == "drawText") look.text = int(calls[i].values[4] * 255 + 0.5);
        if (calls[i].operation == "drawRectangle") look.fill = int(effects[i].r * 255 + 0.5);
    }
    return look;
}

TEST_F(TextListView, OneColumnFollowsTheScrollControlsInnerWidth) {
    GuiScrollCtrl* scroll = makeScroll();
    GuiTextListCtrl* list = makeList("list", scroll, 0, 0);
    fill(list, {{1, "a"}, {2, "b"}});
    // The width is read from the control and not written as a number, so the checks below test
    // that the list agrees with its parent whatever that parent answers.
    const int inner = scroll->getInnerWidth();
    ASSERT_GT(inner, 0);
    EXPECT_EQ(list->cellSize.x, inner);
    EXPECT_EQ(list->bounds.width, inner);
    EXPECT_EQ(list->cellSize.y, cellHeight());
    EXPECT_EQ(list->bounds.height, 2 * cellHeight());

    // Going from 200 to 260 adds 60 to the inner width, and the list must follow without being
    // told.
    scroll->resize({20, 10}, {260, 150});
    EXPECT_EQ(scroll->getInnerWidth(), inner + 60);
    EXPECT_EQ(list->cellSize.x, inner + 60);
    EXPECT_EQ(list->bounds.width, inner + 60);

    GuiTextListCtrl* shifted = makeList("shifted", scroll, 10, 0);
    shifted->addEntry(1, "a");
    // A list that doesn't start at the left edge gets what remains to its right: inner + 60 after
    // the resize, less its own x of 10.
    EXPECT_EQ(shifted->cellSize.x, inner + 50);
    // Nothing gives the list another width.
    shifted->resize({10, 0}, {5, 40});
    // Of the asked 5 x 40 only the height is taken; the width stays tied to the scroll control.
    EXPECT_EQ(shifted->bounds.width, inner + 50);
    EXPECT_EQ(shifted->bounds.height, 40);
}

TEST_F(TextListView, MeasuredCellsFollowTheWidestRow) {
    GuiTextListCtrl* list = makeList("list");
    list->fitParentWidth = false;
    // The rule under test: the widest text, at least 1, plus the icon width and 8. It measures
    // with the profile as it is at the time of the call, so it follows a later change of font or
    // icon.
    auto expected = [&](std::initializer_list<const char*> texts) {
        int widest = 1;
        for (const char* t : texts) widest = std::max(widest, textWidth(t));
        return widest + list->iconWidth + 8;
    };
    // If the font measured nothing, every text would fall to the minimum of 1 and the checks below
    // would pass without telling the rows apart.
    ASSERT_GT(textWidth("short"), 0) << "the test font measures nothing";
    list->addEntry(1, "short");
    EXPECT_EQ(list->cellSize.x, expected({"short"}));
    list->addEntry(2, "a much longer row");
    list->addEntry(3, "mid length");
    EXPECT_EQ(list->cellSize.x, expected({"a much longer row"}));
    EXPECT_EQ(list->bounds.width, list->cellSize.x);

    // The widest row leaves, shrinks, or another grows past it.
    list->removeEntry(1);
    // removeEntry takes a row index, not an id: row 1 was the long text with id 2. Ids 1 and 3
    // remain, now as rows 0 and 1.
    EXPECT_EQ(list->cellSize.x, expected({"short", "mid length"}));
    list->getRow(1)->setTextFromScript("mid");
    EXPECT_EQ(list->cellSize.x, expected({"short", "mid"}));
    list->getRow(0)->setTextFromScript("short, now the longest of them all");
    EXPECT_EQ(list->cellSize.x, expected({"short, now the longest of them all"}));
    // setEntryText goes by id, unlike getRow: id 3 is row 1 here. Shortening a row that isn't the
    // widest must leave the cell as it is.
    list->setEntryText(3, "x");
    EXPECT_EQ(list->cellSize.x, expected({"short, now the longest of them all"}));
    // Id 1 is row 0, the widest. Once it shrinks the width has to come from the rows that are
    // left, not from a remembered maximum.
    list->setEntryText(1, "y");
    EXPECT_EQ(list->cellSize.x, expected({"x", "y"}));

    // A new font is measured again, though no row changed.
    profile->fontSize = 20;
    // The texts are the same but their widths are not, so widths kept from the 12 point font must
    // not be used again.
    list->updateSize();
    EXPECT_EQ(list->cellSize.x, expected({"x", "y"}));
    EXPECT_EQ(list->cellSize.y, cellHeight());

    // Icons widen the cell by their width and may make it higher.
    list->setIconSize(30, 40);
    list->updateSize();
    EXPECT_EQ(list->cellSize.x, expected({"x", "y"}));
    // The higher of icon and text decides, and the line spacing comes on top: with text lower than
    // 40 this is 40 + 2 = 42.
    EXPECT_EQ(list->cellSize.y, std::max(40, profile->getTextHeight()) + profile->lineSpacing);
    list->clearRows();
    // Without rows the text part falls back to its minimum of 1, giving 39.
    EXPECT_EQ(list->cellSize.x, 1 + 30 + 8);
}

TEST_F(TextListView, WithoutAProfileNothingIsMeasuredOrDrawn) {
    // makeList would set a profile, so the list is made by hand. It gets no parent either, which
    // is why the test deletes it itself.
    auto* list = new GuiTextListCtrl(TString("bare"));
    list->fitParentWidth = false;
    // A size that no measuring would be expected to give: finding it unchanged after addEntry
    // shows that nothing was measured.
    list->cellSize = {33, 11};
    list->addEntry(1, "text");
    EXPECT_EQ(list->cellSize.x, 33);
    EXPECT_EQ(list->getRowWidth("text"), 1);
    panel.clear();
    // Selected and hovered would each call for a fill, so this is the case with the most to draw.
    list->drawCell({0, 0}, {0, 0}, true, true);
    EXPECT_TRUE(panel.calls.empty());
    delete list;
}

TEST_F(TextListView, TextColumns) {
    GuiTextListCtrl* list = makeList("list", nullptr, 0, 0);
    list->fitParentWidth = false;
    // Two columns, at 0 and 150 from the start of the text area. The row below has three pieces,
    // so its third has no column to go in.
    list->setColumnsText("0,150");
    list->clipColumnText = true;
    list->addEntry(1, "first column, long enough to pass x 150 of the text area\tsecond\tthird");
    // Measured over the columns shown: the last column's piece from its offset.
    EXPECT_EQ(list->getRowWidth(list->getRow(0)->text),
              std::max(textWidth("first column, long enough to pass x 150 of the text area"),
                       150 + textWidth("second")));
    std::vector<PanelCall> calls = draw(list);
    // Texts and clips go into one sequence because their order matters: a column's clip must be
    // set before its text and the cell's clip must be back before the last column. Of each clip
    // only x and width are kept. The text area starts at 4, so the first column runs from 4 for
    // 150 and the second begins at 154.
    std::vector<std::string> described;
    for (const PanelCall& c : calls) {
        if (c.operation == "drawText")
            described.push_back("text " + str(c.text) + " at " + std::to_string(int(c.values[1])));
        if (c.operation == "setClipRect") {
            described.push_back("clip " + std::to_string(int(c.values[0])) + "," +
                                std::to_string(int(c.values[2])));
        }
    }
    // The first column is cut at 150 from its own start; the last is drawn under the cell's clip.
    EXPECT_EQ(described,
              (std::vector<std::string>{
                  "clip 0,480", "clip 0," + std::to_string(list->cellSize.x), "clip 4,150",
                  "text first column, long enough to pass x 150 of the text area at 4",
                  "clip 0," + std::to_string(list->cellSize.x), "text second at 154", "clip 0,480"}));

    // A hidden column is neither drawn nor measured; pieces past the last column never show.
    list->setColumnsText("0,-1");
    list->clipColumnText = false;
    list->getRow(0)->setTextFromScript("a\tb\tc");
    // Of the three pieces, b falls in the hidden column and c has no column, so only a is
    // measured.
    EXPECT_EQ(list->getRowWidth(TString("a\tb\tc")), textWidth("a"));
    std::vector<PanelCall> hidden = texts(list);
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(str(hidden[0].text), "a");
    // A space separates the offsets just as the comma did above.
    list->setColumnsText("0 40");
    std::vector<PanelCall> two = texts(list);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(str(two[1].text), "b");
    // Column offset 40 plus the 4 before the text area.
    EXPECT_EQ(int(two[1].values[1]), 44);
    list->setColumnsText("");
    EXPECT_TRUE(texts(list).empty());
    EXPECT_EQ(list->getRowWidth(TString("a")), 1);
}

TEST_F(TextListView, TheLookOfEachRowState) {
    GuiTextListCtrl* list = makeList("list", nullptr, 0, 0);
    list->addEntry(1, "row");
    GuiTextListEntry* row = list->getRow(0);
    // Bytes of the profile's colours (red channel): text 10 normal, 20 highlighted, 30 inactive;
    // fills 40 plain, 50 highlighted, 60 hovered.
    const struct {
        // Each look is text, then fill. Inactive wins over the other states: the text is 30 and
        // neither selection nor hover fills. A hovered row fills with 60, or with the selected 50
        // when the profile sets mouseOverSelected. An own opaque profile fills with 40 even when
        // the row is inactive.
        const char* what;
        bool active, selected, over, mouseOverSelected, ownOpaque;
        Look look;
    } cases[] = {
        {"plain", true, false, false, false, false, {10, -1}},
        {"selected", true, true, false, false, false, {20, 50}},
        {"hovered", true, false, true, false, false, {20, 60}},
        {"hovered, looking selected", true, false, true, true, false, {20, 50}},
        {"inactive and selected", false, true, false, false, false, {30, -1}},
        {"inactive and hovered", false, false, true, true, false, {30, -1}},
        {"own opaque profile", true, false, false, false, true, {10, 40}},
        {"own opaque profile, inactive", false, true, true, false, true, {30, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        row->active = c.active;
        profile->mouseOverSelected = c.mouseOverSelected;
        // The list's own profile is opaque in all the cases, yet the plain row expects no fill: it
        // takes an opaque profile of the row's own to fill a resting cell.
        profile->opaque = true;
        row->setUseOwnProfile(false);
        if (c.ownOpaque) {
            // A private copy of the list's look, filling its cells.
            row->setUseOwnProfile(true);
            // The copy is taken after mouseOverSelected is set, so the row's profile carries the
            // values of the current case.
            row->ownProfile->copySettings(profile);
            row->ownProfile->opaque = true;
        }
        panel.clear();
        // The states are passed in directly, so neither the list's selection nor the pointer has a
        // part in the result.
        list->drawCell({0, 0}, {0, 0}, c.selected, c.over);
        const Look look = lookOf(panel.calls, panel.effects);
        EXPECT_EQ(look.text, c.look.text);
        EXPECT_EQ(look.fill, c.look.fill);
    }

    // Under a skin the text is its window text, or its grey text for an inactive row, whatever
    // the state; start-panel colours take over where the skin has them.
    auto* skin = new TGUIStyle(TString("listtest.uis"));
    skin->info.windowTextColor = {70, 0, 0, 255};
    skin->info.grayTextColor = {80, 0, 0, 255};
    list->guiStyle = skin;
    // The last case above left the row with its own profile.
    row->setUseOwnProfile(false);
    const struct {
        const char* what;
        bool active, selected, over, startPanel;
        int text;
    } skinned[] = {
        {"active, selected", true, true, false, false, 70},
        {"inactive, hovered", false, false, true, false, 80},
        {"start panel, hovered", true, false, true, true, 90},
        {"start panel, not hovered, no normal colour", true, false, false, true, 70},
    };
    // Set for all four cases, so the first two also show that a list without useStartPanelColours
    // ignores the focus colour. The skin gets no normal start-panel colour, and the last case
    // therefore falls back to the window text's 70.
    skin->info.hasProgListFocusColor = true;
    skin->info.progListFocusColor = {90, 0, 0, 255};
    for (const auto& c : skinned) {
        SCOPED_TRACE(c.what);
        row->active = c.active;
        list->useStartPanelColours = c.startPanel;
        panel.clear();
        list->drawCell({0, 0}, {0, 0}, c.selected, c.over);
        EXPECT_EQ(lookOf(panel.calls, panel.effects).text, c.text);
    }
    // The list must let go of the skin before it is released, or it would keep a pointer to a
    // released object.
    list->guiStyle = nullptr;
    machineServices().releaseVar(skin);
}

TEST_F(TextListView, RowsRecordWhereTheyWereDrawnAndTallTextStartsAbove) {
    GuiScrollCtrl* scroll = makeScroll();
    GuiTextListCtrl* list = makeList("list", scroll, 0, 0);
    fill(list, {{1, "a"}, {2, "b"}});
    draw(list);
    GuiTextListEntry* second = list->getRow(1);
    // Positions are counted from the list, not the screen: the list is drawn at (20, 10), but row
    // 1 records (0, one cell height).
    EXPECT_EQ(second->position.x, 0);
    EXPECT_EQ(second->position.y, list->cellSize.y);
    EXPECT_EQ(second->extent.x, list->cellSize.x);
    EXPECT_EQ(second->extent.y, list->cellSize.y);

    // A row font far taller than the cell: the text starts above the cell's top.
    second->setUseOwnProfile(true);
    second->ownProfile->fontSize = 60;
    panel.clear();
    // The first point is where to draw and the second is the cell, column 0 of row 1. A top of 100
    // leaves room to see the text start above it.
    list->drawCell({0, 100}, {0, 1}, false, false);
    std::vector<PanelCall> text = callsNamed(panel.calls, "drawText");
    ASSERT_EQ(text.size(), 1u);
    EXPECT_LT(int(text[0].values[2]), 100);
}

TEST_F(TextListView, ImagesFromTheBitmapArray) {
    testing_support::MemoryBitmaps bitmaps;
    std::vector<RectI> pieces;
    // Each piece has a different width, so the width of a drawn image tells which piece was
    // chosen.
    bitmaps.add("listpieces.png", drawing_test::pieceImage({{6, 6}, {7, 7}, {8, 8}}, &pieces));
    profile->setBitmap("listpieces.png");
    ASSERT_EQ(profile->getBitmapArrayCount(), 3);
    GuiTextListCtrl* list = makeList("list");
    GuiTextListEntry* row = list->addEntry(1, "a");
    // A selected row uses selectedImage, others use image: {0, 1} gives width 6 plain and 7
    // selected. An index of -1 or one past the three pieces draws nothing, and a selected row with
    // index 9 does not fall back to its plain image.
    const struct {
        int image, selectedImage;
        bool selected;
        int drawnWidth;
    } cases[] = {{0, 1, false, 6}, {0, 1, true, 7},   {2, 1, false, 8},
                 {3, 1, false, 0}, {-1, 0, false, 0}, {0, 9, true, 0}};
    for (const auto& c : cases) {
        row->image = c.image;
        row->selectedImage = c.selectedImage;
        panel.clear();
        list->drawCell({5, 6}, {0, 0}, c.selected, false);
        std::vector<PanelCall> images = callsNamed(panel.calls, "drawImage");
        SCOPED_TRACE(std::to_string(c.image) + "/" + std::to_string(c.selectedImage));
        if (c.drawnWidth == 0) {
            EXPECT_TRUE(images.empty());
        } else {
            ASSERT_EQ(images.size(), 1u);
            EXPECT_EQ(images[0].values[0], 5);
            EXPECT_EQ(images[0].values[1], 6);
            EXPECT_EQ(images[0].values[2], c.drawnWidth);
        }
    }
}

TEST_F(TextListView, AFlickeringIconShowsInTheFirstHalfOfItsPeriod) {
    testing_support::ControllableClock clock(1000.0);
    GuiTextListCtrl* list = makeList("list");
    list->setIconSize(10, 10);
    GuiTextListEntry* row = list->addEntry(1, "a");
    row->flickering = true;
    // The icon shows while the time modulo the period is below half the period. 1001.2 with period
    // 1 leaves 0.2 and shows; 1001.3 with period 2 leaves 1.3, past the half at 1, and hides. A
    // period of zero never shows it.
    const struct {
        double time;
        float period;
        bool shown;
    } cases[] = {
        {1000.0, 1.0f, true},   {1000.49, 1.0f, true}, {1000.5, 1.0f, false},
        {1000.99, 1.0f, false}, {1001.2, 1.0f, true},  {1000.3, 2.0f, true},
        {1001.3, 2.0f, false},  {1000.0, 0.0f, false}, {1000.2, 0.0f, false},
    };
    for (const auto& c : cases) {
        clock.setAbsoluteTime(c.time);
        row->flickerTime = c.period;
        panel.clear();
        // Hidden cases use a time other than the one last noted, such as 1000.5 after 1000.49, so
        // a mark from an earlier case can't pass for a new one.
        list->drawCell({0, 0}, {0, 0}, false, false);
        // Drawing the icon notes the time.
        EXPECT_EQ(row->iconCheckTime == c.time, c.shown) << c.time << " / " << c.period;
    }
}

// A two-column list with icons in a scroll control, one row selected and one under the pointer,
// drawn on the software panel and written as a PNG.
TEST_F(TextListView, APictureOfAListWithIconsASelectedAndAHoveredRow) {
    testing_support::MemoryBitmaps bitmaps;
    bitmaps.add("listicon.png", testing_support::MemoryBitmaps::solid(12, 12, 0xd02020ffu));
    TDrawingPanelPixelBuffer software(nullptr, screen_test::kGameWidth, screen_test::kGameHeight, 2, 0);
    // From here drawing goes into this local buffer, so the fixture's recording panel has to be
    // put back before the test returns.
    setCurrentDrawingPanel(&software);
    GuiControl* root =
        addControl(nullptr, "root", 0, 0, 480, 320, fillProfile("PictureWhite", 0xff, 0xff, 0xff));
    canvas->setContentControl(root);
    profile->fillColorHL = {0x30, 0x60, 0xc0, 255};
    profile->fillColorNA = {0xc0, 0xd0, 0xe0, 255};
    profile->fontColors[1] = {0xff, 0xff, 0xff, 255};
    GuiScrollCtrl* scroll = makeScroll();
    // makeScroll puts the control on the canvas. It moves under the root, which sits at (0, 0), so
    // its place on the screen stays (20, 10).
    canvas->removeObject(scroll);
    root->addObject(scroll);
    GuiTextListCtrl* list = makeList("list", scroll, 0, 0);
    list->setColumnsText("0,110");
    list->setIconSize(12, 12);
    fill(list,
         {{1, "readme.txt\t2 KB"}, {2, "picture.png\t140 KB"}, {3, "level.nw\t12 KB"}, {4, "gone\t0 KB"}});
    // Row 3 gets no image on purpose: the pixel check at its icon's place expects the white
    // background.
    for (int i = 0; i < 3; ++i) list->getRow(i)->getIcon()->drawImage(0, 0, "listicon.png");
    list->setEntryActive(4, false);
    // Cells are column, row. The hovered cell is written straight into its field, so no pointer
    // event is needed.
    list->setSelectedCell({0, 1});
    list->mouseOverCell = {0, 2};
    canvas->repaint(true);
    windowCanvases().renderFrame(canvas);
    scene_test::writeFrame("gui_shell_text_list", software);

    // Points are built from the scroll control's corner and the measured row height, so they hold
    // for any font height. Icons are probed 5 pixels in, inside their 12 x 12, and fills at x 190,
    // to the right of the texts.
    const int h = list->cellSize.y;
    const struct {
        const char* what;
        int x, y;
        uint32_t rgb;
    } pixels[] = {
        {"row 0's icon", 20 + 5, 10 + 5, 0xd02020},
        {"row 0's background", 20 + 150, 10 + h / 2, 0xffffff},
        {"row 1, selected: its icon", 20 + 5, 10 + h + 5, 0xd02020},
        {"row 1, selected: its fill", 20 + 190, 10 + h + 1, 0x3060c0},
        {"row 2, hovered: its fill", 20 + 190, 10 + 2 * h + 1, 0xc0d0e0},
        {"row 3, no icon of its own drawn", 20 + 5, 10 + 3 * h + 5, 0xffffff},
        {"below the rows", 20 + 100, 10 + 4 * h + 3, 0xffffff},
    };
    for (const auto& p : pixels) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(scene_test::rgbAt(software, p.x, p.y), p.rgb);
    }
    // The software panel dies with this test, and the current panel must not be left pointing at
    // it.
    setCurrentDrawingPanel(&panel);
}

}  // namespace
}  // namespace text_list_test

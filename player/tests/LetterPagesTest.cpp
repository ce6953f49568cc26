// The built-in pages of the letters image: the pause and dead boxes, the sign page, and the line
// of letters with its sign codes, inline pictures and font fallback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/TLevelObject.h"
#include "client/hooks.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TFont.h"
#include "level/TServerLevel.h"
#include "player/hooks.h"
#include "player/tests/HudTestSupport.h"
#include "player/tests/PlayerDrawContext.h"
#include "script/hooks.h"
#include "testing/ScopedSeam.h"
#include "testing/graphics/GlesFixture.h"
#include "testing/script/TestUniverse.h"

// Everything below is local to this file (the tests build in unity batches).
namespace letter_pages_test {

namespace {

using hud_test_support::HudScene;
using hud_test_support::kViewX;
using hud_test_support::kViewY;

// The letters image: every glyph cell but the space one solid colour that names it (red = 2 ×
// cell, green 0x80, blue 0x40), frame pieces in two greys, the text colours at (252, 223) and (253, 223) and
// the frame fills at (254, 223) and (255, 223).
constexpr uint32_t kPlainTextRgb = 0x2060a0u;
constexpr uint32_t kCapitalTextRgb = 0xa02020u;
constexpr uint32_t kOuterFillRgb = 0x305070u;
constexpr uint32_t kInnerFillRgb = 0xe8e0c8u;
constexpr uint32_t kSpaceCell = 89;

uint32_t lettersPixel(int x, int y) {
    if (y == 223 && x >= 252) {
        const uint32_t rgb[] = {kPlainTextRgb, kCapitalTextRgb, kOuterFillRgb, kInnerFillRgb};
        return rgb[x - 252] << 8 | 0xffu;
    }
    if (y >= 192) return ((x / 4 + y / 4) % 2 ? 0x606060u : 0x909090u) << 8 | 0xffu;
    const uint32_t cell = static_cast<uint32_t>(16 * (y / 32) + x / 16);
    // The space is clear, as in a real sheet, so that what a line draws under it shows.
    if (cell == kSpaceCell) return 0;
    return (2 * cell) << 24 | 0x80u << 16 | 0x40u << 8 | 0xffu;
}

// The cell a read-back pixel of a glyph names; -1 for any other colour.
int cellOfRgb(uint32_t rgb) {
    if ((rgb & 0xffffu) != 0x8040u) return -1;
    return static_cast<int>(rgb >> 16) / 2;
}

// An inline picture: a plain level object that draws a solid image where it stands and records
// its places.
struct InlinePicture : TLevelObject {
    InlinePicture() : TLevelObject(nullptr) {}
    void draw(DrawContext* viewer) override {
        places.push_back({static_cast<int>(getlocalx()), static_cast<int>(getlocaly())});
        static const TString& kPicture = *new TString("picture.png");
        const Point2I origin = viewer->viewOrigin();
        Draw_Image(kPicture, origin.x + getlocalx(), origin.y + getlocaly(), 20, 24, 0, 0, 20, 24);
    }
    std::vector<std::vector<int>> places;
};

struct PictureDisplay : PlayerDisplay {
    TLevelObject* newShowImg(TServerLevel*, TKaniObject*, int32_t) override { return new InlinePicture; }
};

struct PictureSizes : ShowImages {
    Point2I showImgPixelSize(TKelnoVar*) override { return {20, 24}; }
};

// The recording panel, also keeping the drawing transform each text was drawn under.
struct TransformRecordingPanel : RecordingPanel {
    void drawText(const TString& fontName, int size, const TString& style, int x, int y,
                  const uint8_t* characters, int count, int effectMode, const ColorF& colour, bool shadow,
                  int shadowX, int shadowY, const ColorF& shadowColour) override {
        const TTransform2D* top = getCurrentTransform();
        transforms.push_back(top ? std::vector<double>{top->m00, top->m11, top->tx, top->ty}
                                 : std::vector<double>{});
        RecordingPanel::drawText(fontName, size, style, x, y, characters, count, effectMode, colour, shadow,
                                 shadowX, shadowY, shadowColour);
    }
    std::vector<std::vector<double>> transforms;
};

class LetterPages : public HudScene {
protected:
    // The player's view, as far as the pages ask.
    player_test::PlayerDrawContext view{player};

    void SetUp() override {
        universe_.open();
        machineServices().initScripting();
        images.add("letters.png", testing_support::MemoryBitmaps::rgba(256, 256, lettersPixel));
        images.add("picture.png", testing_support::MemoryBitmaps::solid(20, 24, 0x20c020ffu));
        player.letters = "letters.png";
        setCurrentDrawingPanel(&textPanel);
    }
    void TearDown() override {
        player.setSignText(TString(), false, nullptr);
        player.level = nullptr;
        universe_.close();
    }

    // Glyph cells drawn (the frame's pieces left out), as (cell, view x, view y).
    std::vector<std::vector<int>> glyphs() {
        std::vector<std::vector<int>> out;
        for (const PanelCall& c : textPanel.callsOf("drawImage")) {
            if (c.name != "letters.png" || c.values[5] >= 192) continue;
            out.push_back({int(c.values[5]) / 32 * 16 + int(c.values[4]) / 16, int(c.values[0]) - kViewX,
                           int(c.values[1]) - kViewY});
        }
        return out;
    }
    // Frame pieces drawn, as (piece, view x, view y).
    std::vector<std::vector<int>> pieces() {
        std::vector<std::vector<int>> out;
        for (const PanelCall& c : textPanel.callsOf("drawImage")) {
            if (c.name == "letters.png" && c.values[5] >= 192)
                out.push_back({int(c.values[4]), int(c.values[0]) - kViewX, int(c.values[1]) - kViewY});
        }
        return out;
    }
    void clear() {
        textPanel.calls.clear();
        textPanel.transforms.clear();
    }

    TransformRecordingPanel textPanel;
    PictureDisplay display;
    ScopedSeam<PlayerDisplay> displaySeam{display};
    PictureSizes sizes;
    ScopedSeam<ShowImages> sizesSeam{sizes};
    testing_support::TestUniverse universe_;
    TServerLevel signLevel{TString("sign.kelno")};
};

TEST_F(LetterPages, LetterBoxesAreCentredFramesWithTheirWordInCells) {
    struct Row {
        const char* name;
        bool dead;
        int viewWidth;
        int frameX, frameCells;
        std::vector<int> cells;
    };
    const std::vector<Row> rows = {
        {"pause on 320 pixels", false, 320, 88, 9, {89, 15, 26, 46, 44, 30, 89}},
        {"pause on 480 pixels", false, 480, 168, 9, {89, 15, 26, 46, 44, 30, 89}},
        {"dead on 320 pixels", true, 320, 104, 7, {89, 4, 39, 29, 89}},
        {"dead on an odd width", true, 321, 104, 7, {89, 4, 39, 29, 89}},
    };
    for (const Row& row : rows) {
        player.viewWidth = row.viewWidth;
        clear();
        row.dead ? player.drawDeathBox() : player.drawMenuTitle();
        std::vector<std::vector<int>> expected;
        for (size_t k = 0; k < row.cells.size(); ++k)
            expected.push_back({row.cells[k], row.frameX + 16 + 16 * static_cast<int>(k), 32});
        EXPECT_EQ(glyphs(), expected) << row.name;
        // The corners: height 5 puts the bottom row at 16 + 80 - 32.
        const int right = row.frameX + 16 * (row.frameCells - 1);
        std::vector<std::vector<int>> corners;
        for (const std::vector<int>& p : pieces())
            if (p[0] <= 48) corners.push_back(p);
        EXPECT_EQ(corners, (std::vector<std::vector<int>>{
                               {0, row.frameX, 16}, {16, right, 16}, {32, row.frameX, 64}, {48, right, 64}}))
            << row.name;
    }
}

TEST_F(LetterPages, TheSignPageShowsThreeLinesFromTheFirstShownLine) {
    player.level = &signLevel;
    player.signText = "A\nB\nC\nD\nE";
    struct Row {
        const char* name;
        int signLine;
        std::vector<std::vector<int>> glyphs;
    };
    // Frame x = (480 - 384) / 2; the text starts one cell in.
    const std::vector<Row> rows = {
        {"line 2: lines 2 to 4", 2, {{1, 64, 32}, {2, 64, 64}, {3, 64, 96}}},
        {"line 1", 1, {{0, 64, 32}, {1, 64, 64}, {2, 64, 96}}},
        {"line 0: lines 1 and 2", 0, {{0, 64, 32}, {1, 64, 64}}},
        {"line -5: none", -5, {}},
        {"the last line alone", 5, {{4, 64, 32}}},
        {"past the text", 9, {}},
    };
    for (const Row& row : rows) {
        player.signLine = row.signLine;
        clear();
        player.drawSignBox(&view);
        EXPECT_EQ(glyphs(), row.glyphs) << row.name;
        // 24 cells wide, height 9: the right corner at 48 + 16 * 23, the bottom row at 16 + 144 - 32.
        std::vector<std::vector<int>> corners;
        for (const std::vector<int>& p : pieces())
            if (p[0] <= 48) corners.push_back(p);
        EXPECT_EQ(corners,
                  (std::vector<std::vector<int>>{{0, 48, 16}, {16, 416, 16}, {32, 48, 128}, {48, 416, 128}}))
            << row.name;
    }
    // Empty lines take their place.
    player.signText = "A\n\nC";
    player.signLine = 1;
    clear();
    player.drawSignBox(&view);
    EXPECT_EQ(glyphs(), (std::vector<std::vector<int>>{{0, 64, 32}, {2, 64, 96}}));
    // Without a level nothing is drawn.
    player.level = nullptr;
    clear();
    player.drawSignBox(&view);
    EXPECT_TRUE(textPanel.calls.empty());
}

TEST_F(LetterPages, LetterTextWalksCellsCodesAndPictures) {
    player.setSignText(TString("#i(one.png)#i(two.png)"), false, nullptr);
    ASSERT_EQ(player.inlineImages->count(), 2);
    struct Row {
        const char* name;
        std::string text;
        std::vector<std::vector<int>> glyphs;  // cell, view x, view y
    };
    const std::vector<Row> rows = {
        {"letters advance by their table",
         "Aa0! A",
         {{0, 10, 20}, {26, 22, 20}, {52, 34, 20}, {62, 46, 20}, {89, 52, 20}, {0, 60, 20}}},
        {"#h: two cells, 32 pixels", "#hA", {{74, 10, 20}, {75, 26, 20}, {0, 42, 20}}},
        {"#4: two cells", "#4A", {{87, 10, 20}, {88, 26, 20}, {0, 42, 20}}},
        {"#. is the hash cell", "#.A", {{67, 10, 20}, {0, 22, 20}}},
        {"the one-cell codes",
         "#A#B#X#Y#u#d#l#r#x#y#z",
         {{91, 10, 20},
          {92, 26, 20},
          {93, 42, 20},
          {94, 58, 20},
          {77, 74, 20},
          {78, 88, 20},
          {79, 102, 20},
          {80, 116, 20},
          {71, 130, 20},
          {72, 142, 20},
          {73, 154, 20}}},
        {"an unknown code: cell 86, then the character", "#qA", {{86, 10, 20}, {42, 26, 20}, {0, 38, 20}}},
        {"## : cell 86, then a hash that starts no code", "##", {{86, 10, 20}}},
        {"a hash at the end draws nothing", "A#", {{0, 10, 20}}},
        {"#i at the end draws nothing", "A#i", {{0, 10, 20}}},
        {"#i with an index past the list takes three characters",
         "#i\x22"
         "A",
         {{0, 10, 20}}},
        {"#i with a control byte takes three characters", std::string("#i\x01", 3) + "A", {{0, 10, 20}}},
        {"#i with a high byte takes three characters",
         "#i\xff"
         "A",
         {{0, 10, 20}}},
        {"a carriage return is skipped", "A\rA", {{0, 10, 20}, {0, 22, 20}}},
        {"a line feed draws nothing", "A\nA", {{0, 10, 20}, {0, 22, 20}}},
        {"a picture advances by its width", "#i!A#i A", {{0, 30, 20}, {0, 62, 20}}},
    };
    for (const Row& row : rows) {
        clear();
        player.drawLetterText(&view, TString(row.text.data(), static_cast<int>(row.text.size())), 10, 20);
        EXPECT_EQ(glyphs(), row.glyphs) << row.name;
        EXPECT_TRUE(textPanel.callsOf("drawText").empty()) << row.name;
    }
    // The pictures stand at the pen, at the text's y.
    EXPECT_EQ(static_cast<InlinePicture*>(player.inlineImages->get(1))->places.back(),
              (std::vector<int>{10, 20}));
    EXPECT_EQ(static_cast<InlinePicture*>(player.inlineImages->get(0))->places.back(),
              (std::vector<int>{42, 20}));
    // Without a letters image nothing is drawn.
    player.letters = TString();
    clear();
    player.drawLetterText(&view, TString("A#h\xe9#i!"), 10, 20);
    EXPECT_TRUE(textPanel.calls.empty());
}

TEST_F(LetterPages, CharactersOutsideTheLettersAreWrittenInTheFallbackFont) {
    static const TString& kArial = *new TString("Arial");
    const int lineHeight = getFontTextHeight(kArial, 24, TString());
    auto width = [&](const char* c) { return getFontTextWidth(kArial, 24, TString(), c, 1); };
    struct Row {
        const char* name;
        const char* text;
        uint32_t rgb;
    };
    const std::vector<Row> rows = {
        {"a small letter in the plain colour", "\xe9", kPlainTextRgb},
        {"a capital in the capitals' colour", "\xc9", kCapitalTextRgb},
        {"a sign without case in the plain colour", "\xd7", kPlainTextRgb},
        {"a Latin-1 capital", "\xde", kCapitalTextRgb},
    };
    for (const Row& row : rows) {
        clear();
        player.drawLetterText(&view, TString(row.text) + TString("A"), 10, 20);
        const std::vector<PanelCall> texts = textPanel.callsOf("drawText");
        ASSERT_EQ(texts.size(), 1u) << row.name;
        const PanelCall& t = texts[0];
        EXPECT_EQ(t.name, kArial) << row.name;
        EXPECT_EQ(t.text, TString(row.text)) << row.name;
        const uint32_t rgb = static_cast<uint32_t>(t.values[4] * 255 + 0.5) << 16 |
                             static_cast<uint32_t>(t.values[5] * 255 + 0.5) << 8 |
                             static_cast<uint32_t>(t.values[6] * 255 + 0.5);
        EXPECT_EQ(rgb, row.rgb) << row.name;
        EXPECT_EQ((std::vector<double>{t.values[0], t.values[1], t.values[2]}),
                  (std::vector<double>{24, kViewX + 10.0, kViewY + 20.0 - lineHeight + 33}))
            << row.name;
        // Stretched 1.75 high about the cell's bottom left: y' = 1.75 y + (1 - 1.75) (viewY + 52).
        ASSERT_EQ(textPanel.transforms.size(), 1u) << row.name;
        ASSERT_EQ(textPanel.transforms[0].size(), 4u) << row.name << ": drawn unstretched";
        EXPECT_EQ(textPanel.transforms[0][0], 1.0) << row.name;
        EXPECT_DOUBLE_EQ(textPanel.transforms[0][1], 1.75) << row.name;
        EXPECT_DOUBLE_EQ(textPanel.transforms[0][3], -0.75 * (kViewY + 52)) << row.name;
        // The pen moves on by the character's width in the font; nothing stays pushed.
        EXPECT_EQ(glyphs(), (std::vector<std::vector<int>>{{0, 10 + width(row.text), 20}})) << row.name;
        EXPECT_EQ(getCurrentTransform(), nullptr) << row.name;
    }
}

// --- the pages on the software panel -----------------------------------------------------------

// The pages share one picture, one 480 x 320 panel each (the map page has a picture of its own,
// map_page.png, from MapPageTest.cpp).
class LetterPagesPicture : public LetterPages {
protected:
    static constexpr int kPanelWidth = 480;
    static constexpr int kPanelHeight = 320;

    // Draws one page into the panel at (column, row) of the picture over a dark ground.
    template <class Draw>
    void page(int column, int row, Draw draw) {
        player.viewX = column * kPanelWidth;
        player.viewY = row * kPanelHeight;
        player.viewWidth = kPanelWidth;
        player.viewHeight = kPanelHeight;
        pushColorEffect(ColorF{0.1f, 0.12f, 0.16f, 1.0f}, 1);
        Draw_Rectangle(player.viewX, player.viewY, kPanelWidth, kPanelHeight);
        popColorTransform();
        draw();
    }
    // A glyph cell read back at view pixels of the page at (column, row).
    int cellAt(int column, int row, int x, int y) {
        return cellOfRgb(
            testing_support::panelRgbAt(software, column * kPanelWidth + x, row * kPanelHeight + y));
    }
    uint32_t rgbAt(int column, int row, int x, int y) {
        return testing_support::panelRgbAt(software, column * kPanelWidth + x, row * kPanelHeight + y);
    }

    TDrawingPanelPixelBuffer software{nullptr, 2 * kPanelWidth, 2 * kPanelHeight, 2, 0};
};

TEST_F(LetterPagesPicture, PauseDeadAndSignPages) {
    player.level = &signLevel;
    setCurrentDrawingPanel(&software);
    page(0, 0, [&] { player.drawMenuTitle(); });
    page(1, 0, [&] { player.drawDeathBox(); });
    page(0, 1, [&] {
        player.setSignText(TString("Look #h here:#bthe stone #4 #i(picture.png)!#b\xe9 \xc9"), false,
                           nullptr);
        player.drawSignBox(&view);
    });
    setCurrentDrawingPanel(&textPanel);
    testing_support::writePanelPng("letters_pages", software, 2 * kPanelWidth, 2 * kPanelHeight);

    // Pause: " Pause " from x 168 + 16; its first letter "P" one cell further.
    EXPECT_EQ(cellAt(0, 0, 168 + 32 + 8, 32 + 16), 15);
    EXPECT_EQ(cellAt(0, 0, 168 + 48 + 8, 32 + 16), 26);
    // Dead: " End " from x 184 + 16.
    EXPECT_EQ(cellAt(1, 0, 184 + 32 + 8, 32 + 16), 4);
    // Sign: "Look " then "#h" (cells 74, 75) from x 64; the second line's "#4" and the picture.
    EXPECT_EQ(cellAt(0, 1, 64 + 4, 32 + 16), 11);
    const int h = 64 + 12 + 12 + 12 + 12 + 8;  // "Look "
    EXPECT_EQ(cellAt(0, 1, h + 4, 32 + 16), 74);
    EXPECT_EQ(cellAt(0, 1, h + 16 + 4, 32 + 16), 75);
    const int four = 64 + 12 + 12 + 12 + 8 + 12 + 12 + 12 + 12 + 12 + 8;  // "the stone "
    EXPECT_EQ(cellAt(0, 1, four + 4, 64 + 16), 87);
    EXPECT_EQ(cellAt(0, 1, four + 16 + 4, 64 + 16), 88);
    EXPECT_EQ(rgbAt(0, 1, four + 32 + 8 + 4, 64 + 4), 0x20c020u);
    // The frame's inner fill beside the text.
    EXPECT_EQ(rgbAt(0, 1, 400, 100), kInnerFillRgb);
}

}  // namespace

}  // namespace letter_pages_test

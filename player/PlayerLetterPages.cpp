// The built-in pages drawn from the letters image: the dead box, the pause box and the sign page,
// and the line of letters they (and a sign's inline pictures) are written with.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "anim/TLevelObject.h"
#include "base/ColorF.h"
#include "client/hooks.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TFont.h"
#include "player/TPlayer.h"
#include "scriptlib/TTransform2D.h"

namespace {

constexpr int32_t kCellWidth = 16;
constexpr int32_t kLineHeight = 32;

// The characters of the letters image in cell order; a character met twice has the first cell.
// The "#" after the first stand for cells reached only through the sign codes.
constexpr char kLetterOrder[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!?-.,#>()#####\"####':/~&### <####;\n";
static_assert(sizeof(kLetterOrder) - 1 == 97);

// Half the pen advance of each cell that draws a glyph.
constexpr std::array<uint8_t, 96> kHalfAdvances = {
    6, 6, 6, 6, 6, 6, 6, 6, 3, 6, 6, 6, 7, 6, 6, 6,  //
    6, 6, 6, 7, 6, 7, 7, 7, 7, 6, 6, 6, 6, 6, 6, 6,  //
    6, 6, 3, 5, 6, 3, 7, 6, 6, 6, 6, 5, 6, 6, 6, 7,  //
    7, 7, 7, 6, 6, 4, 6, 6, 6, 6, 6, 6, 6, 6, 3, 7,  //
    6, 4, 4, 6, 6, 6, 6, 6, 6, 6, 8, 8, 5, 7, 7, 7,  //
    7, 4, 3, 7, 8, 7, 8, 8, 8, 4, 6, 8, 8, 8, 8, 6,
};

// The cell of each byte in the letter order, -1 for none.
const std::array<int16_t, 256>& cellOfByte() {
    static const std::array<int16_t, 256> table = [] {
        std::array<int16_t, 256> cells{};
        cells.fill(-1);
        for (int i = sizeof(kLetterOrder) - 2; i >= 0; --i)
            cells[static_cast<uint8_t>(kLetterOrder[i])] = static_cast<int16_t>(i);
        return cells;
    }();
    return table;
}

// The line feed has a place in the order but no glyph of its own (its cell is a frame piece):
// it draws nothing and does not move the pen.
bool drawsGlyph(int cell) {
    return cell >= 0 && cell < static_cast<int>(kHalfAdvances.size());
}

int32_t advanceOf(int cell) {
    return drawsGlyph(cell) ? 2 * kHalfAdvances[static_cast<size_t>(cell)] : 0;
}

// The cells a sign code draws ("#" and the code character); false for a character that makes no
// code.
struct SignCode {
    char code;
    int16_t first;
    int16_t second;  // -1: one cell
};
constexpr std::array<SignCode, 14> kSignCodes = {{
    {'A', 91, -1},
    {'B', 92, -1},
    {'X', 93, -1},
    {'Y', 94, -1},
    {'u', 77, -1},
    {'d', 78, -1},
    {'l', 79, -1},
    {'r', 80, -1},
    {'h', 74, 75},
    {'x', 71, -1},
    {'y', 72, -1},
    {'z', 73, -1},
    {'4', 87, 88},
    {'.', 67, -1},
}};

const SignCode* signCodeOf(char c) {
    for (const SignCode& code : kSignCodes)
        if (code.code == c) return &code;
    return nullptr;
}

constexpr char kCodeMark = '#';
constexpr char kImageCode = 'i';
constexpr int kImageMarkerBase = 32;
// A "#" that starts no code is drawn as this cell.
constexpr int kUnknownCodeCell = 86;
// Text pixels of the letters image: plain characters, capitals.
constexpr int kTextColourX = 252;
constexpr int kCapitalColourX = 253;
constexpr int kColourRow = 223;

// Characters outside the letters image are written in this font, stretched to the cell height.
constexpr int kFallbackSize = 24;
constexpr double kFallbackStretch = 1.75;
constexpr int kFallbackBaseline = 33;

const TString& fallbackFace() {
    static const TString& face = *new TString("Arial");
    return face;
}

// Lower case of a Latin-1 byte: the capitals A–Z and À–Þ but the multiplication sign.
uint8_t latin1Lower(uint8_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<uint8_t>(c + 0x20);
    return c;
}

// Pens add up widths a script may give: they are kept wide and cut to the drawing's range.
int32_t saturated(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

ColorF colourOf(int32_t bgr) {
    return ColorF{(bgr & 0xff) / 255.0f, ((bgr >> 8) & 0xff) / 255.0f, ((bgr >> 16) & 0xff) / 255.0f, 1.0f};
}

// The letter boxes stand 16 pixels below the view's top, their letters one row lower.
constexpr int32_t kBoxY = 16;
constexpr int32_t kBoxHeight = 5;
constexpr int32_t kBoxTextY = 32;
constexpr int32_t kDeathBoxCells = 7;

// The sign page: 24 cells wide, three lines.
constexpr int32_t kSignCells = 24;
constexpr int32_t kSignHeight = 9;
constexpr int32_t kSignLinesShown = 3;

}  // namespace

void TPlayer::drawLetterText(DrawContext* view, const TString& text, int32_t x, int32_t y) {
    if (letters.isEmpty()) return;
    const char* chars = text.text();
    const int length = text.length();
    int64_t pen = x;
    auto cell = [&](int c) {
        drawLetterCell(c, saturated(pen), y);
        pen += advanceOf(c);
    };
    for (int i = 0; i < length;) {
        const uint8_t c = static_cast<uint8_t>(chars[i]);
        if (c == kCodeMark) {
            // A "#" at the very end starts no code and draws nothing.
            if (i + 1 >= length) break;
            const char next = chars[i + 1];
            if (next == kImageCode) {
                // The marker's third character names the picture; a marker cut short by the
                // end of the text names none.
                if (i + 2 < length && inlineImages) {
                    const int index = static_cast<uint8_t>(chars[i + 2]) - kImageMarkerBase;
                    if (auto* image = static_cast<TLevelObject*>(inlineImages->get(index))) {
                        image->setlocalx(static_cast<double>(pen));
                        image->setlocaly(y);
                        image->draw(view);
                        pen += showImages().showImgPixelSize(image).x;
                    }
                }
                i += 3;
                continue;
            }
            if (const SignCode* code = signCodeOf(next)) {
                cell(code->first);
                if (code->second >= 0) cell(code->second);
                i += 2;
                continue;
            }
            cell(kUnknownCodeCell);
            ++i;
            continue;
        }
        ++i;
        if (c == '\r') continue;
        const int letter = cellOfByte()[c];
        if (letter >= 0) {
            if (drawsGlyph(letter)) cell(letter);
            continue;
        }
        // Outside the letters image: the fallback font in the letters' text colour.
        const int colourX = latin1Lower(c) != c ? kCapitalColourX : kTextColourX;
        const ColorF colour = colourOf(getImagePixel(letters, colourX, kColourRow));
        const TString& face = fallbackFace();
        static const TString& plain = *new TString("");
        const int lineHeight = getFontTextHeight(face, kFallbackSize, plain);
        // Stretched about the cell's bottom edge; a full transform stack draws it unstretched
        // rather than popping what another drawing pushed.
        const int32_t left = saturated(int64_t{viewX} + pen);
        const double bottom = static_cast<double>(int64_t{viewY} + y + kLineHeight);
        TTransform2D stretch;
        stretch.m11 = kFallbackStretch;
        stretch.ty = bottom - kFallbackStretch * bottom;
        stretch.identity = false;
        const bool stretched = ::pushTransform(stretch);
        const char one = static_cast<char>(c);
        Draw_Text(face, kFallbackSize, plain, left,
                  saturated(int64_t{viewY} + y - lineHeight + kFallbackBaseline),
                  reinterpret_cast<const uint8_t*>(&one), 1, 0, colour);
        if (stretched) ::popTransform();
        pen += getFontTextWidth(face, kFallbackSize, plain, &one, 1);
    }
}

namespace {

// " word " in letters cells inside a frame the given number of cells wide, centred at the view's
// top.
void drawLetterBox(TPlayer& player, const TString& word, int32_t cells) {
    static const TString& kBlank = *new TString(" ");
    const TString text = kBlank + word + kBlank;
    const int32_t frameX = (player.viewWidth - kCellWidth * cells) / 2;
    player.drawMenuFrame(frameX, kBoxY, cells, kBoxHeight);
    for (int k = 0; k < text.length(); ++k) {
        const int cell = cellOfByte()[static_cast<uint8_t>(text.text()[k])];
        player.drawLetterCell(cell, frameX + kCellWidth + kCellWidth * k, kBoxTextY);
    }
}

}  // namespace

void TPlayer::drawDeathBox() {
    static const TString& kEnd = *new TString("End");
    drawLetterBox(*this, kEnd, kDeathBoxCells);
}

void TPlayer::drawMenuTitle() {
    static const TString& kPause = *new TString("Pause");
    // The frame holds " Pause " and one more cell on each side.
    drawLetterBox(*this, kPause, kPause.length() + 4);
}

void TPlayer::drawSignBox(DrawContext* view) {
    if (!level) return;
    const int32_t frameX = (viewWidth - kCellWidth * kSignCells) / 2;
    drawMenuFrame(frameX, kBoxY, kSignCells, kSignHeight);
    const int length = signText.length();
    int64_t lineNumber = 1;
    int shown = 0;
    for (int start = 0; start <= length && lineNumber < int64_t{signLine} + kSignLinesShown; ++lineNumber) {
        int end = signText.indexOf('\n', start);
        if (end < 0) end = length;
        if (lineNumber >= signLine) {
            ++shown;
            drawLetterText(view, signText.subString(start, end), frameX + kCellWidth, kLineHeight * shown);
        }
        start = end + 1;
    }
}

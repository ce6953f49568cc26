// GuiControl: captions in the profile's font (with its shadow and an underlined accelerator
// letter) and frames from the pieces of the profile's bitmap array.
#include <algorithm>
#include <cstdint>

#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "gui/GuiControl.h"
#include "gui/GuiControlProfile.h"

namespace {

// Texts take the colour they are given and are faded by what the stack holds.
constexpr int kTextEffectMode = 1;
// The underline replaces the drawn colour by the text colour.
constexpr int kUnderlineEffectMode = 3;

// Sums of positions and piece sizes from scripts and bitmaps: 64 bits, back into the 32-bit range.
int32_t sat(int64_t value) {
    return saturateInt32(value);
}

void drawPiece(const TString& image, int64_t x, int64_t y, int64_t w, int64_t h, const RectI& source) {
    Draw_Image(image, sat(x), sat(y), sat(w), sat(h), source.x, source.y, source.width, source.height);
}

}  // namespace

void GuiControl::drawText(GuiControlProfile* profile, Point2I point, const uint8_t* characters, int count,
                          ColorI colour) {
    if (!profile || !characters || count < 1) return;
    const ColorF textColour = toColorF(colour);
    if (profile->textshadow) {
        Draw_ShadowedText(profile->fontType, profile->fontSize, profile->fontStyle, point.x, point.y,
                          characters, count, kTextEffectMode, textColour, profile->shadowOffset.x,
                          profile->shadowOffset.y, toColorF(profile->shadowColor));
    } else {
        Draw_Text(profile->fontType, profile->fontSize, profile->fontStyle, point.x, point.y, characters,
                  count, kTextEffectMode, textColour);
    }
}

void GuiControl::drawTextString(GuiControlProfile* profile, Point2I point, const TString& text,
                                ColorI colour) {
    drawText(profile, point, reinterpret_cast<const uint8_t*>(text.text()), text.length(), colour);
}

void GuiControl::drawJustifiedText(GuiControlProfile* profile, Point2I origin, Point2I extent,
                                   const TString& text, ColorI colour, bool accelerator) {
    if (!profile || text.isEmpty()) return;
    const auto* chars = reinterpret_cast<const uint8_t*>(text.text());
    const int length = text.length();

    // The marked letter sits at `marked` (-1: none); the "&" before it is neither drawn nor
    // measured.
    int marked = -1;
    int64_t width = 0;
    int64_t prefixWidth = 0;
    if (accelerator) {
        const auto* amp = std::find(chars, chars + length, uint8_t('&'));
        const int a = int(amp - chars);
        if (a < length - 1) marked = a + 1;
    }
    if (marked >= 0) {
        prefixWidth = marked > 1 ? profile->getTextWidthChars(chars, marked - 1) : 0;
        width = prefixWidth + profile->getTextWidthChars(chars + marked, length - marked);
    } else {
        width = profile->getTextWidthChars(chars, length);
    }

    int64_t dx = 0;
    switch (profile->justify) {
        case 1:
            dx = (int64_t(extent.x) - width) / 2;
            break;
        case 2:
            // An italic font leans out to the right.
            if (profile->fontStyle.indexOf('i') >= 0) width += 2;
            dx = int64_t(extent.x) - width;
            break;
        default:
            break;
    }
    // Text wider than its box starts at the box's left edge.
    if (width > extent.x) dx = 0;
    const int64_t dy = (int64_t(extent.y) - profile->getTextHeight() + 2) / 2;
    const int32_t x = sat(origin.x + dx);
    const int32_t y = sat(origin.y + dy);

    if (marked < 0) {
        drawText(profile, {x, y}, chars, length, colour);
        return;
    }
    if (marked > 1) drawText(profile, {x, y}, chars, marked - 1, colour);
    const int32_t markedX = sat(int64_t(x) + prefixWidth);
    drawText(profile, {markedX, y}, chars + marked, length - marked, colour);

    const float lineY = float(int64_t(y) + profile->getTextAscent() + 2);
    const float lineEnd = float(int64_t(markedX) + profile->getTextWidthChars(chars + marked, 1));
    pushColorEffect(toColorF(colour), kUnderlineEffectMode);
    Draw_Line(float(markedX), lineY, lineEnd, lineY, 1.0f);
    popColorTransform();
}

void GuiControl::drawBitmapBorder(RectI rect, int base, bool drawFrame, bool drawCentre, bool ninePieces) {
    GuiControlProfile* profile = getProfile();
    if (!profile || base < 0) return;
    const int64_t needed = int64_t(base) + (ninePieces ? 9 : 8);
    if (profile->getBitmapArrayCount() < needed) return;
    const TString& image = profile->bitmap;
    auto piece = [&](int index) { return profile->getBitmapArrayRect(base + index); };
    // Piece numbers from base: the nine-piece form has the centre at 4, the eight-piece form none.
    const int n = ninePieces ? 1 : 0;
    const RectI topLeft = piece(0), top = piece(1), topRight = piece(2), left = piece(3);
    const RectI right = piece(4 + n), bottomLeft = piece(5 + n), bottom = piece(6 + n),
                bottomRight = piece(7 + n);

    const int64_t x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    if (drawCentre && ninePieces) {
        drawPiece(image, x + left.width, y + top.height, w - left.width - right.width,
                  h - top.height - bottom.height, piece(4));
    }
    if (!drawFrame) return;
    drawPiece(image, x + topLeft.width, y, w - topLeft.width - topRight.width, top.height, top);
    // The bottom and right edges are squeezed into a rectangle smaller than they are.
    const int64_t bottomHeight = std::min<int64_t>(bottom.height, h);
    drawPiece(image, x + bottomLeft.width, y + h - bottomHeight, w - bottomLeft.width - bottomRight.width,
              bottomHeight, bottom);
    drawPiece(image, x, y + topLeft.height, left.width, h - topLeft.height - bottomLeft.height, left);
    const int64_t rightWidth = std::min<int64_t>(right.width, w);
    drawPiece(image, x + w - rightWidth, y + topRight.height, rightWidth,
              h - topRight.height - bottomRight.height, right);

    drawPiece(image, x, y, topLeft.width, topLeft.height, topLeft);
    // Corners too large for the rectangle keep their outer side: the right-most columns, the
    // bottom-most rows.
    const int64_t trWidth = std::min<int64_t>(topRight.width, w);
    drawPiece(
        image, x + w - trWidth, y, trWidth, topRight.height,
        {sat(int64_t(topRight.x) + topRight.width - trWidth), topRight.y, sat(trWidth), topRight.height});
    const int64_t blHeight = std::min<int64_t>(bottomLeft.height, h);
    drawPiece(image, x, y + h - blHeight, bottomLeft.width, blHeight,
              {bottomLeft.x, sat(int64_t(bottomLeft.y) + bottomLeft.height - blHeight), bottomLeft.width,
               sat(blHeight)});
    const int64_t brWidth = std::min<int64_t>(bottomRight.width, w);
    const int64_t brHeight = std::min<int64_t>(bottomRight.height, h);
    drawPiece(image, x + w - brWidth, y + h - brHeight, brWidth, brHeight,
              {sat(int64_t(bottomRight.x) + bottomRight.width - brWidth),
               sat(int64_t(bottomRight.y) + bottomRight.height - brHeight), sat(brWidth), sat(brHeight)});
}

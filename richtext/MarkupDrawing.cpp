// Drawing a reflowed layout and the three hit tests a touch asks. Drawing reads the results of
// the last reflow and changes nothing; the hit tests reflow a dirty layout first.
//
// Lines are in y order (every ended line moves the pen down), so drawing stops at the first line
// below the clip, and every line or box outside the clip costs one comparison, never a
// measurement.
#include <algorithm>
#include <cmath>

#include "base/Clock.h"
#include "base/MathUtil.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "gui/GuiControlProfile.h"
#include "gui/StyleDrawing.h"
#include "richtext/LayoutServices.h"
#include "richtext/MarkupDefaults.h"
#include "richtext/THTMLLayout.h"

namespace {

// The profile's colour slot of selected text ("fontColorHL").
constexpr int kFontColorHL = 1;
// Blinking text shows for the first half of every period.
constexpr double kBlinkPeriod = 1.0;

struct ClipBox {
    int64_t left, top, right, bottom;

    bool meets(int64_t x, int64_t y, int64_t width, int64_t height) const {
        return x < right && x + width > left && y < bottom && y + height > top;
    }
};

void fillRectangle(int64_t x, int64_t y, int64_t width, int64_t height, ColorI colour) {
    pushColorEffect(toColorF(colour), 1);
    Draw_Rectangle(saturateInt64ToInt32(x), saturateInt64ToInt32(y),
                   saturateInt64ToInt32(std::max<int64_t>(width, 0)),
                   saturateInt64ToInt32(std::max<int64_t>(height, 0)));
    popColorTransform();
}

}  // namespace

// --- drawing --------------------------------------------------------------------------------

void THTMLLayout::render(Point2I origin) {
    if (!profile) return;
    const RectD clipRect = Draw_GetClip();
    const int32_t clipX = saturateToInt32(clipRect.x), clipY = saturateToInt32(clipRect.y);
    const int32_t clipWidth = saturateToInt32(clipRect.width), clipHeight = saturateToInt32(clipRect.height);
    const ClipBox clip{clipX, clipY, static_cast<int64_t>(clipX) + clipWidth,
                       static_cast<int64_t>(clipY) + clipHeight};

    if (hasBackground) {
        if (bgImage.isEmpty()) {
            fillRectangle(clipX, clipY, clipWidth, clipHeight, bgColor);
        } else {
            // Tiles anchored at the origin, whatever part of the document the clip shows.
            drawStyleImageWhole(
                bgImage, RectD{double(clipX), double(clipY), double(clipWidth), double(clipHeight)}, true,
                Point2I{saturateInt64ToInt32(int64_t(clipX) - origin.x),
                        saturateInt64ToInt32(int64_t(clipY) - origin.y)},
                1.0f);
        }
    }

    for (THTMLBox* box = boxes; box; box = box->next) {
        const int64_t x = static_cast<int64_t>(origin.x) + box->hspace + box->x;
        const int64_t y = static_cast<int64_t>(origin.y) + box->vspace + box->y;
        if (!clip.meets(x, y, box->width, box->height)) continue;
        if (box->subLayout) {
            box->subLayout->render(Point2I{saturateInt64ToInt32(x), saturateInt64ToInt32(y)});
        } else if (!box->image.isEmpty()) {
            // The whole image into the box's content size: a box sized otherwise stretches it.
            const Point2I size = richTextLayoutServices().imageSize(box->image);
            Draw_Image(box->image, double(x), double(y), box->contentWidth, box->contentHeight, 0, 0, size.x,
                       size.y);
        }
    }

    const int64_t spacing = profile->lineSpacing;
    for (THTMLLine* line = lines; line; line = line->next) {
        const int64_t top = static_cast<int64_t>(origin.y) + line->y;
        if (top >= clip.bottom) break;
        const int64_t bandHeight = static_cast<int64_t>(line->height) + spacing;
        if (!clip.meets(origin.x, top, wrapWidth, bandHeight)) continue;
        if (line->kind != 0) {
            // A rule: its kind is its thickness, centred in the line's band.
            const int64_t thickness = std::min<int64_t>(line->kind, bandHeight);
            if (thickness > 0) {
                fillRectangle(origin.x, top + (bandHeight - thickness) / 2, wrapWidth, thickness,
                              richtext::horizontalRuleColor);
            }
        }
        for (THTMLItem* item = line->items; item; item = item->next) drawItem(*item, *line, origin);
    }
}

void THTMLLayout::drawItem(THTMLItem& item, THTMLLine& line, Point2I origin) {
    const int shown = item.shownLength();
    const bool selected = selectionActive && selectionStart < item.getEnd() && selectionEnd > item.start;
    if (!selected) {
        drawItemPart(false, 0, shown, item, line, origin);
        return;
    }
    if (item.ownsText) {
        // A replacement has no bytes of its own to split at: any part selected selects it all.
        drawItemPart(true, 0, shown, item, line, origin);
        return;
    }
    const int from = std::clamp(selectionStart - item.start, 0, shown);
    const int to = std::clamp(selectionEnd - item.start, from, shown);
    if (from > 0) drawItemPart(false, 0, from, item, line, origin);
    drawItemPart(true, from, to - from, item, line, origin);
    if (to < shown) drawItemPart(false, to, shown - to, item, line, origin);
}

void THTMLLayout::drawItemPart(bool selected, int offset, int count, THTMLItem& item, THTMLLine& line,
                               Point2I origin) {
    const THTMLStyle* itemStyle = item.style;
    if (!profile || !itemStyle || count <= 0 || offset < 0) return;
    const char* characters = item.shownCharacters();
    const int64_t x = static_cast<int64_t>(origin.x) + item.x + itemStyle->getTextWidth(characters, offset);
    const int64_t y = static_cast<int64_t>(origin.y) + item.y;

    if (selected) {
        fillRectangle(x, static_cast<int64_t>(origin.y) + line.y,
                      itemStyle->getTextWidth(characters + offset, count),
                      static_cast<int64_t>(line.height) + profile->lineSpacing, profile->fillColorHL);
    }
    if (itemStyle->blink) {
        const double t = getAbsoluteTime();
        const double phase = t - std::floor(t / kBlinkPeriod) * kBlinkPeriod;
        if (phase > kBlinkPeriod / 2) return;
    }

    ColorI colour = itemStyle->textColor;
    if (selected) {
        colour = profile->fontColors[kFontColorHL];
    } else if (item.link) {
        colour = item.link->highlighted ? itemStyle->linkColorHL : itemStyle->linkColor;
    }
    ColorF textColour = toColorF(colour);
    textColour.a *= alpha;

    const TString* letters = &itemStyle->fontStyle;
    if (item.link && !item.link->gameLink && itemStyle->fontStyle.indexOf('u') < 0) {
        // Kept from call to call: the underlined letters of the last style drawn as a link.
        if (!(underlineSource_ == itemStyle->fontStyle) || underlinedLetters_.isEmpty()) {
            underlineSource_ = itemStyle->fontStyle;
            underlinedLetters_ = itemStyle->fontStyle;
            underlinedLetters_ += 'u';
        }
        letters = &underlinedLetters_;
    }

    const auto* bytes = reinterpret_cast<const uint8_t*>(characters) + offset;
    const int drawX = saturateInt64ToInt32(x), drawY = saturateInt64ToInt32(y);
    if (itemStyle->shadowOffset.x == 0 && itemStyle->shadowOffset.y == 0) {
        Draw_Text(itemStyle->fontName, itemStyle->fontSize, *letters, drawX, drawY, bytes, count, 1,
                  textColour);
    } else {
        ColorF shadowColour = toColorF(itemStyle->shadowColor);
        shadowColour.a *= alpha;
        Draw_ShadowedText(itemStyle->fontName, itemStyle->fontSize, *letters, drawX, drawY, bytes, count, 1,
                          textColour, itemStyle->shadowOffset.x, itemStyle->shadowOffset.y, shadowColour);
    }
}

// --- hit tests ------------------------------------------------------------------------------

const THTMLLine* THTMLLayout::lineAtY(int y) const {
    for (const THTMLLine* line = lines; line && line->y <= y; line = line->next) {
        if (static_cast<int64_t>(y) < static_cast<int64_t>(line->y) + line->height + lineSpacing) return line;
    }
    return nullptr;
}

int THTMLLayout::getTextPosAt(Point2I point) {
    if (dirty) reflow();
    // Below every line, and with no lines, the end of the text: a tap under the last line puts
    // the cursor after its last byte.
    if (!lines) return textLength;
    if (point.y < lines->y) return lines->textStart;
    const THTMLLine* line = lineAtY(point.y);
    if (!line) return textLength;
    if (!line->items) return line->textStart;
    const THTMLItem* last = nullptr;
    for (const THTMLItem* item = line->items; item; item = item->next) {
        if (point.x < item->x) return item->start;
        if (static_cast<int64_t>(point.x) < static_cast<int64_t>(item->x) + item->width) {
            if (item->ownsText) return item->start;
            int64_t width = 0;
            return item->start + fitChars(*item, item->shownCharacters(), item->shownLength(),
                                          static_cast<int64_t>(point.x) - item->x, width);
        }
        last = item;
    }
    return saturateInt64ToInt32(static_cast<int64_t>(last->start) + last->length);
}

THTMLItem* THTMLLayout::findItemAt(Point2I point) {
    if (dirty) reflow();
    for (THTMLBox* box = boxes; box; box = box->next) {
        if (!box->subLayout) continue;
        THTMLItem* inner =
            box->subLayout->findItemAt(Point2I{saturateInt64ToInt32(int64_t(point.x) - box->x),
                                               saturateInt64ToInt32(int64_t(point.y) - box->y)});
        if (inner) return inner;
    }
    const THTMLLine* line = lineAtY(point.y);
    if (!line) return nullptr;
    for (THTMLItem* item = line->items; item; item = item->next) {
        if (point.x < item->x) return nullptr;
        if (static_cast<int64_t>(point.x) < static_cast<int64_t>(item->x) + item->width) return item;
    }
    return nullptr;
}

THTMLBox* THTMLLayout::findBoxAt(Point2I point) {
    if (dirty) reflow();
    for (THTMLBox* box = boxes; box; box = box->next) {
        THTMLBox* inner = nullptr;
        if (box->subLayout) {
            inner = box->subLayout->findBoxAt(Point2I{saturateInt64ToInt32(int64_t(point.x) - box->x),
                                                      saturateInt64ToInt32(int64_t(point.y) - box->y)});
            // A linked or named inner box wins over its page, so a linked image inside a named
            // sub-page still opens its own link.
            if (inner && (inner->link || !inner->id.isEmpty() || box->id.isEmpty())) return inner;
        }
        const int64_t px = point.x, py = point.y;
        if (px >= box->x && px < int64_t(box->x) + box->width && py >= box->y &&
            py < int64_t(box->y) + box->height)
            return box;
        if (inner) return inner;
    }
    return nullptr;
}

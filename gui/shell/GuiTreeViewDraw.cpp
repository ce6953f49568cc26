// GuiTreeViewCtrl: the drawing of a row: tree lines, the expand box, the row fill, the icon or
// bitmap-array image and the tab-separated text columns.
#include <cstdint>

#include "display/TDrawingPanel.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "gui/GuiControlProfile.h"
#include "gui/TGUIStyle.h"
#include "gui/shell/GuiTreeViewCtrl.h"
#include "gui/shell/GuiTreeViewNode.h"

namespace {

// Widths and offsets come from scripts: positions are worked out in 64 bits and drawn saturated.
void line(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    Draw_Line(float(saturateInt32(x1)), float(saturateInt32(y1)), float(saturateInt32(x2)),
              float(saturateInt32(y2)), 1.0f);
}

void fill(const ColorI& colour, int64_t x, int64_t y, int64_t w, int64_t h) {
    pushColorEffect(toColorF(colour), 1);
    Draw_Rectangle(saturateInt32(x), saturateInt32(y), saturateInt32(w), saturateInt32(h));
    popColorTransform();
}

// The bitmap-array piece of a node in its state.
int32_t imageIndex(const GuiTreeViewNode* node, bool selected, int pieces) {
    int32_t index;
    if (selected) {
        index = node->expanded && node->expandedSelectedImage >= 0 ? node->expandedSelectedImage
                                                                   : node->selectedImage;
    } else {
        index = node->expanded && node->expandedImage >= 0 ? node->expandedImage : node->image;
    }
    return index < 0 || index >= pieces ? 0 : index;
}

}  // namespace

void GuiTreeViewCtrl::drawCell(Point2I offset, Point2I cell, bool selected, bool mouseOver) {
    if (!rootNode || rootNode->getChildCount() == 0) return;
    GuiControlProfile* control = getProfile();
    if (!control) return;
    GuiTreeViewNode* node = getNodeAtRow(cell.y);
    if (!node) return;
    GuiControlProfile* p = profileOfNode(node);
    TGUIStyle* skin = getStyle();

    const int64_t W = cellSize.x, H = cellSize.y, sW = statusWidth, bW = boxWidth;
    const int64_t x0 = int64_t(offset.x) + (columnOffsets.empty() ? 0 : columnOffsets[0]);
    const int64_t adjust = levelAdjust();
    int64_t textX = x0;

    // --- tree lines and the expand box ----------------------------------------------------------
    if (node->level > 1 || firstLineVisible) {
        const int64_t d = int64_t(node->level) - 1 + adjust;
        const int64_t boxX = x0 + sW * d + (sW - bW) / 2;
        const int64_t boxY = int64_t(offset.y) + (H - control->lineSpacing - bW) / 2;
        const int64_t cx = boxX + bW / 2, cy = boxY + bW / 2;
        textX = boxX + bW + bW / 2;
        const bool hasChildren = node->getChildCount() > 0;
        if (hasChildren) fill(p->fillColor, boxX, boxY, bW, bW);

        ColorI colour = p->fontColors[0];
        if (skin) colour = active ? skin->info.windowTextColor : skin->info.grayTextColor;
        const bool tinted = colour.r < 255 || colour.g < 255 || colour.b < 255 || colour.a < 255;
        if (tinted) pushColorEffect(toColorF(colour), 3);
        // The node's own line, around the box of a node with children: through the box, its
        // vertical half would draw an expanded node's minus as a plus.
        const int64_t lineEnd = node->isLastChild() ? cy : int64_t(offset.y) + H;
        if (hasChildren) {
            line(cx, offset.y, cx, boxY);
            if (lineEnd > boxY + bW) line(cx, boxY + bW, cx, lineEnd);
            line(boxX + bW, cy, boxX + bW + bW / 2, cy);
        } else {
            line(cx, offset.y, cx, lineEnd);
            line(cx, cy, boxX + bW + bW / 2, cy);
        }
        if (hasChildren) {
            line(boxX, boxY, boxX + bW, boxY);
            line(boxX + bW, boxY, boxX + bW, boxY + bW);
            line(boxX, boxY + bW, boxX + bW, boxY + bW);
            line(boxX, boxY, boxX, boxY + bW);
            line(boxX + 2, cy, boxX + bW - 2, cy);
            if (!node->expanded) line(cx, boxY + 2, cx, boxY + bW - 2);
        }
        for (const GuiTreeViewNode* a = node->parent; a && a != rootNode; a = a->parent) {
            if (a->isLastChild()) continue;
            const int64_t x = x0 + sW * (int64_t(a->level) - 1 + adjust) + (sW - bW) / 2 + bW / 2;
            line(x, offset.y, x, int64_t(offset.y) + H);
        }
        if (tinted) popColorTransform();
    }

    // --- where the text area was drawn ----------------------------------------------------------
    const Point2D local = globalToLocal({double(textX), double(offset.y)}, true);
    node->drawnX = truncateToInt32(local.x);
    node->drawnY = truncateToInt32(local.y);
    node->drawnWidth = saturateInt32(W - (textX - offset.x));
    node->drawnHeight = cellSize.y;

    // --- row colours ----------------------------------------------------------------------------
    const ColorI* rowFill = (p != control && p->opaque) ? &p->fillColor : nullptr;
    ColorI textColour;
    if (selected || (mouseOver && p->mouseOverSelected)) {
        rowFill = &p->fillColorHL;
        textColour = p->fontColors[1];
    } else if (mouseOver) {
        rowFill = &p->fillColorNA;
        textColour = p->fontColors[1];
    } else {
        textColour = p->fontColors[0];
    }
    if (skin) textColour = active ? skin->info.windowTextColor : skin->info.grayTextColor;
    if (rowFill) fill(*rowFill, textX, offset.y, int64_t(offset.x) + W - textX, H);

    // --- icon or image --------------------------------------------------------------------------
    if (TDrawingPanel* icon = node->getIcon()) {
        icon->draw(saturateInt32(textX), saturateInt32(int64_t(offset.y) + (H - iconHeight) / 2), 1.0);
        textX += iconWidth;
    } else if (const int pieces = p->getBitmapArrayCount(); pieces > 0) {
        const RectI r = p->getBitmapArrayRect(imageIndex(node, selected, pieces));
        Draw_Image(p->getBitmapName(), double(textX), double(int64_t(offset.y) + (H - r.height) / 2), r.width,
                   r.height, r.x, r.y, r.width, r.height);
        textX += r.width;
    }

    // --- text columns ---------------------------------------------------------------------------
    const int64_t top = int64_t(offset.y) + (H - control->lineSpacing - p->getTextHeight()) / 2;
    const TString& name = node->getName();
    const auto* chars = reinterpret_cast<const uint8_t*>(name.text());
    int start = 0;
    for (size_t k = 0; k < columnOffsets.size(); ++k) {
        const int tab = name.indexOf('\t', start);
        const int end = tab < 0 ? name.length() : tab;
        if (columnOffsets[k] >= 0) {
            const int64_t x = k == 0 ? textX + bW / 2 : int64_t(offset.x) + columnOffsets[k];
            const Point2I at{saturateInt32(x), saturateInt32(top)};
            bool clipped = false;
            RectD previous;
            if (clipColumnText && k + 1 < columnOffsets.size()) {
                previous = Draw_GetClip();
                const double right = double(offset.x) + double(columnOffsets[k + 1]);
                clipped = Draw_ClipInside(previous, at.x, at.y, right - at.x, double(H));
            }
            drawText(p, at, chars + start, end - start, textColour);
            if (clipped) Draw_Clip(previous.x, previous.y, previous.width, previous.height);
        }
        if (tab < 0) break;
        start = tab + 1;
    }
}

// GuiTextListCtrl: the cells' size, the drawing of a row, the icons' refresh and the input.
#include <algorithm>
#include <cmath>

#include "base/Clock.h"
#include "display/TDrawingPanel.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/TGUIStyle.h"
#include "gui/controls/GuiScrollCtrl.h"
#include "gui/shell/GuiTextListCtrl.h"

namespace {

// Text starts this far right of the icon column, and measured cells are this much wider.
constexpr int kTextIndent = 4;
constexpr int kCellPadding = 8;

// The piece of text from `start` to the next tab (or the end); `next` is past that tab, or -1
// when the piece ends the text.
int pieceEnd(const TString& text, int start, int& next) {
    // For "a\tbc" a start of 0 gives end 1 and next 2, and a start of 2 gives end 4 and next -1. A
    // tab at the very end of the text leaves one last empty piece.
    const int tab = text.indexOf('\t', start);
    if (tab < 0) {
        next = -1;
        return text.length();
    }
    next = tab + 1;
    return tab;
}

// Time modulo period; 0 for a period of 0 (or one that is not a number).
double phaseOf(double time, double period) {
    if (!(period != 0) || !std::isfinite(period)) return 0;
    // A time of 7.5 with a period of 2 gives 7.5 - 3 * 2 = 1.5.
    return time - std::floor(time / period) * period;
}

}  // namespace

// --- layout --------------------------------------------------------------------------------------

bool GuiTextListCtrl::followsParentWidth() {
    // The cast is part of the test, so resize() and parentResized() can use a static_cast to the
    // scroll control once this has answered true.
    return gridSize.x == 1 && fitParentWidth && dynamic_cast<GuiScrollCtrl*>(parentControl) != nullptr;
}

void GuiTextListCtrl::updateSize() {
    if (gridSize.x == 1 && fitParentWidth) return;
    setGridSize({1, rows.count()});
}

int32_t GuiTextListCtrl::getRowWidth(const TString& text) {
    GuiControlProfile* profile = getProfile();
    // With nothing to measure the width is 1, the same floor that measured rows start from.
    if (!profile || profile->fontType.isEmpty() || columnOffsets.empty()) return 1;
    int64_t width = 1;
    const auto* chars = reinterpret_cast<const uint8_t*>(text.text());
    int start = 0;
    for (size_t c = 0; c < columnOffsets.size(); ++c) {
        int next;
        const int end = pieceEnd(text, start, next);
        const int32_t offset = columnOffsets[c];
        // A negative offset hides its column, but its piece is still stepped over so that later
        // pieces keep their columns. With offsets 0, -1, 80 the text "a\tb\tc" measures a at 0 and
        // c at 80.
        if (offset >= 0) {
            width = std::max<int64_t>(
                width, int64_t(offset) + profile->getTextWidthChars(chars + start, end - start));
        }
        // The text may have fewer pieces than there are columns. Pieces beyond the last column are
        // not measured, and drawCell leaves them out in the same way.
        if (next < 0) break;
        start = next;
    }
    return saturateInt32(width);
}

int32_t GuiTextListCtrl::widestRowWidth(GuiControlProfile* profile) {
    // The remembered width holds while nothing has forgotten it and the profile still has the font
    // it was measured with.
    if (widestValid && widestFont.matches(profile)) return widestWidth;
    widestWidth = 1;
    widestRow = nullptr;
    for (int i = 0; i < rows.count(); ++i) {
        GuiTextListEntry* row = getRow(i);
        const int32_t width = getRowWidth(row->text);
        // The null test lets the first row in even when its width is just 1, so widestRow is set
        // whenever the list has rows. On a tie the earlier row stays.
        if (width > widestWidth || !widestRow) {
            widestWidth = std::max<int32_t>(width, 1);
            widestRow = row;
        }
    }
    widestValid = true;
    widestFont.set(profile);
    return widestWidth;
}

// Keeps the remembered width right after one row's text changes, without measuring the others.
// With a widest width of 120, a row that grows to 150 takes over as the widest.
void GuiTextListCtrl::rowTextChanged(GuiTextListEntry* row) {
    if (!widestValid) return;
    GuiControlProfile* profile = getProfile();
    // A list that follows its parent's width measures nothing; were it measured later, it would
    // measure every row then.
    if ((gridSize.x == 1 && fitParentWidth) || !profile || !widestFont.matches(profile)) {
        forgetWidest();
        return;
    }
    const int32_t width = getRowWidth(row->text);
    if (width > widestWidth) {
        widestWidth = width;
        widestRow = row;
    } else if (row == widestRow && width < widestWidth) {
        // The widest row has shrunk, so some other row may now be the widest; finding it takes a
        // full pass, which is left to the next widestRowWidth().
        forgetWidest();
    }
}

void GuiTextListCtrl::setGridSize(Point2I size) {
    // Stored even without a profile, because onWake() passes this same size in again once the
    // cells can be measured.
    gridSize = size;
    GuiControlProfile* profile = getProfile();
    if (!profile) return;
    if (gridSize.x == 1 && fitParentWidth) {
        // Under a parent that is not a scroll control the cell width stays as it was.
        if (auto* container = dynamic_cast<GuiScrollCtrl*>(parentControl)) {
            cellSize.x = saturateInt32(int64_t(container->getInnerWidth()) - bounds.x);
        }
    } else {
        // A widest row of 100 with icons 16 wide gives cells of 124. The padding also has to cover
        // kTextIndent, which getRowWidth() does not count.
        cellSize.x = saturateInt32(int64_t(widestRowWidth(profile)) + iconWidth + kCellPadding);
    }
    // The taller of icon and text decides the height: icons of 16, text of 14 and a line spacing
    // of 2 give 18. The sums and products are done in 64 bits so that they saturate rather than
    // overflow.
    cellSize.y = saturateInt32(int64_t(std::max(iconHeight, textHeight.of(profile))) + profile->lineSpacing);
    resize(getPosition(), {saturateInt32(int64_t(headerSize.x) + int64_t(cellSize.x) * gridSize.x),
                           saturateInt32(int64_t(headerSize.y) + int64_t(cellSize.y) * gridSize.y)});
}

void GuiTextListCtrl::resize(Point2I position, Point2I extent) {
    if (followsParentWidth()) {
        auto* container = static_cast<GuiScrollCtrl*>(parentControl);
        cellSize.x = saturateInt32(int64_t(container->getInnerWidth()) - bounds.x);
    }
    // The cells decide the width; scripts and sizing modes only move the list or set its height.
    extent.x = saturateInt32(int64_t(headerSize.x) + int64_t(cellSize.x) * gridSize.x);
    GuiArrayCtrl::resize(position, extent);
}

void GuiTextListCtrl::parentResized(Point2I oldExtent, Point2I newExtent) {
    GuiArrayCtrl::parentResized(oldExtent, newExtent);
    if (!followsParentWidth()) return;
    auto* container = static_cast<GuiScrollCtrl*>(parentControl);
    const int32_t width = saturateInt32(int64_t(container->getInnerWidth()) - bounds.x);
    // An unchanged inner width needs no second resize after the one the base class may have done.
    if (width == cellSize.x) return;
    cellSize.x = width;
    // The cell width is already up to date here, so the base resize is called directly; the height
    // is kept.
    GuiArrayCtrl::resize(getPosition(),
                         {saturateInt32(int64_t(headerSize.x) + int64_t(gridSize.x) * width), bounds.height});
}

bool GuiTextListCtrl::onWake() {
    if (!GuiArrayCtrl::onWake()) return false;
    // The profile is known now, so the cells can be measured.
    setGridSize(gridSize);
    return true;
}

GuiControlProfile* GuiTextListCtrl::profileOfRow(GuiTextListEntry* row) {
    // A row without a profile of its own, or no row at all, falls back to the list's profile.
    GuiControlProfile* own = row ? row->getRowProfile() : nullptr;
    return own ? own : getProfile();
}

// --- drawing -------------------------------------------------------------------------------------

void GuiTextListCtrl::drawCell(Point2I offset, Point2I cell, bool selected, bool mouseOver) {
    GuiTextListEntry* row = getRow(cell.y);
    if (!row) return;
    GuiControlProfile* list = getProfile();
    GuiControlProfile* p = profileOfRow(row);
    if (!p) return;

    // The offset is in canvas coordinates, while the row remembers where it was last drawn in the
    // list's own.
    const Point2D local = globalToLocal({double(offset.x), double(offset.y)}, true);
    row->position = {truncateToInt32(local.x), truncateToInt32(local.y)};
    row->extent = cellSize;

    // Only a row with its own opaque profile paints a plain background here. Selection and hover
    // may replace this fill below.
    const ColorI* fill = (p != list && p->opaque) ? &p->fillColor : nullptr;
    ColorI textColour;
    // An inactive row is tested first, so it shows neither selection nor hover, though it keeps
    // the background of its own profile.
    if (!row->active) {
        textColour = p->fontColors[2];
    } else if (selected || (mouseOver && p->mouseOverSelected)) {
        fill = &p->fillColorHL;
        textColour = p->fontColors[1];
    } else if (mouseOver) {
        fill = &p->fillColorNA;
        textColour = p->fontColors[1];
    } else {
        textColour = p->fontColors[0];
    }
    // A style replaces the text colour chosen above but leaves the fill alone, so the highlights
    // still come from the profile.
    if (TGUIStyle* skin = getStyle()) {
        textColour = row->active ? skin->info.windowTextColor : skin->info.grayTextColor;
        if (useStartPanelColours) {
            if (mouseOver && skin->info.hasProgListFocusColor) {
                textColour = skin->info.progListFocusColor;
            } else if (!mouseOver && skin->info.hasProgListNormalColor) {
                textColour = skin->info.progListNormalColor;
            }
        }
    }
    // The colour effect is popped right after the rectangle, so it does not tint the icon and text
    // drawn next.
    if (fill) {
        pushColorEffect(toColorF(*fill), 1);
        Draw_Rectangle(offset.x, offset.y, cellSize.x, cellSize.y);
        popColorTransform();
    }

    bool showIcon = true;
    // The icon shows during the first half of its period: with a flickerTime of 1, time 3.25 has
    // phase 0.25 and shows it, while 3.75 hides it. A flickerTime of 0 compares 0 < 0 and keeps it
    // hidden.
    if (row->flickering) showIcon = phaseOf(getAbsoluteTime(), row->flickerTime) < row->flickerTime * 0.5;
    if (showIcon) {
        if (TDrawingPanel* icon = row->getIcon()) {
            icon->draw(offset.x, offset.y, 1.0);
            // onPreRender() compares against these two values to tell whether the icon has changed
            // or a flicker is due since this drawing.
            row->iconCheckTime = getAbsoluteTime();
            row->iconChangeSeen = icon->getChangeCount();
        } else if (const int pieces = p->getBitmapArrayCount(); pieces > 0) {
            // The profile's bitmap array stands in when the row has no icon panel. An index
            // outside the array draws nothing.
            const int index = selected ? row->selectedImage : row->image;
            if (index >= 0 && index < pieces) {
                const RectI r = p->getBitmapArrayRect(index);
                Draw_Image(p->getBitmapName(), offset.x, offset.y, r.width, r.height, r.x, r.y, r.width,
                           r.height);
            }
        }
    }

    if (columnOffsets.empty()) return;
    // Taken from the row's profile, whose font may be taller than the one that sized the cells. In
    // a cell 20 high with spacing 2, text of 14 starts 2 below the top and text of 24 starts 3
    // above it.
    const int32_t textHeight = p->getTextHeight();
    // Signed: a font taller than the cell starts above it.
    const int64_t top = int64_t(offset.y) + (int64_t(cellSize.y) - p->lineSpacing - textHeight) / 2;
    const TString& text = row->text;
    const auto* chars = reinterpret_cast<const uint8_t*>(text.text());
    int start = 0;
    for (size_t c = 0; c < columnOffsets.size(); ++c) {
        int next;
        const int end = pieceEnd(text, start, next);
        const int32_t o = columnOffsets[c];
        if (o >= 0) {
            const Point2I at{saturateInt32(int64_t(offset.x) + iconWidth + o + kTextIndent),
                             saturateInt32(top)};
            bool clipped = false;
            RectD previous;
            // A column is cut off where the next one starts: offsets 0 and 60 leave the first
            // column 60 wide. The last column has no neighbour and is not clipped.
            if (clipColumnText && c + 1 < columnOffsets.size()) {
                previous = Draw_GetClip();
                clipped = Draw_ClipInside(previous, at.x, at.y, double(columnOffsets[c + 1]) - o, cellSize.y);
            }
            drawText(p, at, chars + start, end - start, textColour);
            // Puts back the clip saved before the text, so that the narrowed area does not carry
            // over to the next column or row.
            if (clipped) Draw_Clip(previous.x, previous.y, previous.width, previous.height);
        }
        if (next < 0) break;
        start = next;
    }
}

// --- icons ---------------------------------------------------------------------------------------

void GuiTextListCtrl::invalidateIcon(int row) {
    // The strip is as wide as the icon column and as high as the cell, so a flickering icon does
    // not repaint the row's text.
    const RectI cell = cellRect({0, row});
    invalidateRect(RectD{double(cell.x), double(cell.y), double(iconWidth), double(cell.height)}, false);
}

void GuiTextListCtrl::onPreRender() {
    // Rows have icons only while the list has an icon size: without one nothing is visited.
    if (iconWidth <= 0 || iconHeight <= 0) return;
    const double now = getAbsoluteTime();
    // The grid and the list can differ in length, as updateSize() leaves the grid alone when the
    // width follows the parent. The smaller count keeps getRow() inside the list.
    const int count = std::min(gridSize.y, rows.count());
    for (int r = 0; r < count; ++r) {
        GuiTextListEntry* row = getRow(r);
        const TDrawingPanel* icon = row->getIcon();
        if (!icon) continue;
        // An icon is repainted for one of two reasons: its change count moved, or half a flicker
        // period has passed. With a flickerTime of 1 and a last check at 10.0, the flicker is due
        // from 10.5 on.
        if (icon->getChangeCount() != row->iconChangeSeen) {
            row->iconChangeSeen = icon->getChangeCount();
        } else if (!(row->flickering && now >= row->iconCheckTime + double(row->flickerTime) * 0.5)) {
            continue;
        }
        invalidateIcon(r);
        // Restarts the half period, so the same flicker step is not requested again on the next
        // frame.
        row->iconCheckTime = now;
    }
}

bool GuiTextListCtrl::onFileDownloaded(const TString& fileName) {
    bool changed = GuiArrayCtrl::onFileDownloaded(fileName);
    if (iconWidth > 0 && iconHeight > 0) {
        for (int i = 0; i < rows.count(); ++i) {
            TDrawingPanel* icon = getRow(i)->getIcon();
            // The loop goes on after a hit, because several rows may show the same file and each
            // icon has to be told.
            if (icon && icon->onFileDownloaded(fileName)) changed = true;
        }
    }
    if (changed) repaint(false);
    return changed;
}

// --- events and input ----------------------------------------------------------------------------

void GuiTextListCtrl::onCellSelect(Point2I cell) {
    if (GuiTextListEntry* row = getRow(cell.y))
        triggerEvent("onSelect", "isi", row->id, row->text.text(), cell.y);
}

void GuiTextListCtrl::onCellDoubleClick(Point2I cell) {
    if (GuiTextListEntry* row = getRow(cell.y))
        triggerEvent("onDblClick", "isi", row->id, row->text.text(), cell.y);
}

void GuiTextListCtrl::onMouseOverCell() {
    GuiTextListEntry* row = getRow(mouseOverCell.y);
    if (!row) return;
    if (!row->hint.isEmpty()) {
        if (auto* root = dynamic_cast<GuiCanvas*>(getRoot())) {
            // The row's hint replaces the list's own from now on.
            showHint = false;
            root->setHint(row->hint, hinttime);
        }
    }
    triggerEvent("onMouseOverCell", "isi", row->id, row->text.text(), mouseOverCell.y);
}

bool GuiTextListCtrl::onKeyDown(const GuiEvent& event) {
    if (!visible || !active || !awake) return true;
    if (event.keyCode == kKeyEnter) {
        // Enter acts as a double click on the first selected cell. The key counts as handled even
        // with an empty selection.
        if (!selection.empty()) onCellDoubleClick(selection.front());
        return true;
    }
    if (event.keyCode == kKeyDelete) {
        // The handlers may change the list: each entry is read afresh and the walk stops at the
        // end of the selection as it then is.
        for (size_t i = 0; i < selection.size(); ++i) {
            const int index = selection[i].y;
            if (GuiTextListEntry* row = getRow(index)) {
                triggerEvent("onDeleteKey", "isi", row->id, row->text.text(), index);
            }
        }
        return true;
    }
    return GuiArrayCtrl::onKeyDown(event);
}

void GuiTextListCtrl::onRightMouseDown(const GuiEvent& event) {
    if (!active || !awake || !visible) return;
    const Point2I cell = getCellAtPoint(event.point);
    if (cell.y < 0 || !getRow(cell.y)) return;
    // A right click inside the selection leaves it as it is, so a menu can act on several rows;
    // elsewhere the clicked cell is selected first.
    if (!isCellSelected(cell)) setSelectedCell(cell);
    // Read again: the "onSelect" handler may have changed the rows.
    if (GuiTextListEntry* row = getRow(cell.y)) {
        triggerEvent("onOpenMenu", "isi", row->id, row->text.text(), cell.y);
    }
}

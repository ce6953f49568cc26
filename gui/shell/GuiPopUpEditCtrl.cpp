// GuiPopUpEditCtrl: opening and closing its drop list, the drop button, presses and keys, and the
// two looks of the edit.
#include "gui/shell/GuiPopUpEditCtrl.h"

#include "base/TList.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/StyleDrawing.h"
#include "gui/TGUIStyle.h"
#include "gui/controls/GuiScrollCtrl.h"
#include "gui/shell/GuiTextListCtrl.h"
#include "script/hooks.h"

// --- the edit: life ------------------------------------------------------------------------------

GuiPopUpEditCtrl::GuiPopUpEditCtrl(const TString& name) : GuiDropListBox(name) {
    classTable = table();
    // The qualified call names this class's version, the one a virtual call made from this
    // constructor would reach anyway. An override in a derived class does not run here.
    GuiPopUpEditCtrl::createDropList();
}

TKelnoVar* createGuiPopUpEditCtrl(const TString& name) {
    return new GuiPopUpEditCtrl(name);
}

void GuiPopUpEditCtrl::createDropList() {
    makeDropList(GuiDropList::OutsidePress::clearAndClose);
}

// The value is stored as given, with no range check. Once the drop list is gone the number is
// still kept, though nothing then uses it as a limit.
void GuiPopUpEditCtrl::setMaxPopupHeight(int32_t value) {
    maxPopupHeight = value;
    if (dropList) dropList->maxPopupHeight = value;
}

// --- opening and closing -------------------------------------------------------------------------

void GuiPopUpEditCtrl::onAction() {
    // The edit keeps the focus it had: the list takes it when it opens.
    openDropList(false);
}

void GuiPopUpEditCtrl::closeDropList() {
    // With the list already closed or gone the focus stays where it is, so a needless call cannot
    // pull it to the edit.
    if (!dropList || !dropList->isOpen) return;
    dropList->close();
    makeFirstResponder();
}

// --- input ---------------------------------------------------------------------------------------

bool GuiPopUpEditCtrl::isOverDropButton(Point2I point) {
    GuiControlProfile* profile = getProfile();
    // Pieces are read by index below, so the count is tested first. With too few pieces no point
    // counts as the button and every press goes to the entry.
    if (!profile || profile->getBitmapArrayCount() <= combo_look::kArrowPieceCount) return false;
    const Point2D local = globalToLocal({double(point.x), double(point.y)}, true);
    const int64_t arrow = profile->getBitmapArrayRect(combo_look::kArrowPiece).width;
    const int64_t rightEdge = profile->getBitmapArrayRect(combo_look::kRightEdgePiece).width;
    // Only x is compared. With a width of 200, an arrow of 16 and a right edge of 5, the half edge
    // rounds down to 2 and the button starts at 182.
    return local.x >= double(int64_t(bounds.width) - arrow - rightEdge / 2);
}

void GuiPopUpEditCtrl::onMouseDown(const GuiEvent& event) {
    if (editing || !isOverDropButton(event.point)) {
        GuiTextEditCtrl::onMouseDown(event);
        return;
    }
    openByPress(event);
}

void GuiPopUpEditCtrl::onMouseMove(const GuiEvent& event) {
    const bool over = isOverDropButton(event.point);
    // Repainting only when the answer flips keeps moves within one area cheap; the entry still
    // gets every move.
    if (over != pointerOverButton) {
        pointerOverButton = over;
        repaint(false);
    }
    GuiTextEditCtrl::onMouseMove(event);
}

void GuiPopUpEditCtrl::onMouseEnter(const GuiEvent& event) {
    playOverSound(event);
    GuiTextEditCtrl::onMouseEnter(event);
}

bool GuiPopUpEditCtrl::onKeyDown(const GuiEvent& event) {
    if (!visible || !active || !awake) return false;
    // Tested before Enter and Down, so either key with a modifier held neither closes nor opens
    // the list.
    if (event.modifiers != 0) return GuiTextEditCtrl::onKeyDown(event);
    const bool open = dropList && dropList->isOpen;
    if (open && event.keyCode == kKeyEnter) {
        closeDropList();
        // Reported as handled, so the entry does not also act on this Enter.
        return true;
    }
    // Only Down opens: no key reaches a closed list, so none changes the chosen row.
    if (!open && event.keyCode == kKeyDown) {
        onAction();
        return true;
    }
    return GuiTextEditCtrl::onKeyDown(event);
}

// --- drawing -------------------------------------------------------------------------------------

void GuiPopUpEditCtrl::renderSkinned(RectI r) {
    // The field goes first, as the button is drawn over its right end.
    renderStyled(r);
    combo_look::drawButton(r, getStyle(), active);
}

void GuiPopUpEditCtrl::renderBitmap(RectI r) {
    GuiControlProfile* profile = getProfile();
    if (!profile) return;
    drawBitmapBorder(r, combo_look::kFieldPiece, true, true, true);

    const bool hasArrow = profile->getBitmapArrayCount() > combo_look::kArrowPieceCount;
    RectI text = r;
    if (hasArrow) {
        const RectI arrow = profile->getBitmapArrayRect(combo_look::kArrowPiece);
        const int64_t left = profile->getBitmapArrayRect(combo_look::kLeftEdgePiece).width;
        const int64_t rightEdge = profile->getBitmapArrayRect(combo_look::kRightEdgePiece).width;
        // An edit no taller than the arrow piece shows no arrow, yet the text below still gives up
        // the arrow's width.
        if (bounds.height > arrow.height) combo_look::drawArrow(profile, r, arrow, rightEdge);
        text.x = saturateInt32(int64_t(r.x) + left);
        // With r.x 10, width 200, edges 4 and 5 and an arrow of 16, the text starts at 14 and is
        // 175 wide. The sums run in 64 bits and are saturated on the way back.
        text.width = saturateInt32(int64_t(r.width) - left - rightEdge - arrow.width);
    }

    // The text stays between the edge pieces, within the clip already in force.
    const RectD saved = Draw_GetClip();
    // One more column is let in on the left while the right limit stays: a text at 14, 175 wide,
    // is clipped to 13 up to 189.
    if (Draw_ClipInside(saved, double(text.x) - 1, text.y, double(text.width) + 1, text.height)) {
        const ColorI colour = active ? profile->fontColors[0] : profile->fontColors[2];
        drawEditText(text, isFirstResponder(), colour, profile->fontColors[1], profile->fillColorHL,
                     profile->cursorColor);
        // Put back only where the clip was narrowed, so later drawing is not cut to the text area.
        Draw_Clip(saved.x, saved.y, saved.width, saved.height);
    }
}

// GuiPopUpEditCtrl and its drop list: making and releasing the list, opening and closing it,
// choosing rows, the drop button, presses and keys, and the two looks of the edit.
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

namespace {

constexpr int32_t kMagenta = 0xff00ff;
// The skin's button at the edit's right end.
constexpr int32_t kButtonWidth = 20;
// The profile look's pieces: the nine-piece field from 42, the text margins from the left and
// right edge pieces 45 and 47, and the arrow 39. Margins, arrow and button need more than 50.
constexpr int kFieldPiece = 42;
constexpr int kLeftEdgePiece = 45;
constexpr int kRightEdgePiece = 47;
constexpr int kArrowPiece = 39;
constexpr int kArrowPieceCount = 50;

}  // namespace

// --- the drop list -------------------------------------------------------------------------------

GuiPopUpEditContextCtrl::GuiPopUpEditContextCtrl(GuiPopUpEditCtrl* edit) : GuiContextMenuCtrl(TString()) {
    owner.set(edit);
}

GuiPopUpEditContextCtrl::~GuiPopUpEditContextCtrl() {
    // Released by someone else while the edit lives (a canvas destroyed with the list open on
    // it): the edit must not keep a pointer to it.
    GuiPopUpEditCtrl* edit = getOwner();
    if (!edit) return;
    owner.reset();
    edit->removeJoinedObject(this);
    if (edit->dropList == this) edit->dropList = nullptr;
}

GuiPopUpEditCtrl* GuiPopUpEditContextCtrl::getOwner() const {
    // The handle only ever holds the edit given to the constructor.
    return static_cast<GuiPopUpEditCtrl*>(owner.get());
}

void GuiPopUpEditContextCtrl::dropOwner() {
    owner.reset();
    if (!isOpen) return;
    isOpen = false;
    if (listCtrl) listCtrl->mouseUnlock();
    GuiControl* parent = getParent();
    if (!parent) return;
    // Closed already: the sleep that leaving the canvas brings finds nothing to close.
    if (auto* canvas = dynamic_cast<GuiCanvas*>(parent)) canvas->popDialog(this);
    // A canvas keeps its last child as its content: the list leaves it all the same.
    if (getParent()) removeFromParent();
    visible = false;
}

void GuiPopUpEditContextCtrl::close() {
    GuiContextMenuCtrl::close();
    GuiPopUpEditCtrl* edit = getOwner();
    if (!edit) return;
    GuiControlProfile* profile = edit->getProfile();
    if (profile && profile->canKeyFocus) edit->makeFirstResponder();
}

void GuiPopUpEditContextCtrl::onRowSelected(int32_t row) {
    if (GuiPopUpEditCtrl* edit = getOwner()) edit->onRowSelected(row);
}

void GuiPopUpEditContextCtrl::closeByPress() {
    if (!isOpen) return;
    // Emptied without an event: the edit keeps its text, only the list forgets its row.
    if (listCtrl) listCtrl->setSelectedCell({-1, -1});
    pin();
    close();
    if (GuiPopUpEditCtrl* edit = getOwner()) edit->makeFirstResponder();
    unpin();
}

void GuiPopUpEditContextCtrl::onMouseDown(const GuiEvent& event) {
    if (editing) {
        GuiContextMenuCtrl::onMouseDown(event);
        return;
    }
    closeByPress();
}

void GuiPopUpEditContextCtrl::onRightMouseDown(const GuiEvent& event) {
    if (editing) {
        GuiContextMenuCtrl::onRightMouseDown(event);
        return;
    }
    closeByPress();
}

// --- the edit: life ------------------------------------------------------------------------------

GuiPopUpEditCtrl::GuiPopUpEditCtrl(const TString& name) : GuiTextEditCtrl(name) {
    classTable = table();
    areaclickpriority = 1;
    GuiPopUpEditCtrl::createDropList();
}

GuiPopUpEditCtrl::~GuiPopUpEditCtrl() {
    if (!dropList) return;
    // An open list stays on its canvas after the edit is gone unless it is taken off here; it
    // raises nothing on the way, as the edit is half destroyed.
    dropList->dropOwner();
    removeJoinedObject(dropList);
    dropList->unpin();
    releaseVar(dropList);
    dropList = nullptr;
}

TKelnoVar* createGuiPopUpEditCtrl(const TString& name) {
    return new GuiPopUpEditCtrl(name);
}

void GuiPopUpEditCtrl::createDropList() {
    dropList = new GuiPopUpEditContextCtrl(this);
    // Not in any tree while closed: the edit's pin keeps it from the collector.
    dropList->pin();
    if (GuiTextListCtrl* list = getList()) list->sortMode = 2;
    addJoinedObject(dropList);
}

GuiTextListCtrl* GuiPopUpEditCtrl::getList() const {
    return dropList ? dynamic_cast<GuiTextListCtrl*>(dropList->listCtrl) : nullptr;
}

void GuiPopUpEditCtrl::setProtectedObject(int level) {
    GuiTextEditCtrl::setProtectedObject(level);
    if (dropList) dropList->setProtectedObject(level);
}

void GuiPopUpEditCtrl::setMaxPopupHeight(int32_t value) {
    maxPopupHeight = value;
    if (dropList) dropList->maxPopupHeight = value;
}

// --- opening, closing and choosing ---------------------------------------------------------------

void GuiPopUpEditCtrl::onAction() {
    if (!dropList || !dropList->listCtrl || !dropList->scrollCtrl) return;
    // The edit keeps the focus it had: the list takes it when it opens.
    dropList->setStyle(getStyle());
    GuiControl* list = dropList->listCtrl;
    list->setMinExtent({bounds.width, list->minExtent.y});
    GuiCanvas* canvas = getRootCanvas();
    if (!canvas) canvas = mainCanvas();
    const Point2D corner = localToGlobal({0.0, double(bounds.height)}, true, false);
    dropList->openAt(canvas, {truncateToInt32(corner.x), truncateToInt32(corner.y)}, false);
}

void GuiPopUpEditCtrl::closeDropList() {
    if (!dropList || !dropList->isOpen) return;
    dropList->close();
    makeFirstResponder();
}

void GuiPopUpEditCtrl::onRowSelected(int32_t row) {
    GuiTextListCtrl* list = getList();
    GuiTextListEntry* entry = list && row >= 0 ? list->getRow(row) : nullptr;
    if (!entry) {
        setText(TString());
        triggerEvent("onCancel", "");
        return;
    }
    // The reported row's own text, copied: the events may change the row.
    const TString chosen = entry->text;
    setText(chosen);
    triggerEvent("onSelect", "isi", entry->id, chosen.text(), row);
}

void GuiPopUpEditCtrl::setSelectedById(int32_t id) {
    GuiTextListCtrl* list = getList();
    const int row = list ? list->findRowById(id) : -1;
    if (row >= 0) list->setSelectedCell({0, row});
}

void GuiPopUpEditCtrl::setSelectedByText(const TString& value) {
    GuiTextListCtrl* list = getList();
    // A copy: the text may be a row's own, which the selection's events could change.
    const TString wanted = value;
    const int row = list ? list->findRowByText(wanted) : -1;
    if (row >= 0) list->setSelectedCell({0, row});
}

// --- input ---------------------------------------------------------------------------------------

bool GuiPopUpEditCtrl::isOverDropButton(Point2I point) {
    GuiControlProfile* profile = getProfile();
    if (!profile || profile->getBitmapArrayCount() <= kArrowPieceCount) return false;
    const Point2D local = globalToLocal({double(point.x), double(point.y)}, true);
    const int64_t arrow = profile->getBitmapArrayRect(kArrowPiece).width;
    const int64_t rightEdge = profile->getBitmapArrayRect(kRightEdgePiece).width;
    return local.x >= double(int64_t(bounds.width) - arrow - rightEdge / 2);
}

void GuiPopUpEditCtrl::onSleep() {
    GuiTextEditCtrl::onSleep();
    closeDropList();
}

void GuiPopUpEditCtrl::onMouseDown(const GuiEvent& event) {
    if (editing || !isOverDropButton(event.point)) {
        GuiTextEditCtrl::onMouseDown(event);
        return;
    }
    pin();
    // The parent hears of the press first: a window brought to the front then would cover the
    // list opened before it and take the focus from it.
    if (parentControl) parentControl->childMouseDown(event);
    onAction();
    unpin();
}

void GuiPopUpEditCtrl::onMouseMove(const GuiEvent& event) {
    const bool over = isOverDropButton(event.point);
    if (over != pointerOverButton) {
        pointerOverButton = over;
        repaint(false);
    }
    GuiTextEditCtrl::onMouseMove(event);
}

void GuiPopUpEditCtrl::onMouseEnter(const GuiEvent& event) {
    GuiControlProfile* profile = getProfile();
    if (active && profile && getRootCanvas()) playSound(profile->soundButtonOver, &event);
    GuiTextEditCtrl::onMouseEnter(event);
}

void GuiPopUpEditCtrl::onMouseLeave(const GuiEvent& event) {
    repaint(false);
    GuiTextEditCtrl::onMouseLeave(event);
}

bool GuiPopUpEditCtrl::onKeyDown(const GuiEvent& event) {
    if (!visible || !active || !awake) return false;
    if (event.modifiers != 0) return GuiTextEditCtrl::onKeyDown(event);
    const bool open = dropList && dropList->isOpen;
    if (open && event.keyCode == kKeyEnter) {
        closeDropList();
        return true;
    }
    // Only Down opens: no key reaches a closed list, so none changes the chosen row.
    if (!open && event.keyCode == kKeyDown) {
        onAction();
        return true;
    }
    return GuiTextEditCtrl::onKeyDown(event);
}

void GuiPopUpEditCtrl::onStyleChanges() {
    GuiTextEditCtrl::onStyleChanges();
    if (dropList) dropList->setStyle(getStyle());
}

// --- drawing -------------------------------------------------------------------------------------

void GuiPopUpEditCtrl::onRender(Point2I offset) {
    const RectI r{offset.x, offset.y, bounds.width, bounds.height};
    if (getStyle()) {
        renderSkinned(r);
    } else {
        renderBitmap(r);
    }
    renderChildControls(offset);
}

void GuiPopUpEditCtrl::renderSkinned(RectI r) {
    renderStyled(r);
    TGUIStyle* skin = getStyle();
    static const TString kComboButton("ComboButton");
    const int frame = active ? 0 : 2;
    const RectI button{saturateInt32(int64_t(r.x) + r.width - kButtonWidth), r.y, kButtonWidth, r.height};
    drawStylePart(button, skin, kComboButton, 4, frame, false);

    const TString& glyph = skin->info.comboGlyphImage;
    if (glyph.isEmpty()) return;
    if (skin->info.comboGlyphTrans) getColorKeyedTexture(glyph, kMagenta);
    const Point2I size = getImageSize(glyph);
    const int32_t frames = skin->info.comboGlyphFrames > 0 ? skin->info.comboGlyphFrames : 1;
    const int64_t fw = size.x / frames;
    if (fw <= 0 || size.y <= 0) return;
    Draw_Image(glyph, double(int64_t(button.x) + (kButtonWidth - fw) / 2),
               double(int64_t(button.y) + (int64_t(button.height) - size.y) / 2), double(fw), double(size.y),
               saturateInt32(frame * fw), 0, saturateInt32(fw), size.y);
}

void GuiPopUpEditCtrl::renderBitmap(RectI r) {
    GuiControlProfile* profile = getProfile();
    if (!profile) return;
    drawBitmapBorder(r, kFieldPiece, true, true, true);

    const bool hasArrow = profile->getBitmapArrayCount() > kArrowPieceCount;
    RectI text = r;
    if (hasArrow) {
        const RectI arrow = profile->getBitmapArrayRect(kArrowPiece);
        const int64_t left = profile->getBitmapArrayRect(kLeftEdgePiece).width;
        const int64_t rightEdge = profile->getBitmapArrayRect(kRightEdgePiece).width;
        if (bounds.height > arrow.height) {
            const int64_t ax = int64_t(r.x) + r.width - arrow.width - rightEdge / 2;
            const int64_t ay = int64_t(r.y) + r.height / 2 - arrow.height / 2;
            Draw_Image(profile->bitmap, double(ax), double(ay), arrow.width, arrow.height, arrow.x, arrow.y,
                       arrow.width, arrow.height);
        }
        text.x = saturateInt32(int64_t(r.x) + left);
        text.width = saturateInt32(int64_t(r.width) - left - rightEdge - arrow.width);
    }

    // The text stays between the edge pieces, within the clip already in force.
    const RectD saved = Draw_GetClip();
    if (Draw_ClipInside(saved, double(text.x) - 1, text.y, double(text.width) + 1, text.height)) {
        const ColorI colour = active ? profile->fontColors[0] : profile->fontColors[2];
        drawEditText(text, isFirstResponder(), colour, profile->fontColors[1], profile->fillColorHL,
                     profile->cursorColor);
        Draw_Clip(saved.x, saved.y, saved.width, saved.height);
    }
}

// GuiPopUpMenuCtrl and its drop list: making and releasing the list, opening and closing it,
// choosing rows, presses and keys, and the two looks of the box.
#include "gui/shell/GuiPopUpMenuCtrl.h"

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
// The skin's button at the box's right end.
constexpr int32_t kButtonWidth = 20;
// The profile look's pieces: the nine-piece field from 42 (centre 46), the text margins from the
// left and right edge pieces 45 and 47, and the arrow 39. Margins and arrow need more than 50.
constexpr int kFieldPiece = 42;
constexpr int kLeftEdgePiece = 45;
constexpr int kRightEdgePiece = 47;
constexpr int kArrowPiece = 39;
constexpr int kArrowPieceCount = 50;

bool isLiveCanvas(GuiCanvas* canvas) {
    return canvas && canvasList().indexOf(canvas) >= 0;
}

}  // namespace

// --- the drop list -------------------------------------------------------------------------------

GuiPopUpContextMenuCtrl::GuiPopUpContextMenuCtrl(GuiPopUpMenuCtrl* box) : GuiContextMenuCtrl(TString()) {
    owner.set(box);
}

GuiPopUpContextMenuCtrl::~GuiPopUpContextMenuCtrl() {
    // Released by someone else while the box lives: a canvas destroyed with the list open on it
    // releases its children. The box must not keep a pointer to it.
    GuiPopUpMenuCtrl* box = getOwner();
    if (!box) return;
    owner.reset();
    box->removeJoinedObject(this);
    if (box->dropList == this) box->dropList = nullptr;
}

GuiPopUpMenuCtrl* GuiPopUpContextMenuCtrl::getOwner() const {
    // The handle only ever holds the box given to the constructor.
    return static_cast<GuiPopUpMenuCtrl*>(owner.get());
}

void GuiPopUpContextMenuCtrl::dropOwner() {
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

void GuiPopUpContextMenuCtrl::close() {
    GuiContextMenuCtrl::close();
    GuiPopUpMenuCtrl* box = getOwner();
    if (!box) return;
    GuiControlProfile* profile = box->getProfile();
    if (profile && profile->canKeyFocus) box->makeFirstResponder();
}

void GuiPopUpContextMenuCtrl::onRowSelected(int32_t row) {
    if (GuiPopUpMenuCtrl* box = getOwner()) box->onRowSelected(row);
}

void GuiPopUpContextMenuCtrl::closeByPress(const GuiEvent& event, bool right) {
    // A closed list handing the press back to the canvas could be handed it again.
    if (!isOpen) return;
    // Noted before closing, which takes the list off it.
    GuiCanvas* canvas = getRootCanvas();
    pin();
    close();
    GuiPopUpMenuCtrl* box = getOwner();
    // A press on the box would open the list again: it only closes it.
    const bool onBox = box && box->pointInControl(event.point);
    if (!onBox && isLiveCanvas(canvas)) {
        if (right) {
            canvas->processRightMouseDown(event);
        } else {
            canvas->processMouseDown(event);
        }
    }
    unpin();
}

void GuiPopUpContextMenuCtrl::onMouseDown(const GuiEvent& event) {
    if (editing) {
        GuiContextMenuCtrl::onMouseDown(event);
        return;
    }
    closeByPress(event, false);
}

void GuiPopUpContextMenuCtrl::onRightMouseDown(const GuiEvent& event) {
    if (editing) {
        GuiContextMenuCtrl::onRightMouseDown(event);
        return;
    }
    closeByPress(event, true);
}

// --- the combo box: life -------------------------------------------------------------------------

GuiPopUpMenuCtrl::GuiPopUpMenuCtrl(const TString& name) : GuiTextCtrl(name) {
    classTable = table();
    areaclickpriority = 1;
    GuiPopUpMenuCtrl::createDropList();
}

GuiPopUpMenuCtrl::~GuiPopUpMenuCtrl() {
    if (!dropList) return;
    // An open list stays on its canvas after the box is gone unless it is taken off here; it
    // raises nothing on the way, as the box is half destroyed.
    dropList->dropOwner();
    removeJoinedObject(dropList);
    dropList->unpin();
    releaseVar(dropList);
    dropList = nullptr;
}

TKelnoVar* createGuiPopUpMenuCtrl(const TString& name) {
    return new GuiPopUpMenuCtrl(name);
}

void GuiPopUpMenuCtrl::createDropList() {
    dropList = new GuiPopUpContextMenuCtrl(this);
    // Not in any tree while closed: the box's pin keeps it from the collector.
    dropList->pin();
    if (GuiTextListCtrl* list = getList()) list->sortMode = 2;
    addJoinedObject(dropList);
}

GuiTextListCtrl* GuiPopUpMenuCtrl::getList() const {
    return dropList ? dynamic_cast<GuiTextListCtrl*>(dropList->listCtrl) : nullptr;
}

void GuiPopUpMenuCtrl::setProtectedObject(int level) {
    GuiTextCtrl::setProtectedObject(level);
    if (dropList) dropList->setProtectedObject(level);
}

// --- opening, closing and choosing ---------------------------------------------------------------

void GuiPopUpMenuCtrl::onAction() {
    if (!dropList || !dropList->listCtrl || !dropList->scrollCtrl) return;
    makeFirstResponder();
    dropList->setStyle(getStyle());
    GuiControl* list = dropList->listCtrl;
    list->setMinExtent({bounds.width, list->minExtent.y});
    GuiCanvas* canvas = getRootCanvas();
    if (!canvas) canvas = mainCanvas();
    const Point2D corner = localToGlobal({0.0, double(bounds.height)}, true, false);
    dropList->openAt(canvas, {truncateToInt32(corner.x), truncateToInt32(corner.y)}, false);
}

void GuiPopUpMenuCtrl::closeDropList() {
    if (dropList && dropList->isOpen) dropList->close();
}

void GuiPopUpMenuCtrl::onRowSelected(int32_t row) {
    GuiTextListCtrl* list = getList();
    GuiTextListEntry* entry = list && row >= 0 ? list->getRow(row) : nullptr;
    if (!entry) {
        setText(TString());
        triggerEvent("onCancel", "");
        return;
    }
    // The reported row's own text: with a multiple selection the first selected row may be
    // another one, and the text must belong to the id it is raised with.
    const TString chosen = entry->text;
    setText(chosen);
    triggerEvent("onSelect", "isi", entry->id, chosen.text(), row);
}

void GuiPopUpMenuCtrl::setSelectedById(int32_t id) {
    GuiTextListCtrl* list = getList();
    const int row = list ? list->findRowById(id) : -1;
    if (row >= 0) list->setSelectedCell({0, row});
}

void GuiPopUpMenuCtrl::setSelectedByText(const TString& value) {
    GuiTextListCtrl* list = getList();
    // A copy: the text may be a row's own, which the selection's events could change.
    const TString wanted = value;
    const int row = list ? list->findRowByText(wanted) : -1;
    if (row >= 0) list->setSelectedCell({0, row});
}

// --- input ---------------------------------------------------------------------------------------

void GuiPopUpMenuCtrl::onSleep() {
    GuiTextCtrl::onSleep();
    closeDropList();
}

void GuiPopUpMenuCtrl::onMouseDown(const GuiEvent& event) {
    if (editing) {
        GuiTextCtrl::onMouseDown(event);
        return;
    }
    pin();
    // The parent hears of the press first: a window brought to the front then would cover the
    // list opened before it and take the focus from it.
    if (parentControl) parentControl->childMouseDown(event);
    onAction();
    unpin();
}

void GuiPopUpMenuCtrl::onMouseEnter(const GuiEvent& event) {
    repaint(false);
    GuiControlProfile* profile = getProfile();
    if (active && profile && getRootCanvas()) playSound(profile->soundButtonOver, &event);
    GuiTextCtrl::onMouseEnter(event);
}

void GuiPopUpMenuCtrl::onMouseLeave(const GuiEvent& event) {
    repaint(false);
    GuiTextCtrl::onMouseLeave(event);
}

bool GuiPopUpMenuCtrl::onKeyDown(const GuiEvent& event) {
    if (!visible || !active || !awake) return false;
    if (event.keyCode == kKeyEnter && event.modifiers == 0) {
        if (dropList && dropList->isOpen) {
            closeDropList();
        } else {
            onAction();
        }
        return true;
    }
    if (event.keyCode == kKeyTab || (event.keyCode >= kKeyF1 && event.keyCode <= kKeyF24)) {
        return GuiTextCtrl::onKeyDown(event);
    }
    GuiControl* list = dropList ? dropList->listCtrl : nullptr;
    if (!list) return true;
    // A closed list is asleep off the canvas; it takes the key as if awake, so the arrows choose
    // rows without opening it.
    const bool wasAwake = list->awake;
    list->awake = true;
    pin();
    const bool handled = list->onKeyDown(event);
    list->awake = wasAwake;
    unpin();
    return handled;
}

void GuiPopUpMenuCtrl::onStyleChanges() {
    GuiTextCtrl::onStyleChanges();
    if (dropList) dropList->setStyle(getStyle());
}

// --- drawing -------------------------------------------------------------------------------------

void GuiPopUpMenuCtrl::onRender(Point2I offset) {
    const RectI r{offset.x, offset.y, bounds.width, bounds.height};
    if (getStyle()) {
        renderSkinned(r);
    } else {
        renderBitmap(r);
    }
    renderChildControls(offset);
}

void GuiPopUpMenuCtrl::drawComboText(Point2I origin, int32_t leftMargin, int32_t rightMargin, ColorI colour) {
    GuiControlProfile* profile = getProfile();
    if (!profile) return;
    const TString shown = getText();
    const int64_t w = profile->getTextWidth(shown);
    const int64_t width = bounds.width;
    const int64_t y = (int64_t(bounds.height) - profile->getTextHeight()) / 2;
    int64_t x;
    if (profile->justify == 1) {
        x = (width - w) / 2 - int64_t(rightMargin) / 2;
    } else if (profile->justify == 2) {
        x = width - rightMargin - w;
    } else {
        x = leftMargin;
    }
    drawTextString(profile, {saturateInt32(origin.x + x), saturateInt32(origin.y + y)}, shown, colour);
}

void GuiPopUpMenuCtrl::renderSkinned(RectI r) {
    TGUIStyle* skin = getStyle();
    // The skin's part names, made once: a text made per frame allocates.
    static const TString kSunkEdge("SunkEdge"), kComboButton("ComboButton");
    drawStylePart(r, skin, kSunkEdge, 4, 0, false);

    const int64_t x = r.x, y = r.y, w = r.width, h = r.height;
    if (GuiControlProfile* profile = getProfile()) {
        const ColorI& window = skin->info.windowColor;
        const float alpha = window.a / 255.0f * (profile->fillColor.a / 255.0f) * profile->transparency;
        pushColorEffect(ColorF{window.r / 255.0f, window.g / 255.0f, window.b / 255.0f, alpha}, 1);
        Draw_Rectangle(saturateInt32(x + 2), saturateInt32(y + 2), saturateInt32(w - 4), saturateInt32(h - 4));
        popColorTransform();
    }
    drawComboText({r.x, r.y}, skin->info.sunkEdgeLeftWidth, skin->info.sunkEdgeRightWidth,
                  active ? skin->info.windowTextColor : skin->info.grayTextColor);

    const int frame = active ? 0 : 2;
    const RectI button{saturateInt32(x + w - kButtonWidth), r.y, kButtonWidth, r.height};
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

void GuiPopUpMenuCtrl::renderBitmap(RectI r) {
    GuiControlProfile* profile = getProfile();
    if (!profile) return;
    drawBitmapBorder(r, kFieldPiece, false, true, true);

    // Without the arrow piece the text runs from edge to edge.
    const bool hasArrow = profile->getBitmapArrayCount() > kArrowPieceCount;
    const RectI arrow = hasArrow ? profile->getBitmapArrayRect(kArrowPiece) : RectI{};
    const int32_t rightEdge = hasArrow ? profile->getBitmapArrayRect(kRightEdgePiece).width : 0;
    const int32_t left = hasArrow ? profile->getBitmapArrayRect(kLeftEdgePiece).width : 0;
    const int32_t right = hasArrow ? saturateInt32(int64_t(rightEdge) + arrow.width) : 0;
    drawComboText({r.x, r.y}, left, right, profile->fontColors[0]);
    drawBitmapBorder(r, kFieldPiece, true, false, true);

    if (!hasArrow || bounds.height <= arrow.height) return;
    const int64_t ax = int64_t(r.x) + r.width - arrow.width - rightEdge / 2;
    const int64_t ay = int64_t(r.y) + r.height / 2 - arrow.height / 2;
    Draw_Image(profile->bitmap, double(ax), double(ay), arrow.width, arrow.height, arrow.x, arrow.y, arrow.width,
               arrow.height);
}

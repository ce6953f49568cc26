// The combo boxes' drop list and owner side: making and releasing the list, opening and closing
// it, choosing rows, the boxes' shared script methods and the button and arrow of their looks.
#include "gui/shell/DropList.h"

#include <span>

#include "base/TList.h"
#include "graphics/DrawOperations.h"
#include "graphics/ImageCache.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/StyleDrawing.h"
#include "gui/TGUIStyle.h"
#include "gui/controls/GuiScrollCtrl.h"
#include "gui/controls/GuiTextCtrl.h"
#include "gui/shell/GuiTextListCtrl.h"
#include "script/ScriptNative.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "script/hooks.h"

namespace {

constexpr int32_t kMagenta = 0xff00ff;

bool isLiveCanvas(GuiCanvas* canvas) {
    return canvas && canvasList().indexOf(canvas) >= 0;
}

}  // namespace

// --- the drop list -------------------------------------------------------------------------------

GuiDropList::GuiDropList(GuiDropListOwner* box, OutsidePress outside)
    : GuiContextMenuCtrl(TString()), ownerSide(box), outsidePress(outside) {
    owner.set(&box->ownerControl);
}

GuiDropList::~GuiDropList() {
    // Released by someone else while the box lives: a canvas destroyed with the list open on it
    // releases its children. The box must not keep a pointer to it.
    GuiDropListOwner* box = getOwner();
    if (!box) return;
    owner.reset();
    box->ownerControl.removeJoinedObject(this);
    if (box->dropList == this) box->dropList = nullptr;
}

GuiDropListOwner* GuiDropList::getOwner() const {
    // The handle only ever holds the box given to the constructor.
    return owner.get() ? ownerSide : nullptr;
}

void GuiDropList::dropOwner() {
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

void GuiDropList::close() {
    GuiContextMenuCtrl::close();
    GuiDropListOwner* box = getOwner();
    if (!box) return;
    GuiControlProfile* profile = box->ownerControl.getProfile();
    if (profile && profile->canKeyFocus) box->ownerControl.makeFirstResponder();
}

void GuiDropList::onRowSelected(int32_t row) {
    if (GuiDropListOwner* box = getOwner()) box->onRowSelected(row);
}

void GuiDropList::closeByPress(const GuiEvent& event, bool right) {
    // A closed list handing the press back to the canvas could be handed it again.
    if (!isOpen) return;
    if (outsidePress == OutsidePress::clearAndClose) {
        // Emptied without an event: the box keeps its text, only the list forgets its row.
        if (listCtrl) listCtrl->setSelectedCell({-1, -1});
        pin();
        close();
        if (GuiDropListOwner* box = getOwner()) box->ownerControl.makeFirstResponder();
        unpin();
        return;
    }
    // Noted before closing, which takes the list off it.
    GuiCanvas* canvas = getRootCanvas();
    pin();
    close();
    GuiDropListOwner* box = getOwner();
    // A press on the box would open the list again: it only closes it.
    const bool onBox = box && box->ownerControl.pointInControl(event.point);
    if (!onBox && isLiveCanvas(canvas)) {
        if (right) {
            canvas->processRightMouseDown(event);
        } else {
            canvas->processMouseDown(event);
        }
    }
    unpin();
}

void GuiDropList::onMouseDown(const GuiEvent& event) {
    if (editing) {
        GuiContextMenuCtrl::onMouseDown(event);
        return;
    }
    closeByPress(event, false);
}

void GuiDropList::onRightMouseDown(const GuiEvent& event) {
    if (editing) {
        GuiContextMenuCtrl::onRightMouseDown(event);
        return;
    }
    closeByPress(event, true);
}

// --- the owner side ------------------------------------------------------------------------------

void GuiDropListOwner::makeDropList(GuiDropList::OutsidePress outsidePress) {
    dropList = new GuiDropList(this, outsidePress);
    // Not in any tree while closed: the box's pin keeps it from the collector.
    dropList->pin();
    if (GuiTextListCtrl* list = getList()) list->sortMode = 2;
    ownerControl.addJoinedObject(dropList);
}

void GuiDropListOwner::releaseDropList() {
    if (!dropList) return;
    // An open list stays on its canvas after the box is gone unless it is taken off here; it
    // raises nothing on the way, as the box is half destroyed.
    dropList->dropOwner();
    ownerControl.removeJoinedObject(dropList);
    dropList->unpin();
    machineServices().releaseVar(dropList);
    dropList = nullptr;
}

GuiTextListCtrl* GuiDropListOwner::getList() const {
    return dropList ? dynamic_cast<GuiTextListCtrl*>(dropList->listCtrl) : nullptr;
}

void GuiDropListOwner::openDropList(bool focusFirst) {
    if (!dropList || !dropList->listCtrl || !dropList->scrollCtrl) return;
    GuiTextCtrl& box = ownerControl;
    if (focusFirst) box.makeFirstResponder();
    dropList->setStyle(box.getStyle());
    GuiControl* list = dropList->listCtrl;
    list->setMinExtent({box.bounds.width, list->minExtent.y});
    GuiCanvas* canvas = box.getRootCanvas();
    if (!canvas) canvas = mainCanvas();
    const Point2D corner = box.localToGlobal({0.0, double(box.bounds.height)}, true, false);
    dropList->openAt(canvas, {truncateToInt32(corner.x), truncateToInt32(corner.y)}, false);
}

void GuiDropListOwner::openByPress(const GuiEvent& event) {
    GuiTextCtrl& box = ownerControl;
    box.pin();
    // The parent hears of the press first: a window brought to the front then would cover the
    // list opened before it and take the focus from it.
    if (box.parentControl) box.parentControl->childMouseDown(event);
    box.onAction();
    box.unpin();
}

void GuiDropListOwner::playOverSound(const GuiEvent& event) {
    GuiTextCtrl& box = ownerControl;
    GuiControlProfile* profile = box.getProfile();
    if (box.active && profile && box.getRootCanvas()) box.playSound(profile->soundButtonOver, &event);
}

void GuiDropListOwner::onRowSelected(int32_t row) {
    GuiTextListCtrl* list = getList();
    GuiTextListEntry* entry = list && row >= 0 ? list->getRow(row) : nullptr;
    if (!entry) {
        ownerControl.setText(TString());
        ownerControl.triggerEvent("onCancel", "");
        return;
    }
    // The reported row's own text, copied: with a multiple selection the first selected row may
    // be another one, the text must belong to the id it is raised with, and the events may change
    // the row.
    const TString chosen = entry->text;
    ownerControl.setText(chosen);
    ownerControl.triggerEvent("onSelect", "isi", entry->id, chosen.text(), row);
}

void GuiDropListOwner::setSelectedById(int32_t id) {
    GuiTextListCtrl* list = getList();
    const int row = list ? list->findRowById(id) : -1;
    if (row >= 0) list->setSelectedCell({0, row});
}

void GuiDropListOwner::setSelectedByText(const TString& value) {
    GuiTextListCtrl* list = getList();
    // A copy: the text may be a row's own, which the selection's events could change.
    const TString wanted = value;
    const int row = list ? list->findRowByText(wanted) : -1;
    if (row >= 0) list->setSelectedCell({0, row});
}

// --- the looks -----------------------------------------------------------------------------------

void combo_look::drawButton(RectI r, TGUIStyle* skin, bool active) {
    // The part name, made once: a text made per frame allocates.
    static const TString& kComboButton = *new TString("ComboButton");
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

void combo_look::drawArrow(GuiControlProfile* profile, RectI r, RectI arrow, int64_t rightEdge) {
    const int64_t ax = int64_t(r.x) + r.width - arrow.width - rightEdge / 2;
    const int64_t ay = int64_t(r.y) + r.height / 2 - arrow.height / 2;
    Draw_Image(profile->bitmap, double(ax), double(ay), arrow.width, arrow.height, arrow.x, arrow.y,
               arrow.width, arrow.height);
}

// --- the script methods --------------------------------------------------------------------------

namespace {

using Args = std::span<const TNativeValue>;

class DropListOwnerTable : public TProperties {
public:
    using TProperties::TProperties;
    TList* getOwnProperties() override {
        TList* own = TProperties::getOwnProperties();
        TList* menuEntries = GuiContextMenuCtrl::table()->getOwnProperties();
        for (int i = 0; i < menuEntries->count(); ++i) own->add(menuEntries->get(i));
        delete menuEntries;
        return own;
    }
};

// The box a method was called on when it has its arguments; null otherwise.
GuiDropListOwner* boxArg(Args args, size_t needed) {
    return args.size() >= needed ? dynamic_cast<GuiDropListOwner*>(args[0].asObject()) : nullptr;
}

GuiTextListCtrl* listArg(Args args, size_t needed) {
    GuiDropListOwner* c = boxArg(args, needed);
    return c ? c->getList() : nullptr;
}

TNativeValue addTextMethod(Args args) {
    if (GuiTextListCtrl* list = listArg(args, 3)) list->addEntry(args[2].asInt(), args[1].asText());
    return {};
}

TNativeValue findTextMethod(Args args) {
    GuiTextListCtrl* list = listArg(args, 2);
    return TNativeValue::ofInt(list ? list->findRowByText(args[1].asText()) : -1);
}

TNativeValue forceOnActionMethod(Args args) {
    if (GuiDropListOwner* c = boxArg(args, 1)) c->ownerControl.onAction();
    return {};
}

TNativeValue forceCloseMethod(Args args) {
    if (GuiDropListOwner* c = boxArg(args, 1)) c->closeDropList();
    return {};
}

TNativeValue getSelectedMethod(Args args) {
    GuiTextListCtrl* list = listArg(args, 1);
    return TNativeValue::ofInt(list ? list->getSelectedId() : -1);
}

TNativeValue rowCountMethod(Args args) {
    GuiTextListCtrl* list = listArg(args, 1);
    return TNativeValue::ofInt(list ? list->rowCount() : 0);
}

TNativeValue setSelectedMethod(Args args) {
    if (GuiDropListOwner* c = boxArg(args, 2)) c->setSelectedById(args[1].asInt());
    return {};
}

TNativeValue setSelectedByTextMethod(Args args) {
    if (GuiDropListOwner* c = boxArg(args, 2)) c->setSelectedByText(args[1].asText());
    return {};
}

}  // namespace

void addDropListMethods(TProperties* t) {
    t->addMethod("addText", 'v', "si", addTextMethod);
    t->addMethod("findText", 'i', "s", findTextMethod);
    t->addMethod("forceOnAction", 'v', "", forceOnActionMethod);
    t->addMethod("forceClose", 'v', "", forceCloseMethod);
    t->addMethod("getSelected", 'i', "", getSelectedMethod);
    t->addMethod("rowCount", 'i', "", rowCountMethod);
    t->addMethod("setSelected", 'v', "i", setSelectedMethod);
    t->addMethod("setSelectedByText", 'v', "s", setSelectedByTextMethod);
}

TProperties* newDropListOwnerTable(const char* name, const char* parentName) {
    return new DropListOwnerTable(name, parentName);
}

void registerDropListBox(TProperties* (*table)(), const char* typeName,
                         TKelnoVar* (*creator)(const TString&)) {
    GuiControl::table()->resolveParent();
    GuiTextCtrl::table()->resolveParent();
    GuiContextMenuCtrl::table()->resolveParent();
    table()->resolveParent();
    new TObjectCreator(typeName, creator);
}

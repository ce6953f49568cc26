// GuiContextTextListCtrl: the context menu's list, and the lists hooks that hand it to the menu.
#include "gui/shell/GuiContextTextListCtrl.h"

#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "gui/controls/GuiContextMenuCtrl.h"
#include "gui/controls/hooks.h"

// The menu is held through a handle, so every use asks getOwner again and does nothing once the
// menu is gone.
GuiContextTextListCtrl::GuiContextTextListCtrl(GuiContextMenuCtrl* menu) : GuiTextListCtrl(TString()) {
    owner.set(menu);
    // An empty menu is its frame alone.
    minExtent = {0, 0};
}

GuiContextTextListCtrl::~GuiContextTextListCtrl() = default;

GuiContextMenuCtrl* GuiContextTextListCtrl::getOwner() const {
    // The handle only ever holds the menu given to the constructor.
    return static_cast<GuiContextMenuCtrl*>(owner.get());
}

void GuiContextTextListCtrl::onMouseDown(const GuiEvent& event) {
    GuiTextListCtrl::onMouseDown(event);
    // Closed only after the base has handled the press, so a row it selects reaches the menu
    // through onCellSelect first. The owner is looked up afterwards because handling the selection
    // may have ended the menu.
    if (GuiContextMenuCtrl* menu = getOwner()) menu->close();
}

void GuiContextTextListCtrl::onMouseUp(const GuiEvent& event) {
    GuiTextListCtrl::onMouseUp(event);
    // A release closes the menu only in lists that select on release.
    if (!selectOnMouseUp) return;
    if (GuiContextMenuCtrl* menu = getOwner()) menu->close();
}

bool GuiContextTextListCtrl::onKeyDown(const GuiEvent& event) {
    if (!visible || !active || !awake) return false;
    // Enter and Escape close the menu only when pressed alone; with a modifier they go to the base
    // like other keys.
    if (event.modifiers != 0) return GuiTextListCtrl::onKeyDown(event);
    if (event.keyCode == kKeyEnter) {
        if (GuiContextMenuCtrl* menu = getOwner()) {
            // The pin keeps the list in existence while the menu closes, since closingByKey is
            // written again afterwards.
            pin();
            closingByKey = true;
            menu->close();
            closingByKey = false;
            unpin();
        }
        return true;
    }
    if (event.keyCode == kKeyEscape) {
        // Row -1 stands for no selection, the negative row a drop list's box takes as a cancel. It
        // is set before the menu closes.
        setSelectedCell({-1, -1});
        if (GuiContextMenuCtrl* menu = getOwner()) menu->close();
        return true;
    }
    return GuiTextListCtrl::onKeyDown(event);
}

void GuiContextTextListCtrl::onCellSelect(Point2I cell) {
    if (GuiContextMenuCtrl* menu = getOwner()) menu->onRowSelected(cell.y);
}

void GuiContextTextListCtrl::drawCell(Point2I offset, Point2I cell, bool selected, bool mouseOver) {
    GuiTextListEntry* row = getRow(cell.y);
    if (!row) return;
    // A row whose text is exactly "-" is a separator, drawn as two lines instead of text.
    if (row->text != "-") {
        GuiTextListCtrl::drawCell(offset, cell, selected, mouseOver);
        return;
    }
    const float y = float(offset.y + cellSize.y / 2);
    // Added in 64 bits, so a far offset plus the cell width cannot overflow an int32_t.
    const float left = float(offset.x), right = float(int64_t(offset.x) + cellSize.x);
    // The effect must be popped before the second line, which is drawn in the unchanged colour one
    // pixel lower. With offset.y 100 and a cell height of 20 the dimmed line is at 110 and the
    // other at 111.
    pushColorEffect({0.5f, 0.5f, 0.5f, 1.0f}, 3);
    Draw_Line(left, y, right, y, 1.0f);
    popColorTransform();
    Draw_Line(left, y + 1, right, y + 1, 1.0f);
}

// --- the context lists seam ----------------------------------------------------------------------

namespace {

GuiTextListCtrl* textListOf(GuiArrayCtrl* list) {
    return dynamic_cast<GuiTextListCtrl*>(list);
}

// Lets the menu work with its list through the base array type. A list of another class counts as
// empty: no rows, id 0 and no text.
class ShellContextLists final : public ContextLists {
public:
    GuiArrayCtrl* newList(GuiContextMenuCtrl* menu) override { return new GuiContextTextListCtrl(menu); }
    int32_t rowCount(GuiArrayCtrl* list) override {
        GuiTextListCtrl* l = textListOf(list);
        return l ? l->rowCount() : 0;
    }
    int32_t rowId(GuiArrayCtrl* list, int32_t row) override {
        GuiTextListCtrl* l = textListOf(list);
        return l ? l->getRowId(row) : 0;
    }
    TString rowText(GuiArrayCtrl* list, int32_t row) override {
        GuiTextListCtrl* l = textListOf(list);
        GuiTextListEntry* entry = l ? l->getRow(row) : nullptr;
        return entry ? entry->text : TString();
    }
    void setFitWidth(GuiArrayCtrl* list, bool value) override {
        if (GuiTextListCtrl* l = textListOf(list)) l->fitParentWidth = value;
    }
    TProperties* listTable() override { return GuiTextListCtrl::table(); }
};

}  // namespace

void installContextTextLists() {
    // Static because the seam is given its address, which has to stay valid after this function
    // returns.
    static ShellContextLists lists;
    Seam<ContextLists>::install(&lists);
}

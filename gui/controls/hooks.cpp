/*
 * Forwards a context menu's questions about its list to functions held in one shared table, which
 * guiListsHooks hands out by reference for filling. An empty slot, or a null list, yields null, 0,
 * an empty text or no effect.
 */
#include "gui/controls/hooks.h"

namespace {

GuiListsHooks lists;

}  // namespace

GuiListsHooks& guiListsHooks() {
    return lists;
}

GuiArrayCtrl* newContextList(GuiContextMenuCtrl* menu) {
    return lists.newContextList ? lists.newContextList(menu) : nullptr;
}

int32_t contextListRowCount(GuiArrayCtrl* list) {
    return list && lists.rowCount ? lists.rowCount(list) : 0;
}

int32_t contextListRowId(GuiArrayCtrl* list, int32_t row) {
    return list && lists.rowId ? lists.rowId(list, row) : 0;
}

TString contextListRowText(GuiArrayCtrl* list, int32_t row) {
    return list && lists.rowText ? lists.rowText(list, row) : TString();
}

void setContextListFitWidth(GuiArrayCtrl* list, bool value) {
    if (list && lists.setFitWidth) lists.setFitWidth(list, value);
}

TProperties* contextListTable() {
    return lists.listTable ? lists.listTable() : nullptr;
}

// What the basic controls need of the GUI lists built later above them (gui/shell): the list
// inside every context menu. The menu frames it and reports its rows; the list itself (a text
// list on GuiArrayCtrl) calls the menu's close and onRowSelected.
//
// Every call goes through the forwarding function below the table, which gives the safe answer
// (no list, 0 rows, empty text) while the provider has not landed: the menu then opens as its
// frame alone and closes with "onCancel". Only installGuiShell() writes the table; tests swap it
// with testing/ScopedHooks.h. Game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"

class GuiArrayCtrl;
class GuiContextMenuCtrl;
class TProperties;

struct GuiListsHooks {
    // A new one-column list of text rows with the empty name, belonging to `menu`. Default: null.
    GuiArrayCtrl* (*newContextList)(GuiContextMenuCtrl* menu) = nullptr;
    // The number of rows, a row's entry id and its text. Default: 0, 0, empty.
    int32_t (*rowCount)(GuiArrayCtrl* list) = nullptr;
    int32_t (*rowId)(GuiArrayCtrl* list, int32_t row) = nullptr;
    TString (*rowText)(GuiArrayCtrl* list, int32_t row) = nullptr;
    // The list's flag that makes its cells span its parent's inner width. Default: nothing.
    void (*setFitWidth)(GuiArrayCtrl* list, bool value) = nullptr;
    // The table whose own entries the menu's table lists after its own. Default: null.
    TProperties* (*listTable)() = nullptr;
};

GuiListsHooks& guiListsHooks();

GuiArrayCtrl* newContextList(GuiContextMenuCtrl* menu);
int32_t contextListRowCount(GuiArrayCtrl* list);
int32_t contextListRowId(GuiArrayCtrl* list, int32_t row);
TString contextListRowText(GuiArrayCtrl* list, int32_t row);
void setContextListFitWidth(GuiArrayCtrl* list, bool value);
TProperties* contextListTable();

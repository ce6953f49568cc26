// What the basic controls need of the GUI lists built later above them (gui/shell): the list
// inside every context menu. The menu frames it and reports its rows; the list itself (a text
// list on GuiArrayCtrl) calls the menu's close and onRowSelected.
//
// One seam (base/Seam.h), provided by installGuiShell(). Without it the menu opens as its frame
// alone and closes with "onCancel". Game thread only.
#pragma once

#include <cstdint>

#include "base/Seam.h"
#include "base/TString.h"

class GuiArrayCtrl;
class GuiContextMenuCtrl;
class TProperties;

class ContextLists {
public:
    virtual ~ContextLists() = default;
    // A new one-column list of text rows with the empty name, belonging to `menu`. Default: null.
    virtual GuiArrayCtrl* newList(GuiContextMenuCtrl* menu) { return nullptr; }
    // The number of rows, a row's entry id and its text, of a list (null: none). Default: 0, 0,
    // empty.
    virtual int32_t rowCount(GuiArrayCtrl* list) { return 0; }
    virtual int32_t rowId(GuiArrayCtrl* list, int32_t row) { return 0; }
    virtual TString rowText(GuiArrayCtrl* list, int32_t row) { return {}; }
    // The list's flag that makes its cells span its parent's inner width. Default: nothing.
    virtual void setFitWidth(GuiArrayCtrl* list, bool value) {}
    // The table whose own entries the menu's table lists after its own. Default: null.
    virtual TProperties* listTable() { return nullptr; }
};
inline ContextLists& contextLists() {
    return Seam<ContextLists>::get();
}

// GuiPopUpEditCtrl: the editable combo box. A text entry with a drop button at its right end that
// opens a drop list of rows under it; any text may be typed, and choosing a row (pointer, Enter in
// the open list, "setSelected", "setSelectedByText") replaces the text with the row's, the caret
// after it, then raises "onSelect" (id, text, row) on the edit. Typing neither filters nor
// selects rows: the typed text and the list's selection stay apart until a row is chosen.
//
// Opening: a press on the drop button (decided from the profile's bitmap array alone: with more
// than 50 pieces, the strip right of width - piece 39 - half of piece 47), Down on a closed edit,
// "forceOnAction" or the joined menu's "open". Other presses place the caret. A press on the open
// list's layer outside the list empties the selection, closes the list and gives the edit the
// focus; it reaches nothing else. The edit never raises "onAction" for opening; Enter in a closed
// edit and text from the on-screen keyboard still do, as in any entry.
//
// To scripts it is a "GuiTextCtrl" with the combo box's methods and "maxPopupHeight" (200 on a new
// edit; writing it limits the drop list's height too, 320 until then); the entry's own members
// ("deniedSound", "password", "undo" and the rest) are not offered. The drop list (a GuiDropList,
// DropList.h, a "GuiContextMenuCtrl" to scripts) is made, pinned and joined by the edit, so
// scripts reach its and its list's members ("rows", "addRow", "clearRows") through it.
//
// Life as the combo box's: the list knows the edit only through a weak handle; an edit going to
// sleep closes an open list, one destroyed while its list is still open takes the list off the
// canvas without events and releases it; a list released by others (its canvas destroyed) leaves
// the edit without one (`dropList` null), and the edit then opens nothing. Game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"
#include "gui/controls/GuiTextEditCtrl.h"
#include "gui/shell/DropList.h"

class TProperties;

class GuiPopUpEditCtrl : public GuiDropListBox<GuiTextEditCtrl> {
public:
    explicit GuiPopUpEditCtrl(const TString& name = TString());

    // --- TKelnoVar, GuiControl and GuiTextEditCtrl overrides, in their order ------------------
    // Outside GUI edit mode a press on the drop button opens the list; any other press is the
    // entry's.
    void onMouseDown(const GuiEvent& event) override;
    // The button is drawn again when the pointer passes onto it or off it.
    void onMouseMove(const GuiEvent& event) override;
    void onMouseEnter(const GuiEvent& event) override;
    // Down opens a closed list, Enter closes an open one; every other key, and any key with a
    // modifier, is the entry's. False while hidden, inactive or asleep.
    bool onKeyDown(const GuiEvent& event) override;
    // Opens the drop list under the edit; raises nothing.
    void onAction() override;

    // --- added virtual operations, in their order ------------------------------------------------
    // Makes, pins and joins the drop list; its list sorts by name. A press outside the open list
    // empties the selection silently, closes the list and gives the edit the focus.
    virtual void createDropList();
    // Closes an open drop list and gives the edit the focus.
    void closeDropList() override;

    // Choosing a row (onRowSelected, the owner side's) sets the text with the caret at its end.

    // Whether a canvas point lies over the drop button of the profile's bitmap array.
    bool isOverDropButton(Point2I point);
    // The script's "maxPopupHeight": kept here and given to the drop list as its limit.
    void setMaxPopupHeight(int32_t value);

    // The script table ("GuiPopUpEditCtrl" on "GuiTextCtrl"); made on first use, never destroyed.
    // Its list of own entries ends with the context menu's own entries (the list's included).
    static TProperties* table();

    int32_t maxPopupHeight = 200;

private:
    // The entry's sunken field and text with the skin's button and glyph.
    void renderSkinned(RectI r) override;
    // The nine pieces from 42, arrow piece 39 and the entry's text between the edge pieces.
    void renderBitmap(RectI r) override;

    // Where the last pointer move was, for onMouseMove.
    bool pointerOverButton = false;
};

// The creator of the type name "GuiPopUpEditCtrl".
TKelnoVar* createGuiPopUpEditCtrl(const TString& name);
// Registers the script class "GuiPopUpEditCtrl" with its creator.
void registerGuiPopUpEditCtrl();

// GuiPopUpMenuCtrl: the combo box. A text control showing the text of its chosen row; a press,
// Enter or "forceOnAction" opens its drop list of rows below it (above it when the canvas ends
// first). Choosing a row, with the pointer, the keys or a script call, sets the text ("onTextChanged"
// when it changed) and raises "onSelect" (id, text, row) on the combo box; a negative row empties
// the text and raises "onCancel". Its `onAction` opens the list: the box never raises "onAction".
//
// The drop list is a GuiDropList (DropList.h), a context menu that is not a child of the box: the
// box makes it in its constructor, pins it and joins it to itself, so scripts reach the menu's
// members ("maxPopupHeight", "textprofile", "scrollprofile", "open", "close", "isOpen") and,
// through the menu, its list's ("addRow", "clearRows", "sort") on the box. "profile", "width" and
// "rows" stay the box's own. The chosen row is the list's selection; it outlives closing.
//
// Life: the box owns the drop list and releases it in its destructor. A box going to sleep closes
// an open list first; a box destroyed while its list is still open on a canvas (one that never
// slept, a box deleted outright) takes the list off that canvas without any event and releases
// it. The list knows its box only through a weak handle, so nothing it does after the box died
// reaches the box; a list released by others (a canvas destroyed while the list is open on it)
// leaves the box without one (`dropList` null), and the box then opens nothing. Game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"
#include "gui/controls/GuiTextCtrl.h"
#include "gui/shell/DropList.h"

class TProperties;

class GuiPopUpMenuCtrl : public GuiDropListBox<GuiTextCtrl> {
public:
    explicit GuiPopUpMenuCtrl(const TString& name = TString());

    // --- TKelnoVar, GuiControl and GuiTextCtrl overrides, in their order ----------------------
    // Outside GUI edit mode: tells the parent, then opens the list (above a window the parent
    // brought to the front).
    void onMouseDown(const GuiEvent& event) override;
    void onMouseEnter(const GuiEvent& event) override;
    // Enter opens or closes; Tab and the function keys go to the parent; every other key moves
    // the list's selection (so Up and Down choose rows while closed). False while hidden,
    // inactive or asleep.
    bool onKeyDown(const GuiEvent& event) override;
    // Opens the drop list under the box; raises nothing.
    void onAction() override;

    // --- added virtual operations, in their order ------------------------------------------------
    // Makes, pins and joins the drop list; its list sorts by name. A press outside the open list
    // closes it without changing the selection and goes on to the control under the pointer
    // unless it lies on the box.
    virtual void createDropList();
    // Closes the drop list when it is open.
    void closeDropList() override;

    // The script table ("GuiPopUpMenuCtrl" on "GuiTextCtrl"); made on first use, never destroyed.
    // Its list of own entries ends with the context menu's own entries (the list's included).
    static TProperties* table();

private:
    // The text between the margins, placed by the profile's justification.
    void drawComboText(Point2I origin, int32_t leftMargin, int32_t rightMargin, ColorI colour);
    // The sunken field, its text, the button and its glyph from the skin.
    void renderSkinned(RectI r) override;
    // The profile's bitmap array: the centre of the nine pieces from 42, the text, their frame
    // and arrow piece 39.
    void renderBitmap(RectI r) override;
};

// The creator of the type name "GuiPopUpMenuCtrl".
TKelnoVar* createGuiPopUpMenuCtrl(const TString& name);
// Registers the script class "GuiPopUpMenuCtrl" with its creator.
void registerGuiPopUpMenuCtrl();

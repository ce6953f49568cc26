// GuiContextMenuCtrl: the pop-up list of text rows that scripts open at a point or at the pointer;
// it reports the chosen row ("onSelect": id, text, row) or the cancellation ("onCancel") as an
// event, exactly one per opening.
//
// While open the control covers its whole canvas, pushed there as a dialog on the canvas's own
// layer; inside it a scroll container (`scrollCtrl`) frames a one-column list of rows
// (`listCtrl`). The list is a text list built in gui/shell and reached only through
// the ContextLists seam (hooks.h): it calls the menu's close and onRowSelected. Without it (the default)
// the menu opens as its frame alone and closes with "onCancel". A press anywhere outside the frame
// closes the menu and is handed on to the control below it on the canvas.
//
// Both children are made by the constructor and owned: they are children in the tree (pinned
// there), and the destructor takes them out and releases them. The menu itself belongs to the
// scripts; it is joined by the list, so the list's properties and methods work on the menu.
// Closed, it lives outside every canvas tree (the canvas asks closed menus about arriving files
// by class name). The menus of the menu bar, the pop-up buttons and the start menu derive from it
// and override the added operations. Game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"
#include "gui/GuiControl.h"

class GuiArrayCtrl;
class GuiCanvas;
class GuiScrollCtrl;
class TProperties;

class GuiContextMenuCtrl : public GuiControl {
public:
    explicit GuiContextMenuCtrl(const TString& name = TString());
    ~GuiContextMenuCtrl() override;

    // --- TKelnoVar and GuiControl overrides --------------------------------------------------
    // The level goes to the list and the frame too.
    void setProtectedObject(int level) override;
    void onAdd() override;
    // Going to sleep closes an open menu, with its one event.
    void onSleep() override;
    // A press outside the frame (the control covers the canvas): closes with "onCancel" and
    // hands the press to the canvas. Nothing while closed.
    void onMouseDown(const GuiEvent& event) override;
    void onRightMouseDown(const GuiEvent& event) override;
    // The base (with the children in the tree), the frame and the list, each asked once.
    bool onFileDownloaded(const TString& fileName) override;
    void setScriptAccessRestricted(bool value) override;

    // --- added virtual operations, in their order ------------------------------------------------
    // Makes the list and the frame (with the named profiles "GuiTextListProfile" and
    // "GuiPopUpMenuProfile" when they exist) and joins the list to the menu.
    virtual void createPopup();
    // Covers the canvas, sizes and places the frame at `position` (shifted to stay on the
    // canvas, above the point near the bottom), pushes the menu and focuses the list. addFrame:
    // the frame's border and, when capped, the bar widen the frame.
    virtual void openAt(GuiCanvas* canvas, Point2I position, bool addFrame);
    // Takes the list's selection, leaves the canvas and raises "onSelect" or "onCancel";
    // nothing unless open.
    virtual void close();
    // A row of the list became selected: nothing here.
    virtual void onRowSelected(int32_t row);

    // The row count of the list (0 without one).
    int32_t rowCount();

    // The script table ("GuiContextMenuCtrl" on "GuiControl"); made on first use, never destroyed.
    // Its list of own entries ends with the list table's own entries.
    static TProperties* table();

    // The list's first selected row when the menu last closed; -1 for none (and after each add).
    int32_t selectedRow = -1;
    bool isOpen = false;
    GuiScrollCtrl* scrollCtrl = nullptr;
    // Null without the lists' provider.
    GuiArrayCtrl* listCtrl = nullptr;
    int32_t maxPopupHeight = 320;

private:
    // Set while onSleep closes the menu: the removal under way takes it off the canvas, so close
    // must not pop it a second time.
    bool closingFromSleep = false;
    // The press outside the frame: empties the selection, closes, hands the event to the canvas.
    // Whether the menu was open.
    bool cancelByPress(const GuiEvent& event, bool right);
};

// The creator of the type name "GuiContextMenuCtrl".
TKelnoVar* createGuiContextMenuCtrl(const TString& name);
// Registers the script class "GuiContextMenuCtrl" with its creator.
void registerGuiContextMenuCtrl();

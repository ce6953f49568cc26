// GuiContextTextListCtrl: the text list inside every context menu (and so inside the menus of the
// menu bar and the drop lists of the combo boxes). A press on a row chooses it and closes the
// menu; with `selectOnMouseUp` a release over a row does too. Enter closes the menu with the
// selected row, Escape empties the selection first (so the menu cancels). A row whose text is
// "-" draws as a separator line and can still be chosen. Newly selected rows go to the menu's
// onRowSelected instead of the list's "onSelect". Scripts see it as a "GuiTextListCtrl".
//
// The menu makes it through the ContextLists seam (gui/controls/hooks.h, installed by installGuiShell) and
// owns it; the list reaches the menu through a weak handle, so a menu that goes first leaves a
// list that closes nothing. Game thread only.
#pragma once

#include "gui/shell/GuiTextListCtrl.h"
#include "vm/TVarHandle.h"

class GuiContextMenuCtrl;

class GuiContextTextListCtrl : public GuiTextListCtrl {
public:
    explicit GuiContextTextListCtrl(GuiContextMenuCtrl* owner);
    ~GuiContextTextListCtrl() override;

    void onMouseDown(const GuiEvent& event) override;
    void onMouseUp(const GuiEvent& event) override;
    // Not handled while hidden, inactive or asleep; with a modifier the text list decides.
    bool onKeyDown(const GuiEvent& event) override;
    void onCellSelect(Point2I cell) override;
    void drawCell(Point2I offset, Point2I cell, bool selected, bool mouseOver) override;

    // The menu; null once it is gone.
    GuiContextMenuCtrl* getOwner() const;

    // Set while Enter closes the menu: a menu that asks where the pointer is (the start menu)
    // takes the selected row as chosen then.
    bool closingByKey = false;

private:
    TVarHandle owner;
};

// Installs the context list and the text list's row operations behind the ContextLists seam.
void installContextTextLists();

#include "gui/shell/Install.h"

#include "gui/shell/FileSelector.h"
#include "gui/shell/GuiBrowserCtrl.h"
#include "gui/shell/GuiContextTextListCtrl.h"
#include "gui/shell/GuiFrameSetCtrl.h"
#include "gui/shell/GuiMenuCtrl.h"
#include "gui/shell/GuiPopUpEditCtrl.h"
#include "gui/shell/GuiPopUpMenuCtrl.h"
#include "gui/shell/GuiSlideShowCtrl.h"
#include "gui/shell/GuiStartMenuCtrl.h"
#include "gui/shell/GuiTabCtrl.h"
#include "gui/shell/GuiTaskbar.h"
#include "gui/shell/GuiTextListCtrl.h"
#include "gui/shell/GuiTreeViewCtrl.h"
#include "gui/shell/GuiWindowCtrl.h"

void installGuiShell() {
    static bool installed = false;
    if (installed) return;
    installed = true;

    // GuiWindowCtrl, the movable, resizable window
    registerGuiWindowCtrl();

    // GuiTextListCtrl, the list of text rows, and its rows "GuiTextListEntry" (no creator)
    registerGuiTextListCtrl();
    // The real list inside every context menu
    installContextTextLists();

    // GuiMenuCtrl, the menu bar; its menus answer as "GuiContextMenuCtrl"
    registerGuiMenuCtrl();

    // GuiPopUpMenuCtrl, the combo box, with its drop list (a "GuiContextMenuCtrl" to scripts)
    registerGuiPopUpMenuCtrl();

    // GuiTabCtrl, the tab strip, and its tabs "GuiTabCtrlEntry" (no creator)
    registerGuiTabCtrl();

    // GuiTreeViewCtrl, the tree view, and its nodes "GuiTreeViewNode" (no creator)
    registerGuiTreeViewCtrl();

    // GuiPopUpEditCtrl, the editable combo box, with its drop list (a "GuiContextMenuCtrl")
    registerGuiPopUpEditCtrl();

    // GuiStartMenuCtrl, the start menu opening inside its parent
    registerGuiStartMenuCtrl();

    // GuiTaskbar, the skinned bar for start button, window buttons and clock
    registerGuiTaskbar();

    // GuiBrowserCtrl, the place of a web page this platform does not show
    registerGuiBrowserCtrl();

    // GuiSlideShowCtrl, the picture wheel, and its rows "GuiSlideShowEntry" (no creator)
    registerGuiSlideShowCtrl();

    // GuiFrameSetCtrl, the grid of frames, and its details "TFrameDetail" (no creator)
    registerGuiFrameSetCtrl();

    // The file selection dialog's script functions (its controls come from the start script)
    registerFileSelectorFunctions();
}

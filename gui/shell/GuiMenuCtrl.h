// GuiMenuCtrl: the menu bar, a strip of titles across the control, each standing for one
// drop-down menu (GuiMenuSubCtrl). A press on a title opens its menu below it; moving the pointer
// to another title while a menu is open switches menus; a row chosen in a menu is reported on
// the bar as "onSelect" (menu name, row id, row text, row index).
//
// The menus are context menus (gui/controls/GuiContextMenuCtrl.h), not children of the bar: a
// closed menu lives outside every tree, an open one is a dialog layer covering the canvas. The
// bar owns them: each is pinned while in `menus` and released when "removeMenu" or "clearMenus"
// takes it out or the bar is destroyed (an open one is closed first, with its own event).
// Scripts read the menus as the read-only native array "menus" (the list itself, never copied).
// A menu knows its bar through a weak handle, and the bar forgets itself in its menus when it
// lets them go, so a menu a script still holds after its bar died reports to nobody.
//
// Titles are laid out each time the bar draws, in `menus` order without gaps: a title's
// rectangle (`titleRect`) is what presses and moves are tested against, so a menu added after
// the last drawing cannot be opened until the bar has drawn again. Game thread only.
#pragma once

#include <cstdint>

#include "base/TList.h"
#include "base/TString.h"
#include "gui/GuiControl.h"
#include "gui/controls/GuiContextMenuCtrl.h"
#include "vm/TVarHandle.h"

class GuiMenuCtrl;
class GuiTextListCtrl;
class TDrawingPanel;
class TProperties;

class GuiMenuSubCtrl : public GuiContextMenuCtrl {
public:
    // Named by its title; to scripts a "GuiContextMenuCtrl".
    GuiMenuSubCtrl(const TString& title, GuiMenuCtrl* bar);
    // Leaves its bar's menus (a canvas that goes deletes the menu open on it).
    ~GuiMenuSubCtrl() override;

    // --- overrides ---------------------------------------------------------------------------------
    // A press outside the list: closes the menu ("onCancel") and hands the press on to what lies
    // below, unless it lies on the bar (so a press on the open menu's title only closes it).
    void onMouseDown(const GuiEvent& event) override;
    // While open, a point on the bar and off the frame is the menu's own: the list would take it
    // within the touch tolerance, and presses and moves over the titles must reach the menu.
    GuiControl* findHitControl(Point2I point, int layer, int tolerance) override;
    // Passed to the bar, so the pointer can move from one title to the next.
    void onMouseMove(const GuiEvent& event) override;
    void onRightMouseDown(const GuiEvent& event) override;
    // The base, then the icon: a panel that redrew repaints the menu.
    bool onFileDownloaded(const TString& fileName) override;
    // Reported to the bar.
    void onRowSelected(int32_t row) override;

    // Both sides above 0: the panel "icon" among the menu's variables, made when missing and
    // sized; otherwise the panel is deleted.
    void setIconSize(int width, int height);
    // The icon panel; null while there is none or after scripts dropped it.
    TDrawingPanel* getIcon() const;
    // The bar; null once it is gone or let the menu go.
    GuiMenuCtrl* getBar() const;
    void forgetBar() { menuBar.reset(); }
    // The menu's list as a text list; null without one.
    GuiTextListCtrl* textList() const;
    // Open: shown on its canvas (visible and awake).
    bool isShown() const { return visible && awake; }

    // The title's rectangle in the bar's coordinates, as the bar last drew it.
    RectI titleRect{0, 0, 0, 0};

private:
    // Empties the selection, closes, and hands the press to the canvas unless it lies on the bar.
    void closeByPress(const GuiEvent& event, bool right);

    TVarHandle menuBar;
    // Held weakly: the panel lives in the menu's variables, which scripts may change.
    TVarHandle iconPanel;
};

class GuiMenuCtrl : public GuiControl {
public:
    explicit GuiMenuCtrl(const TString& name = TString());
    // Closes an open menu and releases every menu.
    ~GuiMenuCtrl() override;

    // --- GuiControl overrides ---------------------------------------------------------------------
    void onRender(Point2I offset) override;
    // Opens the menu of the title under the pointer; no focus, no drag, no pointer lock.
    void onMouseDown(const GuiEvent& event) override;
    void onMouseMove(const GuiEvent& event) override;
    void onMouseLeave(const GuiEvent& event) override;
    bool onFileDownloaded(const TString& fileName) override;

    // --- menus -----------------------------------------------------------------------------------
    // The first menu of that name (exact case), else a new one appended.
    GuiMenuSubCtrl* addMenu(const TString& name);
    // The first menu of that name; null when none.
    GuiMenuSubCtrl* findMenu(const TString& name) const;
    void removeMenu(const TString& name);
    void clearMenus();
    int menuCount() const { return menus.count(); }
    GuiMenuSubCtrl* getMenu(int index) const { return static_cast<GuiMenuSubCtrl*>(menus.get(index)); }
    // Sides clamped to 0..64, both 0 when one is; a change reaches every menu and raises
    // "onIconResized".
    void setIconSize(int width, int height);

    // --- between the bar and its menus -----------------------------------------------------------
    // Takes the bar's skin, at least the title's width, an empty selection chosen on release,
    // and opens below the title (above it near the canvas bottom).
    void openMenu(GuiMenuSubCtrl* menu);
    // The menu whose title holds the canvas point; null when none.
    GuiMenuSubCtrl* menuAtPoint(Point2I global);
    // The first of the menus that is open; null when none is.
    GuiMenuSubCtrl* openMenuShown() const;
    // A row of the menu became selected (below 0: cancelled).
    void onMenuSelected(GuiMenuSubCtrl* menu, int32_t row);

    // The script table "GuiMenuCtrl" on "GuiControl"; made on first use, never destroyed.
    static TProperties* table();

    // GuiMenuSubCtrl* in title order; owned (see above).
    TList menus;
    TString hotMenuName;
    int32_t iconWidth = 0;
    int32_t iconHeight = 0;

    static constexpr int kMaxIconSize = 64;
    // Space before a title's icon or text and after its text: a title is its text + 10 wide.
    static constexpr int kTitlePadding = 5;

private:
    // Unpins and releases a menu that left `menus`, closing it first when it is open.
    void releaseMenu(GuiMenuSubCtrl* menu);
};

// The creator of the type name "GuiMenuCtrl".
TKelnoVar* createGuiMenuCtrl(const TString& name);
// Registers the script class "GuiMenuCtrl" with its creator.
void registerGuiMenuCtrl();

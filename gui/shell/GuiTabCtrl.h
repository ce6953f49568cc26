// GuiTabCtrl: the script-visible tab strip, a row of equally wide tabs with at most one selected
// tab, drawn wider (by `overlapwidth` on each side) and taller (from the top instead of from
// `leveling`) than the others. When the tabs do not all fit, a scroll-left and a scroll-right
// arrow sit at the strip's right end and the strip shows a window of consecutive tabs from
// `firstVisibleRow`. What a selected tab shows elsewhere is left to scripts, which learn of
// selection, hovering and right presses through events.
//
// Tabs are GuiTabCtrlEntry script objects (an id, a caption, a hint and, while the strip has an
// icon size, an icon drawing panel "icon" among the tab's variables) made only by the strip. The
// strip owns them: each is pinned while in `rows` and released when it leaves or the strip goes,
// so a script that still holds a removed tab reads null. Scripts read the tabs as the read-only
// native array "rows" (the list itself, never copied).
//
// The selection follows its tab: inserting before the selected tab moves `selectedRow` with it,
// removing a tab before it moves it back, both without events; removing the selected tab selects
// its successor (its predecessor when it was the last) and raises "onSelect" for it.
//
// Layout (`layoutTabs`) runs at the start of every drawing, in constant time: the arrow widths,
// `tabAreaWidth`, `scrolling` and `maxvisibletabs` hold the last drawing's values, which hit
// tests, keys and the icon refresh use. Drawing is GuiTabCtrlDraw.cpp, the script classes
// GuiTabCtrlProperties.cpp. Game thread only.
#pragma once

#include <cstdint>

#include "base/TList.h"
#include "base/TString.h"
#include "gui/GuiControl.h"
#include "vm/TVarHandle.h"

class GuiTabCtrl;
class TDrawingPanel;
class TProperties;

class GuiTabCtrlEntry : public TKelnoVar {
public:
    GuiTabCtrlEntry();

    // Both sides above 0: the panel "icon" among the tab's variables, made when missing and
    // sized; otherwise the panel is deleted.
    void setIconSize(int width, int height);
    // The icon panel; null while there is none or after scripts dropped it.
    TDrawingPanel* getIcon() const;

    // The script table "GuiTabCtrlEntry" on "TKelnoVar" (no creator); made on first use.
    static TProperties* table();

    TString text;
    TString hint;
    int32_t id = -1;
    // Held weakly: the panel lives in the tab's variables, which scripts may change.
    TVarHandle iconPanel;
    // The icon's change count when the strip last drew or invalidated it.
    uint64_t iconChangeSeen = kIconUnseen;
    static constexpr uint64_t kIconUnseen = UINT64_MAX;
};

class GuiTabCtrl : public GuiControl {
public:
    explicit GuiTabCtrl(const TString& name = TString());
    ~GuiTabCtrl() override;

    // --- GuiControl overrides --------------------------------------------------------------------
    // GuiTabCtrlDraw.cpp: the layout, then the skinned or the bitmap strip, then the children.
    void onRender(Point2I offset) override;
    // Invalidates the slot of each shown tab whose icon changed since the strip last saw it.
    void onPreRender() override;
    void onMouseUp(const GuiEvent& event) override;
    void onMouseDown(const GuiEvent& event) override;
    void onMouseMove(const GuiEvent& event) override;
    void onMouseDragged(const GuiEvent& event) override;
    void onMouseEnter(const GuiEvent& event) override;
    void onMouseLeave(const GuiEvent& event) override;
    void onRightMouseDown(const GuiEvent& event) override;
    bool onFileDownloaded(const TString& fileName) override;
    bool onKeyDown(const GuiEvent& event) override;

    // --- tabs ------------------------------------------------------------------------------------
    // A new tab inserted before index when 0 <= index <= count, else appended; the selected tab
    // stays selected.
    GuiTabCtrlEntry* insertTab(int32_t id, const TString& text, int index);
    // Nothing out of range. See the header comment for the selection.
    void removeTab(int index);
    // Releases every tab, then selectRow(-1), raising nothing.
    void clearTabs();
    int rowCount() const { return rows.count(); }
    GuiTabCtrlEntry* getTab(int index) const { return static_cast<GuiTabCtrlEntry*>(rows.get(index)); }
    // First match in display order; -1 when none. Texts compare whole and case-sensitively.
    int findTabById(int32_t id) const;
    int findTabByText(const TString& text) const;
    // Null when nothing is selected.
    GuiTabCtrlEntry* getSelectedTab() const { return getTab(selectedRow); }

    // --- selection and scrolling -----------------------------------------------------------------
    // Out of range clears the selection ("onDeselect" for a valid old one); a new valid index
    // raises "onDeselect" for the old one, is scrolled into view and raises "onSelect".
    void selectRow(int index);
    // Brings the tab into the shown window; nothing out of range.
    void scrollToTab(int index);

    // --- layout and hit tests --------------------------------------------------------------------
    // The arrow widths, tabAreaWidth, scrolling and maxvisibletabs for the current size and skin.
    void layoutTabs();
    // The tab under a canvas point (-1: none): the selected tab's band first, at any height.
    int tabAtPoint(Point2I global);
    // 0 the scroll-left arrow, 1 the scroll-right arrow, 2 neither (an arrow that cannot scroll
    // takes nothing), for a point in the strip's own coordinates.
    int arrowAtPoint(Point2I local);
    // The tab's rectangle on the canvas for a strip drawn at offset (slot index - firstVisibleRow).
    RectI tabRect(Point2I offset, int index) const;

    // --- icons -----------------------------------------------------------------------------------
    // Sides clamped to 0..64, both 0 when one is; a change reaches every tab and raises
    // "onIconResized".
    void setIconSize(int width, int height);

    // The script table "GuiTabCtrl" on "GuiControl"; made on first use, never destroyed.
    static TProperties* table();

    // Script settings, each written through its clamp (see GuiTabCtrlProperties.cpp).
    int32_t tabwidth = 80;
    int32_t leveling = 5;
    int32_t overlapwidth = 3;
    // Set by the layout.
    bool scrolling = false;
    int32_t leftArrowWidth = 15;
    int32_t rightArrowWidth = 15;
    int32_t tabAreaWidth = 0;
    // A press that began on the strip is held; what it began on (0 the left arrow, 1 the right
    // arrow, 2 anything else). Dragged off its arrow, `pressed` is false until it returns.
    bool pressed = false;
    int32_t pressedPart = 2;
    int32_t mouseOverRow = -1;
    // GuiTabCtrlEntry* in display order; owned (see above).
    TList rows;
    int32_t selectedRow = -1;
    int32_t firstVisibleRow = 0;
    int32_t iconWidth = 0;
    int32_t iconHeight = 0;
    int32_t maxvisibletabs = 0;

    static constexpr int kMaxIconSize = 64;
    static constexpr int kMaxSetting = 10000;
    // Frames of the skin's scroll-bar image; the arrows are frames 0-2 and 4-6.
    static constexpr int kScrollbarFrames = 23;
    // Bitmap-array pieces: three groups of six per tab state, then the arrows.
    static constexpr int kUnselectedPiece = 0;
    static constexpr int kSelectedPiece = 6;
    static constexpr int kInactivePiece = 12;
    static constexpr int kLeftArrowPiece = 18;
    static constexpr int kRightArrowPiece = 19;
    // The array must hold every piece above for the bitmap form to draw tabs and arrows.
    static constexpr int kPieceCount = 24;

private:
    void releaseTab(GuiTabCtrlEntry* entry);
    // The hovered tab changed to index: its hint and "onMouseOverCell" for a valid tab.
    void updateMouseOver(int index);
    // Moves the selection by delta from selectedRow, kept within the tabs.
    void moveSelection(int64_t delta);
    Point2I localPoint(Point2I global);

    // --- drawing (GuiTabCtrlDraw.cpp) ------------------------------------------------------------
    // The look of arrow side (0 left, 1 right): 0 normal, 1 held, 2 disabled (inactive, or
    // nothing to scroll to on that side).
    int arrowState(int side) const;
    void drawSkinnedStrip(RectI rect);
    void drawSkinnedTab(Point2I offset, int index);
    void drawBitmapStrip(Point2I offset);
    void drawBitmapTab(RectI rect, int basePiece, GuiTabCtrlEntry* entry, bool hovered);
    void drawTabContent(GuiTabCtrlEntry* entry, RectI rect, int leftMargin, int rightMargin, ColorI colour,
                        GuiControlProfile* textProfile);
};

// The creator of the type name "GuiTabCtrl".
TKelnoVar* createGuiTabCtrl(const TString& name);
// Registers the script classes "GuiTabCtrlEntry" (no creator) and "GuiTabCtrl" with its creator.
void registerGuiTabCtrl();

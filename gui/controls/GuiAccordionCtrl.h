// GuiAccordionCtrl: a horizontal accordion. Header images side by side, one row open; the open
// row shows a content strip right after its header, as wide as the control minus every header,
// and the children are laid out in that strip (the client area). Selecting another row (a press
// on its header, the arrow, Home and End keys, a script) slides the strip across with the eased
// animation of GuiAnimationCtrl; both strips are drawn while it runs and the children are hidden.
//
// Rows are GuiAccordionEntry script objects (an id and a header image name) that only the
// accordion makes ("addRow", "insertRow"). The accordion owns them: each is pinned while in
// `rows` and released when it leaves or the accordion goes, so script references to a removed
// row read null. Scripts read the list as the read-only native array "rows" (the list itself).
//
// Layout runs on every drawing pass (header rectangles) and on every client-bounds refresh
// (resize, background image, visibility, file arrivals, the end of each animation). Widths from
// image sizes are summed in 64 bits; a control narrower than its headers has an empty strip.
// Game thread only.
#pragma once

#include <cstdint>

#include "base/TList.h"
#include "base/TString.h"
#include "gui/controls/GuiAnimationCtrl.h"

class GuiAccordionCtrl;
class TProperties;

class GuiAccordionEntry : public TKelnoVar {
public:
    GuiAccordionEntry(GuiAccordionCtrl* owner, int32_t id);

    // The script table "GuiAccordionEntry" on "TKelnoVar" (no creator).
    static TProperties* table();

    // Not owned: the accordion the row belongs to, which outlives it.
    GuiAccordionCtrl* owner = nullptr;
    int32_t id = -1;
    // The header strip in the accordion's own coordinates, written by every layout pass.
    RectI headerRect{0, 0, 0, 0};
    // The header image's file name, as the script wrote it.
    TString image;
};

class GuiAccordionCtrl : public GuiAnimationCtrl {
public:
    explicit GuiAccordionCtrl(const TString& name = TString());
    ~GuiAccordionCtrl() override;

    void onVisibilityChanged(bool shown) override;
    void updateClientBounds() override;
    void onRender(Point2I offset) override;
    void onMouseUp(const GuiEvent& event) override;
    void onMouseDown(const GuiEvent& event) override;
    bool onFileDownloaded(const TString& fileName) override;
    bool onKeyDown(const GuiEvent& event) override;
    int getNumEntries() override { return rows.count(); }
    // The base event, then the client area follows the row now open.
    void onAnimationEnd() override;

    // A new row with the id, inserted at index when 0 <= index <= count, else appended; a row
    // inserted at or before the open one keeps that same row open.
    GuiAccordionEntry* createRow(int32_t id, int index);
    // Nothing for an index out of range. A row removed before the open one, or the open last
    // row, moves the selection one back; removing the open row opens the next one.
    void removeRow(int index);
    void removeRowById(int32_t id);
    // Releases every row, then selects row 0.
    void clearRows();
    void setBackgroundImage(const TString& name);

    GuiAccordionEntry* rowAt(int index) const { return static_cast<GuiAccordionEntry*>(rows.get(index)); }

    // The script table "GuiAccordionCtrl" on "GuiAnimationCtrl". Made on first use.
    static TProperties* table();

    // GuiAccordionEntry* in display order, left to right; owned (see above).
    TList rows;
    // The image drawn stretched in the open strip (unless the profile's border is 5).
    TString backgroundImage;

private:
    // Headers and strips at offset: drawn unless layoutOnly, which sets the client area instead.
    void layoutRows(Point2I offset, bool layoutOnly);
    void drawStrip(RectI strip, int sourceWidth, int sourceHeight);
    void releaseRow(GuiAccordionEntry* entry);
};

// The creator of the type name "GuiAccordionCtrl".
TKelnoVar* createGuiAccordionCtrl(const TString& name);

// Registers the script classes "GuiAccordionEntry" (no creator) and "GuiAccordionCtrl" with its
// creator; the base "GuiAnimationCtrl" first.
void registerGuiAccordionCtrl();

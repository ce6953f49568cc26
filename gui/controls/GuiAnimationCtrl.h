// GuiAnimationCtrl: the base of controls that show one of several rows at a time and slide from
// one to another (the accordion, the slide show).
//
// The control keeps the selected row and a fractional row position that follows it over
// `animationTime` seconds of the frame clock (graphics' `frameTime`) on an eased curve that
// starts and ends with zero speed. An animation runs exactly while `rowPosition` differs from
// `selectedRow`. The per-frame pass (onPreRender) steps it and marks the control dirty each
// frame; a new target while running redirects it from where it is, without a second start
// event. Script events: "onAnimationStart" (old row, new row) before the row changes and
// "onAnimationEnd" (the row reached) once the position arrives, also for an immediate change.
//
// Drawing: settled, only the children (no fill or border); while running, nothing. A subclass
// draws the moving state itself. The class has no creator: scripts make its subclasses only.
// Game thread only.
#pragma once

#include <cstdint>

#include "gui/GuiControl.h"

class TProperties;

class GuiAnimationCtrl : public GuiControl {
public:
    explicit GuiAnimationCtrl(const TString& name = TString());

    void onRender(Point2I offset) override;
    void onPreRender() override;

    // --- operations subclasses give or change ------------------------------------------------
    // The number of rows.
    virtual int getNumEntries() = 0;
    virtual int getSelectedCell() { return selectedRow; }
    // Clamped to the rows (0 with none); starts, redirects or, with no animation time, makes the
    // change at once.
    virtual void setSelectedRow(int row);
    // Raises "onAnimationStart" (selectedRow, newRow); called before selectedRow changes.
    virtual void onAnimationStart(int newRow);
    // Raises "onAnimationEnd" (selectedRow).
    virtual void onAnimationEnd();

    // max(0, seconds), NaN as 0. A running animation stopped by a time of 0 settles on its
    // target at once and ends as any other (onAnimationEnd), so subclasses lay out the new row.
    void setAnimationTime(double seconds);
    bool isAnimating() const { return rowPosition != double(selectedRow); }

    // The script table "GuiAnimationCtrl" on "GuiControl". Made on first use, never destroyed.
    static TProperties* table();

    int32_t selectedRow = 0;
    // Where the running animation started, and when (frame clock, seconds).
    double startRowPosition = 0.0;
    double rowPosition = 0.0;
    double startTime = 0.0;
    double animationTime = 0.5;
    // Shifts the phase of a redirected animation, so it keeps moving from where it is.
    double retargetPhase = 0.25;
};

// Registers the script class "GuiAnimationCtrl" (no creator).
void registerGuiAnimationCtrl();

// GuiDrawingPanel: a control that shows a script drawing panel (display/TDrawingPanel.h) of its
// own size, drawn unscaled at the control's place with the children on top. Scripts reach the
// panel as the control's variable "panel" and paint it with the same commands through the
// control, which passes each one on, lends lines, curves and texts its profile (colour, font,
// shadow), and invalidates what the command touched, so the canvas redraws only that part.
//
// The control's variables own the panel; the control holds it through a handle, so a script
// that clears the variables leaves a control that draws and paints nothing rather than one that
// points at a dead panel.
//
// Repaints follow the panel's change count, not a clock: the per-frame pass restores the panel
// (after a graphics reset, or when no drawing panel existed at its sizing) and redraws the
// control whenever the count moved past the one the control last accounted for, which also
// catches scripts painting the variable "panel" directly. Game thread only.
#pragma once

#include <cstdint>

#include "gui/GuiControl.h"
#include "vm/TVarHandle.h"

class TDrawingPanel;
class TProperties;

class GuiDrawingPanel : public GuiControl {
public:
    explicit GuiDrawingPanel(const TString& name = TString());

    // A new extent resizes the panel first (to the extent asked for, even below the minimum the
    // control keeps) and paints its record again on the new port; then the control itself,
    // unless nothing changed.
    void resize(Point2I position, Point2I extent) override;
    // The panel at the offset, then the children; no fill or border of its own.
    void onRender(Point2I offset) override;
    // Restores the panel; a change of its count since the control last accounted for it
    // redraws the whole control in this frame.
    void onPreRender() override;
    // The base's answer, unless the panel uses the file: it repaints and the control is marked.
    bool onFileDownloaded(const TString& fileName) override;

    // The shown panel; null once the control's variables lost it.
    TDrawingPanel* getPanel() const;

    // --- the script methods: the panel's command, then what it touched is invalidated -------
    // Marks the control unless the panel was clear already (then nothing is recorded either).
    void clearAll();
    // Invalidates the rectangle unless the panel was clear already.
    void clearRectangle(int x, int y, int w, int h);
    // Marks the control: the image's size is the panel's business.
    void drawImage(int x, int y, const TString& image);
    void drawImageStretched(int x, int y, int w, int h, const TString& image, int sx, int sy, int sw, int sh);
    void drawImageRectangle(int x, int y, const TString& image, int sx, int sy, int sw, int sh);
    // In the control's profile; the box of the end points widened by half the width each side
    // (a width below one, or NaN, counts as the one-pixel hairline the port strokes then).
    void drawLine(int x1, int y1, int x2, int y2, float lineWidth);
    // In the control's profile; the box of all three points (the curve never leaves their
    // triangle) widened by half the width each side.
    void drawCurve(int x1, int y1, int x2, int y2, int x3, int y3, float lineWidth);
    // In the control's profile; with a profile, the text's width by the line height, and its
    // shadow's offset copy. Without one (a control that never woke) the panel's default font
    // paints it and nothing is invalidated.
    void drawText(int x, int y, const TString& text);
    // Only where the script file rules allow (the panel's saveImage).
    void saveImage(const TString& fileName);

    // The script table: the part properties and the drawing methods on top of "GuiControl".
    // Made on first use, never destroyed.
    static TProperties* table();

private:
    // The panel with the control's current profile (its own, else the shared one, else none).
    TDrawingPanel* panelWithProfile();
    // Invalidates a rectangle in the control's coordinates (nothing when empty or NaN).
    void invalidateArea(double x, double y, double w, double h);
    // After a command: the count is accounted for when nothing changed the panel unseen
    // before it (`before`); otherwise the frame pass still owes the whole control a redraw.
    void accountFor(const TDrawingPanel* panel, uint64_t before);

    TVarHandle panelLink;
    // The panel's change count that the control's invalidations already cover.
    uint64_t seenChangeCount = 0;
};

// The creator of the type name "GuiDrawingPanel".
TKelnoVar* createGuiDrawingPanel(const TString& name);

// Registers the script class "GuiDrawingPanel" with its creator.
void registerGuiDrawingPanel();

// GuiBitmapBorderCtrl: a movable, resizable panel framed by the pieces of its profile's bitmap
// array, with a centre of the profile's fill colour or of an optional ninth piece.
//
// Piece numbers (its own order, not drawBitmapBorder's row-by-row one): 0 top-left corner,
// 1 top-right corner, 2 top edge, 3 left edge, 4 right edge, 5 bottom-left corner, 6 bottom
// edge, 7 bottom-right corner, 8 the centre. With 7 pieces or fewer (or no profile) only the
// children are drawn. The centre reaches 3 pixels under the edges; it is the colour fill when
// the profile is opaque or has no piece 8, else piece 8 stretched or, with `tile`, tiled
// unscaled from its top-left. Corners keep their size, edges stretch along their length.
//
// A press brings the panel in front of its siblings before the ordinary press (drag, edge
// resize, focus). Game thread only.
#pragma once

#include "gui/GuiControl.h"

class TProperties;

class GuiBitmapBorderCtrl : public GuiControl {
public:
    explicit GuiBitmapBorderCtrl(const TString& name = TString());

    void onRender(Point2I offset) override;
    void onMouseDown(const GuiEvent& event) override;
    bool onFileDownloaded(const TString& fileName) override;

    // The script table: "tile" on top of "GuiControl". Made on first use, never destroyed.
    static TProperties* table();

    // The centre piece is tiled (true) or stretched (false).
    bool tile = true;

private:
    void renderCentre(GuiControlProfile* profile, int64_t x, int64_t y, int64_t width, int64_t height);
};

// The creator of the type name "GuiBitmapBorderCtrl".
TKelnoVar* createGuiBitmapBorderCtrl(const TString& name);

// Registers the script class "GuiBitmapBorderCtrl" with its creator.
void registerGuiBitmapBorderCtrl();

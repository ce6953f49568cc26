// Skinned drawing: GUI decorations painted from a skin (TGUIStyle) or from a control profile onto
// the current drawing panel. One image part stretched or tiled into a rectangle, one frame of a
// skin part as nine pieces, a profile's line borders 1 to 4, and filled boxes with raised or
// sunken edges. The default control renderer draws a control's border with them; the window,
// scroll, slider, check box, progress, tab, menu and bitmap controls use them for their parts.
//
// Free functions without state. Everything goes through the Draw_* operations under the drawing
// and colour-transform stacks; each routine pushes at most one colour effect at a time and
// leaves the colour stack as it found it. Margins and sizes from skins are summed in 64 bits
// and saturate. Game thread only, inside a render pass.
#pragma once

#include <cstdint>

#include "base/TString.h"
#include "scriptlib/Geometry.h"

class GuiControlProfile;
class TGUIStyle;

// One source rectangle of an image into a destination. With `tile` and a source at least 2 × 2
// pixels the source is repeated at its own size on a grid whose columns start (origin.x modulo
// the source width) pixels left of the destination and rows likewise, every copy cut to the
// destination on all four sides; otherwise it is stretched. An alpha below 1 fades the drawing
// (one colour effect in mode 1). An empty image name draws nothing.
void drawStyleImage(const TString& image, RectI source, RectD destination, bool tile, Point2I origin,
                    float alpha);
// drawStyleImage with the whole image as source; nothing while the image cache knows no size.
void drawStyleImageWhole(const TString& image, RectD destination, bool tile, Point2I origin, float alpha);
// One frame of the skin part of `section` as nine pieces (corners copied, edges and centre
// stretched or tiled by the part's flags). The image holds the frames side by side: the part's
// frame count, or defaultFrames when the skin gives none; a default below 1 always means one
// frame. Nothing for a null style, a part without image, a frame outside the count or an image
// too small to cut.
void drawStylePart(RectI destination, TGUIStyle* style, const TString& section, int defaultFrames, int frame,
                   bool skipCentre);
// The profile's `border` 1 (plain), 2 (etched), 3 (sunken) or 4 (raised) as one-pixel lines;
// nothing for any other value or a null profile.
void drawProfileBorder(RectI destination, GuiControlProfile* profile);
// The destination filled with the profile's `fillColor`, then edged in white, black and
// `borderColor`.
void drawRaisedBox(RectI destination, GuiControlProfile* profile);
void drawSunkenBox(RectI destination, GuiControlProfile* profile);
void drawRaisedBox3D(RectI destination, GuiControlProfile* profile);
void drawSunkenBox3D(RectI destination, GuiControlProfile* profile);

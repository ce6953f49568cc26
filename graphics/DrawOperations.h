// The engine's drawing entry points. GUI controls, show-images, actors, the world renderer and
// script drawing panels call these; each takes its profiler section and forwards to the current
// drawing panel (TPanelInterface.h), which maps and colours through the transform stacks itself
// (DrawingStacks.h). The clip operations are the exceptions: they map their rectangle here.
// Without a current panel every entry point does nothing and Draw_GetClip gives zeros.
#pragma once

#include <cstdint>

#include "base/ColorF.h"
#include "base/TString.h"
#include "scriptlib/Geometry.h"

class TPanelInterface;

// The text size that the zoom factors of drawWrappedText and the client's text measuring scale.
constexpr int kBaseTextSize = 24;

void Draw_Image(const TString& imageName, double x, double y, double width, double height, int sourceX,
                int sourceY, int sourceWidth, int sourceHeight);
void Draw_TiledImage(const TString& imageName, double x, double y, double width, double height, int sourceX,
                     int sourceY, int tileWidth, int tileHeight, int offsetX, int offsetY);
void Draw_Rectangle(int x, int y, int width, int height);
void Draw_Line(float x1, float y1, float x2, float y2, float width);
// Mode 9 (a polygon) with any count but 2 is split into triangles, each drawn as an untextured
// 3-vertex strip (mode 5); everything else is forwarded as it is.
void Draw_Polygon(int mode, const float* vertices, int count, const TString& imageName,
                  const float* textureCoordinates);
void Draw_Text(const TString& fontName, int size, const TString& style, int x, int y,
               const uint8_t* characters, int count, int effectMode, const ColorF& colour);
void Draw_ShadowedText(const TString& fontName, int size, const TString& style, int x, int y,
                       const uint8_t* characters, int count, int effectMode, const ColorF& colour,
                       int shadowX, int shadowY, const ColorF& shadowColour);
// Separate textured triangles in one image under one blend mode, in one call to the panel:
// vertexCount / 3 whole triangles; per vertex 2 floats of position, 2 of texture coordinates as
// fractions of the image (0 to 1 across it) and 4 of colour (red, green, blue, alpha, 0 to 1) that
// the image's texels are multiplied by. Blend modes: 0 adds (source alpha, one), 1 normal (source
// alpha, one minus source alpha), 2 darkens by the image's colour (zero, one minus source colour),
// 3 premultiplied alpha (one, one minus source alpha); any other blends with the function the
// panel has from before. Nothing without an image name, an array or a whole triangle.
void Draw_TriangleBatch(const TString& imageName, int blendMode, const float* positions,
                        const float* textureCoordinates, const float* colours, int vertexCount);
// Sets the clip from caller coordinates: the box spanned by the two mapped corners (under a
// rotation that is not the bounding box of the turned rectangle). Negative sides count as 0.
void Draw_Clip(double x, double y, double width, double height);
// The panel's clip mapped back through the inverse of the top transform.
RectD Draw_GetClip();
// Sets the clip to the part of the box (x, y, width, height) inside `clip` (a clip read before
// with Draw_GetClip); false, and nothing set, when no part of the box is inside.
bool Draw_ClipInside(const RectD& clip, double x, double y, double width, double height);
// Clamps the source rectangle to the source panel, shrinking the destination with it.
void Draw_Panel(TPanelInterface* source, double x, double y, double width, double height, int sourceX,
                int sourceY, int sourceWidth, int sourceHeight);

// Style letters: 0 centred ("c"), else 1 right ("r"), else -1 left.
int getStyleAlignment(const TString& style);

// Draws text in a box, broken into lines of 16 pixels each (see WrappedText.cpp). colour and
// customShadowColour pack red in bits 0-7, green 8-15, blue 16-23.
void drawWrappedText(const TString& text, const TString& fontName, const TString& style, int x, int y,
                     int boxX, int boxY, int boxWidth, int boxHeight, int colour, float alpha, double zoom,
                     int effectMode, bool wrap, bool shadow, bool customShadow, int customShadowX,
                     int customShadowY, int customShadowColour);

// The single-precision limit above which a red or green text gets a black shadow.
constexpr float kShadowBrightnessLimit = 0.8785314f;

// A quadratic Bezier curve from (x0, y0) through control (cx, cy) to (x1, y1), drawn on the
// given panel as lines in order from start to end. A piece is split until it bends by at most a
// pixel of the panel, after the drawing transform, or down to depth 16, where it is drawn as a
// line; a piece whose three points lie beyond one side of the panel's clip (widened by the line)
// is left out whole. Non-finite points draw nothing.
void drawQuadraticCurve(TPanelInterface* panel, double x0, double y0, double cx, double cy, double x1,
                        double y1, double lineWidth);
constexpr int kMaxCurveDepth = 16;

// TPanelInterface: a drawing target. Everything the engine draws goes to the current panel
// (currentDrawingPanel), through the Draw_* entry points (DrawOperations.h) under the drawing-
// and colour-transform stacks (DrawingStacks.h); each panel maps coordinates through the top
// transform and colours shapes with the top colour transform itself.
//
// Coordinates are panel pixels as doubles, origin top-left, y growing downwards; image source
// rectangles are whole pixels of the image. Shapes take no colour argument: their colour is the
// top of the colour-transform stack (getColorEffect).
//
// Implementations: the software panels (TDrawingPanelPort, TDrawingPanelPixelBuffer) and, later,
// the texture panel and the screen panel. createPanel makes an off-screen panel of the same
// family, so createDrawingPanel follows the current panel's kind.
//
// The current-panel pointer is never owned. Off-screen panels made by createDrawingPanel sit on
// a process-wide list and go through destroyDrawingPanel. Game thread only, no locks.
#pragma once

#include <cstdint>

#include "base/ColorF.h"
#include "base/THashListObject.h"
#include "base/TString.h"
#include "scriptlib/Geometry.h"

// Cuts a source span [start, start + span) at the image's edge `limit` and scales the
// destination length with it, so a source part reaching past the right or bottom edge draws only
// what the image holds, at the same scale.
inline void fitSourceSpan(double start, double limit, double& span, double& destination) {
    if (start + span <= limit) return;
    const double fitted = limit - start;
    destination *= fitted / span;
    span = fitted;
}

class TList;
class TPixelBuffer;
struct LitMesh;
struct LitMeshCopy;
struct MeshLighting;
class TWindow;
class TDrawingPanelPort;

class TPanelInterface : public THashListObject {
public:
    explicit TPanelInterface(const TString& name) : THashListObject(name) {}
    ~TPanelInterface() override;
    TPanelInterface(const TPanelInterface&) = delete;
    TPanelInterface& operator=(const TPanelInterface&) = delete;

    virtual void drawImage(const TString& imageName, double x, double y, double width, double height,
                           int sourceX, int sourceY, int sourceWidth, int sourceHeight) = 0;
    // Default: one drawImage per tile (see the .cpp).
    virtual void drawTiledImage(const TString& imageName, double x, double y, double width, double height,
                                int sourceX, int sourceY, int tileWidth, int tileHeight, int offsetX,
                                int offsetY);
    virtual void drawLine(double x1, double y1, double x2, double y2, double lineWidth) = 0;
    // replace: write the colour instead of blending it, even at alpha 0.
    virtual void drawRectangle(double x, double y, double width, double height, bool replace) = 0;
    // mode: 4 separate triangles (whole ones only), 5 triangle strip, 6 triangle fan, 9 polygon;
    // vertices and texture coordinates (image pixels, may be null) are float x, y pairs, one per
    // vertex.
    virtual void drawPolygon(int mode, const float* vertices, int count, const TString& imageName,
                             const float* textureCoordinates) = 0;
    virtual void drawPanel(TPanelInterface* source, double x, double y, double width, double height,
                           int sourceX, int sourceY, int sourceWidth, int sourceHeight) = 0;
    // rows 1 and 2 of a 4x4 matrix mapping panel coordinates to texture coordinates.
    virtual void drawTexturedPolygon(TPanelInterface* source, const float* vertices, int count,
                                     const double* row1, const double* row2, uint8_t flag) = 0;
    // x, y: left end and top of the line. effectMode 0 counts as 1.
    virtual void drawText(const TString& fontName, int size, const TString& style, int x, int y,
                          const uint8_t* characters, int count, int effectMode, const ColorF& colour,
                          bool shadow, int shadowX, int shadowY, const ColorF& shadowColour) = 0;
    // Copies a rectangle into 3-byte RGB memory; default: false (nothing copied).
    virtual bool captureScreen(int x, int y, int width, int height, uint8_t* destination, int pitch,
                               int unused);
    // A new panel of this panel's family, owned by the caller.
    virtual TPanelInterface* createPanel(int width, int height, int pixelType, int flags) = 0;
    virtual bool isNative() const;
    virtual void drawTextureStretched(TPixelBuffer* buffer, double x, double y, double width, double height,
                                      int sourceX, int sourceY, int sourceWidth, int sourceHeight);
    virtual void setClipRect(double x, double y, double width, double height) = 0;
    virtual RectD getClipRect() const = 0;
    virtual void addModificationClipped(double x, double y, double width, double height);
    virtual void addModification(double x, double y, double width, double height);
    // Panel geometry: mode 4 separate triangles or 6 one fan; each vertex is two pairs of
    // floats, its position (x, y) and its point (u, v) in pixels of the texture's panel, so a
    // vertex takes 4 floats. texture is a handle from getPanelTexture. Default: nothing.
    virtual void drawPanelGeometry(int mode, const float* vertexPairs, int count, TPanelInterface* texture);
    // A batch of separate textured, coloured triangles (see Draw_TriangleBatch; count is a
    // multiple of 3, the arrays are not null). Default: nothing.
    virtual void drawTriangleBatch(const TString& imageName, int blendMode, const float* positions,
                                   const float* textureCoordinates, const float* colours, int count);
    // Lit meshes (LitMesh.h): whether the panel draws them, a mesh texture from 64 × 64 RGB
    // bytes (0 for none), and the copies of a mesh (arguments checked by the caller). Default:
    // none drawn, no texture made.
    virtual bool drawsLitMeshes() const;
    virtual uint32_t createMeshTexture(const uint8_t* rgb);
    virtual void drawLitMeshes(const LitMesh& mesh, const MeshLighting& lighting, const LitMeshCopy* copies,
                               int count);
    // Readies the panel's pixels for sampling (a texture panel uploads what was drawn); false
    // when it has nothing to sample. Default: false.
    virtual bool prepareAsTexture();

    TWindow* window = nullptr;  // the window whose screen this is; null off screen
};

// The current drawing panel; null at start-up and whenever nothing is selected.
TPanelInterface* currentDrawingPanel();
void setCurrentDrawingPanel(TPanelInterface* panel);

// The off-screen panels made by createDrawingPanel, in creation order.
TList& drawingPanelList();

// Largest side and count of the off-screen panels.
constexpr int kMaxDrawingPanelSide = 1024;
constexpr int kMaxDrawingPanels = 10000;

// A new off-screen panel of the current panel's family: min(side, 1024), pixel type 1 for 24
// bits and 2 for any other value. Null without a current panel, with 10000 panels listed, or for
// a negative side.
TPanelInterface* createDrawingPanel(int width, int height, int bitsPerPixel, int flags);
// Takes the panel off the list (every occurrence) and deletes it; null does nothing.
void destroyDrawingPanel(TPanelInterface* panel);
// flushTexture on every listed software panel, in list order.
void flushDrawingPanels();
// Stretches raw 24-bit RGB or 32-bit RGBA pixels onto a software panel, no palette, no blend.
void drawPixelsOnPanel(TDrawingPanelPort* panel, int x, int y, int width, int height, int sourceX,
                       int sourceY, int sourceWidth, int sourceHeight, const uint8_t* pixels,
                       int bitsPerPixel, int pitch);
// Forwards unless vertices is null, count < 2 or there is no current panel.
void drawTexturedPolygonOnCurrentPanel(TPanelInterface* source, const float* vertices, int count,
                                       const double* row1, const double* row2, uint8_t flag);
// The handle textured geometry samples the panel through: the panel itself once its pixels are
// ready (uploaded, for a texture panel); null for null or a panel with nothing to sample.
TPanelInterface* getPanelTexture(TPanelInterface* panel);
// Forwards to the target unless it or the vertices are null, the texture is null, the mode is
// neither 4 nor 6, or count is too small for one triangle (mode 4 draws count / 3 whole
// triangles, the rest is ignored).
void drawPanelGeometry(TPanelInterface* target, int mode, const float* vertexPairs, int count,
                       TPanelInterface* texture);
void addModificationOnCurrentPanel(double x, double y, double width, double height);

// TScreenPanelOpenGL: the drawing panel of the main window. Every operation draws at once with
// OpenGL ES 1.1 fixed-function calls into the framebuffer the platform shell presents: images as
// textured quads from the image cache, off-screen panels as texture panels, text as glyph quads
// of the font's atlas, colour effects as a blend function and a vertex colour. The drawing
// transform goes onto the model-view matrix (pushed and popped around the operation); the clip
// rectangle becomes the projection and the viewport, so OpenGL cuts what lies outside.
//
// State contract: between operations GL_BLEND and GL_TEXTURE_2D are off, the model-view matrix
// and its stack are as the operation found them, and the projection and viewport are those of
// the last setClipRect. Game thread only (the thread owning the context).
#pragma once

#include <cstdint>

#include "graphics/TPanelInterface.h"

class TFont;
class TTransform2D;

// Set while an animation marked for smoothing is drawn: parts of images are then sampled
// linearly instead of by the nearest texel.
extern uint8_t antialiasSwitch;

class TScreenPanelOpenGL : public TPanelInterface {
public:
    explicit TScreenPanelOpenGL(TWindow* window);
    ~TScreenPanelOpenGL() override;

    void drawImage(const TString& imageName, double x, double y, double width, double height, int sourceX,
                   int sourceY, int sourceWidth, int sourceHeight) override;
    // Every tile in one glDrawArrays.
    void drawTiledImage(const TString& imageName, double x, double y, double width, double height,
                        int sourceX, int sourceY, int tileWidth, int tileHeight, int offsetX,
                        int offsetY) override;
    void drawLine(double x1, double y1, double x2, double y2, double lineWidth) override;
    void drawRectangle(double x, double y, double width, double height, bool replace) override;
    void drawPolygon(int mode, const float* vertices, int count, const TString& imageName,
                     const float* textureCoordinates) override;
    // Texture panels only.
    void drawPanel(TPanelInterface* source, double x, double y, double width, double height, int sourceX,
                   int sourceY, int sourceWidth, int sourceHeight) override;
    // Nothing: the screen draws no panel-mapped polygons.
    void drawTexturedPolygon(TPanelInterface* source, const float* vertices, int count, const double* row1,
                             const double* row2, uint8_t flag) override;
    void drawText(const TString& fontName, int size, const TString& style, int x, int y,
                  const uint8_t* characters, int count, int effectMode, const ColorF& colour, bool shadow,
                  int shadowX, int shadowY, const ColorF& shadowColour) override;
    // Texture panels only, in one glDrawArrays, sampled by the nearest texel like drawPanel.
    void drawPanelGeometry(int mode, const float* vertexPairs, int count, TPanelInterface* texture) override;
    // The whole batch in one glDrawArrays from client arrays (vertex colours modulating the
    // texture), under the drawing transform; texture coordinates are scaled to the image's part of
    // its texture by the texture matrix, so the caller's arrays are used as they are.
    void drawTriangleBatch(const TString& imageName, int blendMode, const float* positions,
                           const float* textureCoordinates, const float* colours, int count) override;
    // Lit meshes (LitMesh.h): textures made here with the nearest-texel filters, sampled linearly
    // when drawn.
    bool drawsLitMeshes() const override;
    uint32_t createMeshTexture(const uint8_t* rgb) override;
    void drawLitMeshes(const LitMesh& mesh, const MeshLighting& lighting, const LitMeshCopy* copies,
                       int count) override;
    // A texture panel of this panel's window.
    TPanelInterface* createPanel(int width, int height, int pixelType, int flags) override;
    bool isNative() const override;
    void drawTextureStretched(TPixelBuffer* buffer, double x, double y, double width, double height,
                              int sourceX, int sourceY, int sourceWidth, int sourceHeight) override;
    void setClipRect(double x, double y, double width, double height) override;
    RectD getClipRect() const override;

    // Vertices and texture coordinates (image pixels) are x, y float pairs. Modes GLES 1.1 does
    // not have (9, a polygon, among them) draw nothing; the caller's coordinates are not changed.
    void drawGLPrimitive(int mode, const float* vertices, int count, TPixelBuffer* buffer,
                         const float* textureCoordinates, bool smooth);
    // Glyph quads of the font's atlas (bound by the caller) in one glDrawArrays; underline and
    // strike-through as 1-pixel lines.
    void drawGLGlyphs(TFont* font, double x, double y, const uint8_t* characters, int count,
                      const TString& style);
};

// The OpenGL ES state functions the screen panel shares with the display objects and controls.
// mode 0 additive, 1 alpha blending, 2 subtractive, 3 premultiplied; GL_BLEND is enabled.
void setGLBlendMode(int mode);
// Enables and points the arrays whose pointer is given (texture coordinates 2 floats, normals,
// vertices of vertexSize floats).
void setGLArrays(const float* textureCoordinates, const float* normals, const float* vertices, int count,
                 int vertexSize, int stride);
void disableGLArrays();
// One fan (x, y + h), (x + w, y + h), (x + w, y), (x, y) with the matching texture corners.
void drawTexturedQuad(float x, float y, float width, float height, float u, float v, float textureWidth,
                      float textureHeight);
// A line in the colour set before, under the drawing transform, ending on a point.
void drawGLLine(double x1, double y1, double x2, double y2, double lineWidth);
// Multiplies the current matrix by the transform's (flipY negates the y translation); null: nothing.
void glMultTransform2D(const TTransform2D* transform, bool flipY);
// The text colour: plain alpha blending in (1, 1, 1, 1) for opaque white at mode 0 or 1, else the
// colour combined with the top colour transform.
void setGLTextColor(const ColorF& colour, int mode);

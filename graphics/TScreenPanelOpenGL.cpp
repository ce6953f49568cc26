/*
 * Draws images, shapes, text and lit meshes on the window's surface with OpenGL ES 1.1. A typical
 * draw finds the image's pixel buffer, binds its texture, maps image pixels to texture
 * coordinates, pushes the drawing transform, sets colour and blending, and sends client arrays. GL
 * state is shared by all of these methods, so each draw switches off what it turned on and pops
 * what it pushed. The scratch arrays and the clip rectangle are shared between panels too.
 * setClipRect sets up the projection that gives panel coordinates their meaning, so it has to come
 * before drawing.
 */
#include "graphics/TScreenPanelOpenGL.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/Log.h"
#include "base/MathUtil.h"
#include "graphics/DrawingStacks.h"
#include "graphics/FrameTime.h"
#include "graphics/GLCalls.h"
#include "graphics/ImageCache.h"
#include "graphics/LitMesh.h"
#include "graphics/PanelArithmetic.h"
#include "graphics/TDrawingPanelTexture.h"
#include "graphics/TFont.h"
#include "graphics/TPixelBuffer.h"
#include "graphics/TTexture.h"
#include "graphics/TWindow.h"
#include "scriptlib/TTransform2D.h"

// Read when only part of an image is drawn: nonzero filters linearly, 0 takes the nearest texel.
uint8_t antialiasSwitch = 0;

namespace {

// Shared by every screen panel; all zeros until the first setClipRect.
RectD screenClip;

// The tiles one tiled image may put into its vertex arrays under a transform (where the clip
// cannot bound them): script rectangles can be any size.
constexpr int64_t kMaxTransformedTiles = 1 << 16;

// Scratch arrays reused from draw to draw (game thread only), so drawing allocates only when a
// draw is larger than every one before.
std::vector<float>& scratchA() {
    // drawGLPrimitive resizes this block for its mapped texture points, so a method that calls it
    // must keep its own arrays in the other two, as drawPanelGeometry does.
    static std::vector<float>* block = new std::vector<float>;
    return *block;
}

std::vector<float>& scratchB() {
    static std::vector<float>* block = new std::vector<float>;
    return *block;
}

std::vector<float>& scratchC() {
    static std::vector<float>* block = new std::vector<float>;
    return *block;
}

// The colour and blend mode of the top colour transform.
void setGLColorEffect() {
    // Also turns blending on, through setGLBlendMode, so each draw that calls this has to end with
    // blending off again.
    float red, green, blue, alpha;
    int mode;
    getColorEffect(red, green, blue, alpha, mode);
    setGLBlendMode(mode);
    glColor4f(red, green, blue, alpha);
}

// Pushes the model-view matrix and multiplies it by the drawing transform, when there is one;
// popTransformGL undoes exactly what this did.
bool pushTransformGL() {
    TTransform2D* transform = getCurrentTransform();
    // Without a transform the matrix mode is left untouched as well, so callers that need the
    // model-view matrix have to select it themselves.
    if (!transform) return false;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMultTransform2D(transform, false);
    return true;
}

void popTransformGL(bool pushed) {
    if (!pushed) return;
    // Selected again because the draw in between may have switched to another matrix stack.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

// The primitive modes of GLES 1.1.
bool isGLESMode(int mode) {
    // Accepts 0 to 6. The quad and polygon modes of desktop GL, 7 to 9, fall outside.
    return mode >= GL_POINTS && mode <= GL_TRIANGLE_FAN;
}

// The texture of a cached image when it can be drawn by this window.
TPixelBuffer* drawableBuffer(const TString& name, TWindow* window) {
    TTexture* texture = findOrCreateTexture(name);
    // A texture belongs to one window. The last test keeps a panel without a window from matching
    // a texture that has none either.
    if (!texture || texture->window != window || !window) return nullptr;
    return texture->getTexturePixelBuffer();
}

}  // namespace

// --- shared GL state functions --------------------------------------------------------------------

void setGLBlendMode(int mode) {
    glEnable(GL_BLEND);
    // For a source of 0.5 at alpha 0.5 over 0.25, mode 0 adds and gives 0.5, mode 1 mixes and
    // gives 0.375, mode 2 darkens and gives 0.125, and mode 3 takes the source as already
    // multiplied by alpha and gives 0.625. Another mode keeps the blend function set before it.
    switch (mode) {
        case 0:
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            break;
        case 1:
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case 2:
            glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
            break;
        case 3:
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        default:
            break;
    }
}

void setGLArrays(const float* textureCoordinates, const float* normals, const float* vertices, int,
                 int vertexSize, int stride) {
    // A null array is left in whatever state it had, so disableGLArrays has to follow each draw or
    // the next one would read old pointers. GL reads the memory only when drawing, so the arrays
    // must outlive the draw call. Stride is in bytes, and 0 means tightly packed.
    if (textureCoordinates) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, stride, textureCoordinates);
    }
    if (normals) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, stride, normals);
    }
    if (vertices) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(vertexSize, GL_FLOAT, stride, vertices);
    }
}

void disableGLArrays() {
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void drawTexturedQuad(float x, float y, float w, float h, float u, float v, float tw, float th) {
    // The corners run bottom left, bottom right, top right, top left, with y growing downwards;
    // the texture corners keep the same order, so the image stands upright.
    const float vertices[] = {x, y + h, x + w, y + h, x + w, y, x, y};
    const float texture[] = {u, v + th, u + tw, v + th, u + tw, v, u, v};
    setGLArrays(texture, nullptr, vertices, 4, 2, 0);
    kgl::drawArrays(GL_TRIANGLE_FAN, 0, 4);
    disableGLArrays();
}

// Sets neither colour nor blending: the caller does so first. Blending is off on return, so a
// caller with more to draw has to enable it again.
void drawGLLine(double x1, double y1, double x2, double y2, double lineWidth) {
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    GLfloat savedWidth = 1;
    glGetFloatv(GL_LINE_WIDTH, &savedWidth);
    // GL refuses widths of 0 or less (and NaN) with an error a later texture creation would
    // take for its own: such lines are drawn 1 pixel wide.
    glLineWidth(lineWidth > 0 ? static_cast<GLfloat>(lineWidth) : 1.0f);
    const bool pushed = pushTransformGL();
    // The half moves whole coordinates to pixel centres: a line from 10, 10 starts at 10.5, 10.5.
    const float points[] = {static_cast<float>(x1 + 0.5), static_cast<float>(y1 + 0.5),
                            static_cast<float>(x2 + 0.5), static_cast<float>(y2 + 0.5)};
    setGLArrays(nullptr, nullptr, points, 2, 2, 0);
    kgl::drawArrays(GL_LINES, 0, 2);
    // GL's line rule leaves out the last pixel of a segment, so the end point is drawn on its own.
    // It also makes a line of zero length show as a dot.
    kgl::drawArrays(GL_POINTS, 1, 1);
    disableGLArrays();
    popTransformGL(pushed);
    glDisable(GL_BLEND);
    glLineWidth(savedWidth);
}

void glMultTransform2D(const TTransform2D* transform, bool flipY) {
    if (!transform) return;
    // GL takes the matrix column by column: the first two groups of four hold the transform's x
    // and y columns, and the translation sits in the last group. A transform that moves by 5, 7
    // puts 5 and 7 there, or 5 and -7 with flipY, which leaves the other entries alone.
    const GLfloat matrix[16] = {static_cast<GLfloat>(transform->m00),
                                static_cast<GLfloat>(transform->m10),
                                0,
                                0,
                                static_cast<GLfloat>(transform->m01),
                                static_cast<GLfloat>(transform->m11),
                                0,
                                0,
                                0,
                                0,
                                1,
                                0,
                                static_cast<GLfloat>(transform->tx),
                                static_cast<GLfloat>(flipY ? -transform->ty : transform->ty),
                                0,
                                1};
    glMultMatrixf(matrix);
}

void setGLTextColor(const ColorF& colour, int mode) {
    // Opaque white with mode 1 or lower skips the colour-transform stack, so what is on top of it
    // does not tint such text.
    if (colour.r >= 1 && colour.g >= 1 && colour.b >= 1 && colour.a >= 1 && mode <= 1) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(1, 1, 1, 1);
        return;
    }
    // The effect is pushed only to read the resulting colour and mode, and popped again before the
    // return, so the stack's depth does not change.
    pushColorEffect(colour, mode);
    float red, green, blue, alpha;
    int effectMode;
    getColorEffect(red, green, blue, alpha, effectMode);
    setGLBlendMode(effectMode);
    popColorTransform();
    glColor4f(red, green, blue, alpha);
}

// --- TScreenPanelOpenGL ---------------------------------------------------------------------------

TScreenPanelOpenGL::TScreenPanelOpenGL(TWindow* owner) : TPanelInterface("") {
    window = owner;
}

TScreenPanelOpenGL::~TScreenPanelOpenGL() {
    // The current-panel pointer is not owned and would dangle after this.
    if (currentDrawingPanel() == this) setCurrentDrawingPanel(nullptr);
}

void TScreenPanelOpenGL::drawImage(const TString& imageName, double x, double y, double w, double h,
                                   int sourceX, int sourceY, int sourceWidth, int sourceHeight) {
    // Refuses sources that end at or before the image's left or top edge; those starting past the
    // right or bottom edge are refused in drawTextureStretched. The sums are made in 64 bits so
    // that large script values cannot overflow.
    if (sourceWidth <= 0 || sourceHeight <= 0 || !(w > 0) || !(h > 0) ||
        int64_t(sourceX) + sourceWidth <= 0 || int64_t(sourceY) + sourceHeight <= 0) {
        return;
    }
    TPixelBuffer* buffer = drawableBuffer(imageName, window);
    if (buffer) drawTextureStretched(buffer, x, y, w, h, sourceX, sourceY, sourceWidth, sourceHeight);
}

void TScreenPanelOpenGL::drawTextureStretched(TPixelBuffer* buffer, double x, double y, double w, double h,
                                              int sourceX, int sourceY, int sourceWidth, int sourceHeight) {
    if (!buffer || sourceX >= buffer->imageWidth || sourceY >= buffer->imageHeight) return;
    if (sourceWidth <= 0 || sourceHeight <= 0) return;
    double sw = sourceWidth, sh = sourceHeight;
    // From an image 100 wide, a source of 40 starting at 80 is cut to 20, and a destination width
    // of 80 shrinks to 40 with it.
    fitSourceSpan(sourceX, buffer->imageWidth, sw, w);
    fitSourceSpan(sourceY, buffer->imageHeight, sh, h);
    const bool part = sourceX != 0 || sourceY != 0 || sw < buffer->imageWidth || sh < buffer->imageHeight;
    // A whole image is smoothed unless it is drawn at its own size without a transform, where
    // texels meet pixels one to one. For a part the switch decides, since linear filtering at its
    // edges mixes in texels from just outside it.
    const bool smooth = part ? antialiasSwitch != 0 : !(w == sw && h == sh && !hasTransform());
    buffer->bindTexture(smooth);
    if (!buffer->hasTexture()) {
        glDisable(GL_TEXTURE_2D);
        return;
    }
    // Both corners are mapped and the size is taken from their difference. In a texture 128 wide,
    // a source from 32 to 96 becomes 0.25 to 0.75, so the quad gets a width of 0.5.
    double s0 = sourceX, t0 = sourceY, s1 = sourceX + sw, t1 = sourceY + sh;
    buffer->textureMapping.transformPoint(s0, t0);
    buffer->textureMapping.transformPoint(s1, t1);
    const bool pushed = pushTransformGL();
    glDisable(GL_LIGHTING);
    setGLColorEffect();
    drawTexturedQuad(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                     static_cast<float>(h), static_cast<float>(s0), static_cast<float>(t0),
                     static_cast<float>(s1 - s0), static_cast<float>(t1 - t0));
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    popTransformGL(pushed);
}

void TScreenPanelOpenGL::drawTiledImage(const TString& imageName, double x, double y, double w, double h,
                                        int sourceX, int sourceY, int tileWidth, int tileHeight, int offsetX,
                                        int offsetY) {
    if (tileWidth <= 0 || tileHeight <= 0 || !(w > 0) || !(h > 0)) return;
    TPixelBuffer* buffer = drawableBuffer(imageName, window);
    if (!buffer || sourceX >= buffer->imageWidth || sourceY >= buffer->imageHeight) return;
    const int64_t x0 = saturateToInt32(x), y0 = saturateToInt32(y);
    const int64_t x1 = x0 + saturateToInt32(w), y1 = y0 + saturateToInt32(h);
    // The grid as the default tiling lays it; the remainder keeps the offset's sign.
    const int64_t firstColumn = x0 - offsetX % tileWidth, firstRow = y0 - offsetY % tileHeight;
    // Without a transform only the tiles meeting the clip can show: the rest are not generated,
    // so a huge rectangle costs what the screen shows.
    int64_t column0 = firstColumn, row0 = firstRow, columnEnd = x1, rowEnd = y1;
    const bool transformed = hasTransform();
    if (!transformed) {
        // Rounded outwards, so a pixel the clip covers only in part still counts.
        const int64_t clipLeft = saturateToInt32(std::floor(screenClip.x));
        const int64_t clipTop = saturateToInt32(std::floor(screenClip.y));
        const int64_t clipRight = saturateToInt32(std::ceil(screenClip.x + screenClip.width));
        const int64_t clipBottom = saturateToInt32(std::ceil(screenClip.y + screenClip.height));
        // Skips whole tiles only, which keeps the grid in place. With the first column at -100,
        // the clip at 0 and tiles 32 wide, three tiles are skipped and drawing starts at -4.
        if (clipLeft > column0) column0 += (clipLeft - column0) / tileWidth * tileWidth;
        if (clipTop > row0) row0 += (clipTop - row0) / tileHeight * tileHeight;
        columnEnd = std::min(columnEnd, clipRight);
        rowEnd = std::min(rowEnd, clipBottom);
    }
    if (column0 >= columnEnd || row0 >= rowEnd) return;
    glDisable(GL_LIGHTING);
    buffer->bindTexture(false);
    if (!buffer->hasTexture()) {
        glDisable(GL_TEXTURE_2D);
        return;
    }
    // All tiles begin at the same source corner, so it is mapped once; the far corner depends on
    // how the tile is cut and is mapped in the loop.
    double s0 = sourceX, t0 = sourceY;
    buffer->textureMapping.transformPoint(s0, t0);
    std::vector<float>& vertices = scratchA();
    std::vector<float>& texture = scratchB();
    vertices.clear();
    texture.clear();
    int64_t tiles = 0;
    for (int64_t row = row0; row < rowEnd && tiles < kMaxTransformedTiles; row += tileHeight) {
        // Cut at the rectangle's own end and not at rowEnd: the clip decides which tiles are made,
        // not their shape.
        const int64_t th = std::min<int64_t>(tileHeight, y1 - row);
        for (int64_t column = column0; column < columnEnd && tiles < kMaxTransformedTiles;
             column += tileWidth) {
            const int64_t tw = std::min<int64_t>(tileWidth, x1 - column);
            double s1 = double(sourceX) + double(tw), t1 = double(sourceY) + double(th);
            buffer->textureMapping.transformPoint(s1, t1);
            const float l = float(column), t = float(row), r = float(column + tw), b = float(row + th);
            const float u0 = float(s0), v0 = float(t0), u1 = float(s1), v1 = float(t1);
            // Two separate triangles a tile, so that the whole grid goes out in one draw call.
            vertices.insert(vertices.end(), {l, b, r, b, r, t, r, t, l, t, l, b});
            texture.insert(texture.end(), {u0, v1, u1, v1, u1, v0, u1, v0, u0, v0, u0, v1});
            // Counted only under a transform, where the clip did not bound the loops. The count
            // stops both loops at 65536 tiles, even in the middle of a row.
            if (transformed) ++tiles;
        }
    }
    const bool pushed = pushTransformGL();
    setGLColorEffect();
    setGLArrays(texture.data(), nullptr, vertices.data(), int(vertices.size() / 2), 2, 0);
    kgl::drawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size() / 2));
    disableGLArrays();
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    popTransformGL(pushed);
}

void TScreenPanelOpenGL::drawLine(double x1, double y1, double x2, double y2, double lineWidth) {
    // Has to come first, as drawGLLine draws with the colour and blending it finds.
    setGLColorEffect();
    drawGLLine(x1, y1, x2, y2, lineWidth);
}

// The replace flag is not used: the rectangle is blended by the mode of the top colour transform.
void TScreenPanelOpenGL::drawRectangle(double x, double y, double w, double h, bool) {
    if (!(w > 0) || !(h > 0)) return;
    const bool pushed = pushTransformGL();
    glDisable(GL_TEXTURE_2D);
    setGLColorEffect();
    const float l = float(x), t = float(y), r = float(x + w), b = float(y + h);
    const float vertices[] = {l, b, r, b, r, t, l, t};
    setGLArrays(nullptr, nullptr, vertices, 4, 2, 0);
    kgl::drawArrays(GL_TRIANGLE_FAN, 0, 4);
    disableGLArrays();
    popTransformGL(pushed);
    glDisable(GL_BLEND);
}

void TScreenPanelOpenGL::drawPolygon(int mode, const float* vertices, int count, const TString& imageName,
                                     const float* textureCoordinates) {
    if (imageName.isEmpty()) {
        drawGLPrimitive(mode, vertices, count, nullptr, textureCoordinates, false);
        return;
    }
    // A named image that this window cannot draw leaves the polygon out; it is not filled with
    // plain colour instead.
    if (TPixelBuffer* buffer = drawableBuffer(imageName, window)) {
        drawGLPrimitive(mode, vertices, count, buffer, textureCoordinates, false);
    }
}

void TScreenPanelOpenGL::drawGLPrimitive(int mode, const float* vertices, int count, TPixelBuffer* buffer,
                                         const float* textureCoordinates, bool smooth) {
    if (!vertices || count < 2) return;
    if (count == 2) {
        drawLine(vertices[0], vertices[1], vertices[2], vertices[3], 1.0);
        return;
    }
    // A mode GLES 1.1 lacks would only raise GL_INVALID_ENUM.
    if (!isGLESMode(mode)) return;
    const float* mapped = nullptr;
    if (buffer) {
        if (!textureCoordinates) return;
        // A quad that shows the whole image, its corners given clockwise from the top left, is
        // smoothed. The match is exact, so another starting corner or a part of the image stays
        // with the nearest texel.
        if (!smooth && count == 4) {
            const float w = float(buffer->imageWidth), h = float(buffer->imageHeight);
            const float whole[] = {0, 0, w, 0, w, h, 0, h};
            smooth = std::equal(whole, whole + 8, textureCoordinates);
        }
        // Into a copy: the caller may draw the same array again.
        std::vector<float>& copy = scratchA();
        copy.resize(size_t(count) * 2);
        for (int i = 0; i < count; ++i) {
            double s = textureCoordinates[2 * i], t = textureCoordinates[2 * i + 1];
            buffer->textureMapping.transformPoint(s, t);
            copy[2 * i] = float(s);
            copy[2 * i + 1] = float(t);
        }
        buffer->bindTexture(smooth);
        if (!buffer->hasTexture()) {
            glDisable(GL_TEXTURE_2D);
            return;
        }
        mapped = copy.data();
    } else {
        // Without an image, texturing must be off, or a texture still bound would colour the
        // shape.
        glDisable(GL_TEXTURE_2D);
    }
    glDisable(GL_LIGHTING);
    setGLColorEffect();
    const bool pushed = pushTransformGL();
    setGLArrays(mapped, nullptr, vertices, count, 2, 0);
    kgl::drawArrays(GLenum(mode), 0, count);
    disableGLArrays();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    popTransformGL(pushed);
}

void TScreenPanelOpenGL::drawPanel(TPanelInterface* source, double x, double y, double w, double h,
                                   int sourceX, int sourceY, int sourceWidth, int sourceHeight) {
    // Only texture panels hold a pixel buffer this panel can sample; null and other kinds are
    // ignored.
    auto* panel = dynamic_cast<TDrawingPanelTexture*>(source);
    if (!panel) return;
    drawTextureStretched(panel->getPixelBuffer(), x, y, w, h, sourceX, sourceY, sourceWidth, sourceHeight);
}

void TScreenPanelOpenGL::drawPanelGeometry(int mode, const float* vertexPairs, int count,
                                           TPanelInterface* texture) {
    auto* panel = dynamic_cast<TDrawingPanelTexture*>(texture);
    if (!panel || !vertexPairs || count < 3 || (mode != GL_TRIANGLES && mode != GL_TRIANGLE_FAN)) return;
    // Separate triangles drop an incomplete last one, so 7 vertices become 6; a fan uses every
    // vertex it has.
    if (mode == GL_TRIANGLES) count -= count % 3;
    TPixelBuffer* buffer = panel->getPixelBuffer();
    if (!buffer) return;
    // Positions and texture points apart, as GL wants them; drawGLPrimitive maps the texture
    // points (panel pixels) into the power-of-two texture in its own scratch array.
    std::vector<float>& positions = scratchB();
    std::vector<float>& points = scratchC();
    positions.resize(size_t(count) * 2);
    points.resize(size_t(count) * 2);
    // Each vertex takes four floats: vertex 2 has its position at 8 and 9 and its texture point at
    // 10 and 11.
    for (int i = 0; i < count; ++i) {
        positions[2 * i] = vertexPairs[4 * i];
        positions[2 * i + 1] = vertexPairs[4 * i + 1];
        points[2 * i] = vertexPairs[4 * i + 2];
        points[2 * i + 1] = vertexPairs[4 * i + 3];
    }
    drawGLPrimitive(mode, positions.data(), count, buffer, points.data(), false);
}

void TScreenPanelOpenGL::drawTriangleBatch(const TString& imageName, int blendMode, const float* positions,
                                           const float* textureCoordinates, const float* colours, int count) {
    if (!positions || !textureCoordinates || !colours || count < 3) return;
    count -= count % 3;
    TPixelBuffer* buffer = drawableBuffer(imageName, window);
    if (!buffer) return;
    // Particles are scaled and turned: sampled linearly, as a stretched image is.
    buffer->bindTexture(true);
    if (!buffer->hasTexture()) {
        glDisable(GL_TEXTURE_2D);
        return;
    }
    // The batch gives its texture coordinates as fractions of the image, so the texture matrix
    // maps them and the caller's array needs no copy. For an image 100 wide in a texture 128 wide
    // the scale is 0.78125, and a coordinate of 1 lands on the image's right edge.
    double s0 = 0, t0 = 0, s1 = buffer->imageWidth, t1 = buffer->imageHeight;
    buffer->textureMapping.transformPoint(s0, t0);
    buffer->textureMapping.transformPoint(s1, t1);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(float(s0), float(t0), 0);
    glScalef(float(s1 - s0), float(t1 - t0), 1);
    const bool pushed = pushTransformGL();
    glDisable(GL_LIGHTING);
    // Only the blend mode is set, because the colours come with the vertices, four floats each.
    // The top of the colour-transform stack is not read here.
    setGLBlendMode(blendMode);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, 0, colours);
    setGLArrays(textureCoordinates, nullptr, positions, count, 2, 0);
    kgl::drawArrays(GL_TRIANGLES, 0, count);
    disableGLArrays();
    glDisableClientState(GL_COLOR_ARRAY);
    // The current colour is undefined after drawing from a colour array.
    glColor4f(1, 1, 1, 1);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    popTransformGL(pushed);
    // Named again, since popTransformGL may have left the model-view matrix selected. The texture
    // matrix has to be restored, or later images would be drawn with this batch's scale. The
    // model-view matrix is then selected for what follows.
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void TScreenPanelOpenGL::drawTexturedPolygon(TPanelInterface*, const float*, int, const double*,
                                             const double*, uint8_t) {}

void TScreenPanelOpenGL::drawText(const TString& fontName, int size, const TString& style, int x, int y,
                                  const uint8_t* characters, int count, int effectMode, const ColorF& colour,
                                  bool shadow, int shadowX, int shadowY, const ColorF& shadowColour) {
    if (!characters || count <= 0 || !window) return;
    // Done before the font is fetched and the text measured, so that both use the same size.
    clampFontSize(size);
    TFont* font = getFont(fontName, size, style);
    if (!font || !font->isReady()) return;
    // Only without a transform are x and y positions in the window, so only then can text outside
    // it be skipped. Text 40 wide at x -50 ends at -10 and is left out.
    if (!hasTransform()) {
        const int textWidth =
            getFontTextWidth(fontName, size, style, reinterpret_cast<const char*>(characters), count);
        const int textHeight = getFontTextHeight(fontName, size, style);
        if (x >= window->getWidth() || y >= window->getHeight() || int64_t(x) + textWidth <= 0 ||
            int64_t(y) + textHeight <= 0) {
            return;
        }
    }
    // Text skipped above does not count as a use of the font.
    font->lastUse = frameTime;
    font->bindTexture();
    const int mode = effectMode == 0 ? 1 : effectMode;
    // The shadow goes first so that the text lies over it. Both runs use the font texture bound
    // above.
    if (shadow) {
        setGLTextColor(shadowColour, mode);
        drawGLGlyphs(font, double(x) + shadowX, double(y) + shadowY, characters, count, style);
    }
    setGLTextColor(colour, mode);
    drawGLGlyphs(font, x, y, characters, count, style);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}

void TScreenPanelOpenGL::drawGLGlyphs(TFont* font, double x, double y, const uint8_t* characters, int count,
                                      const TString& style) {
    TPixelBuffer* atlas = font->atlas ? font->atlas->pixelBuffer : nullptr;
    if (!atlas) return;
    const double scale = font->getScale();
    // The glyph corners are transformed here and no matrix is pushed for them, as that would apply
    // the transform twice. The pen stays untransformed, because drawGLLine pushes the transform
    // itself for the underline and strike-through.
    TTransform2D* transform = getCurrentTransform();
    std::vector<float>& data = scratchA();
    data.clear();
    double pen = x;
    for (int i = 0; i < count; ++i) {
        const TFontGlyph& glyph = font->glyph(characters[i]);
        // A glyph without width, such as a blank, adds no triangles but still moves the pen.
        if (glyph.width > 0) {
            // y is the top of the line and the baseline lies ascent below it. At scale 1, with y
            // 100, an ascent of 12 and a glyph top of 9, the glyph starts at 103.
            double gx0 = pen + scale * glyph.left, gy0 = y + scale * (font->ascent - glyph.top);
            double gx1 = gx0 + scale * glyph.width, gy1 = gy0 + scale * glyph.height;
            if (transform) {
                transform->transformPoint(gx0, gy0);
                transform->transformPoint(gx1, gy1);
            }
            double u0 = glyph.atlasX, v0 = glyph.atlasY;
            double u1 = double(glyph.atlasX) + glyph.width, v1 = double(glyph.atlasY) + glyph.height;
            atlas->textureMapping.transformPoint(u0, v0);
            atlas->textureMapping.transformPoint(u1, v1);
            const float a = float(gx0), b = float(gy0), c = float(gx1), d = float(gy1);
            const float s0 = float(u0), t0 = float(v0), s1 = float(u1), t1 = float(v1);
            // Six vertices a glyph, each with its texture point and then its position, 24 floats
            // in all.
            data.insert(data.end(), {s0, t0, a, b, s1, t0, c, b, s1, t1, c, d,  //
                                     s0, t1, a, d, s0, t0, a, b, s1, t1, c, d});
        }
        pen += panel_arithmetic::ceilEdge(scale * glyph.advance);
    }
    if (!data.empty()) {
        // An underline or strike-through of an earlier run turned texturing off.
        glEnable(GL_TEXTURE_2D);
        // The positions begin two floats into the same array, and each vertex is 16 bytes after
        // the last, so the vertex count is the array's size divided by 4.
        setGLArrays(data.data(), nullptr, data.data() + 2, int(data.size() / 4), 2, 4 * sizeof(float));
        kgl::drawArrays(GL_TRIANGLES, 0, GLsizei(data.size() / 4));
        disableGLArrays();
    }
    // If the pen did not move there is nothing to underline, and a line of zero length would still
    // leave a dot.
    if (!(pen > x)) return;
    // The lines keep the text colour and blending: drawGLLine turns blending off at its end.
    if (style.indexOf('u') >= 0) {
        glEnable(GL_BLEND);
        // Two units below the baseline before scaling: at scale 1, with y 100 and an ascent of 12,
        // the line is at 114.
        const double lineY = y + scale * (font->ascent + 2);
        drawGLLine(x, lineY, pen, lineY, 1);
    }
    if (style.indexOf('s') >= 0) {
        glEnable(GL_BLEND);
        // A quarter of the font size above the baseline: at scale 1, with y 100, an ascent of 12
        // and size 16, the line is at 108.
        const double lineY = y + scale * (font->ascent - 0.25 * font->size);
        drawGLLine(x, lineY, pen, lineY, 1);
    }
}

bool TScreenPanelOpenGL::drawsLitMeshes() const {
    return true;
}

uint32_t TScreenPanelOpenGL::createMeshTexture(const uint8_t* rgb) {
    if (!rgb) return 0;
    // Clears an error left by earlier calls, which the check below would otherwise take for a
    // failure of this texture.
    kgl::getError();
    GLuint texture = 0;
    kgl::genTextures(1, &texture);
    if (!texture) return 0;
    kgl::bindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL reads three bytes a texel from rgb, so it must hold the full square. The data is copied,
    // and the caller may release it afterwards.
    kgl::texImage2D(GL_TEXTURE_2D, 0, GL_RGB, kMeshTextureSide, kMeshTextureSide, 0, GL_RGB, GL_UNSIGNED_BYTE,
                    rgb);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The 0 returned on failure is the value drawLitMeshes skips. On success the panel keeps no
    // record of the name, so deleting the texture is up to the caller.
    if (kgl::getError() != GL_NO_ERROR) {
        kgl::deleteTextures(1, &texture);
        logError("A mesh texture could not be made", "graphics");
        return 0;
    }
    return texture;
}

void TScreenPanelOpenGL::drawLitMeshes(const LitMesh& mesh, const MeshLighting& lighting,
                                       const LitMeshCopy* copies, int count) {
    // pushTransformGL selects this matrix only when there is a transform, and the copies below
    // push onto it either way.
    glMatrixMode(GL_MODELVIEW);
    const bool pushed = pushTransformGL();
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    // Each pass starts with a clean depth buffer: nothing else the engine draws writes depth.
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glColor4f(1, 1, 1, 1);
    glEnable(GL_LIGHTING);
    // The light positions are taken under the model-view matrix in force now: panel coordinates.
    static constexpr GLenum kLights[2] = {GL_LIGHT0, GL_LIGHT1};
    for (int i = 0; i < 2; ++i) {
        const MeshLight& light = lighting.lights[i];
        glEnable(kLights[i]);
        glLightfv(kLights[i], GL_POSITION, light.position);
        glLightfv(kLights[i], GL_DIFFUSE, light.diffuse);
        glLightfv(kLights[i], GL_AMBIENT, light.ambient);
        glLightfv(kLights[i], GL_SPECULAR, light.specular);
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, lighting.modelAmbient);
    const MeshMaterial& material = lighting.material;
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, material.ambientAndDiffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, material.emission);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, material.specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, material.shininess);
    // Set once for the whole loop: the copies share one mesh and differ only in matrix and
    // texture.
    setGLArrays(mesh.textureCoordinates, mesh.normals, mesh.positions, mesh.vertexCount, 3, 0);
    glEnable(GL_TEXTURE_2D);
    // Copies with texture 0 are skipped, so the first one drawn differs from this and is bound.
    // Textures 5, 5, 7 in a row make two binds.
    GLuint bound = 0;
    for (int i = 0; i < count; ++i) {
        const LitMeshCopy& copy = copies[i];
        if (!copy.texture) continue;
        // Each copy's matrix is stacked on the panel's transform and dropped before the next, so
        // the copies do not add up.
        glPushMatrix();
        glMultMatrixf(copy.matrix);
        // Copies in a row often share a texture; a different name is always bound.
        if (copy.texture != bound) {
            bound = copy.texture;
            kgl::bindTexture(GL_TEXTURE_2D, bound);
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        }
        kgl::drawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_SHORT, mesh.indices);
        glPopMatrix();
    }
    // The flat draws expect this state to be off: drawRectangle, for one, disables neither
    // lighting nor depth testing nor culling, and would be lit, hidden or dropped.
    disableGLArrays();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHT1);
    glDisable(GL_CULL_FACE);
    popTransformGL(pushed);
}

TPanelInterface* TScreenPanelOpenGL::createPanel(int w, int h, int pixelType, int flags) {
    return new TDrawingPanelTexture(window, w, h, pixelType, flags);
}

bool TScreenPanelOpenGL::isNative() const {
    return true;
}

void TScreenPanelOpenGL::setClipRect(double x, double y, double w, double h) {
    // Stored before the window is looked up, so getClipRect returns it even when there is no main
    // window.
    screenClip = RectD{x, y, w, h};
    TWindow* main = mainWindow();
    if (!main) return;
    const double H = main->height;
    // Clipping works through the viewport: it covers just the clip rectangle, and the projection
    // maps that same part of the panel onto it, so panel coordinates keep their meaning. The
    // model-view matrix is reset as well, so this must not be called between pushTransformGL and
    // popTransformGL.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (!main->landscape) {
        // With a window 480 high and a clip at 10, 20 of 100 by 50, x runs from 10 to 110 and y
        // from 20 at the top to 70 at the bottom. GL counts the viewport from below, so it starts
        // at 480 - 70 = 410.
        glOrthof(float(x), float(x + w), float(h), 0, -100, 100);
        glTranslatef(0, float(-y), 0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glViewport(GLint(x), GLint(H - (y + h)), GLsizei(w), GLsizei(h));
        return;
    }
    // Panel x runs down the device and panel y from right to left. GL applies the last call to a
    // point first: with H 480 and a clip of 480 by 320 at 0, 0, the point 100, 50 moves to 100,
    // -430 and turns to 430, 100. The left edge is 160, so it lands 270 from the left and 100 from
    // the top.
    glOrthof(float((H - y) - h), float(H - y), float(w), 0, -100, 100);
    glTranslatef(0, float(-x), 0);
    glRotatef(90, 0, 0, 1);
    glTranslatef(0, float(-H), 0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // 160 is the device's height less its width: the surface stays 320 x 480.
    glViewport(GLint(H - (y + h) - 160), GLint(H - (x + w)), GLsizei(h), GLsizei(w));
}

RectD TScreenPanelOpenGL::getClipRect() const {
    return screenClip;
}

/*
 * Keeps a block of pixels in memory and, in the OpenGL variant, mirrors it in one texture. Both
 * halves are lazy: getPixels allocates the block when it is first asked for, and bindTexture
 * creates the texture and uploads the block when it is first drawn. Later changes to the pixels
 * reach the texture through updateTexture. The row sizes describe the block and the storage sizes
 * describe the texture, so uploads have to reconcile the two. Replacing the pixels drops the
 * texture first, and the next bind builds a new one.
 */
#include "graphics/TPixelBuffer.h"

#include <cstdlib>
#include <cstring>

#include "base/Statistics.h"
#include "graphics/GLCalls.h"
#include "graphics/images/TBitmap.h"
#include "graphics/raster/PixelTypes.h"

namespace {

void reportMemory(const char* action, const TString& name, double bytes) {
    reportAction("memory", action, name, bytes);
}

// The smallest power of two at least `size`, never below 2, cut to `largest`.
int textureSide(int size, int largest) {
    // A size of 100 doubles up to 128. With a largest side of 1024, a size of 1500 stops at 1024,
    // so the texture is then smaller than the block.
    int side = 2;
    while (side < size && side < largest) side *= 2;
    return side < largest ? side : largest;
}

}  // namespace

// --- TPixelBuffer --------------------------------------------------------------------------

TPixelBuffer::TPixelBuffer(TWindow* window, const TString& name, int width, int height, int pixelType)
    : window(window),
      name(name),
      rowWidth(width),
      rowCount(height),
      storageWidth(width),
      storageHeight(height),
      imageWidth(width),
      imageHeight(height),
      pixelType(pixelType) {}

TPixelBuffer::~TPixelBuffer() {
    TPixelBuffer::freePixels();
}

TBitmap* TPixelBuffer::createCompatibleBitmap(TBitmap* bitmap) {
    return bitmap;
}

// Freeing comes first because attachPixels overwrites the pointer without releasing it, and
// because the freed amount is reported from the old sizes. attachPixels is virtual, so a texture
// buffer also recomputes its storage here.
void TPixelBuffer::replacePixels(uint8_t* newPixels, int width, int height) {
    freePixels();
    attachPixels(newPixels, width, height);
}

void TPixelBuffer::attachPixels(uint8_t* newPixels, int width, int height) {
    pixels = newPixels;
    rowWidth = width;
    rowCount = height;
    storageWidth = width;
    storageHeight = height;
}

void TPixelBuffer::setPalette(TPalette* newPalette) {
    palette = newPalette;
}

void TPixelBuffer::freePixels() {
    // The buffer's pixels and palette may be the bitmap's own. Those pointers are cleared before
    // the bitmap goes, so the free below cannot release the same memory twice.
    if (bitmap) {
        if (pixels == bitmap->data) pixels = nullptr;
        if (palette == bitmap->palette) palette = nullptr;
        delete bitmap;
        bitmap = nullptr;
    }
    // What is left here is the buffer's own block, which must have come from malloc or calloc, not
    // from new.
    if (pixels) {
        std::free(pixels);
        pixels = nullptr;
        reportMemory("freepanelbuffer", name, double(rowWidth) * bytesPerPixel() * storageHeight);
    }
}

bool TPixelBuffer::hasTexture() const {
    return false;
}

void TPixelBuffer::createTexture() {}

void TPixelBuffer::updateTexture() {}

void TPixelBuffer::updateTexture(int, int, int, int) {
    updateTexture();
}

void TPixelBuffer::bindTexture(bool) {}

uint8_t* TPixelBuffer::getPixels() {
    if (pixels) return pixels;
    // The new block is laid out by the storage size, so the row sizes follow it and getPitch
    // matches. A 100 by 50 texture buffer with 4 bytes a pixel gets 128 by 64 pixels, 32768 bytes.
    rowWidth = storageWidth;
    rowCount = storageHeight;
    const double bytes = double(storageWidth) * bytesPerPixel() * storageHeight;
    reportMemory("allocpanelbuffer", name, bytes);
    if (bytes <= 0) return nullptr;
    pixels = static_cast<uint8_t*>(std::calloc(size_t(bytes), 1));
    return pixels;
}

int TPixelBuffer::getPitch() const {
    return rowWidth * bytesPerPixel();
}

void TPixelBuffer::setPixelType(int type) {
    pixelType = type;
}

void TPixelBuffer::setBitmap(TBitmap* newBitmap) {
    // Setting the bitmap already held changes nothing; without this test it would be deleted and
    // then kept.
    if (bitmap && bitmap != newBitmap) {
        if (pixels == bitmap->data) pixels = nullptr;
        if (palette == bitmap->palette) palette = nullptr;
        delete bitmap;
    }
    bitmap = newBitmap;
}

int TPixelBuffer::bytesPerPixel() const {
    return getPixelTypeSize(pixelType);
}

// --- TPixelBufferOpenGL --------------------------------------------------------------------

TPixelBufferOpenGL::TPixelBufferOpenGL(TWindow* window, const TString& name, int width, int height,
                                       int pixelType)
    : TPixelBuffer(window, name, width, height, pixelType) {
    // The base constructor stored the plain size; this call turns it into the texture size and
    // sets the mapping. No pixels are allocated yet.
    TPixelBufferOpenGL::attachPixels(nullptr, width, height);
}

TPixelBufferOpenGL::~TPixelBufferOpenGL() {
    deleteTexture();
}

TBitmap* TPixelBufferOpenGL::createCompatibleBitmap(TBitmap* source) {
    if (!source) return nullptr;
    return source->toTextureSize(false, getMaxTextureSize());
}

void TPixelBufferOpenGL::replacePixels(uint8_t* newPixels, int width, int height) {
    // The texture goes while the old pitch and storage height still stand, as the report uses
    // them. This also clears creationTried.
    deleteTexture();
    TPixelBuffer::replacePixels(newPixels, width, height);
}

void TPixelBufferOpenGL::attachPixels(uint8_t* newPixels, int width, int height) {
    TPixelBuffer::attachPixels(newPixels, width, height);
    const int largest = getMaxTextureSize();
    storageWidth = textureSide(width, largest);
    storageHeight = textureSide(height, largest);
    // Maps image pixels to texture coordinates: in a texture 128 wide, x 100 becomes 0.78125, the
    // right edge of an image 100 wide.
    textureMapping.setRectMapping(RectD{0, 0, double(storageWidth), double(storageHeight)},
                                  RectD{0, 0, 1, 1});
}

bool TPixelBufferOpenGL::hasTexture() const {
    return texture != 0;
}

GLenum TPixelBufferOpenGL::glFormat() const {
    if (pixelType == kPixelRGB) return GL_RGB;
    if (pixelType == kPixelRGBA) return GL_RGBA;
    return 0;
}

void TPixelBufferOpenGL::createTexture() {
    if (texture || creationTried) return;
    // Set before the format test, so a pixel type without a GL format also counts as tried until
    // deleteTexture.
    creationTried = true;
    const GLenum format = glFormat();
    if (!format) return;
    // Takes an error left by earlier calls, so that the check at the end does not blame this
    // texture for it.
    kgl::getError();
    kgl::genTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Rows are packed without padding. Under GL's default alignment of 4, an RGB row of 2 pixels,
    // 6 bytes, would be read as 8.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Must run before the sizes are compared, because a fresh allocation changes rowWidth and
    // rowCount.
    uint8_t* block = getPixels();
    if (block && rowWidth == storageWidth && rowCount >= storageHeight) {
        kgl::texImage2D(GL_TEXTURE_2D, 0, GLint(format), storageWidth, storageHeight, 0, format,
                        GL_UNSIGNED_BYTE, block);
    } else {
        // The block does not cover the storage (a lent block smaller than the texture, or one
        // cut by the largest side): the texture starts zeroed and gets only the block's texels.
        void* zero = std::calloc(size_t(storageWidth) * bytesPerPixel() * size_t(storageHeight), 1);
        kgl::texImage2D(GL_TEXTURE_2D, 0, GLint(format), storageWidth, storageHeight, 0, format,
                        GL_UNSIGNED_BYTE, zero);
        std::free(zero);
        uploadBlock();
    }
    // The default minifying filter needs mipmaps, and there are none here; without this the
    // texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (kgl::getError() != GL_NO_ERROR) {
        kgl::deleteTextures(1, &texture);
        texture = 0;
        return;
    }
    reportMemory("alloctexture", name, double(getPitch()) * storageHeight);
}

void TPixelBufferOpenGL::updateTexture() {
    if (!texture) {
        // Creation uploads the block itself, so no second upload follows.
        createTexture();
        return;
    }
    if (!glFormat()) return;
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    uploadBlock();
}

void TPixelBufferOpenGL::updateTexture(int, int, int, int) {
    updateTexture();
}

void TPixelBufferOpenGL::uploadBlock() {
    const uint8_t* block = getPixels();
    const GLenum format = glFormat();
    if (!block || !format) return;
    const int width = rowWidth < storageWidth ? rowWidth : storageWidth;
    const int height = rowCount < storageHeight ? rowCount : storageHeight;
    if (width <= 0 || height <= 0) return;
    const int bytes = bytesPerPixel();
    // The block's rows follow each other without a gap, so it can be sent as it is, even if it has
    // more rows than are used.
    if (width == rowWidth) {
        kgl::texSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, GL_UNSIGNED_BYTE, block);
        return;
    }
    // GLES 1.1 has no row length for unpacking: rows wider than the texture are packed first.
    const size_t packedRow = size_t(width) * bytes;
    auto* packed = static_cast<uint8_t*>(std::malloc(packedRow * size_t(height)));
    if (!packed) return;
    for (int y = 0; y < height; ++y) {
        std::memcpy(packed + packedRow * y, block + size_t(getPitch()) * y, packedRow);
    }
    kgl::texSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, GL_UNSIGNED_BYTE, packed);
    std::free(packed);
}

void TPixelBufferOpenGL::bindTexture(bool smooth) {
    // Creation may fail and leave nothing bound, so callers test hasTexture before they draw.
    createTexture();
    if (texture) bindGLTexture(GL_TEXTURE_2D, texture, smooth);
}

void TPixelBufferOpenGL::deleteTexture() {
    // A failed creation left no texture but its tried flag: deleting clears that too, so the
    // next creation tries again.
    creationTried = false;
    if (!texture) return;
    kgl::deleteTextures(1, &texture);
    texture = 0;
    creationTried = false;
    reportMemory("freetexture", name, double(getPitch()) * storageHeight);
}

void bindGLTexture(GLenum target, GLuint texture, bool smooth) {
    glEnable(target);
    glBindTexture(target, texture);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // GL keeps filters in the texture, not in the binding, so they are set at each bind: one image
    // may be drawn smooth now and by nearest texel next.
    const GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, filter);
}

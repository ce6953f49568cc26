// TPixelBuffer: a block of pixels in memory with its size, pixel type (graphics/raster/
// PixelTypes.h) and name, and, in the GLES variant, one OpenGL ES 1.1 texture holding a copy.
//
// A window makes the buffers (TWindow::createPixelBuffer), so the window's kind decides the
// buffer's kind. Sizes: the image size is what the buffer was made with; the row width and row
// count describe the pixel memory there is now; the storage size is what the memory has or will
// have, and for a texture buffer the power-of-two texture size.
//
// Ownership: the pixels are freed with the C allocator unless they belong to the bitmap, which
// the buffer owns. A caller that only lends pixels attaches them and attaches null (same size)
// before the buffer could free them. The palette is not owned unless it is the bitmap's.
//
// Memory is accounted through reportAction ("memory"): "allocpanelbuffer" and
// "freepanelbuffer" for pixel memory, "alloctexture" and "freetexture" for textures.
// Game thread only.
#pragma once

#include <GLES/gl.h>

#include <cstdint>

#include "base/TString.h"
#include "scriptlib/TTransform2D.h"

class TBitmap;
class TPalette;
class TWindow;

class TPixelBuffer {
public:
    TPixelBuffer(TWindow* window, const TString& name, int width, int height, int pixelType);
    virtual ~TPixelBuffer();
    TPixelBuffer(const TPixelBuffer&) = delete;
    TPixelBuffer& operator=(const TPixelBuffer&) = delete;

    // The bitmap itself here; the GLES buffer gives one its texture can take (the caller deletes
    // a returned bitmap that is not the given one).
    virtual TBitmap* createCompatibleBitmap(TBitmap* bitmap);
    // Frees the pixels, then attaches the new ones.
    virtual void replacePixels(uint8_t* pixels, int width, int height);
    // Takes the pointer (owned from now on); row width, row count and storage size become the
    // given size.
    virtual void attachPixels(uint8_t* pixels, int width, int height);
    virtual void setPalette(TPalette* palette);
    // Releases the bitmap (with the pixels and palette that belong to it) or the owned pixels.
    virtual void freePixels();
    virtual bool hasTexture() const;
    virtual void createTexture();
    virtual void updateTexture();
    // The whole storage is uploaded, whatever the rectangle.
    virtual void updateTexture(int x, int y, int width, int height);
    virtual void bindTexture(bool smooth);

    // The pixel memory, allocated (zeroed, storage-sized) when there is none; null when the
    // allocation failed.
    uint8_t* getPixels();
    int getPitch() const;
    // Stores the type; the pixels are not converted.
    void setPixelType(int pixelType);
    // Releases the old bitmap (forgetting pixels and palette that belong to it) and keeps the
    // new one; its pixels are not taken.
    void setBitmap(TBitmap* bitmap);

    uint8_t* pixels = nullptr;
    TBitmap* bitmap = nullptr;
    TWindow* window = nullptr;
    TString name;
    int rowWidth = 0;
    int rowCount = 0;
    int storageWidth = 0;
    int storageHeight = 0;
    int imageWidth = 0;
    int imageHeight = 0;
    int pixelType = 0;
    TPalette* palette = nullptr;
    TTransform2D textureMapping;

protected:
    // Bytes of a row of the storage at the current pixel type.
    int bytesPerPixel() const;
};

class TPixelBufferOpenGL : public TPixelBuffer {
public:
    TPixelBufferOpenGL(TWindow* window, const TString& name, int width, int height, int pixelType);
    ~TPixelBufferOpenGL() override;

    TBitmap* createCompatibleBitmap(TBitmap* bitmap) override;
    void replacePixels(uint8_t* pixels, int width, int height) override;
    // As the base, then the storage becomes the power-of-two texture size (at least 2, at most
    // getMaxTextureSize()) and the mapping takes it onto 0..1.
    void attachPixels(uint8_t* pixels, int width, int height) override;
    bool hasTexture() const override;
    // Once: a failed creation (an OpenGL error) is not tried again until deleteTexture.
    void createTexture() override;
    void updateTexture() override;
    void updateTexture(int x, int y, int width, int height) override;
    void bindTexture(bool smooth) override;

    // Deletes the texture (reporting "freetexture") and allows a new creation.
    void deleteTexture();

    GLuint texture = 0;
    bool creationTried = false;

private:
    GLenum glFormat() const;
    // Sends the pixel block to the bound texture: only the block's own rows and columns that
    // lie inside the storage, one byte alignment, the rest of the texture untouched.
    void uploadBlock();
};

// Enables the target, binds the texture, modulates texels by the current colour and filters
// linearly when smooth, else by the nearest texel.
void bindGLTexture(GLenum target, GLuint texture, bool smooth);

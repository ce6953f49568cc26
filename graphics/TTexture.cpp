/*
 * Holds an image in two forms, a decoded bitmap in memory and a texture in a pixel buffer, and
 * makes each on first need. The bind and texture getters go through prepareTexture, which loads
 * the bitmap, creates the buffer and uploads. The size outlives the bitmap, so it can be freed
 * after upload. Two flags, loadTried and textureTried, stop repeated attempts until unload or
 * deletePixelBuffer clears them.
 */
#include "graphics/TTexture.h"

#include "graphics/FrameTime.h"
#include "graphics/ImageCache.h"
#include "graphics/TPixelBuffer.h"
#include "graphics/TWindow.h"
#include "graphics/images/TBitmap.h"
#include "graphics/raster/PixelTypes.h"

TTexture::TTexture(const TString& fileName, const TString& key, TWindow* window)
    : THashListObject(key), window(window), fileName(fileName), key(key), lastUse(frameTime) {}

TTexture::~TTexture() {
    delete pixelBuffer;
    delete bitmap;
}

// A failed load leaves loadTried set, so later calls return without reading the file again.
void TTexture::load() {
    lastUse = frameTime;
    if (bitmap || loadTried) return;
    loadTried = true;
    setBitmap(loadImageFile(fileName));
}

// Clearing loadTried lets the next load read the file again; width, height and sizeKnown stay
// valid.
void TTexture::unload() {
    if (!bitmap) return;
    delete bitmap;
    bitmap = nullptr;
    loadTried = false;
}

TBitmap* TTexture::getBitmap() {
    lastUse = frameTime;
    return bitmap;
}

// Takes ownership of the bitmap. Passing the current one again must not delete it, hence the
// comparison. Null drops the bitmap but keeps the last known size.
void TTexture::setBitmap(TBitmap* newBitmap) {
    if (bitmap != newBitmap) delete bitmap;
    lastUse = frameTime;
    bitmap = newBitmap;
    if (!bitmap) return;
    width = bitmap->width > 0 ? bitmap->width : 1;
    height = bitmap->height > 0 ? bitmap->height : 1;
    sizeKnown = true;
    if (colorKeyWanted) {
        applyColorKey();
        colorKeyApplied = true;
    }
}

// May load the file when no size is known yet; 0 means that failed, while an empty bitmap counts
// as 1.
int TTexture::getWidth() {
    if (bitmap) return bitmap->width > 0 ? bitmap->width : 1;
    if (sizeKnown) return width;
    load();
    if (!bitmap) return 0;
    return bitmap->width > 0 ? bitmap->width : 1;
}

int TTexture::getHeight() {
    if (bitmap) return bitmap->height > 0 ? bitmap->height : 1;
    if (sizeKnown) return height;
    load();
    if (!bitmap) return 0;
    return bitmap->height > 0 ? bitmap->height : 1;
}

bool TTexture::isAnimated() const {
    return bitmap && bitmap->frames && bitmap->frameCount() > 0;
}

void TTexture::prepareTexture() {
    lastDrawn = frameTime;
    if (pixelBuffer || textureTried) return;
    if (!bitmap) load();
    if (!bitmap) return;
    // Set after the bitmap check, so a missing bitmap does not block a later attempt once
    // setBitmap supplies one.
    textureTried = true;
    if (!window) return;
    pixelBuffer = window->createPixelBuffer(key, width, height, kPixelRGBA);
    uploadBitmap();
    if (bitmap && !isAnimated() && freeBitmapAfterUpload) unload();
}

void TTexture::bindTexture(bool smooth) {
    prepareTexture();
    if (pixelBuffer) pixelBuffer->bindTexture(smooth);
}

int TTexture::getTextureWidth() {
    prepareTexture();
    return pixelBuffer ? pixelBuffer->storageWidth : 0;
}

int TTexture::getTextureHeight() {
    prepareTexture();
    return pixelBuffer ? pixelBuffer->storageHeight : 0;
}

TPixelBuffer* TTexture::getTexturePixelBuffer() {
    prepareTexture();
    return pixelBuffer;
}

void TTexture::uploadBitmap() {
    if (!pixelBuffer || !bitmap) return;
    TBitmap* compatible = pixelBuffer->createCompatibleBitmap(bitmap);
    if (!compatible) return;
    const int w = compatible->width > 0 ? compatible->width : 1;
    const int h = compatible->height > 0 ? compatible->height : 1;
    pixelBuffer->attachPixels(compatible->data, w, h);
    pixelBuffer->setPixelType(bitmapFormatToPixelType(compatible->format));
    pixelBuffer->setPalette(compatible->palette);
    pixelBuffer->updateTexture();
    // The pixels are only lent: detach them before the converted copy is deleted below.
    pixelBuffer->attachPixels(nullptr, w, h);
    // The palette went with the lent pixels.
    pixelBuffer->setPalette(nullptr);
    if (compatible != bitmap) delete compatible;
}

void TTexture::deletePixelBuffer() {
    delete pixelBuffer;
    pixelBuffer = nullptr;
    textureTried = false;
    colorKeyApplied = false;
}

// The lowest byte goes first: 0x102030 passes 0x30, 0x20, 0x10.
bool TTexture::applyColorKey() {
    if (!bitmap) return false;
    return bitmap->setColorKey(uint8_t(colorKey & 0xff), uint8_t((colorKey >> 8) & 0xff),
                               uint8_t((colorKey >> 16) & 0xff), 255);
}

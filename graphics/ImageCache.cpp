#include "graphics/ImageCache.h"

#include "base/FileSystem.h"
#include "base/THashList.h"
#include "graphics/FrameTime.h"
#include "graphics/TPixelBuffer.h"
#include "graphics/TTexture.h"
#include "graphics/TWindow.h"
#include "graphics/images/ImageLoading.h"
#include "graphics/images/TBitmap.h"
#include "script/hooks.h"
#include "vm/hooks.h"

namespace {

ImageLoader currentLoader = nullptr;

// getImageSize's memory of the last name asked.
struct LastSize {
    TString name;
    Point2I size;
};

LastSize& lastSize() {
    static LastSize* last = new LastSize;
    return *last;
}

void forgetLastSize() {
    lastSize().name.clear();
    lastSize().size = Point2I{};
}

bool isUrl(const TString& name) {
    return name.indexOf(TString("://")) >= 0;
}

void removeByKey(const TString& key) {
    forgetLastSize();
    THashList* cache = imageCache();
    auto* texture = static_cast<TTexture*>(cache->find(key));
    if (!texture) return;
    cache->remove(texture);
    delete texture;
}

// The texture with its bitmap loaded, or null when there is no texture.
TTexture* loadedTexture(const TString& name) {
    TTexture* texture = findOrCreateTexture(name);
    if (texture) texture->load();
    return texture;
}

}  // namespace

void setImageLoader(ImageLoader loader) {
    currentLoader = loader;
}

TBitmap* loadImageFile(const TString& name) {
    return currentLoader ? currentLoader(name) : loadBitmapFile(name);
}

THashList* imageCache() {
    static THashList* cache = new THashList;
    return cache;
}

TString getTextureKey(const TString& name) {
    return isUrl(name) ? name : name.toLower();
}

TTexture* findOrCreateTexture(const TString& name) {
    if (name.isEmpty()) return nullptr;
    const TString key = getTextureKey(name);
    THashList* cache = imageCache();
    if (auto* found = static_cast<TTexture*>(cache->find(key))) return found;
    auto* texture = new TTexture(name, key, mainWindow());
    cache->add(texture);
    return texture;
}

TTexture* newTexture(const TString& name) {
    return new TTexture(name, getTextureKey(name), mainWindow());
}

void removeTexture(const TString& name) {
    removeByKey(getTextureKey(name));
}

void removeTextureOfFile(const TString& fileName) {
    removeByKey(getLowerFileNameOrUrl(fileName));
}

void clearImageCache() {
    forgetLastSize();
    imageCache()->clear(true);
}

Point2I getImageSize(const TString& name) {
    LastSize& last = lastSize();
    if (last.size.x > 0 && name == last.name) return last.size;
    Point2I size;
    if (TTexture* texture = findOrCreateTexture(name)) {
        size.x = texture->getWidth();
        size.y = texture->getHeight();
    }
    last.name = name;
    last.size = size;
    return size;
}

TTexture* getColorKeyedTexture(const TString& name, int32_t color) {
    TTexture* texture = findOrCreateTexture(name);
    if (!texture) return nullptr;
    if (texture->colorKeyApplied) return texture;
    texture->colorKeyWanted = true;
    texture->colorKey = color;
    if (texture->bitmap && texture->applyColorKey() && texture->pixelBuffer) texture->deletePixelBuffer();
    texture->colorKeyApplied = true;
    return texture;
}

TBitmap* getImageBitmap(const TString& name, bool longLife) {
    TTexture* texture = findOrCreateTexture(name);
    if (!texture) return nullptr;
    if (longLife) texture->longLife = true;
    texture->load();
    return texture->getBitmap();
}

int32_t getImagePixel(const TString& name, int x, int y) {
    if (x < 0 || y < 0) return 0;
    TTexture* texture = loadedTexture(name);
    if (!texture || !texture->bitmap) return 0;
    uint8_t r, g, b, a;
    if (!texture->bitmap->getPixel(unsigned(x), unsigned(y), r, g, b, a)) return 0;
    return int32_t(r) + int32_t(g) * 256 + int32_t(b) * 65536;
}

bool isImagePixelTransparent(const TString& name, int x, int y) {
    if (x < 0 || y < 0) return true;
    TTexture* texture = loadedTexture(name);
    if (!texture || !texture->bitmap) return true;
    const TBitmap* bitmap = texture->bitmap;
    if (x >= bitmap->width || y >= bitmap->height) return true;
    uint8_t r, g, b, a;
    if (!bitmap->getPixel(unsigned(x), unsigned(y), r, g, b, a)) return false;
    return a != 255;
}

bool isImageRectangleTransparent(const TString& name, int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) return true;
    // In 64 bits: x + width must not overflow for rectangles from scripts.
    if (int64_t(x) + width <= 0 || int64_t(y) + height <= 0) return true;
    TTexture* texture = loadedTexture(name);
    if (!texture || !texture->bitmap) return true;
    const TBitmap* bitmap = texture->bitmap;
    if (x >= bitmap->width || y >= bitmap->height) return true;
    if (bitmap->format == 2) return false;  // RGB has no transparent pixel
    int64_t left = x, top = y, right = int64_t(x) + width, bottom = int64_t(y) + height;
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    if (right > bitmap->width) right = bitmap->width;
    if (bottom > bitmap->height) bottom = bitmap->height;
    uint8_t r, g, b, a;
    for (int64_t row = top; row < bottom; ++row) {
        for (int64_t column = left; column < right; ++column) {
            if (bitmap->getPixel(unsigned(column), unsigned(row), r, g, b, a) && a == 255) return false;
        }
    }
    return true;
}

void updateImageCache(int elapsedMilliseconds) {
    THashListIterator it(imageCache());
    while (auto* texture = static_cast<TTexture*>(it.next())) {
        const double limit = texture->longLife ? 60.0 : 20.0;
        if (texture->bitmap && frameTime - texture->lastUse > limit) {
            if (!(texture->isAnimated() && texture->pixelBuffer)) texture->unload();
        }
        if (!texture->keepTexture && texture->pixelBuffer && frameTime - texture->lastDrawn > limit) {
            texture->deletePixelBuffer();
        }
        if (texture->bitmap && texture->bitmap->advanceAnimation(elapsedMilliseconds)) {
            texture->uploadBitmap();
            redrawTilesUsingImage(localPlayerObject(), getLowerFileNameOrUrl(texture->fileName));
        }
    }
}

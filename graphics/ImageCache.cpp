/*
 * Hands out textures by name and answers size and pixel questions from their bitmaps, loading an
 * image only when an answer needs it. Two collections refer to the textures: the cache table,
 * which owns them, and a list of those holding a bitmap or pixel buffer, which only points at
 * them. updateImageCache walks that list, frees what has been idle too long and steps animations,
 * while the cache entries stay. Removals also forget the last size and move a generation counter,
 * by which callers can tell that what they kept may be stale.
 */
#include "graphics/ImageCache.h"

#include <string_view>

#include "base/FileSystem.h"
#include "base/THashList.h"
#include "base/TList.h"
#include "graphics/FrameTime.h"
#include "graphics/TPixelBuffer.h"
#include "graphics/TTexture.h"
#include "graphics/TWindow.h"
#include "graphics/images/ImageLoading.h"
#include "graphics/images/TBitmap.h"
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

uint32_t sizeGeneration = 0;

// The counter moves even when the removal that follows finds no texture. The zero size is what
// makes getImageSize pass over its memory.
void forgetLastSize() {
    ++sizeGeneration;
    lastSize().name.clear();
    lastSize().size = Point2I{};
}

TList* texturesHoldingMemory() {
    static TList* list = new TList;
    return list;
}

// Order does not matter to the sweep: the last entry fills the gap.
void removeHoldingAt(TList* list, int index) {
    TTexture* texture = static_cast<TTexture*>(list->get(index));
    if (texture) texture->holdsMemory = false;
    const int last = list->count() - 1;
    // Removing index 1 from A, B, C, D gives A, D, C. The slot then holds a different texture, so
    // a loop must look at the same index again; for the last index the entry is simply dropped.
    list->set(index, list->get(last));
    list->removeAt(last);
}

// "://" anywhere in the name makes it a URL.
bool isUrl(const TString& name) {
    return std::string_view(name.text(), size_t(name.length())).find("://") != std::string_view::npos;
}

void removeByKey(const TString& key) {
    forgetLastSize();
    THashList* cache = imageCache();
    auto* texture = static_cast<TTexture*>(cache->find(key));
    if (!texture) return;
    // Out of the table first, so no lookup can return a texture that is being deleted.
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
    THashList* cache = imageCache();
    // Keys are stored lower-cased (URLs as they are), and the table hashes names case-folded: a
    // plain name finds its key ignoring case without making the lower-case copy.
    auto* found = static_cast<TTexture*>(cache->findNoCase(name));
    // An exact match is right either way; a match in another case only for a name that is no
    // URL (looked for last, since most names come as they were cached).
    if (found && (found->name == name || !isUrl(name))) return found;
    const bool url = isUrl(name);
    // URLs differing only in case are separate entries, and the lookup above may have returned the
    // wrong one; only an exact match counts here.
    if (url && (found = static_cast<TTexture*>(cache->find(name)))) return found;
    auto* texture = new TTexture(name, url ? name : name.toLower(), mainWindow());
    texture->cached = true;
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
    TList* holding = texturesHoldingMemory();
    // The flags are reset while the textures still exist, and the list is emptied before the cache
    // deletes them, so it is not left with pointers to deleted textures.
    for (int i = 0; i < holding->count(); ++i) static_cast<TTexture*>(holding->get(i))->holdsMemory = false;
    holding->clear();
    imageCache()->clear(true);
}

// Does not check whether the texture is already listed; holdsMemory is the flag to ask first.
void rememberTextureHoldingMemory(TTexture* texture) {
    texture->holdsMemory = true;
    texturesHoldingMemory()->add(texture);
}

void forgetTextureHoldingMemory(TTexture* texture) {
    TList* holding = texturesHoldingMemory();
    const int index = holding->indexOf(texture);
    // A texture that is not listed is fine: the index is negative and only the flag is cleared.
    if (index >= 0) removeHoldingAt(holding, index);
    texture->holdsMemory = false;
}

Point2I getImageSize(const TString& name) {
    LastSize& last = lastSize();
    // Width 0 means nothing usable is remembered. The name is compared as written, so the same
    // image asked for in another case goes through the cache again.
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

uint32_t imageSizeGeneration() {
    return sizeGeneration;
}

TTexture* getColorKeyedTexture(const TString& name, int32_t color) {
    TTexture* texture = findOrCreateTexture(name);
    if (!texture) return nullptr;
    // Once a key is set, a later call with another colour gets the texture with the first one.
    if (texture->colorKeyApplied) return texture;
    texture->colorKeyWanted = true;
    texture->colorKey = color;
    // A bitmap already decoded is keyed at once, and a pixel buffer made from the unkeyed pixels
    // is dropped. Without a bitmap only the request is recorded, in colorKeyWanted and colorKey.
    if (texture->bitmap && texture->applyColorKey() && texture->pixelBuffer) texture->deletePixelBuffer();
    texture->colorKeyApplied = true;
    return texture;
}

TBitmap* getImageBitmap(const TString& name, bool longLife) {
    TTexture* texture = findOrCreateTexture(name);
    if (!texture) return nullptr;
    // Only ever raised here: passing false does not shorten the life an earlier call asked for.
    if (longLife) texture->longLife = true;
    texture->load();
    // The bitmap still belongs to the texture, and the idle sweep may unload it, so callers should
    // not keep the pointer.
    return texture->getBitmap();
}

int32_t getImagePixel(const TString& name, int x, int y) {
    if (x < 0 || y < 0) return 0;
    TTexture* texture = loadedTexture(name);
    if (!texture || !texture->bitmap) return 0;
    uint8_t r, g, b, a;
    if (!texture->bitmap->getPixel(unsigned(x), unsigned(y), r, g, b, a)) return 0;
    // Red 255, green 128, blue 0 gives 255 + 32768 = 33023. Alpha is left out.
    return int32_t(r) + int32_t(g) * 256 + int32_t(b) * 65536;
}

bool isImagePixelTransparent(const TString& name, int x, int y) {
    if (x < 0 || y < 0) return true;
    return isTexturePixelTransparent(loadedTexture(name), x, y);
}

bool isTexturePixelTransparent(TTexture* texture, int x, int y) {
    if (x < 0 || y < 0 || !texture) return true;
    texture->load();
    if (!texture->bitmap) return true;
    const TBitmap* bitmap = texture->bitmap;
    if (x >= bitmap->width || y >= bitmap->height) return true;
    uint8_t r, g, b, a;
    // A point inside the image that cannot be read counts as opaque, while a point outside counts
    // as transparent.
    if (!bitmap->getPixel(unsigned(x), unsigned(y), r, g, b, a)) return false;
    // Anything short of full opacity is transparent, even alpha 254.
    return a != 255;
}

bool isImageRectangleTransparent(const TString& name, int x, int y, int width, int height) {
    // Empty rectangles, and those wholly left of or above the image, are answered before the
    // lookup, so they load nothing.
    if (width <= 0 || height <= 0) return true;
    // In 64 bits: x + width must not overflow for rectangles from scripts.
    if (int64_t(x) + width <= 0 || int64_t(y) + height <= 0) return true;
    return isTextureRectangleTransparent(loadedTexture(name), x, y, width, height);
}

bool isTextureRectangleTransparent(TTexture* texture, int x, int y, int width, int height) {
    if (width <= 0 || height <= 0 || !texture) return true;
    // Repeated from the version by name, because callers may come here directly with a kept
    // texture.
    if (int64_t(x) + width <= 0 || int64_t(y) + height <= 0) return true;
    texture->load();
    if (!texture->bitmap) return true;
    const TBitmap* bitmap = texture->bitmap;
    if (x >= bitmap->width || y >= bitmap->height) return true;
    if (bitmap->format == 2) return false;  // RGB has no transparent pixel
    // Clips to the image: x = -5 with width 8 gives left 0 and right 3, so columns 0 to 2 are
    // read. Parts outside count as transparent.
    int64_t left = x, top = y, right = int64_t(x) + width, bottom = int64_t(y) + height;
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    if (right > bitmap->width) right = bitmap->width;
    if (bottom > bitmap->height) bottom = bitmap->height;
    uint8_t r, g, b, a;
    for (int64_t row = top; row < bottom; ++row) {
        for (int64_t column = left; column < right; ++column) {
            // One fully opaque pixel settles the answer. A pixel that cannot be read is passed
            // over here.
            if (bitmap->getPixel(unsigned(column), unsigned(row), r, g, b, a) && a == 255) return false;
        }
    }
    return true;
}

void updateImageCache(int elapsedMilliseconds) {
    TList* holding = texturesHoldingMemory();
    // The index moves on only when the entry stays in its slot.
    for (int i = 0; i < holding->count();) {
        auto* texture = static_cast<TTexture*>(holding->get(i));
        const double limit = texture->longLife ? 60.0 : 20.0;
        if (texture->bitmap && frameTime - texture->lastUse > limit) {
            // An animated texture keeps its bitmap while it has a pixel buffer, since the
            // animation step below works on the bitmap. Once the buffer has gone, a later pass can
            // unload it.
            if (!(texture->isAnimated() && texture->pixelBuffer)) texture->unload();
        }
        // Drawing and use are timed separately: a texture whose bitmap is still being read can
        // lose its pixel buffer, unless keepTexture is set.
        if (!texture->keepTexture && texture->pixelBuffer && frameTime - texture->lastDrawn > limit) {
            texture->deletePixelBuffer();
        }
        if (texture->bitmap && texture->bitmap->advanceAnimation(elapsedMilliseconds)) {
            // The new frame is uploaded before the tiles showing this image are redrawn.
            texture->uploadBitmap();
            vmLevels().redrawTilesUsingImage(getLowerFileNameOrUrl(texture->fileName));
            // The redraw may have removed textures: this slot is looked at again.
            if (holding->get(i) != texture) continue;
        }
        // Tested last, so a texture emptied above leaves the list in the same pass. The entry
        // moved into slot i is visited next.
        if (!texture->bitmap && !texture->pixelBuffer) {
            removeHoldingAt(holding, i);
            continue;
        }
        ++i;
    }
}

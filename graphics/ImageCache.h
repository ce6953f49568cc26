// The image cache: every image the engine draws or asks about, by name, as a TTexture. Keys are
// the name in lower case, or the name itself when it holds "://" (a URL keeps its case). The
// cache owns its textures; only removeTexture, removeTextureOfFile and clearImageCache take
// entries out, and the idle sweep (updateImageCache) only frees their memory.
//
// Images are decoded through the image loader below (Graphics I's loadBitmapFile unless a test
// installs another). Game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"
#include "scriptlib/Geometry.h"

class TBitmap;
class THashList;
class TTexture;

// A file name to a new bitmap (the caller owns it), or null. Tests feed in-memory bitmaps here.
using ImageLoader = TBitmap* (*)(const TString& name);
// Null puts the default loader back.
void setImageLoader(ImageLoader loader);
TBitmap* loadImageFile(const TString& name);

// The textures by key.
THashList* imageCache();
TString getTextureKey(const TString& name);

// Null for an empty name; otherwise the cached texture of the name's key, or a new one for the
// main window, added to the cache. Nothing loads here.
TTexture* findOrCreateTexture(const TString& name);
// A texture for the main window that is not in the cache (the caller owns it).
TTexture* newTexture(const TString& name);
// Take the texture out of the cache and delete it: by the name's key, by the file's lower-case
// name (without folders) or URL, or all of them. Each also forgets the size getImageSize
// remembers, so an updated image answers its new size.
void removeTexture(const TString& name);
void removeTextureOfFile(const TString& fileName);
void clearImageCache();

// The image's size, loading it when needed; 0 × 0 for a missing image (looked for again on the
// next call). The last name asked answers without a lookup.
Point2I getImageSize(const TString& name);
// Changes whenever a texture leaves the cache (and so a size getImageSize gave may change). A
// caller that keeps a size or a cached texture may use it for as long as this stays the same.
uint32_t imageSizeGeneration();
// The texture with the colour (red bits 0-7, green 8-15, blue 16-23) made transparent; the
// first key given for an image wins.
TTexture* getColorKeyedTexture(const TString& name, int32_t color);
// The decoded bitmap (loaded when needed), or null; longLife sets the 60 s idle limit.
TBitmap* getImageBitmap(const TString& name, bool longLife);
// Red + green × 256 + blue × 65536; 0 outside the image or without one.
int32_t getImagePixel(const TString& name, int x, int y);
bool isImagePixelTransparent(const TString& name, int x, int y);
bool isImageRectangleTransparent(const TString& name, int x, int y, int width, int height);
// The same for a cached texture a caller keeps (see imageSizeGeneration), without the lookup by
// name; null reads as transparent.
bool isTexturePixelTransparent(TTexture* texture, int x, int y);
bool isTextureRectangleTransparent(TTexture* texture, int x, int y, int width, int height);

// The idle sweep and the animation step, after every presented frame. It visits only the
// textures that hold a bitmap or a pixel buffer: a cached texture joins that list when it gets a
// bitmap and leaves it when the sweep finds it holding nothing or when it is deleted.
void updateImageCache(int elapsedMilliseconds);
void rememberTextureHoldingMemory(TTexture* texture);
void forgetTextureHoldingMemory(TTexture* texture);

// Registers the script functions getimgpixel (a new temporary array of red, green and blue, 0
// to 1; black for a missing image or a point outside it), isimgpixeltransparent and
// isimgrectangletransparent.
void registerImageFunctions();

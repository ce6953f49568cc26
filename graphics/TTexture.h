// TTexture: one named image of the image cache (ImageCache.h). It loads its file into a decoded
// bitmap on first use, makes a texture pixel buffer through its window when it is drawn, frees
// both again after a while without use, and steps animated images.
//
// States: empty (nothing), loaded (bitmap), drawable (pixel buffer, the bitmap freed after the
// upload unless animated); the idle sweep takes it back. A failed load is not tried again by the
// same object: removing it from the cache makes a new attempt possible. The remembered size
// keeps answering after the bitmap is gone.
//
// Game thread only.
#pragma once

#include <cstdint>

#include "base/THashListObject.h"
#include "base/TString.h"

class TBitmap;
class TPixelBuffer;
class TWindow;

class TTexture : public THashListObject {
public:
    // name: the file name as given; key: its cache key (getTextureKey).
    TTexture(const TString& fileName, const TString& key, TWindow* window);
    ~TTexture() override;

    // Sets the last use; the first call without a bitmap loads the file (one attempt only).
    virtual void load();
    // Frees the bitmap and allows a new load.
    virtual void unload();
    // Sets the last use; no loading.
    virtual TBitmap* getBitmap();
    // Takes the bitmap over; the size becomes its size (0 counts as 1) and a wanted colour key
    // is applied.
    virtual void setBitmap(TBitmap* newBitmap);
    // The bitmap's, else the remembered, else the loaded size; 0 when nothing loads.
    virtual int getWidth();
    virtual int getHeight();

    // Makes the pixel buffer and uploads the bitmap (once; again after the sweep freed it).
    void prepareTexture();
    void bindTexture(bool smooth);
    int getTextureWidth();
    int getTextureHeight();
    TPixelBuffer* getTexturePixelBuffer();
    // Lends the (texture-compatible) bitmap's pixels to the pixel buffer and uploads them.
    void uploadBitmap();
    // The pixel buffer goes; the next draw uploads again.
    void deletePixelBuffer();
    // The bitmap has an animation with at least one frame.
    bool isAnimated() const;

    int32_t width = 0;
    int32_t height = 0;
    bool textureTried = false;
    TPixelBuffer* pixelBuffer = nullptr;
    bool colorKeyWanted = false;
    int32_t colorKey = 0;
    bool colorKeyApplied = false;
    TWindow* window = nullptr;
    TString fileName;
    TString key;
    bool loadTried = false;
    TBitmap* bitmap = nullptr;
    bool sizeKnown = false;
    double lastUse = 0;
    double lastDrawn = 0;
    bool longLife = false;
    bool freeBitmapAfterUpload = true;
    // Set by preloadAnimation: the sweep never frees the pixel buffer.
    bool keepTexture = false;

    // Applies the stored key to the bitmap; true when the bitmap changed.
    bool applyColorKey();
};

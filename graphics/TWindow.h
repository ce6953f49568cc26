// TWindow: a surface the engine draws on. This is the part the pixel buffers and textures need:
// the window list, the main window and the buffer factory (slot 23 of the full window). A GLES
// window makes texture buffers, the base window plain memory buffers.
//
// Without a main window the image cache makes no pixel buffers (textures stay undrawable) while
// sizes, pixel queries and font metrics keep working. Game thread only.
#pragma once

#include "base/TString.h"

class TList;
class TPixelBuffer;

class TWindow {
public:
    // Adds itself to the window list.
    TWindow();
    // Leaves the window list; the main window pointer forgets it.
    virtual ~TWindow();
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    virtual bool isNative() const;
    virtual TPixelBuffer* createPixelBuffer(const TString& name, int width, int height, int pixelType);
};

class TWindowGLES : public TWindow {
public:
    bool isNative() const override;
    TPixelBuffer* createPixelBuffer(const TString& name, int width, int height, int pixelType) override;
};

// Every existing window, in creation order.
TList* windowList();
// Null until set, and again after the main window is destroyed.
TWindow* mainWindow();
void setMainWindow(TWindow* window);

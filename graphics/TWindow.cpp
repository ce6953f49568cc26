#include "graphics/TWindow.h"

#include "base/TList.h"
#include "graphics/TPixelBuffer.h"

namespace {

TWindow* mainWindowPointer = nullptr;

}  // namespace

TList* windowList() {
    static TList* windows = new TList;
    return windows;
}

TWindow* mainWindow() {
    return mainWindowPointer;
}

void setMainWindow(TWindow* window) {
    mainWindowPointer = window;
}

TWindow::TWindow() {
    windowList()->add(this);
}

TWindow::~TWindow() {
    windowList()->remove(this);
    if (mainWindowPointer == this) mainWindowPointer = nullptr;
}

bool TWindow::isNative() const {
    return false;
}

TPixelBuffer* TWindow::createPixelBuffer(const TString& name, int width, int height, int pixelType) {
    return new TPixelBuffer(this, name, width, height, pixelType);
}

bool TWindowGLES::isNative() const {
    return true;
}

TPixelBuffer* TWindowGLES::createPixelBuffer(const TString& name, int width, int height, int pixelType) {
    return new TPixelBufferOpenGL(this, name, width, height, pixelType);
}

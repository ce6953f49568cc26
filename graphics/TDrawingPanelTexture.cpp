/*
 * Keeps a panel's pixels in a texture buffer that is made on first access, and copies just the
 * changed rectangle to the texture before use. Every path to the texture ends in
 * uploadModifications, which also empties the shared modifications, so a second call with nothing
 * drawn in between uploads nothing.
 */
#include "graphics/TDrawingPanelTexture.h"

#include <cmath>

#include "graphics/PanelArithmetic.h"
#include "graphics/TPixelBuffer.h"
#include "graphics/TWindow.h"

TDrawingPanelTexture::TDrawingPanelTexture(TWindow* window, int width, int height, int pixelType, int flags)
    : TDrawingPanelPort(window, width, height, pixelType, flags) {}

TDrawingPanelTexture::~TDrawingPanelTexture() {
    delete pixelBuffer;
}

void TDrawingPanelTexture::setPixels(uint8_t* block, int w, int h) {
    if (!window) return;
    if (!pixelBuffer) pixelBuffer = window->createPixelBuffer("PANEL", w, h, pixelType);
    if (pixelBuffer) pixelBuffer->replacePixels(block, w, h);
}

uint8_t* TDrawingPanelTexture::getPixels() {
    if (!window) return nullptr;
    if (!pixelBuffer) {
        pixelBuffer = window->createPixelBuffer("PANEL", width, height, pixelType);
        // A buffer made here has had nothing drawn into it, so the panel counts as clear.
        isClear = true;
    }
    return pixelBuffer ? pixelBuffer->getPixels() : nullptr;
}

void TDrawingPanelTexture::flushTexture() {
    uploadModifications();
}

int TDrawingPanelTexture::getPitch() {
    getPixels();
    return pixelBuffer ? pixelBuffer->getPitch() : 0;
}

bool TDrawingPanelTexture::prepareAsTexture() {
    return getPixelBuffer() != nullptr;
}

void TDrawingPanelTexture::setSize(int newWidth, int newHeight) {
    TDrawingPanelPort::setSize(newWidth, newHeight);
    delete pixelBuffer;
    // The null pointer is what makes the next access build a buffer with the new size.
    pixelBuffer = nullptr;
    isClear = true;
}

void TDrawingPanelTexture::uploadModifications() {
    if (!modifications->isEmpty() && pixelBuffer && pixelBuffer->pixels) {
        const RectD bounds = modifications->getBounds();
        const int x0 = static_cast<int>(bounds.x), y0 = static_cast<int>(bounds.y);
        // The far edge is rounded before x0 is subtracted, so the size counts from the truncated
        // origin: x 2.5 and width 3 put the edge at 5.5, measured from 2.
        pixelBuffer->updateTexture(x0, y0, panel_arithmetic::ceilEdge(bounds.x + bounds.width) - x0,
                                   panel_arithmetic::ceilEdge(bounds.y + bounds.height) - y0);
    }
    modifications->clear();
}

TPixelBuffer* TDrawingPanelTexture::getPixelBuffer() {
    getPixels();
    uploadModifications();
    return pixelBuffer;
}

void TDrawingPanelTexture::bindTexture(bool smooth) {
    uploadModifications();
    if (pixelBuffer) pixelBuffer->bindTexture(smooth);
}

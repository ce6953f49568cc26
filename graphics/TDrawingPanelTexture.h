// TDrawingPanelTexture: the off-screen panel of the GL screen. It draws in software like every
// TDrawingPanelPort, into the pixel memory of a texture pixel buffer its window makes; when the
// screen draws it, the drawn area is uploaded first (at most once per draw) and the texture is
// drawn.
//
// The memory has the texture's power-of-two size, so rows are the texture's width apart
// (getPitch). Without a window the panel has no pixels and draws nothing. A resize always drops
// the pixels; the next access starts from zeroed memory. Game thread only.
#pragma once

#include "graphics/TDrawingPanelPort.h"

class TDrawingPanelTexture : public TDrawingPanelPort {
public:
    TDrawingPanelTexture(TWindow* window, int width, int height, int pixelType, int flags);
    ~TDrawingPanelTexture() override;

    // Hands the block to the buffer (made when missing), which frees its old pixels and texture.
    void setPixels(uint8_t* pixels, int width, int height) override;
    // Null without a window; makes the buffer when missing.
    uint8_t* getPixels() override;
    void flushTexture() override;
    int getPitch() override;
    // Uploads what was drawn; false without a window or buffer.
    bool prepareAsTexture() override;
    void setSize(int newWidth, int newHeight) override;

    // Uploads the bounds of the drawn area and empties the modifications in every case.
    void uploadModifications();
    // The buffer with the drawn area uploaded; null without a window.
    TPixelBuffer* getPixelBuffer();
    void bindTexture(bool smooth);

    TPixelBuffer* pixelBuffer = nullptr;  // owned
};

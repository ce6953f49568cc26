/*
 * Holds the adjustable JPEG quality and builds each signature on first call, never deleting it, so
 * returned references stay valid during shutdown.
 */
#include "graphics/images/GraphicsGlobals.h"

uint32_t jpegQuality = 90;

const TString& pngSignature() {
    static const TString& signature = *new TString("\x89PNG\r\n\x1a\n", 8);
    return signature;
}

const TString& mngSignature() {
    static const TString& signature = *new TString("\x8aMNG\r\n\x1a\n", 8);
    return signature;
}

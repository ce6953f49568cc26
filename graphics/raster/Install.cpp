#include "graphics/raster/Install.h"

void installGraphicsRaster() {
    // Nothing to register yet: palettes and pixel types are plain code.
}

/*
 * Adapters between the base layer's hooks and the graphics caches: one object answers questions
 * about image sizes, and two refreshers drop what was cached for a file. They are reached through
 * the registrations made in installGraphics.
 */
#include "graphics/Install.h"

#include "base/FileUpdates.h"
#include "base/hooks.h"
#include "graphics/BitmapArray.h"
#include "graphics/ImageCache.h"
#include "graphics/TFont.h"
#include "graphics/TWindow.h"

namespace {

class ImageCacheSizes final : public ImageSizes {
public:
    ImageSize imageSize(const TString& name) override {
        const Point2I size = getImageSize(name);
        return ImageSize{size.x, size.y};
    }
};

bool refreshImages(const FileRefresh& file) {
    removeTextureOfFile(file.name);
    // Bitmap arrays are kept under the image's cache key: the lower-case file name or the URL.
    clearBitmapArray(file.lower);
    return false;
}

bool refreshFonts(const FileRefresh& file) {
    if (file.ext == ".ttf") onFontFileUpdated(file.name);
    return false;
}

}  // namespace

void installGraphics() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // Static because the seam is given its address, which has to stay valid after this call
    // returns.
    static ImageCacheSizes sizes;
    Seam<ImageSizes>::install(&sizes);
    addFileRefresher(FileRefreshStep::images, refreshImages);
    addFileRefresher(FileRefreshStep::fonts, refreshFonts);
    registerWindowFunctions();
    registerImageFunctions();
}

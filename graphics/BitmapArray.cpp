/*
 * Finds the rectangles of the pictures packed into one image and remembers them per image.
 * getBitmapArray turns the name into a key, looks up or creates the holder in one shared table,
 * and the holder cuts the bitmap on the first request that can read it. clearBitmapArray empties a
 * holder but leaves it in the table, so the next request cuts the image again.
 */
#include "graphics/BitmapArray.h"

#include <cstring>

#include "base/THashList.h"
#include "graphics/ImageCache.h"
#include "graphics/images/TBitmap.h"

namespace {

THashList* holders() {
    static THashList* table = new THashList;
    return table;
}

struct Rgba {
    uint8_t bytes[4] = {0, 0, 0, 0};
    bool ok = false;
    bool operator==(const Rgba& other) const { return std::memcmp(bytes, other.bytes, 4) == 0; }
};

Rgba pixelAt(const TBitmap* bitmap, int x, int y) {
    Rgba pixel;
    pixel.ok = bitmap->getPixel(unsigned(x), unsigned(y), pixel.bytes[0], pixel.bytes[1], pixel.bytes[2],
                                pixel.bytes[3]);
    return pixel;
}

void deletePieces(TList* pieces) {
    if (!pieces) return;
    for (int i = 0; i < pieces->count(); ++i) delete static_cast<RectI*>(pieces->get(i));
    delete pieces;
}

// Cuts the bitmap at the rows and columns of the separator colour (its top-left pixel): bands
// are measured in column 0, each piece's height in its own left column.
TList* cutPieces(const TBitmap* bitmap, const Rgba& separator) {
    auto* pieces = new TList;
    const int width = bitmap->width;
    const int height = bitmap->height;
    auto isSeparator = [&](int x, int y) { return pixelAt(bitmap, x, y) == separator; };
    int y = 0;
    while (y < height) {
        // Example: in a 7x5 image, rows 0 and 4 and column 3 have the separator colour. Row 0 is
        // skipped, then the band at y = 1 gives {0, 1, 3, 3} and {4, 1, 3, 3}, and y moves on to
        // 4.
        if (isSeparator(0, y)) {
            ++y;
            continue;
        }
        int x = 0;
        while (x < width) {
            if (isSeparator(x, y)) {
                ++x;
                continue;
            }
            const int x0 = x;
            while (x < width && !isSeparator(x, y)) ++x;
            // The run down column x0 stops only at a separator or the bottom edge, not at the end
            // of the band.
            int y1 = y;
            while (y1 < height && !isSeparator(x0, y1)) ++y1;
            pieces->add(new RectI{x0, y, x - x0, y1 - y});
        }
        while (y < height && !isSeparator(0, y)) ++y;
    }
    return pieces;
}

}  // namespace

TBitmapArrayHolder::~TBitmapArrayHolder() {
    clear();
}

TList* TBitmapArrayHolder::getPieces() {
    if (pieces) return pieces;
    const TBitmap* bitmap = getImageBitmap(name, false);
    // Both early returns leave pieces null, so a later call tries again. An image of nothing but
    // separator colour instead gives an empty list, which is kept.
    if (!bitmap) return nullptr;
    const Rgba separator = pixelAt(bitmap, 0, 0);
    if (!separator.ok) return nullptr;
    pieces = cutPieces(bitmap, separator);
    return pieces;
}

void TBitmapArrayHolder::clear() {
    deletePieces(pieces);
    // The null makes getPieces rebuild, and lets the destructor call clear again without deleting
    // twice.
    pieces = nullptr;
}

TList* getBitmapArray(const TString& imageName) {
    const TString key = getTextureKey(imageName);
    if (key.isEmpty()) return nullptr;
    auto* holder = static_cast<TBitmapArrayHolder*>(holders()->find(key));
    if (!holder) {
        holder = new TBitmapArrayHolder(key);
        // Added before the cut is tried, so clearBitmapArray returns 1 even for an image that
        // could not be read.
        holders()->add(holder);
    }
    return holder->getPieces();
}

int clearBitmapArray(const TString& key) {
    auto* holder = static_cast<TBitmapArrayHolder*>(holders()->find(key));
    if (!holder) return 0;
    holder->clear();
    return 1;
}

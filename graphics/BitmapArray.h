// Bitmap arrays: one image holding several pictures side by side, separated by lines of the
// colour of its top-left pixel. The piece rectangles are found once and kept under the image's
// cache key until the file changes (clearBitmapArray). Game thread only.
#pragma once

#include "base/THashListObject.h"
#include "base/TList.h"
#include "base/TString.h"
#include "scriptlib/Geometry.h"

// The pieces of one image; never removed from the table, only its list is dropped and rebuilt.
class TBitmapArrayHolder : public THashListObject {
public:
    explicit TBitmapArrayHolder(const TString& key) : THashListObject(key) {}
    ~TBitmapArrayHolder() override;

    // Builds the list when there is none (it stays null while the image cannot be read).
    TList* getPieces();
    void clear();

    TList* pieces = nullptr;  // owned RectI records, band by band, left to right
};

// The piece list (RectI records) of the image, built on first use; null for an empty name or
// while the image is missing. Owned by the table: valid until the next clearBitmapArray.
TList* getBitmapArray(const TString& imageName);
// Drops the list of the (already normalised) key: 1 when a holder exists, else 0.
int clearBitmapArray(const TString& key);

// GuiCursor: the image a canvas shows at its pointer 0: an image file with its size and the hot
// spot, the pixel of the image that sits on the pointer position. A named script object without
// properties or methods of its own, so scripts can find it by name; the canvas does not own it.
// Game thread only.
#pragma once

#include "base/TString.h"
#include "script/TKelnoVar.h"
#include "scriptlib/Geometry.h"

class TProperties;

class GuiCursor : public TKelnoVar {
public:
    explicit GuiCursor(const TString& name = TString());
    ~GuiCursor() override = default;

    // The file's name part, lower-cased (a URL unchanged); the extent becomes the image's size.
    void setBitmap(const TString& file);
    // A received file of the cursor's image: the extent is read again. Whether it was that file.
    bool onFileDownloaded(const TString& file);
    // The whole image with its top-left corner at the point.
    void render(Point2I at);

    // The script table ("GuiCursor", no entries); made on first use, lives as long as the process.
    static TProperties* table();

    Point2I hotSpot{0, 0};
    Point2I extent{1, 1};
    TString bitmapName;
};

// Merges the cursor's script table with its parent; installGuiCore() calls it once.
void registerGuiCursor();

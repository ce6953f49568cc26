// GuiBitmapCtrl: one image file over the control's whole rectangle, stretched, or tiled from a
// script-set origin, faded by the profile's transparency; the children on top.
//
// The image is named by the script ("bitmap", "setBitmap") and kept as written, so scripts read
// back what they set. What the control looks up in the image cache and watches for downloads is
// the name's lower-cased file name without folders, or a URL as written (getLowerFileNameOrUrl),
// worked out once when the name changes: no folder part of a script's name ever reaches a file
// lookup, and drawing needs no per-frame string work. Nothing is read here; the image cache
// loads through Graphics' loaders.
//
// A bitmap control is active whenever it wakes: scripts that switch one off before it is shown
// get it back active. Game thread only.
#pragma once

#include "gui/GuiControl.h"

class TProperties;

class GuiBitmapCtrl : public GuiControl {
public:
    explicit GuiBitmapCtrl(const TString& name = TString());
    ~GuiBitmapCtrl() override;

    void onRender(Point2I offset) override;
    bool onWake() override;
    bool onFileDownloaded(const TString& fileName) override;

    // A name equal to the current one (letter case counts) changes nothing; any other is stored
    // and the control marked dirty.
    void setBitmap(const TString& name);
    const TString& getBitmap() const { return bitmap; }
    // The name the image cache is asked for: getLowerFileNameOrUrl of the bitmap.
    const TString& getImageName() const { return imageName; }
    // A different origin of the tiling is stored and the control marked dirty.
    void setValue(int x, int y);
    Point2I getStartPoint() const { return startPoint; }
    // A different value is stored and the control marked dirty.
    void setTile(bool value);
    bool getTile() const { return tile; }

    // The script table ("bitmap", "tile", "wrap", "setBitmap", "setValue"). Made on first use,
    // never destroyed.
    static TProperties* table();

private:
    Point2I startPoint{0, 0};
    TString bitmap;
    TString imageName;
    bool tile = false;
};

// The creator of the type name "GuiBitmapCtrl".
TKelnoVar* createGuiBitmapCtrl(const TString& name);

// Registers the script class "GuiBitmapCtrl" with its creator.
void registerGuiBitmapCtrl();

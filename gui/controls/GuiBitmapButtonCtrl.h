// GuiBitmapButtonCtrl: a button (GuiButtonBaseCtrl's behaviour, unchanged) drawn from two image
// files, the normal one and the pressed one, stretched over the control, with its caption on top;
// without an image name it fills its rectangle with the profile's fill colour instead.
//
// The three names (0 normal, 1 mouse-over, 2 pressed) are stored as getLowerFileNameOrUrl of what
// the script writes: the lower-cased file name without folders, or a URL as written. So no folder
// part of a script's name ever reaches a file lookup, scripts read back the name the control
// uses, and drawing and the download watch need no string work. The mouse-over image is kept,
// reported and watched for downloads but not drawn: hovering changes nothing in the look, which
// scripts that name a mouse-over image have always seen. Nothing is read here; the image cache
// loads through Graphics' loaders.
//
// The arrival of any of the three files repaints the button. Game thread only.
#pragma once

#include "gui/controls/GuiButtonBaseCtrl.h"

class TProperties;

class GuiBitmapButtonCtrl : public GuiButtonBaseCtrl {
public:
    enum BitmapIndex : int { Normal = 0, MouseOver = 1, Pressed = 2, BitmapCount = 3 };

    explicit GuiBitmapButtonCtrl(const TString& name = TString());
    ~GuiBitmapButtonCtrl() override;

    void onRender(Point2I offset) override;
    bool onFileDownloaded(const TString& fileName) override;

    // For an index 0, 1 or 2: stores getLowerFileNameOrUrl of the name and marks the control
    // dirty, also when nothing changed. Any other index does nothing.
    void setBitmap(const TString& name, int index);
    // The stored name of an index 0 to 2; empty for any other.
    const TString& getBitmap(int index) const;

    // The script table ("normalbitmap", "mouseoverbitmap", "pressedbitmap", "setBitmap"). Made
    // on first use, never destroyed.
    static TProperties* table();

private:
    TString bitmaps[BitmapCount];
};

// The creator of the type name "GuiBitmapButtonCtrl".
TKelnoVar* createGuiBitmapButtonCtrl(const TString& name);

// Registers the script class "GuiBitmapButtonCtrl" with its creator.
void registerGuiBitmapButtonCtrl();

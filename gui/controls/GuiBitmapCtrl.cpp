/*
 * Draws one script-named image over a control and asks for a repaint when the name, origin or
 * tiling changes or the file arrives. setBitmap keeps two forms of the name: bitmap chooses
 * between image and base drawing, while imageName serves drawing and the download check.
 */
#include "gui/controls/GuiBitmapCtrl.h"

#include "base/FileSystem.h"
#include "gui/GuiControlProfile.h"
#include "gui/StyleDrawing.h"

GuiBitmapCtrl::GuiBitmapCtrl(const TString& name) : GuiControl(name) {
    classTable = table();
}

GuiBitmapCtrl::~GuiBitmapCtrl() = default;

void GuiBitmapCtrl::onRender(Point2I offset) {
    if (bitmap.isEmpty()) {
        GuiControl::onRender(offset);
        return;
    }
    GuiControlProfile* profile = getProfile();
    // Without a profile the image is drawn at full strength, 1.0.
    const float alpha = profile ? profile->transparency : 1.0f;
    const RectD destination{double(offset.x), double(offset.y), double(bounds.width), double(bounds.height)};
    // drawStyleImageWhole stretches an image narrower or lower than 2 pixels even when tiling
    // is asked: tiling it would be one draw per pixel of the control.
    drawStyleImageWhole(imageName, destination, tile, startPoint, alpha);
    renderChildControls(offset);
}

bool GuiBitmapCtrl::onWake() {
    // The base wakes first; if it refuses, the active state stays untouched.
    if (!GuiControl::onWake()) return false;
    setActive(true);
    return true;
}

bool GuiBitmapCtrl::onFileDownloaded(const TString& fileName) {
    const bool changed = GuiControl::onFileDownloaded(fileName);
    // The empty test keeps a control without an image from matching an empty file name.
    if (!imageName.isEmpty() && fileName == imageName) {
        repaint(false);
        return true;
    }
    return changed;
}

void GuiBitmapCtrl::setBitmap(const TString& name) {
    // Compares the names as written: after "a.png", "A.png" still passes and repaints, though
    // imageName stays "a.png".
    if (name == bitmap) return;
    bitmap = name;
    imageName = getLowerFileNameOrUrl(name);
    repaint(false);
}

void GuiBitmapCtrl::setValue(int x, int y) {
    if (startPoint.x == x && startPoint.y == y) return;
    startPoint = {x, y};
    repaint(false);
}

void GuiBitmapCtrl::setTile(bool value) {
    if (tile == value) return;
    tile = value;
    repaint(false);
}

TKelnoVar* createGuiBitmapCtrl(const TString& name) {
    return new GuiBitmapCtrl(name);
}

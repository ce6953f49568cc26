#include "gui/controls/GuiBitmapButtonCtrl.h"

#include "base/FileSystem.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "gui/GuiControlProfile.h"
#include "gui/StyleDrawing.h"

GuiBitmapButtonCtrl::GuiBitmapButtonCtrl(const TString& name) : GuiButtonBaseCtrl(name) {
    classTable = table();
    bounds.width = 140;
    bounds.height = 30;
    updateClientBounds();
}

GuiBitmapButtonCtrl::~GuiBitmapButtonCtrl() = default;

void GuiBitmapButtonCtrl::onRender(Point2I offset) {
    GuiControlProfile* profile = getProfile();
    if (!profile) {
        renderChildControls(offset);
        return;
    }
    // By reference: a copy per frame would allocate.
    const TString& image = bitmaps[pressed ? Pressed : Normal];
    if (!image.isEmpty()) {
        // The whole image stretched over the control; nothing while the cache knows no size.
        const RectD destination{double(offset.x), double(offset.y), double(bounds.width),
                                double(bounds.height)};
        drawStyleImageWhole(image, destination, false, {0, 0}, 1.0f);
    } else {
        // The fill colour's own alpha byte fades it.
        const ColorI& fill = active ? profile->fillColor : profile->fillColorNA;
        pushColorEffect(ColorF{fill.r / 255.0f, fill.g / 255.0f, fill.b / 255.0f, fill.a / 255.0f}, 1);
        Draw_Rectangle(offset.x, offset.y, bounds.width, bounds.height);
        popColorTransform();
    }
    if (!text.isEmpty()) {
        // A held button's caption sinks one pixel right and down.
        const int sink = pressed ? 1 : 0;
        // fontColors[0] is the profile's font colour, [2] its inactive one.
        const ColorI& colour = profile->fontColors[active ? 0 : 2];
        drawJustifiedText(profile, {offset.x + sink, offset.y + sink}, getExtent(), text, colour, true);
    }
    renderChildControls(offset);
}

bool GuiBitmapButtonCtrl::onFileDownloaded(const TString& fileName) {
    const bool changed = GuiControl::onFileDownloaded(fileName);
    // The names are stored as getLowerFileNameOrUrl already, which gives them back unchanged.
    // An empty slot names no file.
    for (const TString& name : bitmaps) {
        if (!name.isEmpty() && fileName == name) {
            repaint(false);
            return true;
        }
    }
    return changed;
}

void GuiBitmapButtonCtrl::setBitmap(const TString& name, int index) {
    if (index < 0 || index >= BitmapCount) return;
    bitmaps[index] = getLowerFileNameOrUrl(name);
    repaint(false);
}

const TString& GuiBitmapButtonCtrl::getBitmap(int index) const {
    static const TString& kNone = *new TString;
    return index >= 0 && index < BitmapCount ? bitmaps[index] : kNone;
}

TKelnoVar* createGuiBitmapButtonCtrl(const TString& name) {
    return new GuiBitmapButtonCtrl(name);
}

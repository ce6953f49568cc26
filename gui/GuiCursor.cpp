/*
 * Keeps a cursor's image name and measured size together, draws the image whole, and builds the
 * script class table that registration links to its parent.
 */
#include "gui/GuiCursor.h"

#include "base/FileSystem.h"
#include "graphics/DrawOperations.h"
#include "graphics/ImageCache.h"
#include "script/TKelnoVarProperties.h"
#include "script/TProperties.h"

GuiCursor::GuiCursor(const TString& name) : TKelnoVar(name) {
    valueKind = valueObject;
    objectKind = objectNative;
    classTable = table();
}

void GuiCursor::setBitmap(const TString& file) {
    bitmapName = getLowerFileNameOrUrl(file);
    extent = getImageSize(bitmapName);
}

bool GuiCursor::onFileDownloaded(const TString& file) {
    // The public bitmapName can be set without setBitmap, so it is normalised again here; `file`
    // must already have that form to match.
    if (bitmapName.isEmpty() || file != getLowerFileNameOrUrl(bitmapName)) return false;
    extent = getImageSize(bitmapName);
    return true;
}

void GuiCursor::render(Point2I at) {
    // Measured on each draw, so a stale extent cannot distort the image; hotSpot is not applied
    // here.
    const Point2I size = getImageSize(bitmapName);
    Draw_Image(bitmapName, at.x, at.y, size.x, size.y, 0, 0, size.x, size.y);
}

TProperties* GuiCursor::table() {
    // Never destroyed: cursors may point at it while other statics are torn down.
    static TProperties* const instance = [] {
        auto* t = new TProperties("GuiCursor", "TKelnoVar");
        t->writesAllowed = 1;
        return t;
    }();
    return instance;
}

void registerGuiCursor() {
    // The table names its parent only by string, so the parent's is fetched before resolving.
    TKelnoVarProperties::get();
    GuiCursor::table()->resolveParent();
}

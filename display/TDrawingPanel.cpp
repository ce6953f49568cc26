/*
 * Keeps a picture both as pixels in a port and as a record of the operations that made it, so that
 * it can be painted again after the port is replaced or an image file arrives. Drawing commands
 * become operations that addOperation paints at once and then stores; those pushed out of the full
 * record are painted into a base picture instead. A replay therefore clears, copies the base, and
 * runs the record in order. Parts are panels that draw into their source's port at an offset, so
 * each change of port must be handed down to them through updateParts.
 */
#include "display/TDrawingPanel.h"

#include <algorithm>
#include <cstring>

#include "base/Clock.h"
#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/TList.h"
#include "client/GameState.h"
#include "client/settings/ClientOptions.h"
#include "display/TDrawingPanelOperation.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TPanelInterface.h"
#include "graphics/images/TBitmap.h"
#include "gui/GuiControlProfile.h"
#include "script/ScriptFileAccess.h"
#include "script/hooks.h"

namespace {

// The row copies in keepInBase, paintBase and saveImageTo count four bytes a pixel, which is why
// ports of another pixel type are turned away there.
constexpr int kRgbaPixelType = 2;

ColorI profileColour(const GuiControlProfile* profile) {
    return profile ? profile->fontColors[0] : ColorI{255, 255, 255, 255};
}

}  // namespace

TDrawingPanel::TDrawingPanel(const TString& name, bool keepAlpha) : TKelnoVar(name), keepAlpha(keepAlpha) {
    valueKind = valueObject;
    objectKind = objectNative;
    classTable = table();
}

TDrawingPanel::~TDrawingPanel() {
    // Parts are not deleted with their source. Each loses its source and port, and its own
    // updateParts then passes the missing port on to the parts below it, so none keeps a pointer
    // to the port destroyed next.
    for (TDrawingPanel* part : parts) {
        part->source = nullptr;
        part->port = nullptr;
        part->updateParts();
    }
    parts.clear();
    if (source) std::erase(source->parts, this);
    if (port && ownsPort) destroyDrawingPanel(port);
    port = nullptr;
    for (TDrawingPanelOperation* operation : operations) delete operation;
    operations.clear();
    delete basePanel;
    delete profileRef;
    if (ownProfile) machineServices().releaseVar(ownProfile);
}

// --- the port ---------------------------------------------------------------------------------

TPanelInterface* TDrawingPanel::getPort() const {
    return port;
}

TDrawingPanelPort* TDrawingPanel::softwarePort() const {
    return dynamic_cast<TDrawingPanelPort*>(port);
}

// Destroys the old port only if this panel owns it. The parts still point to the old one
// afterwards, so callers must run updateParts before anything draws through a part. The new port
// can be null, which restore tries to mend later.
void TDrawingPanel::replacePort() {
    if (port && ownsPort) destroyDrawingPanel(port);
    port = nullptr;
    ownsPort = true;
    creationTime = getAbsoluteTime();
    port = createDrawingPanel(width, height, 32, keepAlpha ? 1 : 0);
    ++changeCount;
}

// A part that no longer fits loses its port but stays in the list, and gets the port back once the
// source is large enough. With offset 60 and width 50 it needs a source 110 wide: at 100 it has no
// port, at 120 it has one again. The sums are 64-bit so that large offsets cannot overflow.
void TDrawingPanel::updateParts() {
    for (TDrawingPanel* part : parts) {
        const bool fits = port && part->sourceOffsetX >= 0 && part->sourceOffsetY >= 0 &&
                          int64_t(part->sourceOffsetX) + part->width <= width &&
                          int64_t(part->sourceOffsetY) + part->height <= height;
        part->port = fits ? port : nullptr;
        part->partX = partX + part->sourceOffsetX;
        part->partY = partY + part->sourceOffsetY;
        ++part->changeCount;
        part->updateParts();
    }
}

void TDrawingPanel::setSize(int newWidth, int newHeight) {
    if (newWidth == width && newHeight == height) return;
    if (source) {
        // A part given a size of its own leaves its source panel.
        std::erase(source->parts, this);
        source = nullptr;
        // The port belongs to the source panel. Forgetting it here keeps replacePort from
        // destroying it.
        port = nullptr;
        ownsPort = false;
    }
    partX = 0;
    partY = 0;
    width = newWidth;
    height = newHeight;
    replacePort();
    updateParts();
}

// The corner must lie inside this panel, while the size is cut to what is left: x 80 and w 50 in a
// panel 100 wide give a part 20 wide. The part is linked here but not owned. Its partX and partY
// add up through nested parts, so they count from the port's corner and not from the direct
// source's.
TDrawingPanel* TDrawingPanel::createPart(const TString& name, int x, int y, int w, int h) {
    if (w <= 0 || h <= 0 || !port || x >= width || y >= height || x < 0 || y < 0) return nullptr;
    auto* part = new TDrawingPanel(name, keepAlpha);
    part->port = port;
    part->ownsPort = false;
    part->source = this;
    part->sourceOffsetX = x;
    part->sourceOffsetY = y;
    part->partX = partX + x;
    part->partY = partY + y;
    part->width = int64_t(x) + w > width ? width - x : w;
    part->height = int64_t(y) + h > height ? height - y : h;
    parts.push_back(part);
    return part;
}

void TDrawingPanel::restore() {
    // While keepInBase paints, port points to the base picture; replacing the port then would
    // destroy the base in the middle of an operation.
    if (paintingBase) return;
    if (source) {
        source->restore();
        return;
    }
    if (!ownsPort || width <= 0 || height <= 0) return;
    // A port made before the last graphics reset is replaced even though the pointer is still set.
    if (port && !(creationTime < graphicsResetTime)) return;
    replacePort();
    // Must come before replay, which also repaints each part that has a port.
    updateParts();
    if (port) replay();
}

void TDrawingPanel::draw(int x, int y, double zoom) {
    // A panel sized while no drawing panel existed gets its port here.
    restore();
    if (!port) return;
    // Zooms about the centre. With width 100 and zoom 2, f is -0.5, so the panel starts at x - 50
    // and is 200 wide; its middle stays at x + 50.
    const double f = (zoom - 1) * -0.5;
    Draw_Panel(port, x + width * f, y + height * f, width * zoom, height * zoom, partX, partY, width, height);
}

// --- the record -------------------------------------------------------------------------------

void TDrawingPanel::addOperation(TDrawingPanelOperation* operation) {
    if (!operation) return;
    operation->draw();
    ++changeCount;
    // Leaves at most kRecordLimit entries before the new one is added. The oldest goes first, so
    // the base holds the earlier operations and the record the later ones, and painting base then
    // record keeps the original order.
    while (operations.size() > kRecordLimit) {
        TDrawingPanelOperation* oldest = operations.front();
        operations.erase(operations.begin());
        // What the new operation paints over completely needs no place in the base.
        if (!operation->covers(oldest)) keepInBase(oldest);
        delete oldest;
    }
    // Only clears and image draws cover anything, and an image draw only one of its own kind: the
    // kinds are compared here so that a record of lines and texts is not asked 100 times a call.
    const int32_t kind = operation->kind;
    const bool clears = kind == TDrawingPanelOperation::kClear;
    const bool mayCover = clears || kind == TDrawingPanelOperation::kDrawImage ||
                          kind == TDrawingPanelOperation::kDrawRectangle ||
                          kind == TDrawingPanelOperation::kDrawStretched;
    // Runs from the back so that an erase does not move entries still to be checked. The start
    // value 0 skips the loop for kinds that cover nothing.
    for (size_t i = mayCover ? operations.size() : 0; i-- > 0;) {
        if ((clears || operations[i]->kind == kind) && operation->covers(operations[i])) {
            delete operations[i];
            operations.erase(operations.begin() + static_cast<ptrdiff_t>(i));
        }
    }
    // A clear of the whole area leaves nothing of what came before it.
    if (operation->kind == TDrawingPanelOperation::kClear) {
        const RectI r = operation->getBounds();
        // A rectangle reaching past the edges counts too: x -5 with width 105 still ends at 100
        // and covers a panel 100 wide.
        if (r.x <= 0 && r.y <= 0 && int64_t(r.x) + r.width >= width && int64_t(r.y) + r.height >= height)
            dropBase();
    }
    operations.push_back(operation);
}

void TDrawingPanel::replay() {
    if (!isClear) fillClear(0, 0, width, height);
    paintBase();
    for (TDrawingPanelOperation* operation : operations) operation->draw();
    ++changeCount;
    // The clear above wiped the parts' areas too: they paint their own records again.
    for (TDrawingPanel* part : parts) {
        if (part->port) part->replay();
    }
}

// One match is enough, since replay repaints everything. Only the record is searched: operations
// already painted into the base no longer exist as such and cannot be run again.
bool TDrawingPanel::onFileDownloaded(const TString& fileName) {
    for (const TDrawingPanelOperation* operation : operations) {
        if (operation->usesImage(fileName)) {
            replay();
            return true;
        }
    }
    return false;
}

// --- the base picture ---------------------------------------------------------------------------

void TDrawingPanel::keepInBase(TDrawingPanelOperation* operation) {
    const int w = std::min(width, kMaxDrawingPanelSide), h = std::min(height, kMaxDrawingPanelSide);
    if (w <= 0 || h <= 0) return;
    if (!basePanel || basePanel->width != w || basePanel->height != h) {
        auto* made = new TDrawingPanelPixelBuffer(nullptr, w, h, kRgbaPixelType, 0);
        uint8_t* pixels = made->getPixels();
        // Checked before the old base is deleted, so when no pixels can be had the old base stays
        // in place.
        if (!pixels) {
            delete made;
            return;
        }
        // What an earlier base held stays where the two sizes meet.
        if (basePanel && basePanel->getPixels()) {
            // Going from 100 by 50 to 80 by 60 copies 50 rows of 320 bytes. Rows are copied singly
            // because the two buffers may have different pitches.
            const int rows = std::min(h, basePanel->height), bytes = 4 * std::min(w, basePanel->width);
            for (int row = 0; row < rows; ++row) {
                std::memcpy(pixels + ptrdiff_t(row) * made->getPitch(),
                            basePanel->getPixels() + ptrdiff_t(row) * basePanel->getPitch(), size_t(bytes));
            }
        }
        delete basePanel;
        basePanel = made;
    }
    // The operation paints into the base as if it were the port of a panel of its own.
    TPanelInterface* const savedPort = port;
    const int32_t savedX = partX, savedY = partY;
    // Painting into the base says nothing about the real port, so whatever the operation does to
    // isClear is undone afterwards.
    const bool savedClear = isClear;
    port = basePanel;
    // The base starts at the panel's own corner, whereas a part's area starts somewhere inside its
    // source's port.
    partX = partY = 0;
    paintingBase = true;
    operation->draw();
    paintingBase = false;
    port = savedPort;
    partX = savedX;
    partY = savedY;
    isClear = savedClear;
}

// Copies the base straight into the port's pixels, replacing what is there without blending. It
// does nothing unless the port is a software one of the same pixel type.
void TDrawingPanel::paintBase() {
    TDrawingPanelPort* target = softwarePort();
    if (!basePanel || !target || target->pixelType != kRgbaPixelType) return;
    uint8_t* to = target->getPixels();
    const uint8_t* from = basePanel->getPixels();
    if (!to || !from) return;
    // The rectangle is in port coordinates and ends at whichever comes first: the base, the panel
    // or the port. With partX 30, a base 50 wide, a panel 40 wide and a port 60 wide, right is 60,
    // so each row copies 30 pixels, and port column 30 reads base column 0.
    const int64_t right =
        std::min<int64_t>({int64_t(partX) + basePanel->width, int64_t(partX) + width, target->width});
    const int64_t bottom =
        std::min<int64_t>({int64_t(partY) + basePanel->height, int64_t(partY) + height, target->height});
    const int64_t left = std::max(partX, 0), top = std::max(partY, 0);
    if (right <= left || bottom <= top) return;
    const size_t bytes = size_t(4 * (right - left));
    for (int64_t row = top; row < bottom; ++row) {
        std::memcpy(to + row * target->getPitch() + 4 * left,
                    from + (row - partY) * basePanel->getPitch() + 4 * (left - partX), bytes);
    }
    // The bytes were written directly into the buffer, so the port has to be given the changed
    // rectangle separately.
    target->addModification(double(left), double(top), double(right - left), double(bottom - top));
    // Left true, this would make clearRectangle and clearAll skip their work although the base is
    // now visible.
    isClear = false;
}

void TDrawingPanel::dropBase() {
    delete basePanel;
    basePanel = nullptr;
}

// --- recording commands ---------------------------------------------------------------------------

namespace {

// "tiles" stands for the main tileset and is kept as it is; other names as their lower-case file
// names.
TString storedImageName(const TString& image) {
    return image == "tiles" ? image : getLowerFileName(image);
}

}  // namespace

void TDrawingPanel::drawImage(int x, int y, const TString& image) {
    addOperation(new TPanelOperation_DrawImage(this, x, y, storedImageName(image)));
}

void TDrawingPanel::drawImageRectangle(int x, int y, const TString& image, int sx, int sy, int sw, int sh) {
    addOperation(new TPanelOperation_DrawRectangle(this, x, y, storedImageName(image), sx, sy, sw, sh));
}

void TDrawingPanel::drawImageStretched(int x, int y, int w, int h, const TString& image, int sx, int sy,
                                       int sw, int sh) {
    addOperation(new TPanelOperation_DrawStretched(this, x, y, w, h, storedImageName(image), sx, sy, sw, sh));
}

void TDrawingPanel::drawLine(int x1, int y1, int x2, int y2, float lineWidth) {
    // The colour is read when the command is given and goes into the operation, so a later change
    // of profile does not recolour this line on replay.
    addOperation(new TPanelOperation_DrawLine(this, x1, y1, x2, y2, lineWidth, profileColour(getProfile())));
}

void TDrawingPanel::drawCurve(int x1, int y1, int x2, int y2, int x3, int y3, float lineWidth) {
    addOperation(
        new TPanelOperation_DrawCurve(this, x1, y1, x2, y2, x3, y3, lineWidth, profileColour(getProfile())));
}

void TDrawingPanel::drawText(int x, int y, const TString& text) {
    GuiControlProfile* profile = getProfile();
    if (profile) {
        addOperation(new TPanelOperation_DrawText(
            this, profile->fontType, profile->fontSize, profile->fontStyle, x, y, text,
            profile->fontColors[0], profile->textshadow, profile->shadowOffset, profile->shadowColor));
        return;
    }
    // Without a profile the text takes the client's default font, in opaque white and without a
    // shadow.
    const ClientOptions& options = clientOptions();
    addOperation(new TPanelOperation_DrawText(this, options.defaultFontName, options.defaultFontSize,
                                              TString(), x, y, text, ColorI{255, 255, 255, 255}, false,
                                              Point2I{0, 0}, ColorI{0, 0, 0, 255}));
}

void TDrawingPanel::clearRectangle(int x, int y, int w, int h) {
    // An already clear panel records nothing, so repeated clears do not push useful operations out
    // of the record.
    if (isClear) return;
    addOperation(new TPanelOperation_Clear(this, x, y, w, h));
}

void TDrawingPanel::clearAll() {
    if (isClear) return;
    clearRectangle(0, 0, width, height);
}

// --- profile -------------------------------------------------------------------------------------

GuiControlProfile* TDrawingPanel::getProfile() {
    if (ownProfile) return ownProfile;
    return profileRef ? dynamic_cast<GuiControlProfile*>(profileRef->readObject()) : nullptr;
}

// Setting a shared profile also ends the use of a private copy; in that case the reference is
// written again even if it already named this profile.
void TDrawingPanel::setProfile(GuiControlProfile* profile) {
    if (ownProfile) {
        machineServices().releaseVar(ownProfile);
        ownProfile = nullptr;
    } else if (profileRef && profileRef->readObject() == profile) {
        return;
    }
    if (!profileRef) profileRef = new TKelnoVar(TString());
    profileRef->setReference(profile);
}

void TDrawingPanel::setUseOwnProfile(bool value) {
    if (value && !ownProfile) {
        // ownProfile is still null here, so getProfile yields the shared profile as the model for
        // the copy. Switching back off only drops the copy; the reference was never touched and
        // applies again.
        ownProfile = GuiControlProfile::privateCopyOf(getProfile());
    } else if (!value && ownProfile) {
        machineServices().releaseVar(ownProfile);
        ownProfile = nullptr;
    }
}

// --- saving --------------------------------------------------------------------------------------

void TDrawingPanel::saveImage(const TString& fileName) {
    const TString path = getScriptImageSavePath(fileName);
    if (path.isEmpty()) return;
    saveImageTo(path);
}

bool TDrawingPanel::saveImageTo(const TString& path) {
    // Brings back a lost or outdated port first, so that the picture saved is the replayed one.
    restore();
    TDrawingPanelPort* target = softwarePort();
    const uint8_t* pixels = target && target->pixelType == kRgbaPixelType ? target->getPixels() : nullptr;
    // A part reads only its own area of the shared port: partX 80 in a port 100 wide leaves 20
    // columns, even if the panel is 50 wide.
    const int w = target ? std::clamp<int64_t>(int64_t(target->width) - partX, 0, width) : 0;
    const int h = target ? std::clamp<int64_t>(int64_t(target->height) - partY, 0, height) : 0;
    if (!pixels || w <= 0 || h <= 0) {
        logFailure("Could not save the drawing panel as '" + path + "': it has no picture.", "files");
        return false;
    }
    // PNG keeps the alpha; the other formats take the colours alone.
    const bool alpha = getFileExtension(path) == ".png";
    TBitmap picture(w, h, false, alpha ? 3 : 2);
    if (!picture.data) {
        logFailure("Could not save the drawing panel as '" + path + "'.", "files");
        return false;
    }
    const int out = alpha ? 4 : 3;
    for (int row = 0; row < h; ++row) {
        const uint8_t* in = pixels + ptrdiff_t(partY + row) * target->getPitch() + ptrdiff_t(4) * partX;
        // Bitmap rows follow each other without padding, 9 bytes apart for 3 pixels without alpha,
        // while the port's rows are a pitch apart. Copying just the first three of four bytes
        // leaves the alpha out.
        uint8_t* line = picture.data + ptrdiff_t(row) * w * out;
        for (int x = 0; x < w; ++x) std::memcpy(line + x * out, in + 4 * x, size_t(out));
    }
    // A file that cannot be written is reported by the file layer itself.
    return picture.save(path);
}

// GuiSlideShowCtrl: the rows, their panels, keys, showing and hiding, and the wheel's drawing.
#include "gui/shell/GuiSlideShowCtrl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/FrameTime.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/images/TBitmap.h"
#include "graphics/raster/PixelTypes.h"
#include "graphics/raster/RasterKernels.h"
#include "script/TKelnoListArrayVar.h"
#include "script/hooks.h"

namespace {

constexpr int32_t kKeyUpArrow = 38;
constexpr int32_t kKeyDownArrow = 40;
// The reflection starts at 196/256 of the image's brightness next to it.
constexpr int kReflectionStrength = 196;
// The arc: a row every eighth of a half turn, 300 pixels across and 360 down, and where the front
// row's corner sits from the middle.
constexpr double kRowAngle = std::numbers::pi / 8;
constexpr double kArcWidth = 0.999 * 300;
constexpr double kArcHeight = 360;
constexpr int kArcLeft = 350;
constexpr int kFrontTop = 48;
// Rows closer to the front than this are the front row, drawn sharp.
constexpr double kFrontAngle = 0.1;
constexpr int kReflectionGap = 2;

// A new w x h off-screen panel holding the 32-bit pixels; null when none can be made.
TPanelInterface* panelOfPixels(int width, int height, const uint8_t* pixels) {
    TPanelInterface* panel = createDrawingPanel(width, height, 32, 1);
    drawPixelsOnPanel(dynamic_cast<TDrawingPanelPort*>(panel), 0, 0, width, height, 0, 0, width, height,
                      pixels, 32, width * 4);
    return panel;
}

}  // namespace

// --- GuiSlideShowEntry -------------------------------------------------------------------------

GuiSlideShowEntry::GuiSlideShowEntry() : TKelnoVar(TString()) {
    objectKind = objectNative;
    valueKind = valueObject;
    classTable.initialise(table());
}

GuiSlideShowEntry::~GuiSlideShowEntry() {
    releasePanels();
}

void GuiSlideShowEntry::releasePanels() {
    for (TPanelInterface** panel : {&imagePanel, &reflectionPanel, &blurredReflectionPanel}) {
        destroyDrawingPanel(*panel);
        *panel = nullptr;
    }
}

// --- the wheel -------------------------------------------------------------------------------------

GuiSlideShowCtrl::GuiSlideShowCtrl(const TString& name) : GuiAnimationCtrl(name) {
    objectKind = objectNative;
    valueKind = valueObject;
    classTable = table();
    // Scripts read the rows as the list itself; only the control's operations change it, so a
    // script cannot put a text or a foreign object where the wheel expects a row.
    if (variables) ownVariables()->add(new TKelnoListArrayVar("rows", &rows));
}

GuiSlideShowCtrl::~GuiSlideShowCtrl() {
    // The "rows" variable goes later with the variables and lets go of the list untouched.
    for (int i = rows.count() - 1; i >= 0; --i) releaseSlide(getSlide(i));
    rows.clear();
}

TKelnoVar* createGuiSlideShowCtrl(const TString& name) {
    return new GuiSlideShowCtrl(name);
}

void GuiSlideShowCtrl::releaseSlide(GuiSlideShowEntry* entry) {
    if (!entry) return;
    entry->releasePanels();
    entry->unpin();
    machineServices().releaseVar(entry);
}

GuiSlideShowEntry* GuiSlideShowCtrl::insertSlide(int32_t id, int index) {
    auto* entry = new GuiSlideShowEntry();
    // Held by the wheel alone: pinned so the collector leaves it to the wheel.
    entry->pin();
    entry->id = id;
    if (index >= 0 && index <= rows.count()) {
        rows.insert(index, entry);
        // The selected row moved down by one: the wheel follows it.
        if (index <= getSelectedCell()) setSelectedRow(getSelectedCell() + 1);
    } else {
        rows.add(entry);
    }
    repaint(false);
    return entry;
}

void GuiSlideShowCtrl::removeSlide(int index) {
    if (index < 0 || index >= rows.count()) return;
    GuiSlideShowEntry* entry = getSlide(index);
    rows.removeAt(index);
    releaseSlide(entry);
    repaint(false);
    const int selected = getSelectedCell();
    if (index < selected || selected >= rows.count()) setSelectedRow(selected - 1);
}

void GuiSlideShowCtrl::clearSlides() {
    for (int i = 0; i < rows.count(); ++i) releaseSlide(getSlide(i));
    rows.clear();
    repaint(false);
    setSelectedRow(0);
}

int GuiSlideShowCtrl::findSlideById(int32_t id) const {
    for (int i = 0; i < rows.count(); ++i) {
        if (getSlide(i)->id == id) return i;
    }
    return -1;
}

// --- panels ----------------------------------------------------------------------------------------

void GuiSlideShowCtrl::prepareEntryPanels() {
    for (int i = 0; i < rows.count(); ++i) {
        GuiSlideShowEntry* entry = getSlide(i);
        if (entry->image.isEmpty() || (entry->reflectionPanel && entry->imagePanel)) continue;
        prepareSlide(entry);
    }
}

void GuiSlideShowCtrl::prepareSlide(GuiSlideShowEntry* entry) {
    TBitmap* bitmap = loadImageFile(entry->image);
    if (!bitmap) return;
    // A reflection needs two rows of the image; anything smaller stays a front-only row.
    if (bitmap->width <= 0 || bitmap->height < 2 || !bitmap->convert(3) || !bitmap->data ||
        bitmap->bytesPerPixel != 4) {
        delete bitmap;
        return;
    }
    const int w = bitmap->width;
    const int h = bitmap->height;
    const int pitch = w * 4;
    if (!entry->reflectionPanel) {
        const int h2 = h / 2;
        // Once per image, not per frame.
        std::vector<uint8_t> reflection(size_t(pitch) * size_t(h2));
        for (int r = 0; r < h2; ++r) {
            const uint8_t* from = bitmap->data + size_t(h - 1 - 2 * r) * size_t(pitch);
            uint8_t* to = reflection.data() + size_t(r) * size_t(pitch);
            const int a = ((kReflectionStrength * (h2 - r)) / h2) & 0xFF;
            for (int b = 0; b < pitch; ++b) to[b] = uint8_t((from[b] * a) >> 8);
        }
        entry->reflectionPanel = panelOfPixels(w, h2, reflection.data());
        smoothCopyRect(reflection.data(), kPixelRGBA, pitch, 0, 0, w, h2, reflection.data(), kPixelRGBA,
                       pitch, 0, 0);
        destroyDrawingPanel(entry->blurredReflectionPanel);
        entry->blurredReflectionPanel = panelOfPixels(w, h2, reflection.data());
    }
    if (!entry->imagePanel) {
        // The bitmap is ours and the reflection is taken: smoothed where it lies.
        smoothCopyRect(bitmap->data, kPixelRGBA, pitch, 0, 0, w, h, bitmap->data, kPixelRGBA, pitch, 0, 0);
        entry->imagePanel = panelOfPixels(w, h, bitmap->data);
    }
    delete bitmap;
}

void GuiSlideShowCtrl::releaseEntryPanels() {
    for (int i = 0; i < rows.count(); ++i) getSlide(i)->releasePanels();
}

// --- the frame pass, input, showing ----------------------------------------------------------------

void GuiSlideShowCtrl::onPreRender() {
    GuiAnimationCtrl::onPreRender();
    prepareEntryPanels();
}

bool GuiSlideShowCtrl::onKeyDown(const GuiEvent& event) {
    if (event.keyCode == kKeyUpArrow) {
        setSelectedRow(getSelectedCell() - 1);
        return true;
    }
    if (event.keyCode == kKeyDownArrow) {
        setSelectedRow(getSelectedCell() + 1);
        return true;
    }
    return GuiControl::onKeyDown(event);
}

void GuiSlideShowCtrl::onVisibilityChanged(bool shown) {
    if (!shown) {
        releaseEntryPanels();
    } else if (scrollonvisible && !isAnimating() && animationTime > 0) {
        // Turns in from one row below. Without an animation time nothing would ever bring the
        // wheel back, so it stays on its row.
        const int selected = getSelectedCell();
        startRowPosition = selected + 1;
        rowPosition = selected + 1;
        startTime = frameTime;
    }
    GuiControl::onVisibilityChanged(shown);
}

bool GuiSlideShowCtrl::onFileDownloaded(const TString& fileName) {
    bool changed = GuiControl::onFileDownloaded(fileName);
    for (int i = 0; i < rows.count(); ++i) {
        GuiSlideShowEntry* entry = getSlide(i);
        if (entry->image == fileName) {
            entry->releasePanels();
            changed = true;
        }
    }
    if (overlayimage == fileName) changed = true;
    if (changed) repaint(false);
    return changed;
}

// --- drawing ---------------------------------------------------------------------------------------

int GuiSlideShowCtrl::layoutSlots(Slots& out) {
    const int n = rows.count();
    if (n == 0) return 0;
    const double p = rowPosition;
    if (!std::isfinite(p)) return 0;
    const int first = isendless ? -2 : 0;
    const int end = isendless ? n + 2 : n;
    // Only indexes within four rows of the position can lie within a quarter turn.
    const int low = std::max(first, int(std::ceil(p)) - 4);
    const int high = std::min(end - 1, int(std::floor(p)) + 4);
    const int halfWidth = getExtent().x / 2;
    const int halfHeight = getExtent().y / 2;
    int count = 0;
    for (int i = low; i <= high && count < kMaxSlots; ++i) {
        const double a = (i - p) * kRowAngle;
        if (a < -std::numbers::pi / 2 || a > std::numbers::pi / 2) continue;
        Slot& slot = out[size_t(count++)];
        slot.index = i;
        slot.row = ((i % n) + n) % n;
        slot.angle = a;
        slot.front = std::fabs(a) < kFrontAngle;
        // The fade runs below 0 from two rows off the front: held at 0, such rows are not drawn.
        slot.alpha = slot.front ? 1.0 : std::max(0.0, 1.0 - 1.5 * std::fabs(a));
        slot.at = {halfWidth + int(std::cos(a) * kArcWidth) - kArcLeft,
                   halfHeight + int(std::sin(a) * kArcHeight) - kFrontTop};
    }
    return count;
}

void GuiSlideShowCtrl::onRender(Point2I offset) {
    Slots slots;
    const int count = layoutSlots(slots);
    for (int s = 0; s < count; ++s) {
        const Slot& slot = slots[size_t(s)];
        if (!slot.front && slot.alpha <= 0) continue;
        GuiSlideShowEntry* entry = getSlide(slot.row);
        const Point2I size = getImageSize(entry->image);
        const double x = double(offset.x) + slot.at.x;
        const double y = double(offset.y) + slot.at.y;
        if (slot.front) {
            Draw_Image(entry->image, x, y, size.x, size.y, 0, 0, size.x, size.y);
            Draw_Panel(entry->reflectionPanel, x, y + size.y + kReflectionGap, size.x, size.y / 2, 0, 0,
                       size.x, size.y / 2);
            continue;
        }
        pushColorEffect(ColorF{1, 1, 1, float(slot.alpha)}, 1);
        Draw_Panel(entry->imagePanel, x, y, size.x, size.y, 0, 0, size.x, size.y);
        Draw_Panel(entry->blurredReflectionPanel, x, y + size.y + kReflectionGap, size.x, size.y / 2, 0, 0,
                   size.x, size.y / 2);
        popColorTransform();
    }
    GuiAnimationCtrl::onRender(offset);
}

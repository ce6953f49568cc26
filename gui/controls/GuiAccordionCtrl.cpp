// GuiAccordionCtrl: its rows, the layout and drawing of headers and strips, presses and keys.
#include "gui/controls/GuiAccordionCtrl.h"

#include <algorithm>
#include <cmath>

#include "base/Profiler.h"
#include "graphics/DrawOperations.h"
#include "graphics/ImageCache.h"
#include "gui/GuiControlProfile.h"
#include "gui/StyleDrawing.h"
#include "script/TKelnoListArrayVar.h"
#include "script/hooks.h"

namespace {

// Lets a strip width that floating-point error put a hair past a whole number count as it.
constexpr double kWholeTolerance = 0.0001;

// Widths from a size times a fraction of a row: the fraction is that of a row position, which a
// script's animation time can make anything (an infinite time gives NaN), so the conversion
// saturates.
int64_t floorWidth(double value) {
    return truncateToInt32(std::floor(value + kWholeTolerance));
}
int64_t ceilWidth(double value) {
    return truncateToInt32(std::ceil(value - kWholeTolerance));
}

}  // namespace

// --- rows --------------------------------------------------------------------------------------------

GuiAccordionEntry::GuiAccordionEntry(GuiAccordionCtrl* owner_, int32_t id_) : TKelnoVar(TString()) {
    objectKind = objectNative;
    valueKind = valueObject;
    classTable = table();
    owner = owner_;
    id = id_;
}

GuiAccordionCtrl::GuiAccordionCtrl(const TString& name) : GuiAnimationCtrl(name) {
    classTable = table();
    // Scripts read the rows as the list itself; only the accordion's methods change it.
    if (variables) ownVariables()->add(new TKelnoListArrayVar("rows", &rows));
}

GuiAccordionCtrl::~GuiAccordionCtrl() {
    // The "rows" variable goes later with the variables and lets go of the list untouched.
    for (int i = rows.count() - 1; i >= 0; --i) releaseRow(rowAt(i));
    rows.clear();
}

TKelnoVar* createGuiAccordionCtrl(const TString& name) {
    return new GuiAccordionCtrl(name);
}

void GuiAccordionCtrl::releaseRow(GuiAccordionEntry* entry) {
    if (!entry) return;
    entry->owner = nullptr;
    entry->unpin();
    machineServices().releaseVar(entry);
}

GuiAccordionEntry* GuiAccordionCtrl::createRow(int32_t id, int index) {
    auto* entry = new GuiAccordionEntry(this, id);
    // Held by the list alone: pinned so the collector leaves it to the accordion.
    entry->pin();
    if (index >= 0 && index <= rows.count()) {
        rows.insert(index, entry);
    } else {
        rows.add(entry);
    }
    if (index >= 0 && index <= selectedRow) setSelectedRow(selectedRow + 1);
    return entry;
}

void GuiAccordionCtrl::removeRow(int index) {
    if (index < 0 || index >= rows.count()) return;
    GuiAccordionEntry* entry = rowAt(index);
    rows.removeAt(index);
    releaseRow(entry);
    if (index < selectedRow || selectedRow >= rows.count()) setSelectedRow(selectedRow - 1);
}

void GuiAccordionCtrl::removeRowById(int32_t id) {
    for (int i = 0; i < rows.count(); ++i) {
        GuiAccordionEntry* entry = rowAt(i);
        if (entry && entry->id == id) {
            removeRow(i);
            return;
        }
    }
}

void GuiAccordionCtrl::clearRows() {
    for (int i = rows.count() - 1; i >= 0; --i) releaseRow(rowAt(i));
    rows.clear();
    setSelectedRow(0);
}

void GuiAccordionCtrl::setBackgroundImage(const TString& name) {
    backgroundImage = name;
    refreshClientBounds();
}

// --- layout and drawing --------------------------------------------------------------------------------

void GuiAccordionCtrl::layoutRows(Point2I offset, bool layoutOnly) {
    const int count = rows.count();
    // The header widths first: the strips share what they leave. Kept in the header rectangles,
    // which this pass writes anyway, so each image is looked up once.
    int64_t headers = 0;
    for (int i = 0; i < count; ++i) {
        GuiAccordionEntry* entry = rowAt(i);
        const Point2I size = getImageSize(entry->image);
        entry->headerRect = {0, 0, size.x, size.y};
        headers += size.x;
    }
    // Headers wider than the control leave an empty strip, not one of negative width.
    const int64_t stripWidth = std::max<int64_t>(0, int64_t(bounds.width) - headers);
    const int32_t height = bounds.height;
    const Point2I background = getImageSize(backgroundImage);
    const double p = rowPosition;
    int64_t x = 0;
    for (int i = 0; i < count; ++i) {
        GuiAccordionEntry* entry = rowAt(i);
        const int32_t w = entry->headerRect.width;
        const int32_t h = entry->headerRect.height;
        // Any height is stretched to the control's.
        if (!layoutOnly && w > 0)
            Draw_Image(entry->image, double(offset.x + x), offset.y, w, height, 0, 0, w, h);
        entry->headerRect = {saturateInt32(x), 0, w, height};
        x += w;
        if (std::fabs(i - p) >= 1) continue;
        int64_t sourceWidth = 0;
        int64_t s = 0;
        if (i <= p) {
            // The row being left, or the open row.
            const double f = i + 1 - p;
            sourceWidth = floorWidth(background.x * f);
            s = floorWidth(double(stripWidth) * f);
        } else {
            // The row being opened takes the rounding up, so both strips add up to the whole.
            const double f = p + 1 - i;
            sourceWidth = ceilWidth(background.x * f);
            s = ceilWidth(double(stripWidth) * f);
        }
        if (!layoutOnly) {
            drawStrip({saturateInt32(int64_t(offset.x) + x), offset.y, saturateInt32(s), height},
                      saturateInt32(sourceWidth), background.y);
        } else if (i <= p) {
            clientBounds = {saturateInt32(x), 0,
                            saturateInt32(std::min(stripWidth, std::max<int64_t>(background.x, s))), height};
        }
        x += s;
    }
}

void GuiAccordionCtrl::drawStrip(RectI strip, int sourceWidth, int sourceHeight) {
    GuiControlProfile* profile = getProfile();
    if (profile && profile->border == 5) {
        TGUIStyle* skin = getStyle();
        if (!skin) {
            drawBitmapBorder(strip, 0, true, true, true);
            return;
        }
        static const TString& buttons = *new TString("Buttons");
        constexpr int kFrames = 5;
        // Inactive is shown before the focus.
        const int frame = !active ? 2 : isFirstResponder() ? 1 : mouseOver ? 3 : 0;
        drawStylePart(strip, skin, buttons, kFrames, frame, false);
        return;
    }
    if (backgroundImage.isEmpty()) return;
    Draw_Image(backgroundImage, strip.x, strip.y, strip.width, strip.height, 0, 0, sourceWidth, sourceHeight);
}

void GuiAccordionCtrl::updateClientBounds() {
    clientBounds = {0, 0, bounds.width, bounds.height};
    if (rows.count() > 0) layoutRows({0, 0}, true);
}

void GuiAccordionCtrl::onRender(Point2I offset) {
    if (rows.count() > 0) {
        PROFILE_SECTION("Draw_Control");
        layoutRows(offset, false);
    }
    GuiAnimationCtrl::onRender(offset);
}

void GuiAccordionCtrl::onVisibilityChanged(bool shown) {
    refreshClientBounds();
    GuiControl::onVisibilityChanged(shown);
}

void GuiAccordionCtrl::onAnimationEnd() {
    GuiAnimationCtrl::onAnimationEnd();
    refreshClientBounds();
}

// --- input ----------------------------------------------------------------------------------------------

void GuiAccordionCtrl::onMouseDown(const GuiEvent& event) {
    if (!active) return;
    if (editing) {
        GuiControl::onMouseDown(event);
        return;
    }
    mouseLock(event.pointerId);
    makeFirstResponder();
    const Point2D local = globalToLocal({double(event.point.x), double(event.point.y)}, true);
    for (int i = 0; i < rows.count(); ++i) {
        const RectI& r = rowAt(i)->headerRect;
        if (local.x >= r.x && local.y >= r.y && local.x < double(r.x) + r.width &&
            local.y < double(r.y) + r.height) {
            setSelectedRow(i);
            break;
        }
    }
    if (parentControl) parentControl->childMouseDown(event);
}

void GuiAccordionCtrl::onMouseUp(const GuiEvent& event) {
    if (!active) {
        // Let go all the same: an accordion made inactive while held would keep the pointer.
        mouseUnlock();
        return;
    }
    if (editing) {
        GuiControl::onMouseUp(event);
        return;
    }
    mouseUnlock();
}

bool GuiAccordionCtrl::onKeyDown(const GuiEvent& event) {
    int target = 0;
    switch (event.keyCode) {
        case kKeyEnd:
            target = rows.count() - 1;
            break;
        case kKeyHome:
            target = 0;
            break;
        case kKeyLeft:
            target = selectedRow - 1;
            break;
        case kKeyRight:
            // Beyond the last row: setSelectedRow keeps the last.
            target = selectedRow + 1;
            break;
        default:
            return GuiControl::onKeyDown(event);
    }
    makeFirstResponder();
    setSelectedRow(target);
    return true;
}

bool GuiAccordionCtrl::onFileDownloaded(const TString& fileName) {
    const bool changed = GuiControl::onFileDownloaded(fileName);
    bool matched = false;
    if (!fileName.isEmpty()) {
        for (int i = 0; i < rows.count(); ++i) {
            if (rowAt(i)->image == fileName) {
                repaint(false);
                matched = true;
            }
        }
        if (backgroundImage == fileName) {
            repaint(false);
            matched = true;
        }
    }
    if (!matched && !changed) return false;
    refreshClientBounds();
    return true;
}

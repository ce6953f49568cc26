// GuiMenuCtrl and GuiMenuSubCtrl: the bar's menus, their icons, the titles' layout and drawing,
// and the pointer moving between the bar and an open menu.
#include "gui/shell/GuiMenuCtrl.h"

#include <algorithm>

#include "base/ColorF.h"
#include "display/TDrawingPanel.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/StyleDrawing.h"
#include "gui/TGUIStyle.h"
#include "gui/controls/GuiScrollCtrl.h"
#include "gui/controls/IconPanel.h"
#include "gui/shell/GuiTextListCtrl.h"
#include "script/TKelnoListArrayVar.h"
#include "script/hooks.h"

namespace {

bool isLiveCanvas(GuiCanvas* canvas) {
    return canvas && canvasList().indexOf(canvas) >= 0;
}

int clampIconSide(int value) {
    return std::clamp(value, 0, GuiMenuCtrl::kMaxIconSize);
}

}  // namespace

// --- GuiMenuSubCtrl ------------------------------------------------------------------------------

GuiMenuSubCtrl::GuiMenuSubCtrl(const TString& title, GuiMenuCtrl* bar) : GuiContextMenuCtrl(title) {
    menuBar.set(bar);
}

GuiMenuSubCtrl::~GuiMenuSubCtrl() {
    // An open menu is a layer of its canvas, which lets its layers go when it goes: the bar keeps
    // no pointer to a menu deleted so.
    if (GuiMenuCtrl* bar = getBar()) bar->menus.remove(this);
}

GuiMenuCtrl* GuiMenuSubCtrl::getBar() const {
    // The handle only ever holds the bar given to the constructor.
    return static_cast<GuiMenuCtrl*>(menuBar.get());
}

GuiTextListCtrl* GuiMenuSubCtrl::textList() const {
    return dynamic_cast<GuiTextListCtrl*>(listCtrl);
}

TDrawingPanel* GuiMenuSubCtrl::getIcon() const {
    return iconPanelOf(iconPanel);
}

void GuiMenuSubCtrl::setIconSize(int width, int height) {
    sizeIconPanel(this, iconPanel, width, height);
}

GuiControl* GuiMenuSubCtrl::findHitControl(Point2I point, int layer, int tolerance) {
    GuiControl* hit = GuiContextMenuCtrl::findHitControl(point, layer, tolerance);
    if (!hit || hit == this || !isOpen) return hit;
    GuiMenuCtrl* bar = getBar();
    if (!bar || !bar->pointInControl(point)) return hit;
    if (scrollCtrl && scrollCtrl->pointInControl(point)) return hit;
    return this;
}

void GuiMenuSubCtrl::closeByPress(const GuiEvent& event, bool right) {
    // Taken before closing, which takes the menu off it.
    GuiCanvas* canvas = getRootCanvas();
    if (listCtrl) listCtrl->setSelectedCell({-1, -1});
    pin();
    close();
    // A press on the bar is not passed on: on the open menu's title it would open it again.
    GuiMenuCtrl* bar = getBar();
    const bool onBar = bar && bar->pointInControl(event.point);
    if (!onBar && isLiveCanvas(canvas)) {
        if (right) {
            canvas->processRightMouseDown(event);
        } else {
            canvas->processMouseDown(event);
        }
    }
    unpin();
}

void GuiMenuSubCtrl::onMouseDown(const GuiEvent& event) {
    if (editing || !isOpen) {
        GuiContextMenuCtrl::onMouseDown(event);
        return;
    }
    closeByPress(event, false);
}

void GuiMenuSubCtrl::onRightMouseDown(const GuiEvent& event) {
    if (editing || !isOpen) {
        GuiContextMenuCtrl::onRightMouseDown(event);
        return;
    }
    closeByPress(event, true);
}

void GuiMenuSubCtrl::onMouseMove(const GuiEvent& event) {
    GuiMenuCtrl* bar = getBar();
    if (!bar) return;
    // The bar may close this menu and open another.
    pin();
    bar->onMouseMove(event);
    unpin();
}

bool GuiMenuSubCtrl::onFileDownloaded(const TString& fileName) {
    const bool changed = GuiContextMenuCtrl::onFileDownloaded(fileName);
    TDrawingPanel* icon = getIcon();
    if (icon && icon->onFileDownloaded(fileName)) {
        repaint(false);
        return true;
    }
    return changed;
}

void GuiMenuSubCtrl::onRowSelected(int32_t row) {
    if (GuiMenuCtrl* bar = getBar()) bar->onMenuSelected(this, row);
}

// --- GuiMenuCtrl: menus --------------------------------------------------------------------------

GuiMenuCtrl::GuiMenuCtrl(const TString& name) : GuiControl(name) {
    objectKind = objectNative;
    valueKind = valueObject;
    classTable = table();
    // Scripts read the menus as the list itself; only the bar's operations change it.
    if (variables) ownVariables()->add(new TKelnoListArrayVar("menus", &menus));
}

GuiMenuCtrl::~GuiMenuCtrl() {
    // The "menus" variable goes later with the variables and lets go of the list untouched.
    clearMenus();
}

TKelnoVar* createGuiMenuCtrl(const TString& name) {
    return new GuiMenuCtrl(name);
}

void GuiMenuCtrl::releaseMenu(GuiMenuSubCtrl* menu) {
    if (!menu) return;
    // A script may still hold it: it reports to nobody any more. An open one leaves its canvas
    // with its own event first.
    menu->forgetBar();
    menu->close();
    menu->unpin();
    machineServices().releaseVar(menu);
}

GuiMenuSubCtrl* GuiMenuCtrl::findMenu(const TString& name) const {
    for (int i = 0; i < menus.count(); ++i) {
        GuiMenuSubCtrl* menu = getMenu(i);
        if (menu->name == name) return menu;
    }
    return nullptr;
}

GuiMenuSubCtrl* GuiMenuCtrl::addMenu(const TString& name) {
    if (GuiMenuSubCtrl* found = findMenu(name)) return found;
    auto* menu = new GuiMenuSubCtrl(name, this);
    // Held by the bar alone: pinned so the collector leaves it to the bar.
    menu->pin();
    menu->setIconSize(iconWidth, iconHeight);
    menus.add(menu);
    return menu;
}

void GuiMenuCtrl::removeMenu(const TString& name) {
    GuiMenuSubCtrl* menu = findMenu(name);
    if (!menu) return;
    if (hotMenuName == name) hotMenuName = TString();
    menus.remove(menu);
    releaseMenu(menu);
}

void GuiMenuCtrl::clearMenus() {
    // Taken out first: an event raised while one closes finds the list already empty.
    TList leaving;
    for (int i = 0; i < menus.count(); ++i) leaving.add(menus.get(i));
    menus.clear();
    for (int i = 0; i < leaving.count(); ++i) releaseMenu(static_cast<GuiMenuSubCtrl*>(leaving.get(i)));
}

void GuiMenuCtrl::setIconSize(int width, int height) {
    width = clampIconSide(width);
    height = clampIconSide(height);
    if (width == 0 || height == 0) width = height = 0;
    if (width == iconWidth && height == iconHeight) return;
    iconWidth = width;
    iconHeight = height;
    for (int i = 0; i < menus.count(); ++i) getMenu(i)->setIconSize(width, height);
    // The titles change width.
    repaint(false);
    triggerEvent("onIconResized", "ii", width, height);
}

// --- GuiMenuCtrl: opening and choosing -----------------------------------------------------------

GuiMenuSubCtrl* GuiMenuCtrl::menuAtPoint(Point2I global) {
    const Point2D local = globalToLocal({double(global.x), double(global.y)}, true);
    const int64_t x = truncateToInt32(local.x), y = truncateToInt32(local.y);
    for (int i = 0; i < menus.count(); ++i) {
        GuiMenuSubCtrl* menu = getMenu(i);
        const RectI& r = menu->titleRect;
        if (x >= r.x && x < int64_t(r.x) + r.width && y >= r.y && y < int64_t(r.y) + r.height) return menu;
    }
    return nullptr;
}

void GuiMenuCtrl::openMenu(GuiMenuSubCtrl* menu) {
    if (!menu || !menu->listCtrl || !menu->scrollCtrl) return;
    hotMenuName = TString();
    menu->setStyle(getStyle());
    GuiArrayCtrl* list = menu->listCtrl;
    list->minExtent.x = menu->titleRect.width;
    list->setSelectedCell({-1, -1});
    list->selectOnMouseUp = true;
    const Point2D corner = localToGlobal(
        {double(menu->titleRect.x), double(int64_t(menu->titleRect.y) + menu->titleRect.height)}, true,
        false);
    menu->openAt(getRootCanvas(), {truncateToInt32(corner.x), truncateToInt32(corner.y)}, false);
}

void GuiMenuCtrl::onMenuSelected(GuiMenuSubCtrl* menu, int32_t row) {
    if (!menu) return;
    if (row < 0) {
        triggerEvent("onCancel", "");
    } else {
        GuiTextListCtrl* list = menu->textList();
        GuiTextListEntry* selected = list ? list->getSelectedEntry() : nullptr;
        const TString text = selected ? selected->text : TString();
        const int32_t id = list ? list->getRowId(row) : -1;
        triggerEvent("onSelect", "sisi", menu->name.text(), id, text.text(), row);
    }
    hotMenuName = TString();
}

// --- GuiMenuCtrl: pointer ------------------------------------------------------------------------

void GuiMenuCtrl::onMouseDown(const GuiEvent& event) {
    if (editing) {
        GuiControl::onMouseDown(event);
        return;
    }
    if (GuiMenuSubCtrl* menu = menuAtPoint(event.point)) openMenu(menu);
    if (parentControl) parentControl->childMouseDown(event);
}

void GuiMenuCtrl::onMouseMove(const GuiEvent& event) {
    GuiMenuSubCtrl* under = menuAtPoint(event.point);
    const TString name = under ? under->name : TString();
    if (name == hotMenuName) return;
    // The open menu, not the one named hot: opening clears the hot name, and the first move
    // from the opened title onto the next must still switch menus.
    GuiMenuSubCtrl* shown = openMenuShown();
    if (shown && shown != under) {
        // Kept while the first closes: its event may reach scripts that change the menus.
        if (under) under->pin();
        shown->close();
        if (under && menus.indexOf(under) >= 0) openMenu(under);
        if (under) under->unpin();
    }
    hotMenuName = name;
    repaint(false);
}

GuiMenuSubCtrl* GuiMenuCtrl::openMenuShown() const {
    for (int i = 0; i < menus.count(); ++i) {
        if (getMenu(i)->isShown()) return getMenu(i);
    }
    return nullptr;
}

void GuiMenuCtrl::onMouseLeave(const GuiEvent& event) {
    GuiControl::onMouseLeave(event);
    if (hotMenuName.isEmpty()) return;
    hotMenuName = TString();
    repaint(false);
}

bool GuiMenuCtrl::onFileDownloaded(const TString& fileName) {
    bool changed = GuiControl::onFileDownloaded(fileName);
    for (int i = 0; i < menus.count(); ++i) {
        if (getMenu(i)->onFileDownloaded(fileName)) changed = true;
    }
    return changed;
}

// --- GuiMenuCtrl: drawing ------------------------------------------------------------------------

void GuiMenuCtrl::onRender(Point2I offset) {
    GuiControlProfile* profile = getProfile();
    if (!profile) {
        renderChildControls(offset);
        return;
    }
    const int32_t width = bounds.width, height = bounds.height;
    ColorI textColour = profile->fontColors[0];
    if (TGUIStyle* style = getStyle()) {
        const TString& image = style->info.menubarImage;
        if (profile->opaque && !image.isEmpty()) {
            // The upper half of the image is the bar.
            const Point2I size = getImageSize(image);
            Draw_Image(image, offset.x, offset.y, width, height, 0, 0, size.x, size.y / 2);
        }
        textColour = style->info.menuTextColor;
    } else if (profile->opaque) {
        pushColorEffect(toColorF(profile->fillColor), 1);
        Draw_Rectangle(offset.x, offset.y, width, height);
        popColorTransform();
    }

    const int32_t textY = (height - profile->getTextHeight()) / 2;
    const int32_t iconY = (height - iconHeight) / 2;
    int64_t x = 0;
    for (int i = 0; i < menus.count(); ++i) {
        GuiMenuSubCtrl* menu = getMenu(i);
        TDrawingPanel* icon = menu->getIcon();
        const int32_t iconSpace = icon ? iconWidth + kTitlePadding : 0;
        const int64_t w = int64_t(profile->getTextWidth(menu->name)) + 2 * kTitlePadding + iconSpace;
        menu->titleRect = {saturateInt32(x), 0, saturateInt32(w), height};
        const int32_t left = saturateInt32(int64_t(offset.x) + x);
        const RectI screen{left, offset.y, saturateInt32(w), height};
        if (menu->isShown()) {
            drawRaisedBox(screen, profile);
        } else if (menu->name == hotMenuName) {
            drawSunkenBox(screen, profile);
        }
        if (icon) icon->draw(saturateInt32(int64_t(left) + kTitlePadding), offset.y + iconY, 1.0);
        drawTextString(profile, {saturateInt32(int64_t(left) + kTitlePadding + iconSpace), offset.y + textY},
                       menu->name, textColour);
        x += w;
    }
    renderChildControls(offset);
}

// GuiContextMenuCtrl: building the pop-up, opening, closing and the presses outside it.
#include "gui/controls/GuiContextMenuCtrl.h"

#include <algorithm>
#include <cstdint>

#include "base/TList.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/controls/GuiArrayCtrl.h"
#include "gui/controls/GuiScrollCtrl.h"
#include "gui/controls/hooks.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"

namespace {

// A profile the scripts registered under that name; null when there is none.
GuiControlProfile* namedProfile(const char* profileName) {
    if (!currentUniverse) return nullptr;
    TKelnoVar* found = currentUniverse->findVar(TString(profileName));
    if (!found) return nullptr;
    if (auto* profile = dynamic_cast<GuiControlProfile*>(found)) return profile;
    return dynamic_cast<GuiControlProfile*>(found->readObject());
}

bool isLiveCanvas(GuiCanvas* canvas) {
    return canvas && canvasList().indexOf(canvas) >= 0;
}

}  // namespace

GuiContextMenuCtrl::GuiContextMenuCtrl(const TString& name) : GuiControl(name) {
    classTable = table();
    visible = false;
    // The menu places itself: pushed on the canvas when opened, never by addcontrol.
    addableFlag = false;
    GuiContextMenuCtrl::createPopup();
}

GuiContextMenuCtrl::~GuiContextMenuCtrl() {
    if (listCtrl) {
        removeJoinedObject(listCtrl);
        listCtrl->removeFromParent();
        machineServices().releaseVar(listCtrl);
        listCtrl = nullptr;
    }
    if (scrollCtrl) {
        scrollCtrl->removeFromParent();
        machineServices().releaseVar(scrollCtrl);
        scrollCtrl = nullptr;
    }
}

TKelnoVar* createGuiContextMenuCtrl(const TString& name) {
    return new GuiContextMenuCtrl(name);
}

// --- building and sizes --------------------------------------------------------------------------

void GuiContextMenuCtrl::createPopup() {
    listCtrl = contextLists().newList(this);
    if (listCtrl) {
        if (GuiControlProfile* profile = namedProfile("GuiTextListProfile")) listCtrl->setProfile(profile);
    }
    scrollCtrl = new GuiScrollCtrl(TString());
    // The frame takes the sizes the placement and "width" ask for, down to 1 pixel: at the
    // control's usual least extent an empty menu's frame would reach past the canvas edge it was
    // fitted to, and a "width" of 1 would give 8.
    scrollCtrl->minExtent = {1, 1};
    if (GuiControlProfile* profile = namedProfile("GuiPopUpMenuProfile")) scrollCtrl->setProfile(profile);
    scrollCtrl->hScrollBarMode = GuiScrollCtrl::kAlwaysOff;
    scrollCtrl->vScrollBarMode = GuiScrollCtrl::kDynamic;
    if (listCtrl) scrollCtrl->addObject(listCtrl);
    addObject(scrollCtrl);
    if (listCtrl) addJoinedObject(listCtrl);
}

int32_t GuiContextMenuCtrl::rowCount() {
    return contextLists().rowCount(listCtrl);
}

// --- opening and closing -------------------------------------------------------------------------

void GuiContextMenuCtrl::openAt(GuiCanvas* canvas, Point2I position, bool addFrame) {
    if (!canvas || !scrollCtrl) return;

    bounds.x = 0;
    bounds.y = 0;
    bounds.width = canvas->bounds.width;
    bounds.height = canvas->bounds.height;
    refreshClientBounds();

    if (getStyle()) scrollCtrl->setOpaque(true);

    // Sized for its rows alone first: the list's natural width decides the frame's.
    contextLists().setFitWidth(listCtrl, false);
    if (listCtrl) listCtrl->setGridSize({1, rowCount()});

    const Point2I listExtent = listCtrl ? listCtrl->getExtent() : Point2I{0, 0};
    const Point2I frame = scrollCtrl->getFrameSize();
    int64_t w = int64_t(listExtent.x) + (addFrame ? frame.x : 0);
    int64_t h = int64_t(listExtent.y) + frame.y;
    const int64_t canvasWidth = canvas->bounds.width;
    const int64_t canvasHeight = canvas->bounds.height;
    const int64_t limit = std::min<int64_t>(maxPopupHeight, canvasHeight);
    if (h > limit) {
        h = limit;
        if (addFrame) w += scrollCtrl->scrollBarThickness;
    }

    int64_t x = position.x;
    int64_t y = position.y;
    if (x + w > canvasWidth) x = std::max<int64_t>(canvasWidth - w, 0);
    if (y + h > canvasHeight) y = std::max<int64_t>(y - h, 0);
    scrollCtrl->resize({saturateInt32(x), saturateInt32(y)}, {saturateInt32(w), saturateInt32(h)});

    // Now the rows span the frame's inner width.
    contextLists().setFitWidth(listCtrl, true);
    if (listCtrl) {
        listCtrl->setGridSize({1, rowCount()});
        listCtrl->scrollSelectionVisible();
    }

    // An open menu leaving its canvas here closes through onSleep first, with its event.
    removeFromParent();
    canvas->pushDialog(this, canvas->layer);
    if (listCtrl) listCtrl->makeFirstResponder();
    isOpen = true;
}

void GuiContextMenuCtrl::close() {
    if (!isOpen) return;
    selectedRow = listCtrl ? listCtrl->getSelectedCell().y : -1;
    isOpen = false;
    if (listCtrl) listCtrl->mouseUnlock();
    // Leaving the canvas may drop the last holder before the event is raised.
    pin();
    if (!closingFromSleep) {
        if (GuiCanvas* root = getRootCanvas()) root->popDialog(this);
    }
    setVisible(false);
    if (selectedRow >= 0 && selectedRow < rowCount()) {
        const TString text = contextLists().rowText(listCtrl, selectedRow);
        triggerEvent("onSelect", "isi", contextLists().rowId(listCtrl, selectedRow), text.text(),
                     selectedRow);
    } else {
        triggerEvent("onCancel", "");
    }
    unpin();
}

void GuiContextMenuCtrl::onRowSelected(int32_t) {}

// --- tree, input and files -----------------------------------------------------------------------

void GuiContextMenuCtrl::setProtectedObject(int level) {
    GuiControl::setProtectedObject(level);
    if (listCtrl) listCtrl->setProtectedObject(level);
    if (scrollCtrl) scrollCtrl->setProtectedObject(level);
}

void GuiContextMenuCtrl::setScriptAccessRestricted(bool value) {
    GuiControl::setScriptAccessRestricted(value);
    if (listCtrl) listCtrl->setScriptAccessRestricted(value);
    if (scrollCtrl) scrollCtrl->setScriptAccessRestricted(value);
}

void GuiContextMenuCtrl::onAdd() {
    GuiControl::onAdd();
    selectedRow = -1;
}

void GuiContextMenuCtrl::onSleep() {
    GuiControl::onSleep();
    // Sleep comes from the menu's removal from its parent (or of an ancestor), which is under
    // way: popping it here as well would take it out of the canvas's list twice.
    const bool wasClosingFromSleep = closingFromSleep;
    closingFromSleep = true;
    close();
    closingFromSleep = wasClosingFromSleep;
}

bool GuiContextMenuCtrl::cancelByPress(const GuiEvent& event, bool right) {
    if (!isOpen) return false;
    // Taken before closing, which takes the menu off it: the press goes on to what lies below.
    GuiCanvas* canvas = getRootCanvas();
    if (listCtrl) listCtrl->setSelectedCell({-1, -1});
    pin();
    close();
    if (isLiveCanvas(canvas)) {
        if (right) {
            canvas->processRightMouseDown(event);
        } else {
            canvas->processMouseDown(event);
        }
    }
    unpin();
    return true;
}

void GuiContextMenuCtrl::onMouseDown(const GuiEvent& event) {
    if (editing) {
        GuiControl::onMouseDown(event);
        return;
    }
    if (!cancelByPress(event, false)) return;
    if (parentControl) parentControl->childMouseDown(event);
}

void GuiContextMenuCtrl::onRightMouseDown(const GuiEvent& event) {
    if (editing) return;
    cancelByPress(event, true);
}

bool GuiContextMenuCtrl::onFileDownloaded(const TString& fileName) {
    // The base asks the children in the tree; the frame and the list are asked here only when
    // they are not among them, so that no control reloads its skin twice for one file.
    bool changed = GuiControl::onFileDownloaded(fileName);
    if (scrollCtrl && !scrollCtrl->isDescendantOf(this)) {
        if (scrollCtrl->onFileDownloaded(fileName)) changed = true;
    }
    if (listCtrl && !listCtrl->isDescendantOf(this)) {
        if (listCtrl->onFileDownloaded(fileName)) changed = true;
    }
    return changed;
}

// GuiCanvas: the hint (a tool-tip of rich text in a frame), what the canvas draws itself when a
// file arrives (the hint, the cursor, the closed context menus), and files dropped on a window.
#include <algorithm>
#include <vector>

#include "base/Clock.h"
#include "base/Log.h"
#include "base/TStringList.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiCursor.h"
#include "gui/NamedControls.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "scriptlib/hooks.h"

namespace {

// A hint control: made invisible, out of the scripts' reach, with its profile by name.
void prepareHintControl(GuiControl* control, const char* profileName) {
    control->setVisible(false);
    control->setProtectedObject(2);
    control->setMemberString("profile", profileName);
    // The canvas keeps it by pointer until removeHint: neither a tick nor a script may delete it.
    control->pin();
}

void releaseHintControl(GuiControl* control) {
    control->removeFromParent();
    control->unpin();
    machineServices().releaseVar(control);
}

// Where a hint of `size` at `at` fits the canvas: moved left and up as far as needed, never past
// the top-left corner (a hint larger than the canvas reaches past its right or bottom edge).
int32_t fittedCoordinate(int32_t at, int32_t size, int32_t canvasSize) {
    const int64_t limit = int64_t(canvasSize) - size;
    return saturateInt32(std::max<int64_t>(std::min<int64_t>(at, limit), 0));
}

}  // namespace

// --- hints -----------------------------------------------------------------------------------------

void GuiCanvas::setHint(const TString& text, float delay) {
    if (text.isEmpty()) return;
    if (text != hint && hintContainer) removeHint();
    hint = text;
    hintRequestTime = getAbsoluteTime();
    hintDelay = delay;
}

void GuiCanvas::updateHint() {
    if (hintContainer || hintRequestTime <= 0) return;
    if (getAbsoluteTime() < hintRequestTime + hintDelay) return;
    hintRequestTime = 0;
    Point2I at;
    if (const GuiCanvasPointer* record = findPointer(0))
        at = {truncateToInt32(record->x), truncateToInt32(record->y)};
    // Below the cursor image rather than under it.
    if (GuiCursor* c = getCursor()) at.y = saturateInt32(int64_t(at.y) + c->extent.y - 10);
    hintPosition = at;
    showHint(hint, hintPosition);
}

void GuiCanvas::showHint(const TString& text, Point2I at) {
    if (text.isEmpty()) {
        removeHint();
        return;
    }
    if (!hintContainer) {
        GuiControl* textControl = richText().newHintText();
        // No rich text to show it with: no hint.
        if (!textControl) return;
        prepareHintControl(textControl, "GuiHintProfile");
        textControl->resize({5, 3}, {saturateInt32(int64_t(bounds.width) - 10), 8});
        auto* container = new GuiControl(TString());
        prepareHintControl(container, "GuiHintBackgroundProfile");
        container->addObject(textControl);
        addObject(container);
        hintText = textControl;
        hintContainer = container;
        hintTextShown = TString();
    } else if (!hintTextShown.isEmpty() && hintTextShown == text) {
        hintContainer->setVisible(true);
        return;
    }
    richText().setHintText(hintText, text);
    hintTextShown = text;
    const Point2I laidOut = richText().hintTextExtent(hintText);
    const Point2I extent{saturateInt32(int64_t(laidOut.x) + 10), saturateInt32(int64_t(laidOut.y) + 4)};
    at.x = fittedCoordinate(at.x, extent.x, bounds.width);
    at.y = fittedCoordinate(at.y, extent.y, bounds.height);
    hintContainer->resize(at, extent);
    hintContainer->setVisible(true);
    hintText->setVisible(true);
}

bool GuiCanvas::dropHintControls() {
    if (!hintContainer) return false;
    GuiControl* textControl = hintText;
    GuiControl* container = hintContainer;
    hintText = nullptr;
    hintContainer = nullptr;
    hintTextShown = TString();
    if (textControl) releaseHintControl(textControl);
    releaseHintControl(container);
    return true;
}

void GuiCanvas::removeHint() {
    // Refitting repaints the whole canvas: only worth it when a hint leaves the screen.
    if (dropHintControls()) fitToScreen();
}

bool GuiCanvas::isHintControl(GuiControl* control) const {
    return control && (control == hintContainer || control == hintText);
}

// --- file arrival ----------------------------------------------------------------------------------

bool GuiCanvas::onFileDownloaded(const TString& fileName) {
    bool changed = GuiControl::onFileDownloaded(fileName);
    if (hintContainer && hintContainer->onFileDownloaded(fileName)) {
        // Made again, so that the hint takes its new look and size; it shows what it showed.
        const TString shown = hintTextShown.isEmpty() ? hint : hintTextShown;
        removeHint();
        showHint(shown, hintPosition);
        changed = true;
    }
    if (GuiCursor* c = getCursor()) {
        if (c->onFileDownloaded(fileName)) changed = true;
    }
    // Closed context menus live outside every canvas tree, as named objects of the scripts.
    if (TScriptUniverse* universe = defaultUniverse()) {
        std::vector<GuiControl*> menus;
        if (const THashList* named = universe->variables) {
            named->forEachObject([&menus](THashListObject* object) {
                auto* menu = dynamic_cast<GuiControl*>(object);
                if (menu && isOfScriptClass(menu, "GuiContextMenuCtrl")) {
                    menu->pin();
                    menus.push_back(menu);
                }
            });
        }
        // Asked after the walk: a menu's answer may change the universe's table.
        for (GuiControl* menu : menus) {
            if (menu->onFileDownloaded(fileName)) {
                repaint(false);
                changed = true;
            }
            menu->unpin();
        }
    }
    return changed;
}

// --- dropped files ---------------------------------------------------------------------------------

namespace {

GuiControl* dropTarget(GuiControl* hit) {
    for (GuiControl* c = hit; c; c = c->parentControl) {
        if (c->acceptdropfiles) return c;
    }
    return nullptr;
}

// A dropped name a script may take as one path: not empty, bounded, without control bytes (a
// line feed would read as two names to a script that splits lines).
bool acceptableDroppedName(const TString& name) {
    if (name.isEmpty() || name.length() > GuiCanvas::kMaxDroppedNameBytes) return false;
    const char* bytes = name.text();
    for (int i = 0; i < name.length(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) < 32) return false;
    }
    return true;
}

}  // namespace

bool GuiCanvas::canDropFilesAt(Point2I p) {
    return dropTarget(findHitControl(p, -1, 0)) != nullptr;
}

void GuiCanvas::dropFiles(Point2I p, const TStringList& files) {
    if (files.count() == 0) return;
    GuiControl* target = dropTarget(findHitControl(p, -1, 0));
    if (!target) return;
    TKelnoVar* names = machineServices().newArrayVar(false);
    TKelnoVar* params = machineServices().newArrayVar(false);
    if (!names || !params) {
        delete names;
        delete params;
        return;
    }
    int refused = 0;
    for (int i = 0; i < files.count(); ++i) {
        const TString name = files.get(i);
        if (acceptableDroppedName(name)) {
            names->insertArrayCellString(-1, name);
        } else {
            ++refused;
        }
    }
    if (refused > 0) {
        logFailure("Left out " + TString(refused) +
                       " dropped file name(s): empty, longer than 4096 bytes or holding a control byte",
                   "gui");
    }
    // Nothing is left to drop.
    if (names->getArraySize() == 0) {
        delete names;
        delete params;
        return;
    }
    params->insertArrayCellFloat(-1, p.x);
    params->insertArrayCellFloat(-1, p.y);
    params->insertArrayCell(-1, names);
    target->pin();
    target->triggerEventParams("onDropFiles", params);
    target->unpin();
    delete params;
}

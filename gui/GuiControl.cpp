// GuiControl: construction, the tree, waking and sleeping, visibility, the profile.
#include "gui/GuiControl.h"

#include <cmath>
#include <typeinfo>

#include "base/FileSystem.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "script/TKelnoListArrayVar.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"

// Maintains the tree of controls and the state that depends on it: waking, visibility, focus,
// profile and style. addObject links and pins a child and wakes it if the parent is awake;
// removeObject puts it to sleep and undoes both. Waking and sleeping reach the children before the
// control itself, and a control counts as shown only if it and everything above it up to the root
// are awake and visible. The profile is read through a script variable, the style is inherited
// from the parent. The conversion here cuts off fractions and saturates, with 0 for a NaN.
int32_t truncateToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

namespace {

// Accepts either a profile stored under the name or a variable that refers to one; without a
// current universe there is nothing to find.
GuiControlProfile* namedProfile(const TString& profileName) {
    if (!currentUniverse) return nullptr;
    TKelnoVar* found = currentUniverse->findVar(profileName);
    if (!found) return nullptr;
    if (auto* profile = dynamic_cast<GuiControlProfile*>(found)) return profile;
    return dynamic_cast<GuiControlProfile*>(found->readObject());
}

}  // namespace

GuiControl::GuiControl(const TString& name) : TKelnoVar(name) {
    objectKind = objectNative;
    valueKind = valueObject;
    classTable = table();
    text = name;
    textValid = 1;
    // Scripts read the children through "controls", the child list itself; the variable is a
    // read-only native array, so only the tree operations below change the list.
    if (variables) ownVariables()->add(new TKelnoListArrayVar("controls", controls));
}

GuiControl::~GuiControl() {
    // Leaves the tree first, because removal triggers events and reads the style, which need the
    // control's members in place.
    removeFromParent();
    clearControls();
    profileLinkSeen = nullptr;
    delete profileVar;
    profileVar = nullptr;
    if (ownProfile) machineServices().releaseVar(ownProfile);
    ownProfile = nullptr;
    // Transitions and the cache: the copy, then every transition.
    releaseCachePanel();
    deleteAnimations();
    // No pointer record may keep naming this control.
    TList& canvases = canvasList();
    for (int i = 0; i < canvases.count(); ++i) {
        if (auto* canvas = static_cast<GuiCanvas*>(canvases.get(i))) canvas->forgetControl(this);
    }
    // The "controls" variable shows this list; it is deleted with the variables after the list
    // and lets go of its elements without touching them.
}

TKelnoVar* createGuiControl(const TString& name) {
    return new GuiControl(name);
}

// --- tree ------------------------------------------------------------------------------------

bool GuiControl::addObject(GuiControl* child) {
    if (!child || child == this) return false;
    // Already below this control at any depth, or this control below the child: refused.
    if (child->isDescendantOf(this)) return false;
    // Without this check the parents could form a ring, and loops that climb parentControl, such
    // as isDescendantOf, would never end.
    if (isDescendantOf(child)) return false;
    // Both styles are read before the links change, since an inherited style depends on the
    // parent.
    TGUIStyle* childStyle = child->getStyle();
    TGUIStyle* ownStyle = getStyle();
    child->removeFromParent();
    controls->add(child);
    child->parentControl = this;
    // This is the parent's hold on the child; removeObject gives it back.
    child->pin();
    child->onAdd();
    child->positionChanged();
    // Comes after onAdd, so scripts see onAdd before onWake.
    if (awake) child->wake();
    // Only a child that now takes on this control's style is told; one that keeps a style of its
    // own, or had the same one before, is not.
    if (childStyle != ownStyle && child->getStyle() == getStyle()) child->onStyleChanges();
    child->dirty = true;
    return true;
}

void GuiControl::removeObject(GuiControl* child) {
    if (!child || controls->indexOf(child) < 0) return;
    TGUIStyle* childStyle = child->getStyle();
    TGUIStyle* ownStyle = getStyle();
    // Must happen while the child is still linked: onSleep climbs the parents to learn whether the
    // child was shown and so has to send onHide.
    if (awake) child->sleep();
    child->onRemove();
    controls->remove(child);
    child->parentControl = nullptr;
    child->unpin();
    child->positionChanged();
    if (childStyle == ownStyle && child->getStyle() != getStyle()) child->onStyleChanges();
}

void GuiControl::removeFromParent() {
    if (!parentControl) return;
    // The area is marked for repainting now, because after the removal the root can no longer be
    // reached from here.
    if (isActuallyVisible() && screenRect.width > 0 && screenRect.height > 0) {
        if (GuiControl* root = getRenderRoot()) root->addUpdateRect(drawnRectGlobal());
    }
    GuiControl* oldParent = parentControl;
    // Kept alive across the removal: the parent's list was its only holder.
    pin();
    oldParent->removeObject(this);
    parentControl = nullptr;
    unpin();
}

void GuiControl::clearControls() {
    // Backwards, since each removal shortens the list. Null entries are skipped here and dropped
    // by the final clear.
    for (int i = controls->count() - 1; i >= 0; --i) {
        GuiControl* child = childAt(i);
        if (!child) continue;
        child->removeFromParent();
        machineServices().releaseVar(child);
    }
    controls->clear();
}

void GuiControl::bringToFront() {
    if (!parentControl) return;
    TList* siblings = parentControl->controls;
    // The end of the list is the front. The list is reordered directly, so no add or remove events
    // are sent and the parent's pin stays: from A, B, C, bringing A forward gives B, C, A.
    if (siblings->count() > 0 && siblings->get(siblings->count() - 1) == this) return;
    siblings->remove(this);
    siblings->add(this);
}

void GuiControl::pushToBack() {
    if (!parentControl) return;
    TList* siblings = parentControl->controls;
    // Index 0 is the back: from A, B, C, pushing C back gives C, A, B.
    if (siblings->get(0) == this) return;
    siblings->remove(this);
    siblings->insert(0, this);
}

void GuiControl::showTop() {
    // Shown before the focus moves, because setVisible clears the first responder when it changes
    // the flag.
    setVisible(true);
    bringToFront();
    if (GuiControl* first = findFirstTabControl()) first->makeFirstResponder();
}

bool GuiControl::isDescendantOf(GuiControl* other) {
    if (!other) return false;
    for (GuiControl* p = parentControl; p; p = p->parentControl) {
        if (p == other) return true;
    }
    return false;
}

bool GuiControl::isAncestorOf(GuiControl* c) {
    if (!c || c == this) return false;
    return c->isDescendantOf(this);
}

GuiControl* GuiControl::getRoot() {
    // This version never answers with the control itself, so a tree whose top does not name itself
    // as root yields null, and getRootCanvas null with it.
    return parentControl ? parentControl->getRoot() : nullptr;
}

GuiCanvas* GuiControl::getRootCanvas() {
    return dynamic_cast<GuiCanvas*>(getRoot());
}

void GuiControl::messageSiblings(int message) {
    if (!parentControl) return;
    for (int i = 0; i < parentControl->childCount(); ++i) {
        GuiControl* sibling = parentControl->childAt(i);
        if (sibling && sibling != this) sibling->onMessage(this, message);
    }
}

// --- lifecycle -----------------------------------------------------------------------------

void GuiControl::wake() {
    if (awake) return;
    // Children first, so that a control's onWake event finds its children already awake.
    for (int i = 0; i < childCount(); ++i) {
        GuiControl* child = childAt(i);
        if (child && !child->awake) child->wake();
    }
    onWake();
}

void GuiControl::sleep() {
    if (!awake) return;
    for (int i = 0; i < childCount(); ++i) {
        GuiControl* child = childAt(i);
        if (child && child->awake) child->sleep();
    }
    onSleep();
}

bool GuiControl::onWake() {
    if (awake) return false;
    if (!getProfile()) {
        // The profile's name comes from the class name up to "Ctrl": GuiTextCtrl looks for
        // GuiTextProfile. A class name without "Ctrl", or a profile that is not found, leads to
        // GuiDefaultProfile.
        const TString className = getObjectType();
        const int at = className.indexOf(TString("Ctrl"));
        if (at >= 0) {
            TString profileName = className.subString(0, at);
            profileName += "Profile";
            if (GuiControlProfile* found = namedProfile(profileName)) setProfile(found);
        }
        if (!getProfile()) {
            if (GuiControlProfile* fallback = namedProfile("GuiDefaultProfile")) setProfile(fallback);
        }
    }
    awake = true;
    // Direct children of the root keep their own layer; deeper controls take their parent's.
    if (parentControl && parentControl != getRoot()) layer = parentControl->layer;
    GuiCanvas* root = getRootCanvas();
    GuiControlProfile* profile = getProfile();
    if (root && root->cursorOn && profile && profile->focusOnShow) makeFirstResponder();
    if (profile) profile->getBitmapArrayCount();
    triggerEvent("onWake", "");
    // False for a child woken by its parent's wake, since the parent is not awake yet. The topmost
    // control woken passes onShow down instead, so the visible ones below it hear it once.
    if (isActuallyVisible()) onVisibilityChanged(true);
    return true;
}

void GuiControl::onSleep() {
    if (!awake) return;
    // Asked before awake is cleared, as afterwards the answer would be false. The children already
    // slept and sent their own onHide, so the call below does not reach them again.
    const bool wasShown = isActuallyVisible();
    clearFirstResponder();
    mouseUnlock();
    mouseOver = false;
    awake = false;
    if (wasShown) onVisibilityChanged(false);
}

bool GuiControl::isActuallyVisible() {
    for (GuiControl* c = this; c; c = c->parentControl) {
        if (!c->awake || !c->visible) return false;
        // Only a chain that ends at a root counts; a detached tree is not shown, whatever its
        // flags say.
        if (c->getRoot() == c) return true;
    }
    return false;
}

void GuiControl::setVisible(bool value) {
    if (visible == value) return;
    const bool wasShown = isActuallyVisible();
    // The old area is marked while the control still counts as shown.
    if (wasShown && screenRect.width > 0 && screenRect.height > 0) {
        if (GuiControl* root = getRenderRoot()) root->addUpdateRect(drawnRectGlobal());
    }
    dirty = true;
    visible = value;
    // True whenever the control is made visible, but on hiding only if it was really on screen.
    if (value != wasShown) clearFirstResponder();
    if (parentControl) parentControl->childResized(this);
    const bool nowShown = isActuallyVisible();
    // Under a hidden parent the flag changes without an event; onShow follows when the parent is
    // shown.
    if (nowShown != wasShown) onVisibilityChanged(nowShown);
}

void GuiControl::setVisibleFromScript(bool value) {
    setVisible(value);
    // A script's choice also ends running animations; setVisible called from code leaves them
    // alone.
    stopAnimations();
}

void GuiControl::setActive(bool value) {
    if (active == value) return;
    active = value;
    if (!value) clearFirstResponder();
    if (visible && awake) dirty = true;
}

// --- profile and style -------------------------------------------------------------------------

uint8_t GuiControl::findClassKind() {
    const std::type_info& type = typeid(*this);
    // Compares exact types: a class derived from GuiControl or GuiCanvas gives 3, not 1 or 2.
    classKind = type == typeid(GuiControl) ? 1 : type == typeid(GuiCanvas) ? 2 : 3;
    return classKind;
}

GuiControlProfile* GuiControl::readProfile() {
    // Forgotten first, so a read that finds no profile leaves no older one behind.
    profileLinkSeen = nullptr;
    profileSeen = nullptr;
    if (!profileVar) return nullptr;
    auto* profile = dynamic_cast<GuiControlProfile*>(profileVar->readObject());
    // Kept only for a profile that stands for itself: one that refers on is read afresh each time.
    if (profile && profileVar->valueKind == valueObject && profileVar->reference &&
        profileVar->reference->target == profile &&
        !(profile->valueKind == valueObject && profile->reference)) {
        profileLinkSeen = profileVar->reference;
        profileSeen = profile;
    }
    return profile;
}

void GuiControl::setProfile(GuiControlProfile* profile) {
    // With a private copy in use the early return is skipped: even the same profile has to replace
    // the copy.
    if (ownProfile) {
        machineServices().releaseVar(ownProfile);
        ownProfile = nullptr;
    } else if (getProfile() == profile) {
        return;
    }
    if (!profileVar) profileVar = new TKelnoVar(TString());
    profileVar->setReference(profile);
    // A new object may sit where a destroyed one was: what was read before is forgotten.
    profileLinkSeen = nullptr;
    profileSeen = nullptr;
    dirty = true;
}

void GuiControl::setUseOwnProfile(bool value) {
    if (value && !ownProfile) {
        // The copy starts from the shared profile, or from null if none is set. profileVar keeps
        // its reference, so switching back needs only the copy's release.
        auto* shared = profileVar ? dynamic_cast<GuiControlProfile*>(profileVar->readObject()) : nullptr;
        ownProfile = GuiControlProfile::privateCopyOf(shared);
    } else if (!value && ownProfile) {
        machineServices().releaseVar(ownProfile);
        ownProfile = nullptr;
        dirty = true;
    }
}

TGUIStyle* GuiControl::getStyle() {
    if (guiStyle) return guiStyle;
    // A style name without a file extension stops the inheritance: "dark" gives null here, while
    // "dark.txt" or an empty name falls through to the parent's style.
    if (!style.isEmpty() && getFileExtension(style).isEmpty()) return nullptr;
    return parentControl ? parentControl->getStyle() : nullptr;
}

void GuiControl::onStyleChanges() {
    dirty = true;
    refreshClientBounds();
    TGUIStyle* own = getStyle();
    for (int i = 0; i < childCount(); ++i) {
        GuiControl* child = childAt(i);
        // A child with a different style is skipped together with everything below it.
        if (child && child->getStyle() == own) child->onStyleChanges();
    }
    triggerEvent("onStyleChanges", "");
}

void GuiControl::setScriptAccessRestricted(bool value) {
    scriptAccessRestricted = value;
}

bool GuiControl::forceClipping() {
    return false;
}

void GuiControl::onMessage(GuiControl*, int) {}

void GuiControl::onAction() {
    if (active) triggerEvent("onAction", "");
}

void GuiControl::onDialogPush() {
    triggerEvent("onDialogPush", "");
}

void GuiControl::onDialogPop() {
    triggerEvent("onDialogPop", "");
}

void GuiControl::onAdd() {
    triggerEvent("onAdd", "");
    // The parent is tested after the event, which may have taken the control out again. Passing
    // the same extent as old and new lets the control adapt to its parent although no size
    // changed.
    if (parentControl) parentResized(parentControl->getExtent(), parentControl->getExtent());
}

void GuiControl::onRemove() {
    // Sent while the control is still linked, so a script can still reach its parent.
    triggerEvent("onRemove", "");
    clearFirstResponder();
}

void GuiControl::onVisibilityChanged(bool shown) {
    triggerEvent(shown ? "onShow" : "onHide", "");
    for (int i = 0; i < childCount(); ++i) {
        GuiControl* child = childAt(i);
        // A child that is hidden or asleep hears nothing, and neither does anything below it.
        if (child && child->awake && child->visible) child->onVisibilityChanged(shown);
    }
}

void GuiControl::onIdleTick() {
    for (int i = 0; i < childCount(); ++i) {
        // Neither awake nor visible is tested, so hidden and sleeping children get the tick too.
        if (GuiControl* child = childAt(i)) child->onIdleTick();
    }
}

void GuiControl::getScrollLineSizes(int& vertical, int& horizontal) {
    vertical = scrollliney;
    horizontal = scrolllinex;
}

Point2I GuiControl::requiredCacheSize() {
    return getExtent();
}

// GuiControl: the node of the GUI's control tree and the base of every control; at the same
// time a script object (native, referenced) whose class table is "GuiControl".
//
// A control has a parent and ordered children (index 0 drawn first), bounds in the parent's
// client area, a client area, a minimum extent and sizing modes, a profile, visibility,
// activity and the awake state, colour modulation, blinking, drag and edge-resize state, and
// the keyboard-focus chain (each ancestor's `firstresponder` names the focus owner).
//
// Ownership: a control owns its children (they are pinned while attached and released when the
// parent goes), its private profile and the variable that refers to its shared profile. The
// script variable "controls" shows the child list itself and is read-only to scripts: only the
// tree operations change children, so `parentControl` always matches.
//
// Layout arithmetic that combines positions and extents (relative sizing, x + width in hit
// tests and clamps) runs in 64 bits and saturates to the 32-bit range: scripts may set any
// position or extent.
//
// Drawing goes to the current drawing panel. Render roots collect dirty rectangles: the canvas,
// and a control that draws through its own off-screen copy (bitmapcache, or a flip or rotation
// under way; GuiControlCache.cpp). Show and hide transitions (TGUIAnimation) are stepped by the
// per-frame pass and draw the control while they run. Game thread only.
#pragma once

#include <cstdint>

#include "base/MathUtil.h"
#include "base/TList.h"
#include "base/TString.h"
#include "gui/GuiControlProfile.h"
#include "gui/GuiEvents.h"
#include "script/TKelnoVar.h"
#include "script/TKelnoVarLink.h"
#include "scriptlib/Geometry.h"
#include "scriptlib/TRegion.h"

class GuiCanvas;
class TGUIAnimation;
class TGUIStyle;
class TPanelInterface;
class TProperties;

// 64-bit results brought back into the 32-bit range (base's saturation, under the GUI's name).
inline int32_t saturateInt32(int64_t value) {
    return saturateInt64ToInt32(value);
}

// A double truncated towards zero into the 32-bit range (NaN as 0).
int32_t truncateToInt32(double value);

class GuiControl : public TKelnoVar {
public:
    explicit GuiControl(const TString& name = TString());
    ~GuiControl() override;

    // --- virtual operations, in their order --------------------------------------------------
    virtual Point2I requiredCacheSize();
    virtual Point2I getMinExtent();
    virtual void setMinExtent(Point2I extent);
    virtual Point2I getRequiredParentExtent(Point2I parentClientExtent);
    virtual void setVisible(bool value);
    virtual void onVisibilityChanged(bool shown);
    virtual void setFocused(bool value);
    virtual void showTop();
    virtual void getScrollLineSizes(int& vertical, int& horizontal);
    virtual bool addObject(GuiControl* child);
    virtual void removeObject(GuiControl* child);
    virtual void removeFromParent();
    virtual GuiControl* getRoot();
    virtual GuiControl* getRenderRoot();
    virtual Point2D clientToGlobal(Point2D p, bool applyScale, bool scaleInsideRenderRootOnly);
    virtual Point2D globalToClient(Point2D p, bool applyScale);
    virtual void resize(Point2I position, Point2I extent);
    virtual void resizeChildren(Point2I oldExtent, Point2I newExtent);
    virtual void childResized(GuiControl* child);
    virtual void parentResized(Point2I oldExtent, Point2I newExtent);
    virtual void positionChanged();
    virtual void updateClientBounds();
    virtual void onRender(Point2I offset);
    virtual void renderChildControls(Point2I offset);
    virtual void onAdd();
    virtual bool onWake();
    virtual void onSleep();
    virtual void onPreRender();
    virtual void onRemove();
    virtual bool pointInControl(Point2I global);
    virtual bool overlapsRect(RectI global);
    virtual int distanceToPoint(Point2I global);
    virtual GuiControl* findHitControl(Point2I point, int layer, int tolerance);
    virtual bool onInputEvent(const InputEvent& event);
    virtual void onMouseUp(const GuiEvent& event);
    virtual void onMouseDown(const GuiEvent& event);
    virtual void childMouseDown(const GuiEvent& event);
    virtual void onMouseMove(const GuiEvent& event);
    virtual void onMouseDragged(const GuiEvent& event);
    virtual void onMouseEnter(const GuiEvent& event);
    virtual void onMouseLeave(const GuiEvent& event);
    virtual bool onMouseWheelUp(const GuiEvent& event);
    virtual bool onMouseWheelDown(const GuiEvent& event);
    virtual void onRightMouseDown(const GuiEvent& event);
    virtual void onRightMouseUp(const GuiEvent& event);
    virtual void onRightMouseDragged(const GuiEvent& event);
    virtual GuiControl* findFirstTabControl();
    virtual GuiControl* findLastTabControl();
    virtual GuiControl* findPrevTabControl(GuiControl* from, bool start);
    virtual GuiControl* findNextTabControl(GuiControl* from, bool start);
    virtual void setFirstResponder(GuiControl* control);
    virtual void onBecomeFirstResponder();
    virtual void onLoseFirstResponder();
    virtual bool onFileDownloaded(const TString& fileName);
    virtual void onIdleTick();
    virtual bool onKeyDown(const GuiEvent& event);
    virtual bool onKeyUp(const GuiEvent& event);
    virtual bool onKeyRepeat(const GuiEvent& event);
    virtual bool acceleratorKeyDown(const GuiEvent& event);
    virtual bool acceleratorKeyUp(const GuiEvent& event);
    virtual void setProfile(GuiControlProfile* profile);
    virtual TGUIStyle* getStyle();
    virtual void onStyleChanges();
    virtual void setScriptAccessRestricted(bool value);
    virtual void onAction();
    virtual void onMessage(GuiControl* sender, int message);
    virtual void onDialogPush();
    virtual void onDialogPop();
    virtual bool forceClipping();
    // The text the user typed for this control after it asked for the keyboard (the platform
    // hands it over on a later frame); text-edit controls take it. Other controls ignore it.
    virtual void onVirtualKeyboardText(const TString& text) { (void)text; }

    // --- tree ---------------------------------------------------------------------------------
    void clearControls();
    void bringToFront();
    void pushToBack();
    // Whether other is a strict ancestor.
    bool isDescendantOf(GuiControl* other);
    // Whether this control is found walking up from c's parent.
    bool isAncestorOf(GuiControl* c);
    int childCount() const { return controls->count(); }
    GuiControl* childAt(int index) const { return static_cast<GuiControl*>(controls->get(index)); }
    GuiControl* getParent() const { return parentControl; }
    // The root as a canvas; null when the root is not one.
    GuiCanvas* getRootCanvas();
    void messageSiblings(int message);

    // --- lifecycle and visibility -------------------------------------------------------------
    void wake();
    void sleep();
    bool isActuallyVisible();
    void setActive(bool value);
    // setVisible, then stopAnimations: what scripts' "show", "hide" and "visible" do.
    void setVisibleFromScript(bool value);

    // --- profile ------------------------------------------------------------------------------
    // The private copy, else the object the profile reference names (null once it is gone).
    // Drawing and hit tests ask for every control: the answer read through the reference is
    // remembered with the link and the object it was read from, and used while the link still
    // names that object and the object is no reference itself.
    GuiControlProfile* getProfile() {
        if (ownProfile) return ownProfile;
        // The link stays while the reference holds it (only setProfile changes the reference);
        // its target turns null when the object is destroyed.
        if (profileLinkSeen) {
            const TKelnoVar* target = profileLinkSeen->target;
            if (target == profileSeen && !(target->valueKind == valueObject && target->reference))
                return profileSeen;
        }
        return readProfile();
    }
    void setUseOwnProfile(bool value);
    // --- skins (GuiControlProperties.cpp) -------------------------------------------------------
    // The style-name assignment of the "style" property: an ".ini" or ".uis" name takes the
    // registered skin (made and loaded on first use); a ".zip" or ".wba" archive the skin of its
    // first ".uis" member; anything else is remembered lower-cased without a style object.
    void setStyleName(const TString& value);
    // Remembers the style's name (empty for none), keeps the style and calls onStyleChanges.
    void setStyle(TGUIStyle* value);

    // --- show/hide transitions and the off-screen cache ------------------------------------
    // A new transition bound to the control (shown, dirty); null with 1000 held already.
    TGUIAnimation* createAnimation();
    // Deletes every transition; the cache goes too unless bitmapcache keeps it.
    void stopAnimations();
    bool isInAnimation() const { return animations != nullptr && animations->count() > 0; }
    // A held transition is a flip or a rotation.
    bool isIn3DAnimation() const;
    // The control draws through its own cache: bitmapcache is set or a 3D transition runs.
    bool isRenderRoot() const { return drawEffects != 0 && (bitmapcache || isIn3DAnimation()); }
    // The "bitmapcache" property: the cache goes at once unless a 3D transition still needs it.
    void setBitmapCache(bool value);
    void releaseCachePanel();
    // screenRect in canvas coordinates: a control drawn into an off-screen copy recorded it in
    // the copy's pixels, which lie at the caching control's global origin.
    RectD drawnRectGlobal();

    // --- layout and coordinates ---------------------------------------------------------------
    Point2I getPosition() const { return {bounds.x, bounds.y}; }
    Point2I getExtent() const { return {bounds.width, bounds.height}; }
    Point2I getClientExtent() const { return {clientBounds.width, clientBounds.height}; }
    void refreshClientBounds();
    Point2D globalToLocal(Point2D p, bool applyScale);
    Point2D localToGlobal(Point2D p, bool applyScale, bool scaleInsideRenderRootOnly);
    bool isPointerOver();
    GuiControl* findControlInRect(RectI global);
    void setSizing(int horizontal, int vertical);

    // --- invalidation and drawing -----------------------------------------------------------
    void repaint(bool now);
    void invalidateRect(RectD local, bool force);
    // On a render root (the canvas): a rectangle in global coordinates.
    void addUpdateRect(RectD global);
    void frameUpdate(bool checkDirty);
    void renderWithEffects(Point2I offset);
    // Hands over the collected rectangles and leaves the region empty.
    TRegion takeUpdateRects();
    const TRegion& getUpdateRegion() const { return updateRegion; }

    // --- text and bitmap borders (GuiControlText.cpp) -----------------------------------------
    // Captions and frames on the current drawing panel, in the profile's font and bitmap. Texts
    // are drawn in colour effect mode 1; colours are bytes turned into 0..1 floats.
    // A run of characters at a point, with the profile's text shadow when it has one. Nothing
    // without a profile or characters, or for a count below 1.
    void drawText(GuiControlProfile* profile, Point2I point, const uint8_t* characters, int count,
                  ColorI colour);
    void drawTextString(GuiControlProfile* profile, Point2I point, const TString& text, ColorI colour);
    // The text placed in the box (origin, extent) by the profile's `justify`, centred vertically.
    // With accelerator, the first "&" that is not the last character is left out and the
    // character after it underlined.
    void drawJustifiedText(GuiControlProfile* profile, Point2I origin, Point2I extent, const TString& text,
                           ColorI colour, bool accelerator);
    // A frame from the pieces of the profile's bitmap array, from piece `base` on: nine pieces
    // (corners, edges and a centre) or eight (no centre). Nothing when the array is too short.
    void drawBitmapBorder(RectI rect, int base, bool drawFrame, bool drawCentre, bool ninePieces);

    // --- input, drag and focus ----------------------------------------------------------------
    void startDrag();
    void makeFirstResponder();
    void clearFirstResponder();
    bool isFirstResponder();
    void triggerMouseEvent(const char* eventName, const GuiEvent& event);
    bool isMouseLocked(int pointerId);
    void mouseLock(int pointerId);
    void mouseUnlock();
    // The profile sound, panned by the event's x across the control (clamped to -1..1).
    void playSound(const TString& soundName, const GuiEvent* event);

    // Draws the visible, awake children with their positions counted from (originX, originY) on
    // the canvas, within the current clip cut to `area`: each child clipped to its bounds when it
    // and this control ask for it, children wholly outside skipped; the clip found is set back.
    // renderChildControls draws them so in the client area; containers that shift their children
    // (scrolling) give their own origin and area.
    void renderChildrenAt(int64_t originX, int64_t originY, const RectD& area);

    // The script table; made on first use, lives as long as the process.
    static TProperties* table();

    // --- fields ---------------------------------------------------------------------------------
    // Every frame walks the whole tree twice (the pass, then drawing) and hit tests walk it
    // too, so what those walks read sits together right after the base's fields: 128 bytes from
    // `visible` to `controls`, then `screenRect`, which drawing writes. Scattered, these fields
    // cost several cache misses per control and frame. (Aligning the class to cache lines was
    // measured slower: the aligned allocations spread the controls further apart.)
    bool visible = true;
    bool awake = false;
    bool active = true;
    bool dirty = false;
    bool cliptobounds = true;
    bool clipchildren = true;
    bool flickering = false;
    // Transitions and the cache: kDrawCached while bitmapcache is set, kDrawTransitions while
    // transitions are held. Kept beside the other flags the walks read, so a plain control
    // answers both walks' question with this one byte.
    uint8_t drawEffects = 0;

private:
    // What typeid tells of this control, found on first use: 1 a plain GuiControl, 2 a
    // canvas, 3 any other class (0 not yet known).
    uint8_t classKind = 0;

public:
    RectI bounds{0, 0, 64, 64};
    RectI clientBounds{0, 0, 64, 64};
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
    float alpha = 1.0f;
    int32_t mode = 1;
    GuiControlProfile* ownProfile = nullptr;

private:
    // What getProfile read through the reference last (see there); null when nothing is kept.
    TKelnoVarLink* profileLinkSeen = nullptr;
    GuiControlProfile* profileSeen = nullptr;
    // The children; `controls` points here.
    TList childList;

public:
    // GuiControl* children in drawing order; owned.
    TList* const controls = &childList;
    RectD screenRect;
    GuiControl* parentControl = nullptr;
    int32_t areaclickpriority = 0;
    // Beside areaclickpriority, which hit tests read with it; its place in the block above
    // went to drawEffects, so the block keeps its size.
    int32_t layer = 0;
    TKelnoVar* profileVar = nullptr;

    TGUIStyle* guiStyle = nullptr;
    TString style;
    TRegion updateRegion;
    bool scriptAccessRestricted = false;
    // Whether the script function addcontrol may place the control on the screen; controls that
    // place themselves (the context menus, pushed as dialogs when opened) clear it.
    bool addableFlag = true;
    // Set through setBitmapCache, which keeps drawEffects in step.
    bool bitmapcache = false;

    // --- show/hide transitions and the off-screen cache (fields) ----------------------------
    static constexpr uint8_t kDrawCached = 1;
    static constexpr uint8_t kDrawTransitions = 2;
    static constexpr int kMaxAnimations = 1000;
    // The off-screen copy (owned), made by the first drawing through the cache, at
    // cacheExtent (requiredCacheSize, capped as the panel was made).
    TPanelInterface* cachePanel = nullptr;
    Point2I cacheExtent;
    // TGUIAnimation* transitions (owned, pinned); null until the first one.
    TList* animations = nullptr;
    bool editing = false;
    bool canMove = false;
    bool clipMove = true;
    bool canResize = false;
    bool resizeWidth = true;
    bool resizeHeight = true;
    bool mouseOver = false;
    bool dragging = false;
    int32_t resizeModeX = 0;
    int32_t resizeModeY = 0;
    int32_t resizeEdgeX = 10;
    int32_t resizeEdgeY = 10;
    int32_t dragBarHeight = 0;
    Point2I dragStartPoint;
    int32_t scrolllinex = 30;
    int32_t scrollliney = 10;
    bool acceptdropfiles = false;
    RectI dragStartBounds{0, 0, 64, 64};
    Point2I minExtent{8, 8};
    int32_t horizSizing = 0;
    int32_t vertSizing = 0;
    float flickertime = 1.0f;
    float flickerbasetime = 0.0f;
    TString hint;
    bool showHint = true;
    float hinttime = 0.5f;
    GuiControl* firstresponder = nullptr;

private:
    struct HitSearch;
    bool isHintControlOfRoot();
    uint8_t getClassKind() { return classKind != 0 ? classKind : findClassKind(); }
    uint8_t findClassKind();
    // findHitControl's walk over the children, topmost first. `plain`: every control from this
    // one up to the top converts coordinates by offsets alone, and `client` is the point in this
    // control's client area; plain GuiControl children are then searched without asking the
    // tree for their coordinates again.
    GuiControl* findHitChild(const HitSearch& search, int hitLayer, bool plain, Point2D client);
    // findHitControl of a plain GuiControl below a plain chain, with the point in its own
    // coordinates.
    GuiControl* findHitPlain(const HitSearch& search, Point2D local);
    // getProfile's full read through the reference; remembers what it found.
    GuiControlProfile* readProfile();
    // Transitions and the cache: steps the transitions, drops the ended ones and the cache
    // nothing needs any more (the per-frame pass).
    void stepAnimations();
    // Draws through the off-screen copy, refreshing the collected rectangles first.
    void renderThroughCache(Point2I offset);
    void deleteAnimations();
};

// The creator of the type name "GuiControl".
TKelnoVar* createGuiControl(const TString& name);
// Registers the class table and the creator; installGuiCore() calls it once.
void registerGuiControl();

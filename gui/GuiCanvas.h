// GuiCanvas: the root control of one window. Its children are the content control (child 0)
// and the dialogs stacked above it in ascending layers. It owns its window and its pointer
// records (at most 8), dispatches input (processInputEvent), moves the keyboard focus (Tab),
// runs the per-frame step (processTimer) and paints the dirty part of the window (renderFrame).
//
// Every live canvas is in canvasList(); the first one made is the main canvas. A canvas is its
// own root and render root and is always awake. It draws the cursor image (a small red square
// without one) when the host lets it, shows hints (GuiCanvasHints.cpp: a rich-text control in a
// frame, both its own children) and hands dropped files to the control that accepts them.
// Game thread only.
#pragma once

#include <cstdint>

#include "gui/GuiControl.h"
#include "gui/GuiEvents.h"
#include "vm/TVarHandle.h"

class GuiCursor;
class TScriptUniverse;
class TStringList;
class TWindow;

class GuiCanvas : public GuiControl {
public:
    static constexpr int kMaxPointers = 8;

    // Takes ownership of the window (may be null).
    explicit GuiCanvas(TWindow* window);
    ~GuiCanvas() override;

    GuiControl* getRoot() override;
    GuiControl* getRenderRoot() override;
    void setFirstResponder(GuiControl* control) override;
    bool onFileDownloaded(const TString& fileName) override;

    // null: the main canvas; otherwise the first canvas of that window, or null.
    static GuiCanvas* getCanvasForWindow(TWindow* window);

    // --- dialogs and content ------------------------------------------------------------------
    void pushDialog(GuiControl* dialog, int layer);
    void popDialog(GuiControl* dialog);
    void popDialogLayer(int layer);
    GuiControl* findDialog(int layer);
    GuiControl* getContentControl();
    void setContentControl(GuiControl* content);
    void resizeModalChildren();
    void fitToScreen();
    // A platform window's close request: the first window control among the children is shown or
    // hidden with the flag (its class hides it, or releases it when it is destroyed on hiding).
    void closeFirstWindowControl(bool flag);
    void setCursorVisible(bool on);
    // The cursor image, held weakly (the cursor lives as long as the GUI); null when none was set
    // or it has gone.
    GuiCursor* getCursor() const;
    void setCursor(GuiCursor* cursor);

    // --- pointer records ------------------------------------------------------------------------
    GuiCanvasPointer* getPointer(int id);
    // The pointer's record; null when there is none (nothing is made, unlike getPointer).
    GuiCanvasPointer* findPointer(int id) const;
    bool isMouseDown(int id);
    bool isRightMouseDown(int id);
    Point2I getPointerPosition(int id);
    void setPointerPosition(int id, Point2I p);
    void forgetControl(GuiControl* control);
    void mouseLock(int id, GuiControl* control);
    void mouseUnlock(int id, GuiControl* control);
    bool isHintControl(GuiControl* control) const;
    int pointerCount() const { return pointers->count(); }
    GuiCanvasPointer* pointerAt(int index) const {
        return static_cast<GuiCanvasPointer*>(pointers->get(index));
    }

    // --- dispatch ---------------------------------------------------------------------------------
    bool processInputEvent(const InputEvent* event);
    void processMouseDown(const GuiEvent& event);
    void processMouseUp(const GuiEvent& event);
    void processRightMouseDown(const GuiEvent& event);
    void processRightMouseUp(const GuiEvent& event);
    void processMouseMove(const GuiEvent& event);
    void processMouseDragged(const GuiEvent& event);
    void processRightMouseDragged(const GuiEvent& event);
    void processMouseWheelUp(const GuiEvent& event);
    void processMouseWheelDown(const GuiEvent& event);
    void updateHover(const GuiEvent& event);
    void updateLockedHover(const GuiEvent& event);
    void refreshHover();
    void mouseEnterControl(GuiControl* control, const GuiEvent& event);
    void mouseLeaveControl(GuiControl* control, const GuiEvent& event);
    void movePointerTo(Point2I p, uint8_t modifiers);
    void tabNext();
    void tabPrev();

    // --- frame ------------------------------------------------------------------------------------
    void processTimer();
    void renderFrame();

    // --- hints, cursor, drops ---------------------------------------------------------------------
    // A hint requested by a control for a part of itself (list rows, tabs, links): it shows once
    // the pointer has rested `delay` seconds. Empty text asks nothing.
    void setHint(const TString& text, float delay);
    // Shows the text at once at the point, moved so that the hint fits the canvas; empty text
    // removes the hint. Without the rich-text slots no hint appears.
    void showHint(const TString& text, Point2I at);
    // Takes the hint off the canvas; the canvas is refitted (and so repainted) when there was one.
    void removeHint();
    // The hint timer, once per frame: shows a pending hint when its delay has passed.
    void updateHint();
    // Some control from the one at the point up to the canvas accepts dropped files.
    bool canDropFilesAt(Point2I p);
    // Raises "onDropFiles" with [x, y, [names]] on that control. Each name is one element; names
    // that are empty, longer than kMaxDroppedNameBytes or hold a control byte are left out.
    void dropFiles(Point2I p, const TStringList& files);
    static constexpr int kMaxDroppedNameBytes = 4096;

    // The hint on screen: a frame (child of the canvas) around the rich-text control. Both are
    // made and owned by the canvas and pinned by it; null exactly when no hint exists.
    GuiControl* hintContainer = nullptr;
    GuiControl* hintText = nullptr;
    // When the pending hint was asked for (absolute seconds); 0: none pending.
    double hintRequestTime = 0;
    // Seconds a requested hint waits; the last request's delay.
    float hintDelay = 0;
    // Where the hint was last placed.
    Point2I hintPosition;

    // The cursor drawn by the last frame, held weakly like the cursor; null when none was drawn or
    // it has gone.
    GuiCursor* getLastCursor() const;
    // Adds to the update region the area of the last frame's cursor image (when one was drawn)
    // and that of `current` at `at` (unless the host hides the cursor): renderFrame's first steps.
    void addCursorRects(Point2I drawnAt, Point2I at, bool hidden, GuiCursor* current);
    TVarHandle lastCursorLink;

    bool cursorOn = true;
    bool cursorDrawn = false;
    TWindow* window = nullptr;
    bool quitOnDialogPop = false;
    // GuiCanvasPointer*; owned.
    TList* pointers = nullptr;
    TVarHandle cursorLink;

private:
    // Runs `deliver` on the pointer's target (locked control, else the control under it).
    template <typename Deliver>
    void deliverToTarget(const GuiEvent& event, bool lockedMotion, Deliver deliver);
    bool processPointerEvent(const InputEvent& event);
    bool processKeyEvent(const InputEvent& event);
    GuiEvent pointerEventAt(GuiCanvasPointer* record) const;
    // Releases the hint controls; whether there were any.
    bool dropHintControls();
    // The text the hint control was last given.
    TString hintTextShown;
};

// Every live canvas (GuiCanvas*), in creation order.
TList& canvasList();
GuiCanvas* mainCanvas();
GuiCanvas* lastInputCanvas();
// Set by pointer input; null when that canvas goes.
void setLastInputCanvas(GuiCanvas* canvas);
// The first script universe, which hears the canvas events; null before there is one.
TScriptUniverse* defaultUniverse();

// Registers "pushDialog", "popDialog", "isCursorOn", "cursorOn", "cursorOff" and
// "setContentControl"; installGuiCore() calls it once.
void registerCanvasFunctions();

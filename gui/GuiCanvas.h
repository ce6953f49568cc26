// GuiCanvas: the root control of one window. Its children are the content control (child 0)
// and the dialogs stacked above it in ascending layers. It owns its window and its pointer
// records (at most 8), dispatches input (processInputEvent), moves the keyboard focus (Tab),
// runs the per-frame step (processTimer) and paints the dirty part of the window (renderFrame).
//
// Every live canvas is in canvasList(); the first one made is the main canvas. A canvas is its
// own root and render root and is always awake. Hints and the cursor image come later: the
// cursor is drawn as a small red square when the host lets the canvas draw one. Game thread only.
#pragma once

#include <cstdint>

#include "gui/GuiControl.h"
#include "gui/GuiEvents.h"
#include "vm/TVarHandle.h"

class GuiCursor;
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
    void setCursorVisible(bool on);
    // The cursor image, held weakly (the cursor lives as long as the GUI); null when none was set
    // or it has gone.
    GuiCursor* getCursor() const;
    void setCursor(GuiCursor* cursor);

    // --- pointer records ------------------------------------------------------------------------
    GuiCanvasPointer* getPointer(int id);
    bool isMouseDown(int id);
    bool isRightMouseDown(int id);
    Point2I getPointerPosition(int id);
    void setPointerPosition(int id, Point2I p);
    void forgetControl(GuiControl* control);
    void mouseLock(int id, GuiControl* control);
    void mouseUnlock(int id, GuiControl* control);
    bool isHintControl(GuiControl* control) const;
    int pointerCount() const { return pointers->count(); }
    GuiCanvasPointer* pointerAt(int index) const { return static_cast<GuiCanvasPointer*>(pointers->get(index)); }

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
};

// Every live canvas (GuiCanvas*), in creation order.
TList& canvasList();
GuiCanvas* mainCanvas();
GuiCanvas* lastInputCanvas();
// Set by pointer input; null when that canvas goes.
void setLastInputCanvas(GuiCanvas* canvas);

// Registers "pushDialog", "popDialog", "isCursorOn", "cursorOn", "cursorOff" and
// "setContentControl"; installGuiCore() calls it once.
void registerCanvasFunctions();

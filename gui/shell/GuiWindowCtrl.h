// GuiWindowCtrl: the movable, resizable window every scripted dialog is built in. A GuiTextCtrl
// whose text is the title.
//
// The window has a title bar with up to three title buttons (close, minimise, maximise), moves
// by its title bar, resizes by its edges, maximises on a double click of the title, parks in a
// slot along its parent's bottom while minimised, follows its parent's size while maximised,
// can hand its close to scripts ("onCloseQuery") or be destroyed when hidden, and keeps tab
// navigation inside itself. Among the children of one parent the last is drawn on top; the
// topmost visible window is the active one, and Ctrl+Tab cycles through them.
//
// State, input and layout live in GuiWindowCtrl.cpp; the frame drawing (the plain frame from the
// profile's bitmap array, the skinned frame from the skin's window parts and title buttons) in
// GuiWindowFrame.cpp. The skinned frame decides the title-bar height and the title-button
// rectangles while it draws; without a skin layoutTitleButtons places them from the pieces.
//
// Positions, extents and skin numbers come from scripts and skin files: arithmetic on them
// saturates. Game thread only.
#pragma once

#include <cstdint>

#include "gui/controls/GuiTextCtrl.h"
#include "scriptlib/Geometry.h"

class TGUIStyle;

class GuiWindowCtrl : public GuiTextCtrl {
public:
    explicit GuiWindowCtrl(const TString& name = TString());
    ~GuiWindowCtrl() override;

    // --- GuiControl and GuiTextCtrl overrides -------------------------------------------------
    Point2I getMinExtent() override;
    void setMinExtent(Point2I extent) override;
    // Hiding with destroyOnHide takes the window off its parent at once and leaves its deletion
    // to the next script tick: the input event or script call that hid it may still hold it.
    void setVisible(bool value) override;
    void showTop() override;
    void removeFromParent() override;
    void resize(Point2I position, Point2I extent) override;
    void resizeChildren(Point2I oldExtent, Point2I newExtent) override;
    void parentResized(Point2I oldExtent, Point2I newExtent) override;
    void updateClientBounds() override;
    void onRender(Point2I offset) override;  // GuiWindowFrame.cpp
    void onAdd() override;
    GuiControl* findHitControl(Point2I point, int layer, int tolerance) override;
    void onMouseUp(const GuiEvent& event) override;
    void onMouseDown(const GuiEvent& event) override;
    void childMouseDown(const GuiEvent& event) override;
    void onMouseMove(const GuiEvent& event) override;
    void onMouseDragged(const GuiEvent& event) override;
    GuiControl* findFirstTabControl() override;
    GuiControl* findPrevTabControl(GuiControl* from, bool start) override;
    GuiControl* findNextTabControl(GuiControl* from, bool start) override;
    bool onKeyDown(const GuiEvent& event) override;
    bool acceleratorKeyDown(const GuiEvent& event) override;
    bool acceleratorKeyUp(const GuiEvent& event) override;
    void setText(const TString& value) override;

    // --- state, stacking and layout (GuiWindowCtrl.cpp) ---------------------------------------
    // Brings the window to the top of its siblings and gives it the keyboard focus.
    void activate();
    // The topmost visible, active window among the parent's children (itself without a parent
    // or when none qualifies) is this one.
    bool isActiveWindow();
    void toggleMaximize();
    void toggleMinimize();
    // 98 wide; dragBarHeight high, plus piece 21's height with 23 or more pieces.
    Point2I getMinimizedExtent();
    void setClientRelative(bool value);
    // No platform window is given here: under a canvas the flag falls back to false.
    void setIsExternal(bool value);
    // Places the three button rectangles from the profile's bitmap array; nothing with a skin,
    // without a profile or with fewer than 23 pieces.
    void layoutTitleButtons();
    // The client rectangle inside the frame, window-local.
    RectI computeClientRect();
    // The state bits reported to a platform window while isexternal: bit 0 maximized, 1
    // minimized, 2 canClose, 3 canMinimize, 4 canMaximize.
    uint32_t stateBits() const;
    // While isexternal: the state bits to the root canvas's platform window.
    void reportStateBits();

    // --- frame drawing (GuiWindowFrame.cpp) -------------------------------------------------
    void drawPlainFrame(Point2I offset);
    void drawSkinnedFrame(RectI outer);
    void drawSkinFrameParts(RectI outer, RectI client, bool active);
    void drawSkinTitleButtons(RectI outer, RectI captionBox, bool active);

    // The script table ("GuiWindowCtrl" on "GuiTextCtrl"); made on first use, never destroyed.
    static TProperties* table();

    // Pieces of the plain frame's bitmap array.
    static constexpr int kPieceClose = 0;
    static constexpr int kPieceMaximize = 3;
    static constexpr int kPieceRestore = 6;
    static constexpr int kPieceMinimize = 9;
    static constexpr int kPieceActiveTitle = 12;
    static constexpr int kPieceInactiveTitle = 15;
    static constexpr int kPieceLeftEdge = 18;
    static constexpr int kPieceRightEdge = 19;
    static constexpr int kPieceBottomLeft = 20;
    static constexpr int kPieceBottom = 21;
    static constexpr int kPieceBottomRight = 22;
    static constexpr int kPieceBackground = 23;
    // The frame needs this many pieces; the background piece is the one after them.
    static constexpr int kFramePieces = 23;
    static constexpr int kMinimizedWidth = 98;
    static constexpr int kMinimizedSlots = 32;

    // --- fields, in their order ---------------------------------------------------------------
    bool closePressed = false;
    bool minimizePressed = false;
    bool maximizePressed = false;
    RectI restoreBounds{0, 0, 0, 0};
    RectI closeButtonRect{80, 2, 16, 16};
    RectI minimizeButtonRect{44, 2, 16, 16};
    RectI maximizeButtonRect{62, 2, 16, 16};
    int32_t minimizedSlot = -1;
    // The client extent from before the first parent resize while minimised; x < 0: none.
    Point2I deferredChildExtent{-1, -1};
    bool isexternal = false;
    bool canClose = true;
    bool canMinimize = true;
    bool canMaximize = true;
    bool closeQuery = false;
    bool destroyOnHide = false;
    bool tile = true;
    bool minimized = false;
    bool maximized = false;
    bool clientrelative = false;

private:
    // Grows the window in place by what the client extent lacks of minExtent.
    void growToClientMinimum(Point2I client);
    // Back to restoreBounds' extent, its position kept inside the parent's client extent.
    void restoreInto(Point2I parentExtent);
    // Clears minimized and the hint the title gave.
    void leaveMinimized();
    // setVisible(false) with destroyOnHide: hidden and detached now, deleted by the next tick.
    void releaseAfterInput();
    // A canvas point in window coordinates.
    Point2I localPoint(Point2I global);
    // The edges a press at the window-local point resizes (resizeModeX, resizeModeY).
    void chooseResizeEdges(Point2I local);
    // Clears the shared marker of the forward or backward tab search.
    void restartTabSearch(bool forward);
};

// The creator of the type name "GuiWindowCtrl".
TKelnoVar* createGuiWindowCtrl(const TString& name);
// Registers the script class "GuiWindowCtrl" with its creator.
void registerGuiWindowCtrl();

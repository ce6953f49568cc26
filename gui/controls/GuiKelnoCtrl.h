// GuiKelnoCtrl: the control the game is played in, the seam between the GUI tree and the world.
//
// Life: the first world-view control made creates the game object (WorldViewGame::createGame,
// gui/controls/hooks.h);
// any world-view control that goes deletes it, so a second control shares the game while both
// live and behaves as a plain control once the game is gone. Every constructor makes the new
// control the current world view (SettingsWorldView::worldView2D, the area the local
// players' views fill and the parent of script-added controls); when that control goes, the
// most recently made live world-view control takes its place, or none.
//
// Every frame the canvas's pass (onPreRender) turns each local player's world dirty rectangles
// into invalidations of the control, and the render pass draws the world (WorldViewGame::draw),
// then the children over it; the control draws no background or border of its own. In hosted mode
// (another program draws the world) it draws nothing, not even its children.
//
// Input: pointer buttons, the wheel and keys go to the world first (WorldViewGame) and, for most
// of them, to the inherited handling too; right buttons go to the world only.
// Function keys are left to the top of the tree, which hands them to the world once.
//
// GuiKelno3DCtrl is the hosted world's variant, a class of its own for its start script; no
// separate 3D world-view reference is kept. Game thread only.
#pragma once

#include "gui/GuiControl.h"

class TProperties;

class GuiKelnoCtrl : public GuiControl {
public:
    explicit GuiKelnoCtrl(const TString& name = TString());
    ~GuiKelnoCtrl() override;

    void resize(Point2I position, Point2I extent) override;
    void onRender(Point2I offset) override;
    bool onWake() override;
    void onPreRender() override;
    bool onInputEvent(const InputEvent& event) override;
    void onMouseUp(const GuiEvent& event) override;
    void onMouseDown(const GuiEvent& event) override;
    void onMouseMove(const GuiEvent& event) override;
    bool onMouseWheelUp(const GuiEvent& event) override;
    bool onMouseWheelDown(const GuiEvent& event) override;
    void onRightMouseDown(const GuiEvent& event) override;
    void onRightMouseUp(const GuiEvent& event) override;
    bool onKeyDown(const GuiEvent& event) override;
    bool onKeyUp(const GuiEvent& event) override;

    // The script table: the class and parent names only. Made on first use, never destroyed.
    static TProperties* table();

private:
    // Waking inside a tree that wakes with it (children wake before their parent) cannot hand
    // the focus up a chain whose parents are still asleep; the next per-frame pass takes it
    // then, unless another control has got it meanwhile.
    void takePendingFocus();

    bool focusPending = false;
};

class GuiKelno3DCtrl : public GuiKelnoCtrl {
public:
    explicit GuiKelno3DCtrl(const TString& name = TString());

    static TProperties* table();
};

// The current world-view control; null while none lives.
GuiKelnoCtrl* currentWorldViewControl();
// Whether the current world-view control (either class) exists and is awake: while it is, the
// player's frame runs the scripts, not the session's frame.
bool worldViewAwake();

// The creators of the type names "GuiKelnoCtrl" and "GuiKelno3DCtrl". The script machine calls
// them only for protected scripts.
TKelnoVar* createGuiKelnoCtrl(const TString& name);
TKelnoVar* createGuiKelno3DCtrl(const TString& name);

// Registers the script classes "GuiKelnoCtrl" and "GuiKelno3DCtrl" with their creators.
void registerWorldViewControls();

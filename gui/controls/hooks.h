// What the controls need of the folders built later above them: one seam (base/Seam.h) per
// provider. Game thread only.
//
// ContextLists (gui/shell, installGuiShell()): the list inside every context menu. The menu frames
// it and reports its rows; the list itself (a text list on GuiArrayCtrl) calls the menu's close
// and onRowSelected. Without it the menu opens as its frame alone and closes with "onCancel".
//
// WorldViewGame (session/, installSession()): where the world-view controls hand the game's life,
// drawing and input. Without it a world-view control is a control without a game.
#pragma once

#include <cstdint>

#include "base/Seam.h"
#include "base/TString.h"

class GuiArrayCtrl;
class GuiContextMenuCtrl;
class TGame;
class TProperties;
struct WorldViewKeyEvent;

class ContextLists {
public:
    virtual ~ContextLists() = default;
    // A new one-column list of text rows with the empty name, belonging to `menu`. Default: null.
    virtual GuiArrayCtrl* newList(GuiContextMenuCtrl* menu) { return nullptr; }
    // The number of rows, a row's entry id and its text, of a list (null: none). Default: 0, 0,
    // empty.
    virtual int32_t rowCount(GuiArrayCtrl* list) { return 0; }
    virtual int32_t rowId(GuiArrayCtrl* list, int32_t row) { return 0; }
    virtual TString rowText(GuiArrayCtrl* list, int32_t row) { return {}; }
    // The list's flag that makes its cells span its parent's inner width. Default: nothing.
    virtual void setFitWidth(GuiArrayCtrl* list, bool value) {}
    // The table whose own entries the menu's table lists after its own. Default: null.
    virtual TProperties* listTable() { return nullptr; }
};
inline ContextLists& contextLists() {
    return Seam<ContextLists>::get();
}

class WorldViewGame {
public:
    virtual ~WorldViewGame() = default;
    // A world-view control was made: the game object is made unless one exists. Default: nothing.
    virtual void createGame() {}
    // A world-view control goes: the game object goes with it. Default: nothing.
    virtual void deleteGame() {}
    // Draws the world of the game. Default: nothing.
    virtual void draw(TGame* game) {}
    // A pointer button over the world; button: 0 left, 1 middle, 2 right. Default: nothing.
    virtual void mouseButton(int button, bool down, int clickCount, int modifiers) {}
    // The wheel over the world; up counts up in the world's wheel counter. Default: nothing.
    virtual void mouseWheel(bool up) {}
    // The pointer moved over the world: the maps' hint follows it. Default: nothing.
    virtual void updateMapTooltip(TGame* game) {}
    // A key released over the world; whether the world took it. Default: false.
    virtual bool keyUp(const WorldViewKeyEvent& event) { return false; }
};
inline WorldViewGame& worldViewGame() {
    return Seam<WorldViewGame>::get();
}

// GuiKelnoCtrl: the control the game is played in. (Placeholder: its owner fills it.)
#pragma once

// Registers the script classes "GuiKelnoCtrl" and "GuiKelno3DCtrl" with their creators and fills
// the world-view entries of the hook tables.
void registerWorldViewControls();

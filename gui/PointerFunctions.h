// The global script functions and variables of the main canvas's pointer that the GUI core
// answers: setcursor2, addcontrol, leftmousebutton(global) and rightmousebutton(global).
// installGuiCore registers them once. Game thread only.
#pragma once

// Whether the left (or right) button of the main canvas's first pointer is down; false without
// a main canvas.
bool isMouseButtonDown(bool right);

void registerPointerFunctions();

// The global script functions and variables over the local player's game keys and view: keydown,
// keydownglobal, keydown2, keydown2global, mousescreenx, mousescreeny, focusx, focusy, isfocused,
// setfocus, resetfocus, screenx, screeny, screenwidth, screenheight, scriptedcontrols and
// scriptedplayerlist. installPlayer registers them once. Game thread only.
#pragma once

void registerViewFunctions();

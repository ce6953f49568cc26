// The four engine-wide steps of every frame of the game thread, which the platform's frame
// function calls after pacing and input:
//
//   engineUpdate(); runCanvasTimers();
//   when the main canvas has something to redraw: RenderGUI(); present; endFrame(50);
//
// and the release of every cached image, font and sound on request. Game thread only.
#pragma once

// Frames that reached endFrame.
extern int endFrameCounter;

// Runs the script universes, unless a world-view control is awake outside hosted mode (the
// local player's timer runs them then); without a game also the CPU top list.
void engineUpdate();
// Every canvas's per-frame step, last to first; a secondary canvas left without controls is
// deleted instead. The main canvas's step runs Game_Timer.
void runCanvasTimers();
// Draws every canvas in list order.
void RenderGUI();
// The upkeep after a drawn frame: the image and font sweeps, every 20th drawn frame (10, 30,
// 50, ...) the canvases' resource check, and the end of the frame's path texts.
void endFrame(int elapsedMilliseconds);
// Empties the image cache, the font cache and the sound-effect cache, in this order.
void freeCachedResources();

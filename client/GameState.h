// What the running game keeps that the world's folders read: the current game object, the
// frame clock, the per-second statistics, the server's connect request and the graphics reset
// time. The session (session/Game.h) makes the game and sets these each frame; the GUI, the
// network client, the actors and the local player read them. Game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"

class TGame;

// The game of the world-view controls (session/Game.h); null while none exists.
extern TGame* currentGame;

// The frame clock (absolute seconds): set once at the start of every Game_Timer and at
// start-up; drawing, animation and the cache sweeps read it. The same value as graphics'
// frameTime.
extern double& currentFrameTime;
// The server's connect request (its packet's text), consumed by the next Game_Timer.
extern TString pendingServerConnect;
// World frames drawn in the current second (Game_Draw counts them).
extern int frameCounter;
// The counts of the last completed second.
extern int framesPerSecond;
extern int64_t bytesSentPerSecond;
extern int64_t bytesReceivedPerSecond;
// The whole second of the last roll-over.
extern int64_t lastStatSecond;
// The statistics line of the world view: bandwidth, or frames per second.
extern bool showBandwidth;
extern bool showFps;

// Absolute time after which textures made earlier count as lost; set when the main window is
// resized. 0 at start.
extern double graphicsResetTime;

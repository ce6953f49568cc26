/*
 * Defines the game's shared state, idle at start; currentFrameTime is a reference, so writing it
 * sets graphics' frameTime.
 */
#include "client/GameState.h"

#include "graphics/FrameTime.h"

TGame* currentGame = nullptr;
double& currentFrameTime = frameTime;
TString pendingServerConnect;
int frameCounter = 0;
int framesPerSecond = 0;
int64_t bytesSentPerSecond = 0;
int64_t bytesReceivedPerSecond = 0;
int64_t lastStatSecond = 0;
bool showBandwidth = false;
bool showFps = false;
double graphicsResetTime = 0;

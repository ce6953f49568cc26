// The game thread's side of the input queue: the drain once per frame, the two input options and
// the script functions "getAcceleratorAxis" and "setiPhoneInputOptions".
#pragma once

// Takes every waiting record and hands each to the engine as the current shell mode admits it.
void handleInputEvents();

// Both on at start; "setiPhoneInputOptions" sets them from bits 0 and 1.
bool dropSupersededMoves();
bool pauseAfterMoves();
void setInputOptions(int bits);

// Registers "getAcceleratorAxis" and "setiPhoneInputOptions" (installPlatform).
void registerInputScriptFunctions();

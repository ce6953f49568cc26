// The game thread's side of the input queue: the drain once per frame, the two input options and
// the script functions "getAcceleratorAxis" and "setiPhoneInputOptions".
//
// What each shell mode admits: Running takes every record; Keyboard takes only keyboard text;
// the pickers and the chooser take nothing. A record that its mode does not admit is dropped,
// never kept for later. The mode is read afresh for every record, so keyboard text that ends the
// Keyboard mode lets the records behind it through in the same drain. Keyboard text goes to the
// text-edit control that waits for it (giveKeyboardText, Bridge.h); with none waiting it is
// consumed without effect.
//
// The game reads its keys once a frame, so a key's press and release must not meet in one drain:
// in Running, the release of a key that this drain pressed waits, with every record behind it,
// at the front of the queue for the next frame's drain. A quick tap thus holds the key for one
// frame; a held key's repeats and its later release pass as they come.
#pragma once

// Takes every waiting record and hands each to the engine as the current shell mode admits it.
void handleInputEvents();

// Both on at start; "setiPhoneInputOptions" sets them from bits 0 and 1. Safe from any thread:
// scripts write them on the game thread, the UI thread reads pauseAfterMoves.
bool dropSupersededMoves();
bool pauseAfterMoves();
void setInputOptions(int bits);

// Registers "getAcceleratorAxis" and "setiPhoneInputOptions" (installPlatform). Once.
void registerInputScriptFunctions();

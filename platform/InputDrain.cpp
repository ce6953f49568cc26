#include "platform/InputDrain.h"

#include "platform/InputQueue.h"

void handleInputEvents() {
    takeInputEvents();
}

bool dropSupersededMoves() {
    return true;
}

bool pauseAfterMoves() {
    return true;
}

void setInputOptions(int) {}

void registerInputScriptFunctions() {}

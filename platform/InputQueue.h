// The one locked queue by which everything the UI thread receives (pointer and key input, typed
// text, a picked image or contact) reaches the engine. The UI thread appends records; the game
// thread drains the whole queue once per frame and turns each record into pointer and key calls
// on the main window, keyboard text for the waiting text-edit control, or script events.
#pragma once

#include <memory>
#include <vector>

#include "base/TString.h"

enum InputEventType : int {
    InputTouchBegan = 0,
    InputTouchMoved = 1,
    InputTouchEnded = 2,
    InputKeyboardText = 3,
    InputPickedImage = 4,
    InputPickedContact = 5,
    // The desktop's own records: keys travel as key records (a press or release of one engine
    // virtual-key code with its modifier byte and the typed text), and the wheel.
    InputKeyDown = 6,
    InputKeyUp = 7,
    InputWheel = 8,
};

struct TInputEvent {
    int type = InputTouchBegan;
    // The engine's pointer id (slots 0-7); -1 for records that are not pointer records.
    int touchIndex = -1;
    // Position in the game view's coordinates (portrait 320 x 480, origin top left); -1 when the
    // record has none.
    float x = -1;
    float y = -1;
    // Keyboard text, the full path of a picked image, a picked contact as a token list, or the
    // Latin-1 text a key typed. Made private to the record (TString::makeUnique) before queueing.
    TString text;
    // The pointer button of a began or ended record (1, 2, 3).
    int button = 1;
    // Key records: the engine's virtual-key code and modifier byte; a key-down record of a held
    // key's repeat is marked.
    int key = 0;
    int modifiers = 0;
    bool repeat = false;
    // Wheel records: the delta.
    double wheel = 0;
};

// Appends a record (UI thread, or any thread): one lock per record. The text is made private.
void queueInputEvent(std::unique_ptr<TInputEvent> event);
// Takes every waiting record in queue order (game thread, once per frame): one lock.
std::vector<std::unique_ptr<TInputEvent>> takeInputEvents();
// Puts records a drain took back at the front of the queue, before anything queued since, in their
// order (game thread): they wait for the next drain. Null records are dropped.
void putBackInputEvents(std::vector<std::unique_ptr<TInputEvent>> records);
// Drops every waiting record (tests).
void clearInputQueue();

/*
 * Turns one SDL event at a time into at most one record on the input queue. queueDesktopInput
 * picks a handler by event type; pointer handlers convert the position through
 * viewPointOfWindowPoint, key handlers translate through the tables, and both end in
 * queueInputEvent. The held mouse buttons and finger slots persist between events in one unlocked
 * state object, so a release or a finger motion passes only when its press was queued before.
 * Handlers return true even for input they drop, which keeps the caller from treating it as
 * something else.
 */
#include "platform/DesktopInput.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <utility>

#include "platform/InputDrain.h"
#include "platform/InputQueue.h"

namespace {

constexpr float pictureWidth = 480;
constexpr float pictureHeight = 320;
// The view is the picture turned a quarter, so its width is the picture's height and its height
// the picture's width.
constexpr float viewWidth = 320;
constexpr float viewHeight = 480;
// The last point inside the view on each axis: a clamped point must still be on the view once
// the canvas truncates it.
constexpr float lastViewX = viewWidth - 1.0f / 256;
constexpr float lastViewY = viewHeight - 1.0f / 256;
constexpr int movePauseMilliseconds = 30;
// A slot's index is the pointer number its records carry. The mouse reports as pointer 0 too, the
// same number as the first slot.
constexpr int pointerSlots = 8;

// One row per key or run of keys: SDL's keys first..last become the engine's codes from `code` on.
struct KeyRow {
    // Both ends are inclusive. A run is valid only where SDL's codes and the engine's codes both
    // rise by one per key; otherwise the keys need separate rows.
    SDL_Keycode first;
    SDL_Keycode last;
    int code;
};

// Scanned from the top, and the first row that holds the key wins, so rows must not overlap. SDL
// numbers keypad 0 after keypad 9 and leaves a gap between F12 and F13, hence the split rows
// there.
constexpr KeyRow keyRows[] = {
    {SDLK_a, SDLK_z, 'A'},
    {SDLK_0, SDLK_9, '0'},
    {SDLK_F1, SDLK_F12, 112},
    {SDLK_F13, SDLK_F24, 124},
    {SDLK_KP_1, SDLK_KP_9, 97},
    {SDLK_KP_0, SDLK_KP_0, 96},
    {SDLK_BACKSPACE, SDLK_BACKSPACE, 8},
    {SDLK_TAB, SDLK_TAB, 9},
    {SDLK_RETURN, SDLK_RETURN, 13},
    {SDLK_KP_ENTER, SDLK_KP_ENTER, 13},
    {SDLK_PAUSE, SDLK_PAUSE, 19},
    {SDLK_CAPSLOCK, SDLK_CAPSLOCK, 20},
    {SDLK_ESCAPE, SDLK_ESCAPE, 27},
    {SDLK_SPACE, SDLK_SPACE, 32},
    {SDLK_PAGEUP, SDLK_PAGEUP, 33},
    {SDLK_PAGEDOWN, SDLK_PAGEDOWN, 34},
    {SDLK_END, SDLK_END, 35},
    {SDLK_HOME, SDLK_HOME, 36},
    {SDLK_LEFT, SDLK_LEFT, 37},
    {SDLK_UP, SDLK_UP, 38},
    {SDLK_RIGHT, SDLK_RIGHT, 39},
    {SDLK_DOWN, SDLK_DOWN, 40},
    // The engine names 42 "Print"; it is the key a player finds under that name.
    {SDLK_PRINTSCREEN, SDLK_PRINTSCREEN, 42},
    {SDLK_INSERT, SDLK_INSERT, 45},
    {SDLK_DELETE, SDLK_DELETE, 46},
    {SDLK_HELP, SDLK_HELP, 47},
    {SDLK_LGUI, SDLK_LGUI, 91},
    {SDLK_RGUI, SDLK_RGUI, 92},
    {SDLK_APPLICATION, SDLK_APPLICATION, 93},
    {SDLK_KP_MULTIPLY, SDLK_KP_MULTIPLY, 106},
    {SDLK_KP_PLUS, SDLK_KP_PLUS, 107},
    {SDLK_KP_COMMA, SDLK_KP_COMMA, 108},
    {SDLK_KP_MINUS, SDLK_KP_MINUS, 109},
    {SDLK_KP_PERIOD, SDLK_KP_PERIOD, 110},
    {SDLK_KP_DIVIDE, SDLK_KP_DIVIDE, 111},
    {SDLK_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, 144},
    {SDLK_SCROLLLOCK, SDLK_SCROLLLOCK, 145},
    // Each side of a modifier pair keeps its own code; the engine counts either as the modifier.
    {SDLK_LSHIFT, SDLK_LSHIFT, 160},
    {SDLK_RSHIFT, SDLK_RSHIFT, 161},
    {SDLK_LCTRL, SDLK_LCTRL, 162},
    {SDLK_RCTRL, SDLK_RCTRL, 163},
    {SDLK_LALT, SDLK_LALT, 164},
    {SDLK_RALT, SDLK_RALT, 165},
    {SDLK_SEMICOLON, SDLK_SEMICOLON, 186},
    {SDLK_EQUALS, SDLK_EQUALS, 187},
    {SDLK_COMMA, SDLK_COMMA, 188},
    {SDLK_MINUS, SDLK_MINUS, 189},
    {SDLK_PERIOD, SDLK_PERIOD, 190},
    {SDLK_SLASH, SDLK_SLASH, 191},
    {SDLK_BACKQUOTE, SDLK_BACKQUOTE, 192},
    {SDLK_LEFTBRACKET, SDLK_LEFTBRACKET, 219},
    {SDLK_BACKSLASH, SDLK_BACKSLASH, 220},
    {SDLK_RIGHTBRACKET, SDLK_RIGHTBRACKET, 221},
    {SDLK_QUOTE, SDLK_QUOTE, 222},
    {SDLK_LESS, SDLK_LESS, 226},
};

// Pairs one SDL modifier mask with the engine's bit for the same key. SDL's lock states, such as
// Caps Lock and Num Lock, have no row and so never reach the engine.
struct ModifierBit {
    Uint16 sdl;
    int engine;
};

constexpr ModifierBit modifierBits[] = {
    {KMOD_LSHIFT, 0x01}, {KMOD_RSHIFT, 0x02}, {KMOD_LCTRL, 0x04}, {KMOD_RCTRL, 0x08},
    {KMOD_LALT, 0x10},   {KMOD_RALT, 0x20},   {KMOD_LGUI, 0x40},  {KMOD_RGUI, 0x80},
};

// A finger is identified by device and finger id together, as two touch devices may use the same
// id. Lifting clears only `used` and leaves the old ids behind, so a lookup must test `used` as
// well.
struct FingerSlot {
    bool used = false;
    SDL_TouchID device = 0;
    SDL_FingerID finger = 0;
};

// UI thread only.
struct DesktopInputState {
    std::array<FingerSlot, pointerSlots> slots{};
    // The mouse buttons whose press reached the game: a release of any other is not one the game
    // waits for.
    unsigned heldButtons = 0;
};

DesktopInputState& state() {
    static DesktopInputState desktop;
    return desktop;
}

void sleepMilliseconds(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Never null, because the setter swaps null for the real sleep; queueFinger calls it unchecked.
void (*pauseAfterMove)(int) = sleepMilliseconds;

void queuePointer(InputEventType type, int pointer, const ViewPoint& at, int button) {
    auto record = std::make_unique<TInputEvent>();
    record->type = type;
    record->touchIndex = pointer;
    record->x = at.x;
    record->y = at.y;
    record->button = button;
    queueInputEvent(std::move(record));
}

void queueKey(InputEventType type, int code, int modifiers, TString text, bool repeat) {
    auto record = std::make_unique<TInputEvent>();
    record->type = type;
    record->key = code;
    record->modifiers = modifiers;
    record->text = std::move(text);
    record->repeat = repeat;
    queueInputEvent(std::move(record));
}

// Zero, negative, infinite and NaN scales all become 1, so the divisions and window sizes computed
// from the result stay usable.
float validScale(const WindowPlacement& placement) {
    return placement.scale > 0 && std::isfinite(placement.scale) ? placement.scale : 1.0f;
}

bool queueMouseButton(const SDL_MouseButtonEvent& event, const WindowPlacement& placement) {
    if (event.which == SDL_TOUCH_MOUSEID) return true;
    if (event.button < SDL_BUTTON_LEFT || event.button > SDL_BUTTON_RIGHT) return true;
    // Indexed by SDL's button number: left is 2, middle 4, right 8, and bit 0 stays unused.
    const unsigned bit = 1u << event.button;
    const ViewPoint at =
        viewPointOfWindowPoint(static_cast<float>(event.x), static_cast<float>(event.y), placement);
    DesktopInputState& desktop = state();
    if (event.type == SDL_MOUSEBUTTONDOWN) {
        // A second press of a button already held is dropped too, so each began record is matched
        // by a single ended one.
        if (!at.inside || (desktop.heldButtons & bit) != 0) return true;
        desktop.heldButtons |= bit;
        queuePointer(InputTouchBegan, 0, at, event.button);
        return true;
    }
    // The press was dropped, for instance because it landed in the border, so its release must not
    // reach the game. Where this release lies doesn't matter: a drag that began inside ends at the
    // clamped point.
    if ((desktop.heldButtons & bit) == 0) return true;
    desktop.heldButtons &= ~bit;
    queuePointer(InputTouchEnded, 0, at, event.button);
    return true;
}

bool queueMouseMotion(const SDL_MouseMotionEvent& event, const WindowPlacement& placement) {
    if (event.which == SDL_TOUCH_MOUSEID) return true;
    const ViewPoint at =
        viewPointOfWindowPoint(static_cast<float>(event.x), static_cast<float>(event.y), placement);
    // Motion carries button 1 whatever is held, and is queued without looking at `inside`, since
    // the point is already clamped.
    queuePointer(InputTouchMoved, 0, at, 1);
    return true;
}

bool queueWheel(const SDL_MouseWheelEvent& event) {
    if (event.which == SDL_TOUCH_MOUSEID) return true;
    int notches = event.y;
    // With flipped scrolling SDL reports the opposite sign; negating restores up as positive, so a
    // flipped -2 is queued as 2.
    if (event.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
    // A sideways scroll has no meaning for the game.
    if (notches == 0) return true;
    auto record = std::make_unique<TInputEvent>();
    record->type = InputWheel;
    record->touchIndex = 0;
    record->wheel = notches;
    queueInputEvent(std::move(record));
    return true;
}

int slotOf(const SDL_TouchFingerEvent& event) {
    const auto& slots = state().slots;
    for (int i = 0; i < pointerSlots; ++i) {
        const FingerSlot& slot = slots[static_cast<size_t>(i)];
        if (slot.used && slot.device == event.touchId && slot.finger == event.fingerId) return i;
    }
    return -1;
}

// Searching from 0 keeps pointer numbers low: with fingers in slots 0 and 1, once the first lifts,
// the next to land gets 0 again.
int freeSlot() {
    const auto& slots = state().slots;
    for (int i = 0; i < pointerSlots; ++i) {
        if (!slots[static_cast<size_t>(i)].used) return i;
    }
    return -1;
}

// SDL gives finger positions as fractions of the window, so they are scaled to window units before
// the shared mapping. Without a known width, scale 2 and offsetX 100 give 2 * 100 + 480 * 2 =
// 1160, and a finger at 0.5 lies at 580, the middle of the picture.
ViewPoint fingerPoint(const SDL_TouchFingerEvent& event, const WindowPlacement& placement) {
    const float scale = validScale(placement);
    const float width = placement.windowWidth > 0
                            ? static_cast<float>(placement.windowWidth)
                            : 2.0f * static_cast<float>(placement.offsetX) + pictureWidth * scale;
    const float height = placement.windowHeight > 0
                             ? static_cast<float>(placement.windowHeight)
                             : 2.0f * static_cast<float>(placement.offsetY) + pictureHeight * scale;
    return viewPointOfWindowPoint(event.x * width, event.y * height, placement);
}

// More finger motions already wait in SDL's queue: they belong to the same batch, and the pause
// comes after the last of them.
bool moreFingerMotionsPending() {
    // Peeking leaves the event in the queue for its normal turn. An SDL error returns a negative
    // number and counts as nothing pending.
    SDL_Event next;
    return SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FINGERMOTION, SDL_FINGERMOTION) > 0;
}

bool queueFinger(const SDL_TouchFingerEvent& event, const WindowPlacement& placement) {
    if (event.touchId == SDL_MOUSE_TOUCHID) return true;
    const ViewPoint at = fingerPoint(event, placement);
    DesktopInputState& desktop = state();
    if (event.type == SDL_FINGERDOWN) {
        // A repeated down for a finger that already has a slot is dropped; it would otherwise
        // occupy a second slot that its single lift could not free.
        if (!at.inside || slotOf(event) >= 0) return true;
        const int slot = freeSlot();
        // Every slot taken: this finger stays outside the game until it lifts.
        if (slot < 0) return true;
        desktop.slots[static_cast<size_t>(slot)] = FingerSlot{true, event.touchId, event.fingerId};
        queuePointer(InputTouchBegan, slot, at, 1);
        return true;
    }
    const int slot = slotOf(event);
    if (slot < 0) return true;
    if (event.type == SDL_FINGERUP) {
        desktop.slots[static_cast<size_t>(slot)].used = false;
        queuePointer(InputTouchEnded, slot, at, 1);
        return true;
    }
    queuePointer(InputTouchMoved, slot, at, 1);
    // The record is queued before the pause, so the game thread can take it while this thread
    // sleeps.
    if (pauseAfterMoves() && !moreFingerMotionsPending()) pauseAfterMove(movePauseMilliseconds);
    return true;
}

bool queueKeyEvent(const SDL_KeyboardEvent& event) {
    const int code = engineKeyCode(event.keysym.sym);
    // Dropping unknown keys here also keeps code 0 free to mark typed text.
    if (code == 0) return true;
    const int modifiers = engineModifiers(event.keysym.mod);
    if (event.type == SDL_KEYDOWN) {
        queueKey(InputKeyDown, code, modifiers, TString(), event.repeat != 0);
    } else {
        queueKey(InputKeyUp, code, modifiers, TString(), false);
    }
    return true;
}

// Typed text has no matching key-up record. Text left empty by the conversion, such as a lone euro
// sign, queues nothing.
bool queueTypedText(const SDL_TextInputEvent& event) {
    TString text = latin1OfUtf8(event.text);
    if (text.isEmpty()) return true;
    queueKey(InputKeyDown, 0, 0, std::move(text), false);
    return true;
}

}  // namespace

bool queueDesktopInput(const SDL_Event& event, const WindowPlacement& placement) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return queueMouseButton(event.button, placement);
        case SDL_MOUSEMOTION:
            return queueMouseMotion(event.motion, placement);
        case SDL_MOUSEWHEEL:
            return queueWheel(event.wheel);
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            return queueFinger(event.tfinger, placement);
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return queueKeyEvent(event.key);
        case SDL_TEXTINPUT:
            return queueTypedText(event.text);
        default:
            return false;
    }
}

// Held pointers are forgotten silently: no ended records are queued for them.
void resetDesktopInput() {
    state() = DesktopInputState{};
    pauseAfterMove = sleepMilliseconds;
}

// With scale 2 and offset (10, 20), window point (210, 120) is picture point (100, 50) and view
// point (320 - 50, 100) = (270, 100). The picture's top row, py = 0, counts as inside yet gives x
// = 320, so the clamp to lastViewX is needed for inside points as well.
ViewPoint viewPointOfWindowPoint(float windowX, float windowY, const WindowPlacement& placement) {
    const float scale = validScale(placement);
    const float px = (windowX - static_cast<float>(placement.offsetX)) / scale;
    const float py = (windowY - static_cast<float>(placement.offsetY)) / scale;
    ViewPoint at;
    // NaN fails every comparison: it counts as outside and clamps to 0.
    at.inside = px >= 0 && px < pictureWidth && py >= 0 && py < pictureHeight;
    const float x = viewWidth - py;
    const float y = px;
    at.x = x > 0 ? std::min(x, lastViewX) : 0;
    at.y = y > 0 ? std::min(y, lastViewY) : 0;
    return at;
}

int engineKeyCode(SDL_Keycode key) {
    for (const KeyRow& row : keyRows) {
        // The distance into the run is added to its first code: SDLK_c is 2 past SDLK_a and gives
        // 65 + 2 = 67.
        if (key >= row.first && key <= row.last) return row.code + (key - row.first);
    }
    return 0;
}

// Bits add up, so left Shift with right Ctrl gives 0x01 | 0x08 = 0x09.
int engineModifiers(Uint16 mod) {
    int modifiers = 0;
    for (const ModifierBit& bit : modifierBits) {
        if ((mod & bit.sdl) != 0) modifiers |= bit.engine;
    }
    return modifiers;
}

TString latin1OfUtf8(const char* text) {
    TString latin1;
    if (!text) return latin1;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    while (*bytes) {
        const unsigned char lead = *bytes;
        if (lead < 0x80) {
            latin1 += static_cast<char>(lead);
            ++bytes;
            continue;
        }
        // The length a lead byte announces; a stray continuation byte or an invalid lead is one
        // byte dropped alone.
        int length = 1;
        // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII
        // characters.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
        }
        // Counts the bytes really present. The terminating zero is not a continuation byte, so a
        // sequence cut short at the end of the text stops there and never reads past it. For the
        // bytes C3 A9, (3 << 6) | 0x29 gives 0xE9.
        int taken = 1;
        while (taken < length && (bytes[taken] & 0xC0) == 0x80) ++taken;
        // Only the two-byte forms of U+0080 to U+00FF fit Latin-1.
        if (taken == 2 && length == 2 && lead <= 0xC3)
            latin1 += static_cast<char>(((lead & 0x1F) << 6) | (bytes[1] & 0x3F));
        // At least one byte is consumed, so the loop always advances. The byte that broke a
        // sequence is read again as a new lead: C3 41 loses C3 but keeps the "A".
        bytes += taken;
    }
    return latin1;
}

void setDesktopInputPause(void (*pause)(int milliseconds)) {
    pauseAfterMove = pause ? pause : sleepMilliseconds;
}

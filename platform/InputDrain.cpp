#include "platform/InputDrain.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <vector>

#include "client/settings/InputEvent.h"
#include "platform/Bridge.h"
#include "platform/InputQueue.h"
#include "platform/ShellEngine.h"
#include "platform/ShellState.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"

namespace {

std::atomic<bool> dropMoves{true};
std::atomic<bool> pauseMoves{true};

// Pointer buttons whose press was released at once (a control waited for text): one bit per
// button 0-7 of each pointer. The touch's own end then only moves, so the canvas never sees a
// second release for one press. Game thread only.
std::array<uint8_t, 64> releasedEarly{};

uint8_t& releasedEarlyOf(int pointer) {
    return releasedEarly[static_cast<size_t>(pointer) & 63u];
}

uint8_t buttonBit(int button) {
    return static_cast<uint8_t>(1u << (static_cast<unsigned>(button) & 7u));
}

// One bit per pointer id; ids outside the mask share its top bit, which only makes them
// supersede each other.
uint64_t pointerBit(int pointer) {
    const unsigned index = pointer >= 0 && pointer < 64 ? static_cast<unsigned>(pointer) : 63u;
    return uint64_t{1} << index;
}

// A move is stale when the same pointer moves again or ends later in this drain: the later record
// brings it further anyway. Counting only the same pointer keeps two fingers that move together
// from starving each other, which a drop on any later move would do every frame.
void dropSupersededMovesOf(std::vector<std::unique_ptr<TInputEvent>>& records) {
    uint64_t movedLater = 0;
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        TInputEvent& record = **it;
        if (record.type != InputTouchMoved && record.type != InputTouchEnded) continue;
        const uint64_t bit = pointerBit(record.touchIndex);
        if (record.type == InputTouchMoved && (movedLater & bit) != 0) {
            it->reset();
            continue;
        }
        movedLater |= bit;
    }
}

void deliverRunning(const TInputEvent& record) {
    ShellEngine& engine = shellEngine();
    switch (record.type) {
        case InputTouchBegan:
            engine.pointerMove(record.touchIndex, record.x, record.y, 0);
            engine.pointerButton(record.touchIndex, record.button, true, 0);
            releasedEarlyOf(record.touchIndex) &= static_cast<uint8_t>(~buttonBit(record.button));
            // A text-edit control waits for the keyboard, and a keyboard that is up drops touches:
            // this touch's end might never arrive, so the tap is completed at once.
            if (keyboardControlWaits()) {
                engine.pointerButton(record.touchIndex, record.button, false, 0);
                releasedEarlyOf(record.touchIndex) |= buttonBit(record.button);
            }
            break;
        case InputTouchMoved:
            engine.pointerMove(record.touchIndex, record.x, record.y, 0);
            break;
        case InputTouchEnded: {
            engine.pointerMove(record.touchIndex, record.x, record.y, 0);
            uint8_t& early = releasedEarlyOf(record.touchIndex);
            if ((early & buttonBit(record.button)) != 0) {
                early &= static_cast<uint8_t>(~buttonBit(record.button));
                break;
            }
            engine.pointerButton(record.touchIndex, record.button, false, 0);
            break;
        }
        case InputPickedImage:
            // The file index must know the file before scripts hear of it; the client keeps one
            // offer per path so that "uploadfile" may send it.
            engine.notifyFileUpdated(record.text, false);
            engine.offerFileForUpload(record.text);
            engine.raiseUniverseText("onSelectedImage", record.text);
            break;
        case InputPickedContact:
            engine.raiseUniverseText("onSelectedContact", record.text);
            break;
        case InputKeyDown:
            engine.deliverKey(record.repeat ? InputEvent::actionRepeat : InputEvent::actionPress, record.key,
                              record.text, record.modifiers);
            break;
        case InputKeyUp:
            engine.deliverKey(InputEvent::actionRelease, record.key, record.text, record.modifiers);
            break;
        case InputWheel:
            engine.pointerWheel(record.touchIndex < 0 ? 0 : record.touchIndex, record.wheel,
                                record.modifiers);
            break;
        default:
            break;
    }
}

bool releasesKeyPressedNow(const TInputEvent& record, const std::vector<int>& pressedNow) {
    return record.type == InputKeyUp && record.key != 0 &&
           std::find(pressedNow.begin(), pressedNow.end(), record.key) != pressedNow.end();
}

void deliverKeyboardText(const TInputEvent& record) {
    if (!giveKeyboardText(record.text)) return;
    if (shell::uiMode() == ShellUIMode::Keyboard) shell::setUIMode(ShellUIMode::Running);
}

TNativeValue getAcceleratorAxis(std::span<const TNativeValue> args) {
    const int axis = args.empty() ? -1 : args[0].asInt();
    const shell::AcceleratorReading reading = shell::acceleratorValues();
    switch (axis) {
        case 0:
            return TNativeValue::ofNumber(reading.x);
        case 1:
            return TNativeValue::ofNumber(reading.y);
        case 2:
            return TNativeValue::ofNumber(reading.z);
        default:
            return TNativeValue::ofNumber(0);
    }
}

TNativeValue setiPhoneInputOptions(std::span<const TNativeValue> args) {
    setInputOptions(args.empty() ? 0 : args[0].asInt());
    return {};
}

}  // namespace

void handleInputEvents() {
    std::vector<std::unique_ptr<TInputEvent>> records = takeInputEvents();
    if (records.empty()) return;
    if (dropMoves.load(std::memory_order_relaxed)) dropSupersededMovesOf(records);
    // The player reads the keys once a frame: a key pressed and released in one drain would be up
    // again before anyone looked. Its release, and everything behind it to keep the order, waits
    // for the next frame, so a quick tap acts for one frame.
    std::vector<int> pressedNow;
    for (size_t i = 0; i < records.size(); ++i) {
        std::unique_ptr<TInputEvent>& record = records[i];
        if (!record) continue;
        const ShellUIMode mode = shell::uiMode();
        if (mode == ShellUIMode::Running && releasesKeyPressedNow(*record, pressedNow)) {
            putBackInputEvents(std::vector<std::unique_ptr<TInputEvent>>(
                std::make_move_iterator(records.begin() + static_cast<std::ptrdiff_t>(i)),
                std::make_move_iterator(records.end())));
            return;
        }
        if (mode == ShellUIMode::Running) {
            deliverRunning(*record);
            if (record->type == InputKeyDown && !record->repeat && record->key != 0)
                pressedNow.push_back(record->key);
        }
        if (record->type == InputKeyboardText &&
            (mode == ShellUIMode::Running || mode == ShellUIMode::Keyboard)) {
            deliverKeyboardText(*record);
        }
        record.reset();
    }
}

bool dropSupersededMoves() {
    return dropMoves.load(std::memory_order_relaxed);
}

bool pauseAfterMoves() {
    return pauseMoves.load(std::memory_order_relaxed);
}

void setInputOptions(int bits) {
    dropMoves.store((bits & 1) != 0, std::memory_order_relaxed);
    pauseMoves.store((bits & 2) != 0, std::memory_order_relaxed);
}

void registerInputScriptFunctions() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    new TScriptProperty("getAcceleratorAxis", 'd', "i", getAcceleratorAxis);
    new TScriptProperty("setiPhoneInputOptions", 'v', "i", setiPhoneInputOptions);
}

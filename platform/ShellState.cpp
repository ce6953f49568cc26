/*
 * Keeps four process-wide atomics that threads share without a lock: setters store with release
 * and getters load with acquire, so a thread that sees a new value also sees what was written
 * before it.
 */
#include "platform/ShellState.h"

namespace shell {

namespace {

std::atomic<int> mode{0};
std::atomic<bool> offline{false};
std::atomic<bool> layoutChanged{false};
std::atomic<bool> quit{false};

}  // namespace

ShellUIMode uiMode() {
    return static_cast<ShellUIMode>(mode.load(std::memory_order_acquire));
}

void setUIMode(ShellUIMode value) {
    mode.store(static_cast<int>(value), std::memory_order_release);
}

void chooseOffline() {
    offline.store(true, std::memory_order_release);
    setUIMode(ShellUIMode::Running);
}

bool offlineChosen() {
    return offline.load(std::memory_order_acquire);
}

void setLayoutChanged() {
    layoutChanged.store(true, std::memory_order_release);
}

bool takeLayoutChanged() {
    // Reads and clears in one step; with a separate load and store, a flag set in between would be
    // lost.
    return layoutChanged.exchange(false, std::memory_order_acq_rel);
}

void requestQuit() {
    quit.store(true, std::memory_order_release);
}

bool quitRequested() {
    return quit.load(std::memory_order_acquire);
}

void resetShellState() {
    mode.store(0);
    offline.store(false);
    layoutChanged.store(false);
    quit.store(false);
    resetAccelerometer();
}

}  // namespace shell

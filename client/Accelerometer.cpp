/*
 * Holds one tilt reading in a slot behind one mutex: a write replaces the reading and marks it
 * waiting, and a take hands it out and clears the mark.
 */
#include "client/Accelerometer.h"

#include <mutex>

namespace shell {

namespace {

std::mutex acceleratorLock;
AcceleratorReading lastReading;
bool readingWaits = false;

}  // namespace

void setAccelerator(float x, float y, float z) {
    std::lock_guard<std::mutex> hold(acceleratorLock);
    lastReading = {x, y, z};
    readingWaits = true;
}

bool takeAcceleratorReading(AcceleratorReading& reading) {
    std::lock_guard<std::mutex> hold(acceleratorLock);
    // On false the caller's reading is left as it was.
    if (!readingWaits) return false;
    reading = lastReading;
    readingWaits = false;
    return true;
}

AcceleratorReading acceleratorValues() {
    std::lock_guard<std::mutex> hold(acceleratorLock);
    return lastReading;
}

void resetAccelerometer() {
    std::lock_guard<std::mutex> hold(acceleratorLock);
    lastReading = {};
    readingWaits = false;
}

}  // namespace shell

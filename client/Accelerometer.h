// The last tilt reading of the device's accelerometer, kept where both the platform shell that
// writes it and the mini-games that steer by it can reach it without an interface. The UI thread
// writes, the game thread reads; every call is safe from either thread.
#pragma once

namespace shell {

struct AcceleratorReading {
    float x = 0;
    float y = 0;
    float z = 0;
};
// The UI thread's reading; only the last of several between two frames is announced.
void setAccelerator(float x, float y, float z);
// The reading waiting to be announced, once; false when none arrived since the last take.
bool takeAcceleratorReading(AcceleratorReading& reading);
// The last reading (announced or not).
AcceleratorReading acceleratorValues();
// No reading yet (tests, the shell's reset).
void resetAccelerometer();

}  // namespace shell

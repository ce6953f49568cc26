// The device identifier that DeviceIdentity (base/hooks.h) falls back to. Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/TString.h"

// The default device identifier: 32 lower-case hexadecimal digits that stay the same across
// runs on one installation, but never the machine id itself. Servers receive a digest of it,
// and a plain digest of the machine id could be matched by any other program that reads the
// same file; so it is
//   - a digest of this application's own key followed by the machine id read from
//     machineIdPath (32 hexadecimal digits, surrounding blanks and line ends ignored), or
//   - when there is no usable machine id, a random identifier kept in userFolder +
//     deviceIdFileName (made on first use with mode 0600, never replaced while it holds a
//     valid identifier).
// Without a user folder the random identifier cannot be kept; it is then new on every call.
TString defaultDeviceIdentifier(const TString& machineIdPath, const TString& userFolder);
// The file of the kept random identifier in the user folder.
extern const char* const deviceIdFileName;

// Fills `bytes` from the kernel's random generator; false when it cannot give them all (the
// caller then decides what a missing secret means: nothing here falls back to a guessable one).
bool systemRandomBytes(uint8_t* bytes, size_t count);
// The bytes as lower-case hexadecimal digits, two per byte.
TString lowerHexOf(const uint8_t* bytes, size_t count);

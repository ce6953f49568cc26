// Texts that identify the device and the installation to servers and scripts: a digest of the
// device's identifier, a digest of a time stamp kept in the user folder since the first use,
// and the operating system's release and version. Every call computes its text afresh.
// Game thread only.
#pragma once

#include "base/TString.h"

// The platform name reported to servers and scripts: "iphone" (servers choose content by it).
const TString& platformName();

// The seed file of the installation identifier, in the user folder.
extern const char* const creationTimeFileName;

// Kind 0: getDeviceIdDigest; 1: getCreationTimeId; 3: getOSID; any other kind: empty.
TString getSystemID(int kind);
// md5Hex of the device identifier (DeviceIdentity, base/hooks.h): 32 lower-case hexadecimal digits.
TString getDeviceIdDigest();
// md5Hex of the content of the seed file. A missing or empty seed file is first written with
// the absolute time in the shortest number form; when that write fails the text is still used
// for this call. An unreadable seed file reads as empty.
TString getCreationTimeId();
// uname's release and version joined by two blanks; empty when uname fails.
TString getOSID();
// uname's machine field (the processor architecture); empty when uname fails.
TString getProcessorName();

// Process-wide values of the image code: the JPEG quality the writer uses and the two file
// signatures that detection, the PNG/MNG reader and the PNG writer compare against.
#pragma once

#include <cstdint>

#include "base/TString.h"

// The quality (0 to 100 is meaningful) the JPEG writer compresses with; 90 at start. Scripts read
// and write it as the global `jpegquality` (registered by installGraphicsImages).
extern uint32_t jpegQuality;

// The 8 bytes 137 "PNG" 13 10 26 10 and 138 "MNG" 13 10 26 10.
const TString& pngSignature();
const TString& mngSignature();

// base64 with the standard alphabet ("A"-"Z", "a"-"z", "0"-"9", "+", "/") and "=" padding.
#pragma once

#include "base/TString.h"

// Four characters per three bytes, a final group padded with "="; no line breaks.
TString base64Encode(const TString& bytes);
// Decodes from the start up to the end, the first "=" or the first character outside the
// alphabet (blank, line break, "-", any byte from 128 up); the rest is ignored. Left-over
// characters of an unfinished group give one byte fewer than their count. A text that starts
// with "=" gives "".
TString base64Decode(const TString& text);

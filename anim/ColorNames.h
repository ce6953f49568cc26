// The 20 colour names. A colour number (0 to 19) is an index of this table: body colours,
// movie actors and default looks turn names into numbers through getColorIndex, and a
// TColorVar reads its number back as a name through it.
//
// Made on first use, never changed, alive as long as the process.
#pragma once

#include <span>

#include "base/TString.h"

inline constexpr int colorNameCount = 20;

// "white", "yellow", "orange" … "black", "transparent", indexed 0 to 19.
std::span<const TString, colorNameCount> colorNames();
// The name of a colour number; empty outside 0 to 19.
const TString& colorName(int index);

// The colour number of a name, or -1: the text is trimmed of spaces and 0xA0 bytes at both ends
// and compared exactly (letter case counts) with the table from 0 upwards. The caller's text is
// left as it is.
int getColorIndex(const TString& text);

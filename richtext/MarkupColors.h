// Colours written as text: the table of 150 colour names and the lenient hexadecimal form.
//
// The name table is process-wide, filled by the first lookup (not at start-up) and never changed
// or freed afterwards. Game thread only; the filling takes no lock. installRichText() hands the
// lookup to the script library, whose colour texts then take the names too.
#pragma once

#include "scriptlib/Geometry.h"

class THashList;
class TString;

namespace richtext {

// The named colour, letter case ignored (the whole name, blanks not trimmed): writes its red,
// green and blue and alpha 255 into `colour` and returns true. An unknown name returns false and
// leaves `colour` as it was; the caller picks the fallback.
bool lookupColorName(const TString& name, ColorI& colour);

// The colour of the digits after a "#" (the caller removes it): pairs for red, green, blue and,
// with 8 or more characters, alpha (else 255); fewer than 6 characters give opaque black. Digits
// are 0-9 and the letters A-Z in either case (10 to 35); any other byte counts as -1, and each
// channel is the low byte of 16 x first + second. Bad digits are not reported.
ColorI parseHexColor(const TString& digits);
// The same for `length` bytes.
ColorI parseHexColor(const char* digits, int length);

// The name table as it stands, without filling it (empty before the first lookup). Its entries
// are THashIntVar, valued 0xRRGGBB.
const THashList& colorNameTable();

}  // namespace richtext

// The named-colour lookup that the colour readers try before reading numbers.
//
// The table of colour names belongs to the rich-text subsystem, which is built after this
// library and installs its lookup here when it starts. Until then no text names a colour, so
// colour texts are read as numbers. Tests install a small fake table and call
// resetColorNameLookup() afterwards. Game thread only.
#pragma once

#include "base/TString.h"

struct ColorI;

// Writes the named colour's red, green and blue bytes and alpha 255 and returns true when the
// table holds the name (ignoring letter case); returns false and leaves the colour otherwise.
using ColorNameLookup = bool (*)(const TString& name, ColorI& colour);

// Installed by the rich-text subsystem; default (null): no such name.
void setColorNameLookup(ColorNameLookup lookup);
// Back to the default (tests).
void resetColorNameLookup();

// The call the colour readers make.
bool lookupColorName(const TString& name, ColorI& colour);

/*
 * Holds one lookup function for the whole program; while none is installed, lookupColorName
 * returns false, leaving colour unchanged.
 */
#include "scriptlib/ColorNameHook.h"

namespace {

ColorNameLookup installedLookup = nullptr;

}  // namespace

void setColorNameLookup(ColorNameLookup lookup) {
    installedLookup = lookup;
}

void resetColorNameLookup() {
    installedLookup = nullptr;
}

bool lookupColorName(const TString& name, ColorI& colour) {
    return installedLookup && installedLookup(name, colour);
}

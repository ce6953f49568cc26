// The font the text benchmarks measure with: one file of the font package, so their figures do
// not depend on what fontconfig picks on the machine.
#pragma once

#include "base/TString.h"
#include "graphics/TFont.h"
#include "startup/Startup.h"

inline constexpr const char* kBenchFontPath =
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// The whole engine installed once, every font face answered by the bench font's file.
inline void installEngineWithBenchFont() {
    static const bool ready = [] {
        installEngine();
        systemFontLookup = [](const TString&, const TString&) { return TString(kBenchFontPath); };
        return true;
    }();
    (void)ready;
}

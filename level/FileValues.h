// Conversions the level and map file readers share.
#pragma once

#include <cfloat>
#include <cmath>
#include <string_view>

#include "base/TString.h"

// A view's bytes as a text.
inline TString textOf(std::string_view bytes) {
    return TString(bytes.data(), int(bytes.size()));
}

// A height as a float: not-a-number reads as 0, values past the float range as its ends.
inline float heightValue(double value) {
    if (std::isnan(value)) return 0;
    if (value > FLT_MAX) return FLT_MAX;
    if (value < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(value);
}

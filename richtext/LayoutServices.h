// What the markup layout measures through the layers below it: the font metrics of graphics'
// font system and the natural size of a named image.
//
// Each forwarding function calls graphics directly unless its slot below is set: tests set the
// slots to a fixed-metrics font and an image-size table (testing/ScopedHooks.h). Game thread
// only.
#pragma once

#include <cstdint>

#include "base/TString.h"
#include "scriptlib/Geometry.h"

struct RichTextLayoutServices {
    // Default: getFontAscent, getFontDescent, getFontTextHeight.
    int (*fontAscent)(const TString& face, int size, const TString& style) = nullptr;
    int (*fontDescent)(const TString& face, int size, const TString& style) = nullptr;
    int (*fontTextHeight)(const TString& face, int size, const TString& style) = nullptr;
    // The 256 advances; owned by whoever answers, so callers copy them. Default:
    // getFontCharWidths.
    const int32_t* (*fontCharWidths)(const TString& face, int size, const TString& style) = nullptr;
    // Default: getFontTextWidth.
    int (*fontTextWidth)(const TString& face, int size, const TString& style, const char* characters,
                         int count) = nullptr;
    // Default: getImageSize (0 × 0 for a missing image).
    Point2I (*imageSize)(const TString& name) = nullptr;
};

RichTextLayoutServices& richTextLayoutServices();

int layoutFontAscent(const TString& face, int size, const TString& style);
int layoutFontDescent(const TString& face, int size, const TString& style);
int layoutFontTextHeight(const TString& face, int size, const TString& style);
const int32_t* layoutFontCharWidths(const TString& face, int size, const TString& style);
int layoutFontTextWidth(const TString& face, int size, const TString& style, const char* characters,
                        int count);
Point2I layoutImageSize(const TString& name);

// What the markup layout measures through the layers below it: the font metrics of graphics'
// font system and the natural size of a named image.
//
// A seam (base/Seam.h) whose bodies call graphics directly: tests put a fixed-metrics font and an
// image-size table in their place (testing/ScopedSeam.h). Game thread only.
#pragma once

#include <cstdint>

#include "base/Seam.h"
#include "base/TString.h"
#include "scriptlib/Geometry.h"

class RichTextLayoutServices {
public:
    virtual ~RichTextLayoutServices() = default;
    // getFontAscent, getFontDescent, getFontTextHeight.
    virtual int fontAscent(const TString& face, int size, const TString& style);
    virtual int fontDescent(const TString& face, int size, const TString& style);
    virtual int fontTextHeight(const TString& face, int size, const TString& style);
    // The 256 advances; owned by whoever answers, so callers copy them. getFontCharWidths.
    virtual const int32_t* fontCharWidths(const TString& face, int size, const TString& style);
    // getFontTextWidth.
    virtual int fontTextWidth(const TString& face, int size, const TString& style, const char* characters,
                              int count);
    // getImageSize (0 × 0 for a missing image).
    virtual Point2I imageSize(const TString& name);
};
inline RichTextLayoutServices& richTextLayoutServices() {
    return Seam<RichTextLayoutServices>::get();
}

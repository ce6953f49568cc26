/*
 * Default bodies for the layout's measuring seam: each method hands its arguments unchanged to one
 * graphics call and returns the answer, holding no state or cache of its own.
 */
#include "richtext/LayoutServices.h"

#include "graphics/ImageCache.h"
#include "graphics/TFont.h"

int RichTextLayoutServices::fontAscent(const TString& face, int size, const TString& style) {
    return getFontAscent(face, size, style);
}

int RichTextLayoutServices::fontDescent(const TString& face, int size, const TString& style) {
    return getFontDescent(face, size, style);
}

int RichTextLayoutServices::fontTextHeight(const TString& face, int size, const TString& style) {
    return getFontTextHeight(face, size, style);
}

// The pointer is passed on exactly as graphics returns it; nothing is copied or allocated here, so
// how long it stays valid is up to the font system.
const int32_t* RichTextLayoutServices::fontCharWidths(const TString& face, int size, const TString& style) {
    return getFontCharWidths(face, size, style);
}

int RichTextLayoutServices::fontTextWidth(const TString& face, int size, const TString& style,
                                          const char* characters, int count) {
    return getFontTextWidth(face, size, style, characters, count);
}

Point2I RichTextLayoutServices::imageSize(const TString& name) {
    return getImageSize(name);
}

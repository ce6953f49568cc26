#include "richtext/LayoutServices.h"

#include "graphics/ImageCache.h"
#include "graphics/TFont.h"

RichTextLayoutServices& richTextLayoutServices() {
    static RichTextLayoutServices table;
    return table;
}

int layoutFontAscent(const TString& face, int size, const TString& style) {
    auto& slots = richTextLayoutServices();
    return slots.fontAscent ? slots.fontAscent(face, size, style) : getFontAscent(face, size, style);
}

int layoutFontDescent(const TString& face, int size, const TString& style) {
    auto& slots = richTextLayoutServices();
    return slots.fontDescent ? slots.fontDescent(face, size, style) : getFontDescent(face, size, style);
}

int layoutFontTextHeight(const TString& face, int size, const TString& style) {
    auto& slots = richTextLayoutServices();
    return slots.fontTextHeight ? slots.fontTextHeight(face, size, style)
                                : getFontTextHeight(face, size, style);
}

const int32_t* layoutFontCharWidths(const TString& face, int size, const TString& style) {
    auto& slots = richTextLayoutServices();
    return slots.fontCharWidths ? slots.fontCharWidths(face, size, style)
                                : getFontCharWidths(face, size, style);
}

int layoutFontTextWidth(const TString& face, int size, const TString& style, const char* characters,
                        int count) {
    auto& slots = richTextLayoutServices();
    return slots.fontTextWidth ? slots.fontTextWidth(face, size, style, characters, count)
                               : getFontTextWidth(face, size, style, characters, count);
}

Point2I layoutImageSize(const TString& name) {
    auto& slots = richTextLayoutServices();
    return slots.imageSize ? slots.imageSize(name) : getImageSize(name);
}

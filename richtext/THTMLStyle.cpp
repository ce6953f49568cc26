#include "richtext/THTMLStyle.h"

#include <cstring>

#include "richtext/LayoutServices.h"

THTMLStyle::THTMLStyle(const THTMLStyle* below) : previous(const_cast<THTMLStyle*>(below)) {
    if (!below) return;
    fontName = below->fontName;
    fontSize = below->fontSize;
    fontStyle = below->fontStyle;
    blink = below->blink;
    textColor = below->textColor;
    linkColor = below->linkColor;
    linkColorHL = below->linkColorHL;
    shadowColor = below->shadowColor;
    shadowOffset = below->shadowOffset;
    ascent = below->ascent;
    descent = below->descent;
    textHeight = below->textHeight;
    if (below->charWidths) {
        std::memcpy(widths_, below->widths_, sizeof widths_);
        charWidths = widths_;
    }
}

void THTMLStyle::setFont(const TString& name, int size) {
    if (name == fontName && size == fontSize) return;
    fontName = name;
    fontSize = size;
    ascent = layoutFontAscent(fontName, fontSize, TString());
    descent = layoutFontDescent(fontName, fontSize, TString());
    takeStyledMetrics();
}

void THTMLStyle::setFontStyle(const TString& letters) {
    if (letters == fontStyle) return;
    fontStyle = letters;
    takeStyledMetrics();
}

void THTMLStyle::takeStyledMetrics() {
    textHeight = layoutFontTextHeight(fontName, fontSize, fontStyle);
    const int32_t* widths = layoutFontCharWidths(fontName, fontSize, fontStyle);
    if (widths) {
        std::memcpy(widths_, widths, sizeof widths_);
        charWidths = widths_;
    } else {
        charWidths = nullptr;
    }
}

int THTMLStyle::getTextWidth(const char* characters, int count) const {
    if (!characters || count <= 0) return 0;
    if (!charWidths) return layoutFontTextWidth(fontName, fontSize, fontStyle, characters, count);
    int64_t width = 0;
    for (int i = 0; i < count; ++i) width += charWidths[static_cast<unsigned char>(characters[i])];
    return width > INT32_MAX ? INT32_MAX : static_cast<int>(width);
}

THTMLAlignNode::THTMLAlignNode(const THTMLAlignNode* below) : align(below ? below->align : TString("left")) {}

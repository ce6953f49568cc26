#include "richtext/THTMLStyle.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "richtext/LayoutServices.h"

// One copy of a font's advances, counted by the styles that hold it.
struct THTMLStyleAdvances {
    int32_t refCount;
    uint32_t hash;
    int32_t widths[256];
};

namespace {

using SharedAdvances = THTMLStyleAdvances;

// The tables held now; a handful at a time (one per font in use), so a scan finds one.
// Never freed: a style may outlive the program's static objects.
std::vector<SharedAdvances*>& liveTables() {
    static auto* tables = new std::vector<SharedAdvances*>;
    return *tables;
}

uint32_t hashOf(const int32_t* widths) {
    uint32_t hash = 2166136261u;
    for (int i = 0; i < 256; ++i) hash = (hash ^ static_cast<uint32_t>(widths[i])) * 16777619u;
    return hash;
}

SharedAdvances* acquire(const int32_t* widths) {
    const uint32_t hash = hashOf(widths);
    for (SharedAdvances* table : liveTables()) {
        if (table->hash == hash && std::memcmp(table->widths, widths, sizeof table->widths) == 0) {
            ++table->refCount;
            return table;
        }
    }
    auto* table = new (std::nothrow) SharedAdvances;
    if (!table) return nullptr;
    table->refCount = 1;
    table->hash = hash;
    std::memcpy(table->widths, widths, sizeof table->widths);
    liveTables().push_back(table);
    return table;
}

void release(SharedAdvances* table) {
    if (!table || --table->refCount > 0) return;
    auto& tables = liveTables();
    tables.erase(std::find(tables.begin(), tables.end(), table));
    delete table;
}

}  // namespace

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
    if (below->advances_) {
        advances_ = below->advances_;
        ++advances_->refCount;
        charWidths = advances_->widths;
    }
}

THTMLStyle::~THTMLStyle() {
    release(advances_);
}

int THTMLStyle::sharedAdvanceTables() {
    return static_cast<int>(liveTables().size());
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
    SharedAdvances* kept = widths ? acquire(widths) : nullptr;
    release(advances_);
    advances_ = kept;
    charWidths = kept ? kept->widths : nullptr;
}

int THTMLStyle::getTextWidth(const char* characters, int count) const {
    if (!characters || count <= 0) return 0;
    if (!charWidths) return layoutFontTextWidth(fontName, fontSize, fontStyle, characters, count);
    int64_t width = 0;
    for (int i = 0; i < count; ++i) width += charWidths[static_cast<unsigned char>(characters[i])];
    return width > INT32_MAX ? INT32_MAX : static_cast<int>(width);
}

THTMLAlignNode::THTMLAlignNode(const THTMLAlignNode* below) : align(below ? below->align : TString("left")) {}

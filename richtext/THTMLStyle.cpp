/*
 * Measures text for styled runs by summing copies of font advance tables, with one counted table
 * shared by every holder of equal advances. A font or letter change first looks in the reflow's
 * metrics, when the style has them, and takes a reference to the table kept there. Without
 * metrics, or when they are full, the style asks the font system and gets its table through the
 * process-wide list. A style copied from the one below takes over its table and its metrics
 * pointer, so a whole stack draws on the same store.
 */
#include "richtext/THTMLStyle.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "richtext/LayoutServices.h"

// One copy of a font's advances, counted by the styles that hold it.
struct THTMLStyleAdvances {
    // Styles and metrics entries both count. A font first asked for through the metrics has 1 for
    // the entry, 2 once the asking style takes it and 3 after a style copied from that one;
    // clearing the metrics brings it back to 2.
    int32_t refCount;
    uint32_t hash;
    // No advance below 0: a run may then be measured several bytes at a time.
    bool nonNegative;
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

// FNV-1a's constants, but folding in a whole 32-bit advance per step instead of a byte; the
// unsigned product wraps.
uint32_t hashOf(const int32_t* widths) {
    uint32_t hash = 2166136261u;
    for (int i = 0; i < 256; ++i) hash = (hash ^ static_cast<uint32_t>(widths[i])) * 16777619u;
    return hash;
}

// The caller owns one reference to the result and must release it once. Null when memory runs out;
// a style without a table then measures through the font system.
SharedAdvances* acquire(const int32_t* widths) {
    // Compared first, hashed only for a new table: the compare of a match costs what the hash
    // would, and most tables asked for are held already.
    for (SharedAdvances* table : liveTables()) {
        if (std::memcmp(table->widths, widths, sizeof table->widths) == 0) {
            ++table->refCount;
            return table;
        }
    }
    auto* table = new (std::nothrow) SharedAdvances;
    if (!table) return nullptr;
    table->refCount = 1;
    table->hash = hashOf(widths);
    std::memcpy(table->widths, widths, sizeof table->widths);
    // Worked out once here, since the copied widths do not change while the table lives.
    table->nonNegative = std::all_of(widths, widths + 256, [](int32_t advance) { return advance >= 0; });
    liveTables().push_back(table);
    return table;
}

void release(SharedAdvances* table) {
    if (!table || --table->refCount > 0) return;
    auto& tables = liveTables();
    // The table must be in the list, as every table from acquire is until its count reaches 0.
    tables.erase(std::find(tables.begin(), tables.end(), table));
    delete table;
}

}  // namespace

THTMLStyle::THTMLStyle(const THTMLStyle* below) {
    reset(below);
}

void THTMLStyle::reset(const THTMLStyle* below) {
    // The cast is needed because the stack link is not const; nothing is written to the style
    // below here.
    previous = const_cast<THTMLStyle*>(below);
    inUse = false;
    tag = TString();
    if (!below) {
        fontName = TString();
        fontSize = 0;
        fontStyle = TString();
        blink = false;
        textColor = linkColor = linkColorHL = shadowColor = ColorI{0, 0, 0, 0};
        shadowOffset = Point2I{};
        ascent = descent = textHeight = 0;
        metrics = nullptr;
        takeAdvances(nullptr);
        return;
    }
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
    metrics = below->metrics;
    // Raises the count of the table below instead of copying its 1024 bytes.
    takeAdvances(below->advances_);
}

// For a table someone else already holds: it adds this style's own reference, then drops the one
// to the old table.
void THTMLStyle::takeAdvances(THTMLStyleAdvances* shared) {
    if (shared == advances_) return;
    if (shared) ++shared->refCount;
    release(advances_);
    advances_ = shared;
    charWidths = shared ? shared->widths : nullptr;
    // Set together with charWidths: advancesNeverNegative compares the two pointers, so they must
    // match exactly when no advance is negative.
    nonNegativeWidths_ = shared && shared->nonNegative ? shared->widths : nullptr;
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
    if (const THTMLStyleMetrics::Entry* known =
            metrics ? metrics->find(fontName, fontSize, fontStyle, 0) : nullptr) {
        ascent = known->ascent;
        descent = known->descent;
        textHeight = known->textHeight;
        takeAdvances(known->advances);
        return;
    }
    ascent = richTextLayoutServices().fontAscent(fontName, fontSize, TString());
    descent = richTextLayoutServices().fontDescent(fontName, fontSize, TString());
    takeStyledMetrics();
}

void THTMLStyle::setFontStyle(const TString& letters) {
    if (letters == fontStyle) return;
    if (const THTMLStyleMetrics::Entry* known =
            metrics ? metrics->find(fontName, fontSize, letters, 0) : nullptr) {
        // Ascent and descent stay as they are, because they depend on face and size alone.
        fontStyle = known->letters;
        textHeight = known->textHeight;
        takeAdvances(known->advances);
        return;
    }
    fontStyle = letters;
    takeStyledMetrics();
}

void THTMLStyle::addFontStyleLetter(char letter) {
    if (fontStyle.indexOf(letter) >= 0) return;
    // The letter is passed separately, so a hit needs no joined string built for the lookup.
    if (const THTMLStyleMetrics::Entry* known =
            metrics ? metrics->find(fontName, fontSize, fontStyle, letter) : nullptr) {
        fontStyle = known->letters;
        textHeight = known->textHeight;
        takeAdvances(known->advances);
        return;
    }
    fontStyle += letter;
    takeStyledMetrics();
}

void THTMLStyle::takeStyledMetrics() {
    textHeight = richTextLayoutServices().fontTextHeight(fontName, fontSize, fontStyle);
    const int32_t* widths = richTextLayoutServices().fontCharWidths(fontName, fontSize, fontStyle);
    // The new table is acquired before the old one is released, so equal advances keep their table
    // instead of freeing and copying it again. The reference is already counted, hence no
    // takeAdvances here.
    SharedAdvances* kept = widths ? acquire(widths) : nullptr;
    release(advances_);
    advances_ = kept;
    charWidths = kept ? kept->widths : nullptr;
    nonNegativeWidths_ = kept && kept->nonNegative ? kept->widths : nullptr;
}

int THTMLStyle::getTextWidth(const char* characters, int count) const {
    if (!characters || count <= 0) return 0;
    if (!charWidths)
        return richTextLayoutServices().fontTextWidth(fontName, fontSize, fontStyle, characters, count);
    int64_t width = 0;
    // The cast keeps bytes from 128 up inside the table: 0xE9 must index 233, not -23 where char
    // is signed. The 64-bit sum cannot overflow for any int count.
    for (int i = 0; i < count; ++i) width += charWidths[static_cast<unsigned char>(characters[i])];
    return width > INT32_MAX ? INT32_MAX : static_cast<int>(width);
}

// --- the reflow's metrics ---------------------------------------------------------------------

THTMLStyleMetrics::~THTMLStyleMetrics() {
    clear();
}

void THTMLStyleMetrics::clear() {
    // An entry has no destructor that gives up its reference, so this must come before the entries
    // go.
    for (Entry& entry : entries_) release(entry.advances);
    entries_.clear();
}

// Letters match in order: "b" plus "i" finds "bi", while "i" plus "b" is an entry of its own.
const THTMLStyleMetrics::Entry* THTMLStyleMetrics::find(const TString& face, int size, const TString& letters,
                                                        char extra) {
    const int lettersLength = letters.length() + (extra ? 1 : 0);
    for (const Entry& entry : entries_) {
        if (entry.size != size || entry.letters.length() != lettersLength || !(entry.face == face)) continue;
        const char* held = entry.letters.text();
        if (std::memcmp(held, letters.text(), static_cast<size_t>(letters.length())) != 0) continue;
        if (extra && held[lettersLength - 1] != extra) continue;
        return &entry;
    }
    // Checked after the search, so fonts already held are still found when the table is full.
    if (static_cast<int>(entries_.size()) >= kMaxEntries) return nullptr;
    // Room for every entry at once: adding never moves them, and clear keeps the capacity for the
    // next reflow.
    if (entries_.capacity() == 0) entries_.reserve(kMaxEntries);
    Entry& added = entries_.emplace_back();
    added.face = face;
    added.size = size;
    added.letters = letters;
    if (extra) added.letters += extra;
    added.ascent = richTextLayoutServices().fontAscent(face, size, TString());
    added.descent = richTextLayoutServices().fontDescent(face, size, TString());
    added.textHeight = richTextLayoutServices().fontTextHeight(face, size, added.letters);
    const int32_t* widths = richTextLayoutServices().fontCharWidths(face, size, added.letters);
    // The entry's own reference. A null is kept as well, so a font without a table is not asked
    // again.
    added.advances = widths ? acquire(widths) : nullptr;
    return &added;
}

// Unlike a style, the node does not link itself to the one below; next stays null for the caller
// to set.
THTMLAlignNode::THTMLAlignNode(const THTMLAlignNode* below) : align(below ? below->align : TString("left")) {}

// THTMLStyle: one entry of a rich-text document's style stack (font, style letters, colours,
// shadow) with the font metrics the layout measures by. THTMLAlignNode: one entry of its
// alignment stack.
//
// Styles are made during a reflow, chained into their layout's `styles` (by `nextStyle`) and freed
// by its next clearResults; `previous` is the style below on the stack. A style holds its own copy
// of the font's 256 advances, not the font's table: the font system frees a font 20 s after its
// last use, and a layout is measured again (hit tests, drawing) long after the reflow that set its
// fonts. Equal copies are one counted table shared by every style that holds it, so a document
// that pushes a style per tag costs no kilobyte per tag.
#pragma once

#include <cstdint>
#include <vector>

#include "base/TString.h"
#include "scriptlib/Geometry.h"

// A counted copy of a font's 256 advances (THTMLStyle.cpp).
struct THTMLStyleAdvances;

// The font metrics one reflow has asked for, by face, size and style letters: a document that
// pushes a style per tag asks the font system once per distinct font, not once per tag. Its layout
// empties it at the start of each reflow, so a font that changes between reflows is asked again.
// At most kMaxEntries fonts are kept; styles past them ask the font system themselves.
class THTMLStyleMetrics {
public:
    static constexpr int kMaxEntries = 32;

    struct Entry {
        TString face;
        int32_t size = 0;
        TString letters;
        // From the plain font.
        int32_t ascent = 0;
        int32_t descent = 0;
        // From the font with the letters.
        int32_t textHeight = 0;
        THTMLStyleAdvances* advances = nullptr;
    };

    THTMLStyleMetrics() = default;
    ~THTMLStyleMetrics();
    THTMLStyleMetrics(const THTMLStyleMetrics&) = delete;
    THTMLStyleMetrics& operator=(const THTMLStyleMetrics&) = delete;

    void clear();
    // The metrics of the face and size with `letters` followed by `extra` (0: none), asked once;
    // null when the table is full and these are not in it. Valid until the next find or clear.
    const Entry* find(const TString& face, int size, const TString& letters, char extra);

private:
    std::vector<Entry> entries_;
};

class THTMLStyle {
public:
    // Everything empty, zero or null.
    THTMLStyle() = default;
    // A copy of `below` (null: as the default) with an empty tag, not in use, and `below` as its
    // previous style.
    explicit THTMLStyle(const THTMLStyle* below);
    ~THTMLStyle();
    THTMLStyle(const THTMLStyle&) = delete;
    THTMLStyle& operator=(const THTMLStyle&) = delete;
    // As if made anew by THTMLStyle(below), keeping this style's string buffers where it can: a
    // layout reuses its last reflow's styles. `nextStyle` is left to the caller.
    void reset(const THTMLStyle* below);

    // Takes the font's metrics; nothing when both equal the current ones. Ascent and descent come
    // from the plain font, the text height and advances from the font with the style letters.
    void setFont(const TString& name, int size);
    // Letters "b", "i", "u", "s"; when they change, the text height and advances follow.
    void setFontStyle(const TString& letters);
    // setFontStyle with `letter` appended, unless the letters hold it already.
    void addFontStyleLetter(char letter);
    // Width in pixels of `count` bytes: the advances summed, or the font system's text width when
    // it had no table. Saturates at INT32_MAX.
    int getTextWidth(const char* characters, int count) const;
    // Whether charWidths is the style's own copy and holds no negative advance.
    bool advancesNeverNegative() const { return charWidths && charWidths == nonNegativeWidths_; }
    // How many distinct advance tables the styles of the process hold now.
    static int sharedAdvanceTables();

    bool inUse = false;
    TString tag;
    TString fontName;
    int32_t fontSize = 0;
    TString fontStyle;
    bool blink = false;
    ColorI textColor{0, 0, 0, 0};
    ColorI linkColor{0, 0, 0, 0};
    ColorI linkColorHL{0, 0, 0, 0};
    ColorI shadowColor{0, 0, 0, 0};
    Point2I shadowOffset;
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t textHeight = 0;
    // The style's copy of the 256 advances, or null when the font system gave none.
    const int32_t* charWidths = nullptr;
    THTMLStyle* previous = nullptr;
    // The layout's chain of every style of the reflow.
    THTMLStyle* nextStyle = nullptr;
    // Where setFont and setFontStyle look first; copied from the style below. Not owned: the
    // layout that owns the style owns it. Null: the font system is asked every time.
    THTMLStyleMetrics* metrics = nullptr;

private:
    void takeStyledMetrics();
    void takeAdvances(THTMLStyleAdvances* shared);
    THTMLStyleAdvances* advances_ = nullptr;
    // advances_'s widths when none is negative, else null.
    const int32_t* nonNegativeWidths_ = nullptr;
};

class THTMLAlignNode {
public:
    // "left" without a node below; otherwise the alignment of `below`. The tag starts empty.
    explicit THTMLAlignNode(const THTMLAlignNode* below = nullptr);

    TString align;
    TString tag;
    THTMLAlignNode* next = nullptr;
};

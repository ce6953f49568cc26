#include "client/TextMeasure.h"

#include <algorithm>
#include <cstdint>

#include "base/TStringList.h"
#include "client/hooks.h"
#include "client/settings/ClientOptions.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/TFont.h"
#include "scriptlib/Geometry.h"

ColorF screenEffectColour;

namespace {

// The polygon mode of a triangle fan.
constexpr int kTriangleFan = 6;
// The colour-effect mode whose components become offsets.
constexpr int kOffsetEffect = 3;

// The same bytes that TString::trim takes off: the space and the no-break space.
bool isBlank(char c) {
    return (static_cast<unsigned char>(c) & 0x7F) == 0x20;
}

// Takes the part before the first '@' off text (with the '@'), trimmed; false without one.
bool takeFontTextPart(TString& text, TString& part) {
    const int at = text.indexOf('@');
    if (at < 0) return false;
    part = text.subString(0, at).trim();
    text = text.subString(at + 1);
    return true;
}

// The width of every byte, filled once per call: 1 each in character mode, else the font's
// advances, or each byte measured alone when the font gives no table (a font that is not ready
// measures 0). Negative advances count as 0, so a prefix never shrinks.
void fillCharWidths(int32_t (&widths)[256], const TString& fontName, const TString& style, int fontSize,
                    bool inPixels) {
    if (!inPixels) {
        std::fill_n(widths, 256, 1);
        return;
    }
    if (const int32_t* table = getFontCharWidths(fontName, fontSize, style)) {
        for (int c = 0; c < 256; ++c) widths[c] = std::max(table[c], 0);
        return;
    }
    for (int c = 0; c < 256; ++c) {
        const char one = static_cast<char>(c);
        widths[c] = std::max(getFontTextWidth(fontName, fontSize, style, &one, 1), 0);
    }
}

}  // namespace

void parseFontSpec(TString& fontText, TString& fontName, TString& style, int& alignment) {
    fontName = "";
    style = "";
    if (takeFontTextPart(fontText, fontName)) takeFontTextPart(fontText, style);
    if (fontName.isEmpty()) fontName = clientOptions().defaultFontName;
    alignment = getAlignmentFromStyle(style);
}

int getAlignmentFromStyle(const TString& style) {
    return getStyleAlignment(style);
}

int measureSpecTextWidth(const TString& fontText, int fontSize) {
    TString text = fontText;
    TString fontName, style;
    int alignment = 0;
    parseFontSpec(text, fontName, style, alignment);
    const TString shown = text.trimRight();
    return getFontTextWidth(fontName, fontSize, style, shown.text(), shown.length());
}

int measureSpecTextHeight(const TString& fontText, int fontSize) {
    TString text = fontText;
    TString fontName, style;
    int alignment = 0;
    parseFontSpec(text, fontName, style, alignment);
    return getFontTextHeight(fontName, fontSize, style);
}

// The text is walked once: the line grows word by word, its width and the width of its trailing
// blanks are kept as it grows, so no line is measured twice. A word ends after the first break
// character (or at the end of the text); a word that does not fit starts the next line, and a
// word too wide for a line of its own is cut.
void wordWrapText(TStringList* lines, const TString& text, const TString& fontName, const TString& style,
                  int maxWidth, bool inPixels, int fontSize, const TString& breakCharacters) {
    if (!lines || maxWidth <= 0) return;
    int32_t widths[256];
    fillCharWidths(widths, fontName, style, fontSize, inPixels);
    auto widthOf = [&widths](unsigned char c) -> int64_t { return widths[c]; };

    bool isBreak[256] = {};
    for (int i = 0; i < breakCharacters.length(); ++i)
        isBreak[static_cast<unsigned char>(breakCharacters.charAt(i))] = true;

    const char* bytes = text.text();
    int begin = 0;
    int end = text.length();
    while (begin < end && isBlank(bytes[begin])) ++begin;
    while (end > begin && isBlank(bytes[end - 1])) --end;

    // The line is bytes[lineStart, rest) of the text: words are taken from the front of the
    // rest, so the line is always the run just before it.
    int lineStart = begin;
    int64_t lineWidth = 0;       // every byte of the line
    int64_t trailingBlanks = 0;  // the width of the blanks at its end
    int lineLength = 0;          // bytes of the line without trailing blanks
    auto finish = [&](int from, int count) {
        if (count > 0) lines->add(TString(bytes + from, count));
    };

    int rest = begin;
    while (rest < end) {
        int wordEnd = rest;
        while (wordEnd < end && !isBreak[static_cast<unsigned char>(bytes[wordEnd])]) ++wordEnd;
        if (wordEnd < end) ++wordEnd;  // the break character belongs to the word

        // The line with the word: its width without trailing blanks.
        int64_t wordWidth = 0;
        int64_t wordTrailing = 0;
        int wordLength = 0;  // without trailing blanks, counted from rest
        for (int i = rest; i < wordEnd; ++i) {
            const int64_t w = widthOf(static_cast<unsigned char>(bytes[i]));
            wordWidth += w;
            if (isBlank(bytes[i])) {
                wordTrailing += w;
            } else {
                wordTrailing = 0;
                wordLength = i - rest + 1;
            }
        }
        const bool wordAllBlank = wordLength == 0;
        const int64_t newTrailing = wordAllBlank ? trailingBlanks + wordTrailing : wordTrailing;
        const int64_t shownWidth = lineWidth + wordWidth - newTrailing;

        if (shownWidth > maxWidth) {
            if (lineLength > 0) {
                // The line so far is finished; the word starts the next one.
                finish(lineStart, lineLength);
            } else {
                // The word alone is too wide: cut it, at least one character.
                const int length = wordEnd - rest;
                int n = 1;
                if (!inPixels) {
                    n = std::clamp(maxWidth, 1, length);
                } else {
                    int64_t prefix = 0;
                    for (int i = 0; i < length - 1; ++i) {
                        prefix += widthOf(static_cast<unsigned char>(bytes[rest + i]));
                        if (prefix > maxWidth) break;
                        n = i + 1;
                    }
                }
                TString cut(bytes + rest, n);
                cut = cut.trimRight();
                if (!cut.isEmpty()) lines->add(cut);
                rest += n;
            }
            lineStart = rest;
            lineWidth = 0;
            trailingBlanks = 0;
            lineLength = 0;
            continue;
        }

        if (!wordAllBlank) lineLength = rest - lineStart + wordLength;
        lineWidth += wordWidth;
        trailingBlanks = newTrailing;
        rest = wordEnd;
        if (rest >= end) finish(lineStart, lineLength);
    }
}

void drawScreenEffect(const RectI& view) {
    const ColorF& c = screenEffectColour;
    if (c.r == 0 && c.g == 0 && c.b == 0 && c.a == 0) return;
    const float x = static_cast<float>(view.x), y = static_cast<float>(view.y);
    const float right = x + static_cast<float>(view.width), bottom = y + static_cast<float>(view.height);
    const float corners[8] = {x, y, right, y, right, bottom, x, bottom};
    pushColorEffect(c, kOffsetEffect);
    Draw_Polygon(kTriangleFan, corners, 4, TString(), nullptr);
    popColorTransform();
}

// World texts: names, chat, ratings and the status texts, each a word-wrapped, bold, shadowed
// block of lines centred on a point and kept inside the view; deferred texts wait for the end of
// the second band of objects. Also the script's write of the local player's chat.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "base/TStringList.h"
#include "base/hooks.h"
#include "client/TextMeasure.h"
#include "client/hooks.h"
#include "client/settings/ClientOptions.h"
#include "graphics/DrawOperations.h"
#include "graphics/TFont.h"
#include "player/TPlayer.h"
#include "script/ScriptConversions.h"

namespace {

constexpr const char* kBreakCharacters = " .,;+-?!";
constexpr int kPlayerChatsEvent = 3;

struct DeferredText {
    TString text;
    int32_t x = 0;
    int32_t y = 0;
    int32_t colour = 0;
};

// The deferred texts of the view being drawn (one world pass at a time). The records live in one vector kept
// from frame to frame, so a steady frame allocates nothing for them; `open` says whether a world pass takes
// texts now.
struct DeferredTexts {
    std::vector<DeferredText> records;
    bool open = false;
};

DeferredTexts& deferred() {
    static DeferredTexts texts;
    return texts;
}

// The wrapped lines of the texts drawn lately. The same names and chat lines come back every
// frame: kept here, a steady frame wraps (and allocates) nothing.
struct WrappedText {
    TString text;
    TString font;
    int size = 0;
    int width = 0;
    uint64_t used = 0;
    TStringList lines;
};
constexpr size_t kWrappedTexts = 32;

const TStringList& wrappedLines(const TString& text, const TString& font, int size, int width,
                                const TString& style, const TString& breaks) {
    static std::array<WrappedText, kWrappedTexts> cache;
    static uint64_t clock = 0;
    ++clock;
    WrappedText* oldest = &cache[0];
    for (WrappedText& entry : cache) {
        if (entry.used != 0 && entry.width == width && entry.size == size && entry.text == text &&
            entry.font == font) {
            entry.used = clock;
            return entry.lines;
        }
        if (entry.used < oldest->used) oldest = &entry;
    }
    oldest->text = text;
    oldest->font = font;
    oldest->size = size;
    oldest->width = width;
    oldest->used = clock;
    oldest->lines.clear();
    wordWrapText(&oldest->lines, text, font, style, width, true, size, breaks);
    return oldest->lines;
}

const TString& boldStyle() {
    static const TString& style = *new TString("b");
    return style;
}

const TString& breakCharacters() {
    static const TString& characters = *new TString(kBreakCharacters);
    return characters;
}

// The shadow's offset right and down, and how far a glyph may reach past its cell.
constexpr int kShadowOffset = 1;
constexpr int kGlyphOverhang = 1;

// The view a block is kept inside, in screen pixels.
struct ViewBox {
    int32_t left = 0, top = 0, width = 0, height = 0;
};

// The lines of a block as drawTextBlock places them in the view: each centred on x but kept
// inside the view, the last one at y, the others above it. A block that would reach past the
// view's bottom or top edge moves up or down into it as a whole (over a sign at the top of the
// view its message would otherwise lose its upper half). visit(line, lineX, lineY, lineWidth) for
// each; the number of lines.
template <typename Visit>
int placeTextBlock(const TString& text, int32_t x, int32_t y, ViewBox view, Visit&& visit) {
    const ClientOptions& options = clientOptions();
    const TString& font = options.defaultFontName;
    const int size = options.defaultFontSize;
    const TStringList& lines = wrappedLines(text, font, size, view.width, boldStyle(), breakCharacters());
    const int n = lines.count();
    const int lineHeight = getFontTextHeight(font, size, boldStyle());
    const int64_t left = view.left;
    const int64_t right = left + view.width;
    int64_t lastY = y;
    const int64_t bottom = int64_t{view.top} + view.height;
    if (lastY + lineHeight > bottom) lastY = bottom - lineHeight;
    const int64_t firstY = lastY - int64_t{lineHeight} * (n > 0 ? n - 1 : 0);
    if (firstY < view.top) lastY += view.top - firstY;
    for (int i = 0; i < n; ++i) {
        const TString& line = lines.at(i);
        const int64_t lineY = lastY - int64_t{lineHeight} * (n - 1 - i);
        const int lineWidth = getFontTextWidth(font, size, boldStyle(), line.text(), line.length());
        int64_t lineX = int64_t{x} - lineWidth / 2;
        if (lineX + lineWidth > right) lineX = right - lineWidth;
        if (lineX < left) lineX = left;
        visit(line, lineX, lineY, lineWidth);
    }
    return n;
}

}  // namespace

int32_t TPlayer::drawTextBlock(const TString& text, int32_t x, int32_t y, int32_t colour) {
    if (x < viewX || x > viewX + viewWidth) return 0;
    const ClientOptions& options = clientOptions();
    const TString& font = options.defaultFontName;
    const int size = options.defaultFontSize;

    const ColorF colourF{(colour & 0xff) / 255.0f, ((colour >> 8) & 0xff) / 255.0f,
                         ((colour >> 16) & 0xff) / 255.0f, 1.0f};
    // The shadow of a bright text is dark, as for every shadowed text.
    const float s = colourF.r > kShadowBrightnessLimit || colourF.g > kShadowBrightnessLimit ? 0.0f : 1.0f;
    const ColorF shadow{s, s, colourF.b, 1.0f};

    return placeTextBlock(text, x, y, ViewBox{viewX, viewY, viewWidth, viewHeight},
                          [&](const TString& line, int64_t lineX, int64_t lineY, int) {
                              Draw_ShadowedText(font, size, boldStyle(), saturateInt64ToInt32(lineX),
                                                saturateInt64ToInt32(lineY),
                                                reinterpret_cast<const uint8_t*>(line.text()), line.length(),
                                                0, colourF, kShadowOffset, kShadowOffset, shadow);
                          });
}

RectD TPlayer::textBlockArea(const TString& text, int32_t x, int32_t y) {
    if (x < viewX || x > viewX + viewWidth) return RectD{};
    const ClientOptions& options = clientOptions();
    const TString& font = options.defaultFontName;
    const int size = options.defaultFontSize;
    // A line's glyphs reach from its top down to the descent below the baseline, which may lie
    // lower than the line height the block steps by.
    const int cell =
        std::max(getFontTextHeight(font, size, boldStyle()),
                 getFontAscent(font, size, boldStyle()) + getFontDescent(font, size, boldStyle()));
    double left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
    placeTextBlock(text, x, y, ViewBox{viewX, viewY, viewWidth, viewHeight},
                   [&](const TString&, int64_t lineX, int64_t lineY, int lineWidth) {
                       if (lineWidth <= 0) return;
                       const double l = static_cast<double>(lineX) - kGlyphOverhang;
                       const double t = static_cast<double>(lineY) - kGlyphOverhang;
                       const double r =
                           static_cast<double>(lineX) + lineWidth + kGlyphOverhang + kShadowOffset;
                       const double b = static_cast<double>(lineY) + cell + kGlyphOverhang + kShadowOffset;
                       left = any ? std::min(left, l) : l;
                       top = any ? std::min(top, t) : t;
                       right = any ? std::max(right, r) : r;
                       bottom = any ? std::max(bottom, b) : b;
                       any = true;
                   });
    return any ? RectD{left, top, right - left, bottom - top} : RectD{};
}

RectD TPlayer::worldTextArea(const TString& text, double x, double y) {
    if (text.trim().isEmpty()) return RectD{};
    viewTransform.transformPoint(x, y);
    const int32_t screenX = saturateInt64ToInt32(int64_t{viewX} + scriptNumberToInt(x));
    const int32_t screenY = saturateInt64ToInt32(int64_t{viewY} + scriptNumberToInt(y));
    return screenToMapTiles(textBlockArea(text, screenX, screenY));
}

int32_t TPlayer::drawWorldText(const TString& text, double x, double y, int32_t colour, bool defer,
                               RectD* covered) {
    if (text.trim().isEmpty()) return 0;
    if (covered) uniteArea(*covered, worldTextArea(text, x, y));
    viewTransform.transformPoint(x, y);
    const int32_t screenX = saturateInt64ToInt32(int64_t{viewX} + scriptNumberToInt(x));
    const int32_t screenY = saturateInt64ToInt32(int64_t{viewY} + scriptNumberToInt(y));
    DeferredTexts& texts = deferred();
    if (defer && texts.open) {
        // The text as given: its surrounding blanks are part of what is shown.
        texts.records.push_back(DeferredText{text, screenX, screenY, colour});
        return 0;
    }
    return drawTextBlock(text, screenX, screenY, colour);
}

void TPlayer::drawBottomMessage() {
    if (bottomMessage.isEmpty()) {
        bottomMessageLines = 0;
        return;
    }
    bottomMessageLines =
        drawTextBlock(bottomMessage, viewX + viewWidth / 2, viewY + viewHeight - 88, 0xffffff);
}

void TPlayer::beginDeferredTexts() {
    DeferredTexts& texts = deferred();
    texts.records.clear();
    texts.open = true;
}

void TPlayer::drawDeferredTexts() {
    DeferredTexts& texts = deferred();
    // Closed first: a text deferred while these are drawn is drawn at once.
    texts.open = false;
    // By index: a record drawn may not add to the vector now, but the loop stays safe if it did.
    for (size_t i = 0; i < texts.records.size(); ++i) {
        const DeferredText& record = texts.records[i];
        drawTextBlock(record.text, record.x, record.y, record.colour);
    }
    texts.records.clear();
}

void TPlayer::writeChat(const TString& text) {
    if (text == chat) return;
    setChat(text, true);
    if (text.isEmpty()) return;
    chatCountdown = hostedMode() ? 61 : 60;
    triggerEventWithObject(static_cast<script_event>(kPlayerChatsEvent), nullptr);
}

const TString& TPlayer::numberText(int32_t value) {
    // The counters and labels show a few values for many frames: each text is made once.
    struct Entry {
        int32_t value = 0;
        bool set = false;
        TString text;
    };
    static std::array<Entry, 64> cache;
    static size_t next = 0;
    for (const Entry& entry : cache) {
        if (entry.set && entry.value == value) return entry.text;
    }
    Entry& entry = cache[next];
    next = (next + 1) % cache.size();
    entry.value = value;
    entry.set = true;
    entry.text = TString(value);
    return entry.text;
}

// drawWrappedText: text in a box, broken into lines, through the Draw_* entry points.
#include <algorithm>
#include <cmath>

#include "base/MathUtil.h"
#include "base/TStringList.h"
#include "graphics/DrawOperations.h"
#include "graphics/TFont.h"
#include "graphics/hooks.h"

namespace {

// The lines of the text being drawn, kept from call to call (game thread only), so that a text
// drawn every frame allocates no list once its lines have fit; a nested call takes a list of its
// own.
TStringList& scratchLines() {
    static TStringList* lines = new TStringList;
    return *lines;
}
bool scratchLinesInUse = false;

// Lends the scratch list for one call, or a list of the call's own while it is lent.
class LinesForCall {
public:
    LinesForCall() : lent_(!scratchLinesInUse) {
        if (!lent_) return;
        scratchLinesInUse = true;
        scratchLines().clear();
    }
    ~LinesForCall() {
        if (!lent_) return;
        scratchLines().clear();
        scratchLinesInUse = false;
    }
    LinesForCall(const LinesForCall&) = delete;
    LinesForCall& operator=(const LinesForCall&) = delete;
    TStringList& lines() { return lent_ ? scratchLines() : own_; }

private:
    bool lent_;
    TStringList own_;
};

}  // namespace

void drawWrappedText(const TString& text, const TString& fontName, const TString& style, int x, int y,
                     int boxX, int boxY, int boxWidth, int boxHeight, int colour, float alpha, double zoom,
                     int effectMode, bool wrap, bool shadow, bool customShadow, int customShadowX,
                     int customShadowY, int customShadowColour) {
    const TString face = fontName.isEmpty() ? graphicsClient().defaultFontName() : fontName;
    const int alignment = getStyleAlignment(style);
    const int size = saturateToInt32(std::floor(kBaseTextSize * zoom + 0.0001));
    // Without a box of its own the text is placed in the local player's view, but aligned as if
    // it had none.
    const bool boxSupplied = boxWidth > 0 && boxHeight > 0;
    if (!boxSupplied) {
        RectI view;
        if (localPlayerView().viewArea(view)) {
            boxX = view.x;
            boxY = view.y;
            boxWidth = view.width;
            boxHeight = view.height;
        }
    }
    LinesForCall forCall;
    TStringList& lines = forCall.lines();
    if (wrap) {
        graphicsClient().wordWrapText(lines, text, face, style, " .,;+-?!", boxWidth, true, size);
    } else {
        lines.add(text);
    }
    const RectD saved = Draw_GetClip();
    const double left = std::max<double>(boxX, saved.x), top = std::max<double>(boxY, saved.y);
    const double right = std::min(static_cast<double>(boxX) + boxWidth, saved.x + saved.width);
    const double bottom = std::min(static_cast<double>(boxY) + boxHeight, saved.y + saved.height);
    if (!(right - left > 0) || !(bottom - top > 0)) return;
    Draw_Clip(left, top, right - left, bottom - top);

    const ColorF textColour{(colour & 255) / 255.0f, ((colour >> 8) & 255) / 255.0f,
                            ((colour >> 16) & 255) / 255.0f, alpha};
    ColorF shadowColour;
    int shadowX = 1, shadowY = 1;
    if (shadow) {
        const float s =
            textColour.r > kShadowBrightnessLimit || textColour.g > kShadowBrightnessLimit ? 0.0f : 1.0f;
        shadowColour = ColorF{s, s, textColour.b, 1.0f};
    } else if (customShadow) {
        shadowColour = ColorF{(customShadowColour & 255) / 255.0f, ((customShadowColour >> 8) & 255) / 255.0f,
                              ((customShadowColour >> 16) & 255) / 255.0f, 1.0f};
        shadowX = customShadowX;
        shadowY = customShadowY;
    }
    const int n = lines.count();
    for (int i = 0; i < n; ++i) {
        const TString& line = lines.at(i);
        const int w = getFontTextWidth(face, size, style, line.text(), line.length());
        int lineX = x, lineY = y + 16 * i;
        if (alignment == 1) {
            lineX = boxSupplied ? x + boxWidth - w : x - w;
        } else if (alignment == 0) {
            lineX = x - w / 2;
            lineY = y - 8 * n + 16 * i;
            if (boxSupplied) {
                lineX += boxWidth / 2;
                lineY += boxHeight / 2;
            }
        }
        if (wrap) {
            lineX = std::min(lineX, boxX + boxWidth - w);
            lineX = std::max(lineX, 0);
        }
        const auto* characters = reinterpret_cast<const uint8_t*>(line.text());
        if (shadow || customShadow) {
            Draw_ShadowedText(face, size, style, lineX, lineY, characters, line.length(), effectMode,
                              textColour, shadowX, shadowY, shadowColour);
        } else {
            Draw_Text(face, size, style, lineX, lineY, characters, line.length(), effectMode, textColour);
        }
    }
    Draw_Clip(saved.x, saved.y, saved.width, saved.height);
}

#include "graphics/hooks.h"

#include "base/TStringList.h"

namespace {

ClientHooks client;
WorldViewHooks worldView;

}  // namespace

// --- the client -------------------------------------------------------------------------------

ClientHooks& clientHooks() {
    return client;
}

TString defaultFontName() {
    return client.defaultFontName ? client.defaultFontName() : TString("arial");
}

void wordWrapText(TStringList& lines, const TString& text, const TString& fontName, const TString& style,
                  const TString& breakCharacters, int width, bool inPixels, int fontSize) {
    if (client.wordWrapText) {
        client.wordWrapText(lines, text, fontName, style, breakCharacters, width, inPixels, fontSize);
        return;
    }
    lines.add(text);
}

double getWaterHeight() {
    return client.getWaterHeight ? client.getWaterHeight() : 0;
}

// --- the world view ---------------------------------------------------------------------------

WorldViewHooks& worldViewHooks() {
    return worldView;
}

bool currentLocalPlayerViewArea(RectI& viewArea) {
    return worldView.currentLocalPlayer && worldView.currentLocalPlayer(viewArea);
}

bool currentLocalPlayerStatisticsMask(uint32_t& mask) {
    return worldView.currentLocalPlayerStatistics && worldView.currentLocalPlayerStatistics(mask);
}

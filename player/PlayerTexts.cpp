// World texts. (Placeholder: its owner fills it.)
#include "player/TPlayer.h"

int32_t TPlayer::drawTextBlock(const TString&, int32_t, int32_t, int32_t) {
    return 0;
}

int32_t TPlayer::drawWorldText(const TString&, double, double, int32_t, bool) {
    return 0;
}

void TPlayer::drawBottomMessage() {}

void TPlayer::beginDeferredTexts() {}

void TPlayer::drawDeferredTexts() {}

void TPlayer::writeChat(const TString&) {}

void TPlayer::installTextHooks() {}

// The player, sprites and image parts. (Placeholder: its owner fills it.)
#include "player/TPlayer.h"

TString spriteSheetOverride;

void TPlayer::drawSprite(int32_t, int32_t, int32_t, int32_t, int32_t) {}

void TPlayer::drawScreenSprite(int32_t, int32_t, int32_t) {}

void TPlayer::drawWorldSprite(int32_t, int32_t, int32_t, double, double) {}

void TPlayer::drawSpriteAt(int32_t, double, double) {}

void TPlayer::drawSpriteCentered(int32_t, double, double) {}

void TPlayer::drawImagePart(const TString&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}

void TPlayer::drawWorldImagePart(const TString&, double, double, int32_t, int32_t, int32_t, int32_t) {}

void TPlayer::drawWorldImage(const TString&, double, double, bool, int32_t, int32_t, int32_t, int32_t, double) {}

void TPlayer::draw(TKelnoVar* viewer) {
    TServerPlayer::draw(viewer);
}

void TPlayer::installHudHooks() {}

// Board changes. (Placeholder: its owner fills it.)
#include "player/TPlayer.h"

void TPlayer::applyBoardChanges(TServerLevel*, const TString&) {}

void TPlayer::applyFullBoard(TServerLevel*, const TString&, bool) {}

void TPlayer::applyBoardLayerData(TServerLevel*, const TString&, bool) {}

void TPlayer::setBoardTiles(TServerLevel*, int32_t, int32_t, int32_t, int32_t, int32_t, const int32_t*, bool) {}

void TPlayer::installBoardHooks() {}
